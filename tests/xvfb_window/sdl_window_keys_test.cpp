// The game window on the SDL back end as the X server sees it: F4 steps its
// size, F11 switches full screen, and its title is the game's. CI runs this
// binary under xvfb-run (it carries the "xvfb" label); without a display it
// skips itself.
//
// Xvfb has no window manager, so a full-screen window keeps its size on the
// X server: full screen is read from SDL's window flags, the sizes and the
// title from the X server itself.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <utility>

#include "platform/kit.h"
#include "platform/kit_draw.h"
#include "gamedata/startup_values.h"
#include "platform/kit_state.h"
#include "shell/game_reset.h"
#include "shell/system_keys.h"
#include "support/game_harness.h"

namespace {

constexpr const char* kTitle = "Xvfb Window Game";
// Frames a change may take to reach the X server; far more than it needs.
constexpr int kFrameBound = 300;

struct XSize {
  int width = 0, height = 0;
  bool operator==(const XSize&) const = default;
};

std::ostream& operator<<(std::ostream& out, const XSize& s) { return out << s.width << "x" << s.height; }

// A second connection to the X server, so that what is read is the server's
// state and not SDL's own record of it.
class XServerView {
 public:
  // A pixel asked for off the screen is an error the reading answers, not a
  // reason to end the test binary.
  XServerView() : display_(XOpenDisplay(nullptr)) { XSetErrorHandler([](Display*, XErrorEvent*) { return 0; }); }
  ~XServerView() {
    if (display_) XCloseDisplay(display_);
  }
  bool ok() const { return display_ != nullptr; }

  XSize Size(Window w) const {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, w, &a)) return {};
    return {a.width, a.height};
  }

  std::string Title(Window w) const {
    const Atom name = XInternAtom(display_, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(display_, "UTF8_STRING", False);
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::string title;
    if (XGetWindowProperty(display_, w, name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
      title.assign(reinterpret_cast<char*>(data), count);
    }
    if (data) XFree(data);
    return title;
  }

  // The window's place on the screen (its top-left corner in root
  // coordinates) and size.
  struct Place {
    int x = 0, y = 0, width = 0, height = 0;
  };
  Place PlaceOf(Window w) const {
    XWindowAttributes a{};
    if (!XGetWindowAttributes(display_, w, &a)) return {};
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &x, &y, &child);
    return {x, y, a.width, a.height};
  }

  // Takes the window manager's part: every later request to move or resize a
  // window comes to this connection, which never grants it (as a tiling
  // window manager keeps a window's size). False when another client has it.
  bool RefuseEveryResize() {
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureRedirectMask);
    XSync(display_, False);
    return true;
  }

  int MapState(Window w) const {
    XWindowAttributes a{};
    return XGetWindowAttributes(display_, w, &a) ? a.map_state : -1;
  }

  // The pixel the X server shows at (x, y) of the window, 0xRRGGBB.
  unsigned long Pixel(Window w, int x, int y) const {
    XImage* image = XGetImage(display_, w, x, y, 1, 1, AllPlanes, ZPixmap);
    if (!image) return ~0ul;
    const unsigned long p = XGetPixel(image, 0, 0) & 0xFFFFFF;
    XDestroyImage(image);
    return p;
  }

 private:
  Display* display_;
};

class SdlWindowKeys : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (CI runs this under xvfb-run)";
    ASSERT_TRUE(x_.ok()) << "cannot open the X display";
    game_.emplace(script::Game({}, 10000, {{"title", kTitle}, {"title_template", "<TITLE>"}}));
    SelectKitBackend(KitBackend::Sdl);
    ASSERT_TRUE(game_->Start());
    ASSERT_NE(kit::SdlMainWindow(), nullptr);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    ASSERT_TRUE(SDL_GetWindowWMInfo(kit::SdlMainWindow(), &info));
    ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
    window_ = info.info.x11.window;
  }

  // One frame as the frame loop runs it: the frame routine, then the system keys.
  void Frame() {
    game_->RunFrames(1);
    HandleSystemKeys();
  }

  // Presses and releases a key through the kit's input script.
  void Press(const std::string& key) {
    const long long next = static_cast<long long>(KitFramesSampled()) + 1;
    std::string error;
    ASSERT_TRUE(LoadKitInputScriptText(std::to_string(next) + " press " + key + "\n" + std::to_string(next + 1) +
                                           " release " + key + "\n",
                                       &error))
        << error;
    Frame();
    Frame();
  }

  // Runs frames until the condition holds, at most kFrameBound of them.
  bool FramesUntil(const std::function<bool()>& done) {
    for (int i = 0; i < kFrameBound && !done(); ++i) Frame();
    return done();
  }

  bool FullScreen() const {
    return (SDL_GetWindowFlags(kit::SdlMainWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP) == SDL_WINDOW_FULLSCREEN_DESKTOP;
  }
  XSize ServerSize() const { return x_.Size(window_); }

  void TearDown() override { game_.reset(); }

  XServerView x_;
  std::optional<HeadlessGame> game_;
  Window window_ = 0;
};

TEST_F(SdlWindowKeys, TitleShowsTheGameTitle) {
  EXPECT_TRUE(FramesUntil([&] { return x_.Title(window_) == kTitle; })) << "title: " << x_.Title(window_);
}

// F4 steps 1x, 2x, then (3x would not fit 1080 lines) full screen, then 1x;
// F11 switches full screen on and off.
TEST_F(SdlWindowKeys, F4AndF11ChangeSizeAndFullScreen) {
  const XSize once{640, 480}, twice{1280, 960};
  ASSERT_TRUE(FramesUntil([&] { return ServerSize() == once; })) << ServerSize();
  EXPECT_FALSE(FullScreen());

  struct Step {
    const char* key;
    bool fullScreen;
    XSize windowed;  // the size on the X server when not full screen
  };
  const Step steps[] = {
      {"F4", false, twice},
      {"F4", true, {}},
      {"F4", false, once},
      {"F11", true, {}},
      {"F11", false, once},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(++n) + ": " + s.key);
    Press(s.key);
    if (s.fullScreen) {
      EXPECT_TRUE(FramesUntil([&] { return FullScreen(); }));
    } else {
      EXPECT_TRUE(FramesUntil([&] { return !FullScreen() && ServerSize() == s.windowed; }))
          << "full screen: " << FullScreen() << ", size " << ServerSize();
    }
  }
}

// The desktop reports the window maximised (its title bar's button; Xvfb has
// no window manager to press it, so the report is queued as SDL would queue
// it): the game counts the window as maximised, and F4 restores scale 1
// where it would otherwise step to scale 2.
TEST_F(SdlWindowKeys, F4RestoresAWindowTheDesktopMaximised) {
  const XSize once{640, 480};
  ASSERT_TRUE(FramesUntil([&] { return ServerSize() == once; })) << ServerSize();
  SDL_Event e{};
  e.type = SDL_WINDOWEVENT;
  e.window.windowID = SDL_GetWindowID(kit::SdlMainWindow());
  e.window.event = SDL_WINDOWEVENT_MAXIMIZED;
  ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
  EXPECT_TRUE(FramesUntil([] { return MainWindowMaximised == 1; }));
  Press("F4");
  EXPECT_EQ(MainWindowMaximised, 0);
  EXPECT_FALSE(FullScreen());
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(ServerSize(), once);
}

// A window that keeps its size when F4 asks for twice it: the picture is
// fitted to the window as it is, not drawn for the size asked and shown cut.
TEST_F(SdlWindowKeys, APictureIsFittedToAWindowThatKeptItsSize) {
  const XSize once{640, 480};
  ASSERT_TRUE(FramesUntil([&] { return ServerSize() == once; })) << ServerSize();
  ASSERT_TRUE(x_.RefuseEveryResize());
  Press("F4");
  auto sdlSize = [] {
    XSize s;
    SDL_GetRendererOutputSize(SDL_GetRenderer(kit::SdlMainWindow()), &s.width, &s.height);
    return s;
  };
  // SDL draws for the size it asked for; the window keeps its own.
  EXPECT_TRUE(FramesUntil([&] { return sdlSize() == XSize{1280, 960}; })) << "drawn for " << sdlSize();
  EXPECT_EQ(ServerSize(), once);

  // Black with a white bottom-right quarter: cut, the window would show only
  // the top-left quarter of the picture, all black.
  DrawRectangle(0, 0, 640, 480, 0x000000, 1);
  DrawRectangle(320, 240, 640, 480, 0xFFFFFF, 1);
  PresentFrame();
  const struct {
    int x, y;
    unsigned long rgb;
  } points[] = {{100, 100, 0x000000}, {330, 250, 0xFFFFFF}, {500, 400, 0xFFFFFF}, {635, 475, 0xFFFFFF}, {300, 470, 0x000000}};
  for (const auto& p : points) EXPECT_EQ(x_.Pixel(window_, p.x, p.y), p.rgb) << p.x << "," << p.y;
}

// Without a window manager nothing places the window nor grants full screen:
// F4's growth keeps the window where it was, and full screen keeps the
// window's size while SDL draws for the display's. Whatever the window's size
// and place, it stays on the 1920 x 1080 screen and shows the whole picture:
// a white picture fills it to every corner. F11 back from full screen gives
// the scale the window had.
TEST_F(SdlWindowKeys, TheWindowStaysOnTheScreenAndShowsTheWholePicture) {
  const XSize once{640, 480}, twice{1280, 960};
  ASSERT_TRUE(FramesUntil([&] { return ServerSize() == once; })) << ServerSize();
  struct Step {
    const char* key;
    bool fullScreen;
    XSize size;  // on the X server
  };
  const Step steps[] = {
      {"F4", false, twice},  // grown downwards from the centre: past the bottom edge unless moved
      {"F4", true, twice},   // full screen asked, the window keeps its size
      {"F11", false, twice}, // back to scale 2
      {"F11", true, twice},
      {"F4", false, once},
      {"F4", false, twice},
  };
  int n = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(std::to_string(++n) + ": " + s.key);
    Press(s.key);
    ASSERT_TRUE(FramesUntil([&] { return FullScreen() == s.fullScreen && ServerSize() == s.size; }))
        << "full screen: " << FullScreen() << ", size " << ServerSize();
    for (int i = 0; i < 5; ++i) Frame();
    const XServerView::Place p = x_.PlaceOf(window_);
    EXPECT_TRUE(p.x >= 0 && p.y >= 0 && p.x + p.width <= 1920 && p.y + p.height <= 1080)
        << p.width << "x" << p.height << " at " << p.x << "," << p.y;
    DrawRectangle(0, 0, 640, 480, 0xFFFFFF, 1);
    PresentFrame();
    const int right = p.width - 1, bottom = p.height - 1;
    for (const auto& [x, y] : {std::pair{0, 0}, {right, 0}, {0, bottom}, {right, bottom}, {p.width / 2, p.height / 2}})
      EXPECT_EQ(x_.Pixel(window_, x, y), 0xFFFFFFu) << "at " << x << "," << y;
  }
}

// The window appears with the game's first frame, not as a black square
// while the game starts.
TEST(SdlWindowStart, TheWindowIsShownWithItsFirstFrame) {
  if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "no X display (CI runs this under xvfb-run)";
  XServerView x;
  ASSERT_TRUE(x.ok()) << "cannot open the X display";
  FreshProgram();
  SelectKitBackend(KitBackend::Sdl);
  ASSERT_EQ(InitKit(), 0);
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  ASSERT_TRUE(SDL_GetWindowWMInfo(kit::SdlMainWindow(), &info));
  const Window window = info.info.x11.window;
  EXPECT_EQ(x.MapState(window), IsUnmapped);
  DrawRectangle(0, 0, 640, 480, 0xFFFFFF, 1);
  PresentFrame();
  EXPECT_EQ(x.MapState(window), IsViewable);
  EXPECT_EQ(x.Pixel(window, 320, 240), 0xFFFFFFu);
  ResetProgramState();
}

}  // namespace
