// The container kind of the older engine's plain file systems (user files
// of one single-file container reached as TAbstractFile) and TPFSManager,
// the process-wide registry that hands out the file system of a name and a
// file store mode: 1 a folder, 2 a container, 3 memory, 4 a temporary
// folder.
#pragma once

#include "legacy/storage/plain_files.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace ruv::legacy {

class TVSingleFileSystem;

// The container's page geometry of a database file mode: 0 compact (544
// bytes, 2 pages an extent), 1 normal (4096, 8), 2 large (8192, 16).
struct TContainerGeometry {
    int32_t pageSize = 0;
    int32_t extentPageCount = 0;
};
TContainerGeometry GeometryOfFileMode(int32_t fileMode);

class TVSFSFile : public TAbstractFile {
public:
    TVSFSFile(std::string fileName, bool exclusive, bool readOnly, TVSingleFileSystem& container,
              TAbstractPlainFileSystem* fileSystem);
    ~TVSFSFile() override;
    void SetExclusive(bool value) override;
    void SetReadOnly(bool value) override;
    void SetSize(int64_t size) override;
    void Close() override;
    void Flush() override;
    // A container opened for reading only gives files opened for reading
    // only.
    void Open(bool create) override;
    int32_t Read(void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int32_t Write(const void* buffer, int32_t count) override;

private:
    int32_t TryOpen(bool create, bool readOnly);
    TVSingleFileSystem& container_;
    int32_t handle_ = -1;
};

class TVSFSPlainFileSystem : public TAbstractPlainFileSystem {
public:
    // Opens (or creates) the container; its exceptions pass to the caller.
    TVSFSPlainFileSystem(const std::string& fileName, const std::string& password, uint8_t storeMode,
                         int32_t fileMode, bool readOnly, bool inMemory, bool create);
    ~TVSFSPlainFileSystem() override;
    bool ReadOnly() const { return readOnly_; }
    bool InMemory() const { return inMemory_; }
    TVSingleFileSystem& Container() { return *container_; }

    // Raises "TVSFSPlainFileSystem.OpenFile - File "NAME" is already open."
    TAbstractFile* OpenFile(const std::string& name, bool create, bool exclusive, bool readOnly) override;
    void CloseFile(TAbstractFile* file) override { Destroy(file); }
    bool DeleteFile(const std::string& name) override;
    bool RenameFile(const std::string& oldName, const std::string& newName) override;
    bool FileExists(const std::string& name) override;
    // The names without their extension, each once.
    std::vector<std::string> GetFileNames(const std::string& extension) override;

private:
    bool readOnly_;
    bool inMemory_;
    std::unique_ptr<TVSingleFileSystem> container_;
};

class TPFSManager {
public:
    static TPFSManager& Instance();
    void Lock() { mutex_.lock(); }
    void Unlock() { mutex_.unlock(); }
    // The newest file system of that name (A to Z without case) and mode.
    TAbstractPlainFileSystem* FindPFSHandle(const std::string& name, uint8_t storeMode);
    // The file system of the name and mode, made on first demand; null when
    // it cannot be had (nothing raised). A container that cannot be written
    // opens for reading only and sets readOnly.
    TAbstractPlainFileSystem* GetPFSHandle(const std::string& name, const std::string& password, uint8_t storeMode,
                                           bool& readOnly, bool inMemory, int32_t fileMode);
    // Takes a file system made elsewhere (found by its name and mode like
    // the others); tests hand in one that counts its reads.
    TAbstractPlainFileSystem* Adopt(std::unique_ptr<TAbstractPlainFileSystem> fileSystem);
    // Forgets a file system of any mode (destroying it).
    void Release(TAbstractPlainFileSystem* fileSystem);
    // Closes and forgets the container file system of that name.
    void ReleaseVSFS(const std::string& name);
    // Creates a new, empty container; false when it cannot.
    bool CreateVSFS(const std::string& name, const std::string& password, bool inMemory, int32_t fileMode);

private:
    std::recursive_mutex mutex_;
    std::vector<std::unique_ptr<TAbstractPlainFileSystem>> systems_;
};

}  // namespace ruv::legacy
