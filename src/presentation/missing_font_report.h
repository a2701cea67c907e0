// Telling the player once per run that text cannot be drawn because fonts are
// missing: which characters no installed font can draw and which Debian
// packages provide them. Without any font every character is missing; with
// only a Latin font, Japanese text would otherwise show replacement marks
// without a word.
#pragma once

#include <string>

// Notes a character the rich text could not draw because no font at all can be
// loaded (no font handle exists to note it).
void NoteCharacterWithoutAnyFont(const std::string& glyph);
// Says it once per run, when characters are missing: a message box (written to
// standard error as well). Called once a frame has been drawn.
void ReportCharactersWithoutFont();
// The Debian packages that provide fonts for these characters, " / " between them.
std::string FontPackagesFor(const std::u32string& characters);
void ResetMissingFontReport();
