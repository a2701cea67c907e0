// Expansion of the backslash escapes that authors write in message texts,
// choices, string pictures and command strings into runtime text: value
// escapes become the values they name, display escapes become text tokens
// (presentation/text_tokens.h), doubled and unknown backslashes become the
// literal-backslash token, carriage returns are dropped.
//
// Threads: the expansion reads and writes game state (variables, databases,
// pictures, the variables' one-read map override) that only the game thread
// may touch, so it runs on the game thread only. Texts a background job needs
// (the download worker's address, body and file names) are expanded by the
// command that starts the job, on the game thread, before the worker starts.
// A call from any other thread touches nothing and returns its text as given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <string>
#include <string_view>
#include <vector>

// The most text one expansion puts in place of escapes (256 MiB, the longest
// string a command stores): beyond it ExpandTextCodes throws ExpansionTooLong.
constexpr size_t LONGEST_EXPANSION = size_t{256} << 20;

// An expansion that would put more text in place of escapes than its caller
// allows. A std::bad_alloc, so that a caller that does not catch it reports
// it as memory that ran out; one that joins the result to a text it keeps
// catches it as a text too long, which it is: the result is at least as long
// as the text put in.
struct ExpansionTooLong : std::bad_alloc {
  const char* what() const noexcept override { return "text expansion too long"; }
};

// Scan kinds: the display kinds are those of the token table (101 colour ..
// 149 shadow off), plus the value escapes below, 1 for "\\", 2 for the
// backslash of an unrecognised escape and 100 for a carriage return.
constexpr int32_t TEXT_SCAN_BACKSLASH = 1;
constexpr int32_t TEXT_SCAN_UNKNOWN = 2;
constexpr int32_t TEXT_SCAN_VARIABLE = 10;          // \v[n]; 11..19 \v1[n]..\v9[n]
constexpr int32_t TEXT_SCAN_STRING = 20;            // \s[n]
constexpr int32_t TEXT_SCAN_SELF = 30;              // \self[n]
constexpr int32_t TEXT_SCAN_COMMON_SELF = 31;       // \cself[n]
constexpr int32_t TEXT_SCAN_SYSTEM = 40;            // \sys[n]
constexpr int32_t TEXT_SCAN_SYSTEM_STRING = 41;     // \sysS[n]
constexpr int32_t TEXT_SCAN_USER_DB = 50;           // \udb[...]
constexpr int32_t TEXT_SCAN_VARIABLE_DB = 51;       // \cdb[...]
constexpr int32_t TEXT_SCAN_SYSTEM_DB = 52;         // \sdb[...]
constexpr int32_t TEXT_SCAN_CARRIAGE_RETURN = 100;
constexpr int32_t TEXT_SCAN_PICTURE = 150;          // \pic[n]

struct TextScanResult {
  std::vector<int32_t> kinds;      // scan kinds in text order
  std::vector<int32_t> positions;  // byte offset of each escape's first character
};

// Finds every escape of `text` (with `valuesOnly`, only the value escapes).
// Tokens already in the text are stepped over whole.
TextScanResult ScanTextCodes(const std::string& text, bool valuesOnly);

// Expands `text`.
//   mapEventId     e of \self[n] (the caller's map event)
//   commonEventId  c of \cself[n] (the caller's common event)
//   mapId          the map whose self variables \self[n] reads
//   valuesOnly     expand value escapes only (file names, names, addresses)
//   wrap           put *prefix before and *suffix after the text first (a null
//                  pointer adds nothing)
//   firstLine      honour an "@n" first line: n goes to system variable 0
//                  and the line is removed
//   longestAdded   the most text one pass may put in place of escapes (at
//                  most LONGEST_EXPANSION); a string variable longer than
//                  what is left is refused before it is copied
// Errors are reported on the error overlay and the expansion goes on.
std::string ExpandTextCodes(std::string text, int32_t mapEventId, int32_t commonEventId, int32_t mapId,
                            bool valuesOnly = false, bool wrap = false, const std::string* prefix = nullptr,
                            const std::string* suffix = nullptr, bool firstLine = false,
                            size_t longestAdded = LONGEST_EXPANSION);

// Whether ExpandTextCodes gives `text` back as it is and touches nothing,
// whatever the game state (without the "@n" first line of `firstLine`): a
// text without a backslash, a carriage return or a "<", from which every
// escape begins. Label texts like that are compared as they stand.
bool TextExpandsToItself(std::string_view text);

// Bytes the expansions have moved inside their texts since program load
// (game thread only). Only a test reads it, and it is kept for that test: it
// is the one oracle that holds the expansion of a long text full of escapes
// to a few moves a byte without timing anything, so a merge of the
// replacements that turns quadratic fails a test instead of only slowing a
// benchmark. It costs one addition a replacement pass.
extern uint64_t TextCodeBytesMoved;

// The pictures as the expansion reads them, through a hook that start-up
// installs (InstallGameHooks) and tests replace with fake pictures until the
// picture list exists; unset, the fallback named here.
struct TextCodeHooks {
  // The text of picture `id` for \pic[n]: a string picture's source text, any
  // other picture's file name, "<<NotFound>>" for an ID without a picture.
  // Start-up points it at GetPictureText; unset: the empty text.
  std::string (*pictureText)(int32_t id) = nullptr;
};
extern TextCodeHooks InstalledTextCodeHooks;
