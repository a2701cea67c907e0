// Face resolution: from the face name a game asks for to a font file and face
// index, through the faces registered from the game folder, the installed faces
// (fontconfig) and the alias table of Windows face names.
#pragma once

#include <string>
#include <vector>

namespace font {

// The script a face was made for; it orders the faces tried for characters the
// chosen face lacks.
enum class Script { Japanese, Korean, TraditionalChinese, SimplifiedChinese, Latin };

struct FaceFile {
  std::string path;
  int index = 0;           // face index inside a collection (".ttc")
  std::string family;      // the family name as the font gives it (first name)
  int weight = 80;         // fontconfig weight (80 regular, 200 bold)
  bool priv = false;       // registered from the game folder
};

struct ResolvedFace {
  FaceFile face;
  Script script = Script::Japanese;
  bool installed = false;  // the asked name itself is a registered or installed face
  bool aliased = false;    // reached through the alias table
  bool syntheticBold = false;  // bold was asked for and the family has no bold face
};

// How a name resolves: a face registered from the game folder with that family
// name, else an installed face with that family name, else the first installed
// target of the name's alias entry, else the default chain (Japanese faces,
// then any sans-serif face). `bold` picks the family's bold face where it has one.
// Returns false only when no face can be found at all.
bool ResolveFontFace(const std::string& asked, bool bold, ResolvedFace* out);

// True when the name is a registered or installed face, or an alias whose
// target is installed.
bool FaceNameExists(const std::string& asked);

// Faces to try, in order, for a character the chosen face lacks: the faces of
// the face's own script, then the Japanese faces, then broad Latin faces.
std::vector<FaceFile> FallbackChain(Script script, bool bold);

// Any registered or installed face that has the character (game-folder faces
// first), for characters the fallback chain lacks. False when none has it.
bool FindFaceWithChar(char32_t cp, bool bold, FaceFile* out);

// Game-folder fonts. Add returns the number of faces the file holds (0: not a
// font, nothing registered).
int RegisterPrivateFile(const std::string& path);
bool UnregisterPrivateFile(const std::string& path);

// Drops the fontconfig state and every registration (the program reset).
void ResetFaceResolver();

}  // namespace font
