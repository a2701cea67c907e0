/*
 * Drives the real side window through SDL: a window, a software renderer and a streaming texture
 * kept from one picture to the next. Incoming SDL events are sorted by window id, and those that
 * matter wait in g_pending until they are taken. The game window's place, focus and desktop file
 * opening are handled here as well.
 */
#include <SDL.h>

#include <cstdio>
#include <string>

#include "platform/kit_side_window_sdl.h"
#include "platform/kit_state.h"

namespace kit {

namespace {

SDL_Window* g_sideWindow = nullptr;
SDL_Renderer* g_sideRenderer = nullptr;
SDL_Texture* g_sideTexture = nullptr;
int g_sideTextureW = 0, g_sideTextureH = 0;
KitSideWindowEvents g_pending;

void DropTexture() {
  if (g_sideTexture) SDL_DestroyTexture(g_sideTexture);
  g_sideTexture = nullptr;
  g_sideTextureW = g_sideTextureH = 0;
}

}  // namespace

bool SdlOpenSideWindow(const char* title, int x, int y, int w, int h) {
  // An open window keeps its renderer, texture and waiting events; just its place and size change.
  if (g_sideWindow) {
    SDL_SetWindowPosition(g_sideWindow, x, y);
    SDL_SetWindowSize(g_sideWindow, w, h);
    return true;
  }
  g_sideWindow = SDL_CreateWindow(title, x, y, w, h, SDL_WINDOW_SHOWN | SDL_WINDOW_UTILITY);
  if (!g_sideWindow) return false;
  g_sideRenderer = SDL_CreateRenderer(g_sideWindow, -1, SDL_RENDERER_SOFTWARE);
  // A window without a renderer is not kept, so after a successful open both pointers are set, and
  // after a failed one both are null.
  if (!g_sideRenderer) {
    SDL_DestroyWindow(g_sideWindow);
    g_sideWindow = nullptr;
    return false;
  }
  g_pending = KitSideWindowEvents{};
  return true;
}

void SdlCloseSideWindow() {
  // The texture goes first because SDL frees a renderer's textures along with it, which would
  // leave g_sideTexture dangling.
  DropTexture();
  if (g_sideRenderer) SDL_DestroyRenderer(g_sideRenderer);
  if (g_sideWindow) SDL_DestroyWindow(g_sideWindow);
  g_sideRenderer = nullptr;
  g_sideWindow = nullptr;
}

void SdlPresentSideWindow(const KitSurface& picture) {
  if (!g_sideRenderer || picture.width <= 0 || picture.height <= 0) return;
  // A texture's size is fixed when it is made, so a picture of another size, say 320 x 200 after
  // 320 x 240, needs a new one.
  if (!g_sideTexture || g_sideTextureW != picture.width || g_sideTextureH != picture.height) {
    DropTexture();
    g_sideTexture = SDL_CreateTexture(g_sideRenderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      picture.width, picture.height);
    if (!g_sideTexture) return;
    g_sideTextureW = picture.width;
    g_sideTextureH = picture.height;
  }
  // SDL wants the row length in bytes while stride counts pixels of 4 bytes: a stride of 320
  // becomes 1280.
  SDL_UpdateTexture(g_sideTexture, nullptr, picture.pixels, picture.stride * 4);
  SDL_RenderClear(g_sideRenderer);
  SDL_RenderCopy(g_sideRenderer, g_sideTexture, nullptr, nullptr);
  SDL_RenderPresent(g_sideRenderer);
}

void SdlTakeSideWindowEvents(KitSideWindowEvents* into) {
  // Fields are written only for what happened, so events already waiting in `into` survive the
  // merge.
  if (g_pending.closeAsked) into->closeAsked = true;
  if (g_pending.clicked) {
    into->clicked = true;
    into->clickX = g_pending.clickX;
    into->clickY = g_pending.clickY;
  }
  g_pending = KitSideWindowEvents{};
}

bool SdlMainWindowRect(KitRect* out) {
  SDL_Window* main = SdlMainWindow();
  if (!main) return false;
  int x = 0, y = 0, w = 0, h = 0;
  SDL_GetWindowPosition(main, &x, &y);
  SDL_GetWindowSize(main, &w, &h);
  *out = KitRect{x, y, x + w, y + h};
  return true;
}

void SdlFocusMainWindow() {
  if (SDL_Window* main = SdlMainWindow()) SDL_RaiseWindow(main);
}

void SdlOpenWithDesktop(const char* path) {
  const std::string url = std::string("file://") + path;
  if (SDL_OpenURL(url.c_str()) != 0) std::fprintf(stderr, "vesk-game: cannot open %s: %s\n", path, SDL_GetError());
}

bool SdlSideWindowEvent(const SDL_Event& e) {
  if (!g_sideWindow) return false;
  const Uint32 id = SDL_GetWindowID(g_sideWindow);
  if (e.type == SDL_WINDOWEVENT && e.window.windowID == id) {
    // The request is only noted; the window stays until SdlCloseSideWindow is called.
    if (e.window.event == SDL_WINDOWEVENT_CLOSE) g_pending.closeAsked = true;
    // The side window belongs to the game: while it has the focus the game
    // counts as active, so that a game that pauses in the background still
    // answers the window's button.
    if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) S().active = true;
    if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) S().active = false;
    return true;
  }
  if (e.type == SDL_MOUSEBUTTONDOWN && e.button.windowID == id) {
    if (e.button.button == SDL_BUTTON_LEFT) {
      g_pending.clicked = true;
      g_pending.clickX = e.button.x;
      g_pending.clickY = e.button.y;
    }
    // Presses of the other buttons are taken too, so that they do not reach the game as its own.
    return true;
  }
  // Motion events can be read through e.button here because SDL lays out type, timestamp and
  // windowID alike in both.
  if ((e.type == SDL_MOUSEBUTTONUP || e.type == SDL_MOUSEMOTION) && e.button.windowID == id) return true;
  if ((e.type == SDL_KEYDOWN || e.type == SDL_KEYUP) && e.key.windowID == id) return true;
  return false;
}

}  // namespace kit
