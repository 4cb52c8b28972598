// The container kind of the plain file systems and their registry.
#include "legacy/container/plain_file_systems.h"

#include "legacy/container/directory.h"
#include "legacy/container/page_file_manager.h"
#include "legacy/container/single_file_system.h"
#include "legacy/storage/legacy_errors.h"

#include <algorithm>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruv::legacy {

// Serves named files out of a single container and keeps the list of file systems in use.
// TPFSManager finds a file system by name and store mode or builds one, and its list owns what it
// returns. A TVSFSPlainFileSystem turns the file mode into page geometry, owns the container and
// opens TVSFSFile objects, which pass their work on through a container handle. Those files refer
// to the container and must be gone before it. Manager methods call one another with the lock
// held, so mutex_ has to allow locking again by the same thread.
TContainerGeometry GeometryOfFileMode(int32_t fileMode)
{
    switch (fileMode) {
    case 0:
        return {544, 2};
    case 1:
        return {4096, 8};
    case 2:
        return {8192, 16};
    default:
        return {};
    }
}

TVSFSFile::TVSFSFile(std::string fileName, bool exclusive, bool readOnly, TVSingleFileSystem& container,
                     TAbstractPlainFileSystem* fileSystem)
    : TAbstractFile(std::move(fileName), exclusive, readOnly, fileSystem), container_(container)
{
}

// Close flushes and closes through container_, so the container must still exist here.
TVSFSFile::~TVSFSFile() { Close(); }

int32_t TVSFSFile::TryOpen(bool create, bool readOnly)
{
    // A read-only container refuses any open that asks for writing, creation included, before the
    // container is asked.
    if (!readOnly && container_.ReadOnly())
        return -1;
    // Creating ignores the sharing flags. Otherwise bit 2 asks for writing, with 0x10 for
    // exclusive and 0x40 for shared use: a writable exclusive open gives 0x12, a shared read-only
    // one 0x40.
    const uint16_t mode =
        create ? kModeCreate : static_cast<uint16_t>((readOnly ? 0 : 2) | (exclusive_ ? 0x10 : 0x40));
    return container_.FileOpen(fileName_, mode);
}

void TVSFSFile::Open(bool create)
{
    // TryOpen is passed as a callback taking both flags, so OpenWithFallback decides which
    // combinations are tried.
    handle_ = OpenWithFallback(create, fileName_, [this](bool c, bool r) { return TryOpen(c, r); });
}

void TVSFSFile::Close()
{
    // A negative handle marks a closed file, so closing twice, as when the destructor follows an
    // explicit Close, does nothing.
    if (handle_ < 0)
        return;
    Flush();
    container_.FileClose(handle_);
    handle_ = -1;
}

void TVSFSFile::Flush()
{
    // Flushes the whole container, not just this file's data.
    if (!container_.ReadOnly())
        container_.Flush();
}

void TVSFSFile::SetExclusive(bool value)
{
    if (value == exclusive_)
        return;
    // TryOpen builds its mode from exclusive_, so the new value has to be in place before
    // reopening.
    exclusive_ = value;
    Reopen();
}

void TVSFSFile::SetReadOnly(bool value)
{
    if (value == readOnly_)
        return;
    readOnly_ = value;
    Reopen();
}

void TVSFSFile::SetSize(int64_t size)
{
    if (handle_ < 0 || readOnly_ || container_.FileSetSize(handle_, size) < 0)
        throw ELegacyError("Cannot set the size of file \"" + fileName_ + "\"");
}

int32_t TVSFSFile::Read(void* buffer, int32_t count)
{
    if (handle_ < 0 || count < 0)
        return -1;
    const int64_t n = container_.FileRead(handle_, buffer, count);
    // A count of 0 can mean end of file or failure, and LastError tells them apart. When some
    // bytes arrived, their count is returned even if an error is set.
    return container_.LastError() != 0 && n == 0 ? -1 : static_cast<int32_t>(n);
}

int64_t TVSFSFile::Seek(int64_t offset, int origin)
{
    if (handle_ < 0)
        return -1;
    return container_.FileSeek(handle_, offset, origin);
}

int32_t TVSFSFile::Write(const void* buffer, int32_t count)
{
    if (handle_ < 0 || readOnly_ || count < 0)
        return -1;
    if (count == 0)
        return 0;
    const int64_t n = container_.FileWrite(handle_, buffer, count);
    // The count is above 0 here, so 0 bytes written is a failure. A smaller positive count goes
    // back to the caller, who must compare it.
    return n == 0 ? -1 : static_cast<int32_t>(n);
}

TVSFSPlainFileSystem::TVSFSPlainFileSystem(const std::string& fileName, const std::string& password,
                                           uint8_t storeMode, int32_t fileMode, bool readOnly, bool inMemory,
                                           bool create)
    : TAbstractPlainFileSystem(fileName, storeMode), readOnly_(readOnly), inMemory_(inMemory)
{
    // create wins over readOnly.
    const uint16_t mode = create ? kModeCreate : readOnly ? kModeReadOnly : kModeReadWrite;
    const TContainerGeometry geometry = GeometryOfFileMode(fileMode);
    TDIRManager::DirUniformThreshold = geometry.extentPageCount;
    TVSingleFileSystem::Options options;
    options.inMemory = inMemory;
    options.password = password;
    options.pageSize = geometry.pageSize;
    options.extentPageCount = geometry.extentPageCount;
    container_ = std::make_unique<TVSingleFileSystem>(fileName, mode, options);
}

// Open files still use container_ when they close, so they are destroyed here, while it exists,
// and not left to the order in which members are destroyed.
TVSFSPlainFileSystem::~TVSFSPlainFileSystem() { files_.clear(); }

TAbstractFile* TVSFSPlainFileSystem::OpenFile(const std::string& name, bool create, bool exclusive, bool readOnly)
{
    if (FindOpenFile(name) != nullptr)
        throw ELegacyError("TVSFSPlainFileSystem.OpenFile - File \"" + name + "\" is already open.");
    // The file joins the open files only after Open returns; if Open throws, the unique_ptr
    // destroys it and the name stays free.
    auto file = std::make_unique<TVSFSFile>(name, exclusive, readOnly, *container_, this);
    file->Open(create);
    return Adopt(std::move(file));
}

bool TVSFSPlainFileSystem::DeleteFile(const std::string& name) { return container_->DeleteFile(name); }

bool TVSFSPlainFileSystem::RenameFile(const std::string& oldName, const std::string& newName)
{
    return container_->RenameFile(oldName, newName);
}

bool TVSFSPlainFileSystem::FileExists(const std::string& name) { return container_->FileExists(name); }

std::vector<std::string> TVSFSPlainFileSystem::GetFileNames(const std::string& extension)
{
    std::vector<std::string> names;
    TVSFSSearchRec rec;
    for (int found = container_->FindFirst("*" + extension, 63, rec); found == 0; found = container_->FindNext(rec)) {
        // The length test keeps the subtraction below from wrapping around. With extension ".dat",
        // "ab.dat" gives 6 - 4 = 2 characters, "ab".
        if ((rec.Attr & kDirectoryAttribute) != 0 || rec.Name.size() < extension.size())
            continue;
        std::string bare = rec.Name.substr(0, rec.Name.size() - extension.size());
        // Each bare name is listed once, in the order found.
        if (std::find(names.begin(), names.end(), bare) == names.end())
            names.push_back(std::move(bare));
    }
    container_->FindClose(rec);
    return names;
}

TPFSManager& TPFSManager::Instance()
{
    // Built on the first call; the language makes this initialization happen once even with
    // several threads.
    static TPFSManager manager;
    return manager;
}

TAbstractPlainFileSystem* TPFSManager::FindPFSHandle(const std::string& name, uint8_t storeMode)
{
    std::lock_guard lock(mutex_);
    const std::string lower = LowerAscii(name);
    // Searches from the newest entry, so of two with the same name and store mode the later one is
    // found. Names are compared without regard to ASCII case.
    for (auto it = systems_.rbegin(); it != systems_.rend(); ++it)
        if ((*it)->StoreMode() == storeMode && LowerAscii((*it)->Name()) == lower)
            return it->get();
    return nullptr;
}

TAbstractPlainFileSystem* TPFSManager::GetPFSHandle(const std::string& name, const std::string& password,
                                                    uint8_t storeMode, bool& readOnly, bool inMemory,
                                                    int32_t fileMode)
{
    std::lock_guard lock(mutex_);
    // A file system already in the list is shared, not built again. For mode 2 the caller's
    // readOnly is overwritten with the access that container really has.
    if (TAbstractPlainFileSystem* found = FindPFSHandle(name, storeMode)) {
        if (storeMode == 2)
            readOnly = static_cast<TVSFSPlainFileSystem*>(found)->ReadOnly();
        return found;
    }
    // A std::exception while building becomes nullptr, and the list is extended only after the
    // constructor has succeeded.
    try {
        std::unique_ptr<TAbstractPlainFileSystem> made;
        switch (storeMode) {
        case 1:
            made = std::make_unique<TDiskPlainFileSystem>(name, 1);
            break;
        case 2: {
            struct stat info {};
            // Mode 2 opens only what exists and is no directory; creating a container is the work
            // of CreateVSFS.
            if (::stat(name.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
                return nullptr;
            if (!readOnly) {
                // Another program writing it, or no write permission for
                // this user: read-only.
                const int fd = ::open(name.c_str(), O_RDWR | O_CLOEXEC);
                // The tests run in this order so that flock never sees a bad descriptor. The
                // shared lock fails while someone holds an exclusive one. readOnly is a reference,
                // so the caller learns of the change.
                if (fd < 0 || !FileWritableByUser(name) || ::flock(fd, LOCK_SH | LOCK_NB) != 0)
                    readOnly = true;
                // Closing drops the probe's lock. Locks taken through separate descriptors
                // conflict even within one process, so keeping it could block an exclusive open by
                // the container.
                if (fd >= 0)
                    ::close(fd);
            }
            made = std::make_unique<TVSFSPlainFileSystem>(name, password, 2, fileMode, readOnly, inMemory, false);
            break;
        }
        case 3:
            made = std::make_unique<TMemoryPlainFileSystem>(name, 3);
            break;
        case 4:
            made = std::make_unique<TTemporaryPlainFileSystem>(name, 4);
            break;
        default:
            throw ELegacyError("TPFSManager.GetPFSHandle - Unsuuported file store mode.");
        }
        systems_.push_back(std::move(made));
        // The pointer stays good when the vector grows, since only the unique_ptrs move; it ends
        // with Release or ReleaseVSFS.
        return systems_.back().get();
    } catch (const std::exception&) {
        return nullptr;
    }
}

TAbstractPlainFileSystem* TPFSManager::Adopt(std::unique_ptr<TAbstractPlainFileSystem> fileSystem)
{
    std::lock_guard lock(mutex_);
    systems_.push_back(std::move(fileSystem));
    return systems_.back().get();
}

void TPFSManager::Release(TAbstractPlainFileSystem* fileSystem)
{
    std::lock_guard lock(mutex_);
    // Destroys the file system, so the caller's pointer is dead afterwards. A pointer that is not
    // in the list changes nothing.
    systems_.erase(std::remove_if(systems_.begin(), systems_.end(),
                                  [fileSystem](const auto& held) { return held.get() == fileSystem; }),
                   systems_.end());
}

void TPFSManager::ReleaseVSFS(const std::string& name)
{
    std::lock_guard lock(mutex_);
    // Removes one entry, the newest match; an unknown name is ignored.
    if (TAbstractPlainFileSystem* found = FindPFSHandle(name, 2))
        systems_.erase(std::find_if(systems_.begin(), systems_.end(),
                                    [found](const auto& held) { return held.get() == found; }));
}

bool TPFSManager::CreateVSFS(const std::string& name, const std::string& password, bool inMemory, int32_t fileMode)
{
    std::lock_guard lock(mutex_);
    // A container already open under this name is closed before its file is created anew.
    ReleaseVSFS(name);
    try {
        systems_.push_back(
            std::make_unique<TVSFSPlainFileSystem>(name, password, 2, fileMode, false, inMemory, true));
        // A disk container is closed again once created, and a later GetPFSHandle opens it with
        // the access asked for. One in memory has to stay in the list, because releasing it would
        // lose its contents.
        if (!inMemory)
            ReleaseVSFS(name);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

}  // namespace ruv::legacy
