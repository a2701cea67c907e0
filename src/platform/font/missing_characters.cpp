/*
 * Keeps one program-wide list of characters reported as undrawable, each once and in first-report
 * order, until a reset empties it.
 */
#include "platform/font/missing_characters.h"

#include <string>
#include <unordered_set>

#include "platform/font/face_resolver.h"
#include "platform/kit_font.h"

namespace font {
namespace {

struct CharactersWithoutFaceList {
  std::u32string inOrder;
  std::unordered_set<char32_t> seen;
};

CharactersWithoutFaceList& NotedCharactersWithoutFace() {
  static CharactersWithoutFaceList list;
  return list;
}

}  // namespace

void NoteCharacterWithoutFace(char32_t cp) {
  CharactersWithoutFaceList& m = NotedCharactersWithoutFace();
  // The insert succeeds only for a new character, so noting A, B, A leaves AB.
  if (m.seen.insert(cp).second) m.inOrder.push_back(cp);
}

void ResetCharactersWithoutFace() { NotedCharactersWithoutFace() = CharactersWithoutFaceList{}; }

}  // namespace font

bool AnyFontFaceAvailable() {
  font::ResolvedFace face;
  return font::ResolveFontFace("", false, &face);
}

// Refers to the live list, so later notes and resets show through it.
const std::u32string& CharactersWithoutFace() { return font::NotedCharactersWithoutFace().inOrder; }
