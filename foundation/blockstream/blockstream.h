// Streams of independently deflated 64 KiB blocks, the form in which the older
// note product stores its rich-text bodies, and the test that tells such a
// stream from a plain native rich-text document. Each block is a signed 32-bit
// little-endian length L and abs(L) bytes: a zlib stream when L >= 0, the
// bytes as they are when L < 0. Plain C++ over zlib's one-shot calls.
#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <vector>

namespace zt::blockstream {

// Raised by MemoryStream when fewer bytes are left than a read must have.
class StreamReadError : public std::runtime_error {
 public:
  StreamReadError() : std::runtime_error("Stream read error") {}
};

// Raised by MemoryStream when a write would pass 2^31 - 1 bytes.
class StreamWriteError : public std::runtime_error {
 public:
  StreamWriteError() : std::runtime_error("Stream write error") {}
};

// Raised by TCompAlgo_Zip::Decompress for a block that is not valid.
class CannotUncompress : public std::runtime_error {
 public:
  CannotUncompress() : std::runtime_error("Cannot Uncompress.") {}
};

// A growable byte buffer with a position; sizes are 32-bit signed.
class MemoryStream {
 public:
  MemoryStream() = default;
  explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}

  std::int32_t position() const { return position_; }
  // Any position from 0 up; past the end, the next write fills the gap with 0.
  void setPosition(std::int32_t position) { position_ = position < 0 ? 0 : position; }
  std::int32_t size() const { return static_cast<std::int32_t>(bytes_.size()); }
  // Cuts or extends (with 0) the bytes; the position stays within them.
  void setSize(std::int32_t size);
  // setSize(0): an empty stream at position 0.
  void clear() { setSize(0); }

  // Reads up to count bytes at the position; returns how many were read.
  std::int32_t read(void* buffer, std::int32_t count);
  // Reads exactly count bytes or throws StreamReadError (reading nothing).
  void readBuffer(void* buffer, std::int32_t count);
  // Writes count bytes at the position, growing the stream. Throws StreamWriteError.
  void write(const void* buffer, std::int32_t count);
  // count == 0: sets source's position to 0 and copies all of source;
  // otherwise copies count bytes from source's position (StreamReadError when
  // fewer are there). Writes at this stream's position; returns the count.
  std::int32_t copyFrom(MemoryStream& source, std::int32_t count);

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
  std::int32_t position_ = 0;
};

// The base of the data-processing algorithms: a tag given to the constructor
// and two progress events, each called with (Tag, Percent).
class TDataProcessAlgo {
 public:
  using ProgressEvent = std::function<void(std::int32_t tag, std::int32_t percent)>;

  explicit TDataProcessAlgo(std::int32_t tag) : Tag(tag) {}
  virtual ~TDataProcessAlgo() = default;

  virtual void Compress(MemoryStream& source, MemoryStream& dest, std::int32_t size) = 0;
  virtual void Decompress(MemoryStream& source, MemoryStream& dest, std::int32_t size) = 0;

  std::int32_t Tag;
  ProgressEvent OnCompressProgress;
  ProgressEvent OnDecompressProgress;
};

// Algorithms with a compression mode; by default the mode is fixed at 1.
class TCompressAlgo : public TDataProcessAlgo {
 public:
  using TDataProcessAlgo::TDataProcessAlgo;
  virtual void SetCompressionMode(std::uint8_t) {}
  virtual std::uint8_t GetCompressionMode() { return 1; }
};

// Block compression with zlib. Mode 0 is level 9, 1 (the default) zlib's
// default level, 2 level 5, 3 level 1, any other the default level.
class TCompAlgo_Zip : public TCompressAlgo {
 public:
  explicit TCompAlgo_Zip(std::int32_t tag) : TCompressAlgo(tag) {}

  // Reads size bytes from source's start and writes them as blocks to dest
  // (emptied first; when source and dest are one stream, the result replaces
  // it only after the last block). Progress: the percentage before each
  // block, after the last one, then 0. Throws StreamReadError when source
  // holds fewer than size bytes.
  void Compress(MemoryStream& source, MemoryStream& dest, std::int32_t size) override;
  // Consumes size stored bytes (length fields included) of blocks from
  // source's start and writes what they hold to dest, as Compress does.
  // Throws CannotUncompress for a block that does not inflate, inflates past
  // BlockSize, or whose length is above BlockSize or what is left of size;
  // StreamReadError for a length field cut off by the end of the stream.
  void Decompress(MemoryStream& source, MemoryStream& dest, std::int32_t size) override;
  void SetCompressionMode(std::uint8_t mode) override { CompressionMode = mode; }
  std::uint8_t GetCompressionMode() override { return CompressionMode; }

  // The zlib level of the current mode.
  int ZlibLevel() const;

  std::uint8_t CompressionMode = 1;
  std::int32_t BlockSize = 65536;

 private:
  void DoCompressProgress(std::int64_t total, std::int64_t done);
  void DoDecompressProgress(std::int64_t total, std::int64_t done);
  template <typename Block>
  void RunBlocks(MemoryStream& source, MemoryStream& dest, std::int32_t size, bool compressing, Block block);
};

// done / total * 100, rounded to the nearest integer with halves to even; 0
// when total is 0.
std::int32_t ProgressPercent(std::int64_t total, std::int64_t done);

// False only for a stream of more than 2 bytes that begins "-8" (a native
// rich-text document); it is then left at position 0. Otherwise true, and a
// stream of more than 2 bytes is left at position 2. Null gives true.
bool IsCompressedStream(MemoryStream* stream);

// Copies source into dest, inflated when it is block-compressed; true when it
// inflated. Never throws on damaged input: when inflating fails, dest holds
// source's bytes from its position at the call, and the result is false.
bool DecompressIfNeeded(MemoryStream& source, MemoryStream& dest);

}  // namespace zt::blockstream
