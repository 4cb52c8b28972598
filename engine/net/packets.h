// The packets of the engine's client/server protocol. Every datagram, in
// both directions, is a 33-byte header (little-endian, written field by
// field) and a payload of at most packet size - 33 bytes; a transfer (one
// command, reply, message or test block) is cut into numbered chunks, the
// last one flagged. This unit holds the header, its checksum, the framing,
// the connect request and reply payloads and the encoding of payloads with a
// connection's compression and cipher. The client (connection_manager.h) and
// the tests' server (testserver/) both build their packets here; nothing in
// it keeps state.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ruv {

struct TRUVCryptoInfo;

constexpr int32_t PacketHeaderSize = 33;
// Largest UDP payload over IPv4, and so the largest packet size a session
// may agree; the smallest is the settings' own lower bound.
constexpr int32_t MaxDatagramSize = 65507;
constexpr int32_t MinAgreedPacketSize = 128;
constexpr uint32_t PacketCRCSeed = 555;
constexpr uint8_t LastPacketFlag = 64;
// The connect request's check block: int32 512, uint32 CRC, 512 bytes.
constexpr int32_t CheckBlockRandomBytes = 512;
constexpr int32_t CheckBlockSize = 8 + CheckBlockRandomBytes;
constexpr int32_t ConnectReplySize = 10;

enum TRUVPacketType : uint8_t {
    ptReplyData = 0,
    ptConnectRequest = 1,
    ptConnectReply = 2,
    ptMessage = 3,
    ptServerTestData = 4,
    ptTestData = 5,
    ptRoundTrip = 6,
    ptKeepAlive = 7,
    ptCommand = 10,
    ptDisconnect = 201,
    ptMessageResend = 252,
    ptMessageDone = 253,
    ptCommandResend = 254,
    ptCommandDone = 255,
};

// "RUV1" from the client, "RUV2" from the server.
using TPacketSignature = std::array<uint8_t, 4>;
constexpr TPacketSignature ClientSignature{'R', 'U', 'V', '1'};
constexpr TPacketSignature ServerSignature{'R', 'U', 'V', '2'};

struct PacketHeader {
    uint32_t Checksum = 0;
    TPacketSignature Signature = ClientSignature;
    int32_t DestinationID = 0;
    int32_t SourceID = 0;
    int32_t NetworkNumber = 0;
    int32_t SessionID = 0;
    int32_t MessageNumber = 0;
    int32_t PacketNumber = 0;
    uint8_t PacketType = 0;
};

// REQUIRES: at holds PacketHeaderSize bytes.
void WritePacketHeader(const PacketHeader& header, uint8_t* at);
PacketHeader ReadPacketHeader(const uint8_t* at);

// CRC-32 (reflected table, no inversions) from PacketCRCSeed over bytes 4 to
// size - 1. REQUIRES: size >= 4.
uint32_t PacketCRC(const uint8_t* packet, int32_t size);
// Writes PacketCRC into bytes 0-3.
void StampPacketCRC(uint8_t* packet, int32_t size);
// Whether bytes 0-3 hold the packet's CRC (false for fewer than 4 bytes).
bool PacketCRCHolds(const uint8_t* packet, int32_t size);

// The type without the last-packet flag for the data types 64-127.
inline uint8_t PacketBaseType(uint8_t type) { return type >= 64 && type < 128 ? uint8_t(type - 64) : type; }
inline bool IsLastPacket(uint8_t type) { return type >= 64 && type < 128; }
// What the client takes from the server as reply data, message data and
// control packets; anything else is an unknown type.
bool IsReplyDataType(uint8_t type);
inline bool IsMessageDataType(uint8_t type) { return type == ptMessage || type == ptMessage + LastPacketFlag; }
bool IsControlType(uint8_t type);

// The largest transfer a peer may send: the largest message with room for
// its packing (size and CRC words). A transfer shown larger is refused.
constexpr int64_t MaxTransferSize = int64_t(64) * 1024 * 1024 + 64;

// Number of packets a transfer of size bytes takes at packetSize (1 for an
// empty transfer). REQUIRES: packetSize > PacketHeaderSize.
int64_t PacketsForTransfer(int64_t size, int32_t packetSize);
// The highest packet number a transfer of MaxTransferSize bytes can carry at
// packetSize: a number above it is no packet of any transfer we accept.
int32_t HighestPacketNumber(int32_t packetSize);

// The datagrams of one transfer: the header template with packet numbers
// 0.., the last one's type + 64, each the header and its chunk (never
// padded). Checksums are not stamped (the sender stamps its source id
// first). REQUIRES: packetSize > PacketHeaderSize.
std::vector<std::vector<uint8_t>> FrameTransfer(const PacketHeader& header, const uint8_t* data, int64_t size,
                                                int32_t packetSize);

struct TConnectRequest {
    int32_t PacketSize = 0;
    uint8_t CompressionAlgorithm = 0;
    uint8_t CompressionMode = 1;
    std::vector<uint8_t> CheckBlock;  // empty, or CheckBlockSize bytes
    std::string ProgramName;
};
std::vector<uint8_t> WriteConnectRequest(const TConnectRequest& request);
// False when the payload is shorter than its fields say or the program name
// has no terminating zero.
bool ReadConnectRequest(const uint8_t* data, int64_t size, TConnectRequest& request);

struct TConnectReply {
    int32_t PacketSize = 0;
    uint8_t CompressionAlgorithm = 0;
    uint8_t CompressionMode = 1;
    int32_t SessionID = 0;
};
std::vector<uint8_t> WriteConnectReply(const TConnectReply& reply);
// False for fewer than ConnectReplySize bytes.
bool ReadConnectReply(const uint8_t* data, int64_t size, TConnectReply& reply);
// Whether a server may grant these: a packet size of 128-65507, algorithm
// 0-3, mode 1-9.
bool ConnectReplyAcceptable(const TConnectReply& reply);

// The check block of a connection cipher: empty without one, else int32
// 512, the CRC of 512 random bytes and those bytes enciphered.
std::vector<uint8_t> BuildCryptoCheckBlock(const TRUVCryptoInfo& crypto);
// Whether a check block deciphers under crypto to bytes whose CRC it
// carries (an empty block verifies only without a cipher).
bool VerifyCryptoCheckBlock(const TRUVCryptoInfo& crypto, const uint8_t* data, int64_t size);

// Payload encoding with the connection's cipher and compression. Encoding
// raises the packing's errors (and 40090 when compression yields nothing);
// decoding answers false for a damaged or refused payload.
std::vector<uint8_t> EncodePayload(const TRUVCryptoInfo& crypto, uint8_t algorithm, uint8_t mode,
                                   const uint8_t* data, int64_t size);
bool DecodePayload(const TRUVCryptoInfo& crypto, uint8_t algorithm, uint8_t mode, const uint8_t* data,
                   int64_t size, std::vector<uint8_t>& plain);

}  // namespace ruv
