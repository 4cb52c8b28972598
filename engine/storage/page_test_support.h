// Helpers shared by the page-layer tests: a private temporary folder and a
// child process that runs a check and reports through its exit code.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace ruv::testing {

// A mkdtemp folder removed with everything in it.
class ScratchFolder {
public:
    ScratchFolder()
    {
        char pattern[] = "/tmp/enginepages-XXXXXX";
        const char* made = ::mkdtemp(pattern);
        path_ = made != nullptr ? made : "";
    }
    ~ScratchFolder()
    {
        if (!path_.empty())
            std::system(("rm -rf '" + path_ + "'").c_str());
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    std::string File(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// One-way signals between a parent and a forked child.
class Signal {
public:
    Signal() { (void)!::pipe(fds_); }
    ~Signal()
    {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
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

inline int WaitChild(pid_t pid)
{
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 98;
}

}  // namespace ruv::testing
