#include "messages/messages.h"

// Early form until the catalogue table lands: every key is its own text.
int MessageLanguage = 1;

const char* TranslateText(const char* key) { return key ? key : ""; }

std::u16string TranslateTextWide(const char* key) {
  std::u16string out;
  for (const char* p = key; p && *p; ++p) out.push_back(static_cast<unsigned char>(*p));
  return out;
}
