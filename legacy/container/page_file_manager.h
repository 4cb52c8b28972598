// TPageFileManager: the container's header and its page input and output.
// The logical file (huge_file.h) is cut into pages of one size; page 0
// holds the 256-byte container header, every other page a 32-byte page
// header (next page, checksum of the stored payload, page kind, cipher
// kind, checksum kind) and its payload. Pages are enciphered before their
// checksum is taken, and checked before they are deciphered, so the
// checksum always covers the bytes as they lie in the file.
//
// Container header (little-endian): 0 signature "QZBFSSGN", 8 checksum (XOR
// of the dwords 12..255), 12 version (single 2.11), 16 PageSize, 20
// ExtentPageCount, 24 FirstDataPageNo, 28 GAMPageCount, 32 PFSPageCount, 36
// DIRPageCount, 40 FirstDIRPageNo, 44 DIRItemCount, 48 PageCount, 52
// password record (172), 224 encrypted, 225 reserved (31).
//
// Page header: 0 NextPageNo, 4 checksum, 8 PageKind, 9 CipherKind, 10
// ChecksumKind, 11 reserved (21).
#pragma once

#include "crypto/engine/secure_buffer.h"
#include "legacy/container/huge_file.h"
#include "legacy/storage/password_record.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace ruv::legacy {

constexpr int32_t kContainerHeaderSize = 256;
constexpr int32_t kPageHeaderSize = 32;
constexpr int32_t kMinPageSize = 544;
constexpr int32_t kDirectoryItemSize = 512;
constexpr uint16_t kModeCreate = 0xFFFF;
constexpr uint16_t kModeReadWrite = 0x22;
constexpr uint16_t kModeReadOnly = 0x40;
constexpr float kContainerVersion = 2.11f;

// Status codes of the page operations (LastError).
constexpr int kPageOk = 0;
constexpr int kPageHeaderReadShort = -7;
constexpr int kPageHeaderWriteShort = -8;
constexpr int kPageDataReadShort = -9;
constexpr int kPageDataWriteShort = -10;
constexpr int kPageChecksumWrong = -11;
constexpr int kPageDecryptFailed = -12;
constexpr int kPageEncryptFailed = -13;

enum TPageKind : uint8_t {
    pkDirectory = 1,
    pkGAM = 2,
    pkSGAM = 3,
    pkPFS = 4,
    pkMap = 5,
    pkUserData = 6,
};
enum TCipherKind : uint8_t { ckNone = 0, ckRijndael = 1 };

// The 256 header bytes with typed access to their fields.
class TContainerHeader {
public:
    std::array<uint8_t, kContainerHeaderSize> bytes{};

    bool SignatureOk() const;
    // The XOR of the dwords at 12..255 and whether it equals the stored one.
    uint32_t ComputeChecksum() const;
    bool ChecksumOk() const;
    void StoreChecksum();

    float Version() const;
    int32_t PageSize() const { return Field(16); }
    int32_t ExtentPageCount() const { return Field(20); }
    int32_t FirstDataPageNo() const { return Field(24); }
    int32_t GAMPageCount() const { return Field(28); }
    int32_t PFSPageCount() const { return Field(32); }
    int32_t DIRPageCount() const { return Field(36); }
    int32_t FirstDIRPageNo() const { return Field(40); }
    int32_t DIRItemCount() const { return Field(44); }
    int32_t PageCount() const { return Field(48); }
    bool Encrypted() const { return bytes[224] != 0; }

    void SetVersion(float version);
    void SetPageSize(int32_t v) { SetField(16, v); }
    void SetExtentPageCount(int32_t v) { SetField(20, v); }
    void SetFirstDataPageNo(int32_t v) { SetField(24, v); }
    void SetGAMPageCount(int32_t v) { SetField(28, v); }
    void SetPFSPageCount(int32_t v) { SetField(32, v); }
    void SetDIRPageCount(int32_t v) { SetField(36, v); }
    void SetFirstDIRPageNo(int32_t v) { SetField(40, v); }
    void SetDIRItemCount(int32_t v) { SetField(44, v); }
    void SetPageCount(int32_t v) { SetField(48, v); }
    void SetEncrypted(bool v) { bytes[224] = v ? 1 : 0; }

    TPasswordRecord PasswordRecord() const;
    void SetPasswordRecord(const TPasswordRecord& record);

private:
    int32_t Field(size_t offset) const;
    void SetField(size_t offset, int32_t value);
};

// One page header and the payload buffer it carries (empty: no buffer).
struct TPageHeader {
    int32_t NextPageNo = -1;
    uint32_t Checksum = 0;
    uint8_t PageKind = 0;
    uint8_t CipherKind = ckNone;
    uint8_t ChecksumKind = 0;
    std::vector<uint8_t> Data;
};

class TPageFileManager {
public:
    // Creates (mode 0xFFFF) or opens the container. Read-only when
    // (mode & 3) == 0, exclusive when (mode & 0x10) != 0. Raises
    // ELegacyError for a page size below 544 or an extent page count below
    // 1 in the arguments ("TPageFileManager.Create - ..."), "File '<name>'
    // not found", and the password record's length errors on creation;
    // EContainerDamaged "File <name> has corrupted header." when no part
    // opens and the LoadHeader message for a header that fails its checks.
    // An encrypted container's page key is derived from password (at least
    // 256 ms); whether it opens the record is PasswordOpened().
    TPageFileManager(const std::string& fileName, uint16_t mode, std::string_view password,
                     std::string_view hintQuestion, std::string_view hintAnswer, bool inMemory, int32_t pageSize,
                     int32_t extentPageCount, int64_t maxPartSize);
    ~TPageFileManager();
    TPageFileManager(const TPageFileManager&) = delete;
    TPageFileManager& operator=(const TPageFileManager&) = delete;

    const TContainerHeader& Header() const { return header_; }
    TContainerHeader& MutableHeader() { return header_; }
    TVSFSHugeFile& File() { return *file_; }
    bool ReadOnly() const { return readOnly_; }
    bool Exclusive() const { return exclusive_; }
    bool InMemory() const { return inMemory_; }
    int LastError() const { return lastError_; }
    bool PasswordOpened() const { return passwordOpened_; }
    std::string_view PageKey() const { return pageKey_.view(); }

    int32_t PageSize() const { return header_.PageSize(); }
    int32_t PageDataSize() const { return header_.PageSize() - kPageHeaderSize; }
    int64_t PageOffset(int64_t pageNo) const { return pageNo * header_.PageSize(); }

    // Reads page pageNo: the header, then length payload bytes (< 0: the
    // whole payload; 0: none) into header.Data, checked and, unless
    // noDecrypt, deciphered with key (empty: the page key). False with
    // LastError -7, -9, -11 or -12. Raises "TPageFileManager.ReadPage -
    // pData is nil." when header.Data holds fewer than length bytes.
    bool ReadPage(TPageHeader& header, int64_t pageNo, int32_t length = -1, std::string_view key = {},
                  bool noDecrypt = false);
    // Writes page pageNo: the first length payload bytes of header.Data are
    // enciphered in place by header.CipherKind and checksummed, then the
    // header and payload go to the file. With no buffer or length 0 only
    // the header is written. False with LastError -8, -10 or -13.
    bool WritePage(TPageHeader& header, int64_t pageNo, int32_t length = -1, std::string_view key = {});

    // In place. Cipher kind 0 leaves the bytes; 1 is Rijndael keyed from
    // key. False when the cipher fails; EncodeBuffer raises
    // "TPageFileManager.EncodeBuffer - Unknown encryption type" for another
    // kind, DecodeBuffer returns false.
    bool EncodeBuffer(uint8_t* data, int32_t length, uint8_t cipherKind, std::string_view key);
    bool DecodeBuffer(uint8_t* data, int32_t length, uint8_t cipherKind, std::string_view key);

    // Reads the header and checks its signature and checksum.
    bool CheckHeader();
    // CheckHeader, then the fields against each other and the file's
    // length; raises EContainerDamaged "TVSingleFileSystem.LoadHeader -
    // Invalid VSFS file, header is corrupted." when either fails.
    void LoadHeader();
    // Writes the header with a fresh checksum; nothing when read-only.
    void SaveHeader();

    // NextPageNo -1, cipher and checksum kind 0, a zero-filled buffer of
    // PageDataSize bytes.
    void NewPageBuffer(TPageHeader& header) const;
    void FreePageBuffer(TPageHeader& header) const { header.Data.clear(); }

    // Grows the file by count pages; false (header unchanged) when it
    // cannot.
    bool AddPages(int32_t count);
    void Flush() { file_->Flush(); }

private:
    bool ValidHeaderFields() const;

    std::string fileName_;
    bool inMemory_;
    bool readOnly_;
    bool exclusive_;
    bool passwordOpened_ = false;
    int lastError_ = kPageOk;
    TContainerHeader header_;
    TSecretText pageKey_;
    std::unique_ptr<TVSFSHugeFile> file_;
};

// True when the container is not encrypted or password opens it. Raises
// what opening raises.
bool CheckVSFSPassword(const std::string& fileName, std::string_view password);
// The container's encrypted byte.
bool IsVSFSEncrypted(const std::string& fileName);

}  // namespace ruv::legacy
