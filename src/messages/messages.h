// The message catalogue: every user-visible text is written in Japanese in the
// code and looked up here in the current message language before use.
#pragma once

#include <string>

// 0 Japanese, 1 English; any other value selects no texts.
extern int MessageLanguage;

// The text for a Japanese key in the current language, UTF-8. The result lives
// in one of 30 rotating buffers and stays valid until 29 further lookups.
// A key the catalogue lacks gives "<ERROR STRING>". Safe to call from any thread.
const char* TranslateText(const char* key);

// The same lookup as UTF-16.
std::u16string TranslateTextWide(const char* key);
