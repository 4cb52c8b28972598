// Processor feature detection through CPUID and the switch to the portable
// code.
#include "crypto/cores/cpu.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace ruv::cores {
namespace {

struct Features {
  bool aes = false;
  bool sha = false;
};

Features detect() noexcept {
  Features f;
#if defined(__x86_64__) || defined(__i386__)
  unsigned a = 0, b = 0, c = 0, d = 0;
  // Without leaf 1 both flags stay false, which selects the portable code, as on other processors.
  if (__get_cpuid(1, &a, &b, &c, &d) == 0) return f;
  const bool ssse3 = c & (1u << 9);
  const bool sse41 = c & (1u << 19);
  f.aes = sse41 && (c & (1u << 25));
  unsigned b7 = 0;
  // This call overwrites c, so the SSSE3 and SSE4.1 bits of leaf 1 must be taken out before it.
  if (__get_cpuid_count(7, 0, &a, &b7, &c, &d) != 0) f.sha = ssse3 && sse41 && (b7 & (1u << 29));
#endif
  return f;
}

const Features& features() noexcept {
  static const Features f = detect();
  return f;
}

bool portableFromEnvironment() noexcept {
  const char* value = std::getenv("ZT_CRYPTO_PORTABLE");
  return value != nullptr && *value != '\0' && std::strcmp(value, "0") != 0;
}

// The environment is read at the first call, even one from setPortableOnly(), whose store then
// replaces that value.
std::atomic<bool>& portableFlag() noexcept {
  static std::atomic<bool> flag{portableFromEnvironment()};
  return flag;
}

}  // namespace

bool processorHasAes() noexcept { return features().aes; }
bool processorHasSha() noexcept { return features().sha; }

// The feature test comes first, so without the instructions the flag is not even consulted.
// Relaxed order is enough because the flag publishes no other data.
bool useAesInstructions() noexcept { return features().aes && !portableFlag().load(std::memory_order_relaxed); }
bool useShaInstructions() noexcept { return features().sha && !portableFlag().load(std::memory_order_relaxed); }

void setPortableOnly(bool portable) noexcept { portableFlag().store(portable); }
bool portableOnly() noexcept { return portableFlag().load(); }

}  // namespace ruv::cores
