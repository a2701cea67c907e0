// Route commands keep a few arguments inside the command and move longer
// lists to memory of their own. Every count on either side of that boundary
// must read, save and copy alike, whether the route was read on its own or
// into a list's memory, and whatever the command held before.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "gamedata/event_command.h"
#include "gamedata/record_reader.h"
#include "gamedata/save_data_buffer.h"
#include "gamedata/stable_list.h"

namespace {

std::vector<int32_t> ArgumentsOf(size_t n, int32_t base) {
  std::vector<int32_t> args;
  for (size_t i = 0; i < n; ++i) args.push_back(base + static_cast<int32_t>(i) * 7 - 3);
  return args;
}

// A route of three commands with n, 0 and n + 1 arguments.
Data_MoveRoute RouteWith(size_t n) {
  Data_MoveRoute route;
  route.routeFlags = 1;
  const size_t counts[] = {n, 0, n + 1};
  int32_t base = 100;
  for (size_t count : counts) {
    Data_MoveCommand& c = route.commands.emplace_back();
    c.code = static_cast<uint8_t>(30 + count);
    const std::vector<int32_t> args = ArgumentsOf(count, base);
    c.args.assign(args.begin(), args.end());
    base += 1000;
  }
  route.commands[0].text = "name";
  return route;
}

std::vector<uint8_t> SavedForm(const Data_MoveRoute& route) {
  SaveDataBuffer b;
  b.BeginWrite(0);
  route.WriteSave(b);
  return std::vector<uint8_t>(b.buffer.begin(), b.buffer.begin() + b.position);
}

void ExpectSameCommands(const Data_MoveRoute& got, const Data_MoveRoute& want, size_t n) {
  ASSERT_EQ(got.commands.size(), want.commands.size()) << n;
  for (size_t i = 0; i < want.commands.size(); ++i) {
    EXPECT_EQ(got.commands[i].code, want.commands[i].code) << n << " command " << i;
    EXPECT_EQ(got.commands[i].args.ToVector(), want.commands[i].args.ToVector()) << n << " command " << i;
    EXPECT_EQ(got.commands[i].text, want.commands[i].text) << n << " command " << i;
  }
}

// A route whose commands already hold many arguments: reading over it must
// leave exactly the stored ones.
Data_MoveRoute Used() { return RouteWith(9); }

const size_t kCounts[] = {0, 1, 3, 4, 5, 8, 40};

TEST(RouteArguments, SaveFormRoundTripsOverAnyEarlierContent) {
  for (size_t n : kCounts) {
    const Data_MoveRoute route = RouteWith(n);
    const std::vector<uint8_t> bytes = SavedForm(route);
    for (bool reused : {false, true}) {
      SaveDataBuffer in;
      in.BeginRead(bytes.data(), static_cast<int32_t>(bytes.size()), true, SAVE_DATA_VERSION);
      Data_MoveRoute back = reused ? Used() : Data_MoveRoute();
      ASSERT_TRUE(back.ReadSave(in)) << n;
      EXPECT_EQ(in.position, static_cast<int32_t>(bytes.size())) << n;
      ExpectSameCommands(back, route, n);
      EXPECT_EQ(SavedForm(back), bytes) << n;
    }
  }
}

// Data files store route commands in the save form; a map reads them into
// its list's memory, a lone route into its own.
TEST(RouteArguments, DataFileReadKeepsEveryCount) {
  for (size_t n : kCounts) {
    const Data_MoveRoute route = RouteWith(n);
    const std::vector<uint8_t> bytes = SavedForm(route);
    for (auto [inArena, reused] : {std::pair{false, false}, {false, true}, {true, false}, {true, true}}) {
      ChunkArena arena;
      RecordReader r(bytes.data(), bytes.size());
      Data_MoveRoute back = reused ? Used() : Data_MoveRoute();
      ASSERT_TRUE(back.Read(r, inArena ? &arena : nullptr)) << n;
      EXPECT_EQ(r.pos, bytes.size()) << n;
      ExpectSameCommands(back, route, n);
      // A copy outlives the list's memory and is its own.
      Data_MoveRoute copy = back;
      back.commands.clear();
      ExpectSameCommands(copy, route, n);
    }
  }
}

// The runtime resolves a copy of each command's arguments in place; neither
// copies nor moves may share the arguments with the route they came from.
TEST(RouteArguments, CopiesAndMovesOwnTheirArguments) {
  for (size_t n : kCounts) {
    if (n == 0) continue;
    Data_MoveRoute route = RouteWith(n);
    const Data_MoveRoute original = RouteWith(n);

    Data_MoveCommand copy = route.commands[0];
    for (int32_t& a : copy.args) a = -a - 1;
    ExpectSameCommands(route, original, n);

    Data_MoveRoute assigned = Used();
    assigned = route;
    assigned.commands[2].args[0] = 12345;
    ExpectSameCommands(route, original, n);

    Data_MoveRoute moved = std::move(assigned);
    EXPECT_EQ(moved.commands[2].args[0], 12345) << n;
    moved.commands[2].args[0] = original.commands[2].args[0];
    ExpectSameCommands(moved, original, n);
  }
}

}  // namespace
