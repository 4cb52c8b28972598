// A program of the tests run as a child process: its standard input and
// output on pipes, read line by line with a time-out, signalled and waited
// for by its id.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace net_test {

// Starts a program with its standard input and output joined to two pipes and lets a test talk to
// it in lines. The constructor forks and executes; ReadLine gathers output in pending_ until a
// line is whole, and ReadAll repeats it. Wait sets ended_, which tells the destructor that the
// process needs no more killing or reaping.
class TChildProcess {
public:
    explicit TChildProcess(const std::vector<std::string>& arguments)
    {
        int input[2], output[2];
        if (pipe2(input, O_CLOEXEC) != 0 || pipe2(output, O_CLOEXEC) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            // dup2 clears close-on-exec on the copies, so the program keeps these two descriptors
            // while the pipe ends themselves close at execv.
            dup2(input[0], STDIN_FILENO);
            dup2(output[1], STDOUT_FILENO);
            std::vector<char*> argv;
            for (const std::string& argument : arguments)
                argv.push_back(const_cast<char*>(argument.c_str()));
            argv.push_back(nullptr);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(input[0]);
        // As long as the parent held this write end open, read would never report the end of the
        // child's output.
        close(output[1]);
        input_ = input[1];
        output_ = output[0];
    }
    ~TChildProcess()
    {
        if (pid_ > 0 && !ended_) {
            kill(pid_, SIGKILL);
            Wait();
        }
        if (input_ >= 0)
            close(input_);
        if (output_ >= 0)
            close(output_);
    }
    TChildProcess(const TChildProcess&) = delete;
    TChildProcess& operator=(const TChildProcess&) = delete;

    // The next line of its output within milliseconds, without its end.
    std::optional<std::string> ReadLine(int milliseconds)
    {
        // Fixed once, so that output arriving in pieces doesn't extend the wait.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            const size_t end = pending_.find('\n');
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                // What follows the line stays for the next call: "ab\ncd" gives ab and leaves cd.
                pending_.erase(0, end + 1);
                return line;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                    std::chrono::steady_clock::now());
            if (left.count() <= 0)
                return std::nullopt;
            pollfd wait{output_, POLLIN, 0};
            // After a time-out or an interrupting signal the loop's top decides, by the time left,
            // whether to go on.
            if (poll(&wait, 1, int(left.count())) <= 0)
                continue;
            char chunk[4096];
            const ssize_t count = read(output_, chunk, sizeof chunk);
            if (count <= 0)
                return std::nullopt;
            pending_.append(chunk, size_t(count));
        }
    }
    // Every line until the output ends (or milliseconds pass).
    std::vector<std::string> ReadAll(int milliseconds)
    {
        std::vector<std::string> lines;
        // Each line gets the whole time-out anew, so the call may last longer than milliseconds in
        // total.
        while (auto line = ReadLine(milliseconds))
            lines.push_back(*line);
        return lines;
    }
    void WriteLine(const std::string& line)
    {
        const std::string text = line + "\n";
        if (write(input_, text.data(), text.size()) < 0) {
        }
    }
    void Signal(int signal) { kill(pid_, signal); }
    int Wait()
    {
        int status = 0;
        waitpid(pid_, &status, 0);
        // From here the id may belong to another process, so the destructor must not signal it.
        ended_ = true;
        return status;
    }

private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool ended_ = false;
    std::string pending_;
};

}  // namespace net_test
