// The event-command codes: the codes a command list stores and the codes the
// common-event compilation writes in their place. The dispatcher's table, the
// compilation and the command handlers all name commands by these.
#pragma once

#include <cstdint>

// CMD_END_OF_LIST (-1) comes with the command record (gamedata/event_command.h).
constexpr int32_t CMD_SHOW_MESSAGE = 101;
constexpr int32_t CMD_SHOW_CHOICES = 102;
// Neither this code nor CMD_LABEL has a row in the handler table, so RegisterCommandHandler
// refuses both and their lookups give the kNoHandler entry.
constexpr int32_t CMD_COMMENT = 103;
constexpr int32_t CMD_CLOSE_CHOICES = 104;
constexpr int32_t CMD_CLOSE_MESSAGE = 105;
constexpr int32_t CMD_DEBUG_TEXT = 106;
constexpr int32_t CMD_CLEAR_DEBUG_TEXT = 107;
constexpr int32_t CMD_CONDITION_NUMBER = 111;
constexpr int32_t CMD_CONDITION_STRING = 112;
constexpr int32_t CMD_SET_VARIABLE = 121;
constexpr int32_t CMD_STRING_OPERATION = 122;
constexpr int32_t CMD_KEY_INPUT = 123;
constexpr int32_t CMD_SET_VARIABLE_PLUS = 124;
constexpr int32_t CMD_SIMULATE_INPUT = 125;
constexpr int32_t CMD_INPUT_ENABLE = 126;
constexpr int32_t CMD_TRANSFER = 130;
constexpr int32_t CMD_SOUND = 140;
constexpr int32_t CMD_SYNTH_SPEECH = 141;
constexpr int32_t CMD_PICTURE = 150;
constexpr int32_t CMD_SCREEN_TONE = 151;
constexpr int32_t CMD_SET_TRANSITION = 160;
constexpr int32_t CMD_PREPARE_TRANSITION = 161;
constexpr int32_t CMD_RUN_TRANSITION = 162;
constexpr int32_t CMD_LOOP = 170;
constexpr int32_t CMD_BREAK_LOOP = 171;
constexpr int32_t CMD_EXIT_EVENT = 172;
constexpr int32_t CMD_ERASE_EVENT = 173;
constexpr int32_t CMD_RETURN_TO_TITLE = 174;
// Has a command kind of its own (kEndGame) instead of the inline or frame kind;
// CMD_INTERRUPT_EVENT is the other code treated this way.
constexpr int32_t CMD_END_GAME = 175;
constexpr int32_t CMD_CONTINUE_LOOP = 176;
constexpr int32_t CMD_STOP_MAP_DRAWING = 177;
constexpr int32_t CMD_RESUME_MAP_DRAWING = 178;
constexpr int32_t CMD_LOOP_COUNT = 179;
constexpr int32_t CMD_WAIT = 180;
constexpr int32_t CMD_MOVE_ROUTE = 201;
constexpr int32_t CMD_WAIT_FOR_MOVES = 202;
constexpr int32_t CMD_CALL_EVENT = 210;
constexpr int32_t CMD_RESERVE_EVENT = 211;
constexpr int32_t CMD_LABEL = 212;
constexpr int32_t CMD_JUMP_TO_LABEL = 213;
constexpr int32_t CMD_LOAD_GAME = 220;
constexpr int32_t CMD_READ_SAVE_VARIABLE = 221;
constexpr int32_t CMD_WRITE_SAVE_VARIABLE = 222;
constexpr int32_t CMD_MOVE_DURING_EVENTS_ON = 230;
constexpr int32_t CMD_MOVE_DURING_EVENTS_OFF = 231;
constexpr int32_t CMD_SET_TILE_SETTING = 240;
constexpr int32_t CMD_CHANGE_TILESET = 241;
constexpr int32_t CMD_SET_MAP_TILES = 242;
constexpr int32_t CMD_DATABASE = 250;
constexpr int32_t CMD_DATABASE_CSV = 251;
constexpr int32_t CMD_DATABASE_INSERT_REMOVE = 252;
constexpr int32_t CMD_DOWNLOAD = 260;
constexpr int32_t CMD_CHANGE_PARTY = 270;
constexpr int32_t CMD_SHAKE_SCREEN = 280;
constexpr int32_t CMD_SCROLL_SCREEN = 281;
constexpr int32_t CMD_EFFECT = 290;
constexpr int32_t CMD_CALL_EVENT_BY_NAME = 300;
constexpr int32_t CMD_CASE = 401;
constexpr int32_t CMD_CASE_NOJUMP = 402;
constexpr int32_t CMD_CASE_ALT = 420;
constexpr int32_t CMD_CASE_ALT_NOJUMP = 421;
constexpr int32_t CMD_LOOP_END = 498;
constexpr int32_t CMD_BRANCH_END = 499;
constexpr int32_t CMD_FILE_OPERATION = 1000;
constexpr int32_t CMD_RESTART_PROGRAM = 1001;
constexpr int32_t CMD_INTERRUPT_EVENT = 1002;
// The size of the directly indexed table is this value plus one, so it has to stay the highest
// code below the compiled ones. A larger plain code would be looked up by thousand and remainder
// instead.
constexpr int32_t CMD_EXTENDED_OPERATION = 10001;
// Codes the common-event compilation writes in place of frequent commands.
constexpr int32_t CMD_X_SKIP = 103000;
// One table row spans the whole range, so the LAST constant has to move along when a code is added
// at the end.
constexpr int32_t CMD_X_COMPARE = 111000;       // ..111006
constexpr int32_t CMD_X_COMPARE_LAST = 111006;
constexpr int32_t CMD_X_BREAK_LOOP = 171000;
constexpr int32_t CMD_X_CONTINUE_LOOP = 176000;
constexpr int32_t CMD_X_SKIP_LOOP = 179000;
// The rows cover 210000..210002, 210010..210012, 210020..210022, 210030..210032 and
// 210040..210041; a code in a gap, such as 210005, takes no handler. The thousand equals
// CMD_CALL_EVENT (210), but the two are unrelated to the table: these are inline, that one is a
// frame command.
constexpr int32_t CMD_X_CALC = 210000;          // ..210041, with gaps
constexpr int32_t CMD_X_CALC_LAST = 210041;
constexpr int32_t CMD_X_ASSIGN = 250000;        // ..250003
constexpr int32_t CMD_X_ASSIGN_LAST = 250003;
constexpr int32_t CMD_X_DATABASE = 250100;      // and 250101
constexpr int32_t CMD_X_DATABASE_LAST = 250101;
constexpr int32_t CMD_X_CASE = 420000;
// Thousand 498 holds this code and the next as remainders 0 and 1 of one group.
constexpr int32_t CMD_X_LOOP_BACK = 498000;
constexpr int32_t CMD_X_COUNT_LOOP_END = 498001;
