// zt_test_server: the tests' echo server as a program. Prints "listening N"
// first, then serves until "quit" on standard input or SIGTERM (the end of
// the input does not stop it); both end with a disconnect to every session.
//   --port N (0: a free one) --server-id N --echo --compression N
//   --connection-cipher NAME --connection-password-file FILE
//   --folder DIR [--create] [--request-log FILE]  (the session service)
// Control lines: keepalive, servertest SIZE, message text TEXT (\xHH for a
// byte), message binary N, message stream N (N bytes of a fixed pattern),
// disconnect all, hold, mute, unmute, quit.
#include "engine/components/session.h"
#include "engine/net/testserver/program_arguments.h"
#include "engine/net/testserver/test_server.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

namespace {

volatile std::sig_atomic_t stopRequested = 0;

void onTerminate(int) { stopRequested = 1; }

// \xHH stands for the byte HH.
std::string unescaped(const std::string& text)
{
    std::string bytes;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
            bytes.push_back(char(std::strtol(text.substr(i + 2, 2).c_str(), nullptr, 16)));
            i += 3;
        } else {
            bytes.push_back(text[i]);
        }
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    ruv::TTestServerOptions options;
    std::string passwordFile;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--port" && hasValue) {
            options.Port = std::atoi(argv[++i]);
        } else if (argument == "--server-id" && hasValue) {
            options.ServerID = std::atoi(argv[++i]);
        } else if (argument == "--folder" && hasValue) {
            options.Folder = argv[++i];
        } else if (argument == "--create") {
            options.Create = true;
        } else if (argument == "--request-log" && hasValue) {
            options.RequestLog = argv[++i];
        } else if (argument == "--echo") {
            // The echo is the only service.
        } else if (argument == "--compression" && hasValue) {
            options.Compression = std::atoi(argv[++i]);
        } else if (argument == "--connection-cipher" && hasValue) {
            const int number = ruv::CipherNumber(argv[++i]);
            if (number < 0) {
                std::fprintf(stderr, "zt_test_server: unknown cipher %s\n", argv[i]);
                return 2;
            }
            options.ConnectionCrypto.CryptoAlgorithm = uint8_t(number);
        } else if (argument == "--connection-password-file" && hasValue) {
            passwordFile = argv[++i];
        } else {
            std::fprintf(stderr, "zt_test_server: unknown argument %s\n", argument.c_str());
            return 2;
        }
    }
    if (!passwordFile.empty()) {
        std::ifstream file(passwordFile);
        std::string password;
        std::getline(file, password);
        if (!file && password.empty()) {
            std::fprintf(stderr, "zt_test_server: cannot read %s\n", passwordFile.c_str());
            return 2;
        }
        options.ConnectionCrypto.Password = ruv::TSecretText(password);
    }
    std::signal(SIGTERM, onTerminate);
    std::signal(SIGPIPE, SIG_IGN);
    // The session, cursor and SQL services run the engine in this process:
    // its databases, the SQL services its filters and searches parse with,
    // and the component layer the SQL statements reach their tables through.
    const bool engineServed = !options.Folder.empty();
    if (engineServed)
        ruv::StartDatabaseEngine();
    struct EngineStop {
        bool served;
        ~EngineStop()
        {
            if (served)
                ruv::StopDatabaseEngine();
        }
    } engineStop{engineServed};
    try {
        ruv::TTestServer server(std::move(options));
        std::printf("listening %d\n", server.Port());
        std::fflush(stdout);
        std::string pending;
        bool inputOpen = true;
        while (stopRequested == 0) {
            pollfd input{STDIN_FILENO, POLLIN, 0};
            if (!inputOpen) {
                poll(nullptr, 0, 50);
                continue;
            }
            if (poll(&input, 1, 50) <= 0)
                continue;
            char chunk[4096];
            const ssize_t count = read(STDIN_FILENO, chunk, sizeof chunk);
            if (count <= 0) {
                inputOpen = false;
                continue;
            }
            pending.append(chunk, size_t(count));
            size_t end;
            bool quit = false;
            while ((end = pending.find('\n')) != std::string::npos) {
                std::istringstream line(pending.substr(0, end));
                pending.erase(0, end + 1);
                std::string command;
                line >> command;
                if (command == "quit") {
                    quit = true;
                } else if (command == "keepalive") {
                    server.SendKeepAlive();
                } else if (command == "servertest") {
                    int size = 0;
                    line >> size;
                    server.SendServerTest(size);
                } else if (command == "message") {
                    std::string kind;
                    line >> kind;
                    std::string rest;
                    std::getline(line, rest);
                    if (!rest.empty() && rest[0] == ' ')
                        rest.erase(0, 1);
                    if (kind == "text") {
                        server.SendMessage(ruv::TextMessage(unescaped(rest)));
                    } else {
                        std::vector<uint8_t> bytes(size_t(std::max(0, std::atoi(rest.c_str()))));
                        for (size_t b = 0; b < bytes.size(); ++b)
                            bytes[b] = uint8_t(b * 7 + 3);
                        server.SendMessage(kind == "stream" ? ruv::StreamMessage(bytes) : ruv::BinaryMessage(bytes));
                    }
                } else if (command == "disconnect") {
                    server.DisconnectAll();
                } else if (command == "hold") {
                    server.SetHold(true);
                } else if (command == "mute") {
                    server.SetMute(true);
                } else if (command == "unmute") {
                    server.SetMute(false);
                } else if (command == "count") {
                    std::printf("commands %lld\n", static_cast<long long>(server.CommandsRun()));
                    std::fflush(stdout);
                } else if (!command.empty()) {
                    std::fprintf(stderr, "zt_test_server: unknown control line %s\n", command.c_str());
                }
            }
            if (quit)
                break;
        }
        std::printf("commands %lld\n", static_cast<long long>(server.CommandsRun()));
        std::fflush(stdout);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "zt_test_server: %s\n", error.what());
        return 1;
    }
    return 0;
}
