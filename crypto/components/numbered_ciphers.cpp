// The shared cipher numbers and pass-phrase keying (see numbered_ciphers.h).
#include "crypto/components/numbered_ciphers.h"

#include <algorithm>
#include <cstring>

#include "crypto/components/blowfish_component.h"
#include "crypto/components/des_components.h"
#include "crypto/components/rc2_component.h"
#include "crypto/components/rc4_component.h"
#include "crypto/components/rc5_component.h"
#include "crypto/components/rc6_component.h"
#include "crypto/components/rijndael_component.h"
#include "crypto/components/serpent_component.h"
#include "crypto/components/sha1_component.h"
#include "crypto/components/twofish_component.h"

namespace ciphers {

// Creates ciphers by number and keys them from a pass phrase. PassPhraseKeyBuffer fills the buffer
// with which KeyWithCheckBlock keys the cipher and makes the check block. The numbers differ from
// the components' own Id(): Rijndael is 3 here but 9 there. Other numbers give null, which callers
// must test.
std::unique_ptr<TCipherComponent> NewNumberedCipher(std::int32_t number) {
  switch (number) {
    case 1: return std::make_unique<TTwofishComponent>();
    case 2: return std::make_unique<TBlowfishComponent>();
    case 3: return std::make_unique<TRijndaelComponent>();
    case 4: return std::make_unique<TDESComponent>();
    case 5: return std::make_unique<TTripleDESComponent>();
    case 6: return std::make_unique<TRC2Component>();
    case 7: return std::make_unique<TRC4Component>();
    case 8: return std::make_unique<TRC5Component>();
    case 9: return std::make_unique<TRC6Component>();
    case 10: return std::make_unique<TSerpentComponent>();
    default: return nullptr;
  }
}

std::uint32_t NumberedCipherKeyBits(const TCipherComponent& cipher) {
  return static_cast<std::uint32_t>(std::min(cipher.GetMaxKeySize(), 256));
}

void PassPhraseKeyBuffer(const void* phrase, std::uint32_t size, std::uint8_t* buffer) {
  // The fill comes first because the 20-byte SHA-1 digest overwrites only the start.
  std::memset(buffer, 0xFF, kPassPhraseKeySize);
  TSHA1Component sha1;
  sha1.StartHash();
  sha1.HashBuffer(phrase, size);
  sha1.FinishHash(buffer);
}

void KeyWithCheckBlock(TCipherComponent& cipher, const std::uint8_t* keyBuffer, std::uint8_t* check) {
  cipher.InitKeyAndVector(keyBuffer, NumberedCipherKeyBits(cipher), nullptr);
  // Keying is already done, so check may be the key buffer itself, and memmove permits the
  // overlap.
  std::memmove(check, keyBuffer, kPassPhraseKeySize);
  cipher.EncryptData(check, check, kPassPhraseKeySize);
  // Data enciphered next starts from the initial chain, not from the end of the check block.
  cipher.ResetChain();
}

}  // namespace ciphers
