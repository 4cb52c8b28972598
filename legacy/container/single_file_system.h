// TVSingleFileSystem: the single-file container as the engine opens it. It
// creates or opens the container's pages (page_file_manager.h), tests the
// password of an encrypted container before anything else is read, loads
// the free space, the directory and the page maps, and gives the user
// files inside through small integer handles. It asks its owner for the
// password of a user file through a callback (this layer shows no window).
//
// Status codes (LastError and negative results): -6 unknown handle, -16 a
// file that is open cannot be replaced, -17 no page could be had, -7 to
// -13 the page errors of page_file_manager.h.
#pragma once

#include "crypto/engine/secure_buffer.h"
#include "legacy/container/directory.h"
#include "legacy/container/free_space.h"
#include "legacy/container/page_file_manager.h"
#include "legacy/container/page_maps.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace ruv::legacy {

class TVSingleFileSystem {
public:
    // Called with the user file's name and the password (in and out); sets
    // cancel to give up.
    using TPasswordEvent = std::function<void(const std::string& fileName, std::string& password, bool& cancel)>;
    using TDiskFullEvent = std::function<void()>;

    struct Options {
        bool inMemory = false;
        std::string password;
        std::string hintQuestion;
        std::string hintAnswer;
        int32_t pageSize = 4096;
        int32_t extentPageCount = 8;
        int64_t maxPartSize = -1;  // -1: from the volume
    };

    // Creates (mode 0xFFFF) or opens the container. An in-memory container
    // asked to be created over an existing file loads that file instead
    // (and never writes it). Opening an encrypted container with a password
    // that does not open it raises EContainerPassword
    // "TVSingleFileSystem.Create - invalid password specified, file name =
    // "<name>"" - also when the password passes the record's 16-bit test
    // but the first directory page does not decode into sound items. Raises
    // what TPageFileManager and the managers raise (EContainerDamaged for
    // broken chains and counts).
    TVSingleFileSystem(const std::string& fileName, uint16_t mode, const Options& options);
    ~TVSingleFileSystem();
    TVSingleFileSystem(const TVSingleFileSystem&) = delete;
    TVSingleFileSystem& operator=(const TVSingleFileSystem&) = delete;

    bool IsEncrypted() const { return pages_->Header().Encrypted(); }
    bool ReadOnly() const { return pages_->ReadOnly(); }
    bool Exclusive() const { return pages_->Exclusive(); }
    uint16_t Mode() const { return mode_; }
    const std::string& FileName() const { return fileName_; }
    TPageFileManager& Pages() { return *pages_; }
    // The container's password while it is encrypted, empty otherwise.
    std::string_view Password() const { return password_.view(); }

    TFreeSpaceManager& FreeSpace() { return *freeSpace_; }
    TDIRManager& Directory() { return *directory_; }
    TUserFilePageMapManager& PageMaps() { return *pageMaps_; }
    int LastError() const { return lastError_; }

    // >= 0 on success; -16 when an open file of that name cannot be
    // replaced; -1 otherwise (LastError -17 when no page was had).
    int32_t FileCreate(std::string_view path, std::string_view password = {}, std::string_view hintQuestion = {},
                       std::string_view hintAnswer = {});
    // A handle (0, 1, 2, ...) or a negative code. Mode 0xFFFF creates the
    // file first. A file with its own password that password does not open
    // is asked for through OnPassword until it opens or the request is
    // cancelled (-1).
    int32_t FileOpen(std::string_view path, uint16_t mode, std::string_view password = {},
                     std::string_view hintQuestion = {}, std::string_view hintAnswer = {});
    void FileClose(int32_t handle);
    // Bytes moved; a page failure ends the transfer early with its code in
    // LastError.
    int64_t FileRead(int32_t handle, void* buffer, int64_t count);
    int64_t FileWrite(int32_t handle, const void* buffer, int64_t count);
    // Origin 0 start, 1 position, 2 end; no bounds. 0 for an unknown handle.
    int64_t FileSeek(int32_t handle, int64_t offset, int origin);
    // The new size, or a negative code (-6 unknown handle, -17 no space).
    int64_t FileSetSize(int32_t handle, int64_t newSize);
    void Flush() { pages_->Flush(); }
    // False when the path names nothing or an open file.
    bool DeleteFile(std::string_view path);
    bool RenameFile(std::string_view oldPath, std::string_view newPath);
    bool FileExists(std::string_view path) const;
    int FindFirst(std::string_view mask, uint32_t attributes, TVSFSSearchRec& rec);
    int FindNext(TVSFSSearchRec& rec);
    void FindClose(TVSFSSearchRec& rec);
    // The size of the file behind a handle, -1 for an unknown handle.
    int64_t FileSize(int32_t handle) const;

    TPasswordEvent OnPassword;
    TDiskFullEvent OnDiskFull;
    // Asks OnPassword for a user file's password; without a handler the
    // request is cancelled.
    void AskPassword(const std::string& fileName, std::string& password, bool& cancel);
    void DoDiskFull();

private:
    struct THandle {
        int32_t itemNo;
        int64_t position = 0;
        uint16_t mode;
        TSecretText key;
    };
    THandle* HandleOf(int32_t handle);
    const THandle* HandleOf(int32_t handle) const;
    // The key text and cipher kind of the pages of a handle's file.
    std::string_view PageKeyOf(const THandle& handle) const;
    uint8_t CipherOf(const THandle& handle) const;
    void CheckFirstDirectoryPage();

    std::string fileName_;
    uint16_t mode_;
    int lastError_ = 0;
    TSecretText password_;
    std::unique_ptr<TPageFileManager> pages_;
    std::unique_ptr<TFreeSpaceManager> freeSpace_;
    std::unique_ptr<TDIRManager> directory_;
    std::unique_ptr<TUserFilePageMapManager> pageMaps_;
    std::map<int32_t, THandle> handles_;
    int32_t lastHandle_ = -1;
};

}  // namespace ruv::legacy
