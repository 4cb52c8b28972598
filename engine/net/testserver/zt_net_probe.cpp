// zt_net_probe echo: connects a probe session through the connection
// manager, sends K commands cycling through the sizes with varied bytes,
// checks every reply against its command and disconnects. Prints
// "echo K/K whole" and exits 0 only when every reply came back whole and the
// disconnect was acknowledged; a failure prints the engine's error.
//   zt_net_probe echo --server HOST:PORT [--server-id N] [--local-port N]
//       [--packet-size N] [--commands K] [--sizes LIST] [--fast]
// On exit it prints "threads N networks M" (the manager's count after the
// disconnect) on standard error; anything but 0 and 0 fails it too.
#include "base/errors/errors.h"
#include "engine/net/connection_manager.h"
#include "engine/net/testserver/net_test_timings.h"
#include "engine/net/testserver/probe_session.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> commandBytes(int index, int size)
{
    std::vector<uint8_t> bytes(size_t(std::max(size, 0)));
    uint32_t state = uint32_t(index) * 2654435761u + 12345u;
    for (auto& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = uint8_t(state >> 16);
    }
    return bytes;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || std::string(argv[1]) != "echo") {
        std::fprintf(stderr, "usage: zt_net_probe echo --server HOST:PORT [options]\n");
        return 2;
    }
    ruv::TProbeSession session;
    ruv::TRUVConnectParams& p = session.ConnectParams;
    int commands = 1;
    std::vector<int> sizes{100};
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--server" && hasValue) {
            const std::string server = argv[++i];
            const size_t colon = server.rfind(':');
            if (colon == std::string::npos) {
                std::fprintf(stderr, "zt_net_probe: --server needs HOST:PORT\n");
                return 2;
            }
            p.RemoteHost = server.substr(0, colon);
            p.RemotePort = std::atoi(server.c_str() + colon + 1);
        } else if (argument == "--server-id" && hasValue) {
            p.ServerID = std::atoi(argv[++i]);
        } else if (argument == "--local-port" && hasValue) {
            p.LocalPort = std::atoi(argv[++i]);
        } else if (argument == "--packet-size" && hasValue) {
            p.PacketSize = std::atoi(argv[++i]);
        } else if (argument == "--commands" && hasValue) {
            commands = std::atoi(argv[++i]);
        } else if (argument == "--sizes" && hasValue) {
            sizes.clear();
            std::stringstream list(argv[++i]);
            std::string item;
            while (std::getline(list, item, ','))
                sizes.push_back(std::atoi(item.c_str()));
        } else if (argument == "--fast") {
            ruv::ApplyFastTimings(p);
        } else {
            std::fprintf(stderr, "zt_net_probe: unknown argument %s\n", argument.c_str());
            return 2;
        }
    }
    if (sizes.empty())
        sizes.push_back(0);
    ruv::StartClientConnectionManager();
    ruv::TRUVClientConnectionManager& manager = *ruv::ClientConnectionManager;
    int whole = 0;
    int status = 1;
    try {
        manager.Connect(session, false);
        for (int i = 0; i < commands; ++i) {
            const std::vector<uint8_t> command = commandBytes(i, sizes[size_t(i) % sizes.size()]);
            manager.SendData(session, command.data(), ruv::ptCommand, int32_t(command.size()));
            const std::vector<uint8_t> reply = manager.ReceiveReply(session);
            if (reply == command)
                ++whole;
            else
                std::fprintf(stderr, "zt_net_probe: reply %d of %zu bytes differs from its command of %zu\n", i,
                             reply.size(), command.size());
        }
        manager.Disconnect(session);
        std::printf("echo %d/%d whole\n", whole, commands);
        status = whole == commands ? 0 : 1;
    } catch (const ruv::ERUVException& error) {
        std::printf("echo %d/%d whole\n", whole, commands);
        std::printf("error %d %s\n", error.NativeError(), error.what());
        // Whatever failed, the session ends: a disconnect that fails too
        // (the server being gone) still removes the channel.
        if (manager.ChannelOf(session) != nullptr) {
            try {
                manager.Disconnect(session);
            } catch (const ruv::ERUVException&) {
            }
        }
    }
    std::fflush(stdout);
    const int threads = int(manager.ThreadCount);
    const size_t networks = manager.NetworkCount();
    std::fprintf(stderr, "threads %d networks %zu\n", threads, networks);
    if (status == 0 && (threads != 0 || networks != 0))
        status = 1;
    ruv::StopClientConnectionManager();
    return status;
}
