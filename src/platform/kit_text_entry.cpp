// The kit's string-input entries: typing, editing keys, the input method's
// composition and the drawing of an entry.
#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/font/font_kit.h"
#include "platform/kit_draw.h"
#include "platform/kit_font.h"
#include "platform/kit_state.h"
#include "platform/kit_text_entry.h"
#include "platform/kit_text_entry_for_tests.h"
#include "platform/utf8.h"

namespace kit {

namespace {

// Key codes of the editing keys (the kit's key table).
constexpr int kEscape = 1, kBackspace = 14, kReturn = 28, kPadEnter = 156;
constexpr int kHome = 199, kLeft = 203, kRight = 205, kEnd = 207, kDelete = 211;
// A held editing key repeats after this many frames, then every few frames.
constexpr int kRepeatDelay = 24, kRepeatEvery = 3;

TextEntryStore& Store() { return S().textEntries; }

// Null for an unknown handle; the public functions turn that into their own answer, such as -1 or
// an empty string.
TextEntry* FindTextEntry(int32_t handle) {
  auto it = Store().entries.find(handle);
  return it == Store().entries.end() ? nullptr : &it->second;
}

// A finished entry may still be the selected one, but its non-zero state makes it count as
// inactive here, which ends typing, key edits and composition for it.
TextEntry* Active() {
  TextEntry* e = FindTextEntry(Store().active);
  return e && e->state == 0 ? e : nullptr;
}

bool SdlLive() { return S().started && !Headless(); }

// Asks the system for text events (and its input method) only while an
// entry is active, so that ordinary game keys never start a composition.
void FollowActiveEntry() {
  if (!SdlLive()) return;
  if (Active() && Store().imeEnabled) SDL_StartTextInput();
  else SDL_StopTextInput();
}

// The well-formed characters of `text` without control characters: typed
// text never carries line breaks, tabs or broken bytes.
std::string Printable(const std::string& text) {
  std::string out;
  for (size_t at = 0; at < text.size();) {
    // The scan steps over rejected characters by their decoded length as well, so "a", tab, "b"
    // comes out as "ab".
    const utf8::Decoded d = utf8::Decode(text, at);
    if (d.valid && d.cp >= 0x20 && d.cp != 0x7F) out.append(text, at, static_cast<size_t>(d.length));
    at += static_cast<size_t>(d.length);
  }
  return out;
}

// The longest prefix of `text` made of whole characters and at most `room` bytes.
size_t FittingPrefix(const std::string& text, size_t room) {
  // With room for 4 bytes and two three-byte characters, the first ends at 3 and the second would
  // end at 6, so the answer is 3.
  size_t at = 0;
  while (at < text.size()) {
    const size_t next = at + static_cast<size_t>(utf8::Decode(text, at).length);
    if (next > room) break;
    at = next;
  }
  return at;
}

// Steps back over UTF-8 continuation bytes (10xxxxxx) to the lead byte: from 3, behind a
// three-byte character, p goes 2, 1, 0.
size_t PreviousCharacter(const std::string& text, size_t at) {
  if (at == 0) return 0;
  size_t p = at - 1;
  while (p > 0 && (static_cast<uint8_t>(text[p]) & 0xC0) == 0x80) --p;
  return p;
}

size_t NextCharacter(const std::string& text, size_t at) {
  if (at >= text.size()) return text.size();
  return at + static_cast<size_t>(utf8::Decode(text, at).length);
}

// Inserts at the cursor as much as fits and leaves the cursor behind it. The limit counts bytes:
// with maxBytes 10 and 8 bytes held, a three-byte character is dropped together with what follows
// it. Sizes are compared before subtracting because the unsigned difference would wrap.
void InsertText(TextEntry& e, const std::string& utf8Text) {
  const std::string clean = Printable(utf8Text);
  const size_t room = e.text.size() < static_cast<size_t>(e.maxBytes) ? e.maxBytes - e.text.size() : 0;
  const size_t n = FittingPrefix(clean, room);
  e.text.insert(e.cursor, clean, 0, n);
  e.cursor += n;
}

// Sets state 1 for an accepted entry and 2 for a cancelled one. The other keys move the cursor by
// whole characters, never outside the text, which InsertText and DrawImeText rely on when they
// split the text there.
void ApplyKey(TextEntry& e, int key) {
  switch (key) {
    case kReturn: case kPadEnter: e.state = 1; break;
    case kEscape: if (e.cancelAllowed) e.state = 2; break;
    // At the start of the text p equals the cursor, so nothing is erased.
    case kBackspace: {
      const size_t p = PreviousCharacter(e.text, e.cursor);
      e.text.erase(p, e.cursor - p);
      e.cursor = p;
      break;
    }
    case kDelete: e.text.erase(e.cursor, NextCharacter(e.text, e.cursor) - e.cursor); break;
    case kLeft: e.cursor = PreviousCharacter(e.text, e.cursor); break;
    case kRight: e.cursor = NextCharacter(e.text, e.cursor); break;
    case kHome: e.cursor = 0; break;
    case kEnd: e.cursor = e.text.size(); break;
    default: break;
  }
}

bool Repeats(int key) { return key == kBackspace || key == kDelete || key == kLeft || key == kRight; }

// Also the order in which keys pressed in the same frame are applied: Return comes before
// Backspace, so the entry is finished before anything is erased.
constexpr int kEditKeys[] = {kReturn, kPadEnter, kEscape, kBackspace, kDelete, kLeft, kRight, kHome, kEnd};

// A negative stored value means the colour is not set.
uint32_t Colour(int which, uint32_t fallback) {
  const int64_t c = Store().colours[static_cast<size_t>(which)];
  return c < 0 ? fallback : static_cast<uint32_t>(c);
}

}  // namespace

// The fill marks each colour as unset first; those not named below stay so and are drawn with the
// fallback of the caller.
TextEntryStore::TextEntryStore() {
  colours.fill(-1);
  colours[KIT_TEC_NORMAL_TEXT] = PackColor(255, 255, 255);
  colours[KIT_TEC_NORMAL_CURSOR] = PackColor(255, 255, 255);
  colours[KIT_TEC_COMPOSITION_BACK] = PackColor(0, 0, 128);
  colours[KIT_TEC_COMPOSITION_CURSOR] = PackColor(255, 255, 255);
  colours[KIT_TEC_COMPOSITION_LINE] = PackColor(255, 255, 255);
  colours[KIT_TEC_NORMAL_TEXT_EDGE] = 0;
}

// The composition is cleared even without an active entry, since committed text replaces it.
void CommitTextInput(const std::string& utf8Text) {
  if (TextEntry* e = Active()) InsertText(*e, utf8Text);
  Store().composition.clear();
}

// The composition is only shown, never stored in the entry; its text gets there through
// CommitTextInput. The cursor counts characters and is limited to the text's length when drawn.
void SetTextComposition(const std::string& utf8Text, int cursor) {
  Store().composition = Active() ? Printable(utf8Text) : std::string();
  Store().compositionCursor = std::max(cursor, 0);
}

void UpdateTextEntryKeys(const uint8_t* previousKeys, const uint8_t* keys) {
  TextEntryStore& st = Store();
  TextEntry* e = Active();
  // Done before the early return, so that a key let go during a composition does not go on
  // repeating after it.
  if (st.repeatKey && !keys[st.repeatKey]) st.repeatKey = 0;
  // While the input method composes, the editing keys are its own.
  if (!e || !st.composition.empty()) return;
  for (int key : kEditKeys) {
    // Only the change from up to down counts as a press; a key that stays down is left to the
    // repeat below.
    if (!keys[key] || previousKeys[key]) continue;
    ApplyKey(*e, key);
    if (Repeats(key)) {
      // The latest press takes the repeat over from a key still held, and the count starts again.
      st.repeatKey = key;
      st.repeatFrames = 0;
    }
    if (e->state != 0) return;
  }
  // The frame of the press is not counted, as previousKeys is still clear then. Held on, the key
  // acts again at counts 24, 27, 30 and so on.
  if (st.repeatKey && keys[st.repeatKey] && previousKeys[st.repeatKey]) {
    ++st.repeatFrames;
    if (st.repeatFrames >= kRepeatDelay && (st.repeatFrames - kRepeatDelay) % kRepeatEvery == 0)
      ApplyKey(*e, st.repeatKey);
  }
}

}  // namespace kit

using kit::Store;

int32_t CreateTextEntry(int maxBytes, int cancelAllowed) {
  if (maxBytes < 1) return -1;
  kit::TextEntryStore& st = Store();
  const int32_t handle = st.nextHandle++;
  kit::TextEntry& e = st.entries[handle];
  e.maxBytes = maxBytes;
  e.cancelAllowed = cancelAllowed != 0;
  return handle;
}

// Composition and key repeat belonged to the entry active before, so both are dropped.
// FollowActiveEntry comes last because it looks at the entry just selected.
int ActivateTextEntry(int32_t handle) {
  if (!kit::FindTextEntry(handle)) return -1;
  Store().active = handle;
  Store().composition.clear();
  Store().repeatKey = 0;
  kit::FollowActiveEntry();
  return 0;
}

// Going through InsertText strips control characters, cuts the string to maxBytes and puts the
// cursor at its end. Null acts as an empty string; the state is left alone.
int SetTextEntryString(const char* text, int32_t handle) {
  kit::TextEntry* e = kit::FindTextEntry(handle);
  if (!e) return -1;
  e->text.clear();
  e->cursor = 0;
  kit::InsertText(*e, text ? text : "");
  return 0;
}

// An unknown handle answers 2, like a cancelled entry, so a caller waiting for a non-zero state
// does not wait forever on a deleted one.
int TextEntryState(int32_t handle) {
  const kit::TextEntry* e = kit::FindTextEntry(handle);
  return e ? e->state : 2;
}

std::string TextEntryString(int32_t handle) {
  const kit::TextEntry* e = kit::FindTextEntry(handle);
  return e ? e->text : std::string();
}

void DeleteTextEntry(int32_t handle) {
  kit::TextEntryStore& st = Store();
  if (st.entries.erase(handle) == 0) return;
  if (st.active == handle) {
    st.active = 0;
    st.composition.clear();
    kit::FollowActiveEntry();
  }
}

// Takes effect at once for an active entry. Off stops SDL's text events as a whole, while the
// editing keys go on working because they come from the key state.
void EnableIme(int on) {
  Store().imeEnabled = on != 0;
  kit::FollowActiveEntry();
}

void SetTextEntryColours(const KitTextEntryColours& colours) {
  for (size_t i = 0; i < colours.size(); ++i)
    if (colours[i] != -1) Store().colours[i] = colours[i];
}

KitTextEntryColours GetTextEntryColours() { return Store().colours; }

// Draws the text before the cursor, then the composition or the cursor bar, then the rest; cx is
// where the next piece starts. Entries that are not active get neither composition nor cursor.
int DrawImeText(int x, int y, int32_t handle, int candidates) {
  const kit::TextEntry* e = kit::FindTextEntry(handle);
  if (!e) return -1;
  const font::FontObject* face = font::DefaultFont();
  const int height = face ? face->Size() : 16;
  const uint32_t edge = kit::Colour(KIT_TEC_NORMAL_TEXT_EDGE, 0);
  const std::string before = e->text.substr(0, e->cursor);
  const std::string after = e->text.substr(e->cursor);
  const std::string& composing = Store().composition;
  const bool active = Store().active == handle && e->state == 0;

  DrawTextDefaultFont(x, y, before.c_str(), kit::Colour(KIT_TEC_NORMAL_TEXT, 0xFFFFFF), edge);
  int cx = x + std::max(MeasureTextDefaultFont(before.c_str(), -1), 0);
  if (active && !composing.empty()) {
    const int w = std::max(MeasureTextDefaultFont(composing.c_str(), -1), 0);
    DrawRectangle(cx, y, cx + w, y + height, kit::Colour(KIT_TEC_COMPOSITION_BACK, 0x000080), 1);
    DrawTextDefaultFont(cx, y, composing.c_str(), kit::Colour(KIT_TEC_NORMAL_TEXT, 0xFFFFFF), edge);
    DrawRectangle(cx, y + height - 1, cx + w, y + height, kit::Colour(KIT_TEC_COMPOSITION_LINE, 0xFFFFFF), 1);
    // The composition's own cursor, counted in characters.
    size_t at = 0;
    // Turns the character count into the byte count the measuring call takes: 2 characters of
    // three bytes each give 6.
    for (int i = 0; i < Store().compositionCursor && at < composing.size(); ++i) at = kit::NextCharacter(composing, at);
    const int ix = cx + std::max(MeasureTextDefaultFont(composing.c_str(), static_cast<int>(at)), 0);
    DrawRectangle(ix, y, ix + 2, y + height, kit::Colour(KIT_TEC_COMPOSITION_CURSOR, 0xFFFFFF), 1);
    // The rest of the text moves right by the composition's width, so the two do not overlap.
    cx += w;
  } else if (active) {
    DrawRectangle(cx, y, cx + 2, y + height, kit::Colour(KIT_TEC_NORMAL_CURSOR, 0xFFFFFF), 1);
  }
  DrawTextDefaultFont(cx, y, after.c_str(), kit::Colour(KIT_TEC_NORMAL_TEXT, 0xFFFFFF), edge);
  if (candidates && active && kit::SdlLive()) {
    // Tells the input method where the entry is, scaled from back-screen to window pixels: x 100
    // at scale 1.5 becomes 150.
    SDL_Rect r{static_cast<int>(std::lround(cx * kit::S().scaleX)), static_cast<int>(std::lround(y * kit::S().scaleY)),
               2, static_cast<int>(std::lround(height * kit::S().scaleY))};
    SDL_SetTextInputRect(&r);
  }
  return 0;
}
