// Block compression over zlib's one-shot compress2 and uncompress, and the
// memory stream it works on.
#include "foundation/blockstream/blockstream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>

namespace zt::blockstream {

// Packs a memory stream into records, each a four-byte length followed by the block's data, and
// unpacks them again. RunBlocks drives both directions, while Compress and Decompress each supply
// the work for one block. Reads, writes and copies all move the stream's single position, so the
// order of rewinding and copying matters throughout. DecompressIfNeeded sits on top: it looks at
// the first bytes and either copies the stream or unpacks it in place. A size below zero empties a
// stream, and shrinking pulls the position back to the new end.
void MemoryStream::setSize(std::int32_t size) {
  bytes_.resize(static_cast<std::size_t>(std::max<std::int32_t>(size, 0)));
  position_ = std::min(position_, this->size());
}

std::int32_t MemoryStream::read(void* buffer, std::int32_t count) {
  if (count <= 0 || position_ >= size()) return 0;
  const std::int32_t available = std::min(count, size() - position_);
  std::memcpy(buffer, bytes_.data() + position_, static_cast<std::size_t>(available));
  position_ += available;
  return available;
}

// All or nothing: when too few bytes are left it throws before reading, so the position stays
// where it was.
void MemoryStream::readBuffer(void* buffer, std::int32_t count) {
  if (count <= 0) return;
  if (position_ >= size() || size() - position_ < count) throw StreamReadError();
  read(buffer, count);
}

void MemoryStream::write(const void* buffer, std::int32_t count) {
  if (count <= 0) return;
  // Sizes and positions are 32-bit, so the sum is formed in 64 bits and a write that would pass
  // that limit is refused before anything changes.
  if (static_cast<std::int64_t>(position_) + count > std::numeric_limits<std::int32_t>::max())
    throw StreamWriteError();
  const std::size_t end = static_cast<std::size_t>(position_) + static_cast<std::size_t>(count);
  // Grows only when needed: writing in the middle overwrites and keeps the bytes after it.
  if (end > bytes_.size()) bytes_.resize(end);
  std::memmove(bytes_.data() + position_, buffer, static_cast<std::size_t>(count));
  position_ += count;
}

std::int32_t MemoryStream::copyFrom(MemoryStream& source, std::int32_t count) {
  // Zero means the whole source from its start, wherever its position was. The bytes still go in
  // at this stream's own position.
  if (count == 0) {
    source.setPosition(0);
    count = source.size();
  }
  if (count <= 0) return 0;
  if (source.position() >= source.size() || source.size() - source.position() < count) throw StreamReadError();
  // write() may move the storage while growing, which would leave a pointer into it dangling. The
  // position advances before the write, so copying a whole 4-byte stream into itself appends it
  // and gives 8 bytes.
  if (&source == this) {
    // Copying a stream into itself: take the bytes out first.
    std::vector<std::uint8_t> copy(bytes_.begin() + source.position(), bytes_.begin() + source.position() + count);
    source.position_ += count;
    write(copy.data(), count);
    return count;
  }
  write(source.bytes_.data() + source.position_, count);
  source.position_ += count;
  return count;
}

std::int32_t ProgressPercent(std::int64_t total, std::int64_t done) {
  if (total == 0) return 0;
  // Exact rounding of done * 100 / total, halves to even.
  std::int64_t numerator = done * 100;
  std::int64_t denominator = total;
  if (denominator < 0) {
    numerator = -numerator;
    denominator = -denominator;
  }
  // With total 8, done 1 gives 100 / 8 = 12 remainder 4, an exact half, and 12 is even so it
  // stays; done 3 gives 37 remainder 4, and the odd 37 becomes 38.
  std::int64_t quotient = numerator / denominator;
  std::int64_t remainder = numerator % denominator;
  // C++ division truncates toward zero; this turns it into rounding down, so the remainder is
  // never negative and the half test works for negative values too.
  if (remainder < 0) {
    quotient -= 1;
    remainder += denominator;
  }
  if (2 * remainder > denominator || (2 * remainder == denominator && (quotient & 1) != 0)) quotient += 1;
  return static_cast<std::int32_t>(quotient);
}

int TCompAlgo_Zip::ZlibLevel() const {
  // From strongest to fastest the modes run 0, 1, 2, 3: mode 1 has no case and takes zlib's
  // default, as does an unknown value.
  switch (CompressionMode) {
    case 0: return Z_BEST_COMPRESSION;
    case 2: return 5;
    case 3: return Z_BEST_SPEED;
    default: return Z_DEFAULT_COMPRESSION;
  }
}

void TCompAlgo_Zip::DoCompressProgress(std::int64_t total, std::int64_t done) {
  const std::int32_t percent = ProgressPercent(total, done);
  if (OnCompressProgress) OnCompressProgress(Tag, percent);
}

void TCompAlgo_Zip::DoDecompressProgress(std::int64_t total, std::int64_t done) {
  const std::int32_t percent = ProgressPercent(total, done);
  if (OnDecompressProgress) OnDecompressProgress(Tag, percent);
}

// The frame both directions share: positions to 0, a temporary stream when
// working in place, the two buffers, progress before each block and at the
// end, and the closing 0 % also when a block throws. block(source, out, done,
// input, output) handles one block and returns how much of size it used.
template <typename Block>
void TCompAlgo_Zip::RunBlocks(MemoryStream& source, MemoryStream& dest, std::int32_t size, bool compressing,
                              Block block) {
  const auto progress = [&](std::int64_t total, std::int64_t done) {
    if (compressing)
      DoCompressProgress(total, done);
    else
      DoDecompressProgress(total, done);
  };
  try {
    source.setPosition(0);
    dest.setPosition(0);
    const bool inPlace = &source == &dest;
    std::unique_ptr<MemoryStream> temporary;
    // In place, the result is collected apart, because the blocks still to be read are in dest.
    // Dest is replaced only after the last block, so a block that throws leaves its bytes intact.
    if (inPlace)
      temporary = std::make_unique<MemoryStream>();
    else
      dest.clear();
    MemoryStream& out = inPlace ? *temporary : dest;
    const std::size_t bufferSize = static_cast<std::size_t>(std::max<std::int32_t>(BlockSize, 0));
    std::vector<std::uint8_t> input(bufferSize);
    std::vector<std::uint8_t> output(bufferSize);
    std::int64_t done = 0;
    while (done < size) {
      progress(size, done);
      // The block reports source bytes used, not bytes written, so the loop ends when size bytes
      // have been consumed.
      done += block(source, out, size - done, input, output);
    }
    if (inPlace) {
      dest.clear();
      dest.copyFrom(*temporary, 0);
    }
    progress(size, done);
  } catch (...) {
    progress(0, 0);
    throw;
  }
  progress(0, 0);
}

void TCompAlgo_Zip::Compress(MemoryStream& source, MemoryStream& dest, std::int32_t size) {
  const int level = ZlibLevel();
  RunBlocks(source, dest, size, true,
            [&](MemoryStream& from, MemoryStream& out, std::int64_t left, std::vector<std::uint8_t>& input,
                std::vector<std::uint8_t>& output) -> std::int64_t {
              const std::int32_t count = static_cast<std::int32_t>(std::min<std::int64_t>(BlockSize, left));
              from.readBuffer(input.data(), count);
              // Output holds just BlockSize bytes, so data that grows too much makes compress2
              // fail. That is no error here: packed is set to count, which selects the
              // uncompressed form.
              uLongf packed = static_cast<uLongf>(output.size());
              if (compress2(output.data(), &packed, input.data(), static_cast<uLong>(count), level) != Z_OK)
                packed = static_cast<uLongf>(count);
              std::uint8_t field[4];
              // The length is stored low byte first, and its sign tells the form. A block of 1000
              // bytes packed to 300 gets 300 (2C 01 00 00); one that does not shrink gets -1000
              // (18 FC FF FF) and its bytes as they are. A record is thus at most 4 bytes longer
              // than its block.
              if (packed < static_cast<uLongf>(count)) {
                const std::uint32_t length = static_cast<std::uint32_t>(packed);
                for (int i = 0; i < 4; ++i) field[i] = static_cast<std::uint8_t>(length >> (8 * i));
                out.write(field, 4);
                out.write(output.data(), static_cast<std::int32_t>(packed));
              } else {
                const std::uint32_t length = static_cast<std::uint32_t>(-static_cast<std::int64_t>(count));
                for (int i = 0; i < 4; ++i) field[i] = static_cast<std::uint8_t>(length >> (8 * i));
                out.write(field, 4);
                out.write(input.data(), count);
              }
              return count;
            });
}

void TCompAlgo_Zip::Decompress(MemoryStream& source, MemoryStream& dest, std::int32_t size) {
  RunBlocks(source, dest, size, false,
            [&](MemoryStream& from, MemoryStream& out, std::int64_t left, std::vector<std::uint8_t>& input,
                std::vector<std::uint8_t>& output) -> std::int64_t {
              std::uint8_t field[4];
              from.readBuffer(field, 4);
              const std::int32_t length = static_cast<std::int32_t>(
                  static_cast<std::uint32_t>(field[0]) | static_cast<std::uint32_t>(field[1]) << 8 |
                  static_cast<std::uint32_t>(field[2]) << 16 | static_cast<std::uint32_t>(field[3]) << 24);
              // Negated in 64 bits, because the lowest 32-bit value has no positive counterpart.
              const std::int64_t magnitude = length < 0 ? -static_cast<std::int64_t>(length) : length;
              // Checked before the read, since input holds only BlockSize bytes. The 4 bytes of
              // the field count toward size: with 10 left, a block may hold 6 at most.
              if (magnitude > BlockSize || magnitude > left - 4) throw CannotUncompress();
              const std::int32_t count = static_cast<std::int32_t>(magnitude);
              from.readBuffer(input.data(), count);
              if (length >= 0) {
                uLongf unpacked = static_cast<uLongf>(output.size());
                // The unpacked block has to fit BlockSize too, so unpacking needs a BlockSize no
                // smaller than the one used for packing.
                if (uncompress(output.data(), &unpacked, input.data(), static_cast<uLong>(count)) != Z_OK)
                  throw CannotUncompress();
                out.write(output.data(), static_cast<std::int32_t>(unpacked));
              } else {
                out.write(input.data(), count);
              }
              return magnitude + 4;
            });
}

bool IsCompressedStream(MemoryStream* stream) {
  // A missing stream or one of up to two bytes counts as compressed; beyond that, only a leading
  // "-8" marks plain data.
  if (stream == nullptr || stream->size() <= 2) return true;
  stream->setPosition(0);
  char head[2] = {0, 0};
  stream->read(head, 2);
  if (head[0] == '-' && head[1] == '8') {
    stream->setPosition(0);
    return false;
  }
  return true;
}

// False covers both a plain stream and one that failed to unpack. An empty source gives true and
// an empty dest, as there are no blocks to run; one or two bytes give false, because the length
// field cannot be read.
bool DecompressIfNeeded(MemoryStream& source, MemoryStream& dest) {
  if (!IsCompressedStream(&source)) {
    if (&source != &dest) {
      source.setPosition(0);
      dest.copyFrom(source, 0);
    }
    return false;
  }
  TCompAlgo_Zip algo(0);
  const std::int32_t destPosition = dest.position();
  source.setPosition(0);
  try {
    if (&source != &dest) {
      dest.clear();
      dest.copyFrom(source, 0);
    }
    algo.Decompress(dest, dest, dest.size());
    return true;
  } catch (...) {
    // The in-place run left dest as it was; put source's bytes back where
    // the caller had dest.
    try {
      dest.setPosition(destPosition);
      if (&source != &dest) dest.copyFrom(source, 0);
    } catch (...) {
    }
    return false;
  }
}

}  // namespace zt::blockstream
