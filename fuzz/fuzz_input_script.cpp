// Scripted input fuzz target: any text is refused or loaded whole; played
// into an open text entry, typing never grows the entry past its byte limit,
// never leaves a broken character in it, and the entry draws.
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/kit.h"
#include "platform/kit_input_for_tests.h"
#include "platform/kit_text_entry.h"
#include "platform/utf8.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool started = [] {
    SelectKitBackend(KitBackend::Headless);
    return InitKit() == 0;
  }();
  if (!started) __builtin_trap();
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!LoadKitInputScriptText(text, nullptr)) return 0;
  constexpr int kMaxBytes = 24;
  const int32_t entry = CreateTextEntry(kMaxBytes, 1);
  ActivateTextEntry(entry);
  for (int frame = 0; frame < 16; ++frame) {
    SampleKitInput();
    const std::string typed = TextEntryString(entry);
    if (typed.size() > static_cast<size_t>(kMaxBytes) || !utf8::IsWellFormed(typed)) __builtin_trap();
    for (unsigned char c : typed)
      if (c < 0x20 || c == 0x7F) __builtin_trap();
  }
  DrawImeText(0, 0, entry, 1);
  DeleteTextEntry(entry);
  // The next input starts from frame 1 with nothing held. Only the input
  // half starts again: a whole kit restart per input (the mixer and the back
  // screen made anew) held the target to about 440 inputs a second.
  ResetKitInput();
  return 0;
}
