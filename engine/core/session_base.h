// The engine side of one connection to a database. TRUVBaseSession carries
// what a database component sets before it connects (names, open options,
// lock retries, encryption, network settings) and what the database hands
// back (the session ID, the options it really used). The in-process session
// attaches it to a shared database object; the networked sessions talk to a
// server. A session also keeps its own named values: the last value each
// sequence handed to this session, so that "current value" answers per
// session.
#pragma once

#include "engine/core/connect_params.h"
#include "crypto/engine/crypto_front.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVSessionNamedObject {
public:
    explicit TRUVSessionNamedObject(std::string name) : Name(std::move(name)) {}
    virtual ~TRUVSessionNamedObject() = default;
    TRUVSessionNamedObject(const TRUVSessionNamedObject&) = delete;
    TRUVSessionNamedObject& operator=(const TRUVSessionNamedObject&) = delete;

    std::string Name;
};

// The last value a sequence handed to the session.
class TRUVSessionNamedObjectSequenceValue : public TRUVSessionNamedObject {
public:
    TRUVSessionNamedObjectSequenceValue(std::string name, int64_t value)
        : TRUVSessionNamedObject(std::move(name)), LastValue(value)
    {
    }
    int64_t LastValue = 0;
};

class TRUVBaseSession {
public:
    TRUVBaseSession();
    // Wipes the passwords and keys. A derived session must disconnect in its
    // own destructor: the base cannot reach the derived SetConnected.
    virtual ~TRUVBaseSession();
    TRUVBaseSession(const TRUVBaseSession&) = delete;
    TRUVBaseSession& operator=(const TRUVBaseSession&) = delete;

    virtual bool GetConnected() = 0;
    // Attaches or detaches; detaching rolls back an open transaction.
    virtual void SetConnected(bool connected) = 0;
    // Creates the database file from the session's fields. Base: 10888.
    virtual void CreateDatabase();
    // Kept for the slot order; nothing calls them. Base: 10889 / 10890.
    virtual void UnsupportedOperation3();
    virtual void UnsupportedOperation4(const std::string& argument);
    virtual void FlushBuffers() = 0;
    virtual double GetFormatVersion() = 0;
    virtual int32_t GetPageCount() = 0;
    virtual int32_t GetFreePageCount() = 0;
    virtual bool IsEncrypted() = 0;
    virtual bool HasPassword() = 0;
    virtual bool CheckPassword() = 0;
    virtual bool DatabaseFileExists() = 0;
    virtual void GetTableNames(std::vector<std::string>& names) = 0;
    virtual bool TableExists(const std::string& name) = 0;
    virtual void AppendDatabaseToFile(const std::string& hostFileName, int32_t argument) = 0;
    virtual void RemoveEmbeddedDatabase() = 0;
    virtual bool FileContainsDatabase() = 0;
    virtual bool InTransaction() = 0;
    virtual void StartTransaction() = 0;
    virtual void Commit(bool flush) = 0;
    virtual void Rollback() = 0;
    // A reply buffer of the networked mode (size bytes); the base ignores
    // it, the network session stores it as its last reply.
    virtual void ReceiveMessage(const uint8_t* buffer, int32_t size);
    // The client session checks its link; the base does nothing.
    virtual void CheckConnection();
    // The in-process session drops every table lock of its session ID.
    virtual void ReleaseTableLocks();

    // Owned; looked up by exact (case-sensitive) name.
    std::vector<std::unique_ptr<TRUVSessionNamedObject>> NamedObjects;
    std::string DatabaseName;
    std::string DatabaseFileName;
    int32_t SessionID = -1;  // assigned by the database on connect
    bool ReadOnly = false;   // set before connecting, read back after
    bool Exclusive = false;
    int32_t MaxSessionCount = 0;
    int32_t PageSize = 0;
    int32_t ExtentPageCount = 0;
    int32_t RandomSearchRetryCount = 0;
    int32_t RetryCount = 0;
    int32_t Delay = 0;  // milliseconds between lock retries
    TRUVCryptoInfo CryptoInfo;
    TRUVConnectParams ConnectParams;
};

// The first named object whose name equals name exactly, or nullptr.
TRUVSessionNamedObject* FindSessionNamedObject(TRUVBaseSession& session, const std::string& name);
// Stores value as the session's last value of the sequence.
void SetSequenceLastValue(TRUVBaseSession& session, const std::string& sequenceName, int64_t value);

// Process-wide marker that the component layer has started the engine. It is
// made once at start-up and freed at shutdown; asking for it in between is
// the test that the engine is running.
class TRUVSessionComponentManager {
public:
    TRUVSessionComponentManager() = default;
    TRUVSessionComponentManager(const TRUVSessionComponentManager&) = delete;
    TRUVSessionComponentManager& operator=(const TRUVSessionComponentManager&) = delete;

    static void Initialize();
    static void Finalize();
    // Raises 20007 "Database Engine is not initialized" before Initialize.
    static TRUVSessionComponentManager& Instance();
};

}  // namespace ruv
