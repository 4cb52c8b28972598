// Test helpers shared by the compression and BLOB stream tests: a private
// temporary folder, whole-file reads and writes, and running a short Python 3
// script as an outside reference (its standard output is the answer).
// Header-only so that nothing of it is compiled into the engine library.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace ruv::testsupport {

// A mkdtemp folder that is removed with everything in it when the object goes.
class TempFolder {
public:
    TempFolder()
    {
        std::string pattern = "/tmp/ztblobXXXXXX";
        if (mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempFolder()
    {
        const std::string command = "rm -rf '" + path_ + "'";
        [[maybe_unused]] int ignored = std::system(command.c_str());
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Runs python3 with the script (written to a file beside the arguments) and
// returns what it printed. A failing script fails the current test.
inline std::string PythonRun(const std::string& script, const std::vector<std::string>& arguments)
{
    TempFolder scriptFolder;
    const std::string scriptPath = scriptFolder.Path("reference.py");
    WriteFileBytes(scriptPath, std::vector<uint8_t>(script.begin(), script.end()));
    std::string command = "python3 '" + scriptPath + "'";
    for (const std::string& argument : arguments)
        command += " '" + argument + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        ADD_FAILURE() << "cannot start python3";
        return {};
    }
    std::string output;
    char buffer[4096];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    const int status = pclose(pipe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "python3 failed: " << output;
    return output;
}

}  // namespace ruv::testsupport
