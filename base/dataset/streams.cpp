// The layer's streams; see streams.h.
#include "base/dataset/streams.h"

#include <algorithm>
#include <cstring>

// Builds whole-content reads and writes on the virtual calls of TStream, and implements those
// calls over a byte vector. ReadAll and WriteAll rewind first, so the caller's position is lost.
// In TMemoryStream the position may stand past the end: Seek limits it only at 0, and Read there
// returns 0.
std::vector<uint8_t> TStream::ReadAll() {
  Seek(0, TSeekOrigin::soBeginning);
  std::vector<uint8_t> bytes(size_t(std::max<int64_t>(Size(), 0)));
  const int64_t got = bytes.empty() ? 0 : Read(bytes.data(), int64_t(bytes.size()));
  bytes.resize(size_t(std::max<int64_t>(got, 0)));
  return bytes;
}

void TStream::WriteAll(const std::vector<uint8_t>& bytes) {
  Seek(0, TSeekOrigin::soBeginning);
  // Emptied first, or shorter content would leave the old tail behind.
  SetSize(0);
  if (!bytes.empty()) Write(bytes.data(), int64_t(bytes.size()));
}

int64_t TMemoryStream::Read(void* buffer, int64_t count) {
  if (count <= 0 || position_ >= int64_t(bytes_.size())) return 0;
  const int64_t n = std::min<int64_t>(count, int64_t(bytes_.size()) - position_);
  std::memcpy(buffer, bytes_.data() + position_, size_t(n));
  position_ += n;
  return n;
}

int64_t TMemoryStream::Write(const void* buffer, int64_t count) {
  if (count <= 0) return 0;
  // Resizing zero-fills a gap: 2 bytes written at position 5 of 3 give size 7.
  if (position_ + count > int64_t(bytes_.size())) bytes_.resize(size_t(position_ + count));
  std::memcpy(bytes_.data() + position_, buffer, size_t(count));
  position_ += count;
  return count;
}

int64_t TMemoryStream::Seek(int64_t offset, TSeekOrigin origin) {
  int64_t base = 0;
  if (origin == TSeekOrigin::soCurrent) base = position_;
  if (origin == TSeekOrigin::soEnd) base = int64_t(bytes_.size());
  position_ = std::max<int64_t>(0, base + offset);
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  bytes_.resize(size_t(std::max<int64_t>(size, 0)));
  position_ = std::min(position_, int64_t(bytes_.size()));
}
