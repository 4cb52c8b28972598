// Which of the processor's cipher and hash instructions the cores use.
//
// The AES core uses AESENC/AESDEC and the SHA-1 compression SHA1RNDS4 and its
// companions when the processor has them (asked once through CPUID), and
// their portable code otherwise. The portable code can be forced, for tests
// that run every case on both paths and for comparing the two: through the
// environment variable ZT_CRYPTO_PORTABLE (any value but "" or "0"), read the
// first time a core asks, or through setPortableOnly(). A cipher core takes
// its path when it is keyed and keeps it until it is keyed again.
#pragma once

namespace ruv::cores {

// Whether the processor has the AES instructions (with SSE4.1) and the SHA
// instructions (with SSSE3 and SSE4.1), whatever setPortableOnly() says.
bool processorHasAes() noexcept;
bool processorHasSha() noexcept;

// Whether the cores use them now: present and the portable code not forced.
bool useAesInstructions() noexcept;
bool useShaInstructions() noexcept;

// Forces the portable code (true) or allows the instructions again (false),
// for the whole process; thread-safe. Affects cipher cores keyed afterwards
// and every SHA-1 block compressed afterwards.
void setPortableOnly(bool portable) noexcept;
bool portableOnly() noexcept;

}  // namespace ruv::cores
