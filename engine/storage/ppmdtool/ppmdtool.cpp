// ppmdtool encode ORDER MEMORY_MB IN OUT: writes the PPMd stream of IN (the
// parameter word, then the coder's bytes) to OUT.
// ppmdtool decode IN OUT SIZE: decodes the stream IN into OUT, at most SIZE
// bytes. Exit status 0 on success, 2 when the coder refuses, 1 on usage or
// file errors.
#include "engine/storage/ppmd_coder.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool ReadAll(const char* path, std::vector<uint8_t>& bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return !file.bad();
}

bool WriteAll(const char* path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(file);
}

bool Number(const char* text, long long& value)
{
    char* end = nullptr;
    value = std::strtoll(text, &end, 10);
    return end != text && *end == '\0' && value >= 0;
}

int Usage()
{
    std::cerr << "usage: ppmdtool encode ORDER MEMORY_MB IN OUT\n"
                 "       ppmdtool decode IN OUT SIZE\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage();
    const std::string command = argv[1];
    std::vector<uint8_t> in;
    std::vector<uint8_t> out;
    long long a = 0;
    long long b = 0;
    if (command == "encode" && argc == 6) {
        if (!Number(argv[2], a) || !Number(argv[3], b))
            return Usage();
        if (!ReadAll(argv[4], in)) {
            std::cerr << "cannot read " << argv[4] << "\n";
            return 1;
        }
        if (a > ruv::ppmd::kMaxOrder || b > ruv::ppmd::kMaxMemoryMB ||
            !ruv::ppmd::Encode(in.data(), in.size(), static_cast<int>(a), static_cast<int>(b),
                               in.size() + in.size() / 20 + 50, out)) {
            std::cerr << "the coder refused the input\n";
            return 2;
        }
    } else if (command == "decode" && argc == 5) {
        if (!Number(argv[4], a))
            return Usage();
        if (!ReadAll(argv[2], in)) {
            std::cerr << "cannot read " << argv[2] << "\n";
            return 1;
        }
        if (!ruv::ppmd::Decode(in.data(), in.size(), static_cast<size_t>(a), out)) {
            std::cerr << "the stream does not decode\n";
            return 2;
        }
    } else {
        return Usage();
    }
    const char* target = command == "encode" ? argv[5] : argv[3];
    if (!WriteAll(target, out)) {
        std::cerr << "cannot write " << target << "\n";
        return 1;
    }
    return 0;
}
