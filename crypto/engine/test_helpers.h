// Helpers shared by the crypto/engine tests, in the engine's own spelling:
// lower-case hex, test files, a private temporary folder and running a
// Python 3 snippet as an outside reference. The folder and the Python runner
// are those of the cipher tests (crypto/cores/cipher_test_support.h).
#pragma once

#include "crypto/cores/cipher_test_support.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace ruv::testing {

inline std::string Hex(const void* data, size_t size)
{
    std::string out = cipher_test::toHex(static_cast<const uint8_t*>(data), size);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return out;
}

inline std::string Hex(std::string_view bytes) { return Hex(bytes.data(), bytes.size()); }

inline std::vector<unsigned char> Unhex(std::string_view hex) { return cipher_test::fromHex(hex); }

// A mkdtemp folder removed with everything in it when the object goes.
using TempDir = cipher_test::TempFolder;

inline void WriteFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Runs the Debian Python 3 with script; the bytes of input are in the file
// whose name is sys.argv[1]. Returns what the script prints.
inline std::string RunPython(const std::string& script, std::string_view input = {})
{
    TempDir dir;
    WriteFile(dir.path() / "input.bin", input);
    return cipher_test::runPython("/usr/bin/python3", script, (dir.path() / "input.bin").string());
}
// Deterministic test bytes.
inline std::string PatternBytes(size_t size, unsigned seed = 1)
{
    std::string out(size, '\0');
    unsigned x = seed * 2654435761u + 12345u;
    for (auto& c : out) {
        x = x * 1103515245u + 12345u;
        c = static_cast<char>(x >> 23);
    }
    return out;
}

}  // namespace ruv::testing
