// The variable ID space: every value a script reads or writes is named by one
// signed 32-bit number. All bounds are inclusive.
#pragma once

#include <cstdint>

constexpr int32_t VARID_MAP_SELF_BASE = 1000000;         // ..1,499,999
constexpr int32_t VARID_MAP_SELF_END = 1499999;
constexpr int32_t VARID_THIS_EVENT_SELF = 1100000;       // + cell; rebased by the interpreter
constexpr int32_t VARID_OLD_COMMON_SELF = 1500000;       // ..1,599,999, refused
constexpr int32_t VARID_OLD_COMMON_SELF_END = 1599999;
constexpr int32_t VARID_THIS_COMMON_SELF = 1600000;      // + cell 0..99; rebased by the interpreter
constexpr int32_t VARID_NORMAL_BASE = 2000000;           // ..2,999,999: arrays 0..9
constexpr int32_t VARID_NORMAL_END = 2999999;
constexpr int32_t VARID_RESERVE_STRIDE = 100000;
constexpr int32_t VARID_STRING_BASE = 3000000;           // ..3,999,999
constexpr int32_t VARID_STRING_END = 3999999;
constexpr int32_t VARID_RANDOM_BASE = 8000000;           // ..8,999,999
constexpr int32_t VARID_RANDOM_END = 8999999;
constexpr int32_t VARID_SYSTEM_BASE = 9000000;           // ..9,099,999
constexpr int32_t VARID_SYSTEM_END = 9099999;
constexpr int32_t VARID_EVENT_INFO_BASE = 9100000;       // ..9,179,999
constexpr int32_t VARID_EVENT_INFO_END = 9179999;
constexpr int32_t VARID_PARTY_INFO_BASE = 9180000;       // ..9,189,999
constexpr int32_t VARID_PARTY_INFO_END = 9189999;
constexpr int32_t VARID_THIS_EVENT_INFO = 9190000;       // + field; rebased by the interpreter
constexpr int32_t VARID_SYSTEM_STRING_BASE = 9900000;    // ..9,999,999
constexpr int32_t VARID_SYSTEM_STRING_END = 9999999;
constexpr int32_t VARID_COMMON_SELF_BASE = 15000000;     // ..15,999,999
constexpr int32_t VARID_COMMON_SELF_END = 15999999;
constexpr int32_t VARID_USER_DB_BASE = 1000000000;       // ..1,099,999,999
constexpr int32_t VARID_VARIABLE_DB_BASE = 1100000000;   // ..1,199,999,999
constexpr int32_t VARID_SYSTEM_DB_BASE = 1300000000;     // ..1,399,999,999
constexpr int32_t VARID_DB_SPAN = 100000000;

// Common-event self variables: 100 cells, of which 5..9 hold strings.
constexpr int32_t COMMON_SELF_CELLS = 100;
constexpr int32_t COMMON_SELF_STRINGS = 5;
constexpr int32_t COMMON_SELF_FIRST_STRING = 5;

// Number of variable arrays: the normal variables and nine reserve arrays.
constexpr int32_t VARIABLE_ARRAY_COUNT = 10;

// System variables (index after VARID_SYSTEM_BASE) that the program itself
// reads or writes.
constexpr int32_t SYSVAR_MESSAGE_WINDOW_X = 1;  // 1..4: message and choice window x, y (-1: default place)
constexpr int32_t SYSVAR_MESSAGE_WINDOW_Y = 2;
constexpr int32_t SYSVAR_CHOICE_WINDOW_X = 3;
constexpr int32_t SYSVAR_CHOICE_WINDOW_Y = 4;
constexpr int32_t SYSVAR_KEYBOARD_INPUT_RESULT = 39;  // 0 Enter, -1 cancel
constexpr int32_t SYSVAR_RESET_HISTORY = 120;         // 0 none, 1 F12, 2 the return-to-title command
