// The hash side of the cipher components: the base THashComponent and its
// exception. Program code turns a pass phrase into a cipher key with the one
// concrete hash, TSHA1Component (sha1_component.h).
//
// Calling order: StartHash(); any number of HashBuffer()/UpdateFromString();
// FinishHash(), which delivers the digest once and leaves the component idle.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace ciphers {

// Raised with "Hash not initialized" when data or a digest is asked for
// without a started hash.
class EHashComponent : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class THashComponent {
 public:
  THashComponent() = default;
  virtual ~THashComponent() = default;
  THashComponent(const THashComponent&) = delete;
  THashComponent& operator=(const THashComponent&) = delete;

  // Algorithm number, name and digest size in bits (-1, "" and -1 here).
  virtual std::int32_t GetAlgorithmId() const { return -1; }
  virtual std::string GetAlgorithmName() const { return {}; }
  virtual std::int32_t GetHashSizeBits() const { return -1; }
  virtual bool RunSelfTest() const { return false; }

  // The published properties.
  std::int32_t Id() const { return GetAlgorithmId(); }
  std::string Algorithm() const { return GetAlgorithmName(); }
  std::int32_t HashSize() const { return GetHashSizeBits(); }

  // True between StartHash() and the next WipeState() or FinishHash().
  bool Initialized() const { return initialized_; }

  // Starts a new message (a running one is dropped).
  virtual void StartHash() {}
  // Writes GetHashSizeBits() / 8 bytes to digest, never more, then wipes.
  virtual void FinishHash(void* digest) { (void)digest; }
  // Clears all state and leaves the component idle.
  virtual void WipeState() {}
  // Adds size bytes to the message.
  virtual void HashBuffer(const void* buffer, std::uint32_t size) { (void)buffer, (void)size; }

  // HashBuffer() over the bytes of s.
  void UpdateFromString(const std::string& s) { HashBuffer(s.data(), std::uint32_t(s.size())); }

 protected:
  void SetInitialized(bool value) { initialized_ = value; }

 private:
  bool initialized_ = false;
};

}  // namespace ciphers
