// TRUVDatabase whole-database operations: compact, repair, copy and change
// of settings rebuild the database table by table into a new file. The new
// file is made under a private name in the folder of the file it will
// replace (mode 0600, never in a shared temporary folder), written to disk,
// and only then renamed over the original in one step; any failure before
// that, the final rename included, removes the new file and leaves the
// original byte for byte as it was.
#include "engine/components/database.h"

#include "base/errors/errors.h"
#include "engine/components/component_defs.h"
#include "engine/components/table.h"
#include "engine/components/table_copy.h"
#include "engine/core/disk_database.h"
#include "engine/core/local_session.h"
#include "engine/sql/kept_tables.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/page_reclaim.h"
#include "engine/storage/arrays.h"
#include "base/dataset/database_error.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

namespace {

std::string FolderOf(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : fileName.substr(0, slash);
}

std::string BaseNameOf(const std::string& fileName)
{
    const size_t slash = fileName.rfind('/');
    return slash == std::string::npos ? fileName : fileName.substr(slash + 1);
}

// A new empty file, readable and writable by its owner only, under a name
// no other file has, in the folder of beside. Raises with the reason.
std::string MakePrivateFileBeside(const std::string& beside, const std::string& tag)
{
    std::string pattern = FolderOf(beside) + "/." + BaseNameOf(beside) + "." + tag + "-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        throw ERUVException::Fmt(10747, "Cannot create file in folder '%s': %s", FolderOf(beside).c_str(),
                                 std::strerror(errno));
    ::close(fd);
    return pattern;
}

void SyncFile(const std::string& fileName)
{
    const int fd = ::open(fileName.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || ::fsync(fd) != 0) {
        const int error = errno;
        if (fd >= 0)
            ::close(fd);
        throw ERUVException::Fmt(10748, "Cannot write file '%s' to disk: %s", fileName.c_str(), std::strerror(error));
    }
    ::close(fd);
}

void SyncFolder(const std::string& fileName)
{
    const int fd = ::open(FolderOf(fileName).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

void RenameFile(const std::string& from, const std::string& to)
{
    if (std::rename(from.c_str(), to.c_str()) != 0)
        throw ERUVException::Fmt(10749, "Cannot rename file '%s' to '%s': %s", from.c_str(), to.c_str(),
                                 std::strerror(errno));
}

void RemoveQuietly(const std::string& fileName)
{
    if (!fileName.empty()) {
        std::remove(fileName.c_str());
        std::remove((fileName + "-journal").c_str());
    }
}

bool IsMemoryOrTemp(const std::string& name) { return name == "MEMORY" || name == "TEMP"; }

// The page manager of an open local database component's file.
TRUVDiskPageManager& DiskPagesOf(TRUVDatabase& database)
{
    auto* session = dynamic_cast<TRUVLocalSession*>(database.EngineSession());
    auto* data = session != nullptr ? dynamic_cast<TRUVDiskDatabaseData*>(session->DatabaseData) : nullptr;
    if (data == nullptr || data->DiskPageManager() == nullptr)
        throw ERUVException(10915, "Nil pointer occured");
    return *data->DiskPageManager();
}

}  // namespace

void TRUVDatabase::SetSyncOnlyAtClose(bool on) { DiskPagesOf(*this).SyncOnlyAtClose = on; }

bool TRUVDatabase::CanCopyPagesFor(const TRUVDatabase& settings) const
{
    auto* session = dynamic_cast<TRUVLocalSession*>(EngineSession());
    auto* data = session != nullptr ? dynamic_cast<TRUVDiskDatabaseData*>(session->DatabaseData) : nullptr;
    if (data == nullptr || data->DiskPageManager() == nullptr)
        return false;
    TRUVDiskPageManager& pages = *data->DiskPageManager();
    if (!pages.DatabaseFile.IsOpen() || pages.Header.PageSize != settings.Options.PageSize() ||
        pages.Header.ExtentPageCount != settings.Options.ExtentPageCount() ||
        data->MaxSessionCount != settings.Options.MaxSessionCount())
        return false;
    TRUVCryptoInfo cipher;
    settings.CryptoParams.GetCryptoInfo(cipher);
    if (!pages.IsEncrypted())
        return cipher.CryptoAlgorithm == craNone;
    return pages.Cipher()->Matches(cipher);
}

bool TRUVDatabase::CopyPagesTo(const std::string& fileName, const std::function<bool(double)>& progress)
{
    auto* session = dynamic_cast<TRUVLocalSession*>(EngineSession());
    auto* data = session != nullptr ? dynamic_cast<TRUVDiskDatabaseData*>(session->DatabaseData) : nullptr;
    if (data == nullptr || data->DiskPageManager() == nullptr)
        throw ERUVException(10915, "Nil pointer occured");
    TRUVDiskPageManager& pages = *data->DiskPageManager();
    // Pages that running transactions have taken come along marked in use
    // with nothing owning them: this process's are known page by page;
    // another process's call for the sweep of the whole copy.
    std::vector<int32_t> taken;
    bool othersConnected = false;
    {
        TRUVDatabaseFile out;
        out.CreateFile(fileName);
        std::remove((fileName + "-journal").c_str());
        const auto copied = pages.CopyStoredPagesTo(
            out,
            [&](int32_t done, int32_t total) { return !progress || progress(100.0 * done / std::max(total, 1)); },
            [&] {
                for (const TRUVBaseSession* connected : data->Sessions)
                    if (const TRUVSessionPages* changes = pages.FindSession(connected->SessionID))
                        taken.insert(taken.end(), changes->AddedPages.Items.begin(),
                                     changes->AddedPages.Items.begin() + changes->AddedPages.Count);
                othersConnected = data->OthersConnected();
            });
        out.CloseFile();
        if (copied != TRUVDiskPageManager::TPageCopy::Copied)
            return false;
    }
    if (taken.empty() && !othersConnected)
        return true;
    TRUVDiskPageManager copy(pages.LockParams);
    copy.CryptoInfo = pages.CryptoInfo.Clone();
    bool readOnly = false;
    copy.OpenDatabaseFile(fileName, readOnly, false, true);
    if (othersConnected) {
        ReclaimUnownedPages(copy);
    } else {
        for (const int32_t pageNo : taken)
            copy.FreePage(pageNo);
    }
    copy.CloseDatabase();
    return true;
}

void TRUVDatabase::RunOperationStep(const std::string& step)
{
    if (OperationStepHook)
        OperationStepHook(step);
}

bool TRUVDatabase::ExecuteDatabaseOperation(bool repair, std::string& log, const std::string& destFileName,
                                            const TRUVCryptoParamsEditor* newCryptoParams,
                                            const TRUVOptionsEditor* newOptions, bool useCursorRepair)
{
    log.clear();
    TRUVDatabaseOperation operation = repair ? TRUVDatabaseOperation::dbopRepair : TRUVDatabaseOperation::dbopCompact;
    if (newCryptoParams != nullptr || newOptions != nullptr)
        operation = TRUVDatabaseOperation::dbopChangeDatabaseSettings;
    if (!destFileName.empty())
        operation = TRUVDatabaseOperation::dbopCopy;
    const bool cursorRepair = operation == TRUVDatabaseOperation::dbopRepair && useCursorRepair;
    checkClosedForChange();
    // Tables prepared queries keep open would stand in the way.
    TRUVKeptTables::CloseAll();
    if (operation != TRUVDatabaseOperation::dbopCopy && !Exclusive)
        throw ERUVException::Fmt(10743, "Database '%s' is not opened in exclusive mode", databaseName_.c_str());

    const std::string finalName = destFileName.empty() ? databaseFileName_ : destFileName;
    std::string tempFile;
    auto temp = std::make_unique<TRUVDatabase>();
    std::vector<std::string> tableNames;
    std::vector<std::unique_ptr<TRUVForeignKeyDefs>> collected;
    std::vector<std::string> failedTables;

    // Every way out before the final rename: close both, remove the new file.
    auto giveUp = [&] {
        try {
            temp->Close();
        } catch (...) {
        }
        try {
            Close();
        } catch (...) {
        }
        temp.reset();
        RemoveQuietly(tempFile);
        return false;
    };
    auto failStep = [&](const std::string& text) {
        log += text + CurrentExceptionMessage();
        return giveUp();
    };
    auto aborted = [&] {
        log += "\r\nOperation aborted";
        return giveUp();
    };

    // The database is opened first so that its options and cipher read back
    // from the file describe the copy too.
    try {
        RunOperationStep("open");
        Open();
    } catch (...) {
        return failStep("Cannot open database file '" + databaseFileName_ + "' due to error: ");
    }
    try {
        tempFile = MakePrivateFileBeside(finalName, "rebuild");
        temp->SetDatabaseName(MakeUniqueName("TempDatabase"));
        temp->SetDatabaseFileName(tempFile);
        if (operation == TRUVDatabaseOperation::dbopChangeDatabaseSettings) {
            temp->Options.Assign(newOptions != nullptr ? *newOptions : Options);
            temp->CryptoParams.Assign(newCryptoParams != nullptr ? *newCryptoParams : CryptoParams);
        } else {
            temp->Options.Assign(Options);
            temp->CryptoParams.Assign(CryptoParams);
        }
        temp->LockParams.Assign(LockParams);
        temp->Exclusive = true;
        RunOperationStep("create");
        temp->CreateDatabase();
    } catch (...) {
        return failStep("Cannot create database file '" + (tempFile.empty() ? finalName : tempFile) +
                        "' due to error: ");
    }
    try {
        RunOperationStep("table names");
        GetTableNames(&tableNames);
    } catch (...) {
        return failStep("Cannot get table names list from database file " + databaseFileName_ + " due to error: '");
    }
    if (DoProgress(0, operation))
        return aborted();
    try {
        RunOperationStep("open temporary");
        temp->Open();
        // The new file is synced whole before it takes any name of use.
        temp->SetSyncOnlyAtClose(true);
    } catch (...) {
        return failStep("Cannot open database file '" + tempFile + "' due to error: ");
    }

    const int32_t tableCount = static_cast<int32_t>(tableNames.size());
    for (int32_t i = 0; i < tableCount; ++i) {
        const std::string& name = tableNames[static_cast<size_t>(i)];
        collected.push_back(std::make_unique<TRUVForeignKeyDefs>());
        bool done = false;
        std::string tableLog;
        try {
            TRUVTable table;
            table.SetSessionName(SessionName());
            table.SetDatabaseName(databaseName_);
            table.SetExclusive(true);
            table.OnProgress = OnTableProgress;
            table.SetTableName(name);
            RunOperationStep("table " + name);
            done = table.RepairTable(tableLog, cursorRepair, temp.get(), collected.back().get());
        } catch (...) {
            tableLog += "Error - table '" + name + "' failed due to error: \r\n" +
                        CurrentExceptionMessage() + "\r\n";
            done = false;
        }
        log += tableLog;
        if (!done) {
            if (operation != TRUVDatabaseOperation::dbopRepair)
                return aborted();
            failedTables.push_back(name);
        }
        if (DoProgress((i + 1) * 100 / tableCount, operation))
            return aborted();
    }

    // The foreign keys go in once every table they may reference is there;
    // a key that cannot be made fails the operation, since the new file
    // would lack it.
    if (!cursorRepair) {
        bool keysMade = true;
        for (int32_t i = 0; i < tableCount; ++i) {
            const TRUVForeignKeyDefs& keys = *collected[static_cast<size_t>(i)];
            for (int32_t k = 0; k < keys.GetCount(); ++k) {
                const TRUVForeignKeyDef& key = *keys.GetItem(k);
                const std::string& name = tableNames[static_cast<size_t>(i)];
                try {
                    RunOperationStep("foreign key " + key.Name);
                    TRUVTable table;
                    table.SetSessionName(temp->SessionName());
                    table.SetDatabaseName(temp->DatabaseName());
                    table.SetTableName(name);
                    table.AddForeignKey(key);
                } catch (...) {
                    log += "Cannot add foreign key '" + key.Name + "' to table '" + name + "' due to error: \r\n" +
                           CurrentExceptionMessage() + "\r\n";
                    keysMade = false;
                }
            }
        }
        if (!keysMade)
            return giveUp();
    }

    // A repair also frees the pages the new file holds in use without an
    // owner (a table copy that failed and rolled back leaves its pages
    // taken). The sweep runs on the new file only: the original stays as it
    // was, since it is kept when the repair fails or lost a table.
    if (operation == TRUVDatabaseOperation::dbopRepair) {
        try {
            RunOperationStep("reclaim");
            const int32_t freed = ReclaimUnownedPages(DiskPagesOf(*temp));
            if (freed > 0)
                log += "Pages without owner freed: " + std::to_string(freed) + "\r\n";
        } catch (...) {
            return failStep("Cannot reclaim pages without owner in database file '" + tempFile + "' due to error: ");
        }
    }
    try {
        RunOperationStep("close temporary");
        temp->Close();
    } catch (...) {
        return failStep("Cannot close database file '" + tempFile + "' due to error: ");
    }
    try {
        RunOperationStep("close");
        Close();
    } catch (...) {
        return failStep("Cannot close database file '" + databaseFileName_ + "' due to error: ");
    }
    temp.reset();

    // The new file reaches the disk, then takes the place of the original in
    // one rename. After a repair that lost tables the original stays beside
    // it under a backup name.
    // The backup name, while it holds no more than the empty file made to
    // reserve it (removed on failure; once the original moved there, it is
    // the original's place until it is moved back).
    std::string emptyBackup;
    try {
        RunOperationStep("sync");
        SyncFile(tempFile);
        struct stat original {};
        if (operation != TRUVDatabaseOperation::dbopCopy && ::stat(databaseFileName_.c_str(), &original) == 0)
            ::chmod(tempFile.c_str(), original.st_mode & 07777);
        if (!failedTables.empty()) {
            const std::string backup = MakePrivateFileBeside(databaseFileName_, "backup");
            emptyBackup = backup;
            ::chmod(backup.c_str(), original.st_mode & 07777);
            RunOperationStep("backup");
            RenameFile(databaseFileName_, backup);
            emptyBackup.clear();
            try {
                RunOperationStep("rename");
                RenameFile(tempFile, databaseFileName_);
            } catch (...) {
                log += "Cannot replace database file '" + finalName + "' due to error: " + CurrentExceptionMessage();
                try {
                    RenameFile(backup, databaseFileName_);
                } catch (...) {
                    log += "\r\n" + CurrentExceptionMessage() + "\r\nThe original database file is kept as '" +
                           backup + "'.\r\n";
                }
                RemoveQuietly(tempFile);
                return false;
            }
            for (const std::string& name : failedTables)
                log += "Table '" + name + "' could not be repaired.\r\n";
            log += "The original database file is kept as '" + backup + "'.\r\n";
        } else {
            RunOperationStep("rename");
            RenameFile(tempFile, finalName);
        }
        SyncFolder(finalName);
    } catch (...) {
        log += "Cannot replace database file '" + finalName + "' due to error: " + CurrentExceptionMessage();
        RemoveQuietly(tempFile);
        if (!emptyBackup.empty())
            std::remove(emptyBackup.c_str());
        return false;
    }
    DoProgress(100, operation);
    return failedTables.empty();
}

void TRUVDatabase::CompactDatabase()
{
    if (IsMemoryOrTemp(databaseName_))
        throw ERUVException(10740, "Operation can be performed only on disk database");
    std::string log;
    if (!ExecuteDatabaseOperation(false, log, std::string(), nullptr, nullptr, false))
        throw ERUVException::Fmt(10739, "Cannot compact database file '%s', repair database is recommended. Error log: %s",
                                 databaseFileName_.c_str(), log.c_str());
}

bool TRUVDatabase::RepairDatabase(std::string& log, bool useCursorRepair)
{
    if (IsMemoryOrTemp(databaseName_))
        throw ERUVException(10741, "Operation can be performed only on disk database");
    return ExecuteDatabaseOperation(true, log, std::string(), nullptr, nullptr, useCursorRepair);
}

bool TRUVDatabase::CopyDatabase(const std::string& destFileName, std::string& log)
{
    if (IsMemoryOrTemp(databaseName_))
        throw ERUVException(10750, "Operation can be performed only on disk database");
    return ExecuteDatabaseOperation(false, log, destFileName, nullptr, nullptr, false);
}

bool TRUVDatabase::ChangeDatabaseSettings(const TRUVOptionsEditor* newOptions,
                                          const TRUVCryptoParamsEditor* newCryptoParams)
{
    if (IsMemoryOrTemp(databaseName_))
        throw ERUVException(50029, "Operation can be performed only on disk database");
    if (newOptions == nullptr || newCryptoParams == nullptr)
        throw ERUVException(50029, "Nil pointer occured");
    std::string log;
    return ExecuteDatabaseOperation(false, log, std::string(), newCryptoParams, newOptions, false);
}

}  // namespace ruv
