// The characters text asked for that no face can draw, kept for the kit's
// callers to tell the player once (kit_font.h: CharactersWithoutFace).
#pragma once

namespace font {

// Notes a character that neither the chosen face, its fallback chain nor any
// other installed or registered face has.
void NoteCharacterWithoutFace(char32_t cp);
void ResetCharactersWithoutFace();

}  // namespace font
