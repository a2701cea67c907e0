// The SDL back end: a real window that shows the back screen through a
// streaming texture scaled to the window, and the keyboard, first game pad and
// mouse read through SDL.
#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/kit_side_window_sdl.h"
#include "platform/kit_state.h"
#include "platform/kit_window.h"
#include "platform/screen_fit.h"
#include "platform/session_notices.h"
#include "platform/sound/audio_link.h"

namespace kit {

namespace {

SDL_Window* g_window = nullptr;
SDL_Renderer* g_renderer = nullptr;
SDL_Texture* g_texture = nullptr;
int g_textureW = 0, g_textureH = 0;
SDL_GameController* g_pad = nullptr;
SDL_JoystickID g_padId = -1;

bool EnsureVideo() {
  if (SDL_WasInit(SDL_INIT_VIDEO)) return true;
  return SDL_InitSubSystem(SDL_INIT_VIDEO) == 0;
}

void Note(const char* what) {
  char line[512];
  std::snprintf(line, sizeof line, "%s: %s\n", what, SDL_GetError());
  AppendKitLog(line);
}

void OpenPad(int deviceIndex) {
  if (g_pad || !SDL_IsGameController(deviceIndex)) return;
  g_pad = SDL_GameControllerOpen(deviceIndex);
  if (g_pad) g_padId = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(g_pad));
}

void ClosePad() {
  if (g_pad) SDL_GameControllerClose(g_pad);
  g_pad = nullptr;
  g_padId = -1;
}

void OpenFirstPad() {
  for (int i = 0; i < SDL_NumJoysticks() && !g_pad; ++i) OpenPad(i);
}

int DisplayUnderMouse() {
  int mx = 0, my = 0;
  SDL_GetGlobalMouseState(&mx, &my);
  for (int i = 0; i < SDL_GetNumVideoDisplays(); ++i) {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(i, &r) == 0 && mx >= r.x && my >= r.y && mx < r.x + r.w && my < r.y + r.h) return i;
  }
  return 0;
}

int WindowWidth() { return std::max(1, static_cast<int>(std::lround(S().screenWidth * S().scaleX))); }
int WindowHeight() { return std::max(1, static_cast<int>(std::lround(S().screenHeight * S().scaleY))); }

// The window's size on the X server, which a window manager may have kept
// from following a size SDL asked for (SDL then goes on drawing for the size
// it asked); false elsewhere. libX11 is the one SDL loaded.
bool QueryXServerWindowSize(int* w, int* h) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!g_window || !SDL_GetWindowWMInfo(g_window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
#if defined(SDL_VIDEO_DRIVER_X11)
  static void* x11 = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
  using GetAttributes = int (*)(Display*, Window, XWindowAttributes*);
  static auto get = x11 ? reinterpret_cast<GetAttributes>(dlsym(x11, "XGetWindowAttributes")) : nullptr;
  XWindowAttributes a{};
  if (!get || !get(info.info.x11.display, info.info.x11.window, &a)) return false;
  *w = a.width;
  *h = a.height;
  return true;
#else
  return false;
#endif
}

// QueryXServerWindowSize, asked again only after a window event, a change of
// window mode, or once its answer is a quarter of a second old: each asking
// waits for the X server, and a frame asks three times (twice to present,
// once to place the mouse), which over a remote display costs a round trip
// each. The age bounds how long a window manager's later refusal of a size,
// which sends no event, can go unseen.
struct ServerSizeCache {
  bool valid = false, known = false;
  Uint64 at = 0;
  int w = 0, h = 0;
};
ServerSizeCache g_serverSize;
constexpr Uint64 kServerSizeMaxAgeMs = 250;

void ForgetXServerWindowSize() { g_serverSize = ServerSizeCache{}; }

bool XServerWindowSize(int* w, int* h) {
  const Uint64 now = SDL_GetTicks64();
  if (!g_serverSize.valid || now - g_serverSize.at >= kServerSizeMaxAgeMs) {
    g_serverSize.known = QueryXServerWindowSize(&g_serverSize.w, &g_serverSize.h);
    g_serverSize.valid = true;
    g_serverSize.at = now;
  }
  *w = g_serverSize.w;
  *h = g_serverSize.h;
  return g_serverSize.known;
}

// The part of the renderer's output the window really shows. A window manager
// may keep a window from taking the size SDL asked for, and without one a
// window asked to go full screen keeps its size: SDL then goes on drawing for
// the size it asked, and only the part the window covers is seen.
SDL_Rect ShownOutput() {
  int ow = 1, oh = 1;
  if (g_renderer) SDL_GetRendererOutputSize(g_renderer, &ow, &oh);
  int realW = 0, realH = 0;
  if (!XServerWindowSize(&realW, &realH) || realW <= 0 || realH <= 0) return SDL_Rect{0, 0, ow, oh};
  return SDL_Rect{0, 0, std::min(ow, realW), std::min(oh, realH)};
}

// Where a w x h screen lands in the window, in the window's drawable pixels
// (HiDPI included): scaled to fill what the window shows, keeping the aspect
// ratio when asked to (black bars where needed). Sharp pixels scale by whole
// multiples whenever one fits; smoothing, or a window smaller than the
// screen, scales freely.
SDL_Rect Destination(int w, int h) {
  const SDL_Rect shown = ShownOutput();
  const ScreenFit fit = FitScreenInOutput(w, h, shown.w, shown.h, S().keepAspect, S().fullScreenScaling != 0);
  return SDL_Rect{fit.x, fit.y, fit.w, fit.h};
}

// Destination in the renderer's coordinates. A renderer drawing through
// OpenGL puts its output's bottom edge on the drawable's bottom edge (OpenGL
// counts from the bottom left), so a window shorter than the output shows
// the output's bottom rows; a window surface shows its top rows.
SDL_Rect RenderDestination(int w, int h) {
  SDL_Rect dst = Destination(w, h);
  int ow = 1, oh = 1;
  SDL_GetRendererOutputSize(g_renderer, &ow, &oh);
  SDL_RendererInfo info{};
  if (SDL_GetRendererInfo(g_renderer, &info) == 0 && info.name && std::strncmp(info.name, "opengl", 6) == 0)
    dst.y += oh - ShownOutput().h;
  return dst;
}

void HandleEvent(const SDL_Event& e) {
  State& s = S();
  if (SdlSideWindowEvent(e)) return;
  switch (e.type) {
    case SDL_QUIT:
      s.quit = true;
      s.closedByKit = true;
      break;
    case SDL_WINDOWEVENT:
      ForgetXServerWindowSize();
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) s.active = true;
      if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) s.active = false;
      if (e.window.event == SDL_WINDOWEVENT_MAXIMIZED) DesktopMaximised(true);
      if (e.window.event == SDL_WINDOWEVENT_RESTORED) DesktopMaximised(false);
      // With a side window open, SDL sends no quit when the game window closes.
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) s.quit = s.closedByKit = true;
      break;
    case SDL_TEXTINPUT:
      CommitTextInput(e.text.text);
      break;
    case SDL_TEXTEDITING:
      SetTextComposition(e.edit.text, e.edit.start);
      break;
    case SDL_MOUSEWHEEL:
      s.wheelAccum += e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
      break;
    case SDL_CONTROLLERDEVICEADDED:
      OpenPad(e.cdevice.which);
      break;
    case SDL_CONTROLLERDEVICEREMOVED:
      if (e.cdevice.which == g_padId) {
        ClosePad();
        OpenFirstPad();
      }
      break;
    default:
      break;
  }
}

int Axis(SDL_GameControllerAxis axis) {
  const int raw = SDL_GameControllerGetAxis(g_pad, axis);
  int v = std::clamp(raw * 1000 / 32767, -1000, 1000);
  if (std::abs(v) < static_cast<int>(S().padDeadZone * 1000)) v = 0;
  return v;
}

int Trigger(SDL_GameControllerAxis axis) {
  return std::clamp(SDL_GameControllerGetAxis(g_pad, axis) * 255 / 32767, 0, 255);
}

void AudioCallback(void*, Uint8* stream, int bytes) {
  RenderDeviceAudio(reinterpret_cast<float*>(stream), bytes / static_cast<int>(sizeof(float) * 2));
}

// ALSA's error handler takes a printf-style list; the silent one ignores it.
using AlsaErrorHandler = void (*)(const char*, int, const char*, int, const char*, ...);
void IgnoreAlsaError(const char*, int, const char*, int, const char*, ...) {}

// SDL reaches ALSA through its own dlopen; the library loaded here first is the
// one it gets, with ALSA's error lines (several a start without a sound card)
// silenced. SDL's own audio log keeps to critical lines for the same reason.
void QuietenSoundLibraries() {
  SDL_LogSetPriority(SDL_LOG_CATEGORY_AUDIO, SDL_LOG_PRIORITY_CRITICAL);
  void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
  if (!alsa) return;
  using SetHandler = int (*)(AlsaErrorHandler);
  if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler"))) set(IgnoreAlsaError);
}

// Said once, on standard error, in place of the sound libraries' own lines
// (and not again by the process a restart starts).
void SayRunningSilent() {
  SaySessionNotice("vesk-game: no audio device: the game runs silent%s\n",
                   AudioCaptureActive() ? " (VESK_AUDIO_WAV still records its sound)" : "");
  Note("no audio device");
}

// The sound device is opened on a thread of its own while the window is made
// and the game starts: without a sound server SDL tries PulseAudio, then ALSA
// three times, 0.16 s measured (load 30 on 8 cores) that the first frame no
// longer waits for. SDL's audio driver is started with SDL_AudioInit, which
// leaves the subsystem counts the game thread's SDL calls keep untouched. The
// game thread adopts the device at its next pump; until then it mixes against
// the clock.
enum AudioOpening { kAudioNotAsked, kAudioOpening, kAudioOpened, kAudioFailed, kAudioAdopted };
std::atomic<int> g_audioOpening{kAudioNotAsked};
std::thread g_audioOpener;
SDL_AudioDeviceID g_audio = 0;

// 48 kHz stereo float asked; SDL converts to whatever the device takes.
void OpenAudioDevice() {
  if (SDL_AudioInit(nullptr) != 0) {
    g_audioOpening = kAudioFailed;
    return;
  }
  SDL_AudioSpec want{};
  want.freq = 48000;
  want.format = AUDIO_F32SYS;
  want.channels = 2;
  want.samples = 1024;
  want.callback = AudioCallback;
  g_audio = SDL_OpenAudioDevice(nullptr, 0, &want, nullptr, 0);
  if (g_audio == 0) SDL_AudioQuit();
  g_audioOpening = g_audio != 0 ? kAudioOpened : kAudioFailed;
}

void StartOpeningAudio() {
  QuietenSoundLibraries();
  g_audioOpening = kAudioOpening;
  g_audioOpener = std::thread(OpenAudioDevice);
}

// Takes the opened device into use, or says the game runs silent, once the
// opener is done.
void AdoptAudio() {
  const int state = g_audioOpening.load();
  if (state != kAudioOpened && state != kAudioFailed) return;
  g_audioOpener.join();
  if (g_audioOpening.exchange(kAudioAdopted) == kAudioFailed) {
    SayRunningSilent();
    return;
  }
  AudioDeviceOpened();
  SDL_PauseAudioDevice(g_audio, 0);
}

void CloseAudio() {
  if (g_audioOpener.joinable()) g_audioOpener.join();
  g_audioOpening = kAudioNotAsked;
  if (g_audio == 0) return;
  SDL_CloseAudioDevice(g_audio);
  g_audio = 0;
  AudioDeviceClosed();
  SDL_AudioQuit();
}

// Whether a graphics device can be reached (a DRM render node). Without one
// OpenGL is drawn by the processor too, and only starting it costs 0.3 s to
// 0.8 s before the first frame (measured under Xvfb, load 12 to 25 on 8
// cores) against 2 ms for SDL's own software renderer drawing straight to
// the window, which also presents a 640 x 480 picture smoothed to 1280 x 960
// in 3.1 ms where OpenGL took 7.3 ms.
bool GraphicsDeviceReachable() {
  for (int node = 128; node < 136; ++node) {
    const std::string path = "/dev/dri/renderD" + std::to_string(node);
    if (access(path.c_str(), R_OK | W_OK) == 0) return true;
  }
  return false;
}

// Where no display can be reached (a terminal over ssh, a text console), SDL
// falls back by itself to a video driver that shows nothing: the game would
// play unseen, and the player would wait for a window that never comes. Only
// a player who names such a driver (SDL_VIDEODRIVER) gets one.
bool UnseenDriverNotAskedFor() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!driver) return true;
  const bool unseen = std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0;
  const char* asked = std::getenv("SDL_VIDEODRIVER");
  if (!unseen || (asked && *asked)) return false;
  SDL_SetError("no display reached (SDL fell back to its \"%s\" video driver)", driver);
  return true;
}

}  // namespace

bool AudioDeviceOpening() {
  const int state = g_audioOpening.load();
  return state == kAudioOpening || state == kAudioOpened || state == kAudioFailed;
}

int SdlInit() {
  State& s = S();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    Note("video start failed");
    return -1;
  }
  if (UnseenDriverNotAskedFor()) {
    Note("video start failed");
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    return -1;
  }
  StartOpeningAudio();
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) Note("game pads unavailable");

  const int display =
      (s.selectedDisplay >= 0 && s.selectedDisplay < SDL_GetNumVideoDisplays()) ? s.selectedDisplay : DisplayUnderMouse();
  // Shown with its first frame: a window mapped before has nothing to show
  // but black while the game starts.
  Uint32 flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
  if (s.resizable) flags |= SDL_WINDOW_RESIZABLE;
  if (!s.windowed) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  g_window = SDL_CreateWindow(s.title.c_str(), SDL_WINDOWPOS_CENTERED_DISPLAY(display),
                              SDL_WINDOWPOS_CENTERED_DISPLAY(display), WindowWidth(), WindowHeight(), flags);
  if (!g_window) {
    Note("window creation failed");
    CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    return -1;
  }
  const bool accelerated = s.hardware && GraphicsDeviceReachable();
  // SDL's software renderer otherwise draws through an OpenGL texture itself.
  if (!accelerated) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (accelerated) g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_ACCELERATED);
  if (!g_renderer) g_renderer = SDL_CreateRenderer(g_window, -1, SDL_RENDERER_SOFTWARE);
  if (!g_renderer) {
    Note("renderer creation failed");
    SDL_DestroyWindow(g_window);
    g_window = nullptr;
    CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER);
    return -1;
  }
  SDL_ShowCursor(s.cursorShown ? SDL_ENABLE : SDL_DISABLE);
  // SDL starts with text input on; only an open text entry asks for it.
  SDL_StopTextInput();
  OpenFirstPad();
  return 0;
}

void SdlShutDown() {
  CloseAudio();
  ClosePad();
  if (g_texture) SDL_DestroyTexture(g_texture);
  if (g_renderer) SDL_DestroyRenderer(g_renderer);
  if (g_window) SDL_DestroyWindow(g_window);
  g_texture = nullptr;
  g_renderer = nullptr;
  g_window = nullptr;
  g_textureW = g_textureH = 0;
  ForgetXServerWindowSize();
  SDL_Quit();
}

void SdlPump() {
  State& s = S();
  AdoptAudio();
  SDL_Event e;
  while (SDL_PollEvent(&e)) HandleEvent(e);
  // A game that does not run in the background waits here while its window
  // has lost the focus.
  while (!s.active && !s.runWhileInactive && !s.quit) {
    if (SDL_WaitEventTimeout(&e, 100)) HandleEvent(e);
  }
}

void SdlPresent(const KitSurface& screen) {
  if (!g_renderer) return;
  if (!g_texture || g_textureW != screen.width || g_textureH != screen.height) {
    if (g_texture) SDL_DestroyTexture(g_texture);
    g_texture = SDL_CreateTexture(g_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, screen.width,
                                  screen.height);
    if (!g_texture) {
      Note("texture creation failed");
      g_textureW = g_textureH = 0;
      return;
    }
    g_textureW = screen.width;
    g_textureH = screen.height;
  }
  // Full-screen scaling mode 0 smooths, any other value keeps the pixels sharp.
  SDL_SetTextureScaleMode(g_texture, S().fullScreenScaling == 0 ? SDL_ScaleModeLinear : SDL_ScaleModeNearest);
  SDL_UpdateTexture(g_texture, nullptr, screen.pixels, screen.stride * 4);
  if (SDL_GetWindowFlags(g_window) & SDL_WINDOW_HIDDEN) {
    SDL_ShowWindow(g_window);
    ForgetXServerWindowSize();
  }
  const SDL_Rect dst = RenderDestination(screen.width, screen.height);
  SDL_SetRenderDrawColor(g_renderer, 0, 0, 0, 255);
  SDL_RenderClear(g_renderer);
  SDL_RenderCopy(g_renderer, g_texture, nullptr, &dst);
  SDL_RenderPresent(g_renderer);
}

// Fingers on every touch device; SDL gives them in window fractions.
static void ReadTouchPoints(KitInputState& into, const KitSurface& back, int outputWidth, int outputHeight) {
  const SDL_Rect dst = Destination(back.width, back.height);
  for (int d = 0; d < SDL_GetNumTouchDevices() && into.touchCount < KIT_MAX_TOUCH_POINTS; ++d) {
    const SDL_TouchID device = SDL_GetTouchDevice(d);
    for (int f = 0; f < SDL_GetNumTouchFingers(device) && into.touchCount < KIT_MAX_TOUCH_POINTS; ++f) {
      const SDL_Finger* finger = SDL_GetTouchFinger(device, f);
      if (finger == nullptr) continue;
      KitTouchPoint& p = into.touch[into.touchCount++];
      p.x = static_cast<int>(std::floor((finger->x * outputWidth - dst.x) * back.width / dst.w));
      p.y = static_cast<int>(std::floor((finger->y * outputHeight - dst.y) * back.height / dst.h));
      p.id = finger->id;
    }
  }
}

void SdlReadDevices(KitInputState& into) {
  int n = 0;
  const Uint8* keys = SDL_GetKeyboardState(&n);
  for (int sc = 0; sc < n; ++sc) {
    if (!keys[sc]) continue;
    const int code = KeyCodeFromScancode(sc);
    if (code) into.keys[code] = 1;
  }

  KitPadState& pad = into.pad;
  if (g_pad) {
    pad.connected = true;
    // Buttons 1 to 10 in the order a DirectInput pad of this kind reports them.
    static const SDL_GameControllerButton kButtons[] = {
        SDL_CONTROLLER_BUTTON_A,         SDL_CONTROLLER_BUTTON_B,          SDL_CONTROLLER_BUTTON_X,
        SDL_CONTROLLER_BUTTON_Y,         SDL_CONTROLLER_BUTTON_LEFTSHOULDER, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER,
        SDL_CONTROLLER_BUTTON_BACK,      SDL_CONTROLLER_BUTTON_START,      SDL_CONTROLLER_BUTTON_LEFTSTICK,
        SDL_CONTROLLER_BUTTON_RIGHTSTICK};
    for (int i = 0; i < 10; ++i)
      if (SDL_GameControllerGetButton(g_pad, kButtons[i])) pad.buttons |= 0x10 << i;
    if (SDL_GameControllerGetButton(g_pad, SDL_CONTROLLER_BUTTON_GUIDE)) pad.buttons |= 0x10000;   // button 13
    if (SDL_GameControllerGetButton(g_pad, SDL_CONTROLLER_BUTTON_MISC1)) pad.buttons |= 0x20000;   // button 14
    if (SDL_GameControllerGetButton(g_pad, SDL_CONTROLLER_BUTTON_TOUCHPAD)) pad.buttons |= 0x40000;  // button 15
    pad.leftTrigger = Trigger(SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    pad.rightTrigger = Trigger(SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    if (pad.leftTrigger >= 10) pad.buttons |= 0x4000;
    if (pad.rightTrigger >= 10) pad.buttons |= 0x8000;
    pad.z = (pad.rightTrigger - pad.leftTrigger) * 1000 / 255;
    pad.stickX = Axis(SDL_CONTROLLER_AXIS_LEFTX);
    pad.stickY = Axis(SDL_CONTROLLER_AXIS_LEFTY);
    pad.rightStickX = Axis(SDL_CONTROLLER_AXIS_RIGHTX);
    pad.rightStickY = Axis(SDL_CONTROLLER_AXIS_RIGHTY);
    const bool up = SDL_GameControllerGetButton(g_pad, SDL_CONTROLLER_BUTTON_DPAD_UP);
    const bool down = SDL_GameControllerGetButton(g_pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    const bool left = SDL_GameControllerGetButton(g_pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    const bool right = SDL_GameControllerGetButton(g_pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    const int dy = (down ? 1 : 0) - (up ? 1 : 0);
    const int dx = (right ? 1 : 0) - (left ? 1 : 0);
    static const int kPov[3][3] = {{31500, 0, 4500}, {27000, -1, 9000}, {22500, 18000, 13500}};  // [dy+1][dx+1]
    pad.pov = kPov[dy + 1][dx + 1];
  }

  int mx = 0, my = 0;
  const Uint32 mb = SDL_GetMouseState(&mx, &my);
  if (mb & SDL_BUTTON_LMASK) into.mouse.buttons |= KIT_MOUSE_LEFT;
  if (mb & SDL_BUTTON_RMASK) into.mouse.buttons |= KIT_MOUSE_RIGHT;
  if (mb & SDL_BUTTON_MMASK) into.mouse.buttons |= KIT_MOUSE_MIDDLE;
  const KitSurface& back = KitBackScreen();
  if (g_window && !back.Empty()) {
    // Window points -> renderer pixels -> back-screen pixels.
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(g_window, &ww, &wh);
    SDL_GetRendererOutputSize(g_renderer, &ow, &oh);
    const double px = static_cast<double>(mx) * ow / std::max(1, ww);
    const double py = static_cast<double>(my) * oh / std::max(1, wh);
    const SDL_Rect dst = Destination(back.width, back.height);
    into.mouse.x = static_cast<int>(std::floor((px - dst.x) * back.width / dst.w));
    into.mouse.y = static_cast<int>(std::floor((py - dst.y) * back.height / dst.h));
    into.mouse.inside = into.mouse.x >= 0 && into.mouse.y >= 0 && into.mouse.x < back.width && into.mouse.y < back.height &&
                        (SDL_GetMouseFocus() == g_window);
    ReadTouchPoints(into, back, ow, oh);
  }
}

// Back-screen pixels -> renderer pixels -> window points: the inverse of the
// mouse position read above.
void SdlWarpMouse(int x, int y) {
  const KitSurface& back = KitBackScreen();
  if (!g_window || !g_renderer || back.Empty()) return;
  int ww = 1, wh = 1, ow = 1, oh = 1;
  SDL_GetWindowSize(g_window, &ww, &wh);
  SDL_GetRendererOutputSize(g_renderer, &ow, &oh);
  const SDL_Rect dst = Destination(back.width, back.height);
  const double px = dst.x + (x + 0.5) * dst.w / back.width;
  const double py = dst.y + (y + 0.5) * dst.h / back.height;
  SDL_WarpMouseInWindow(g_window, static_cast<int>(std::floor(px * ww / std::max(1, ow))),
                        static_cast<int>(std::floor(py * wh / std::max(1, oh))));
}

SDL_Window* SdlMainWindow() { return g_window; }

int SdlMessageBox(const char* text, const char* caption, int buttons, bool* shown) {
  std::string body;
  for (const char* p = text ? text : ""; *p; ++p)
    if (*p != '\r') body.push_back(*p);
  SDL_MessageBoxButtonData b[2];
  int count = 1;
  int closed = KIT_ID_OK;  // the answer when the box is closed without a button
  if (buttons == KIT_MB_OKCANCEL) {
    b[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, KIT_ID_OK, "OK"};
    b[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, KIT_ID_CANCEL, "Cancel"};
    count = 2;
    closed = KIT_ID_CANCEL;
  } else if (buttons == KIT_MB_YESNO) {
    b[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, KIT_ID_YES, "Yes"};
    b[1] = {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, KIT_ID_NO, "No"};
    count = 2;
    closed = KIT_ID_NO;
  } else {
    b[0] = {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, KIT_ID_OK, "OK"};
  }
  SDL_MessageBoxData data{};
  data.flags = SDL_MESSAGEBOX_INFORMATION | SDL_MESSAGEBOX_BUTTONS_LEFT_TO_RIGHT;
  data.window = nullptr;  // no owner, so it shows before the window exists too
  data.title = caption ? caption : "";
  data.message = body.c_str();
  data.numbuttons = count;
  data.buttons = b;
  int hit = -1;
  if (SDL_ShowMessageBox(&data, &hit) != 0) {
    *shown = false;
    return 0;
  }
  *shown = true;
  return hit < 0 ? closed : hit;
}

std::string SdlGetClipboard() {
  if (!EnsureVideo() || !SDL_HasClipboardText()) return {};
  char* t = SDL_GetClipboardText();
  std::string out = t ? t : "";
  SDL_free(t);
  return out;
}

bool SdlSetClipboard(const std::string& text) { return EnsureVideo() && SDL_SetClipboardText(text.c_str()) == 0; }

void SdlOpenUrl(const std::string& url) {
  if (SDL_OpenURL(url.c_str()) != 0) Note("SDL_OpenURL");
}

int SdlCountDisplays() { return EnsureVideo() ? std::max(0, SDL_GetNumVideoDisplays()) : 0; }

bool SdlDisplayRect(int index, KitRect* out) {
  SDL_Rect r;
  if (!EnsureVideo() || SDL_GetDisplayBounds(index, &r) != 0) return false;
  *out = KitRect{r.x, r.y, r.x + r.w, r.y + r.h};
  return true;
}

bool SdlWindowUsableRect(KitRect* out) {
  SDL_Rect r;
  const int display = g_window ? SDL_GetWindowDisplayIndex(g_window) : 0;
  if (!EnsureVideo() || display < 0 || SDL_GetDisplayUsableBounds(display, &r) != 0) return false;
  *out = KitRect{r.x, r.y, r.x + r.w, r.y + r.h};
  return true;
}

int SdlDesktopDepth() {
  SDL_DisplayMode mode;
  if (!EnsureVideo() || SDL_GetDesktopDisplayMode(0, &mode) != 0) return 32;
  // Bytes per pixel: a 32-bit desktop without alpha counts 24 bits but uses 4 bytes.
  return SDL_BYTESPERPIXEL(mode.format) * 8;
}

int SdlDisplayUnderMouse() { return EnsureVideo() ? DisplayUnderMouse() : 0; }

void SdlShowCursor(bool show) { SDL_ShowCursor(show ? SDL_ENABLE : SDL_DISABLE); }

void SdlClipCursor(const KitRect* clientRect) {
  if (!g_window) return;
  if (!clientRect) {
    SDL_SetWindowMouseRect(g_window, nullptr);
    return;
  }
  const SDL_Rect r{clientRect->left, clientRect->top, std::max(1, clientRect->right - clientRect->left),
                   std::max(1, clientRect->bottom - clientRect->top)};
  SDL_SetWindowMouseRect(g_window, &r);
}

void SdlApplyTitle() {
  if (g_window) SDL_SetWindowTitle(g_window, S().title.c_str());
}

void SdlApplyWindowMode() {
  if (!g_window) return;
  State& s = S();
  ForgetXServerWindowSize();
  SDL_SetWindowFullscreen(g_window, s.windowed ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  SDL_SetWindowResizable(g_window, s.resizable ? SDL_TRUE : SDL_FALSE);
  if (s.windowed) SDL_SetWindowSize(g_window, WindowWidth(), WindowHeight());
}

}  // namespace kit
