// The scripts' arithmetic: the set-variable command (121) computes a right
// side from two operands, combines it with the target by an assignment
// operator and stores it into one variable or a run of them (or joins texts
// for a string target); the variable-plus command (124) reads one value no
// variable ID reaches and combines it the same way.
#pragma once

#include <cstdint>

class Game_Interpreter;

// Option bits of the set-variable command (argument 4).
constexpr int32_t SETVAR_CLAMP_MILLION = 1 << 0;
constexpr int32_t SETVAR_REAL = 1 << 1;
constexpr int32_t SETVAR_LITERAL_1 = 1 << 2;
constexpr int32_t SETVAR_LITERAL_2 = 1 << 3;
constexpr int32_t SETVAR_INDIRECT_TARGET = 1 << 4;
constexpr int32_t SETVAR_INDIRECT_1 = 1 << 5;
constexpr int32_t SETVAR_INDIRECT_2 = 1 << 6;
constexpr int32_t SETVAR_RUN = 1 << 16;
constexpr int SETVAR_ASSIGN_SHIFT = 8;   // bits 8..11
constexpr int SETVAR_CALC_SHIFT = 12;    // bits 12..15
// The target ID that stands for a variable-database cell given by arguments 5, 6 and 7.
constexpr int32_t SETVAR_DATABASE_TARGET = 1100000000;

// Variable-plus option bits (argument 2).
constexpr int32_t SETVARPLUS_CLAMP_MILLION = 1 << 0;
constexpr int32_t SETVARPLUS_INDIRECT_TARGET = 1 << 4;
constexpr int32_t SETVARPLUS_HALF_TILES = 1 << 5;
constexpr int SETVARPLUS_GROUP_SHIFT = 12;     // bits 12..15
constexpr int SETVARPLUS_POSITION_SHIFT = 16;  // bits 16..23

// The value limited to -2,000,000,000..2,000,000,000.
int32_t ClampToTwoBillion(int64_t value);
// With the flag the value limited to -999,999..999,999, else unchanged.
int32_t ClampToMillion(bool flag, int32_t value);

// The two handlers; both always let the script go on with the next command.
bool ExecSetVariable(Game_Interpreter& interpreter);
bool ExecSetVariablePlus(Game_Interpreter& interpreter);


class Game_Character;
// Character fields 18..22 of the variable-plus command, answered through the
// character's sprite (a missing character gives -1); false for other fields.
bool SpriteCharacterField(Game_Character* character, int32_t field, int32_t& value);
// Position kinds 11..16: the autotile pieces at (x, y), in tiles or half
// tiles; false for other kinds. Kind 16 gives the piece number before it is
// remapped.
bool TileInfoPositionQuery(int32_t kind, int32_t x, int32_t y, bool halfTiles, int32_t& value);
