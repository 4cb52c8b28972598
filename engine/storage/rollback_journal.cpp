// Rollback journal encoding and its file beside the database.
#include "engine/storage/rollback_journal.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/storage/database_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace ruv {

namespace {

constexpr char JournalMagic[8] = {'Z', 'T', 'J', 'O', 'U', 'R', 'N', '1'};

uint32_t Crc(uint32_t crc, const uint8_t* bytes, size_t size)
{
    return uint32_t(crc32(crc, bytes, uInt(size)));
}

size_t RecordSize(uint32_t pageSize)
{
    return 8 + size_t(pageSize);
}

// The journal's bytes with the last record given `repeats` more times (a
// page's image written back twice leaves what once does).
std::vector<uint8_t> EncodeRepeatingLast(const TRUVJournalContent& content, size_t repeats)
{
    const size_t recordSize = RecordSize(content.PageSize);
    const size_t count = content.Records.empty() ? 0 : content.Records.size() + repeats;
    std::vector<uint8_t> bytes(JournalHeaderSize + count * recordSize);
    std::memcpy(bytes.data(), JournalMagic, 8);
    StoreUInt32LE(bytes.data() + 8, content.PageSize);
    StoreInt32LE(bytes.data() + 12, content.PageCount);
    StoreUInt32LE(bytes.data() + 16, uint32_t(count));
    uint32_t whole = Crc(0, bytes.data(), 20);
    uint8_t* record = bytes.data() + JournalHeaderSize;
    for (size_t i = 0; i < count; ++i) {
        const TRUVJournalRecord& r = content.Records[std::min(i, content.Records.size() - 1)];
        StoreInt32LE(record, r.PageNo);
        std::memcpy(record + 4, r.Image.data(), content.PageSize);
        const uint32_t crc = Crc(0, record, 4 + size_t(content.PageSize));
        StoreUInt32LE(record + 4 + content.PageSize, crc);
        whole = Crc(whole, record + 4 + content.PageSize, 4);
        record += recordSize;
    }
    StoreUInt32LE(bytes.data() + 20, whole);
    return bytes;
}

// A journal past this many bytes is written a piece of about this size at
// a time, through one buffer: encoding a large transaction's journal whole
// took as much new memory again as its images.
constexpr size_t JournalPieceSize = size_t(8) << 20;

}  // namespace

std::vector<uint8_t> EncodeJournal(const TRUVJournalContent& content)
{
    return EncodeRepeatingLast(content, 0);
}

bool DecodeJournal(const uint8_t* bytes, size_t size, uint32_t expectedPageSize, TRUVJournalContent& content)
{
    if (bytes == nullptr || size < size_t(JournalHeaderSize) || std::memcmp(bytes, JournalMagic, 8) != 0)
        return false;
    const uint32_t pageSize = LoadUInt32LE(bytes + 8);
    const uint32_t count = LoadUInt32LE(bytes + 16);
    if (pageSize != expectedPageSize || pageSize == 0)
        return false;
    const size_t recordSize = RecordSize(pageSize);
    if ((size - JournalHeaderSize) % recordSize != 0 || (size - JournalHeaderSize) / recordSize != count)
        return false;
    uint32_t whole = Crc(0, bytes, 20);
    const uint8_t* record = bytes + JournalHeaderSize;
    for (uint32_t i = 0; i < count; ++i, record += recordSize) {
        if (Crc(0, record, 4 + size_t(pageSize)) != LoadUInt32LE(record + 4 + pageSize))
            return false;
        whole = Crc(whole, record + 4 + pageSize, 4);
    }
    if (whole != LoadUInt32LE(bytes + 20))
        return false;
    content.PageSize = pageSize;
    content.PageCount = LoadInt32LE(bytes + 12);
    content.Records.clear();
    content.Records.reserve(count);
    record = bytes + JournalHeaderSize;
    for (uint32_t i = 0; i < count; ++i, record += recordSize) {
        TRUVJournalRecord r;
        r.PageNo = LoadInt32LE(record);
        r.Image.assign(record + 4, record + 4 + pageSize);
        content.Records.push_back(std::move(r));
    }
    return true;
}

TRUVRollbackJournal::TRUVRollbackJournal(const std::string& databaseFileName)
    : fileName_(databaseFileName + "-journal")
{
    const size_t slash = databaseFileName.rfind('/');
    folder_ = slash == std::string::npos ? "." : (slash == 0 ? "/" : databaseFileName.substr(0, slash));
}

TRUVRollbackJournal::~TRUVRollbackJournal() { CloseProbe(); }

void TRUVRollbackJournal::CloseProbe() const
{
    probeStart_.Unmap();
    probeMapTried_ = false;
    if (probe_ >= 0)
        ::close(probe_);
    probe_ = -1;
}

bool TRUVRollbackJournal::Exists() const
{
    return ::access(fileName_.c_str(), F_OK) == 0;
}

bool TRUVRollbackJournal::MayBeHot() const
{
    // The file kept open may have been removed since (by a recovery, or by
    // an opener that removes the journal at every commit), and the name may
    // lead to another file by now.
    struct stat info {};
    bool measured = false;
    if (probe_ >= 0) {
        if (::fstat(probe_, &info) != 0 || info.st_nlink == 0)
            CloseProbe();
        else
            measured = true;
    }
    if (probe_ < 0) {
        probe_ = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
        if (probe_ < 0)
            return errno != ENOENT;  // one that cannot be read is for the recovery to report
    }
    // Anything but a cleared header counts, as any file of that name did
    // before journals were kept: an empty or damaged one is taken away by
    // the recovery (which tells the opener that a commit died).
    const auto cleared = [](const uint8_t* header) {
        return std::all_of(header, header + JournalHeaderSize, [](uint8_t byte) { return byte == 0; });
    };
    // The mapping only while the file just measured holds the whole header:
    // a mapped byte past the file's end is not there to read.
    if (measured && int64_t(info.st_size) >= JournalHeaderSize) {
        if (!probeMapTried_) {
            probeMapTried_ = true;
            probeStart_.Map(probe_, JournalHeaderSize);
        }
        if (const uint8_t* header = probeStart_.At(0, JournalHeaderSize))
            return !cleared(header);
    }
    uint8_t header[JournalHeaderSize];
    const ssize_t n = ::pread(probe_, header, sizeof header, 0);
    return n != ssize_t(sizeof header) || !cleared(header);
}

namespace {

// Writes size bytes at offset; the errno of the failure, ENOSPC when the
// device takes nothing more, 0 when all went out.
int WriteAllAt(int fd, const uint8_t* bytes, size_t size, off_t offset)
{
    NotifyFileOperation({TRUVFileOperation::Write, fd, bytes, int64_t(offset), int64_t(size)});
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, bytes + done, size - done, offset + off_t(done));
        if (n > 0)
            done += size_t(n);
        else if (n == 0)
            return ENOSPC;
        else if (errno != EINTR)
            return errno;
    }
    return 0;
}

// Writes the bytes EncodeRepeatingLast gives at the start of fd (their
// length into size): a small journal in one write, a larger one header
// first and then its records in pieces.
int WriteJournalAt(int fd, const TRUVJournalContent& content, size_t repeats, size_t& size)
{
    const size_t recordSize = RecordSize(content.PageSize);
    const size_t count = content.Records.empty() ? 0 : content.Records.size() + repeats;
    size = JournalHeaderSize + count * recordSize;
    if (size <= JournalPieceSize) {
        const std::vector<uint8_t> bytes = EncodeRepeatingLast(content, repeats);
        return WriteAllAt(fd, bytes.data(), bytes.size(), 0);
    }
    // The header's check covers the records' checks: those first.
    std::vector<uint32_t> checks(content.Records.size());
    for (size_t i = 0; i < checks.size(); ++i) {
        uint8_t pageNo[4];
        StoreInt32LE(pageNo, content.Records[i].PageNo);
        checks[i] = Crc(Crc(0, pageNo, 4), content.Records[i].Image.data(), content.PageSize);
    }
    uint8_t header[JournalHeaderSize] = {};
    std::memcpy(header, JournalMagic, 8);
    StoreUInt32LE(header + 8, content.PageSize);
    StoreInt32LE(header + 12, content.PageCount);
    StoreUInt32LE(header + 16, uint32_t(count));
    uint32_t whole = Crc(0, header, 20);
    for (size_t i = 0; i < count; ++i) {
        uint8_t check[4];
        StoreUInt32LE(check, checks[std::min(i, checks.size() - 1)]);
        whole = Crc(whole, check, 4);
    }
    StoreUInt32LE(header + 20, whole);
    int error = WriteAllAt(fd, header, JournalHeaderSize, 0);
    const size_t perPiece = std::max<size_t>(1, JournalPieceSize / recordSize);
    std::vector<uint8_t> piece;
    for (size_t first = 0; first < count && error == 0; first += perPiece) {
        const size_t n = std::min(perPiece, count - first);
        piece.resize(n * recordSize);
        uint8_t* record = piece.data();
        for (size_t i = first; i < first + n; ++i, record += recordSize) {
            const size_t at = std::min(i, content.Records.size() - 1);
            StoreInt32LE(record, content.Records[at].PageNo);
            std::memcpy(record + 4, content.Records[at].Image.data(), content.PageSize);
            StoreUInt32LE(record + 4 + content.PageSize, checks[at]);
        }
        error = WriteAllAt(fd, piece.data(), piece.size(), off_t(JournalHeaderSize + first * recordSize));
    }
    return error;
}

int SyncData(int fd)
{
    NotifyFileOperation({TRUVFileOperation::Sync, fd, nullptr, 0, 0});
    return ::fdatasync(fd) != 0 ? errno : 0;
}

}  // namespace

void TRUVRollbackJournal::SyncFolder() const
{
    const int fd = ::open(folder_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return;
    NotifyFileOperation({TRUVFileOperation::Sync, fd, nullptr, 0, 0});
    ::fsync(fd);
    ::close(fd);
}

void TRUVRollbackJournal::Write(const TRUVJournalContent& content, bool sync)
{
    // Written over the file a finished commit cleared: a journal of the same
    // length as the last one needs no new block and no new length.
    // The journal holds the database's pages: whoever may not read the
    // database may not read it either, so it takes the database's mode.
    mode_t mode = 0600;
    struct stat database {};
    if (::stat(fileName_.substr(0, fileName_.size() - std::strlen("-journal")).c_str(), &database) == 0)
        mode = database.st_mode & 0777;
    const int fd = ::open(fileName_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, mode);
    int error = fd < 0 ? errno : 0;
    size_t written = 0;
    if (fd >= 0) {
        try {
            struct stat info {};
            if (::fstat(fd, &info) != 0)
                error = errno;
            else if ((info.st_mode & 0777) != mode && ::fchmod(fd, mode) != 0)
                error = errno;
            // A shorter journal than the file repeats its last record up to
            // the file's length (when that at most doubles it): cutting the
            // file would make the sync commit its new length.
            const size_t own = JournalHeaderSize + content.Records.size() * RecordSize(content.PageSize);
            const size_t kept = error == 0 ? size_t(std::max<off_t>(info.st_size, 0)) : 0;
            const size_t more = kept > own ? kept - own : 0;
            const bool repeat = more <= own && more % RecordSize(content.PageSize) == 0;
            if (error == 0)
                error = WriteJournalAt(fd, content, repeat ? more / RecordSize(content.PageSize) : 0, written);
            // A longer file would be no journal at all (its length must be
            // the records' own).
            if (error == 0 && info.st_size > off_t(written)) {
                NotifyFileOperation({TRUVFileOperation::Resize, fd, nullptr, int64_t(written), 0});
                if (::ftruncate(fd, off_t(written)) != 0)
                    error = errno;
            }
            if (error == 0 && sync)
                error = SyncData(fd);
        } catch (...) {
            ::close(fd);
            ::unlink(fileName_.c_str());
            throw;
        }
        if (::close(fd) != 0 && error == 0)
            error = errno;
    }
    if (error != 0) {
        ::unlink(fileName_.c_str());
        throw ERUVException::Fmt(JournalWriteError, "Cannot write journal '%s'. ErrorCode:%d. ErrorMessage: %s",
                                 fileName_.c_str(), error, std::strerror(error));
    }
    if (sync && !folderSynced_) {
        SyncFolder();
        folderSynced_ = true;
    }
}

void TRUVRollbackJournal::Clear(bool sync)
{
    const int fd = ::open(fileName_.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT)
        return;
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        // With the sync, what the commit wrote stays even when the machine
        // loses power right after: the cleared header is on the disk.
        const uint8_t cleared[JournalHeaderSize] = {};
        try {
            error = WriteAllAt(fd, cleared, sizeof cleared, 0);
            if (error == 0 && sync)
                error = SyncData(fd);
        } catch (...) {
            ::close(fd);
            throw;
        }
        if (::close(fd) != 0 && error == 0)
            error = errno;
    }
    if (error != 0)
        throw ERUVException::Fmt(RecoveryError, "Cannot clear journal '%s'. ErrorCode:%d. ErrorMessage: %s",
                                 fileName_.c_str(), error, std::strerror(error));
}

bool TRUVRollbackJournal::Read(uint32_t pageSize, TRUVJournalContent& content) const
{
    const int fd = ::open(fileName_.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return false;
        throw ERUVException::Fmt(RecoveryError, "Cannot read journal '%s'. ErrorCode:%d. ErrorMessage: %s",
                                 fileName_.c_str(), errno, std::strerror(errno));
    }
    struct stat info {};
    std::vector<uint8_t> bytes;
    bool readAll = ::fstat(fd, &info) == 0;
    if (readAll) {
        bytes.resize(size_t(info.st_size));
        size_t done = 0;
        while (done < bytes.size()) {
            const ssize_t n = ::pread(fd, bytes.data() + done, bytes.size() - done, off_t(done));
            if (n > 0) {
                done += size_t(n);
            } else if (n == 0 || errno != EINTR) {
                readAll = n == 0;  // a file shorter than it was: an invalid journal
                bytes.resize(done);
                break;
            }
        }
    }
    const int error = errno;
    ::close(fd);
    if (!readAll)
        throw ERUVException::Fmt(RecoveryError, "Cannot read journal '%s'. ErrorCode:%d. ErrorMessage: %s",
                                 fileName_.c_str(), error, std::strerror(error));
    return DecodeJournal(bytes.data(), bytes.size(), pageSize, content);
}

void TRUVRollbackJournal::Remove(bool sync)
{
    if (::unlink(fileName_.c_str()) != 0 && errno != ENOENT)
        throw ERUVException::Fmt(RecoveryError, "Cannot remove journal '%s'. ErrorCode:%d. ErrorMessage: %s",
                                 fileName_.c_str(), errno, std::strerror(errno));
    if (sync)
        SyncFolder();
}

}  // namespace ruv
