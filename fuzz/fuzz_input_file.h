// For fuzz targets whose reader opens a file by name: each input is written
// to one file in a private folder, which is removed when the process ends.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace zt::fuzz {

// Writes the input to the process's input file (made on first use in a new
// folder named after prefix, below /tmp) and answers that file's path.
inline const std::string& WriteFuzzInputFile(const char* prefix, const uint8_t* data, size_t size)
{
    static std::string folder;
    static const std::string path = [prefix] {
        std::string pattern = std::string("/tmp/") + prefix + "XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        folder = pattern;
        std::atexit([] { std::filesystem::remove_all(folder); });
        return pattern + "/input.zt2";
    }();
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

}  // namespace zt::fuzz
