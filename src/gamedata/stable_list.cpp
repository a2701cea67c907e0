#include "gamedata/stable_list.h"

#include <sys/mman.h>

#include <map>
#include <mutex>
#include <new>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define CHUNKS_FROM_HEAP 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define CHUNKS_FROM_HEAP 1
#endif

#if defined(CHUNKS_FROM_HEAP)

// Under the address checker every chunk is an ordinary allocation, so that a
// use of a freed chunk is caught.
void* AcquireChunk(size_t& size) { return ::operator new(size); }
void ReturnChunk(void* chunk, size_t) { ::operator delete(chunk); }

#else

namespace {

constexpr size_t kPooledFrom = size_t(64) << 10;  // smaller chunks come from the heap
constexpr size_t kPageRound = size_t(64) << 10;
constexpr size_t kHugePage = size_t(2) << 20;
// Freed chunks kept for reuse at most; the rest goes back to the system.
constexpr size_t kPoolLimit = size_t(512) << 20;

// Chunks smaller than a huge page are cut from slabs of huge pages, so that
// even a list of a few hundred kilobytes costs few page faults.
constexpr size_t kSlabSize = size_t(32) << 20;

struct ChunkPool {
  std::mutex lock;
  std::multimap<size_t, void*> free;  // by size
  size_t bytes = 0;
  char* slab = nullptr;  // the rest of the current slab
  size_t slabLeft = 0;
};

ChunkPool& Pool() {
  static ChunkPool* pool = new ChunkPool();  // never destroyed: lists may outlive static destruction
  return *pool;
}

size_t RoundUp(size_t n, size_t to) { return (n + to - 1) / to * to; }

void* MapChunk(size_t size) {
  // Aligned to a huge page so that the system can back it with huge pages.
  void* raw = ::mmap(nullptr, size + kHugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) throw std::bad_alloc();
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = RoundUp(start, kHugePage);
  if (aligned > start) ::munmap(raw, aligned - start);
  const uintptr_t end = start + size + kHugePage;
  if (end > aligned + size) ::munmap(reinterpret_cast<void*>(aligned + size), end - (aligned + size));
  void* p = reinterpret_cast<void*>(aligned);
  ::madvise(p, size, MADV_HUGEPAGE);
  return p;
}

}  // namespace

void* AcquireChunk(size_t& size) {
  if (size < kPooledFrom) return ::operator new(size);
  size = RoundUp(size, size >= kHugePage ? kHugePage : kPageRound);
  ChunkPool& pool = Pool();
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    // A pooled chunk serves when it is not more than twice the size asked for.
    auto it = pool.free.lower_bound(size);
    if (it != pool.free.end() && it->first <= size * 2) {
      size = it->first;
      void* p = it->second;
      pool.bytes -= size;
      pool.free.erase(it);
      return p;
    }
    if (size < kHugePage) {
      if (pool.slabLeft < size) {
        // The rest of the old slab stays mapped but untouched.
        pool.slab = static_cast<char*>(MapChunk(kSlabSize));
        pool.slabLeft = kSlabSize;
      }
      void* p = pool.slab;
      pool.slab += size;
      pool.slabLeft -= size;
      return p;
    }
  }
  return MapChunk(size);
}

void ReturnChunk(void* chunk, size_t size) {
  if (size < kPooledFrom) {
    ::operator delete(chunk);
    return;
  }
  ChunkPool& pool = Pool();
  {
    std::lock_guard<std::mutex> guard(pool.lock);
    if (pool.bytes + size <= kPoolLimit) {
      // Last in, first out among chunks of a size: the one given back last is
      // the one most likely still in the cache.
      pool.free.emplace_hint(pool.free.lower_bound(size), size, chunk);
      pool.bytes += size;
      return;
    }
  }
  ::munmap(chunk, size);
}

#endif

// The macros above end with this file, which may be compiled with others.
#undef CHUNKS_FROM_HEAP
