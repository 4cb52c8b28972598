// The older engine's files and plain file systems. A file (TAbstractFile)
// is an open, positioned byte stream; a plain file system is a flat set of
// named files of one database: a folder (TDiskPlainFileSystem), memory
// (TMemoryPlainFileSystem) or a private temporary folder
// (TTemporaryPlainFileSystem). The container kind lives with the container.
// Failures are ELegacyError with the engine's messages.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ruv::legacy {

class TAbstractPlainFileSystem;

// Size of the pieces CopyFrom moves at a time.
constexpr int32_t kCopyPieceSize = 61440;

class TAbstractFile {
public:
    TAbstractFile(std::string fileName, bool exclusive, bool readOnly, TAbstractPlainFileSystem* fileSystem);
    virtual ~TAbstractFile() = default;
    TAbstractFile(const TAbstractFile&) = delete;
    TAbstractFile& operator=(const TAbstractFile&) = delete;

    const std::string& FileName() const { return fileName_; }
    void SetFileName(std::string name) { fileName_ = std::move(name); }
    bool Exclusive() const { return exclusive_; }
    bool ReadOnly() const { return readOnly_; }
    bool Temporary() const { return temporary_; }
    TAbstractPlainFileSystem* FileSystem() const { return fileSystem_; }

    virtual void SetExclusive(bool value) { exclusive_ = value; }
    void SetPosition(int64_t position) { Seek(position, 0); }
    int64_t GetPosition() { return Seek(0, 1); }
    virtual void SetReadOnly(bool value) { readOnly_ = value; }
    // Raises ELegacyError with the system's message when it fails.
    virtual void SetSize(int64_t size) = 0;
    int64_t GetSize();
    virtual void SetTemporary(bool value) { temporary_ = value; }
    virtual void Close() = 0;
    virtual void Flush() = 0;
    // Raises "Cannot create file "PATH"" or "Cannot open file "PATH""; a file
    // that cannot be written opens for reading with ReadOnly set.
    virtual void Open(bool create) = 0;
    // Bytes read, -1 on failure.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    // Origin 0 from the start, 1 from the position, 2 from the end; the new
    // position, -1 on failure.
    virtual int64_t Seek(int64_t offset, int origin) = 0;
    // Bytes written, -1 on failure.
    virtual int32_t Write(const void* buffer, int32_t count) = 0;

    // Exactly count bytes or ELegacyError "TAbstractFile.ReadBuffer - Stream
    // read error" / "TAbstractFile.WriteBuffer - Stream write error".
    void ReadBuffer(void* buffer, int32_t count);
    void WriteBuffer(const void* buffer, int32_t count);
    // count bytes from source's position (0: all of source from its start)
    // in pieces of at most kCopyPieceSize; returns the count.
    int64_t CopyFrom(TAbstractFile& source, int64_t count);
    // Closes and opens again (without creating) at the same position.
    void Reopen();

protected:
    // The handle tryOpen(create, readOnly) gives (negative: failed); when
    // opening for writing fails, opens for reading and sets ReadOnly. Raises
    // "Cannot create file "PATH"" or "Cannot open file "PATH"".
    int32_t OpenWithFallback(bool create, const std::string& shownPath,
                             const std::function<int32_t(bool create, bool readOnly)>& tryOpen);

    std::string fileName_;
    bool exclusive_;
    bool readOnly_;
    bool temporary_ = false;
    TAbstractPlainFileSystem* fileSystem_;
};

// One file of a folder. Exclusive opens hold a non-blocking exclusive
// flock, others a shared one, so an exclusive open elsewhere is refused
// while the file is open. Temporary files are unlinked once open.
class TDiskFile : public TAbstractFile {
public:
    TDiskFile(std::string fileName, std::string directory, bool exclusive, bool readOnly, bool temporary,
              TAbstractPlainFileSystem* fileSystem);
    ~TDiskFile() override;
    void SetExclusive(bool value) override;
    void SetReadOnly(bool value) override;
    void SetSize(int64_t size) override;
    void Close() override;
    void Flush() override;
    void Open(bool create) override;
    int32_t Read(void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    // Count 0 cuts the file at the position.
    int32_t Write(const void* buffer, int32_t count) override;
    int Handle() const { return handle_; }
    std::string Path() const { return directory_ + fileName_; }

private:
    int TryOpen(bool create, bool readOnly) const;
    int handle_ = -1;
    int64_t position_ = 0;
    std::string directory_;
};

class TMemoryFile : public TAbstractFile {
public:
    using TAbstractFile::TAbstractFile;
    ~TMemoryFile() override { Close(); }
    void SetSize(int64_t size) override;
    void Close() override;
    void Flush() override {}
    // Only creation: opening raises "TMemoryFile.Open - File cannot be open,
    // only creation is available."
    void Open(bool create) override;
    int32_t Read(void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override;
    int32_t Write(const void* buffer, int32_t count) override;

private:
    std::unique_ptr<std::vector<uint8_t>> stream_;
    int64_t position_ = 0;
};

class TAbstractPlainFileSystem {
public:
    TAbstractPlainFileSystem(std::string name, uint8_t storeMode) : name_(std::move(name)), storeMode_(storeMode) {}
    virtual ~TAbstractPlainFileSystem();
    TAbstractPlainFileSystem(const TAbstractPlainFileSystem&) = delete;
    TAbstractPlainFileSystem& operator=(const TAbstractPlainFileSystem&) = delete;

    const std::string& Name() const { return name_; }
    uint8_t StoreMode() const { return storeMode_; }
    int32_t OpenFileCount() const { return static_cast<int32_t>(files_.size()); }

    // The file stays owned by the file system.
    virtual TAbstractFile* OpenFile(const std::string& name, bool create, bool exclusive, bool readOnly) = 0;
    virtual void CloseFile(TAbstractFile* file) = 0;
    virtual bool DeleteFile(const std::string& name) = 0;
    virtual bool RenameFile(const std::string& oldName, const std::string& newName) = 0;
    virtual bool FileExists(const std::string& name) = 0;
    // The names of the files with the extension (".dat").
    virtual std::vector<std::string> GetFileNames(const std::string& extension) = 0;

    // The open file of that name, letter case aside; null when none.
    TAbstractFile* FindOpenFile(std::string_view name) const;

protected:
    TAbstractFile* Adopt(std::unique_ptr<TAbstractFile> file);
    void Destroy(TAbstractFile* file);

    std::vector<std::unique_ptr<TAbstractFile>> files_;
    std::string name_;
    uint8_t storeMode_;
};

class TDiskPlainFileSystem : public TAbstractPlainFileSystem {
public:
    TDiskPlainFileSystem(const std::string& directory, uint8_t storeMode = 1);
    const std::string& Directory() const { return directory_; }
    std::string GetFullPath(const std::string& name) const { return directory_ + name; }

    // Raises "TDiskPlainFileSystem.OpenFile - File "PATH" is already open."
    // for a name open already.
    TAbstractFile* OpenFile(const std::string& name, bool create, bool exclusive, bool readOnly) override;
    void CloseFile(TAbstractFile* file) override { Destroy(file); }
    bool DeleteFile(const std::string& name) override;
    bool RenameFile(const std::string& oldName, const std::string& newName) override;
    bool FileExists(const std::string& name) override;
    // The names without their extension.
    std::vector<std::string> GetFileNames(const std::string& extension) override;

protected:
    std::string directory_;
};

// Files that vanish when closed, in a private folder (mode 0700) of this
// process when no folder is given. Files stay open across CloseFile until
// they are deleted or renamed or the file system ends.
class TTemporaryPlainFileSystem : public TDiskPlainFileSystem {
public:
    explicit TTemporaryPlainFileSystem(const std::string& directory, uint8_t storeMode = 4);
    // A name open already is reused (cut to 0 when creating), at position 0.
    TAbstractFile* OpenFile(const std::string& name, bool create, bool exclusive, bool readOnly) override;
    void CloseFile(TAbstractFile*) override {}
    // True when the file was open (closing removed it) or was removed.
    bool DeleteFile(const std::string& name) override;
    bool RenameFile(const std::string& oldName, const std::string& newName) override;
    bool FileExists(const std::string& name) override;
    std::vector<std::string> GetFileNames(const std::string& extension) override;
};

// Files held in memory while the file system lives; names compared without
// letter case.
class TMemoryPlainFileSystem : public TAbstractPlainFileSystem {
public:
    explicit TMemoryPlainFileSystem(const std::string& name, uint8_t storeMode = 3)
        : TAbstractPlainFileSystem(name, storeMode)
    {
    }
    TAbstractFile* OpenFile(const std::string& name, bool create, bool exclusive, bool readOnly) override;
    void CloseFile(TAbstractFile*) override {}
    bool DeleteFile(const std::string& name) override;
    bool RenameFile(const std::string& oldName, const std::string& newName) override;
    bool FileExists(const std::string& name) override { return FindOpenFile(name) != nullptr; }
    // The full names, extension included.
    std::vector<std::string> GetFileNames(const std::string& extension) override;
};

// Puts the complete file fresh in the place of name: name (when there) is
// renamed to name + ".old", fresh to name, then the old one is deleted;
// when fresh cannot take the name the old file gets it back. A failure
// raises caller + " - " + the file name + " cannot be renamed.".
void ReplaceFileByRename(TAbstractPlainFileSystem& store, const std::string& name, const std::string& fresh,
                         const std::string& caller);

// This user may write the file by its permission bits (also for root, so a
// file without write permission is read-only for everyone).
bool FileWritableByUser(const std::string& path);

// Lower-cases A to Z only.
std::string LowerAscii(std::string_view text);

}  // namespace ruv::legacy
