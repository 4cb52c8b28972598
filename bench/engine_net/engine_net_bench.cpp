// The client/server transport on loopback beside plain sockets, in the same
// run and process:
//   echo_megabyte      a 1 MiB command (kind 10, default packet size 8192)
//                      echoed by the tests' server through the connection
//                      manager, beside the same megabyte written to a
//                      loopback TCP connection and read back whole from an
//                      echoing thread
//   round_trip_100     a 100-byte command's round trip, beside a plain UDP
//                      request of 100 bytes and its answer
// Both sides take turns, each side's figure its fastest run of several; the
// counter ratio = transport time / plain-socket time (1.0 would be the
// sockets' own speed; the transport adds packets, acknowledgements and a
// thread per datagram).
#include "bench/quick.h"
#include "engine/net/connection_manager.h"
#include "engine/net/testserver/net_test_timings.h"
#include "engine/net/testserver/probe_session.h"
#include "engine/net/testserver/test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <stdexcept>
#include <thread>

namespace ruv {
namespace {

using Clock = std::chrono::steady_clock;

double secondsOf(const std::function<void()>& op, int calls)
{
    const auto start = Clock::now();
    for (int i = 0; i < calls; ++i)
        op();
    return std::chrono::duration<double>(Clock::now() - start).count() / calls;
}

// The transport: a probe session connected to the in-process echo server.
class TTransport {
public:
    TTransport() : server_({})
    {
        ApplyFastTimings(session_.ConnectParams);
        session_.ConnectParams.RemotePort = server_.Port();
        session_.ConnectParams.LocalPort = 0;
        manager_.Connect(session_, false);
    }
    ~TTransport() { manager_.Disconnect(session_); }

    void Echo(const std::vector<uint8_t>& command)
    {
        manager_.SendData(session_, command.data(), ptCommand, int32_t(command.size()));
        if (manager_.ReceiveReply(session_).size() != command.size())
            throw std::runtime_error("echo came back short");
    }

private:
    TTestServer server_;
    TProbeSession session_;
    TRUVClientConnectionManager manager_;
};

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(uint16_t(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int boundPort(int handle)
{
    sockaddr_in address{};
    socklen_t length = sizeof address;
    getsockname(handle, reinterpret_cast<sockaddr*>(&address), &length);
    return ntohs(address.sin_port);
}

bool readAll(int handle, uint8_t* data, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t got = read(handle, data + done, size - done);
        if (got <= 0)
            return false;
        done += size_t(got);
    }
    return true;
}

bool writeAll(int handle, const uint8_t* data, size_t size)
{
    for (size_t done = 0; done < size;) {
        const ssize_t put = write(handle, data + done, size - done);
        if (put <= 0)
            return false;
        done += size_t(put);
    }
    return true;
}

// The TCP anchor: an echoing thread that reads a whole block and writes it
// back.
class TTcpEcho {
public:
    explicit TTcpEcho(size_t block) : block_(block)
    {
        const int listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address = loopback(0);
        bind(listener, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        listen(listener, 1);
        const int port = boundPort(listener);
        thread_ = std::thread([this, listener] {
            const int peer = accept(listener, nullptr, nullptr);
            close(listener);
            std::vector<uint8_t> buffer(block_);
            while (readAll(peer, buffer.data(), buffer.size()) && writeAll(peer, buffer.data(), buffer.size())) {
            }
            close(peer);
        });
        client_ = socket(AF_INET, SOCK_STREAM, 0);
        address = loopback(port);
        connect(client_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        const int on = 1;
        setsockopt(client_, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }
    ~TTcpEcho()
    {
        shutdown(client_, SHUT_RDWR);
        close(client_);
        thread_.join();
    }
    void Echo(std::vector<uint8_t>& data)
    {
        // Written from a second thread, so that neither side's buffers fill
        // while the other waits.
        std::thread writer([&] { writeAll(client_, data.data(), data.size()); });
        readAll(client_, data.data(), data.size());
        writer.join();
    }

private:
    size_t block_;
    int client_ = -1;
    std::thread thread_;
};

// The UDP anchor: a thread answering each datagram with itself.
class TUdpEcho {
public:
    TUdpEcho()
    {
        server_ = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in address = loopback(0);
        bind(server_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        client_ = socket(AF_INET, SOCK_DGRAM, 0);
        address = loopback(boundPort(server_));
        connect(client_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        thread_ = std::thread([this] {
            uint8_t buffer[2048];
            for (;;) {
                sockaddr_in sender{};
                socklen_t length = sizeof sender;
                const ssize_t got =
                    recvfrom(server_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &length);
                if (got <= 0 || buffer[0] == 0xFF)
                    return;
                sendto(server_, buffer, size_t(got), 0, reinterpret_cast<const sockaddr*>(&sender), length);
            }
        });
    }
    ~TUdpEcho()
    {
        const uint8_t stop = 0xFF;
        send(client_, &stop, 1, 0);
        thread_.join();
        close(client_);
        close(server_);
    }
    void Echo(std::vector<uint8_t>& data)
    {
        send(client_, data.data(), data.size(), 0);
        recv(client_, data.data(), data.size(), 0);
    }

private:
    int server_ = -1;
    int client_ = -1;
    std::thread thread_;
};

void compare(benchmark::State& state, const std::function<void()>& ours, const std::function<void()>& anchor,
             int calls, const char* anchorName)
{
    for (auto _ : state)
        ours();
    double bestOurs = 1e9, bestAnchor = 1e9;
    const int runs = bench::QuickRun() ? 1 : 7;
    for (int run = 0; run < runs; ++run) {
        bestOurs = std::min(bestOurs, secondsOf(ours, calls));
        bestAnchor = std::min(bestAnchor, secondsOf(anchor, calls));
    }
    state.counters["ours_us"] = bestOurs * 1e6;
    state.counters["anchor_us"] = bestAnchor * 1e6;
    state.counters["ratio"] = bestOurs / bestAnchor;
    state.SetLabel(std::string("ratio to ") + anchorName);
}

void BM_EchoMegabyte(benchmark::State& state)
{
    const size_t size = size_t(bench::Sized(1 << 20, 64 << 10));
    std::vector<uint8_t> command(size);
    for (size_t i = 0; i < size; ++i)
        command[i] = uint8_t(i * 7 + (i >> 11));
    TTransport transport;
    TTcpEcho tcp(size);
    std::vector<uint8_t> block = command;
    compare(state, [&] { transport.Echo(command); }, [&] { tcp.Echo(block); }, bench::Sized(5, 1), "loopback TCP");
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_EchoMegabyte)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RoundTrip100(benchmark::State& state)
{
    std::vector<uint8_t> command(100, 42);
    TTransport transport;
    TUdpEcho udp;
    std::vector<uint8_t> datagram = command;
    compare(state, [&] { transport.Echo(command); }, [&] { udp.Echo(datagram); }, bench::Sized(200, 5),
            "plain UDP");
}
BENCHMARK(BM_RoundTrip100)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
}  // namespace ruv
