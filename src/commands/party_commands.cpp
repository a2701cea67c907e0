// The change-party command: the chip images of the six party members (the
// player and its five followers) and the follower settings.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "commands/command_registry.h"
#include "gamedata/error_report.h"
#include "interpreter/game_interpreter.h"
#include "mapworld/game_player.h"
#include "messages/messages.h"
#include "presentation/game_screen.h"

namespace {

constexpr int kMembers = 6;
constexpr int32_t kNameFromStringVariable = 1 << 8;
constexpr char kErrorText[] = "<<ERROR>>";

enum PartyOperation : int32_t { kRemove = 0, kInsert = 1, kSet = 2, kRemoveByName = 3, kGroup = 4 };

enum GroupOperation : int32_t {
  kCloseGaps = 0,
  kEmptyAll = 1,
  kGather = 2,
  kFollowInStepOn = 3,
  kFollowInStepOff = 4,
  kHideAll = 5,
  kShowAll = 6,
  kStoreParty = 7,
  kRestoreParty = 8,
  kFollowersOn = 9,
  kFollowersOff = 10,
};

// Member 1 is the player, members 2 to 6 the followers; null for a member the
// player record lacks.
Game_Character* Member(int n) { return GamePlayer.PartyMember(n - 1); }

std::string MemberImage(int n) {
  const Game_Character* c = Member(n);
  return c ? c->GraphicName() : std::string();
}

void SetMemberImage(int n, const std::string& name) {
  if (Game_Character* c = Member(n)) c->SetGraphic(name);
}

std::array<std::string, kMembers> PartyImages() {
  std::array<std::string, kMembers> images;
  for (int n = 1; n <= kMembers; ++n) images[static_cast<size_t>(n - 1)] = MemberImage(n);
  return images;
}

// Every follower's sprite reloads its chip and takes the player's contact
// value, whatever the command goes on to do.
void RefreshFollowers() {
  for (Game_Character& f : GamePlayer.followers) {
    f.spriteByteSeen = -1;
    if (f.contactRange.empty()) f.contactRange.push_back(0);
    f.contactRange[0] = static_cast<uint8_t>(GameScreen.heroShadow & 0xFF);
  }
}

// The backslash marker token becomes a backslash, and any run of backslashes one backslash.
std::string NormaliseBackslashes(const std::string& name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const bool marker = name.compare(i, 3, "\x01\x02\x01") == 0;
    const char c = marker ? '\\' : name[i];
    i += marker ? 3 : 1;
    if (c == '\\' && !out.empty() && out.back() == '\\') continue;
    out.push_back(c);
  }
  return out;
}

std::string ImageName(Game_Interpreter& it) {
  if (!(it.Arg(1) & kNameFromStringVariable)) return NormaliseBackslashes(it.StringArg(0));
  std::string name = it.GetString(it.Arg(3));
  // Not a string variable itself: the variable it names holds the string variable's ID.
  if (name == kErrorText) name = it.GetString(it.ResolvedArg(3));
  return NormaliseBackslashes(name);
}

// False, after the report, for a member number outside 1 to 6.
bool MemberNumberAccepted(int32_t n) {
  if (n < 1) {
    ReportAtLocation(TranslateText("キャラ操作エラー：「0」人目以下の値が指定されました"),
                     TranslateText("この指定は「1」人目以上でなければなりません"));
    return false;
  }
  if (n > kMembers) {
    ReportAtLocation(TranslateText("キャラ操作エラー：「7」人目以上の値が指定されました"),
                     TranslateText("この指定は「6」人目以下でなければなりません"));
    return false;
  }
  return true;
}

void CloseGaps() {
  std::vector<std::string> shown;
  for (const std::string& image : PartyImages())
    if (!image.empty()) shown.push_back(image);
  if (shown.empty()) return;
  for (int n = 1; n <= kMembers; ++n)
    SetMemberImage(n, static_cast<size_t>(n) <= shown.size() ? shown[static_cast<size_t>(n - 1)] : std::string());
}

void SetPartyOpacity(int16_t opacity) {
  for (int n = 1; n <= kMembers; ++n)
    if (Game_Character* c = Member(n)) c->opacity = opacity;
}

void StoreParty() {
  const std::array<std::string, kMembers> images = PartyImages();
  GameScreen.partyMembers.assign(images.begin(), images.end());
}

void RestoreParty() {
  // Copied first: the list must not change under the members it is read for.
  const std::vector<std::string> saved = GameScreen.partyMembers;
  for (int n = 1; n <= kMembers; ++n)
    SetMemberImage(n, static_cast<size_t>(n) <= saved.size() ? saved[static_cast<size_t>(n - 1)] : std::string());
}

void RunGroupOperation(int32_t group) {
  switch (group) {
    case kCloseGaps: CloseGaps(); break;
    case kEmptyAll:
      for (int n = 1; n <= kMembers; ++n) SetMemberImage(n, "");
      break;
    case kGather: GamePlayer.GatherFollowers(); break;
    case kFollowInStepOn:
    case kFollowInStepOff:
      GamePlayer.followInStep = group == kFollowInStepOn ? 1 : 0;
      GamePlayer.pendingStep = 0;
      break;
    case kHideAll: SetPartyOpacity(0); break;
    case kShowAll: SetPartyOpacity(255); break;
    case kStoreParty: StoreParty(); break;
    case kRestoreParty: RestoreParty(); break;
    case kFollowersOn: GameScreen.followersShown = 1; break;
    case kFollowersOff: GameScreen.followersShown = 0; break;
    default: break;
  }
}

void InsertMember(int32_t n, const std::string& name) {
  for (int i = kMembers; i > n; --i) SetMemberImage(i, MemberImage(i - 1));
  SetMemberImage(n, name);
}

void RemoveByName(const std::string& name) {
  for (int n = 1; n <= kMembers; ++n)
    if (MemberImage(n) == name) SetMemberImage(n, "");
}

bool ExecChangeParty(Game_Interpreter& it) {
  RefreshFollowers();
  const int32_t operation = it.Arg(1) & 0xF;
  const bool numbered = operation == kRemove || operation == kInsert || operation == kSet;
  const int32_t n = numbered ? it.ResolvedArg(2) : 0;
  if (numbered && !MemberNumberAccepted(n)) return true;
  switch (operation) {
    case kRemove: SetMemberImage(n, ""); break;
    case kInsert: InsertMember(n, ImageName(it)); break;
    case kSet: SetMemberImage(n, ImageName(it)); break;
    case kRemoveByName: RemoveByName(ImageName(it)); break;
    case kGroup: RunGroupOperation((it.Arg(1) >> 4) & 0xF); break;
    default: break;
  }
  return true;
}

}  // namespace

void RegisterPartyHandlers() { RegisterCommandHandler(CMD_CHANGE_PARTY, &ExecChangeParty); }
