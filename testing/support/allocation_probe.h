// The largest single heap request a piece of code makes, for tests that
// prove a reader of outside bytes allocates no more than its input warrants.
// Every heap request of the process (Qt's included) passes through malloc,
// so allocations are seen wherever they are made: under AddressSanitizer
// through its allocation hook, else by wrapping the C library's malloc.
//
// Include this header in exactly one source file of a test program (it
// defines malloc there), then:
//   AllocationProbe probe;  ...code...;  probe.largest()
#pragma once

#include <atomic>
#include <cstddef>

namespace allocation_probe_detail {
inline std::atomic<bool> tracking{false};
inline std::atomic<size_t> largest{0};
inline void note(size_t size) {
  if (!tracking.load(std::memory_order_relaxed)) return;
  size_t seen = largest.load(std::memory_order_relaxed);
  while (size > seen && !largest.compare_exchange_weak(seen, size)) {
  }
}
}  // namespace allocation_probe_detail

#if defined(__SANITIZE_ADDRESS__)
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, size_t),
                                                         void (*freeHook)(const volatile void*));
namespace allocation_probe_detail {
inline void sanitizerMalloc(const volatile void*, size_t size) { note(size); }
inline void sanitizerFree(const volatile void*) {}
inline const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(sanitizerMalloc, sanitizerFree);
}  // namespace allocation_probe_detail
#else
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* malloc(size_t size) {
  allocation_probe_detail::note(size);
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  allocation_probe_detail::note(count * size);
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  allocation_probe_detail::note(size);
  return __libc_realloc(pointer, size);
}
}
#endif

// Measures from construction to destruction (one probe at a time).
class AllocationProbe {
 public:
  AllocationProbe() {
    allocation_probe_detail::largest = 0;
    allocation_probe_detail::tracking = true;
  }
  ~AllocationProbe() { allocation_probe_detail::tracking = false; }
  AllocationProbe(const AllocationProbe&) = delete;
  AllocationProbe& operator=(const AllocationProbe&) = delete;

  // The largest single request so far.
  size_t largest() const { return allocation_probe_detail::largest.load(); }
};
