#include "platform/font/face_resolver.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <unordered_map>

namespace font {
namespace {

// Family names compare without case and without blanks, as Windows and
// fontconfig both do ("MS Gothic" == "msgothic").
std::string NormaliseName(const std::string& s) {
  // Only ASCII letters are folded; the bytes of UTF-8 names pass through unchanged. Both sides of
  // a comparison must go through here, because the name lists hold normalised text only.
  std::string out;
  out.reserve(s.size());
  for (char c : s) {
    if (c == ' ' || c == '\t') continue;
    out.push_back((c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c);
  }
  return out;
}

struct AliasEntry {
  Script script;
  std::vector<const char*> targets;  // installed families, first found wins
};

// Windows face names games ask for, with the installed faces that stand in for
// them. Gothic (sans) faces map to IPA Gothic or Noto Sans CJK, Mincho/Ming/Song
// (serif) faces prefer Noto Serif CJK, Latin faces map to the metric-compatible
// Liberation faces, then DejaVu.
const std::vector<std::pair<std::vector<const char*>, AliasEntry>>& AliasTable() {
  // Each row pairs the asked names with one entry. The table is static because FindAlias keeps
  // pointers to its entries for the life of the process.
  static const std::vector<std::pair<std::vector<const char*>, AliasEntry>> table = {
      // Japanese, fixed-pitch Gothic.
      {{"MS Gothic", "ＭＳ ゴシック", "MS UI Gothic", "Osaka", "Osaka－等幅"},
       {Script::Japanese, {"IPAGothic", "Noto Sans CJK JP", "Noto Sans Mono CJK JP"}}},
      // Japanese, proportional Gothic.
      {{"MS PGothic", "ＭＳ Ｐゴシック", "Meiryo", "メイリオ", "Meiryo UI", "Yu Gothic", "游ゴシック",
        "Yu Gothic UI", "Yu Gothic Medium", "游ゴシック Medium", "HGGothicE", "HGPGothicE", "HGSGothicE",
        "HGGothicM", "HGPGothicM", "HGSGothicM"},
       {Script::Japanese, {"IPAPGothic", "IPAGothic", "Noto Sans CJK JP"}}},
      // Japanese, Mincho.
      {{"MS Mincho", "ＭＳ 明朝", "MS PMincho", "ＭＳ Ｐ明朝", "Yu Mincho", "游明朝", "HGMinchoB", "HGPMinchoB",
        "HGMinchoE", "HGPMinchoE"},
       {Script::Japanese, {"IPAMincho", "Noto Serif CJK JP", "IPAGothic", "Noto Sans CJK JP"}}},
      // Korean.
      {{"Malgun Gothic", "맑은 고딕", "Gulim", "굴림", "GulimChe", "굴림체", "Dotum", "돋움", "DotumChe",
        "돋움체"},
       {Script::Korean, {"Noto Sans CJK KR", "Noto Sans Mono CJK KR"}}},
      {{"Batang", "바탕", "BatangChe", "바탕체", "Gungsuh", "궁서", "GungsuhChe", "궁서체"},
       {Script::Korean, {"Noto Serif CJK KR", "Noto Sans CJK KR"}}},
      // Traditional Chinese.
      {{"Microsoft JhengHei", "微軟正黑體", "Microsoft JhengHei UI"},
       {Script::TraditionalChinese, {"Noto Sans CJK TC", "Noto Sans CJK HK"}}},
      {{"PMingLiU", "新細明體", "MingLiU", "細明體", "PMingLiU-ExtB", "MingLiU-ExtB", "DFKai-SB", "標楷體"},
       {Script::TraditionalChinese, {"Noto Serif CJK TC", "Noto Sans CJK TC"}}},
      // Simplified Chinese.
      {{"Microsoft YaHei", "微软雅黑", "Microsoft YaHei UI", "SimHei", "黑体", "DengXian", "等线"},
       {Script::SimplifiedChinese, {"Noto Sans CJK SC"}}},
      {{"SimSun", "宋体", "NSimSun", "新宋体", "SimSun-ExtB", "中易宋体", "KaiTi", "楷体", "FangSong", "仿宋"},
       {Script::SimplifiedChinese, {"Noto Serif CJK SC", "Noto Sans CJK SC"}}},
      // Latin.
      {{"Arial", "Helvetica", "Segoe UI", "Microsoft Sans Serif", "MS Sans Serif", "Calibri", "System",
        "Arial Unicode MS"},
       {Script::Latin, {"Liberation Sans", "DejaVu Sans"}}},
      {{"Tahoma", "Verdana", "Trebuchet MS"}, {Script::Latin, {"DejaVu Sans", "Liberation Sans"}}},
      {{"Times New Roman", "Times", "MS Serif", "Georgia", "Cambria", "Book Antiqua"},
       {Script::Latin, {"Liberation Serif", "DejaVu Serif"}}},
      {{"Courier New", "Courier", "Consolas", "Lucida Console", "Terminal", "Fixedsys"},
       {Script::Latin, {"Liberation Mono", "DejaVu Sans Mono"}}},
  };
  return table;
}

const AliasEntry* FindAlias(const std::string& normalised) {
  static const std::unordered_map<std::string, const AliasEntry*> index = [] {
    std::unordered_map<std::string, const AliasEntry*> m;
    // emplace keeps the first entry when two names normalise alike, so an earlier row of the table
    // wins over a later one.
    for (const auto& [names, entry] : AliasTable())
      for (const char* n : names) m.emplace(NormaliseName(n), &entry);
    return m;
  }();
  auto it = index.find(normalised);
  return it == index.end() ? nullptr : it->second;
}

// The returned lists are shared statics; callers that extend one work on a copy. Japanese, and any
// value without a case of its own, takes the default branch.
const std::vector<const char*>& ScriptFaces(Script s) {
  static const std::vector<const char*> ja = {"IPAGothic", "Noto Sans CJK JP"};
  static const std::vector<const char*> ko = {"Noto Sans CJK KR"};
  static const std::vector<const char*> tc = {"Noto Sans CJK TC"};
  static const std::vector<const char*> sc = {"Noto Sans CJK SC"};
  static const std::vector<const char*> latin = {"Liberation Sans"};
  switch (s) {
    case Script::Korean: return ko;
    case Script::TraditionalChinese: return tc;
    case Script::SimplifiedChinese: return sc;
    case Script::Latin: return latin;
    default: return ja;
  }
}

// Broad faces tried after the script faces: they hold symbols, Greek, Cyrillic
// and U+FFFD, which the CJK faces partly lack.
const std::vector<const char*> kBroadFaces = {"DejaVu Sans", "Liberation Sans"};

// One face as the lookups see it. The defaults stand for upright and normal width, so a face that
// reports neither is not penalised by FitScore. The charset pointer is valid only while the font
// set holding its pattern exists.
struct FaceEntry {
  FaceFile file;
  std::vector<std::string> names;  // normalised family names, all languages
  int slant = 0;
  int width = 100;
  FcCharSet* charset = nullptr;  // owned by the pattern it came from
};

// The struct has no destructor, so moving it about in the vector never frees the set;
// UnregisterPrivateFile and State's destructor do that.
struct PrivateFile {
  std::string path;      // as the caller gave it
  std::string absolute;  // what faces are opened from, whatever folder is current later
  FcFontSet* set = nullptr;
};

// Works on the text of the path alone, so "/game/a/../f.ttf" becomes "/game/f.ttf" and links are
// not resolved. If the current folder cannot be read, the path comes back as given.
std::string AbsolutePath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(path, ec);
  return ec ? path : abs.lexically_normal().string();
}

// Owns the fontconfig objects and everything derived from them. The font sets must outlive the
// entries of system and priv, whose charsets point into them.
struct State {
  FcConfig* config = nullptr;
  FcFontSet* systemSet = nullptr;
  std::vector<FaceEntry> system;         // installed outline faces, by path and index
  std::vector<PrivateFile> privFiles;    // in registration order
  std::vector<FaceEntry> priv;           // faces of privFiles, rebuilt on change
  // The key also carries the bold flag in its top bit. Values index charLookupFaces, so the two
  // are always cleared together.
  std::unordered_map<char32_t, int> charLookup;  // cp -> index into lookup results (-1 none)
  std::vector<FaceFile> charLookupFaces;

  ~State() {
    for (auto& p : privFiles) FcFontSetDestroy(p.set);
    if (systemSet) FcFontSetDestroy(systemSet);
    if (config) FcConfigDestroy(config);
  }
};

std::unique_ptr<State> g_state;

// Copies what the lookups need out of a fontconfig pattern. False means the face is unusable: no
// file, a bitmap face or no family name. The entry may then be half filled, and callers drop it.
bool FillEntry(FcPattern* p, bool priv, FaceEntry* e) {
  FcChar8* file = nullptr;
  if (FcPatternGetString(p, FC_FILE, 0, &file) != FcResultMatch) return false;
  // A pattern that does not say whether it is an outline face counts as one.
  FcBool outline = FcTrue;
  if (FcPatternGetBool(p, FC_OUTLINE, 0, &outline) == FcResultMatch && !outline) return false;
  e->file.path = reinterpret_cast<const char*>(file);
  int index = 0;
  FcPatternGetInteger(p, FC_INDEX, 0, &index);
  e->file.index = index;
  e->file.priv = priv;
  FcChar8* fam = nullptr;
  // A face can list its family in several languages. All are kept for matching, while the first
  // becomes the reported name.
  for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &fam) == FcResultMatch; ++i) {
    if (i == 0) e->file.family = reinterpret_cast<const char*>(fam);
    e->names.push_back(NormaliseName(reinterpret_cast<const char*>(fam)));
  }
  if (e->names.empty()) return false;
  int v = 0;
  if (FcPatternGetInteger(p, FC_WEIGHT, 0, &v) == FcResultMatch) e->file.weight = v;
  if (FcPatternGetInteger(p, FC_SLANT, 0, &v) == FcResultMatch) e->slant = v;
  if (FcPatternGetInteger(p, FC_WIDTH, 0, &v) == FcResultMatch) e->width = v;
  FcCharSet* cs = nullptr;
  // The pointer is borrowed from the pattern, not copied.
  if (FcPatternGetCharSet(p, FC_CHARSET, 0, &cs) == FcResultMatch) e->charset = cs;
  return true;
}

State& S() {
  if (g_state) return *g_state;
  // The state is stored before loading, so if fontconfig fails the lists stay empty and later
  // calls do not try again until ResetFaceResolver.
  g_state = std::make_unique<State>();
  State& s = *g_state;
  s.config = FcInitLoadConfigAndFonts();
  if (s.config) {
    // An empty pattern matches every font; the object set names the properties to bring back, and
    // FillEntry can read no others.
    FcPattern* pat = FcPatternCreate();
    FcObjectSet* os = FcObjectSetBuild(FC_FAMILY, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT, FC_WIDTH, FC_CHARSET,
                                       FC_OUTLINE, nullptr);
    s.systemSet = FcFontList(s.config, pat, os);
    FcObjectSetDestroy(os);
    FcPatternDestroy(pat);
  }
  if (s.systemSet) {
    for (int i = 0; i < s.systemSet->nfont; ++i) {
      FaceEntry e;
      if (FillEntry(s.systemSet->fonts[i], false, &e)) s.system.push_back(std::move(e));
    }
  }
  // fontconfig lists in no fixed order; sort so that choices repeat run to run.
  std::sort(s.system.begin(), s.system.end(), [](const FaceEntry& a, const FaceEntry& b) {
    // BestOf keeps the first of equally good faces, so this order also settles ties. The index
    // separates faces within one collection file.
    return a.file.path != b.file.path ? a.file.path < b.file.path : a.file.index < b.file.index;
  });
  return s;
}

// Must follow every change to privFiles. Remembered character lookups go too: they may name a
// removed file, or record a miss that a new file would now fill.
void RebuildPrivate(State& s) {
  s.priv.clear();
  for (const auto& pf : s.privFiles)
    for (int i = 0; i < pf.set->nfont; ++i) {
      FaceEntry e;
      if (FillEntry(pf.set->fonts[i], true, &e)) s.priv.push_back(std::move(e));
    }
  s.charLookup.clear();
  s.charLookupFaces.clear();
}

// How well a face fits the weight asked for; lower is better. Upright, normal
// width faces are preferred over italic, condensed or light ones.
int FitScore(const FaceEntry& e, bool bold) {
  // Asked for bold, an upright regular face (weight 80, bold being 200) scores 120 * 4 = 480,
  // while a bold italic scores 10000. Slant thus outweighs weight, and the missing boldness is
  // left to syntheticBold.
  const int want = bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
  int score = std::abs(e.file.weight - want) * 4;
  if (e.slant != FC_SLANT_ROMAN) score += 10000;
  score += std::abs(e.width - 100) * 20;
  return score;
}

const FaceEntry* BestOf(const std::vector<FaceEntry>& list, const std::string& norm, bool bold) {
  const FaceEntry* best = nullptr;
  int bestScore = 0;
  for (const auto& e : list) {
    if (std::find(e.names.begin(), e.names.end(), norm) == e.names.end()) continue;
    int sc = FitScore(e, bold);
    // The strict comparison keeps the earlier face on a tie.
    if (!best || sc < bestScore) {
      best = &e;
      bestScore = sc;
    }
  }
  return best;
}

// A registered game-folder face wins over an installed face of the same name.
const FaceEntry* FindFamily(State& s, const std::string& norm, bool bold) {
  // A name of blanks alone normalises to nothing and matches no face, so ResolveFontFace goes on
  // to its default chain.
  if (norm.empty()) return nullptr;
  if (const FaceEntry* e = BestOf(s.priv, norm, bold)) return e;
  return BestOf(s.system, norm, bold);
}

bool HasChar(const FaceEntry& e, char32_t cp) { return e.charset && FcCharSetHasChar(e.charset, cp); }

Script GuessScript(const FaceEntry& e) {
  // The order decides for faces covering several scripts: kana are tested first, then Hangul. A
  // face with ideographs but neither of those also counts as Japanese.
  if (HasChar(e, 0x3042)) return Script::Japanese;
  if (HasChar(e, 0xAC00)) return Script::Korean;
  if (HasChar(e, 0x4E00)) return Script::Japanese;
  return Script::Latin;
}

void Fill(const FaceEntry& e, bool bold, ResolvedFace* out) {
  out->face = e.file;
  // Emboldening is asked for only when the face found is lighter than demibold, so a real bold
  // face is not thickened twice.
  out->syntheticBold = bold && e.file.weight < FC_WEIGHT_DEMIBOLD;
}

}  // namespace

bool ResolveFontFace(const std::string& asked, bool bold, ResolvedFace* out) {
  State& s = S();
  *out = ResolvedFace{};
  const std::string norm = NormaliseName(asked);
  if (const FaceEntry* e = FindFamily(s, norm, bold)) {
    Fill(*e, bold, out);
    out->installed = true;
    const AliasEntry* alias = FindAlias(norm);
    // The table's script goes before the guess: a registered "SimHei" is reported as Simplified
    // Chinese even if it holds kana, which GuessScript would call Japanese.
    out->script = alias ? alias->script : GuessScript(*e);
    return true;
  }
  if (const AliasEntry* alias = FindAlias(norm)) {
    // For "MS PGothic" without IPAPGothic but with IPAGothic, the second target is taken and
    // marked as aliased, not installed.
    for (const char* target : alias->targets) {
      if (const FaceEntry* e = FindFamily(s, NormaliseName(target), bold)) {
        Fill(*e, bold, out);
        out->aliased = true;
        out->script = alias->script;
        return true;
      }
    }
  }
  // Not installed and no installed alias target: the default chain.
  std::vector<const char*> chain = ScriptFaces(Script::Japanese);
  chain.insert(chain.end(), kBroadFaces.begin(), kBroadFaces.end());
  for (const char* target : chain) {
    if (const FaceEntry* e = FindFamily(s, NormaliseName(target), bold)) {
      Fill(*e, bold, out);
      out->script = Script::Japanese;
      return true;
    }
  }
  // Last resort: the first installed face that has Latin letters.
  for (const auto* list : {&s.priv, &s.system})
    for (const auto& e : *list)
      if (HasChar(e, 'A')) {
        // No weight is compared here; registered faces come first, then installed ones in path
        // order.
        Fill(e, bold, out);
        out->script = GuessScript(e);
        return true;
      }
  return false;
}

bool FaceNameExists(const std::string& asked) {
  State& s = S();
  const std::string norm = NormaliseName(asked);
  if (FindFamily(s, norm, false)) return true;
  if (const AliasEntry* alias = FindAlias(norm))
    for (const char* target : alias->targets)
      if (FindFamily(s, NormaliseName(target), false)) return true;
  return false;
}

std::vector<FaceFile> FallbackChain(Script script, bool bold) {
  State& s = S();
  std::vector<const char*> names = ScriptFaces(script);
  // Japanese faces follow those of another script, to cover characters it lacks.
  if (script != Script::Japanese) {
    const auto& ja = ScriptFaces(Script::Japanese);
    names.insert(names.end(), ja.begin(), ja.end());
  }
  names.insert(names.end(), kBroadFaces.begin(), kBroadFaces.end());
  std::vector<FaceFile> out;
  for (const char* n : names)
    if (const FaceEntry* e = FindFamily(s, NormaliseName(n), bold)) {
      bool dup = false;
      // Latin starts with Liberation Sans and meets it again among the broad faces; the repeat is
      // dropped and the early place kept. Path and index are compared together, since one file can
      // hold several faces.
      for (const auto& f : out) dup = dup || (f.path == e->file.path && f.index == e->file.index);
      if (!dup) out.push_back(e->file);
    }
  return out;
}

bool FindFaceWithChar(char32_t cp, bool bold, FaceFile* out) {
  State& s = S();
  // Code points end at 0x10FFFF, so the top bit is free for the weight: bold U+3042 is stored
  // under 0x80003042.
  const char32_t key = cp | (bold ? 0x80000000u : 0u);
  auto it = s.charLookup.find(key);
  if (it == s.charLookup.end()) {
    // A miss is remembered as -1, so a character that no face holds costs one search of all faces,
    // not one per call.
    int found = -1;
    const FaceEntry* best = nullptr;
    int bestScore = 0;
    for (const auto* list : {&s.priv, &s.system}) {
      for (const auto& e : *list) {
        if (!HasChar(e, cp)) continue;
        int sc = FitScore(e, bold);
        if (!best || sc < bestScore) {
          best = &e;
          bestScore = sc;
        }
      }
      if (best) break;  // game-folder faces first
    }
    if (best) {
      found = static_cast<int>(s.charLookupFaces.size());
      s.charLookupFaces.push_back(best->file);
    }
    it = s.charLookup.emplace(key, found).first;
  }
  if (it->second < 0) return false;
  *out = s.charLookupFaces[it->second];
  return true;
}

int RegisterPrivateFile(const std::string& path) {
  State& s = S();
  FcFontSet* set = FcFontSetCreate();
  int count = 0;
  const std::string absolute = AbsolutePath(path);
  const auto* file = reinterpret_cast<const FcChar8*>(absolute.c_str());
  const unsigned added = FcFreeTypeQueryAll(file, static_cast<unsigned>(-1), nullptr, &count, set);
  // Nothing readable as a font: the set has no owner yet and must be freed here.
  if (added == 0 || set->nfont == 0) {
    FcFontSetDestroy(set);
    return 0;
  }
  // Registered with fontconfig as well, so that its own matching sees the face
  // like the rest of the process does.
  if (s.config) FcConfigAppFontAddFile(s.config, file);
  s.privFiles.push_back({path, absolute, set});
  RebuildPrivate(s);
  // Counts the patterns in the file, including any that FillEntry leaves out. Registering a file
  // twice makes two entries, and each removal takes away one.
  return set->nfont;
}

bool UnregisterPrivateFile(const std::string& path) {
  // Without a state nothing can be registered, so fontconfig is not loaded just to say so.
  if (!g_state) return false;
  State& s = *g_state;
  // Either spelling matches: the text as first given, even if the current folder has changed
  // since, or another path that leads to the same absolute one.
  const std::string absolute = AbsolutePath(path);
  auto it = std::find_if(s.privFiles.begin(), s.privFiles.end(),
                         [&](const PrivateFile& p) { return p.path == path || p.absolute == absolute; });
  if (it == s.privFiles.end()) return false;
  // Entries in priv still point to charsets in this set, so no lookup may run before
  // RebuildPrivate below.
  FcFontSetDestroy(it->set);
  s.privFiles.erase(it);
  // fontconfig can only drop all application fonts; the rest are added back.
  if (s.config) {
    FcConfigAppFontClear(s.config);
    for (const auto& p : s.privFiles)
      FcConfigAppFontAddFile(s.config, reinterpret_cast<const FcChar8*>(p.absolute.c_str()));
  }
  RebuildPrivate(s);
  return true;
}

// Forgets the registered files as well; the next lookup loads the installed fonts anew.
void ResetFaceResolver() { g_state.reset(); }

}  // namespace font
