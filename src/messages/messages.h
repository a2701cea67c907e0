// The message catalogue: every user-visible text is written in Japanese in the
// code and looked up here in the current message language before use. The
// Japanese text is the key; format texts are looked up first, filled after.
//
// 64-bit values: a key written with Windows' "%I64d" comes back with "%lld" in
// both languages, so callers pass those values as long long.
#pragma once

#include <atomic>
#include <string>

// 0 Japanese, 1 English; any other value selects no texts (every lookup
// misses). 1 until start-up sets it. Atomic because the download worker looks
// texts up too.
extern std::atomic<int> MessageLanguage;

// The text for a key in the current language, UTF-8. The result lives in one
// of 30 rotating buffers of the calling thread and stays intact until 29
// further hits on that thread (misses do not count), so a caller may hold up
// to 30 results at once. A key the catalogue lacks (or a null key) gives the
// constant "<ERROR STRING>", valid for ever. Safe to call from any thread.
const char* TranslateText(const char* key);

// The same lookup as UTF-16 ("<ERROR STRING>" on a miss).
std::u16string TranslateTextWide(const char* key);
