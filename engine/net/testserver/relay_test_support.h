// The lossy relay (udp_relay.py) in front of a server port for the suites,
// and what they read back from its log.
#pragma once

#include "engine/net/testserver/child_process_test_support.h"

#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace net_test {

inline std::string HexOf(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : text) {
        hex.push_back(digits[c >> 4]);
        hex.push_back(digits[c & 15]);
    }
    return hex;
}

inline std::vector<std::string> FileLines(const std::string& path)
{
    std::vector<std::string> lines;
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);)
        lines.push_back(line);
    return lines;
}

// udp_relay.py in front of a server port, logging to a file.
class TRelay {
public:
    TRelay(int serverPort, const std::string& log, const std::vector<std::string>& options = {})
    {
        std::vector<std::string> arguments{"/usr/bin/python3", ZT_SOURCE_DIR "/engine/net/testserver/udp_relay.py",
                                           "--server-port", std::to_string(serverPort), "--log", log};
        arguments.insert(arguments.end(), options.begin(), options.end());
        process_ = std::make_unique<TChildProcess>(arguments);
        const auto first = process_->ReadLine(10000);
        if (first && first->rfind("relay ", 0) == 0)
            port_ = std::atoi(first->c_str() + 6);
    }
    ~TRelay()
    {
        process_->Signal(SIGTERM);
        process_->Wait();
    }
    int Port() const { return port_; }

private:
    std::unique_ptr<TChildProcess> process_;
    int port_ = 0;
};

// The packet type byte (two hex digits) of each datagram the client sent,
// in the log's order.
inline std::vector<std::string> ClientPacketTypes(const std::string& log)
{
    std::vector<std::string> types;
    for (const std::string& line : FileLines(log)) {
        const size_t at = line.find("\"hex\": \"");
        if (line.find("\"c2s\"") == std::string::npos || at == std::string::npos || line.size() < at + 8 + 66)
            continue;
        types.push_back(line.substr(at + 8 + 64, 2));
    }
    return types;
}

}  // namespace net_test
