// The older engine's files and its folder, memory and temporary file
// systems on POSIX calls.
#include "legacy/storage/plain_files.h"

#include "engine/base/streams.h"
#include "legacy/storage/legacy_errors.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ruv::legacy {

// Only A to Z change; bytes above 127 pass through untouched, and the result does not depend on
// the locale. File names are compared through this function, so "É" and "é" count as different.
std::string LowerAscii(std::string_view text)
{
    std::string lower(text);
    for (auto& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// This user may write the file by its permission bits (root included, so
// that a file without write permission is read-only for everyone).
bool WritableByBits(const struct stat& info)
{
    if (info.st_uid == ::geteuid())
        return (info.st_mode & S_IWUSR) != 0;
    if (info.st_gid == ::getegid())
        return (info.st_mode & S_IWGRP) != 0;
    return (info.st_mode & S_IWOTH) != 0;
}

bool EndsWith(const std::string& text, const std::string& tail)
{
    // The length test comes first because the substring start would otherwise wrap below zero.
    // Case is ignored: "Orders.DAT" ends with ".dat".
    return text.size() >= tail.size() && LowerAscii(text.substr(text.size() - tail.size())) == LowerAscii(tail);
}

}  // namespace

// False also when the file does not exist or cannot be examined.
bool FileWritableByUser(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && WritableByBits(info);
}


TAbstractFile::TAbstractFile(std::string fileName, bool exclusive, bool readOnly, TAbstractPlainFileSystem* fileSystem)
    : fileName_(std::move(fileName)), exclusive_(exclusive), readOnly_(readOnly), fileSystem_(fileSystem)
{
}

// Finds the size by seeking to the end, then returns to the position held before, so callers see
// no movement. Origins are 0 for the start, 1 for the current position and 2 for the end.
int64_t TAbstractFile::GetSize()
{
    const int64_t position = Seek(0, 1);
    const int64_t size = Seek(0, 2);
    Seek(position, 0);
    return size;
}

// Turns a short read into an exception, for callers that need all count bytes. The position may
// already have advanced past the bytes that were read.
void TAbstractFile::ReadBuffer(void* buffer, int32_t count)
{
    if (count != 0 && Read(buffer, count) != count)
        throw ELegacyError("TAbstractFile.ReadBuffer - Stream read error");
}

void TAbstractFile::WriteBuffer(const void* buffer, int32_t count)
{
    if (count != 0 && Write(buffer, count) != count)
        throw ELegacyError("TAbstractFile.WriteBuffer - Stream write error");
}

int64_t TAbstractFile::CopyFrom(TAbstractFile& source, int64_t count)
{
    // A count of 0 means the whole source from its start; any other count copies from the source's
    // current position. An empty source leaves count at 0 and nothing is copied.
    if (count == 0) {
        source.SetPosition(0);
        count = source.GetSize();
    }
    // The lower bound of 1 keeps the buffer size valid for an empty source, the upper bound limits
    // memory: a long copy runs in pieces of kCopyPieceSize with a shorter last one.
    std::vector<uint8_t> buffer(static_cast<size_t>(std::clamp<int64_t>(count, 1, kCopyPieceSize)));
    for (int64_t remaining = count; remaining > 0;) {
        const auto n = static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(buffer.size()), remaining));
        source.ReadBuffer(buffer.data(), n);
        WriteBuffer(buffer.data(), n);
        remaining -= n;
    }
    return count;
}

int32_t TAbstractFile::OpenWithFallback(bool create, const std::string& shownPath,
                                        const std::function<int32_t(bool create, bool readOnly)>& tryOpen)
{
    // Creating needs write access, so the read-only wish is not passed on when create is set.
    int32_t handle = tryOpen(create, readOnly_ && !create);
    if (handle < 0 && create)
        throw ELegacyError("Cannot create file " + Quoted(shownPath));
    if (handle < 0) {
        if (readOnly_)
            throw ELegacyError("Cannot open file " + Quoted(shownPath));
        // A file that cannot be opened for writing gets a second try as read-only. If that works,
        // readOnly_ is set so that later writes are refused and the owner can see how the file was
        // really opened. Creation has no such second try.
        handle = tryOpen(false, true);
        if (handle < 0)
            throw ELegacyError("Cannot open file " + Quoted(shownPath));
        readOnly_ = true;
    }
    return handle;
}

// Applies changed open settings by closing and opening again. The position is saved first because
// Open resets it to 0, and Open gets false so that the contents are not truncated. If Open throws,
// a disk file stays closed.
void TAbstractFile::Reopen()
{
    const int64_t position = GetPosition();
    Close();
    Open(false);
    SetPosition(position);
}

TDiskFile::TDiskFile(std::string fileName, std::string directory, bool exclusive, bool readOnly, bool temporary,
                     TAbstractPlainFileSystem* fileSystem)
    : TAbstractFile(std::move(fileName), exclusive, readOnly, fileSystem), directory_(std::move(directory))
{
    temporary_ = temporary;
}

// Closing has to happen here, since the handle belongs to this class and is gone by the time the
// base destructor runs.
TDiskFile::~TDiskFile() { Close(); }

int TDiskFile::TryOpen(bool create, bool readOnly) const
{
    const std::string path = Path();
    // Root may open a file for writing whatever its bits say, so the bits are tested by hand. The
    // -1 sends OpenWithFallback on to its read-only try.
    if (!readOnly && !create) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && !WritableByBits(info))
            return -1;
    }
    int flags = (readOnly ? O_RDONLY : O_RDWR) | O_CLOEXEC;
    if (create)
        flags |= O_CREAT | O_TRUNC;
    const int fd = ::open(path.c_str(), flags, 0666);
    if (fd < 0)
        return -1;
    // Shared locks coexist, while an exclusive one conflicts with every other open of the file
    // that takes a lock, even within this process. LOCK_NB makes a conflict fail at once instead
    // of waiting. The read-only retry asks for the same kind of lock, so it does not get round a
    // lasting conflict.
    if (::flock(fd, (exclusive_ ? LOCK_EX : LOCK_SH) | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

void TDiskFile::Open(bool create)
{
    handle_ = OpenWithFallback(create, Path(), [this](bool c, bool r) { return TryOpen(c, r); });
    position_ = 0;
    // Removing the name while the file is open keeps the data reachable through the handle only;
    // the system frees it on close, even if the process ends abruptly.
    if (temporary_)
        ::unlink(Path().c_str());
}

void TDiskFile::Close()
{
    if (handle_ < 0)
        return;
    // Must come before the close, as Flush needs the open handle.
    Flush();
    ::close(handle_);
    // Makes a second Close do nothing, which matters because the destructor calls it again after
    // an explicit Close.
    handle_ = -1;
}

void TDiskFile::Flush()
{
    // Read-only files have nothing to write out, and a temporary file's data need not outlive the
    // process, so neither pays for fsync.
    if (handle_ >= 0 && !readOnly_ && !temporary_)
        ::fsync(handle_);
}

void TDiskFile::SetExclusive(bool value)
{
    if (value == exclusive_)
        return;
    exclusive_ = value;
    Reopen();
}

void TDiskFile::SetReadOnly(bool value)
{
    if (value == readOnly_)
        return;
    readOnly_ = value;
    Reopen();
}

void TDiskFile::SetSize(int64_t size)
{
    // Leaves the position at the new end of the file, unlike TMemoryFile, which only pulls back a
    // position that lies beyond it. Growing fills the new part with zeros.
    Seek(size, 0);
    if (handle_ < 0 || ::ftruncate(handle_, size) != 0)
        throw ELegacyError(std::strerror(handle_ < 0 ? EBADF : errno));
}

int32_t TDiskFile::Read(void* buffer, int32_t count)
{
    if (handle_ < 0 || count < 0)
        return -1;
    int32_t done = 0;
    while (done < count) {
        // Reads at position_ explicitly, so the descriptor's own offset plays no part. The loop
        // goes on after partial reads until count is reached or the file ends.
        const ssize_t n = ::pread(handle_, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done),
                                  position_ + done);
        if (n < 0 && errno == EINTR)
            continue;
        // An error discards the whole call: even if earlier pieces arrived, -1 is returned and the
        // position does not move.
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += static_cast<int32_t>(n);
    }
    // At position 8 of a 10-byte file, a read of 4 returns 2 and leaves the position at 10.
    position_ += done;
    return done;
}

int64_t TDiskFile::Seek(int64_t offset, int origin)
{
    if (handle_ < 0)
        return -1;
    int64_t base = 0;
    if (origin == 1) {
        base = position_;
    } else if (origin == 2) {
        struct stat info {};
        if (::fstat(handle_, &info) != 0)
            return -1;
        base = info.st_size;
    } else if (origin != 0) {
        return -1;
    }
    if (base + offset < 0)
        return -1;
    // Only the stored number changes, with no system call to move the file's offset. A place
    // beyond the end is allowed; a later write there leaves a gap that reads as zeros.
    position_ = base + offset;
    return position_;
}

int32_t TDiskFile::Write(const void* buffer, int32_t count)
{
    if (handle_ < 0 || readOnly_ || count < 0)
        return -1;
    // A write of no bytes cuts or extends the file to the current position. TMemoryFile does not
    // do this: there such a write changes nothing. WriteBuffer skips a count of 0, so only a
    // direct call to Write gets here.
    if (count == 0)
        return ::ftruncate(handle_, position_) == 0 ? 0 : -1;
    int32_t done = 0;
    while (done < count) {
        const ssize_t n = ::pwrite(handle_, static_cast<const char*>(buffer) + done,
                                   static_cast<size_t>(count - done), position_ + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<int32_t>(n);
    }
    position_ += done;
    // After a partial write the position advances by what was written and that count is returned;
    // -1 means that nothing was written. WriteBuffer treats both as failure.
    return done == 0 ? -1 : done;
}

void TMemoryFile::Open(bool create)
{
    if (!create)
        throw ELegacyError("TMemoryFile.Open - File cannot be open, only creation is available.");
    // Opening starts with a new empty buffer, and Close frees it with its contents. The data
    // therefore lasts only while the file stays open.
    stream_ = std::make_unique<std::vector<uint8_t>>();
    position_ = 0;
}

void TMemoryFile::Close() { stream_.reset(); }

void TMemoryFile::SetSize(int64_t size)
{
    if (!stream_)
        throw ELegacyError("TMemoryFile.SetSize - file is closed");
    stream_->resize(static_cast<size_t>(size));
    // A position beyond the new end is pulled back to it; an earlier one stays. New bytes from
    // growing are zero.
    position_ = std::min(position_, size);
}

int32_t TMemoryFile::Read(void* buffer, int32_t count)
{
    if (!stream_ || count < 0)
        return -1;
    const auto size = static_cast<int64_t>(stream_->size());
    // With the position beyond the end the difference is negative, and the clamp turns it into a
    // read of 0 bytes.
    const auto n = static_cast<int32_t>(std::clamp<int64_t>(size - position_, 0, count));
    if (n > 0)
        std::memcpy(buffer, stream_->data() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TMemoryFile::Seek(int64_t offset, int origin)
{
    if (!stream_)
        return -1;
    const int64_t base = origin == 0 ? 0 : origin == 1 ? position_ : static_cast<int64_t>(stream_->size());
    // The line above gives an unknown origin the same base as 2; this test rejects it before the
    // position changes.
    if (origin < 0 || origin > 2 || base + offset < 0)
        return -1;
    position_ = base + offset;
    return position_;
}

int32_t TMemoryFile::Write(const void* buffer, int32_t count)
{
    if (!stream_ || count < 0)
        return -1;
    if (count == 0)
        return 0;
    // Grows the buffer before copying and fills any gap with zeros: with 4 bytes held and the
    // position at 6, writing 3 makes 9 bytes, of which 4 and 5 are zero.
    if (static_cast<int64_t>(stream_->size()) < position_ + count)
        stream_->resize(static_cast<size_t>(position_ + count));
    std::memcpy(stream_->data() + position_, buffer, static_cast<size_t>(count));
    position_ += count;
    return count;
}

// Destroys the open files first, while the other members of the file system still exist.
TAbstractPlainFileSystem::~TAbstractPlainFileSystem() { files_.clear(); }

// Names are compared without regard to ASCII case, so "DATA.TMP" finds an open "data.tmp". The
// pointer stays owned by files_.
TAbstractFile* TAbstractPlainFileSystem::FindOpenFile(std::string_view name) const
{
    const std::string lower = LowerAscii(name);
    for (const auto& file : files_)
        if (LowerAscii(file->FileName()) == lower)
            return file.get();
    return nullptr;
}

// Takes ownership and returns a plain pointer, which stays valid as files_ grows, because the file
// object itself does not move. It ends with Destroy or with the file system.
TAbstractFile* TAbstractPlainFileSystem::Adopt(std::unique_ptr<TAbstractFile> file)
{
    files_.push_back(std::move(file));
    return files_.back().get();
}

// Erasing the entry deletes the file, which closes a disk file; pointers to it must not be used
// afterwards. A pointer that is not in the list is ignored.
void TAbstractPlainFileSystem::Destroy(TAbstractFile* file)
{
    const auto at = std::find_if(files_.begin(), files_.end(), [file](const auto& held) { return held.get() == file; });
    if (at != files_.end())
        files_.erase(at);
}

TDiskPlainFileSystem::TDiskPlainFileSystem(const std::string& directory, uint8_t storeMode)
    : TAbstractPlainFileSystem(directory, storeMode), directory_(directory)
{
    // An empty directory stays empty instead of becoming "/", which would mean the root;
    // GetFileNames then lists the current directory.
    if (!directory_.empty() && directory_.back() != '/')
        directory_ += '/';
}

TAbstractFile* TDiskPlainFileSystem::OpenFile(const std::string& name, bool create, bool exclusive, bool readOnly)
{
    if (FindOpenFile(name) != nullptr)
        throw ELegacyError("TDiskPlainFileSystem.OpenFile - File " + Quoted(GetFullPath(name)) + " is already open.");
    auto file = std::make_unique<TDiskFile>(name, directory_, exclusive, readOnly, false, this);
    // Opened before it is adopted, so if Open throws, the object is destroyed here and files_
    // never holds a file that failed to open.
    file->Open(create);
    return Adopt(std::move(file));
}

bool TDiskPlainFileSystem::DeleteFile(const std::string& name) { return ::unlink(GetFullPath(name).c_str()) == 0; }

bool TDiskPlainFileSystem::RenameFile(const std::string& oldName, const std::string& newName)
{
    const std::string target = GetFullPath(newName);
    // Moving never replaces another file.
    if (LowerAscii(oldName) != LowerAscii(newName) && ::access(target.c_str(), F_OK) == 0)
        return false;
    return ::rename(GetFullPath(oldName).c_str(), target.c_str()) == 0;
}

bool TDiskPlainFileSystem::FileExists(const std::string& name)
{
    struct stat info {};
    return ::stat(GetFullPath(name).c_str(), &info) == 0 && !S_ISDIR(info.st_mode);
}

std::vector<std::string> TDiskPlainFileSystem::GetFileNames(const std::string& extension)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(directory_.empty() ? "." : directory_.c_str());
    if (dir == nullptr)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        // A name that consists of the extension alone is skipped, since cutting it off would leave
        // an empty name. With ".dat", "Orders.DAT" is returned as "Orders" and ".dat" is left out.
        if (name.size() <= extension.size() || !EndsWith(name, extension))
            continue;
        struct stat info {};
        // Drops directories, and entries that can no longer be examined, such as a link without a
        // target.
        if (::stat(GetFullPath(name).c_str(), &info) != 0 || S_ISDIR(info.st_mode))
            continue;
        names.push_back(name.substr(0, name.size() - extension.size()));
    }
    ::closedir(dir);
    return names;
}

TTemporaryPlainFileSystem::TTemporaryPlainFileSystem(const std::string& directory, uint8_t storeMode)
    : TDiskPlainFileSystem(directory.empty() ? TemporaryPath() : directory, storeMode)
{
}

TAbstractFile* TTemporaryPlainFileSystem::OpenFile(const std::string& name, bool create, bool exclusive,
                                                   bool readOnly)
{
    // An open temporary file has lost its name on disk, so its contents can be reached only
    // through this object. It is handed out again, rewound and emptied if create is set; exclusive
    // and readOnly have no effect in this case.
    if (TAbstractFile* open = FindOpenFile(name)) {
        if (create)
            open->SetSize(0);
        open->SetPosition(0);
        return open;
    }
    auto file = std::make_unique<TDiskFile>(name, directory_, exclusive, readOnly, true, this);
    file->Open(create);
    return Adopt(std::move(file));
}

bool TTemporaryPlainFileSystem::DeleteFile(const std::string& name)
{
    bool removed = false;
    if (TAbstractFile* open = FindOpenFile(name)) {
        Destroy(open);
        removed = true;
    }
    // The name is normally gone from disk already, so the unlink fails for a file that was open;
    // removed makes the call succeed all the same. The unlink runs first in either case, so a
    // leftover of that name goes too.
    return TDiskPlainFileSystem::DeleteFile(name) || removed;
}

bool TTemporaryPlainFileSystem::RenameFile(const std::string& oldName, const std::string& newName)
{
    if (TAbstractFile* open = FindOpenFile(oldName))
        Destroy(open);
    return TDiskPlainFileSystem::RenameFile(oldName, newName);
}

bool TTemporaryPlainFileSystem::FileExists(const std::string& name)
{
    return FindOpenFile(name) != nullptr || TDiskPlainFileSystem::FileExists(name);
}

std::vector<std::string> TTemporaryPlainFileSystem::GetFileNames(const std::string& extension)
{
    std::vector<std::string> names = TDiskPlainFileSystem::GetFileNames(extension);
    // Adds the open files, which the directory listing misses because their names are unlinked.
    // The search keeps a file that is still listed on disk from appearing twice.
    for (const auto& file : files_) {
        const std::string& name = file->FileName();
        if (name.size() > extension.size() && EndsWith(name, extension)) {
            std::string bare = name.substr(0, name.size() - extension.size());
            if (std::find(names.begin(), names.end(), bare) == names.end())
                names.push_back(std::move(bare));
        }
    }
    return names;
}

TAbstractFile* TMemoryPlainFileSystem::OpenFile(const std::string& name, bool create, bool exclusive, bool readOnly)
{
    // A memory file keeps its contents between uses by staying in files_, so asking for it again
    // gives the same object, rewound. A name not held yet can only be created; without create,
    // TMemoryFile::Open throws.
    if (TAbstractFile* open = FindOpenFile(name)) {
        if (create)
            open->SetSize(0);
        open->SetPosition(0);
        open->SetReadOnly(readOnly);
        return open;
    }
    auto file = std::make_unique<TMemoryFile>(name, exclusive, readOnly, this);
    file->Open(create);
    return Adopt(std::move(file));
}

bool TMemoryPlainFileSystem::DeleteFile(const std::string& name)
{
    TAbstractFile* open = FindOpenFile(name);
    if (open == nullptr)
        return false;
    Destroy(open);
    return true;
}

bool TMemoryPlainFileSystem::RenameFile(const std::string& oldName, const std::string& newName)
{
    TAbstractFile* open = FindOpenFile(oldName);
    if (open == nullptr)
        return false;
    // Only the name changes; the contents and pointers already handed out stay valid.
    open->SetFileName(newName);
    return true;
}

std::vector<std::string> TMemoryPlainFileSystem::GetFileNames(const std::string& extension)
{
    std::vector<std::string> names;
    for (const auto& file : files_) {
        const std::string& name = file->FileName();
        // The extension runs from the last dot, so "a.tar.gz" matches ".gz" but not ".tar.gz", and
        // a name without a dot matches an empty extension. Names are returned whole, while the
        // disk version cuts the extension off.
        const auto dot = name.rfind('.');
        if (LowerAscii(dot == std::string::npos ? std::string() : name.substr(dot)) == LowerAscii(extension))
            names.push_back(name);
    }
    return names;
}

// Puts fresh in the place of name in steps that can be undone: name moves to name.old, fresh moves
// to name, and only then is name.old deleted. For "db.dat" the earlier contents wait in
// "db.dat.old" until the new file has its name.
void ReplaceFileByRename(TAbstractPlainFileSystem& store, const std::string& name, const std::string& fresh,
                         const std::string& caller)
{
    const std::string old = name + ".old";
    const bool replacing = store.FileExists(name);
    if (replacing) {
        // A leftover from an interrupted run has to go first, as the disk file system refuses to
        // rename onto an existing file.
        if (store.FileExists(old))
            store.DeleteFile(old);
        if (!store.RenameFile(name, old))
            throw ELegacyError(caller + " - " + name + " cannot be renamed.");
    }
    if (!store.RenameFile(fresh, name)) {
        // Gives the earlier file its name back before the error is reported. When there was none,
        // nothing has been moved and nothing needs undoing.
        if (replacing)
            store.RenameFile(old, name);
        throw ELegacyError(caller + " - " + fresh + " cannot be renamed.");
    }
    if (replacing)
        store.DeleteFile(old);
}

}  // namespace ruv::legacy
