// Key schedule and self test of the Serpent cipher component.
#include "crypto/components/serpent_component.h"

#include <iterator>

namespace ciphers {

// Hands the key to the Serpent core with its size still in bits and without padding it first, and
// checks the cipher with one fixed vector for each of the key sizes 128, 192 and 256 bits.
void TSerpentComponent::ExpandKey(const std::uint8_t* key, std::uint32_t sizeBits) {
  core_.setKey(key, sizeBits);
}

bool TSerpentComponent::SelfTest() {
  static const TSelfTestVector kVectors[] = {
      {128, "FFEEDDCCBBAA99887766554433221100", "1032547698BADCFEEFCDAB8967452301", "D5BAA00A4BB9D8A7C981C8DC90D89D92"},
      {192, "8899AABBCCDDEEFFFFEEDDCCBBAA99887766554433221100", "1032547698BADCFEEFCDAB8967452301", "DA860842B720802BF404A4C71034879A"},
      {256, "00112233445566778899AABBCCDDEEFFFFEEDDCCBBAA99887766554433221100", "1032547698BADCFEEFCDAB8967452301", "93DF9A3CAFE387BD999EEBE393A17FCA"},
  };
  TSerpentComponent component;
  // Each row's key has sizeBits / 4 hex digits, 48 for 192 bits.
  return RunBlockSelfTest(component, kVectors, std::size(kVectors));
}

}  // namespace ciphers
