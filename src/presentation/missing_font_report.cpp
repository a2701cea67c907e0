#include "presentation/missing_font_report.h"
#include "presentation/missing_font_report_for_tests.h"

#include <cstdio>
#include <vector>

#include "gamedata/data_reports.h"
#include "messages/messages.h"
#include "platform/kit_core.h"
#include "platform/kit_font.h"
#include "platform/session_notices.h"
#include "platform/utf8.h"

namespace {

struct MissingFontReport {
  std::u32string withoutAnyFont;
  bool reported = false;
};
MissingFontReport g_missingFontReport;

// The characters listed in the message; the rest are summed up by "...".
constexpr size_t kListedCharacters = 40;

void AppendCharacterUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool Within(char32_t c, char32_t first, char32_t last) { return c >= first && c <= last; }

const char* PackageFor(char32_t c) {
  if (Within(c, 0x3040, 0x30FF) || Within(c, 0x31F0, 0x31FF) || Within(c, 0xFF66, 0xFF9F))
    return "fonts-noto-cjk / fonts-ipafont-gothic";  // kana
  if (Within(c, 0x1100, 0x11FF) || Within(c, 0x3130, 0x318F) || Within(c, 0xAC00, 0xD7AF))
    return "fonts-noto-cjk";  // Hangul
  if (Within(c, 0x2E80, 0x2FFF) || Within(c, 0x3000, 0x303F) || Within(c, 0x3400, 0x4DBF) ||
      Within(c, 0x4E00, 0x9FFF) || Within(c, 0xF900, 0xFAFF) || Within(c, 0xFF00, 0xFF65) ||
      Within(c, 0x20000, 0x2FFFF))
    return "fonts-noto-cjk / fonts-ipafont-gothic";  // kanji and full-width forms
  if (c < 0x0530 || Within(c, 0x1E00, 0x1FFF) || Within(c, 0x2000, 0x2BFF)) return "fonts-dejavu-core";
  return "fonts-noto-core";
}

}  // namespace

std::string FontPackagesFor(const std::u32string& characters) {
  std::vector<std::string> packages;
  for (char32_t c : characters) {
    const std::string package = PackageFor(c);
    bool known = false;
    for (const std::string& p : packages) known = known || p == package;
    if (!known) packages.push_back(package);
  }
  std::string out;
  for (const std::string& p : packages) out += (out.empty() ? "" : " / ") + p;
  return out;
}

void NoteCharacterWithoutAnyFont(const std::string& glyph) {
  MissingFontReport& r = g_missingFontReport;
  if (r.reported || r.withoutAnyFont.size() > kListedCharacters) return;
  for (char32_t c : utf8::ToUtf32(glyph))
    if (r.withoutAnyFont.find(c) == std::u32string::npos) r.withoutAnyFont.push_back(c);
}

void ReportCharactersWithoutFont() {
  MissingFontReport& r = g_missingFontReport;
  if (r.reported) return;
  const std::u32string& missing = r.withoutAnyFont.empty() ? CharactersWithoutFace() : r.withoutAnyFont;
  if (missing.empty()) return;
  r.reported = true;
  std::string listed;
  for (size_t i = 0; i < missing.size() && i < kListedCharacters; ++i) AppendCharacterUtf8(listed, missing[i]);
  if (missing.size() > kListedCharacters) listed += "...";
  // Without any font every character is missing: listing them says nothing.
  const std::string text =
      AnyFontFaceAvailable()
          ? FormatMessageText(TranslateText("インストールされているフォントでは次の文字を表示できません：%s\r\nこれらの文字を含むフォントのパッケージ：%s"),
                              {listed, FontPackagesFor(missing)})
          : FormatMessageText(TranslateText("フォントがひとつもインストールされていないため、文字は四角で表示されます。\r\n次のフォントのパッケージをインストールしてください：%s"),
                              {FontPackagesFor(missing)});
  // A game that restarts itself would show the box again in each new process.
  if (!NewInSession(text)) return;
  // With a window a box of the desktop would stop the game until it is
  // answered, before the player has seen a frame: the message goes to
  // standard error and the game plays on at once (headless runs write every
  // box there and answer it themselves).
  if (!KitIsHeadless()) {
    std::fprintf(stderr, "vesk-game: %s\n", text.c_str());
    return;
  }
  ShowDataMessageBox(text, TranslateText("フォントが足りません"), KIT_MB_OK);
}

void ResetMissingFontReport() { g_missingFontReport = MissingFontReport{}; }

bool MissingFontReportIsFresh() { return g_missingFontReport.withoutAnyFont.empty() && !g_missingFontReport.reported; }
