// Helpers shared by the crypto/engine tests: hex conversion, a private
// temporary folder, and running a Python 3 snippet as an outside reference.
#pragma once

#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace ruv::testing {

inline std::string Hex(const void* data, size_t size)
{
    static const char digits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string out;
    for (size_t i = 0; i < size; ++i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return out;
}

inline std::string Hex(std::string_view bytes) { return Hex(bytes.data(), bytes.size()); }

inline std::vector<unsigned char> Unhex(std::string_view hex)
{
    std::vector<unsigned char> out;
    auto nibble = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(static_cast<unsigned char>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
    return out;
}

// A mkdtemp folder removed with everything in it when the object goes.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "cryptoengine-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() { std::filesystem::remove_all(path_); }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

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
    WriteFile(dir.path() / "script.py", script);
    WriteFile(dir.path() / "input.bin", input);
    const std::string command =
        "/usr/bin/python3 " + (dir.path() / "script.py").string() + " " + (dir.path() / "input.bin").string();
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        throw std::runtime_error("popen failed");
    std::string output;
    std::array<char, 4096> buffer;
    size_t got;
    while ((got = fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        output.append(buffer.data(), got);
    if (pclose(pipe) != 0)
        throw std::runtime_error("python failed: " + output);
    return output;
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
