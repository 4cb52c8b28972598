// Key setup, chaining modes, text and stream operations shared by every
// cipher component. The mode arithmetic follows the stored-file format of the
// program's encrypted files: no padding, a tail shorter than a block is
// ciphered with one extra encipherment of the chain value (the chain keeps
// that value), and the chain carries over from call to call.
#include "crypto/components/cipher_component.h"

#include <algorithm>
#include <cstring>
#include <istream>
#include <ostream>

#include "crypto/components/base64.h"
#include "crypto/cores/bytes.h"
#include "crypto/cores/chaining.h"
#include "crypto/cores/wipe.h"

namespace ciphers {
namespace {

const char kInvalidKeySize[] = "Invalid key size";
const char kNotInitialized[] = "Cipher not initialized";

const std::uint8_t* bytesOf(const void* p) { return static_cast<const std::uint8_t*>(p); }
std::uint8_t* bytesOf(void* p) { return static_cast<std::uint8_t*>(p); }

// The text operations: the bytes of s ciphered and written as Base64 text, and
// Base64 text decoded and deciphered in place.
template <typename Cipher>
std::string encipherToBase64(const std::string& s, const Cipher& encipher) {
  std::string enciphered(s.size(), '\0');
  encipher(s.data(), enciphered.data(), std::uint32_t(s.size()));
  return EncodeBase64String(enciphered);
}

template <typename Cipher>
std::string decipherFromBase64(const std::string& s, const Cipher& decipher) {
  std::string result = DecodeBase64String(s);
  decipher(result.data(), result.data(), std::uint32_t(result.size()));
  return result;
}

}  // namespace

// ---------------------------------------------------------------- TCipherComponent

void TCipherComponent::BeginKeySetup(std::uint32_t sizeBits) {
  // WipeKey is virtual, so for a block cipher this also clears the old key schedule, vector and
  // chain before the new size is even checked.
  if (initialized_) WipeKey();
  // A size below one whole byte would give no key bytes at all.
  const std::int32_t maximum = QueryMaxKeySize();
  // With a maximum of 448, 12 passes while 9 and 452 fail. A negative maximum is refused before
  // the cast, which would turn -1 into 4294967295 and let large sizes through.
  if (sizeBits < 8 || sizeBits % 4 != 0 || maximum < 0 || sizeBits > std::uint32_t(maximum)) {
    WipeKey();
    throw ECipherComponent(kInvalidKeySize);
  }
  // Set before any key is expanded, because ResetChain at the end of the block cipher setup checks
  // this flag; a setup step that fails later has to call WipeKey again.
  initialized_ = true;
}

void TCipherComponent::InitKeyAndVector(const void*, std::uint32_t sizeBits, const void*) { BeginKeySetup(sizeBits); }

void TCipherComponent::WipeKey() { initialized_ = false; }

void TCipherComponent::EncryptData(const void*, void*, std::uint32_t) {}

void TCipherComponent::DecryptData(const void*, void*, std::uint32_t) {}

std::string TCipherComponent::EncryptText(const std::string& s) {
  return encipherToBase64(s, [this](const void* in, void* out, std::uint32_t size) {
    EncryptData(in, out, size);
  });
}

std::string TCipherComponent::DecryptText(const std::string& s) {
  return decipherFromBase64(s, [this](const void* in, void* out, std::uint32_t size) {
    DecryptData(in, out, size);
  });
}

std::uint32_t TCipherComponent::CipherStream(std::istream& source, std::ostream& dest, std::uint32_t size,
                                             bool encrypt) {
  // One buffer serves for reading, ciphering in place and writing. Its 8192 bytes are a multiple
  // of both block sizes (8 and 16), so as long as reads come back full, only the last chunk can
  // have a tail, and a block cipher's result equals one call over the whole data.
  std::uint8_t buffer[kStreamChunkSize];
  std::uint32_t total = 0;
  auto chunk = [&](std::uint32_t wanted) {
    source.read(reinterpret_cast<char*>(buffer), wanted);
    // At the end of the source the count falls short; later passes then read, cipher and write 0
    // bytes, so the loop needs no early exit and total stays right.
    const auto count = std::uint32_t(source.gcount());
    total += count;
    if (encrypt)
      EncryptData(buffer, buffer, count);
    else
      DecryptData(buffer, buffer, count);
    dest.write(reinterpret_cast<const char*>(buffer), count);
  };
  for (std::uint32_t i = 0; i < size / kStreamChunkSize; ++i) chunk(kStreamChunkSize);
  if (size % kStreamChunkSize != 0) chunk(size % kStreamChunkSize);
  // When deciphering, the buffer still holds plain text here.
  ruv::cores::wipeBytes(buffer, sizeof buffer);
  return total;
}

std::uint32_t TCipherComponent::EncryptStream(std::istream& source, std::ostream& dest, std::uint32_t size) {
  return CipherStream(source, dest, size, true);
}

std::uint32_t TCipherComponent::DecryptStream(std::istream& source, std::ostream& dest, std::uint32_t size) {
  return CipherStream(source, dest, size, false);
}

// ---------------------------------------------------------------- TBlockCipherComponent

TBlockCipherComponent::TBlockCipherComponent() {
  std::memset(initVector_, 0xFF, sizeof initVector_);
  std::memset(chainValue_, 0xFF, sizeof chainValue_);
}

// WipeKey() is not called here: it needs WipeKeyMaterial(), and by now the derived class that
// implements it has already been destroyed.
TBlockCipherComponent::~TBlockCipherComponent() {
  // The concrete cipher's key material is wiped by its own members.
  ruv::cores::wipeBytes(initVector_, sizeof initVector_, 0xFF);
  ruv::cores::wipeBytes(chainValue_, sizeof chainValue_, 0xFF);
}

void TBlockCipherComponent::CheckInitialized() const {
  if (!Initialized()) throw EBlockCipherComponent(kNotInitialized);
}

void TBlockCipherComponent::InitKeyAndVector(const void* key, std::uint32_t sizeBits, const void* initVector) {
  BeginKeySetup(sizeBits);
  // The component already counts as initialised at this point, so without the wipe a throwing
  // ExpandKey would leave a half-made key that the later checks accept.
  try {
    ExpandKey(bytesOf(key), sizeBits);
  } catch (...) {
    WipeKey();
    throw;
  }
  const std::uint32_t n = BlockBytes();
  if (initVector) {
    std::memcpy(initVector_, initVector, n);
  } else {
    // Must follow ExpandKey, since the vector is made with the new key. It depends on nothing
    // else, so the same key gives the same vector every time.
    std::memset(initVector_, 0, n);
    EncipherBlock(initVector_, initVector_);
  }
  ResetChain();
}

// The arrays are wiped at their full 16 bytes, even if the cipher's block is 8. The base call
// comes last and clears the flag that CheckInitialized tests.
void TBlockCipherComponent::WipeKey() {
  WipeKeyMaterial();
  ruv::cores::wipeBytes(initVector_, sizeof initVector_, 0xFF);
  ruv::cores::wipeBytes(chainValue_, sizeof chainValue_, 0xFF);
  TCipherComponent::WipeKey();
}

void TBlockCipherComponent::ResetChain() {
  CheckInitialized();
  std::memcpy(chainValue_, initVector_, BlockBytes());
}

void TBlockCipherComponent::SetInitVector(const void* value) {
  CheckInitialized();
  std::memcpy(initVector_, value, BlockBytes());
  ResetChain();
}

void TBlockCipherComponent::GetChainVector(void* value) const {
  CheckInitialized();
  std::memcpy(value, chainValue_, BlockBytes());
}

void TBlockCipherComponent::EncryptBlock(const void* in, void* out) const {
  CheckInitialized();
  EncipherBlock(bytesOf(in), bytesOf(out));
}

void TBlockCipherComponent::DecryptBlock(const void* in, void* out) const {
  CheckInitialized();
  DecipherBlock(bytesOf(in), bytesOf(out));
}

void TBlockCipherComponent::EncryptData(const void* in, void* out, std::uint32_t size) {
  // The key check is left to the mode methods. There is no default case, so a new mode needs a
  // case here and in DecryptData, or the call returns with out unchanged.
  switch (cipherMode_) {
    case cmCBC: return EncryptCBCMode(in, out, size);
    case cmCFB8bit: return EncryptCFB8Mode(in, out, size);
    case cmCFBblock: return EncryptCFBBlockMode(in, out, size);
    case cmOFB: return EncryptOFBMode(in, out, size);
    case cmCTR: return EncryptCTRMode(in, out, size);
  }
}

void TBlockCipherComponent::DecryptData(const void* in, void* out, std::uint32_t size) {
  switch (cipherMode_) {
    case cmCBC: return DecryptCBCMode(in, out, size);
    case cmCFB8bit: return DecryptCFB8Mode(in, out, size);
    case cmCFBblock: return DecryptCFBBlockMode(in, out, size);
    case cmOFB: return DecryptOFBMode(in, out, size);
    case cmCTR: return DecryptCTRMode(in, out, size);
  }
}

std::string TBlockCipherComponent::EncryptText(const std::string& s) {
  return encipherToBase64(s, [this](const void* in, void* out, std::uint32_t size) {
    EncryptCFB8Mode(in, out, size);
  });
}

std::string TBlockCipherComponent::DecryptText(const std::string& s) {
  return decipherFromBase64(s, [this](const void* in, void* out, std::uint32_t size) {
    DecryptCFB8Mode(in, out, size);
  });
}

// The tail rule of CBC, CFB-block and OFB: CV := E(CV), the tail is XORed with
// it, and the chain keeps that value.
void TBlockCipherComponent::KeyStreamTail(const std::uint8_t* in, std::uint8_t* out, std::uint32_t count) {
  // Without this return, data of whole blocks or of size 0 would still move the chain on by one
  // encipherment, and a following call would no longer join up with it.
  if (count == 0) return;
  EncipherBlock(chainValue_, chainValue_);
  ruv::cores::xorBytes(in, chainValue_, out, count);
}

void TBlockCipherComponent::EncipherChain(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                                          std::uint32_t count) const {
  const std::uint32_t n = BlockBytes();
  const auto encipher = [this](const std::uint8_t* from, std::uint8_t* to) { EncipherBlock(from, to); };
  ruv::cores::cbcEncryptBlocks(encipher, chain, n, in, out, std::size_t(count) * n);
}

void TBlockCipherComponent::DecipherChain(std::uint8_t* chain, const std::uint8_t* in, std::uint8_t* out,
                                          std::uint32_t count) const {
  const std::uint32_t n = BlockBytes();
  // CBC deciphering of whole blocks is the one place in the modes that needs DecipherBlock; the
  // others, and every tail, run the cipher forwards in both directions.
  const auto decipher = [this](const std::uint8_t* from, std::uint8_t* to) { DecipherBlock(from, to); };
  ruv::cores::cbcDecryptBlocks(decipher, chain, n, in, out, std::size_t(count) * n);
}

void TBlockCipherComponent::EncipherBlocks(const std::uint8_t* in, std::uint8_t* out, std::uint32_t count) const {
  const std::uint32_t n = BlockBytes();
  for (std::uint32_t i = 0; i < count; ++i) EncipherBlock(in + i * n, out + i * n);
}

void TBlockCipherComponent::EncryptCBCMode(const void* inData, void* outData, std::uint32_t size) {
  CheckInitialized();
  const std::uint8_t* in = bytesOf(inData);
  std::uint8_t* out = bytesOf(outData);
  const std::uint32_t n = BlockBytes();
  // For 20 bytes and 16-byte blocks, done is 20 / 16 * 16 = 16: one block goes through the chain
  // and 4 bytes are left for the tail.
  const std::uint32_t done = size / n * n;
  EncipherChain(chainValue_, in, out, size / n);
  KeyStreamTail(in + done, out + done, size - done);
}

void TBlockCipherComponent::DecryptCBCMode(const void* inData, void* outData, std::uint32_t size) {
  CheckInitialized();
  const std::uint8_t* in = bytesOf(inData);
  std::uint8_t* out = bytesOf(outData);
  const std::uint32_t n = BlockBytes();
  const std::uint32_t done = size / n * n;
  DecipherChain(chainValue_, in, out, size / n);
  // After the whole blocks the chain holds the last cipher block, as it does when enciphering, so
  // the tail gets the same key stream and the XOR undoes itself.
  KeyStreamTail(in + done, out + done, size - done);
}

// CFB-block and OFB: per whole block CV := E(CV) and out := in xor CV; CFB
// then puts the cipher block into the chain (the input when deciphering, read
// before the output overwrites it), OFB keeps the key stream.
void TBlockCipherComponent::FeedbackMode(const std::uint8_t* in, std::uint8_t* out, std::uint32_t size,
                                         Feedback feedback) {
  CheckInitialized();
  const std::uint32_t n = BlockBytes();
  std::uint8_t saved[kMaxBlockBytes];
  std::uint32_t done = 0;
  for (; done + n <= size; done += n) {
    std::memcpy(saved, in + done, n);
    EncipherBlock(chainValue_, chainValue_);
    ruv::cores::xorBytes(saved, chainValue_, out + done, n);
    if (feedback == Feedback::kCipherTextOut)
      std::memcpy(chainValue_, out + done, n);
    else if (feedback == Feedback::kCipherTextIn)
      std::memcpy(chainValue_, saved, n);
  }
  // Holds the last whole input block, which is plain text when enciphering.
  ruv::cores::wipeBytes(saved, sizeof saved);
  KeyStreamTail(in + done, out + done, size - done);
}

void TBlockCipherComponent::EncryptCFBBlockMode(const void* in, void* out, std::uint32_t size) {
  FeedbackMode(bytesOf(in), bytesOf(out), size, Feedback::kCipherTextOut);
}

void TBlockCipherComponent::DecryptCFBBlockMode(const void* in, void* out, std::uint32_t size) {
  FeedbackMode(bytesOf(in), bytesOf(out), size, Feedback::kCipherTextIn);
}

// Both OFB directions pass the same feedback, since the chain never depends on the data;
// enciphering twice from the same chain value gives the input back.
void TBlockCipherComponent::EncryptOFBMode(const void* in, void* out, std::uint32_t size) {
  FeedbackMode(bytesOf(in), bytesOf(out), size, Feedback::kKeyStream);
}

void TBlockCipherComponent::DecryptOFBMode(const void* in, void* out, std::uint32_t size) {
  FeedbackMode(bytesOf(in), bytesOf(out), size, Feedback::kKeyStream);
}

// The chain value is one big-endian counter; all $FF bytes wrap to zero. The
// key stream is made for up to eight counter values at a time.
void TBlockCipherComponent::CTR(const std::uint8_t* in, std::uint8_t* out, std::uint32_t size) {
  CheckInitialized();
  constexpr std::uint32_t kRun = 8;
  const std::uint32_t n = BlockBytes();
  std::uint8_t counters[kRun * kMaxBlockBytes];
  std::uint8_t keyStream[kRun * kMaxBlockBytes];
  for (std::uint32_t done = 0; done < size;) {
    // Rounds up, so a part block gets a counter too: 200 bytes with 16-byte blocks need 13, taken
    // as 8 and then 5.
    const std::uint32_t blocks = std::min<std::uint32_t>(kRun, (size - done + n - 1) / n);
    for (std::uint32_t b = 0; b < blocks; ++b) {
      std::memcpy(counters + b * n, chainValue_, n);
      // Counts up from the last byte and goes on to the left only while a byte wraps to 0, so 00
      // FF becomes 01 00. The test comes before the decrement, so index 0 is still handled and the
      // unsigned i is never used past it.
      for (std::uint32_t i = n; i-- > 0;)
        if (++chainValue_[i] != 0) break;
    }
    EncipherBlocks(counters, keyStream, blocks);
    // A part block uses only the front of its key stream. The counter has moved on a whole step,
    // so the next call starts with a fresh block and does not use the rest.
    const std::uint32_t count = std::min(size - done, blocks * n);
    ruv::cores::xorBytes(in + done, keyStream, out + done, count);
    done += count;
  }
  ruv::cores::wipeBytes(counters, sizeof counters);
  // Key stream XORed with the cipher text would give the plain text back.
  ruv::cores::wipeBytes(keyStream, sizeof keyStream);
}

void TBlockCipherComponent::EncryptCTRMode(const void* in, void* out, std::uint32_t size) {
  CTR(bytesOf(in), bytesOf(out), size);
}

void TBlockCipherComponent::DecryptCTRMode(const void* in, void* out, std::uint32_t size) {
  CTR(bytesOf(in), bytesOf(out), size);
}

void TBlockCipherComponent::CFB8(const std::uint8_t* in, std::uint8_t* out, std::uint32_t size, bool encrypt) {
  CheckInitialized();
  const auto encipher = [this](const std::uint8_t* from, std::uint8_t* to) { EncipherBlock(from, to); };
  // The register core runs EncipherBlock in both directions and takes a flag that is true for
  // deciphering, hence !encrypt; the cipher text is what enters the register either way.
  ruv::cores::shiftRegisterCrypt(encipher, chainValue_, BlockBytes(), in, out, size, !encrypt,
                                 ruv::cores::ShiftFeed::kCipherText);
}

void TBlockCipherComponent::EncryptCFB8Mode(const void* in, void* out, std::uint32_t size) {
  CFB8(bytesOf(in), bytesOf(out), size, true);
}

void TBlockCipherComponent::DecryptCFB8Mode(const void* in, void* out, std::uint32_t size) {
  CFB8(bytesOf(in), bytesOf(out), size, false);
}

}  // namespace ciphers
