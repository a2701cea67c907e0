// The chunked storage behind rows, common events and command lists: values
// behave as plain vectors, addresses stay put, and memory lent by a list never
// outlives it (the address-checking build catches any use after it is freed).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "db_writer.h"
#include "gamedata/cell_vector.h"
#include "gamedata/common_event.h"
#include "gamedata/data_reports.h"
#include "gamedata/database.h"
#include "gamedata/stable_list.h"
#include "support/caught_data_reports.h"
#include "support/temp_folder.h"

namespace {

const std::string kLong = "a text too long to be kept inside a string object";

TEST(CellVector, BorrowedMemoryBehavesAsAVectorAndIsNeverGivenAway) {
  ChunkArena arena;
  auto* lent = arena.AllocateArray<std::string>(3);
  CellVector<std::string> v;
  v.Borrow(lent, 3);
  v.emplace_back("one");
  v.emplace_back(kLong);
  EXPECT_TRUE(v.IsBorrowed());
  EXPECT_EQ(v, (std::vector<std::string>{"one", kLong}));

  CellVector<std::string> copy = v;  // deep
  EXPECT_FALSE(copy.IsBorrowed());
  CellVector<std::string> moved = std::move(v);  // elements move, the lent memory stays
  EXPECT_FALSE(moved.IsBorrowed());
  EXPECT_TRUE(v.empty());
  EXPECT_EQ(moved, copy);

  // Growing past the lent capacity moves to memory of its own.
  CellVector<std::string> grown;
  grown.Borrow(arena.AllocateArray<std::string>(1), 1);
  grown = {"x"};
  EXPECT_TRUE(grown.IsBorrowed());
  grown.push_back(kLong);
  grown.insert_at(0, "first");
  EXPECT_FALSE(grown.IsBorrowed());
  EXPECT_EQ(grown, (std::vector<std::string>{"first", "x", kLong}));
  arena.Release();
  EXPECT_EQ(moved[1], kLong);  // nothing above points into the freed chunks
  EXPECT_EQ(grown[2], kLong);
}

TEST(CellVector, InlineArgumentsAndEdits) {
  CellVector<int32_t, 2> v{7};
  v.resize(2, 9);
  EXPECT_EQ(v, (std::vector<int32_t>{7, 9}));
  v.resize(5, v[0]);  // a value from inside the vector while it grows
  EXPECT_EQ(v, (std::vector<int32_t>{7, 9, 7, 7, 7}));
  v.assign(3, v[1]);
  EXPECT_EQ(v, (std::vector<int32_t>{9, 9, 9}));
  CellVector<int32_t, 2> small{1, 2};
  CellVector<int32_t, 2> taken = std::move(small);
  EXPECT_EQ(taken, (std::vector<int32_t>{1, 2}));
  EXPECT_TRUE(small.empty());
  taken = v;
  EXPECT_EQ(taken, v);
  taken = {};
  EXPECT_TRUE(taken.empty());
}

TEST(TextCells, LentBlockWritesCopiesAndResizes) {
  ChunkArena arena;
  const std::vector<std::string_view> texts = {"short", "", kLong};
  const size_t bytes = TextCells::BlockBytes(3, 5 + kLong.size());
  auto lend = [&](TextCells& cells) {
    char* block = static_cast<char*>(arena.Allocate(bytes, alignof(TextCells::Cell)));
    TextCells::FillBlock(block, texts.data(), texts.size());
    cells.Borrow(block, 3, bytes);
  };
  TextCells cells;
  lend(cells);
  EXPECT_TRUE(cells.IsBorrowed());
  EXPECT_EQ(cells, (std::vector<std::string>{"short", "", kLong}));

  TextCells copy = cells;  // deep
  EXPECT_FALSE(copy.IsBorrowed());
  TextCells moved = std::move(copy);

  // A shorter text stays in place; a longer one moves the row to a block of its own.
  cells[0] = "s";
  EXPECT_TRUE(cells.IsBorrowed());
  cells[1] = kLong + "!";
  EXPECT_FALSE(cells.IsBorrowed());
  // Texts taken from the cells themselves, growing and shrinking.
  cells[0] = cells.Get(2);
  cells[2] = cells.Get(2).substr(2, 4);
  cells[1] = cells[1];
  EXPECT_EQ(cells, (std::vector<std::string>{kLong, kLong + "!", "text"}));

  TextCells lent;
  lend(lent);
  lent.resize(1);
  EXPECT_EQ(lent, (std::vector<std::string>{"short"}));
  lent.resize(3);
  lent[2].clear();
  EXPECT_EQ(lent, (std::vector<std::string>{"short", "", ""}));
  TextCells taken = std::move(moved);
  arena.Release();  // nothing above points into the freed chunk
  EXPECT_EQ(taken, (std::vector<std::string>{"short", "", kLong}));
  EXPECT_EQ(lent[0], "short");
  EXPECT_EQ(std::string(cells[1]), kLong + "!");
  taken = {};
  EXPECT_TRUE(taken.empty());
}

// Cells that are all empty hold no block until a text is written.
TEST(TextCells, AllEmptyCellsWithoutABlock) {
  TextCells empty(4);
  EXPECT_EQ(empty, (std::vector<std::string>(4)));
  TextCells copy = empty;
  copy[2] = "";  // an empty text changes nothing
  EXPECT_EQ(copy, (std::vector<std::string>(4)));
  copy[2] = "two";
  EXPECT_EQ(copy, (std::vector<std::string>{"", "", "two", ""}));
  EXPECT_EQ(empty, (std::vector<std::string>(4)));
  empty.resize(6);
  empty.resize(2);
  EXPECT_EQ(empty, (std::vector<std::string>(2)));
  const std::vector<std::string> blanks(3);
  TextCells built;
  built.Build(blanks.data(), blanks.size());
  EXPECT_EQ(built, blanks);
  built[0] = kLong;
  built.resize(5);
  EXPECT_EQ(built, (std::vector<std::string>{kLong, "", "", "", ""}));
  TextCells moved = std::move(copy);
  EXPECT_EQ(moved.Get(2), "two");
}

TEST(StableList, AddressesSurviveEditsMovesAndSlotReuse) {
  StableList<std::string> list(3);
  list[1] = kLong;
  std::string* second = &list[1];
  list.insert_default(0, 100);
  list.erase(10, 50);
  list.resize(500);
  EXPECT_EQ(&list[51], second);
  EXPECT_EQ(*second, kLong);

  StableList<std::string> moved = std::move(list);
  EXPECT_EQ(&moved[51], second);
  StableList<std::string> copy = moved;
  EXPECT_NE(&copy[51], second);
  EXPECT_EQ(copy[51], kLong);
  moved = StableList<std::string>(2);  // the old elements are destroyed, the copy stays whole
  EXPECT_EQ(moved.size(), 2u);
  EXPECT_EQ(copy[51], kLong);
}

// Damaged files are shown and would end the program: both are only caught.
class StableStorageFileTest : public ::testing::Test, protected CaughtDataReports {
 protected:
  void SetUp() override {
    CatchDataBoxes();
    CatchDataExits();
  }
  void TearDown() override { ResetDatabases(); }
  std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    const std::string p = (dir / name).string();
    WriteFileBytes(p, bytes);
    return p;
  }
  TempFolder temp_;
  const std::filesystem::path dir = temp_.path();
};

gamebuild::CommonEventFileDescription Events(const std::string& tag, int count) {
  gamebuild::CommonEventFileDescription spec;
  for (int e = 0; e < count; ++e) {
    gamebuild::CommonEventDescription ce;
    ce.name = tag + std::to_string(e);
    for (int c = 0; c < 3; ++c) {
      gamebuild::CommandDescription cmd;
      cmd.args = {101, e, c, 3, 4, 5, 6, 7};  // more than are kept inline
      cmd.strings = {tag + " " + kLong};
      gamebuild::MoveRouteDescription route;
      route.commands.resize(2);
      cmd.route = route;
      ce.commands.push_back(cmd);
    }
    spec.events.push_back(ce);
  }
  return spec;
}

TEST_F(StableStorageFileTest, ReloadingCommonEventsKeepsRecordsAndFreesOldCommands) {
  Data_CommonEventList list;
  ASSERT_TRUE(LoadCommonEventDataFromPath(list, Write("a.dat", gamebuild::BuildCommonEventDat(Events("A", 4)))));
  Data_CommonEvent* third = &list[2];
  ASSERT_EQ(third->commands.size(), 4u);

  // A second file that is damaged inside its third record: the records read
  // before hold the new commands, the rest keep theirs, whole.
  std::vector<uint8_t> damaged = gamebuild::BuildCommonEventDat(Events("B", 4));
  const std::vector<uint8_t> good = damaged;
  const std::string marker = "B2";
  auto at = std::search(damaged.begin(), damaged.end(), marker.begin(), marker.end());
  ASSERT_NE(at, damaged.end());
  damaged.resize(static_cast<size_t>(at - damaged.begin()) + 60);
  EXPECT_FALSE(LoadCommonEventDataFromPath(list, Write("b.dat", damaged)));
  ASSERT_EQ(list.Count(), 4);
  EXPECT_EQ(&list[2], third);
  EXPECT_EQ(list[1].commands[0].Strings()[0], "B " + kLong);
  EXPECT_EQ(list[3].name, "A3");
  EXPECT_EQ(list[3].commands[1].Strings()[0], "A " + kLong);
  EXPECT_EQ(list[3].commands[1].args, (std::vector<int32_t>{101, 3, 1, 3, 4, 5, 6, 7}));
  EXPECT_EQ(list[3].commands[1].MoveRoute()[0].commands.size(), 2u);

  // Loaded again and again, the list keeps only what it holds.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(LoadCommonEventDataFromPath(list, Write("b.dat", good)));
  EXPECT_EQ(&list[2], third);
  EXPECT_EQ(third->name, "B2");
  EXPECT_EQ(third->commands[2].Strings()[0], "B " + kLong);
  Data_CommonEventList copy = list;
  third->AddBlankCommand();  // the commands leave the list's chunks
  EXPECT_EQ(third->commands.size(), 5u);
  EXPECT_EQ(third->commands[3].Strings()[0], "B " + kLong);
  list = Data_CommonEventList();
  EXPECT_EQ(copy[2].commands[1].MoveRoute()[0].commands.size(), 2u);
}

TEST_F(StableStorageFileTest, DatabaseRowsKeepTheirCellsThroughEditsAndReloads) {
  gamebuild::DatabaseDescription spec;
  gamebuild::DbTypeDescription type;
  type.name = "T";
  for (int i = 0; i < 3; ++i) {
    gamebuild::DbItemDescription item;
    item.name = "I" + std::to_string(i);
    item.kind = i == 0 ? 2 : 1;
    type.items.push_back(item);
  }
  for (int r = 0; r < 20; ++r) {
    gamebuild::DbRowDescription row = gamebuild::DefaultRow(type, "R" + std::to_string(r));
    row.numbers[0] = r;
    row.strings[0] = kLong + std::to_string(r);
    type.rows.push_back(row);
  }
  spec.types.push_back(type);
  const gamebuild::DatabaseFiles files = gamebuild::BuildDatabaseFiles(spec);
  Write("Db.dat", files.dat);
  Write("Db.project", files.project);
  const std::string folder = dir.string() + "/";

  Data_Database db;
  ASSERT_TRUE(db.LoadFrom(folder, "Db"));
  Data_DatabaseRecord& row5 = db.types[0].rows[5];
  int32_t* cell = db.GetNumberCell(0, 5, 1);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(*cell, 5);
  EXPECT_TRUE(db.InsertRecords(0, 0, 30));
  EXPECT_TRUE(db.RemoveRecords(0, 40, 5));
  // The first row read copied over row 5: the row and its cells stay where they were.
  EXPECT_TRUE(db.CopyRecord(0, 35, 30));
  EXPECT_EQ(&db.types[0].rows[35], &row5);
  EXPECT_EQ(db.GetNumberCell(0, 35, 1), cell);
  EXPECT_EQ(*cell, 0);
  EXPECT_EQ(row5.strings[0], kLong + "0");
  EXPECT_TRUE(db.SetString(0, 35, 0, kLong + "!"));
  EXPECT_EQ(db.GetString(0, 35, 0), kLong + "!");

  // A row copied out and the database loaded again: the copy keeps its texts.
  Data_DatabaseRecord saved = db.types[0].rows[36];
  Data_Database other = db;
  ASSERT_TRUE(db.LoadFrom(folder, "Db"));
  EXPECT_EQ(db.GetRecordCount(0), 20);
  EXPECT_EQ(db.GetString(0, 5, 0), kLong + "5");
  EXPECT_EQ(saved.strings[0], kLong + "6");
  EXPECT_EQ(other.GetString(0, 35, 0), kLong + "!");
}

TEST_F(StableStorageFileTest, LoadingOverAReplacedDatabaseReadsAsAPlainLoad) {
  auto build = [](int types, const std::string& tag) {
    gamebuild::DatabaseDescription spec;
    for (int t = 0; t < types; ++t) {
      gamebuild::DbTypeDescription type;
      type.name = tag + std::to_string(t);
      for (int i = 0; i < 4; ++i) {
        gamebuild::DbItemDescription item;
        item.name = "I" + std::to_string(i);
        item.kind = i % 2 == 0 ? 2 : 1;
        type.items.push_back(item);
      }
      for (int r = 0; r < 30; ++r) {
        gamebuild::DbRowDescription row = gamebuild::DefaultRow(type, tag + "R" + std::to_string(r));
        row.numbers[0] = r * 10 + t;
        row.strings[0] = (r % 2 ? kLong : tag) + std::to_string(r);
        type.rows.push_back(row);
      }
      spec.types.push_back(type);
    }
    return gamebuild::BuildDatabaseFiles(spec);
  };
  const gamebuild::DatabaseFiles small = build(2, "S"), large = build(3, "L");
  Write("Small.dat", small.dat);
  Write("Small.project", small.project);
  Write("Large.dat", large.dat);
  Write("Large.project", large.project);
  std::vector<uint8_t> cut = large.dat;
  cut.resize(cut.size() / 2);
  Write("Cut.dat", cut);
  Write("Cut.project", large.project);
  const std::string folder = dir.string() + "/";

  for (const char* name : {"Small", "Large"}) {
    for (const char* before : {"Small", "Large"}) {
      Data_Database plain;
      ASSERT_TRUE(plain.LoadFrom(folder, name));
      Data_Database replaced;
      ASSERT_TRUE(replaced.LoadFrom(folder, before));
      Data_Database loaded;
      ASSERT_TRUE(loaded.LoadFrom(folder, name, &replaced));
      ASSERT_EQ(loaded.GetTypeCount(), plain.GetTypeCount());
      for (int32_t t = 0; t < plain.GetTypeCount(); ++t) {
        EXPECT_EQ(loaded.GetTypeName(t), plain.GetTypeName(t));
        ASSERT_EQ(loaded.GetRecordCount(t), plain.GetRecordCount(t));
        for (int32_t r = 0; r < plain.GetRecordCount(t); ++r) {
          EXPECT_EQ(loaded.GetRecordName(t, r), plain.GetRecordName(t, r));
          EXPECT_EQ(loaded.types[t].rows[r].numbers, plain.types[t].rows[r].numbers);
          EXPECT_EQ(loaded.types[t].rows[r].strings, plain.types[t].rows[r].strings);
        }
      }
    }
  }
  // A damaged file: the load fails and leaves the database as it was.
  Data_Database replaced;
  ASSERT_TRUE(replaced.LoadFrom(folder, "Large"));
  Data_Database kept;
  ASSERT_TRUE(kept.LoadFrom(folder, "Small"));
  EXPECT_FALSE(kept.LoadFrom(folder, "Cut", &replaced));
  EXPECT_EQ(kept.GetTypeCount(), 2);
  EXPECT_EQ(kept.GetString(1, 3, 0), kLong + "3");
}

}  // namespace
