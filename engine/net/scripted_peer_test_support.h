// A scripted server of the tests: a plain UDP socket on loopback that
// answers the client's connect request with a connect reply of the test's
// choosing and then sends whatever packets a case scripts, with the tests'
// own packet writer (net_test_support.h), and collects what the client
// answers.
#pragma once

#include "engine/net/net_test_support.h"

#include <poll.h>

#include <optional>

namespace net_test {

struct TDatagram {
    std::vector<uint8_t> Bytes;
    int Port = 0;
    TTestHeader Header() const { return ReadTestHeader(Bytes); }
};

class TScriptedPeer {
public:
    TScriptedPeer()
    {
        socket_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(socket_, reinterpret_cast<const sockaddr*>(&local), sizeof local);
        socklen_t length = sizeof local;
        getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
        port_ = ntohs(local.sin_port);
    }
    ~TScriptedPeer() { close(socket_); }
    TScriptedPeer(const TScriptedPeer&) = delete;
    TScriptedPeer& operator=(const TScriptedPeer&) = delete;

    int Port() const { return port_; }

    // The next datagram within milliseconds.
    std::optional<TDatagram> Receive(int milliseconds)
    {
        pollfd wait{socket_, POLLIN, 0};
        if (poll(&wait, 1, milliseconds) <= 0)
            return std::nullopt;
        TDatagram datagram;
        datagram.Bytes.resize(65536);
        sockaddr_in sender{};
        socklen_t length = sizeof sender;
        const ssize_t size = recvfrom(socket_, datagram.Bytes.data(), datagram.Bytes.size(), 0,
                                      reinterpret_cast<sockaddr*>(&sender), &length);
        if (size < 0)
            return std::nullopt;
        datagram.Bytes.resize(size_t(size));
        datagram.Port = ntohs(sender.sin_port);
        return datagram;
    }

    // Every datagram within milliseconds.
    std::vector<TDatagram> Collect(int milliseconds)
    {
        std::vector<TDatagram> all;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0)
                break;
            if (auto datagram = Receive(int(left.count())))
                all.push_back(std::move(*datagram));
        }
        return all;
    }

    void Send(const std::vector<uint8_t>& bytes, int port)
    {
        sockaddr_in remote{};
        remote.sin_family = AF_INET;
        remote.sin_port = htons(uint16_t(port));
        remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        sendto(socket_, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&remote), sizeof remote);
    }

private:
    int socket_ = -1;
    int port_ = 0;
};

}  // namespace net_test
