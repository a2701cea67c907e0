// The picture list's record container against a vector of IDs: the same
// order after every insert, erase and copy, whatever the order of the IDs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "presentation/picture_records.h"

namespace picture_test {
namespace {

// Runs PictureRecords side by side with a plain vector of IDs: each random step does the same
// insert, erase or swap on both, and RecordIds flattens the records for the comparison.
// RecordWithId gives a record a name made from its ID, so contents that end up under the wrong ID
// show. A second test covers copy, assignment and move.
std::vector<int32_t> RecordIds(const PictureRecords& records) {
  std::vector<int32_t> ids;
  for (const Game_Picture& p : records) ids.push_back(p.id);
  return ids;
}

Game_Picture RecordWithId(int32_t id) {
  Game_Picture p;
  p.id = id;
  p.fileName = "f" + std::to_string(id);
  return p;
}

TEST(PictureRecordsTest, InsertsAndErasesInAnyOrderKeepTheOrderAVectorWould) {
  PictureRecords records;
  std::vector<int32_t> model;
  uint32_t seed = 5;
  // A small generator of its own gives the same steps on each platform. The unsigned arithmetic
  // wraps by definition, and the shift drops the low bits, which repeat soonest in such a
  // generator. bound must not be 0, hence the size plus 1 below.
  auto next = [&seed](uint32_t bound) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) % bound;
  };
  for (int32_t step = 0; step < 3000; ++step) {
    const size_t at = next(static_cast<uint32_t>(model.size() + 1));
    const auto offset = static_cast<std::ptrdiff_t>(at);
    switch (next(8)) {
      case 0:
      case 1:
      case 2: {  // one record anywhere, as a single show puts it
        records.insert(records.begin() + offset, RecordWithId(step));
        model.insert(model.begin() + offset, step);
        break;
      }
      case 3: {  // fresh records, as a range show makes room
        // 0 to 3 records, so an insert of none is covered too. Fresh ones have the ID -1 of a new
        // picture.
        const size_t count = next(4);
        records.InsertFresh(at, count);
        model.insert(model.begin() + offset, count, -1);
        break;
      }
      case 4:
      case 5:
        // at may be the end, where there is nothing to erase. The count of 1 to 3 is cut to the
        // records left.
        if (at < model.size()) {
          const size_t count = std::min<size_t>(next(3) + 1, model.size() - at);
          records.erase(records.begin() + offset, records.begin() + offset + static_cast<std::ptrdiff_t>(count));
          model.erase(model.begin() + offset, model.begin() + offset + static_cast<std::ptrdiff_t>(count));
        }
        break;
      case 6:
        if (at + 1 < model.size()) {
          records.SwapRecords(at, at + 1);
          std::swap(model[at], model[at + 1]);
        }
        break;
      default: {  // every record whose ID ends in 7
        // Matches 7, 17, 127 and so on; -1 % 10 is -1 in C++, so fresh records stay.
        const auto sevens = [](int32_t id) { return id % 10 == 7; };
        const size_t erased = records.EraseIf([&](const Game_Picture& p) { return sevens(p.id); });
        const auto kept = std::remove_if(model.begin(), model.end(), sevens);
        EXPECT_EQ(erased, static_cast<size_t>(model.end() - kept));
        model.erase(kept, model.end());
      }
    }
    ASSERT_EQ(RecordIds(records), model) << "step " << step;
  }
  // Fresh records are whole fresh pictures, also in the cells of erased ones.
  for (const Game_Picture& p : records)
    EXPECT_EQ(p.fileName, p.id == -1 ? "" : "f" + std::to_string(p.id)) << p.id;
}

TEST(PictureRecordsTest, CopiesAreDeepAndAssignOverListsOfAnySize) {
  const PictureRecords three{RecordWithId(1), RecordWithId(2), RecordWithId(3)};
  const PictureRecords five{RecordWithId(5), RecordWithId(6), RecordWithId(7), RecordWithId(8), RecordWithId(9)};
  // The four pairs assign three over five, five over three and equal sizes, so the target has to
  // shrink, grow and keep its length.
  for (const PictureRecords* source : {&three, &five}) {
    for (const PictureRecords* target : {&three, &five}) {
      PictureRecords copy = *target;
      copy = *source;
      EXPECT_EQ(RecordIds(copy), RecordIds(*source));
      // Only the copy may change: a shared record would carry the new name back into the source.
      copy[0].fileName = "changed";
      EXPECT_EQ((*source)[0].fileName, "f" + std::to_string((*source)[0].id));
      EXPECT_EQ(copy.back().fileName, "f" + std::to_string(source->back().id));
    }
  }
  PictureRecords moved = five;
  const PictureRecords taken = std::move(moved);
  EXPECT_EQ(RecordIds(taken), RecordIds(five));
}

}  // namespace
}  // namespace picture_test
