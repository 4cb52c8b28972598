// Key schedule and self test of the Rijndael cipher component.
#include "crypto/components/rijndael_component.h"

#include <cstring>
#include <iterator>

#include "crypto/cores/wipe.h"

namespace ciphers {

// Copies the key into a zeroed 32-byte buffer, hands the core one of the three AES key lengths and
// wipes the copy, with one test vector for each length.
void TRijndaelComponent::ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) {
  const std::uint32_t size = sizeBits / 8;
  std::uint8_t padded[32] = {};
  std::memcpy(padded, key, size);
  // A 40-bit key has size 5, so the core gets 16 bytes: the 5 key bytes and 11 zeros.
  core_.setKey(padded, size <= 16 ? 16 : size <= 24 ? 24 : 32);
  ruv::cores::wipeBytes(padded, sizeof padded);
}

bool TRijndaelComponent::SelfTest() {
  static const TSelfTestVector kVectors[] = {
      {128, "00010203050607080A0B0C0D0F101112", "506812A45F08C889B97F5980038B8359", "D8F532538289EF7D06B506A4FD5BE9C9"},
      {192, "A0A1A2A3A5A6A7A8AAABACADAFB0B1B2B4B5B6B7B9BABBBC", "4F1C769D1E5B0552C7ECA84DEA26A549", "F3847210D5391E2360608E5ACB560581"},
      {256, "00010203050607080A0B0C0D0F10111214151617191A1B1C1E1F202123242526", "5E25CA78F0DE55802524D38DA3FE4456", "E8B72B4E8BE243438C9FFF1F0E205872"},
  };
  TRijndaelComponent component;
  return RunBlockSelfTest(component, kVectors, std::size(kVectors));
}

}  // namespace ciphers
