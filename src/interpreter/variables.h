// The variable store: self variables, the normal and reserve variable arrays,
// string variables and common-event self variables, and the routing of every
// other variable ID to its owner (system variables, characters, databases,
// the random source).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "gamedata/variable_ids.h"
#include "interpreter/character_ref.h"

struct Data_Database;
struct SaveDataBuffer;
class Game_Variables;

// Names the record that holds a store's system variables and strings (the
// screen record, which lies above this layer). The store carries it for the
// system-variable hooks and never looks inside; the layer that owns the record
// makes and resolves handles. Empty: the store has no such record.
struct SystemRecordHandle {
  void* record = nullptr;
  bool empty() const { return record == nullptr; }
};

// What the store asks of subsystems that own the values it routes to. Each
// owner installs its functions; an unset entry answers the neutral value.
struct VariableStoreHooks {
  // System variables and system strings, read and written on the store's
  // system record.
  int32_t (*readSystemVariable)(Game_Variables& store, int32_t index) = nullptr;
  void (*writeSystemVariable)(Game_Variables& store, int32_t index, int32_t value) = nullptr;
  std::string (*readSystemString)(Game_Variables& store, int32_t index) = nullptr;
  void (*writeSystemString)(Game_Variables& store, int32_t index, const std::string& text) = nullptr;
  // The text of a system string that is kept as it reads, where it is kept;
  // null for those made at each read.
  const std::string* (*storedSystemString)(Game_Variables& store, int32_t index) = nullptr;

  // The map in force (`Game_Map` map id).
  int32_t (*currentMapId)() = nullptr;

  // Character information fields 0..8 and the graphic name (field 9) of a
  // map event of the current map or a party member. Readers answer false
  // when the character does not exist.
  bool (*readCharacterField)(CharacterRef character, int32_t field, int32_t& value) = nullptr;
  void (*writeCharacterField)(CharacterRef character, int32_t field, int32_t value) = nullptr;
  bool (*readCharacterGraphic)(CharacterRef character, std::string& name) = nullptr;
  void (*writeCharacterGraphic)(CharacterRef character, const std::string& name) = nullptr;

  // The game's random source (mode 0 draw, 2 set the seed, other: query).
  uint32_t (*random)(int32_t mode, uint32_t value) = nullptr;
};
extern VariableStoreHooks InstalledVariableStoreHooks;

class Game_Variables {
 public:
  // A fresh store (empty lists, then Reset). The global store is built empty
  // and reset by the title point once the databases are loaded.
  explicit Game_Variables(bool reset = true);

  void Reset();

  int32_t GetNumber(int32_t id, Data_Database* variableDatabase = nullptr);
  void SetNumber(int32_t id, int32_t value, Data_Database* variableDatabase = nullptr);
  std::string GetString(int32_t id, Data_Database* variableDatabase = nullptr);
  void SetString(int32_t id, const std::string& text, Data_Database* variableDatabase = nullptr);
  // The text of a string variable or a common event's self string where it is
  // stored, for measuring it without a copy; null for every other ID. Valid
  // until the next write to the store.
  const std::string* StoredString(int32_t id);
  // The same, and the text of a database string cell that exists or of a
  // system string kept as it reads; false for every other ID (GetString
  // reports, makes or grows those). Valid until the next write to the store
  // or the database.
  bool StoredText(int32_t id, std::string_view& text);
  // The address of an int32 cell for the compilation pre-pass, or null. It
  // stays valid until the list it lies in is resized.
  int32_t* GetCellPointer(int32_t id, int32_t commonEvent);

  void WriteSave(SaveDataBuffer& b);
  bool ReadSave(SaveDataBuffer& b, bool live);

  int32_t ReadSystemVariable(int32_t index);
  void WriteSystemVariable(int32_t index, int32_t value);
  std::string ReadSystemString(int32_t index);
  void WriteSystemString(int32_t index, const std::string& text);

  // --- record fields, in order ---
  SystemRecordHandle systemRecord;  // not owned
  int32_t mapOverride = -1;         // one-shot map number for map self variables
  std::vector<std::vector<std::vector<int32_t>>> mapSelf;  // [map][event][cell]
  std::vector<std::vector<int32_t>> arrays;                // [array][index]
  std::vector<std::string> strings;
  std::vector<std::vector<int32_t>> commonSelfNumbers;     // [common][cell]
  std::vector<std::vector<std::string>> commonSelfStrings; // [common][cell - 5]

 private:
  int32_t TakeMap();
};

// The live store.
extern Game_Variables GameVariables;

// A numeric variable of the live store, for readers that take a function.
int32_t ReadVariableNumber(int32_t id);

// True when the ID names a number, false when it names a string.
bool IsNumberVariable(int32_t id);

// Map numbers above this are refused for map self variables (a save or a
// script cannot make the store allocate without bound).
constexpr int32_t MAP_SELF_MAP_LIMIT = 100000;
// A saved string longer than this is written cut (the variable keeps its text).
constexpr size_t SAVE_STRING_LIMIT = 32000;
