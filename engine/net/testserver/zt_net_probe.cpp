// zt_net_probe echo: connects a probe session through the connection
// manager, sends K commands cycling through the sizes with varied bytes,
// checks every reply against its command and disconnects. Prints
// "echo K/K whole" and exits 0 only when every reply came back whole and the
// disconnect was acknowledged; a failure prints the engine's error.
//   zt_net_probe echo --server HOST:PORT [--server-id N] [--local-port N]
//       [--packet-size N] [--commands K] [--sizes LIST] [--fast]
// On exit it prints "threads N networks M" (the manager's count after the
// disconnect) on standard error; anything but 0 and 0 fails it too.
//
// zt_net_probe tables --server HOST:PORT --database NAME [--server-id N]
//     [--local-port N] [--cipher NAME --password-file FILE]
//     [--connection-cipher NAME --connection-password-file FILE] [--fast]
// opens a networked database component, prints its table names one a line,
// then "tables N". zt_net_probe messages ... --count N prints "kind K size S"
// for each server message until N have come (or 20 s passed).
//
// zt_net_probe dump --server HOST:PORT --database NAME --table T
//     [--index NAME] [--server-id N] [--local-port N] [--fast]
// opens the table through a table component on the networked database and
// prints its records as ztsql prints a result: the field names, then one
// line a record, tab-separated, with ztsql's escapes and null text.
// zt_net_probe edit ... --table T --edits E --appends A walks the table, then
// gives E records (ID 7, 14, ...) N = -ID and S = "edited K", appends A
// records (ID 100001 ...) and prints "walked W edits E appends A".
#include "base/errors/errors.h"
#include "engine/net/connection_manager.h"
#include "engine/net/testserver/net_test_timings.h"
#include "engine/base/streams.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "engine/shell/sql_shell.h"
#include "engine/net/testserver/networked_database_test_support.h"
#include "engine/net/testserver/probe_session.h"
#include "engine/net/testserver/program_arguments.h"

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iostream>
#include <mutex>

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

int databaseProbe(int argc, char** argv);

int main(int argc, char** argv)
{
    if (argc >= 2 &&
        (std::string(argv[1]) == "tables" || std::string(argv[1]) == "messages" || std::string(argv[1]) == "dump" ||
         std::string(argv[1]) == "edit"))
        return databaseProbe(argc, argv);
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
            if (!ruv::SplitServerAddress(argv[++i], p.RemoteHost, p.RemotePort)) {
                std::fprintf(stderr, "zt_net_probe: --server needs HOST:PORT\n");
                return 2;
            }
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

namespace {

std::string firstLine(const std::string& path)
{
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

}  // namespace

int databaseProbe(int argc, char** argv)
{
    const std::string mode = argv[1];
    std::string host = "127.0.0.1", database, tableName, indexName;
    int port = 0, serverID = 0, localPort = 0, count = 1, edits = 0, appends = 0;
    int cipher = 0, connectionCipher = 0;
    std::string passwordFile, connectionPasswordFile;
    bool fast = false;
    for (int i = 2; i < argc; ++i) {
        const std::string argument = argv[i];
        const bool hasValue = i + 1 < argc;
        if (argument == "--server" && hasValue) {
            if (!ruv::SplitServerAddress(argv[++i], host, port)) {
                std::fprintf(stderr, "zt_net_probe: --server needs HOST:PORT\n");
                return 2;
            }
        } else if (argument == "--database" && hasValue) {
            database = argv[++i];
        } else if (argument == "--server-id" && hasValue) {
            serverID = std::atoi(argv[++i]);
        } else if (argument == "--local-port" && hasValue) {
            localPort = std::atoi(argv[++i]);
        } else if (argument == "--table" && hasValue) {
            tableName = argv[++i];
        } else if (argument == "--index" && hasValue) {
            indexName = argv[++i];
        } else if (argument == "--edits" && hasValue) {
            edits = std::atoi(argv[++i]);
        } else if (argument == "--appends" && hasValue) {
            appends = std::atoi(argv[++i]);
        } else if (argument == "--count" && hasValue) {
            count = std::atoi(argv[++i]);
        } else if ((argument == "--cipher" || argument == "--connection-cipher") && hasValue) {
            const int number = ruv::CipherNumber(argv[++i]);
            if (number < 0) {
                std::fprintf(stderr, "zt_net_probe: unknown cipher %s\n", argv[i]);
                return 2;
            }
            (argument == "--cipher" ? cipher : connectionCipher) = number;
        } else if (argument == "--password-file" && hasValue) {
            passwordFile = argv[++i];
        } else if (argument == "--connection-password-file" && hasValue) {
            connectionPasswordFile = argv[++i];
        } else if (argument == "--fast") {
            fast = true;
        } else {
            std::fprintf(stderr, "zt_net_probe: unknown argument %s\n", argument.c_str());
            return 2;
        }
    }
    if (localPort == 0)
        localPort = 12008;
    int status = 1;
    ruv::StartDatabaseEngine();
    {
        ruv::TRUVDatabase remote;
        ruv::AimAtServer(remote, host, port, serverID, database, localPort, fast);
        if (mode == "dump" || mode == "edit")
            remote.SetDatabaseName("zt_net_probe");
        remote.CryptoParams.SetCryptoAlgorithm(ruv::TRUVCryptoAlgorithm(cipher));
        if (!passwordFile.empty())
            remote.CryptoParams.SetPassword(firstLine(passwordFile));
        remote.ConnectionParams.CryptoParams.SetCryptoAlgorithm(ruv::TRUVCryptoAlgorithm(connectionCipher));
        if (!connectionPasswordFile.empty())
            remote.ConnectionParams.CryptoParams.SetPassword(firstLine(connectionPasswordFile));
        std::mutex lock;
        std::condition_variable arrived;
        int messages = 0;
        auto note = [&](int kind, long long size) {
            std::lock_guard guard(lock);
            std::printf("kind %d size %lld\n", kind, size);
            std::fflush(stdout);
            ++messages;
            arrived.notify_all();
        };
        remote.OnReceiveTextMessage = [&](const std::string& text) { note(0, (long long)text.size()); };
        remote.OnReceiveBinaryMessage = [&](const uint8_t*, int32_t size) { note(1, size); };
        remote.OnReceiveStreamMessage = [&](ruv::TRUVStream& stream) { note(2, (long long)stream.GetSize()); };
        try {
            remote.Open();
            if (mode == "dump") {
                ruv::TRUVTable table;
                table.SetDatabaseName(remote.DatabaseName());
                table.SetTableName(tableName);
                if (!indexName.empty())
                    table.SetIndexName(indexName);
                table.Open();
                ruv::PrintResultSet(table, "", std::cout);
                std::cout.flush();
                table.Close();
                status = 0;
            } else if (mode == "edit") {
                ruv::TRUVTable table;
                table.SetDatabaseName(remote.DatabaseName());
                table.SetTableName(tableName);
                table.Open();
                int walked = 0;
                for (table.First(); !table.Eof(); table.Next())
                    ++walked;
                int edited = 0;
                for (int k = 1; k <= edits; ++k) {
                    if (!table.Locate("ID", TVariant::FromInteger(7 * k), 0))
                        continue;
                    table.Edit();
                    table.FieldByName("N")->SetAsInteger(-7 * k);
                    table.FieldByName("S")->SetAsString("edited " + std::to_string(k));
                    table.Post();
                    ++edited;
                }
                for (int k = 1; k <= appends; ++k) {
                    table.Append();
                    table.FieldByName("ID")->SetAsInteger(100000 + k);
                    table.FieldByName("N")->SetAsInteger(k);
                    table.FieldByName("S")->SetAsString("appended " + std::to_string(k));
                    table.Post();
                }
                table.Close();
                std::printf("walked %d edits %d appends %d\n", walked, edited, appends);
                status = 0;
            } else if (mode == "tables") {
                std::vector<std::string> names;
                remote.GetTableNames(&names);
                for (const std::string& name : names)
                    std::printf("%s\n", name.c_str());
                std::printf("tables %zu\n", names.size());
                status = 0;
            } else {
                std::printf("ready\n");
                std::fflush(stdout);
                std::unique_lock guard(lock);
                status = arrived.wait_for(guard, std::chrono::seconds(20), [&] { return messages >= count; }) ? 0 : 1;
            }
            remote.Close();
        } catch (const std::exception& error) {
            std::printf("error %s\n", error.what());
        }
        std::fflush(stdout);
    }
    ruv::StopDatabaseEngine();
    return status;
}
