// A database file for the disk-table tests: made in a private folder, with
// sessions connected to it (shared or exclusive, plain or AES-256) and the
// table object of a name; and a byte channel to a forked child. Commits skip their syncs so that the tests stay
// fast; the journal still runs. Indexes are B-trees while it exists.
// Test code only.
#pragma once

#include "crypto/engine/crypto_front.h"
#include "engine/core/disk_database.h"
#include "engine/core/btree_index.h"
#include "engine/core/disk_table.h"
#include "engine/core/engine_databases.h"
#include "engine/core/index_manager.h"
#include "engine/core/local_cursor.h"
#include "engine/core/local_session.h"
#include "engine/storage/disk_page_manager.h"
#include "testing/support/temp_dir.h"

#include <unistd.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace ruv::disktest {

class DiskFile {
public:
    explicit DiskFile(uint8_t cipher = craNone, int32_t pageSize = 4096) : cipher_(cipher), pageSize_(pageSize)
    {
        StartEngineDatabases();
        previousIndexes_ = TRUVBaseIndexManager::GetIndexFactory();
        TRUVBTreeIndex::Register();
        TRUVLocalSession creator;
        Configure(creator, false);
        creator.MaxSessionCount = 32;
        creator.CreateDatabase();
    }
    ~DiskFile()
    {
        for (auto& session : sessions_)
            session->SetConnected(false);
        sessions_.clear();
        TRUVBaseIndexManager::SetIndexFactory(previousIndexes_);
        StopEngineDatabases();
    }
    DiskFile(const DiskFile&) = delete;
    DiskFile& operator=(const DiskFile&) = delete;

    // A new session connected to the file.
    TRUVLocalSession& Connect(bool exclusive = false)
    {
        sessions_.push_back(std::make_unique<TRUVLocalSession>());
        TRUVLocalSession& session = *sessions_.back();
        Configure(session, exclusive);
        session.SetConnected(true);
        Pages(session).SyncCommits = false;
        return session;
    }
    // Disconnects and forgets every session (the file closes).
    void DisconnectAll()
    {
        for (auto& session : sessions_)
            session->SetConnected(false);
        sessions_.clear();
    }

    static TRUVDiskDatabaseData& Database(TRUVLocalSession& session)
    {
        return *static_cast<TRUVDiskDatabaseData*>(session.DatabaseData);
    }
    static TRUVDiskPageManager& Pages(TRUVLocalSession& session) { return *Database(session).DiskPageManager(); }

    void Configure(TRUVLocalSession& session, bool exclusive) const
    {
        session.DatabaseFileName = Name();
        session.DatabaseName = Name();
        session.Exclusive = exclusive;
        session.PageSize = pageSize_;
        session.ExtentPageCount = 8;
        session.MaxSessionCount = 32;
        session.RetryCount = RetryCount;
        session.Delay = Delay;
        if (cipher_ != craNone) {
            session.CryptoInfo.Password.Assign("disk tables");
            session.CryptoInfo.CryptoAlgorithm = cipher_;
            session.CryptoInfo.CryptoMode = acmCBC;
        }
    }
    std::string Name() const { return dir_.file("tables.zt3"); }
    // Lock retries of the sessions connected from now on.
    int32_t RetryCount = 2;
    int32_t Delay = 1;
    const TestTempDir& Dir() const { return dir_; }

private:
    TestTempDir dir_;
    uint8_t cipher_;
    int32_t pageSize_;
    std::vector<std::unique_ptr<TRUVLocalSession>> sessions_;
    TRUVIndexFactory previousIndexes_;
};

// Opens the cursor on its table with record buffers of the caller's.
inline void OpenWithBuffers(TRUVLocalCursor& c, std::vector<uint8_t>& record, std::vector<uint8_t>& old)
{
    c.Open(nullptr, nullptr, nullptr);
    c.InitFieldDefs();
    record.assign(size_t(c.RecordBufferSize), 0);
    old.assign(size_t(c.RecordBufferSize), 0);
    c.RecordBuffer = record.data();
    c.OldRecordBuffer = old.data();
}

// One byte each way between the test and its child process.
class Channel {
public:
    Channel()
    {
        if (pipe(toChild_) != 0 || pipe(toParent_) != 0)
            throw std::runtime_error("no pipe");
    }
    void ChildSide()
    {
        close(toChild_[1]);
        close(toParent_[0]);
        in_ = toChild_[0];
        out_ = toParent_[1];
    }
    void ParentSide()
    {
        close(toChild_[0]);
        close(toParent_[1]);
        in_ = toParent_[0];
        out_ = toChild_[1];
    }
    void Send(char c) { (void)!write(out_, &c, 1); }
    void SendInt(int32_t v) { (void)!write(out_, &v, sizeof v); }
    char Receive()
    {
        char c = 0;
        return read(in_, &c, 1) == 1 ? c : '?';
    }
    int32_t ReceiveInt()
    {
        int32_t v = -1;
        return read(in_, &v, sizeof v) == ssize_t(sizeof v) ? v : -1;
    }

private:
    int toChild_[2] = {-1, -1};
    int toParent_[2] = {-1, -1};
    int in_ = -1;
    int out_ = -1;
};

}  // namespace ruv::disktest
