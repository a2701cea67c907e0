// Map walk speed: 1,000 events in the map's list on a 128 × 128 map with
// walls, each on a repeating forced route of straight steps (blocked steps
// skipped), updated by Game_Character::Update for 600 frames. Beside it, in
// the same iteration, the same walk in Lua 5.4 (the "lua5.4" program, run as
// a child process) with the same grid, step and blocking rules; both print a
// checksum of the final cells, which must agree.
//
// Reported: our time per frame and its share of the 16.6 ms frame budget,
// Lua's time and the ratio (target: ours ≤ 0.25 × Lua).
//
// The second case is a whole map frame: 1,000 map events moving on their own
// (page routes, random steps and steps toward the player, frequencies 0 to
// 2), the player walking a scripted path with five followers and a parallel
// common event that sets a variable every frame, so that every frame
// re-evaluates every event's page; through Game_Map::Update and
// Game_Player::Update. Its Lua anchor does the same kinds of work (route,
// random and approaching walkers with the same blocking rules, a page
// condition per event per frame, the player's path and the followers'
// history); random steps cannot match, so only the times are compared.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "commands/set_variable_queries.h"
#include "commands/string_queries.h"
#include "gamedata/basic_data.h"
#include "gamedata/common_event.h"
#include "gamedata/database.h"
#include "interpreter/common_event_runner.h"
#include "interpreter/game_interpreter.h"
#include "interpreter/variables.h"
#include "platform/kit.h"
#include "shell/game_wiring.h"
#include "shellstate/game_input.h"
#include "shellstate/game_system.h"
#include "presentation/game_screen.h"
#include "gamedata/startup_values.h"
#include "mapworld/game_map.h"
#include "mapworld/game_player.h"
#include "shell/game_reset.h"

namespace {

constexpr int kTiles = 128;
constexpr int kEvents = 1000;
constexpr int kFrames = 600;
constexpr double kFrameBudgetMs = 16.6;
// The step order of every route, started at a different point per event.
constexpr int kRoute[10] = {6, 6, 6, 2, 2, 4, 4, 4, 8, 8};

bool IsWall(int tx, int ty) {
  return tx == 0 || ty == 0 || tx == kTiles - 1 || ty == kTiles - 1 || (tx % 16 == 8 && ty % 16 < 12);
}

uint8_t StepCode(int d) { return d == 2 ? 0 : d == 4 ? 1 : d == 6 ? 2 : 3; }

void SetUpMap() {
  ResetProgramState();
  ChipSize = 32;
  FramesPerTick = 1;
  for (int i = 1; i <= 14; ++i) GameInfo.shorts[static_cast<size_t>(i)] = 8;
  GameMap = Game_Map();
  GameMap.mapId = 1;
  GameMap.ResizeLayers(kTiles, kTiles, MAP_EMPTY_TILE);
  GameMap.flagWords.assign(64, 0);
  GameMap.flagWords[MAP_TILE_FLAG_OFFSET + 1] = TILE_WALL;
  for (int tx = 0; tx < kTiles; ++tx)
    for (int ty = 0; ty < kTiles; ++ty) GameMap.SetTile(0, tx, ty, IsWall(tx, ty) ? 1 : 0);
  GamePlayer.through = 1;
  GameMap.events.reserve(kEvents);
  for (int ty = 1; ty < kTiles - 1 && GameMap.events.size() < kEvents; ty += 3)
    for (int tx = 1; tx < kTiles - 1 && GameMap.events.size() < kEvents; tx += 4) {
      if (IsWall(tx, ty)) continue;
      Game_Event e;
      e.id = static_cast<int32_t>(GameMap.events.size());
      e.through = 0;
      e.SetGraphic("walker.png");
      e.MoveTo(tx, ty, 0);
      GameMap.events.push_back(e);
    }
  for (Game_Event& e : GameMap.events) {
    Data_MoveRoute route;
    route.routeFlags = 3;  // repeat, skip blocked steps
    for (int k = 0; k < 10; ++k) {
      Data_MoveCommand c;
      c.code = StepCode(kRoute[(k + e.id) % 10]);
      route.commands.push_back(c);
    }
    e.StartForcedMoveRoute(route);
  }
}

int64_t Checksum() {
  int64_t sum = 0;
  for (const Game_Event& e : GameMap.events) sum += static_cast<int64_t>(e.x) * 1000 + e.y;
  return sum;
}

// The same walk: cells in half tiles, a character's feet on row y + 1 over
// columns x and x + 1, a wall tile refuses both leaving and entering, another
// event blocks within one column on the target row; routes as above.
std::string LuaWalk() {
  return R"LUA(
local W, H, T, V, N, FRAMES = 128, 128, 32, 8, 1000, 600
local ROUTE = {6, 6, 6, 2, 2, 4, 4, 4, 8, 8}
local DX = {[2] = 0, [4] = -1, [6] = 1, [8] = 0}
local DY = {[2] = 1, [4] = 0, [6] = 0, [8] = -1}
local wall = {}
for tx = 0, W - 1 do for ty = 0, H - 1 do
  wall[tx * H + ty] = tx == 0 or ty == 0 or tx == W - 1 or ty == H - 1 or (tx % 16 == 8 and ty % 16 < 12)
end end
local ex, ey, fx, fy, idx, route = {}, {}, {}, {}, {}, {}
local n = 0
local ty = 1
while ty < H - 1 and n < N do
  local tx = 1
  while tx < W - 1 and n < N do
    if not wall[tx * H + ty] then
      n = n + 1
      ex[n], ey[n] = tx * 2, ty * 2
      fx[n], fy[n] = ex[n] * T * 2, ey[n] * T * 2
      local r = {}
      for k = 0, 9 do r[k + 1] = ROUTE[(k + n - 1) % 10 + 1] end
      route[n], idx[n] = r, 1
    end
    tx = tx + 4
  end
  ty = ty + 3
end
local function tilefree(cx, cy)
  local r = (cy + 1) // 2
  return not wall[(cx // 2) * H + r] and not wall[((cx + 1) // 2) * H + r]
end
local function canstep(i, d)
  local nx, ny = ex[i] + DX[d], ey[i] + DY[d]
  if nx < 0 or nx >= 2 * W - 1 or ny < 0 or ny >= 2 * H - 1 then return false end
  if not tilefree(ex[i], ey[i]) or not tilefree(nx, ny) then return false end
  for j = 1, n do
    if j ~= i and ey[j] == ny then
      local dd = ex[j] - nx
      if dd >= -1 and dd <= 1 then return false end
    end
  end
  return true
end
local function run(i)
  local k = idx[i]
  if k > 10 then idx[i] = 1 return end
  local d = route[i][k]
  if canstep(i, d) then ex[i], ey[i] = ex[i] + DX[d], ey[i] + DY[d] end
  idx[i] = k + 1
end
-- The route starts with one run at once, as a forced route does.
for i = 1, n do run(i) end
local t = os.clock()
for f = 1, FRAMES do
  for i = 1, n do
    local tx, ty = ex[i] * T * 2, ey[i] * T * 2
    if fy[i] < ty then fy[i] = math.min(fy[i] + V, ty) end
    if fx[i] > tx then fx[i] = math.max(fx[i] - V, tx) end
    if fx[i] < tx then fx[i] = math.min(fx[i] + V, tx) end
    if fy[i] > ty then fy[i] = math.max(fy[i] - V, ty) end
    if fx[i] == tx and fy[i] == ty then run(i) end
  end
end
local seconds = os.clock() - t
local sum = 0
for i = 1, n do sum = sum + ex[i] * 1000 + ey[i] end
io.write(string.format('%.9f %d', seconds, sum))
)LUA";
}

// Runs a Lua walk; false when lua5.4 is missing.
bool RunLua(const std::string& script, double& seconds, int64_t& checksum) {
  char path[] = "/tmp/vesk_bench_map_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  close(fd);
  std::ofstream(path) << script;
  const std::string command = std::string("lua5.4 ") + path + " 2>/dev/null";
  FILE* p = popen(command.c_str(), "r");
  bool ok = false;
  if (p) {
    long long sum = 0;
    ok = std::fscanf(p, "%lf %lld", &seconds, &sum) == 2;
    checksum = sum;
    ok = pclose(p) == 0 && ok;
  }
  std::remove(path);
  return ok;
}

void BM_MapWalk(benchmark::State& state) {
  double ours = 0, lua = 0;
  for (auto _ : state) {
    SetUpMap();
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f)
      for (Game_Event& e : GameMap.events) e.Game_Character::Update();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    ours += seconds;
    double luaSeconds = 0;
    int64_t luaSum = 0;
    if (!RunLua(LuaWalk(), luaSeconds, luaSum)) {
      state.SkipWithError("lua5.4 is not installed (scripts/install-deps.sh installs it)");
      return;
    }
    if (luaSum != Checksum()) {
      state.SkipWithError("the Lua walk ended on other cells: the two walks differ");
      return;
    }
    lua += luaSeconds;
  }
  const double iterations = static_cast<double>(state.iterations());
  const double frameMs = ours / iterations / kFrames * 1000;
  state.counters["frame_ms"] = frameMs;
  state.counters["budget_share_percent"] = frameMs / kFrameBudgetMs * 100;
  state.counters["lua_frame_ms"] = lua / iterations / kFrames * 1000;
  state.counters["ratio_to_lua"] = ours / lua;
  state.counters["events"] = static_cast<double>(GameMap.events.size());
  ResetProgramState();
}
BENCHMARK(BM_MapWalk)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- a whole map frame ----

constexpr int32_t kCounterVariable = VARID_NORMAL_BASE + 1;
constexpr int32_t kPageVariable = VARID_NORMAL_BASE + 2;
// The player's path: 24 frames a leg, then the next direction.
constexpr int kPath[4] = {6, 2, 4, 8};
constexpr int kLegFrames = 24;

Data_EventCommand Command(int32_t code, std::initializer_list<int32_t> args) {
  Data_EventCommand c;
  c.args.assign(1, code);
  for (int32_t a : args) c.args.push_back(a);
  return c;
}

// The page every event has: its move type (1 route, 2 random, 3 toward the
// player) and frequency, shown and solid, holding while V[page] ≥ 0.
Data_MapEvent WalkerRecord(int32_t id, int32_t tx, int32_t ty) {
  Data_MapEvent r;
  r.id = id;
  r.x = tx;
  r.y = ty;
  Data_EventPage& p = r.pages[0];
  p.graphicFile = "walker.png";
  p.condition.flags[0] = 0x11;  // in use, ≥
  p.condition.left[0] = kPageVariable;
  p.condition.right[0] = 0;
  Data_MoveRoute& route = p.movement.MutableRoute();
  route.moveType = static_cast<uint8_t>(1 + id % 3);
  route.frequency = static_cast<uint8_t>(id % 3);
  route.options = 0;
  route.routeFlags = 3;
  for (int k = 0; k < 10; ++k) {
    Data_MoveCommand c;
    c.code = StepCode(kRoute[(k + id) % 10]);
    route.commands.push_back(c);
  }
  return r;
}

void SetUpWorld() {
  SetUpMap();  // the map, its walls and the speeds
  SelectKitBackend(KitBackend::Headless);
  InstallGameHooks();
  GameSystem.gameState = 1;  // a game runs
  SystemDatabase.kind = DB_KIND_SYSTEM;  // 100 normal variables
  SystemDatabase.EnsureTypeCount(24);
  SystemDatabase.ResizeType(14, 100);
  GameVariables.Reset();
  GameMap.events.clear();
  int32_t id = 0;
  for (int ty = 2; ty < kTiles - 1 && id < kEvents; ty += 3)
    for (int tx = 1; tx < kTiles - 1 && id < kEvents; tx += 4)
      if (!IsWall(tx, ty)) {
        GameMap.events.emplace_back(1, WalkerRecord(id, tx, ty));
        ++id;
      }
  Data_CommonEvent counter;
  counter.trigger = 3;  // parallel, always
  counter.commands.clear();
  counter.commands.push_back(Command(121, {kCounterVariable, 1, 0, 1 << 8}));
  counter.commands.push_back(Command(CMD_END_OF_LIST, {}));
  CommonEventList = Data_CommonEventList();
  CommonEventList.events.push_back(counter);
  GameMap.runners.clear();
  BuildCommonEventRunners(GameMap.runners);
  GamePlayer = Game_Player();
  GamePlayer.MoveTo(kTiles / 2 + 2, kTiles / 2 + 1, 0);
  GameScreen.followersShown = 1;
  GamePlayer.GatherFollowers();
  GameInput.upEnabled = GameInput.downEnabled = GameInput.leftEnabled = GameInput.rightEnabled = 1;
}

void RunWorldFrame(int frame) {
  const int d = kPath[(frame / kLegFrames) % 4];
  GameInput.direction4 = GameInput.direction8 = d;
  GameMap.UpdateRunners();  // the frame's scripts first, as the frame routine runs them
  GameMap.Update();
  GamePlayer.Update(true, true);
}

std::string LuaWorld() {
  return R"LUA(
local W, H, T, V, N, FRAMES = 128, 128, 32, 8, 1000, 600
local ROUTE = {6, 6, 6, 2, 2, 4, 4, 4, 8, 8}
local PATH = {6, 2, 4, 8}
local DIRS = {2, 4, 6, 8}
local DX = {[2] = 0, [4] = -1, [6] = 1, [8] = 0}
local DY = {[2] = 1, [4] = 0, [6] = 0, [8] = -1}
local wall = {}
for tx = 0, W - 1 do for ty = 0, H - 1 do
  wall[tx * H + ty] = tx == 0 or ty == 0 or tx == W - 1 or ty == H - 1 or (tx % 16 == 8 and ty % 16 < 12)
end end
local vars = {[1] = 0, [2] = 0}
local ex, ey, fx, fy, idx, route, kind, freq, stop, page = {}, {}, {}, {}, {}, {}, {}, {}, {}, {}
local n = 0
local ty = 2
while ty < H - 1 and n < N do
  local tx = 1
  while tx < W - 1 and n < N do
    if not wall[tx * H + ty] then
      n = n + 1
      ex[n], ey[n] = tx * 2, ty * 2
      fx[n], fy[n] = ex[n] * T * 2, ey[n] * T * 2
      local r = {}
      for k = 0, 9 do r[k + 1] = ROUTE[(k + n - 1) % 10 + 1] end
      route[n], idx[n] = r, 1
      kind[n], freq[n], stop[n], page[n] = (n - 1) % 3 + 1, (n - 1) % 3, 0, 0
    end
    tx = tx + 4
  end
  ty = ty + 3
end
-- index n + 1 is the player, n + 2 .. n + 6 its followers
local P = n + 1
ex[P], ey[P] = (W // 2 + 2) * 2, (H // 2 + 1) * 2
fx[P], fy[P] = ex[P] * T * 2, ey[P] * T * 2
local history = {}
for k = 1, 5 do
  local i = P + k
  ex[i], ey[i], fx[i], fy[i] = ex[P], ey[P], fx[P], fy[P]
end
local function tilefree(cx, cy)
  local r = (cy + 1) // 2
  return not wall[(cx // 2) * H + r] and not wall[((cx + 1) // 2) * H + r]
end
local function canstep(i, d)
  local nx, ny = ex[i] + DX[d], ey[i] + DY[d]
  if nx < 0 or nx >= 2 * W - 1 or ny < 0 or ny >= 2 * H - 1 then return false end
  if not tilefree(ex[i], ey[i]) or not tilefree(nx, ny) then return false end
  if i <= n then
    for j = 1, n do
      if j ~= i and ey[j] == ny then
        local dd = ex[j] - nx
        if dd >= -1 and dd <= 1 then return false end
      end
    end
    local dd = ex[P] - nx
    if ey[P] == ny and dd >= -1 and dd <= 1 then return false end
  end
  return true
end
local function step(i, d)
  if canstep(i, d) then ex[i], ey[i] = ex[i] + DX[d], ey[i] + DY[d] return true end
  return false
end
local function slide(i)
  local tx, ty = ex[i] * T * 2, ey[i] * T * 2
  if fy[i] < ty then fy[i] = math.min(fy[i] + V, ty) end
  if fx[i] > tx then fx[i] = math.max(fx[i] - V, tx) end
  if fx[i] < tx then fx[i] = math.min(fx[i] + V, tx) end
  if fy[i] > ty then fy[i] = math.max(fy[i] - V, ty) end
  return fx[i] == tx and fy[i] == ty
end
local function move(i)
  local k = kind[i]
  if k == 1 then
    local r = idx[i]
    step(i, route[i][r])
    idx[i] = r % 10 + 1
  elseif k == 2 then
    step(i, DIRS[math.random(4)])
  else
    local dx, dy = ex[P] - ex[i], ey[P] - ey[i]
    local d
    if math.abs(dx) > math.abs(dy) then d = dx < 0 and 4 or 6 else d = dy < 0 and 8 or 2 end
    if not step(i, d) then
      if d == 4 or d == 6 then step(i, dy < 0 and 8 or 2) else step(i, dx < 0 and 4 or 6) end
    end
  end
end
local t = os.clock()
for f = 0, FRAMES - 1 do
  -- the parallel common event, then every page re-evaluated
  vars[1] = vars[1] + 1
  for i = 1, n do page[i] = (vars[2] >= 0) and 0 or -1 end
  for i = 1, n do
    if slide(i) then
      stop[i] = stop[i] + 1
      if page[i] == 0 and stop[i] > 20 * freq[i] * freq[i] then
        stop[i] = 0
        move(i)
      end
    end
  end
  if slide(P) then
    local d = PATH[(f // 24) % 4 + 1]
    if step(P, d) then table.insert(history, 1, d) if #history > 100 then history[#history] = nil end end
    for k = 1, 5 do
      local hd = history[k + 1]
      if hd then step(P + k, hd) end
    end
  end
  for k = 1, 5 do slide(P + k) end
end
local seconds = os.clock() - t
local sum = 0
for i = 1, n do sum = sum + ex[i] * 1000 + ey[i] end
io.write(string.format('%.9f %d', seconds, sum))
)LUA";
}

void BM_MapWorldFrame(benchmark::State& state) {
  double ours = 0, lua = 0;
  int64_t moved = 0;
  for (auto _ : state) {
    SetUpWorld();
    std::vector<int64_t> before;
    for (const Game_Event& e : GameMap.events) before.push_back(int64_t{e.x} * 1000 + e.y);
    const auto start = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) RunWorldFrame(f);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.SetIterationTime(seconds);
    ours += seconds;
    for (size_t i = 0; i < before.size() && i < GameMap.events.size(); ++i)
      moved += before[i] != int64_t{GameMap.events[i].x} * 1000 + GameMap.events[i].y;
    if (GameVariables.GetNumber(kCounterVariable) != kFrames) {
      state.SkipWithError("the parallel common event did not run every frame");
      return;
    }
    double luaSeconds = 0;
    int64_t luaSum = 0;
    if (!RunLua(LuaWorld(), luaSeconds, luaSum)) {
      state.SkipWithError("lua5.4 is not installed (scripts/install-deps.sh installs it)");
      return;
    }
    lua += luaSeconds;
  }
  const double iterations = static_cast<double>(state.iterations());
  const double frameMs = ours / iterations / kFrames * 1000;
  state.counters["frame_ms"] = frameMs;
  state.counters["budget_share_percent"] = frameMs / kFrameBudgetMs * 100;
  state.counters["lua_frame_ms"] = lua / iterations / kFrames * 1000;
  state.counters["ratio_to_lua"] = ours / lua;
  state.counters["events"] = static_cast<double>(GameMap.events.size());
  state.counters["events_moved"] = static_cast<double>(moved) / iterations;
  ResetProgramState();
}
BENCHMARK(BM_MapWorldFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- many random movers ----

constexpr int kMoverTiles = 256;

// A solid random walker at tile (tx, ty), frequency id mod 3.
Data_MapEvent RandomMoverRecord(int32_t id, int32_t tx, int32_t ty) {
  Data_MapEvent r;
  r.id = id;
  r.x = tx;
  r.y = ty;
  Data_EventPage& p = r.pages[0];
  p.graphicFile = "walker.png";
  Data_MoveRoute& route = p.movement.MutableRoute();
  route.moveType = 2;
  route.frequency = static_cast<uint8_t>(id % 3);
  route.options = 0;
  return r;
}

// `count` movers on distinct tiles of an open 256 × 256 map, picked by a
// fixed sequence so every run starts alike.
void SetUpRandomMovers(int count) {
  ResetProgramState();
  SelectKitBackend(KitBackend::Headless);
  InstallGameHooks();
  GameSystem.gameState = 1;
  ChipSize = 32;
  FramesPerTick = 1;
  GameInfo.bytes[GIB_MoveDirections] = 4;
  for (int i = 1; i <= 14; ++i) GameInfo.shorts[static_cast<size_t>(i)] = 8;
  GameMap = Game_Map();
  GameMap.mapId = 1;
  GameMap.ResizeLayers(kMoverTiles, kMoverTiles, MAP_EMPTY_TILE);
  GameMap.flagWords.assign(64, 0);
  for (int tx = 0; tx < kMoverTiles; ++tx)
    for (int ty = 0; ty < kMoverTiles; ++ty) GameMap.SetTile(0, tx, ty, 0);
  std::vector<bool> taken(static_cast<size_t>(kMoverTiles * kMoverTiles), false);
  uint32_t seed = 12345;
  GameMap.events.reserve(static_cast<size_t>(count));
  while (static_cast<int>(GameMap.events.size()) < count) {
    seed = seed * 1664525u + 1013904223u;
    const int tile = static_cast<int>((seed >> 8) % (kMoverTiles * kMoverTiles));
    if (taken[static_cast<size_t>(tile)]) continue;
    taken[static_cast<size_t>(tile)] = true;
    const int32_t id = static_cast<int32_t>(GameMap.events.size());
    GameMap.events.emplace_back(1, RandomMoverRecord(id, tile % kMoverTiles, tile / kMoverTiles));
  }
  GamePlayer = Game_Player();
  GamePlayer.MoveTo(kMoverTiles / 2, kMoverTiles / 2, 0);
}

void BM_RandomMovers(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  SetUpRandomMovers(count);
  for (int f = 0; f < 60; ++f) GameMap.Update();  // every walker under way
  std::vector<int64_t> before;
  for (const Game_Event& e : GameMap.events) before.push_back(int64_t{e.x} * 100000 + e.y);
  for (auto _ : state) GameMap.Update();
  int64_t moved = 0;
  for (size_t i = 0; i < before.size(); ++i)
    moved += before[i] != int64_t{GameMap.events[i].x} * 100000 + GameMap.events[i].y;
  state.counters["events"] = count;
  state.counters["events_moved"] = static_cast<double>(moved);
  ResetProgramState();
}
BENCHMARK(BM_RandomMovers)->Arg(50)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// ---- scripts naming events, and the cell occupancy query ----

// Every one of `count` movers looked up by id once, as the commands that
// name a map event do (FindCharacter), after the movers have been under way
// for a while: a frame in which each event's parallel script names itself.
void BM_EventLookups(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  SetUpRandomMovers(count);
  for (int f = 0; f < 60; ++f) GameMap.Update();
  int64_t found = 0;
  for (auto _ : state)
    for (int32_t id = 0; id < count; ++id)
      found += FindCharacter(CharacterRef{CharacterRef::Group::kMapEvent, id}) != nullptr;
  state.counters["events"] = count;
  state.counters["found_per_frame"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  ResetProgramState();
}
BENCHMARK(BM_EventLookups)->Arg(50)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// Every one of `count` movers named and asked its character id back, as a
// move-route command resolves its target (FindCharacter, then
// Game_Map::CharacterIdOf).
void BM_CharacterIdOfEvents(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  SetUpRandomMovers(count);
  int64_t sum = 0;
  for (auto _ : state)
    for (int32_t id = 0; id < count; ++id)
      if (const Game_Character* c = FindCharacter(CharacterRef{CharacterRef::Group::kMapEvent, id}))
        sum += GameMap.CharacterIdOf(c);
  state.counters["events"] = count;
  benchmark::DoNotOptimize(sum);
  ResetProgramState();
}
BENCHMARK(BM_CharacterIdOfEvents)->Arg(50)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// Every one of `count` movers' scripts waiting for the forced routes to end,
// as each asks once a frame, while one event far down the list still runs its
// route.
void BM_WaitForRoutes(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  SetUpRandomMovers(count);
  GameMap.events.back().routeActive = 1;
  int64_t waiting = 0;
  for (auto _ : state)
    for (int i = 0; i < count; ++i) waiting += GameMap.AnyForcedRouteRunning();
  benchmark::DoNotOptimize(waiting);
  state.counters["events"] = count;
  ResetProgramState();
}
BENCHMARK(BM_WaitForRoutes)->Arg(50)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// IsCellFreeOfEvents (the set-variable occupancy query) over 4,096 cells
// spread over the movers' map, as 4,096 script queries in a frame.
void BM_CellFreeQueries(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  SetUpRandomMovers(count);
  for (int f = 0; f < 60; ++f) GameMap.Update();
  int64_t taken = 0;
  for (auto _ : state)
    for (int32_t cy = 0; cy < 2 * kMoverTiles; cy += 8)
      for (int32_t cx = 0; cx < 2 * kMoverTiles; cx += 8) taken += IsCellFreeOfEvents(cx, cy) ? 0 : 1;
  state.counters["events"] = count;
  state.counters["taken_per_frame"] = static_cast<double>(taken) / static_cast<double>(state.iterations());
  ResetProgramState();
}
BENCHMARK(BM_CellFreeQueries)->Arg(50)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// The variable-plus position query "which event stands here" (kind 1) over
// 4,096 tiles spread over the movers' map, as 4,096 script queries in a frame.
void BM_EventOnCellQueries(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  SetUpRandomMovers(count);
  for (int f = 0; f < 60; ++f) GameMap.Update();
  int64_t found = 0;
  for (auto _ : state)
    for (int32_t ty = 0; ty < kMoverTiles; ty += 4)
      for (int32_t tx = 0; tx < kMoverTiles; tx += 4) found += QueryMapPosition(1, tx, ty, false) != -1;
  state.counters["events"] = count;
  state.counters["found_per_frame"] = static_cast<double>(found) / static_cast<double>(state.iterations());
  ResetProgramState();
}
BENCHMARK(BM_EventOnCellQueries)->Arg(50)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

// Every one of `count` movers asked about by id through the string
// operation's query `query`, as a frame in which each event's parallel
// script asks about itself.
void AskEachMoverById(benchmark::State& state, const std::string& query) {
  const int count = static_cast<int>(state.range(0));
  SetUpRandomMovers(count);
  for (int f = 0; f < 60; ++f) GameMap.Update();
  std::vector<std::string> sources;
  for (int32_t id = 0; id < count; ++id) sources.push_back(query + std::to_string(id));
  Game_Interpreter& it = MainInterpreter();
  size_t answered = 0;
  for (auto _ : state)
    for (const std::string& source : sources) answered += AnswerStringQuery(it, source)->size();
  state.counters["events"] = count;
  benchmark::DoNotOptimize(answered);
  ResetProgramState();
}

void BM_EventNameById(benchmark::State& state) { AskEachMoverById(state, "<<GET_MAPEVENT_NAME_FROM_ID>>"); }
BENCHMARK(BM_EventNameById)->Arg(50)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

void BM_EventFileNameById(benchmark::State& state) { AskEachMoverById(state, "<<GET_MAPEV_FILENAME>>"); }
BENCHMARK(BM_EventFileNameById)->Arg(50)->Arg(1000)->Arg(4000)->Unit(benchmark::kMicrosecond);

}  // namespace
