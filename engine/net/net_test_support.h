// Helpers of the transport's tests: free UDP ports, a packet writer of the
// tests' own (field by field from the protocol's header table, not from
// packets.h) and a wait for a condition.
#pragma once

#include "base/errors/errors.h"
#include "engine/net/socket_layer.h"

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace net_test {

// Whether a UDP port on all addresses is free now.
inline bool UdpPortFree(int port)
{
    const int handle = socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_port = htons(uint16_t(port));
    const bool free = bind(handle, reinterpret_cast<const sockaddr*>(&local), sizeof local) == 0;
    close(handle);
    return free;
}

// A base port P with P .. P + count - 1 free, drawn from 20000-59999.
inline int FreeBasePort(int count = 2)
{
    std::random_device seed;
    std::mt19937 draw(seed());
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const int base = 20000 + int(draw() % 40000);
        bool free = true;
        for (int i = 0; i < count && free; ++i)
            free = UdpPortFree(base + i);
        if (free)
            return base;
    }
    return 0;
}

// The header of the protocol as the tests write it: checksum, signature,
// destination, source, network number, session id, message number, packet
// number (each a little-endian 32-bit word) and the type byte.
struct TTestHeader {
    std::string Signature = "RUV2";
    int32_t Destination = 0;
    int32_t Source = 0;
    int32_t NetworkNumber = 0;
    int32_t SessionID = 0;
    int32_t MessageNumber = 0;
    int32_t PacketNumber = 0;
    uint8_t Type = 0;
};

inline void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = uint8_t(value >> (8 * i));
}

inline uint32_t Word(const std::vector<uint8_t>& bytes, size_t at)
{
    return uint32_t(bytes[at]) | uint32_t(bytes[at + 1]) << 8 | uint32_t(bytes[at + 2]) << 16 |
           uint32_t(bytes[at + 3]) << 24;
}

// CRC-32 with the reflected polynomial 0xEDB88320, no inversions, bit by bit.
inline uint32_t PlainCrc(uint32_t crc, const uint8_t* data, size_t size)
{
    for (size_t i = 0; i < size; ++i) {
        crc ^= data[i];
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

// The datagram: the header, the payload, the checksum from seed 555 over
// bytes 4 to the end (unless a wrong one is asked for).
inline std::vector<uint8_t> WritePacket(const TTestHeader& header, const std::vector<uint8_t>& payload = {},
                                        bool wrongChecksum = false)
{
    std::vector<uint8_t> bytes(33 + payload.size());
    for (int i = 0; i < 4; ++i)
        bytes[4 + size_t(i)] = uint8_t(header.Signature[size_t(i)]);
    PutWord(bytes, 8, uint32_t(header.Destination));
    PutWord(bytes, 12, uint32_t(header.Source));
    PutWord(bytes, 16, uint32_t(header.NetworkNumber));
    PutWord(bytes, 20, uint32_t(header.SessionID));
    PutWord(bytes, 24, uint32_t(header.MessageNumber));
    PutWord(bytes, 28, uint32_t(header.PacketNumber));
    bytes[32] = header.Type;
    std::copy(payload.begin(), payload.end(), bytes.begin() + 33);
    uint32_t crc = PlainCrc(555, bytes.data() + 4, bytes.size() - 4);
    if (wrongChecksum)
        crc ^= 0x5A5A5A5Au;
    PutWord(bytes, 0, crc);
    return bytes;
}

inline TTestHeader ReadTestHeader(const std::vector<uint8_t>& bytes)
{
    TTestHeader header;
    header.Signature.assign(reinterpret_cast<const char*>(bytes.data() + 4), 4);
    header.Destination = int32_t(Word(bytes, 8));
    header.Source = int32_t(Word(bytes, 12));
    header.NetworkNumber = int32_t(Word(bytes, 16));
    header.SessionID = int32_t(Word(bytes, 20));
    header.MessageNumber = int32_t(Word(bytes, 24));
    header.PacketNumber = int32_t(Word(bytes, 28));
    header.Type = bytes[32];
    return header;
}

// The native error number that action raises, 0 when it raises none.
inline int32_t NativeErrorOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ruv::ERUVException& error) {
        return error.NativeError();
    }
    return 0;
}

// The text of what action raises, empty when it raises nothing.
inline std::string ErrorTextOf(const std::function<void()>& action)
{
    try {
        action();
    } catch (const ruv::ERUVException& error) {
        return error.what();
    }
    return {};
}

// The kernel state letters (R, S, ...) of this process's endpoint
// listeners, found by their thread name.
inline std::vector<char> ListenerStates()
{
    std::vector<char> states;
    DIR* tasks = opendir("/proc/self/task");
    while (dirent* entry = readdir(tasks)) {
        if (entry->d_name[0] == '.')
            continue;
        const std::string folder = std::string("/proc/self/task/") + entry->d_name;
        std::string name;
        std::ifstream comm(folder + "/comm");
        std::getline(comm, name);
        if (name != ruv::ListenerThreadName)
            continue;
        std::ifstream stat(folder + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        const size_t close = text.rfind(')');
        if (close != std::string::npos && close + 2 < text.size())
            states.push_back(text[close + 2]);
    }
    closedir(tasks);
    return states;
}

// Polls condition every millisecond for up to milliseconds; its last answer.
inline bool WaitUntil(const std::function<bool()>& condition, int milliseconds)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

}  // namespace net_test
