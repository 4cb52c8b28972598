// The packets against an independent reader: Python's struct and zlib
// decode what packets.cpp writes, from the header table alone.
#include "engine/net/packets.h"

#include "crypto/engine/crypto_front.h"
#include "engine/net/net_test_support.h"
#include "testing/support/outside_reference.h"
#include "testing/support/python_reference.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace ruv {
namespace {

// Reads datagrams (one "name hex" a line) and prints for each: name, size,
// whether the checksum holds, signature, destination, source, network
// number, session id, message number, packet number, type, payload size.
constexpr const char* decodeScript = R"(
import struct, sys, zlib
for line in open(sys.argv[2]):
    name, hexbytes = line.split()
    data = bytes.fromhex(hexbytes)
    crc, sig, dst, src, net, sess, msg, pkt, typ = struct.unpack_from('<I4siiiiiiB', data, 0)
    want = zlib.crc32(data[4:], 555 ^ 0xFFFFFFFF) ^ 0xFFFFFFFF
    print(name, len(data), int(crc == want), sig.decode(), dst, src, net, sess, msg, pkt, typ, len(data) - 33)
)";

// Checks the wire format from outside: packets and connect requests built by the code under test
// are written to temporary files, unpacked by small Python scripts, and the printed text is
// compared with literal lines. The remaining tests need no Python and cover the checksum against a
// second CRC routine, the limits on connect replies, and payloads packed and unpacked again.
// sampleHeader and stamped supply the packets, and hex and decodeWithPython carry them to the
// script and back.
std::string hex(const std::vector<uint8_t>& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes) {
        // High digit first, the order bytes.fromhex expects: 74 becomes "4a".
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

std::vector<std::string> decodeWithPython(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& packets)
{
    // Must live until the script has run, since both the script and its input are in this
    // directory.
    TestTempDir dir;
    const std::string list = dir.file("packets.txt");
    {
        // The inner scope closes the file, so everything is flushed before Python opens it.
        std::ofstream out(list);
        // The script splits each line into exactly two words, so a name may hold no blanks and a
        // packet may not be empty.
        for (const auto& [name, bytes] : packets)
            out << name << ' ' << hex(bytes) << '\n';
    }
    const std::string script = dir.file("decode.py");
    // The temporary stream closes at the end of this statement, so the script is complete on disk
    // before it is run.
    std::ofstream(script) << decodeScript;
    // The script reads its list from argv[2]; the directory only fills argv[1].
    const ProgramResult result = RunProgram({"/usr/bin/python3", script, dir.path(), list});
    std::vector<std::string> lines;
    // Only the output is looked at. A script that fails part way prints fewer lines, and the
    // caller's comparison then fails.
    std::istringstream text(result.output);
    for (std::string line; std::getline(text, line);)
        lines.push_back(line);
    return lines;
}

PacketHeader sampleHeader(uint8_t type)
{
    PacketHeader header;
    header.Signature = ClientSignature;
    // The numeric fields set here all differ, so two fields swapped in the layout show up in the
    // output.
    header.DestinationID = 7;
    header.SourceID = 123456;
    // This and the session id lie at or near the two ends of int32, so a field written or read
    // with the wrong sign or width would not survive.
    header.NetworkNumber = -2147483646;
    header.SessionID = 2147483647;
    header.MessageNumber = 5;
    header.PacketType = type;
    return header;
}

std::vector<uint8_t> stamped(std::vector<uint8_t> packet)
{
    // The packet is taken by value: the caller's copy keeps its zero checksum.
    StampPacketCRC(packet.data(), int32_t(packet.size()));
    return packet;
}

TEST(Packets, PythonDecodesTheHeaderTheChecksumAndTheFramingAsTheTableSays)
{
    if (!std::filesystem::exists("/usr/bin/python3"))
        return MissingReference("/usr/bin/python3");
    std::vector<std::pair<std::string, std::vector<uint8_t>>> packets;
    // A header-only control packet: the checksum covers bytes 4 to 32.
    std::vector<uint8_t> control(PacketHeaderSize);
    WritePacketHeader(sampleHeader(ptCommandDone), control.data());
    packets.emplace_back("control", stamped(control));
    // An empty reply: one header-only packet with the last-packet flag.
    PacketHeader reply = sampleHeader(ptCommand);
    reply.Signature = ServerSignature;
    // Null data is allowed here because the size is 0 and nothing is copied.
    const auto empty = FrameTransfer(reply, nullptr, 0, 8192);
    ASSERT_EQ(empty.size(), 1u);
    packets.emplace_back("empty", stamped(empty[0]));
    // 20000 bytes at packet size 8192: 8159, 8159 and 3682 bytes.
    std::vector<uint8_t> data(20000);
    // The pattern repeats every 256 bytes and a chunk of 8159 is no multiple of that, so the
    // chunks start with 0, 1 and 2 and a swapped or repeated one is noticed.
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 31);
    const auto framed = FrameTransfer(sampleHeader(ptCommand), data.data(), 20000, 8192);
    ASSERT_EQ(framed.size(), 3u);
    for (size_t i = 0; i < framed.size(); ++i)
        packets.emplace_back("part" + std::to_string(i), stamped(framed[i]));

    // The columns follow the script's print: the third is 1 when the checksum holds, the last is
    // the size less 33. Type 74 is 10 + 64 on the last packet of a transfer, and part2 is 33 +
    // 3682 = 3715 bytes.
    const std::vector<std::string> expected = {
        "control 33 1 RUV1 7 123456 -2147483646 2147483647 5 0 255 0",
        "empty 33 1 RUV2 7 123456 -2147483646 2147483647 5 0 74 0",
        "part0 8192 1 RUV1 7 123456 -2147483646 2147483647 5 0 10 8159",
        "part1 8192 1 RUV1 7 123456 -2147483646 2147483647 5 1 10 8159",
        "part2 3715 1 RUV1 7 123456 -2147483646 2147483647 5 2 74 3682",
    };
    EXPECT_EQ(decodeWithPython(packets), expected);

    // The chunks put back together are the transfer.
    std::vector<uint8_t> joined;
    // Relies on the packets being in number order and unpadded; skipping 33 bytes of each leaves
    // just the data.
    for (const auto& packet : framed)
        joined.insert(joined.end(), packet.begin() + PacketHeaderSize, packet.end());
    EXPECT_EQ(joined, data);
}

TEST(Packets, TheChecksumIsTheTestsOwnCrcFromSeed555OverBytesFourOn)
{
    std::vector<uint8_t> control(PacketHeaderSize);
    WritePacketHeader(sampleHeader(ptKeepAlive), control.data());
    StampPacketCRC(control.data(), PacketHeaderSize);
    // 29 is the 33-byte header less the checksum's four bytes.
    EXPECT_EQ(net_test::Word(control, 0), net_test::PlainCrc(555, control.data() + 4, 29));
    EXPECT_TRUE(PacketCRCHolds(control.data(), PacketHeaderSize));
    // Any byte from 4 on changes it; a byte of the checksum itself breaks it.
    for (size_t at : {size_t(4), size_t(20), size_t(32)}) {
        std::vector<uint8_t> changed = control;
        // A CRC detects every single-bit change, so a mismatch is certain here. The offsets are
        // the first byte covered, the low byte of the session id, and the type, which is the last
        // byte.
        changed[at] ^= 1;
        EXPECT_FALSE(PacketCRCHolds(changed.data(), PacketHeaderSize)) << at;
    }
}

TEST(Packets, TheConnectRequestIsTenBytesTheCheckBlockAndTheZeroTerminatedName)
{
    if (!std::filesystem::exists("/usr/bin/python3"))
        return MissingReference("/usr/bin/python3");
    TConnectRequest request;
    request.PacketSize = 8192;
    request.CompressionAlgorithm = 1;
    request.CompressionMode = 6;
    request.ProgramName = "zt_net_probe";
    const std::vector<uint8_t> plain = WriteConnectRequest(request);
    // Ten fixed bytes, the 12 letters of the name and its zero; without a cipher there is no check
    // block in between.
    EXPECT_EQ(plain.size(), 10u + 12u + 1u);

    TRUVCryptoInfo crypto;
    crypto.CryptoAlgorithm = craRijndael_256;
    crypto.Password = TSecretText("connection secret");
    request.CheckBlock = BuildCryptoCheckBlock(crypto);
    ASSERT_EQ(request.CheckBlock.size(), size_t(CheckBlockSize));
    // The same request again, so the two payloads differ only in the block length and the 520
    // bytes of the block.
    const std::vector<uint8_t> ciphered = WriteConnectRequest(request);

    TestTempDir dir;
    const std::string script = dir.file("request.py");
    std::ofstream(script) << R"(
import struct, sys
for name in sys.argv[1:]:
    data = open(name, 'rb').read()
    size, alg, mode, length = struct.unpack_from('<iBBi', data, 0)
    block = data[10:10 + length]
    extra = ''
    if length:
        count, crc = struct.unpack_from('<iI', block, 0)
        extra = ' block %d' % count
    name_bytes = data[10 + length:]
    print(size, alg, mode, length, name_bytes[:-1].decode(), str(name_bytes[-1]) + extra)
)";
    // Binary mode keeps the bytes as they are, and the temporary stream closes before Python reads
    // the file.
    std::ofstream(dir.file("plain.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(plain.data()), std::streamsize(plain.size()));
    std::ofstream(dir.file("ciphered.bin"), std::ios::binary)
        .write(reinterpret_cast<const char*>(ciphered.data()), std::streamsize(ciphered.size()));
    const ProgramResult result =
        RunProgram({"/usr/bin/python3", script, dir.file("plain.bin"), dir.file("ciphered.bin")});
    // The 0 after the name is the payload's last byte, printed as a number to prove the terminator
    // is there. The block's count is sent in clear, so the script can read 512 without the
    // password; the random bytes cannot be predicted and are not printed.
    EXPECT_EQ(result.output, "8192 1 6 0 zt_net_probe 0\n8192 1 6 520 zt_net_probe 0 block 512\n");

    // The server's side: the block verifies under the same settings only.
    TConnectRequest read;
    ASSERT_TRUE(ReadConnectRequest(ciphered.data(), int64_t(ciphered.size()), read));
    EXPECT_TRUE(VerifyCryptoCheckBlock(crypto, read.CheckBlock.data(), int64_t(read.CheckBlock.size())));
    // Same cipher, other password: the refusal has to come from deciphering or from the CRC, not
    // from the block's size or count.
    TRUVCryptoInfo other;
    other.CryptoAlgorithm = craRijndael_256;
    other.Password = TSecretText("another secret");
    EXPECT_FALSE(VerifyCryptoCheckBlock(other, read.CheckBlock.data(), int64_t(read.CheckBlock.size())));
    EXPECT_FALSE(VerifyCryptoCheckBlock(TRUVCryptoInfo(), read.CheckBlock.data(), int64_t(read.CheckBlock.size())));
}

TEST(Packets, ConnectRepliesOutsideTheSettingsRangeAreRefused)
{
    struct TCase {
        std::vector<uint8_t> payload;
        bool readable;
        bool acceptable;
    };
    auto reply = [](int32_t size, uint8_t algorithm, uint8_t mode) {
        // The session id is arbitrary, as ConnectReplyAcceptable does not look at it.
        return WriteConnectReply({size, algorithm, mode, 42});
    };
    // Each limit is tried from both sides where it has two: 128 and 65507 pass, 127 and 65508 do
    // not. The nine-byte payload is one short of a reply and already fails to read.
    const std::vector<TCase> cases = {
        {reply(8192, 0, 1), true, true},     {reply(128, 3, 9), true, true},
        {reply(65507, 1, 5), true, true},    {reply(33, 0, 1), true, false},
        {reply(127, 0, 1), true, false},     {reply(65508, 0, 1), true, false},
        {reply(8192, 4, 1), true, false},    {reply(8192, 0, 0), true, false},
        {reply(8192, 0, 10), true, false},   {std::vector<uint8_t>(9, 0), false, false},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        TConnectReply read;
        const bool readable = ReadConnectReply(cases[i].payload.data(), int64_t(cases[i].payload.size()), read);
        EXPECT_EQ(readable, cases[i].readable) << i;
        // A reply that could not be read holds only its defaults, so it counts as not acceptable
        // without being asked.
        EXPECT_EQ(readable && ConnectReplyAcceptable(read), cases[i].acceptable) << i;
    }
}

TEST(Packets, PayloadsRoundTripThroughEveryPackingAndTheLimitsHold)
{
    std::vector<uint8_t> data(30000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t((i * i) >> 3);
    const TRUVCryptoInfo none;
    TRUVCryptoInfo cipher;
    cipher.CryptoAlgorithm = craTwofish_128;
    cipher.Password = TSecretText("pw");
    for (int ciphered = 0; ciphered < 2; ++ciphered) {
        for (uint8_t algorithm : {uint8_t(0), uint8_t(1), uint8_t(2), uint8_t(3)}) {
            const TRUVCryptoInfo& crypto = ciphered ? cipher : none;
            // Cipher, algorithm and mode must be the same in both calls, as they would be for the
            // two ends of one connection; the loops run all eight pairings of cipher and
            // algorithm.
            const std::vector<uint8_t> encoded = EncodePayload(crypto, algorithm, 5, data.data(), int64_t(data.size()));
            std::vector<uint8_t> plain;
            ASSERT_TRUE(DecodePayload(crypto, algorithm, 5, encoded.data(), int64_t(encoded.size()), plain))
                << int(algorithm) << ciphered;
            EXPECT_EQ(plain, data);
        }
    }
    // The edges of the rounding: nothing still takes one packet, 8159 bytes fill one exactly, and
    // one byte more opens a second.
    EXPECT_EQ(PacketsForTransfer(0, 8192), 1);
    EXPECT_EQ(PacketsForTransfer(8159, 8192), 1);
    EXPECT_EQ(PacketsForTransfer(8160, 8192), 2);
    // Adding 8158, the chunk less one, rounds the division up; the result is 8226 - 1 = 8225.
    EXPECT_EQ(HighestPacketNumber(8192), int32_t((MaxTransferSize + 8158) / 8159 - 1));
}

}  // namespace
}  // namespace ruv
