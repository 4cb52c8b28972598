// The container header and the page transfers.
#include "legacy/container/page_file_manager.h"

#include "engine/base/byte_order.h"
#include "legacy/container/container_errors.h"
#include "legacy/storage/checksums.h"
#include "legacy/storage/cipher_units.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <sys/stat.h>

namespace ruv::legacy {

namespace {

constexpr char kHeaderCorrupted[] = "TVSingleFileSystem.LoadHeader - Invalid VSFS file, header is corrupted.";
// The sum starts behind the 8-byte signature and the 4-byte checksum field, so storing it does not
// change it. The 244 bytes left are 61 whole dwords, with none outside the sum.
constexpr size_t kChecksumFrom = 12;
constexpr size_t kPasswordRecordOffset = 52;

std::string BaseName(const std::string& path)
{
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool TContainerHeader::SignatureOk() const { return std::memcmp(bytes.data(), kContainerSignature, 8) == 0; }

uint32_t TContainerHeader::ComputeChecksum() const
{
    return static_cast<uint32_t>(
        CalcChecksum(bytes.data() + kChecksumFrom, kContainerHeaderSize - kChecksumFrom, kChecksumXor32));
}

bool TContainerHeader::ChecksumOk() const { return ComputeChecksum() == LoadUInt32LE(bytes.data() + 8); }

void TContainerHeader::StoreChecksum() { StoreUInt32LE(bytes.data() + 8, ComputeChecksum()); }

float TContainerHeader::Version() const { return LoadFloatLE(bytes.data() + 12); }

void TContainerHeader::SetVersion(float version)
{
    // The float goes through its bit pattern so that the file holds it little-endian on any host:
    // 2.11 is 0x40070A3D and is stored as 3D 0A 07 40.
    uint32_t bits;
    std::memcpy(&bits, &version, sizeof bits);
    StoreUInt32LE(bytes.data() + 12, bits);
}

int32_t TContainerHeader::Field(size_t offset) const { return LoadInt32LE(bytes.data() + offset); }

void TContainerHeader::SetField(size_t offset, int32_t value) { StoreInt32LE(bytes.data() + offset, value); }

TPasswordRecord TContainerHeader::PasswordRecord() const
{
    TPasswordRecord record;
    std::copy_n(bytes.begin() + kPasswordRecordOffset, record.size(), record.begin());
    return record;
}

void TContainerHeader::SetPasswordRecord(const TPasswordRecord& record)
{
    std::copy(record.begin(), record.end(), bytes.begin() + kPasswordRecordOffset);
}

// The flags come from single bits of mode: 0xFFFF is writable and exclusive, 0x22 writable and not
// exclusive, 0x40 read-only and not exclusive. Both size arguments are checked in each mode,
// though an opened container takes its page size from its own header.
TPageFileManager::TPageFileManager(const std::string& fileName, uint16_t mode, std::string_view password,
                                   std::string_view hintQuestion, std::string_view hintAnswer, bool inMemory,
                                   int32_t pageSize, int32_t extentPageCount, int64_t maxPartSize)
    : fileName_(fileName), inMemory_(inMemory), readOnly_((mode & 3) == 0), exclusive_((mode & 0x10) != 0)
{
    if (pageSize < kMinPageSize)
        throw ELegacyError("TPageFileManager.Create - page size should be >= 544bytes .");
    if (extentPageCount <= 0)
        throw ELegacyError("TPageFileManager.Create - extent page count should be >= 1 Page.");

    if (mode == kModeCreate) {
        file_ = std::make_unique<TVSFSHugeFile>(fileName_, readOnly_, exclusive_, inMemory_, maxPartSize);
        if (!file_->Open(true, false))
            throw ELegacyError("File '" + fileName_ + "' cannot be created");
        header_.bytes.fill(0);
        std::memcpy(header_.bytes.data(), kContainerSignature, 8);
        header_.SetVersion(kContainerVersion);
        header_.SetPageSize(pageSize);
        header_.SetExtentPageCount(extentPageCount);
        // Page 0 is the container header, so data starts at page 1, and the page count of 1 counts
        // page 0 alone.
        header_.SetFirstDataPageNo(1);
        header_.SetPageCount(1);
        if (!password.empty()) {
            TPasswordRecord record;
            MakePasswordRecord(record, password, hintQuestion, hintAnswer);
            header_.SetPasswordRecord(record);
            header_.SetEncrypted(true);
        }
        // Comes after the last field is set, because the checksum is taken here. The container now
        // holds only its 256 header bytes; AddPages brings it to whole pages.
        SaveHeader();
    } else {
        struct stat info;
        if (::stat(fileName_.c_str(), &info) != 0)
            throw ELegacyError("File '" + fileName_ + "' not found");
        file_ = std::make_unique<TVSFSHugeFile>(fileName_, readOnly_, exclusive_, inMemory_, -1);
        if (!file_->Open(false, true))
            throw EContainerDamaged("File " + BaseName(fileName_) + " has corrupted header.");
        LoadHeader();
    }

    // Runs after creation as well, so a new encrypted container gets its page key from the record
    // just made. A wrong password does not throw: it leaves PasswordOpened false, and the caller
    // has to ask. Without encryption the page key stays empty.
    passwordOpened_ = !header_.Encrypted();
    if (header_.Encrypted())
        passwordOpened_ = CheckPasswordRecord(header_.PasswordRecord(), password, pageKey_);
}

TPageFileManager::~TPageFileManager() = default;

// Overwrites header_ with the bytes in the file, so changes not yet saved are lost. A bad
// signature or checksum returns false, while a failed read throws.
bool TPageFileManager::CheckHeader()
{
    file_->SetPosition(0);
    try {
        file_->ReadBuffer(header_.bytes.data(), kContainerHeaderSize);
    } catch (const ELegacyError& e) {
        throw EContainerDamaged(e.what());
    }
    return header_.SignatureOk() && header_.ChecksumOk();
}

void TPageFileManager::LoadHeader()
{
    if (!CheckHeader() || !ValidHeaderFields())
        throw EContainerDamaged(kHeaderCorrupted);
}

// Nothing is allocated or read on the strength of a field until it is known
// to fit the file: the sizes and counts must agree with each other and with
// the logical file's length.
bool TPageFileManager::ValidHeaderFields() const
{
    const int64_t pageSize = header_.PageSize();
    const int64_t pageCount = header_.PageCount();
    // Comes first because the page size is a divisor below; 0 or a negative value must not get
    // that far.
    if (pageSize < kMinPageSize || header_.ExtentPageCount() < 1 || pageCount < 1)
        return false;
    // A new container holds only its header until its first growth.
    if (pageCount > 1 && pageCount > file_->GetSize() / pageSize)
        return false;
    // The upper bound is inclusive because a new container has first data page 1 and page count 1.
    const auto withinPages = [pageCount](int64_t value) { return value >= 0 && value <= pageCount; };
    if (header_.FirstDataPageNo() < 1 || !withinPages(header_.FirstDataPageNo()) ||
        !withinPages(header_.GAMPageCount()) || !withinPages(header_.PFSPageCount()) ||
        !withinPages(header_.DIRPageCount()))
        return false;
    // Here the bound is strict, since the page has to exist: with 4 pages the last is page 3.
    // Without directory pages the field is not looked at.
    if (header_.DIRPageCount() > 0 && (header_.FirstDIRPageNo() < 1 || header_.FirstDIRPageNo() >= pageCount))
        return false;
    // Only whole items count: a 4096-byte page gives (4096 - 32) / 512 = 7. With no directory
    // pages the item count must be 0.
    const int64_t itemsPerPage = (pageSize - kPageHeaderSize) / kDirectoryItemSize;
    const int64_t dirItems = header_.DIRItemCount();
    return dirItems >= 0 && dirItems <= header_.DIRPageCount() * itemsPerPage;
}

void TPageFileManager::SaveHeader()
{
    if (readOnly_)
        return;
    header_.StoreChecksum();
    file_->SetPosition(0);
    file_->WriteBuffer(header_.bytes.data(), kContainerHeaderSize);
}

void TPageFileManager::NewPageBuffer(TPageHeader& header) const
{
    // PageKind and Checksum keep their old values when a header is used again; WritePage sets the
    // checksum of a payload, but the caller has to set the kind.
    header.NextPageNo = -1;
    header.CipherKind = ckNone;
    header.ChecksumKind = kChecksumXor32;
    header.Data.assign(static_cast<size_t>(PageDataSize()), 0);
}

bool TPageFileManager::EncodeBuffer(uint8_t* data, int32_t length, uint8_t cipherKind, std::string_view key)
{
    if (cipherKind == ckNone)
        return true;
    if (cipherKind != ckRijndael)
        throw ELegacyError("TPageFileManager.EncodeBuffer - Unknown encryption type");
    try {
        EncodeWithKeyText(key, data, length);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TPageFileManager::DecodeBuffer(uint8_t* data, int32_t length, uint8_t cipherKind, std::string_view key)
{
    if (cipherKind == ckNone)
        return true;
    // On reading, the kind comes from the file, so an unknown one counts as a failed decryption
    // and reaches ReadPage's caller as a status. EncodeBuffer gets it from the caller and throws.
    if (cipherKind != ckRijndael)
        return false;
    try {
        DecodeWithKeyText(key, data, length);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

bool TPageFileManager::ReadPage(TPageHeader& header, int64_t pageNo, int32_t length, std::string_view key,
                                bool noDecrypt)
{
    lastError_ = kPageOk;
    if (key.empty())
        key = pageKey_.view();
    if (length < 0)
        length = PageDataSize();
    uint8_t raw[kPageHeaderSize];
    int64_t got = 0;
    // Keeps PageOffset from overflowing: page 2^60 of 4096 bytes would start at 2^72. A number
    // outside the range leaves got at 0 and ends as a short header read.
    if (pageNo >= 0 && pageNo <= std::numeric_limits<int64_t>::max() / PageSize()) {
        try {
            file_->SetPosition(PageOffset(pageNo));
            got = file_->Read(raw, kPageHeaderSize);
        } catch (const ELegacyError&) {
            got = 0;
        }
    }
    if (got < kPageHeaderSize) {
        lastError_ = kPageHeaderReadShort;
        return false;
    }
    header.NextPageNo = LoadInt32LE(raw);
    header.Checksum = LoadUInt32LE(raw + 4);
    header.PageKind = raw[8];
    header.CipherKind = raw[9];
    header.ChecksumKind = raw[10];
    if (length == 0)
        return true;
    if (header.Data.size() < static_cast<size_t>(length))
        throw ELegacyError("TPageFileManager.ReadPage - pData is nil.");
    if (file_->Read(header.Data.data(), length) < length) {
        lastError_ = kPageDataReadShort;
        return false;
    }
    // The sum covers exactly length bytes, so a page must be read with the length it was written
    // with. On a mismatch Data holds the bytes as stored.
    if (!CheckChecksum(header.Data.data(), length, header.ChecksumKind, static_cast<int32_t>(header.Checksum))) {
        lastError_ = kPageChecksumWrong;
        return false;
    }
    if (!noDecrypt && !DecodeBuffer(header.Data.data(), length, header.CipherKind, key)) {
        lastError_ = kPageDecryptFailed;
        return false;
    }
    return true;
}

bool TPageFileManager::WritePage(TPageHeader& header, int64_t pageNo, int32_t length, std::string_view key)
{
    lastError_ = kPageOk;
    if (key.empty())
        key = pageKey_.view();
    if (length < 0)
        length = PageDataSize();
    // Without a payload the Checksum already in header is written unchanged, so a header that was
    // read can be relinked without touching its payload.
    const bool payload = !header.Data.empty() && length > 0;
    if (payload) {
        if (header.Data.size() < static_cast<size_t>(length))
            throw ELegacyError("TPageFileManager.WritePage - pData is too short.");
        // Works in the caller's buffer, which holds the stored bytes afterwards. Fill it again
        // before another write, or it is enciphered twice.
        if (!EncodeBuffer(header.Data.data(), length, header.CipherKind, key)) {
            lastError_ = kPageEncryptFailed;
            return false;
        }
        header.Checksum = static_cast<uint32_t>(CalcChecksum(header.Data.data(), length, header.ChecksumKind));
    }
    uint8_t raw[kPageHeaderSize] = {};
    StoreInt32LE(raw, header.NextPageNo);
    StoreUInt32LE(raw + 4, header.Checksum);
    raw[8] = header.PageKind;
    raw[9] = header.CipherKind;
    raw[10] = header.ChecksumKind;
    int64_t written = 0;
    if (pageNo >= 0 && pageNo <= std::numeric_limits<int64_t>::max() / PageSize()) {
        try {
            file_->SetPosition(PageOffset(pageNo));
            written = file_->Write(raw, kPageHeaderSize);
        } catch (const ELegacyError&) {
            written = 0;
        }
    }
    if (written < kPageHeaderSize) {
        lastError_ = kPageHeaderWriteShort;
        return false;
    }
    if (payload && file_->Write(header.Data.data(), length) < length) {
        lastError_ = kPageDataWriteShort;
        return false;
    }
    return true;
}

bool TPageFileManager::AddPages(int32_t count)
{
    // Added in 64 bits, so that a sum beyond 2^31 - 1 is refused below and does not wrap.
    const int64_t pageCount = static_cast<int64_t>(header_.PageCount()) + count;
    if (readOnly_ || count <= 0 || pageCount > std::numeric_limits<int32_t>::max())
        return false;
    const int64_t newSize = pageCount * PageSize();
    bool grown = false;
    try {
        // With 4096-byte pages, three more on a new container make 4 * 4096 = 16384 bytes, which
        // also fills page 0 out from its 256 bytes.
        file_->SetSize(newSize);
        grown = file_->GetSize() == newSize;
    } catch (const std::exception&) {
        grown = false;
    }
    if (!grown)
        return false;
    // The count rises only after the file has grown, so the saved header does not name pages that
    // the file lacks, which would fail ValidHeaderFields at the next opening.
    header_.SetPageCount(static_cast<int32_t>(pageCount));
    SaveHeader();
    return true;
}

bool CheckVSFSPassword(const std::string& fileName, std::string_view password)
{
    // Mode 0 opens read-only; 4096 and 8 only satisfy the argument checks. The constructor does
    // not throw for the empty password, so the record can be tested with the given one below.
    const TPageFileManager manager(fileName, 0, {}, {}, {}, false, 4096, 8, -1);
    if (!manager.Header().Encrypted())
        return true;
    TSecretText keyText;
    return CheckPasswordRecord(manager.Header().PasswordRecord(), password, keyText);
}

bool IsVSFSEncrypted(const std::string& fileName)
{
    const TPageFileManager manager(fileName, 0, {}, {}, {}, false, 4096, 8, -1);
    return manager.Header().Encrypted();
}

}  // namespace ruv::legacy
