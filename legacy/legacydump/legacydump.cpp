// legacydump: prints what the older engine makes of a file's bytes.
//
//   legacydump crctext FILE          the CRC-32 text of the file's bytes
//   legacydump checksum KIND FILE    the checksum of kind 0 or 1, hexadecimal
//
// Exit status: 0 done, 1 usage or an unreadable file.
#include "legacy/storage/checksums.h"
#include "legacy/storage/cipher_units.h"

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

namespace {

constexpr int kExitUsage = 1;

std::optional<std::string> ReadWholeFile(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

int Usage()
{
    std::cerr << "usage: legacydump crctext FILE\n"
                 "       legacydump checksum KIND FILE\n";
    return kExitUsage;
}

int Unreadable(const char* path)
{
    std::cerr << "legacydump: cannot read " << path << "\n";
    return kExitUsage;
}

int CrcText(const char* path)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return Unreadable(path);
    std::cout << ruv::legacy::Crc32Text(bytes->data(), static_cast<int64_t>(bytes->size())) << "\n";
    return 0;
}

int Checksum(const char* kindText, const char* path)
{
    if (std::strcmp(kindText, "0") != 0 && std::strcmp(kindText, "1") != 0)
        return Usage();
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return Unreadable(path);
    const auto kind = static_cast<uint8_t>(kindText[0] - '0');
    const auto value =
        static_cast<uint32_t>(ruv::legacy::CalcChecksum(bytes->data(), static_cast<int64_t>(bytes->size()), kind));
    std::printf("%x\n", value);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "crctext") == 0)
        return CrcText(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "checksum") == 0)
        return Checksum(argv[2], argv[3]);
    return Usage();
}
