// Map walk speed: 1,000 events in the map's list on a 128 × 128 map with
// walls, each on a repeating forced route of straight steps (blocked steps
// skipped), updated by Game_Character::Update for 600 frames. Beside it, in
// the same iteration, the same walk in Lua 5.4 (the "lua5.4" program, run as
// a child process) with the same grid, step and blocking rules; both print a
// checksum of the final cells, which must agree.
//
// Reported: our time per frame and its share of the 16.6 ms frame budget,
// Lua's time and the ratio (target: ours ≤ 0.25 × Lua).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "gamedata/basic_data.h"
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

// Runs the Lua walk; false when lua5.4 is missing.
bool RunLua(double& seconds, int64_t& checksum) {
  char path[] = "/tmp/vesk_bench_map_XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return false;
  close(fd);
  std::ofstream(path) << LuaWalk();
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
    if (!RunLua(luaSeconds, luaSum)) {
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

}  // namespace
