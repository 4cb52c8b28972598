// zt_test_server: the tests' echo server as a program. Prints "listening N"
// first, then serves until "quit" on standard input or SIGTERM (the end of
// the input does not stop it); both end with a disconnect to every session.
//   --port N (0: a free one) --server-id N --echo --compression N
//   --connection-cipher NAME --connection-password-file FILE
// Control lines: keepalive, servertest SIZE, message text|binary|stream ...,
// disconnect all, hold, mute, unmute, quit.
#include "engine/net/testserver/test_server.h"

#include <poll.h>
#include <unistd.h>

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

// The connection ciphers by their numbers' names.
const char* const cipherNames[] = {"none",         "Rijndael_128", "Rijndael_256", "Blowfish",
                                   "Twofish_128",  "Twofish_256",  "Square",       "DES_Single_8",
                                   "DES_Double_8", "DES_Double_16", "DES_Triple_8", "DES_Triple_16",
                                   "DES_Triple_24"};

int cipherNumber(const std::string& name)
{
    for (int i = 0; i < int(sizeof cipherNames / sizeof *cipherNames); ++i)
        if (name == cipherNames[i] || name == std::to_string(i))
            return i;
    return -1;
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
        } else if (argument == "--echo") {
            // The echo is the only service.
        } else if (argument == "--compression" && hasValue) {
            options.Compression = std::atoi(argv[++i]);
        } else if (argument == "--connection-cipher" && hasValue) {
            const int number = cipherNumber(argv[++i]);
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
                    const uint8_t kindByte = kind == "binary" ? 1 : kind == "stream" ? 2 : 0;
                    std::vector<uint8_t> message(1 + rest.size());
                    message[0] = kindByte;
                    std::memcpy(message.data() + 1, rest.data(), rest.size());
                    server.SendMessage(message);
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
