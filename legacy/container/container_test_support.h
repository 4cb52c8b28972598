// Helpers of the container tests: whole files, the files of a folder, and
// part files laid out byte by byte as the part header gives them.
#pragma once

#include "engine/base/byte_order.h"
#include "legacy/container/huge_file.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace ruv::legacy::testing {

inline std::string ReadAll(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteAll(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Every file of the folder with its bytes.
inline std::map<std::string, std::string> FolderContents(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = ReadAll(entry.path().string());
    return files;
}

// A 280-byte part header.
inline std::string PartHeaderBytes(int64_t maxPartSize, const std::string& nextName)
{
    std::string header(kPartHeaderSize, '\0');
    std::memcpy(header.data(), kPartSignature, 8);
    StoreInt64LE(reinterpret_cast<uint8_t*>(header.data()) + 8, maxPartSize);
    std::memcpy(header.data() + 16, nextName.data(), nextName.size());
    return header;
}

}  // namespace ruv::legacy::testing
