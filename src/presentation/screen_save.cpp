// The screen record's save section. Files of older save versions end their
// section earlier: each group of fields is read only from the version that
// added it, and the fields of a newer group keep the values they had.
#include <algorithm>

#include "gamedata/database.h"
#include "gamedata/save_data_buffer.h"
#include "messages/messages.h"
#include "platform/kit_core.h"
#include "presentation/game_screen.h"

namespace {

// The versions that added each group of fields.
constexpr int16_t kVersionExtraBeforeScroll = 96;  // and below: 4 bytes more before scrollLocked
// From here on a gate is the first version that has the group, tested with >=, while the constant
// above is the last version that has its extra bytes. A file of version 105 passes the gates up to
// 104 and none from 106 on.
constexpr int16_t kVersionShadowMouse = 98;
constexpr int16_t kVersionTransitionParty = 100;
constexpr int16_t kVersionKeyConfig = 101;
constexpr int16_t kVersionFollowerSpacing = 102;
constexpr int16_t kVersionMessageAffixes = 103;
constexpr int16_t kVersionElapsedFrames = 104;
constexpr int16_t kVersionVolumeCorrection = 106;
constexpr int16_t kVersionMusicFiles = 108;
constexpr int16_t kVersionBackdropFiles = 109;
constexpr int16_t kVersionFollowersShown = 110;
constexpr int16_t kVersionSpareTexts = 119;
constexpr int16_t kVersionCharacterDrawOffset = 121;
constexpr int16_t kVersionInputAntialias = 122;
constexpr int16_t kVersionRoutesRunWhileMoving = 124;
constexpr int16_t kVersionRubySize = 126;
constexpr int16_t kVersionTileDrawMode = 128;
constexpr int16_t kVersionZoomFont = 129;
constexpr int16_t kVersionNearest = 130;
constexpr int16_t kVersionTilesNotSaved = 131;
constexpr int16_t kVersionDiagonal = 132;
constexpr int16_t kVersionPovDirection = 134;
constexpr int16_t kVersionStickDirection = 136;
constexpr int16_t kVersionEffects = 137;
constexpr int16_t kVersionLanguage = 138;

// The last rows of the music and background-sound lists hold sounds played by
// file name; such a number means nothing in another run and is saved as -3.
constexpr int32_t kFileSoundRows = 10;
constexpr int32_t kSoundByFileName = -3;

// The last ten rows count from the list's current length: with 50 records, 39 is saved as it is
// and 40 becomes -3. A list of ten records or fewer has no row that keeps its number, so even 0
// becomes -3.
int32_t SavedSoundNumber(int32_t number, int32_t listType) {
  return number < SystemDatabase.GetRecordCount(listType) - kFileSoundRows ? number : kSoundByFileName;
}

// The count goes first because ReadTextList needs it to size its list before it reads a string.
void WriteTextList(SaveDataBuffer& b, const std::vector<std::string>& list) {
  b.WriteInt32(static_cast<int32_t>(list.size()));
  for (const std::string& s : list) b.WriteString(s);
}

void WriteNumberList(SaveDataBuffer& b, const std::vector<int32_t>& list) {
  b.WriteInt32(static_cast<int32_t>(list.size()));
  for (int32_t v : list) b.WriteInt32(v);
}

// A stored count whose items (each at least `width` bytes) must lie in what remains.
bool ReadListCount(SaveDataBuffer& b, int64_t width, int32_t& count) {
  if (!b.ReadInt32(count)) return false;
  // `width` is 64-bit, so the product can't overflow: a count of 2147483647 with width 4 gives
  // 8589934588 and is refused. The test comes before the callers resize, so a damaged count can't
  // ask for a huge allocation, and a negative one never reaches their cast to size_t.
  if (count < 0 || count * width > b.Remaining()) {
    // The buffer is marked as well as the call failing, so the refusal also shows in the buffer's
    // own state.
    b.overrun = 1;
    return false;
  }
  return true;
}

// Stored elements overwrite the first ones; a longer list keeps its tail.
bool ReadTextList(SaveDataBuffer& b, std::vector<std::string>& list) {
  int32_t n;
  // Four bytes is only the least a string takes, so a count that passes here can still run out of
  // data in the loop. The strings read before that stay replaced.
  if (!ReadListCount(b, 4, n)) return false;
  // The list only grows: with 5 entries held and 3 stored, entries 0 to 2 are replaced and 3 and 4
  // stay.
  if (list.size() < static_cast<size_t>(n)) list.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    if (!b.ReadString(list[static_cast<size_t>(i)], SaveTextKind::TokenTextKept)) return false;
  return true;
}

bool ReadNumberList(SaveDataBuffer& b, std::vector<int32_t>& list) {
  int32_t n;
  if (!ReadListCount(b, 4, n)) return false;
  if (list.size() < static_cast<size_t>(n)) list.resize(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    if (!b.ReadInt32(list[static_cast<size_t>(i)])) return false;
  return true;
}

// The order of the list is the order of the bytes. Reading stops at the first failure, and the
// fields before it already hold their new values.
bool ReadIntsFrom(SaveDataBuffer& b, std::initializer_list<int32_t*> fields) {
  for (int32_t* f : fields)
    if (!b.ReadInt32(*f)) return false;
  return true;
}

bool ReadShorts(SaveDataBuffer& b, std::initializer_list<int16_t*> fields) {
  for (int16_t* f : fields)
    if (!b.ReadInt16(*f)) return false;
  return true;
}

// A 16-bit field put in this list widens without complaint and takes four bytes, which shifts
// everything after it for the reader. Such fields belong in WriteShorts, whose braces reject a
// 32-bit variable as a narrowing conversion.
void WriteInts(SaveDataBuffer& b, std::initializer_list<int32_t> values) {
  for (int32_t v : values) b.WriteInt32(v);
}

void WriteShorts(SaveDataBuffer& b, std::initializer_list<int16_t> values) {
  for (int16_t v : values) b.WriteInt16(v);
}

// A text16 whose old token form is upgraded in old files; the others are kept as stored.
bool ReadText16(SaveDataBuffer& b, std::string& out, bool upgradeTokens) {
  return b.ReadString16(out, upgradeTokens ? SaveTextKind::TokenText : SaveTextKind::TokenTextKept);
}

}  // namespace

// Writing has no version tests: every group goes out, in the newest layout. The order and width of
// each field must match ReadSavedFixedPart followed by ReadSavedVersionedPart, since nothing in
// the section marks where a field begins.
void Game_Screen::WriteSave(SaveDataBuffer& b) const {
  const Game_InputSettings& in = inputSettings;
  b.WriteByte(spareFlag1);
  b.WriteByte(spareFlag2);
  WriteInts(b, {playTimeSeconds, spareValue, SavedSoundNumber(currentBgm, 1), SavedSoundNumber(currentBgs, 2)});
  // These four bytes and the frameSkipLevel that follows are the eight that ReadSavedFixedPart
  // skips, so they must stay together and keep their size.
  b.WriteBytes(&speedFactor, 4);
  WriteInts(b, {frameSkipLevel, faceNumber, messageX, messageY, choiceX, choiceY, choiceDecideSe, choiceMoveSe,
                choiceCancelSe, nextChoiceRow});
  // Start, target, counter and duration are all saved because UpdateTone computes the tone afresh
  // from them on each step; with these a fade caught halfway goes on from the same point.
  WriteShorts(b, {tone[0], tone[1], tone[2], toneTarget[0], toneTarget[1], toneTarget[2], toneStart[0],
                  toneStart[1], toneStart[2], toneCounter, toneDuration, flashColor[0], flashColor[1],
                  flashColor[2], flashCounter, flashDuration});
  WriteInts(b, {baseFontSize, panoramaNumber, panoramaSpeedX, panoramaSpeedY, fogNumber, fogSpeedX, fogSpeedY,
                fogBlend, fogOpacity});
  b.WriteByte(moveDuringEvents);
  b.WriteInt16(heroShadow);
  WriteInts(b, {in.keyRepeatFirst, in.keyRepeatNext});
  WriteShorts(b, {pauseCursorX, pauseCursorY, keyboardInputX, keyboardInputY});
  WriteInts(b, {messageSpeed, pictureTextSpeed, messageDisplayWait});
  b.WriteByte(showChoiceFrame);
  // One run here spans three groups of the reader: scrollLocked ends the fixed part, the next two
  // fields come with version 98, and the transition fields open the group of version 100.
  WriteInts(b, {scrollLocked, textShadow, mouseInput, transitionImage, transitionValue});
  b.WriteByte(transitionFlag);
  WriteTextList(b, partyMembers);
  WriteNumberList(b, followerShadows);
  // The first five values close the group of version 100; the six key and pad buttons are the
  // group of version 101.
  WriteInts(b, {choiceCursorMode, panoramaMode, fogMode, repeatDecideKey, repeatCancelKey, in.decideKey,
                in.decidePadButton, in.cancelKey, in.cancelPadButton, in.subKey, in.subPadButton});
  b.WriteInt16(followerSpacing);
  b.WriteString16(messagePrefix);
  b.WriteString16(messageSuffix);
  WriteInts(b, {elapsedFrames, bgmVolumeCorrection, bgsVolumeCorrection, seVolumeCorrection});
  b.WriteString16(currentBgmFile);
  WriteInts(b, {bgmVolume[0], bgmVolume[1], bgmVolume[2]});
  b.WriteString16(currentBgsFile);
  WriteInts(b, {bgsVolume[0], bgsVolume[1], bgsVolume[2]});
  b.WriteString16(panoramaFile);
  b.WriteString16(fogFile);
  b.WriteByte(in.mousePointerShown);
  b.WriteByte(followersShown);
  b.WriteString16(spareText1);
  // The third text is stored before the second, and the reader takes them in the same order.
  // Sorting them on one side alone would swap their contents.
  b.WriteString16(spareText3);
  b.WriteString16(spareText2);
  // This run covers the gates from 121 to 132. A field inserted in the middle would shift the
  // later ones for files already written; a new field goes at the end of the section under a new
  // gate.
  WriteInts(b, {characterDrawOffset, keyboardInputAntialias, routesRunWhileMoving, rubyFontSize, tileDrawMode,
                smoothZoom, fontThickness, nextPictureNearest, mapTilesNotSaved, diagonalSpeedX, diagonalSpeedY,
                heroCentreX, heroCentreY});
  b.WriteByte(in.povAsDirection);
  b.WriteByte(in.stickAsDirection);
  WriteInts(b, {zoomExpansion, effectsOn, stage1ColorMode, stage2ColorMode});
  WriteInts(b, {stage1ColorTarget[0], stage1ColorTarget[1], stage1ColorTarget[2], stage1BlurTarget,
                stage1ColorCounter, stage1BlurCounter, stage2ColorTarget[0], stage2ColorTarget[1],
                stage2ColorTarget[2], stage2BlurTarget, stage2ColorCounter, stage2BlurCounter});
  WriteInts(b, {stage1ColorStart[0], stage1ColorStart[1], stage1ColorStart[2], stage1BlurStart, stage1ColorTotal,
                stage1BlurTotal, stage2ColorStart[0], stage2ColorStart[1], stage2ColorStart[2], stage2BlurStart,
                stage2ColorTotal, stage2BlurTotal});
  WriteInts(b, {maskOnMap, choiceMarginX, choiceMarginY, languageSetting});
  b.WriteString(titleExtra);
  WriteTextList(b, fontFaces);
}

// The versioned part starts where the fixed part stopped, so it runs only if that succeeded. A
// failure undoes nothing: fields read up to then keep the file's values. `live` doesn't change
// what is read, only whether the cursor, work screen and message language follow the new values.
bool Game_Screen::ReadSave(SaveDataBuffer& b, bool live) {
  return ReadSavedFixedPart(b) && ReadSavedVersionedPart(b, live);
}

// The chain of && both fixes the reading order and stops at the first failure. Versions up to 96
// skip four more bytes just before scrollLocked; version 97 doesn't.
bool Game_Screen::ReadSavedFixedPart(SaveDataBuffer& b) {
  Game_InputSettings& in = inputSettings;
  // speedFactor and frameSkipLevel stay as the frame-rate mode in force has them.
  return b.ReadByte(spareFlag1) && b.ReadByte(spareFlag2) &&
         ReadIntsFrom(b, {&playTimeSeconds, &spareValue, &currentBgm, &currentBgs}) && b.Skip(8) &&
         ReadIntsFrom(b, {&faceNumber, &messageX, &messageY, &choiceX, &choiceY, &choiceDecideSe, &choiceMoveSe,
                      &choiceCancelSe, &nextChoiceRow}) &&
         ReadShorts(b, {&tone[0], &tone[1], &tone[2], &toneTarget[0], &toneTarget[1], &toneTarget[2], &toneStart[0],
                        &toneStart[1], &toneStart[2], &toneCounter, &toneDuration, &flashColor[0], &flashColor[1],
                        &flashColor[2], &flashCounter, &flashDuration}) &&
         ReadIntsFrom(b, {&baseFontSize, &panoramaNumber, &panoramaSpeedX, &panoramaSpeedY, &fogNumber, &fogSpeedX,
                      &fogSpeedY, &fogBlend, &fogOpacity}) &&
         b.ReadByte(moveDuringEvents) && b.ReadInt16(heroShadow) &&
         ReadIntsFrom(b, {&in.keyRepeatFirst, &in.keyRepeatNext}) &&
         ReadShorts(b, {&pauseCursorX, &pauseCursorY, &keyboardInputX, &keyboardInputY}) &&
         ReadIntsFrom(b, {&messageSpeed, &pictureTextSpeed, &messageDisplayWait}) && b.ReadByte(showChoiceFrame) &&
         (b.loadedVersion > kVersionExtraBeforeScroll || b.Skip(4)) && b.ReadInt32(scrollLocked);
}

// The gates stand in stored order, and a failed gate consumes no bytes. An old file therefore
// falls through the remaining tests and still returns true.
bool Game_Screen::ReadSavedVersionedPart(SaveDataBuffer& b, bool live) {
  Game_InputSettings& in = inputSettings;
  const int16_t v = b.loadedVersion;
  auto from = [v](int16_t gate) { return v >= gate; };
  if (from(kVersionShadowMouse) && !ReadIntsFrom(b, {&textShadow, &mouseInput})) return false;
  if (from(kVersionTransitionParty) &&
      !(ReadIntsFrom(b, {&transitionImage, &transitionValue}) && b.ReadByte(transitionFlag) &&
        ReadTextList(b, partyMembers) && ReadNumberList(b, followerShadows) &&
        ReadIntsFrom(b, {&choiceCursorMode, &panoramaMode, &fogMode, &repeatDecideKey, &repeatCancelKey})))
    return false;
  if (from(kVersionKeyConfig) && !ReadIntsFrom(b, {&in.decideKey, &in.decidePadButton, &in.cancelKey,
                                               &in.cancelPadButton, &in.subKey, &in.subPadButton}))
    return false;
  if (from(kVersionFollowerSpacing) && !b.ReadInt16(followerSpacing)) return false;
  // The affixes are kept as stored, while the backdrop names and spare texts further down pass
  // true and have their old token form upgraded.
  if (from(kVersionMessageAffixes) && !(ReadText16(b, messagePrefix, false) && ReadText16(b, messageSuffix, false)))
    return false;
  if (from(kVersionElapsedFrames) && !b.ReadInt32(elapsedFrames)) return false;
  if (from(kVersionVolumeCorrection) &&
      !ReadIntsFrom(b, {&bgmVolumeCorrection, &bgsVolumeCorrection, &seVolumeCorrection}))
    return false;
  if (from(kVersionMusicFiles) &&
      !(ReadText16(b, currentBgmFile, false) && ReadIntsFrom(b, {&bgmVolume[0], &bgmVolume[1], &bgmVolume[2]}) &&
        ReadText16(b, currentBgsFile, false) && ReadIntsFrom(b, {&bgsVolume[0], &bgsVolume[1], &bgsVolume[2]})))
    return false;
  if (from(kVersionBackdropFiles)) {
    if (!(ReadText16(b, panoramaFile, true) && ReadText16(b, fogFile, true) && b.ReadByte(in.mousePointerShown)))
      return false;
    // The cursor changes as soon as its flag is read, so it stays changed even if a later group
    // fails.
    if (live) ShowMouseCursor(in.mousePointerShown);
  }
  if (from(kVersionFollowersShown) && !b.ReadByte(followersShown)) return false;
  if (from(kVersionSpareTexts) &&
      !(ReadText16(b, spareText1, true) && ReadText16(b, spareText3, true) && ReadText16(b, spareText2, true)))
    return false;
  // Each row reads one 32-bit field, and the row order is the byte order. Two rows share a gate
  // where one version added both fields: version 129 reads the first seven rows and leaves
  // nextPictureNearest and mapTilesNotSaved alone. Fields of other widths can't join this table.
  const struct {
    int16_t gate;
    int32_t* field;
  } singles[] = {{kVersionCharacterDrawOffset, &characterDrawOffset},
                 {kVersionInputAntialias, &keyboardInputAntialias},
                 {kVersionRoutesRunWhileMoving, &routesRunWhileMoving},
                 {kVersionRubySize, &rubyFontSize},
                 {kVersionTileDrawMode, &tileDrawMode},
                 {kVersionZoomFont, &smoothZoom},
                 {kVersionZoomFont, &fontThickness},
                 {kVersionNearest, &nextPictureNearest},
                 {kVersionTilesNotSaved, &mapTilesNotSaved}};
  for (const auto& s : singles)
    if (from(s.gate) && !b.ReadInt32(*s.field)) return false;
  if (from(kVersionDiagonal) && !ReadIntsFrom(b, {&diagonalSpeedX, &diagonalSpeedY, &heroCentreX, &heroCentreY}))
    return false;
  if (from(kVersionPovDirection) && !b.ReadByte(in.povAsDirection)) return false;
  if (from(kVersionStickDirection) && !b.ReadByte(in.stickAsDirection)) return false;
  if (from(kVersionEffects)) {
    if (!ReadSavedEffects(b)) return false;
    // This must follow ReadSavedEffects, which sets effectsOn. A workScreen other than -1 is kept
    // rather than made again.
    if (live && effectsOn != 0 && workScreen == -1) EnsureWorkScreen();
  }
  if (from(kVersionLanguage)) {
    if (!(ReadIntsFrom(b, {&maskOnMap, &choiceMarginX, &choiceMarginY, &languageSetting}))) return false;
    // -1 leaves the message language as it is. Other values reduce to two: 0 or less gives 0, and
    // anything above, such as 3, gives 1.
    if (live && languageSetting != -1) MessageLanguage = languageSetting <= 0 ? 0 : 1;
    if (!(b.ReadString(titleExtra, SaveTextKind::TokenTextKept) && ReadTextList(b, fontFaces))) return false;
  }
  return true;
}

// The 28 values come in three runs: the switches and modes, then the targets with their running
// counters, then the starts with their totals. Within the last two runs stage 1 comes wholly
// before stage 2, as WriteSave lays them out.
bool Game_Screen::ReadSavedEffects(SaveDataBuffer& b) {
  return ReadIntsFrom(b, {&zoomExpansion, &effectsOn, &stage1ColorMode, &stage2ColorMode}) &&
         ReadIntsFrom(b, {&stage1ColorTarget[0], &stage1ColorTarget[1], &stage1ColorTarget[2], &stage1BlurTarget,
                      &stage1ColorCounter, &stage1BlurCounter, &stage2ColorTarget[0], &stage2ColorTarget[1],
                      &stage2ColorTarget[2], &stage2BlurTarget, &stage2ColorCounter, &stage2BlurCounter}) &&
         ReadIntsFrom(b, {&stage1ColorStart[0], &stage1ColorStart[1], &stage1ColorStart[2], &stage1BlurStart,
                      &stage1ColorTotal, &stage1BlurTotal, &stage2ColorStart[0], &stage2ColorStart[1],
                      &stage2ColorStart[2], &stage2BlurStart, &stage2ColorTotal, &stage2BlurTotal});
}
