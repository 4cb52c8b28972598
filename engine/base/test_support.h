// Helpers shared by the storage tests: a private temporary folder, whole-file
// reads and writes, the native error number of a failing call, a child
// process that runs a check and reports through its exit code, and running a
// short Python 3 script as an outside reference (its standard output is the
// answer). Header-only so that nothing of it is compiled into the engine.
#pragma once

#include "base/errors/errors.h"
#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

namespace ruv::testsupport {

// A private mkdtemp folder removed with everything in it.
class ScratchFolder {
public:
    std::string File(const std::string& name) const { return folder_.file(name); }

private:
    TestTempDir folder_;
};

// The native error of the engine exception `action` raises; 0 when it
// raises none. The message goes to *message when asked for.
inline int32_t NativeErrorOf(const std::function<void()>& action, std::string* message = nullptr)
{
    try {
        action();
    } catch (const ERUVException& e) {
        if (message != nullptr)
            *message = e.what();
        return e.NativeError();
    }
    return 0;
}

// The whole file; empty when it cannot be read.
inline std::string FileBytes(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> ReadFileBytes(const std::string& path)
{
    const std::string bytes = FileBytes(path);
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Replaces the file's contents; throws when it cannot be written.
inline void WriteFileBytes(const std::string& path, std::string_view bytes)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!file)
        throw std::runtime_error("cannot write " + path);
}

inline void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    WriteFileBytes(path, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// Runs python3 with the script (written to a private file) and the
// arguments, and returns what it printed. A failing script fails the
// current test.
inline std::string PythonRun(const std::string& script, const std::vector<std::string>& arguments = {})
{
    ScratchFolder scriptFolder;
    const std::string scriptPath = scriptFolder.File("reference.py");
    WriteFileBytes(scriptPath, script);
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

// One-way signals between a parent and a forked child.
class Signal {
public:
    Signal() { (void)!::pipe(fds_); }
    ~Signal()
    {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;
    void Send() { (void)!::write(fds_[1], "x", 1); }
    void Wait()
    {
        char c;
        (void)!::read(fds_[0], &c, 1);
    }

private:
    int fds_[2] = {-1, -1};
};

// Runs body in a forked child; returns its exit status (body's result, or
// 99 when it threw). The child never returns into the test framework.
inline pid_t StartChild(const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        int code = 99;
        try {
            code = body();
        } catch (...) {
            code = 99;
        }
        ::_exit(code);
    }
    return pid;
}

// The child's exit status; 98 when it did not exit normally.
inline int WaitChild(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

// Whether /proc/self/maps lists a mapping of a file of path's file name
// (removed since or not).
inline bool FileIsMapped(const std::string& path)
{
    std::ifstream maps("/proc/self/maps");
    const std::string base = "/" + path.substr(path.find_last_of('/') + 1);
    const std::string removed = " (deleted)";
    std::string line;
    while (std::getline(maps, line)) {
        if (line.size() > removed.size() && line.compare(line.size() - removed.size(), removed.size(), removed) == 0)
            line.resize(line.size() - removed.size());
        const size_t at = line.rfind(base);
        if (at != std::string::npos && at + base.size() == line.size())
            return true;
    }
    return false;
}

}  // namespace ruv::testsupport
