#include <cstring>
#include <memory>

#include "messages/catalogue_table.h"
#include "messages/messages.h"
#include "platform/utf8.h"

std::atomic<int> MessageLanguage{1};

namespace {

constexpr int kRingSize = 30;
constexpr char kErrorString[] = "<ERROR STRING>";

// The results of TranslateText. Each thread has its own ring, so the download
// worker never hands out a slot the main thread is still using. Every slot is
// large enough for the longest text and is never reallocated: a caller that
// keeps a result too long reads a later text, never freed memory.
struct ResultRing {
  std::unique_ptr<char[]> storage;
  int position = 0;
};
thread_local ResultRing t_ring;

size_t SlotBytes() { return kCatalogueLongestText + 1; }

const char* ShownText(const char* key) {
  const CatalogueRow* row = FindCatalogueRow(key);
  if (!row) return nullptr;
  switch (MessageLanguage.load(std::memory_order_relaxed)) {
    case 0: return row->japanese;
    case 1: return row->english;
    default: return nullptr;
  }
}

}  // namespace

const CatalogueRow* FindCatalogueRow(const char* key) {
  if (!key) return nullptr;
  size_t lo = 0, hi = kCatalogueRowCount;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    int c = std::strcmp(kCatalogueRows[mid].key, key);
    if (c == 0) return &kCatalogueRows[mid];
    if (c < 0) lo = mid + 1;
    else hi = mid;
  }
  return nullptr;
}

const char* TranslateText(const char* key) {
  const char* text = ShownText(key);
  if (!text) return kErrorString;
  ResultRing& ring = t_ring;
  if (!ring.storage) ring.storage = std::make_unique<char[]>(SlotBytes() * kRingSize);
  ring.position = (ring.position + 1) % kRingSize;
  char* slot = ring.storage.get() + SlotBytes() * ring.position;
  std::memcpy(slot, text, std::strlen(text) + 1);
  return slot;
}

std::u16string TranslateTextWide(const char* key) {
  const char* text = ShownText(key);
  return text ? utf8::ToUtf16(text) : std::u16string(u"<ERROR STRING>");
}
