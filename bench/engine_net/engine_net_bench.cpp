// The client/server transport on loopback beside plain sockets, in the same
// run and process:
//   echo_megabyte      a 1 MiB command (kind 10, default packet size 8192)
//                      echoed by the tests' server through the connection
//                      manager, beside the same megabyte written to a
//                      loopback TCP connection and read back whole from an
//                      echoing thread
//   round_trip_100     a 100-byte command's round trip, beside a plain UDP
//                      request of 100 bytes and its answer
//   table_walk_10000   a walk of 10,000 records by Next through a table
//                      component on a networked database (the tests' server
//                      in this process), beside the same walk through a
//                      table component on a local database of the same file
//   appends_2000       2,000 appends and posts each way, to two tables of
//                      one file
//   select_notes_100000 and param_inserts_10000: the SQL of a networked
//                      query beside the local engine (below)
// Both sides take turns, each side's figure its fastest run of several; the
// counter ratio = our time / the anchor's (for the transport rows the
// plain sockets, 1.0 would be the sockets' own speed; the transport adds
// packets, acknowledgements and a thread per datagram; for the table rows
// the local table, the networked one adds a round trip a record).
#include "bench/quick.h"
#include "engine/components/database.h"
#include "engine/components/query.h"
#include "engine/components/session.h"
#include "engine/components/table.h"
#include "engine/net/connection_manager.h"
#include "engine/net/testserver/networked_database_test_support.h"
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
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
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
             int calls, const char* anchorName, int fullRuns = 7)
{
    for (auto _ : state)
        ours();
    double bestOurs = 1e9, bestAnchor = 1e9;
    const int runs = bench::QuickRun() ? 1 : fullRuns;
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

// A served folder with one file of a table W (10,000 records) and two empty
// tables R and L of the same fields; a networked and a local database
// component on that file.
class TTables {
public:
    explicit TTables(int32_t records) : TTables([records](TRUVDatabase& maker) { fillWalkTables(maker, records); }) {}

    // The file as fill makes it through a database component on it.
    explicit TTables(const std::function<void(TRUVDatabase& maker)>& fill)
    {
        StartDatabaseEngine();
        char pattern[] = "/tmp/zt_net_bench_XXXXXX";
        if (mkdtemp(pattern) == nullptr)
            throw std::runtime_error("no temporary folder");
        folder_ = pattern;
        {
            TRUVDatabase maker;
            maker.SetDatabaseName("MAKER");
            maker.SetDatabaseFileName(folder_ + "/t.zt3");
            maker.CreateDatabase();
            maker.Open();
            fill(maker);
            maker.Close();
        }
        TTestServerOptions options;
        options.Folder = folder_;
        server_ = std::make_unique<TTestServer>(std::move(options));
        remote_ = std::make_unique<TRUVDatabase>();
        AimAtServer(*remote_, "127.0.0.1", server_->Port(), 0, "t.zt3", 0, true);
        remote_->SetDatabaseName("REMOTE");
        remote_->Open();
        local_ = std::make_unique<TRUVDatabase>();
        local_->SetDatabaseName("LOCAL");
        local_->SetDatabaseFileName(folder_ + "/t.zt3");
        local_->Open();
    }
    ~TTables()
    {
        remote_.reset();
        local_.reset();
        server_.reset();
        StopDatabaseEngine();
        std::filesystem::remove_all(folder_);
    }

    static void run(const std::string& database, const std::string& sql) { RunSQL(database, sql); }
    // W of records records, R and L empty, of the same fields.
    static void fillWalkTables(TRUVDatabase& maker, int32_t records)
    {
        for (const char* name : {"W", "R", "L"})
            run("MAKER", std::string("CREATE TABLE ") + name + " (ID INTEGER, N INTEGER, S VARCHAR(40), PRIMARY KEY (ID))");
        maker.StartTransaction();
        for (int32_t i = 1; i <= records; ++i)
            run("MAKER", "INSERT INTO W VALUES (" + std::to_string(i) + ", " + std::to_string(i * 37 % 1000) +
                             ", 'record number " + std::to_string(i) + "')");
        maker.Commit(true);
    }
    TRUVDatabase& Remote() { return *remote_; }
    TRUVDatabase& Local() { return *local_; }

    static int64_t walk(TRUVTable& table)
    {
        int64_t sum = 0;
        for (table.First(); !table.Eof(); table.Next())
            sum += table.FieldByName("N")->AsInteger();
        return sum;
    }
    static void append(TRUVTable& table, int32_t first, int32_t count)
    {
        for (int32_t i = first; i < first + count; ++i) {
            table.Append();
            table.FieldByName("ID")->SetAsInteger(i);
            table.FieldByName("N")->SetAsInteger(i % 1000);
            table.FieldByName("S")->SetAsString("appended " + std::to_string(i));
            table.Post();
        }
    }
    std::unique_ptr<TRUVTable> table(const std::string& database, const std::string& name)
    {
        auto table = std::make_unique<TRUVTable>();
        table->SetDatabaseName(database);
        table->SetTableName(name);
        table->Open();
        return table;
    }

private:
    std::string folder_;
    std::unique_ptr<TTestServer> server_;
    std::unique_ptr<TRUVDatabase> remote_, local_;
};

void BM_TableWalk10000(benchmark::State& state)
{
    TTables tables(bench::Sized(10000, 300));
    auto remote = tables.table("REMOTE", "W");
    auto local = tables.table("LOCAL", "W");
    int64_t remoteSum = 0, localSum = 0;
    compare(state, [&] { remoteSum = TTables::walk(*remote); }, [&] { localSum = TTables::walk(*local); }, 1,
            "a local table");
    if (remoteSum != localSum)
        state.SkipWithError("the two walks read different records");
}
BENCHMARK(BM_TableWalk10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_Appends2000(benchmark::State& state)
{
    const int32_t count = bench::Sized(2000, 50);
    TTables tables(10);
    auto remote = tables.table("REMOTE", "R");
    auto local = tables.table("LOCAL", "L");
    int32_t remoteNext = 1, localNext = 1;
    compare(
        state,
        [&] {
            TTables::append(*remote, remoteNext, count);
            remoteNext += count;
        },
        [&] {
            TTables::append(*local, localNext, count);
            localNext += count;
        },
        1, "a local table");
}
BENCHMARK(BM_Appends2000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);


// The notes table of the SQL rows: title, folder id and a short memo.
void fillNotes(TRUVDatabase& maker, int32_t records)
{
    for (const char* name : {"NOTES", "RN", "LN"})
        TTables::run("MAKER", std::string("CREATE TABLE ") + name +
                                  " (ID INTEGER, TITLE VARCHAR(80), FOLDER INTEGER, MEMO MEMO, PRIMARY KEY (ID))");
    TRUVQuery insert;
    insert.SetDatabaseName("MAKER");
    insert.SetSQL("INSERT INTO NOTES VALUES (:ID, :TITLE, :FOLDER, :MEMO)");
    insert.Prepare();
    maker.StartTransaction();
    for (int32_t i = 1; i <= records; ++i) {
        insert.ParamByName("ID").SetAsInteger(i);
        insert.ParamByName("TITLE").SetAsString("Note number " + std::to_string(i));
        insert.ParamByName("FOLDER").SetAsInteger(i % 50);
        insert.ParamByName("MEMO").SetAsString("A short memo of note " + std::to_string(i));
        insert.ExecSQL();
    }
    maker.Commit(true);
    insert.Unprepare();
}

// The rows of a SELECT read field by field; their folder ids summed.
int64_t readAll(TRUVQuery& query)
{
    int64_t sum = 0;
    query.Open();
    TField* folder = query.FieldByName("FOLDER");
    TField* title = query.FieldByName("TITLE");
    TField* memo = query.FieldByName("MEMO");
    for (query.First(); !query.Eof(); query.Next())
        sum += folder->AsInteger() + int64_t(title->AsString().size() + memo->AsString().size());
    query.Close();
    return sum;
}

//   select_notes_100000   SELECT * FROM a table of 100,000 notes, every row
//                         read, on the networked database (the copy of the
//                         result travels in the temporary table stream)
//                         beside the same query on the local database
void BM_SelectNotes100000(benchmark::State& state)
{
    const int32_t records = bench::Sized(100000, 500);
    TTables tables([records](TRUVDatabase& maker) { fillNotes(maker, records); });
    TRUVQuery remote, local;
    remote.SetDatabaseName("REMOTE");
    local.SetDatabaseName("LOCAL");
    remote.SetSQL("SELECT * FROM NOTES");
    local.SetSQL("SELECT * FROM NOTES");
    int64_t remoteSum = 0, localSum = 0;
    compare(state, [&] { remoteSum = readAll(remote); }, [&] { localSum = readAll(local); }, 1, "the local engine", 3);
    if (remoteSum != localSum)
        state.SkipWithError("the two queries read different rows");
}
BENCHMARK(BM_SelectNotes100000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

//   param_inserts_10000   10,000 INSERTs of one prepared parameterised query
//                         in one transaction, each way (to two tables of
//                         one file)
void BM_ParamInserts10000(benchmark::State& state)
{
    const int32_t count = bench::Sized(10000, 100);
    TTables tables([](TRUVDatabase& maker) { fillNotes(maker, 0); });
    auto inserts = [count](TRUVDatabase& database, const std::string& name, const std::string& table, int32_t& next) {
        TRUVQuery insert;
        insert.SetDatabaseName(name);
        insert.SetSQL("INSERT INTO " + table + " VALUES (:ID, :TITLE, :FOLDER, :MEMO)");
        insert.Prepare();
        database.StartTransaction();
        for (int32_t i = 0; i < count; ++i, ++next) {
            insert.ParamByName("ID").SetAsInteger(next);
            insert.ParamByName("TITLE").SetAsString("Inserted note " + std::to_string(next));
            insert.ParamByName("FOLDER").SetAsInteger(next % 50);
            insert.ParamByName("MEMO").SetAsString("memo " + std::to_string(next));
            insert.ExecSQL();
        }
        database.Commit(true);
        insert.Unprepare();
    };
    int32_t remoteNext = 1, localNext = 1;
    compare(
        state, [&] { inserts(tables.Remote(), "REMOTE", "RN", remoteNext); },
        [&] { inserts(tables.Local(), "LOCAL", "LN", localNext); }, 1, "the local engine", 3);
}
BENCHMARK(BM_ParamInserts10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace ruv
