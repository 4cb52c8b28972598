// The zip writer and directory reader of zip_archive.h. Records are read and
// written field by field, little-endian, as the zip format lays them out.
#include "platform/zip/zip_archive.h"

#include "crypto/engine/os_random.h"

#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/params.h>
#include <zlib.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <memory>
#include <system_error>

namespace zip {
namespace {

constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint32_t kZip64EndSignature = 0x06064b50;
constexpr uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr uint32_t kDescriptorSignature = 0x08074b50;
constexpr uint16_t kZip64ExtraId = 0x0001;
constexpr uint16_t kAesExtraId = 0x9901;
constexpr uint16_t kFlagDescriptor = 1u << 3;
constexpr uint16_t kFlagEncrypted = 1u << 0;
constexpr uint16_t kFlagUtf8 = 1u << 11;
constexpr uint16_t kMethodStored = 0;
constexpr uint16_t kMethodDeflated = 8;
constexpr uint16_t kMethodAes = 99;
constexpr uint32_t kMax32 = 0xFFFFFFFFu;
constexpr uint16_t kMax16 = 0xFFFF;
// Files this large get Zip64 sizes in their local header at once, leaving
// room for deflate's worst-case growth and the AES overhead.
constexpr uint64_t kZip64LocalThreshold = 0xFFFFFFFFull - (64ull << 20);
constexpr size_t kChunk = 32768;
// Unix, format version 6.3.
constexpr uint16_t kVersionMadeBy = (3u << 8) | 63;
constexpr size_t kAesSaltSize = 16;
constexpr size_t kAesKeySize = 32;
constexpr size_t kAesCodeSize = 10;
constexpr int kAesRounds = 1000;

void put16(std::string& out, uint16_t value)
{
    out.push_back(char(value & 0xFF));
    out.push_back(char(value >> 8));
}

void put32(std::string& out, uint32_t value)
{
    put16(out, uint16_t(value & 0xFFFF));
    put16(out, uint16_t(value >> 16));
}

void put64(std::string& out, uint64_t value)
{
    put32(out, uint32_t(value & kMax32));
    put32(out, uint32_t(value >> 32));
}

uint16_t get16(const uint8_t* at) { return uint16_t(at[0] | (at[1] << 8)); }
uint32_t get32(const uint8_t* at) { return uint32_t(get16(at)) | (uint32_t(get16(at + 2)) << 16); }
uint64_t get64(const uint8_t* at) { return uint64_t(get32(at)) | (uint64_t(get32(at + 4)) << 32); }

std::string systemMessage(const std::string& what, const std::filesystem::path& path)
{
    return what + " " + path.string() + ": " + std::strerror(errno);
}

struct TDosTime {
    uint16_t time = 0;
    uint16_t date = (1u << 5) | 1;  // 1 January 1980
};

TDosTime dosTime(int64_t modified)
{
    const time_t seconds = time_t(modified);
    struct tm local {};
    TDosTime result;
    if (!localtime_r(&seconds, &local) || local.tm_year < 80)
        return result;
    result.time = uint16_t((local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2));
    result.date = uint16_t(((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday);
    return result;
}

class TFile {
public:
    TFile(const std::filesystem::path& path, const char* mode) : file_(std::fopen(path.c_str(), mode)) {}
    ~TFile()
    {
        if (file_)
            std::fclose(file_);
    }
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;
    FILE* get() const { return file_; }

private:
    FILE* file_;
};

void readAt(FILE* file, uint64_t offset, void* data, size_t size, const std::filesystem::path& path)
{
    if (fseeko(file, off_t(offset), SEEK_SET) != 0 || std::fread(data, 1, size, file) != size)
        throw TZipError("The archive " + path.string() + " is damaged or is no zip file.");
}

// The WinZip AES-256 encoding of one entry's data: keys from the password
// and a fresh salt, AES in counter mode with a little-endian counter that
// starts at 1, and an HMAC-SHA1 over the enciphered bytes.
class TAesEncoder {
public:
    TAesEncoder(const ruv::TSecureBuffer& password, std::string& header)
    {
        std::array<uint8_t, kAesSaltSize> salt {};
        ruv::OsRandomBytes(salt.data(), salt.size());
        ruv::TSecureBuffer keys(2 * kAesKeySize + 2);
        if (PKCS5_PBKDF2_HMAC_SHA1(reinterpret_cast<const char*>(password.data()), int(password.size()), salt.data(),
                                   int(salt.size()), kAesRounds, int(keys.size()), keys.data()) != 1)
            throw TZipError("The archive's key could not be made.");
        cipher_ = EVP_CIPHER_CTX_new();
        mac_ = EVP_MAC_fetch(nullptr, "HMAC", nullptr);
        macContext_ = mac_ ? EVP_MAC_CTX_new(mac_) : nullptr;
        char digest[] = "SHA1";
        const OSSL_PARAM params[] = {OSSL_PARAM_construct_utf8_string(OSSL_MAC_PARAM_DIGEST, digest, 0),
                                     OSSL_PARAM_construct_end()};
        if (!cipher_ || !macContext_
            || EVP_EncryptInit_ex(cipher_, EVP_aes_256_ecb(), nullptr, keys.data(), nullptr) != 1
            || EVP_CIPHER_CTX_set_padding(cipher_, 0) != 1
            || EVP_MAC_init(macContext_, keys.data() + kAesKeySize, kAesKeySize, params) != 1) {
            release();
            throw TZipError("The archive's cipher could not be set up.");
        }
        header.append(reinterpret_cast<const char*>(salt.data()), salt.size());
        header.append(reinterpret_cast<const char*>(keys.data() + 2 * kAesKeySize), 2);
    }
    ~TAesEncoder() { release(); }
    TAesEncoder(const TAesEncoder&) = delete;
    TAesEncoder& operator=(const TAesEncoder&) = delete;

    void Encode(uint8_t* data, size_t size)
    {
        for (size_t i = 0; i < size; ++i) {
            if (used_ == stream_.size())
                nextBlock();
            data[i] ^= stream_[used_++];
        }
        if (size && EVP_MAC_update(macContext_, data, size) != 1)
            throw TZipError("The archive's code could not be computed.");
    }

    std::string Code()
    {
        std::array<uint8_t, EVP_MAX_MD_SIZE> code {};
        size_t length = 0;
        if (EVP_MAC_final(macContext_, code.data(), &length, code.size()) != 1 || length < kAesCodeSize)
            throw TZipError("The archive's code could not be computed.");
        return std::string(reinterpret_cast<const char*>(code.data()), kAesCodeSize);
    }

private:
    void nextBlock()
    {
        for (uint8_t& byte : counter_)
            if (++byte != 0)
                break;
        int length = 0;
        if (EVP_EncryptUpdate(cipher_, stream_.data(), &length, counter_.data(), int(counter_.size())) != 1
            || length != int(stream_.size()))
            throw TZipError("The archive could not be enciphered.");
        used_ = 0;
    }
    void release()
    {
        EVP_CIPHER_CTX_free(cipher_);
        EVP_MAC_CTX_free(macContext_);
        EVP_MAC_free(mac_);
        cipher_ = nullptr;
        macContext_ = nullptr;
        mac_ = nullptr;
        ruv::SecureZero(stream_.data(), stream_.size());
    }

    EVP_CIPHER_CTX* cipher_ = nullptr;
    EVP_MAC* mac_ = nullptr;
    EVP_MAC_CTX* macContext_ = nullptr;
    std::array<uint8_t, 16> counter_ {};
    std::array<uint8_t, 16> stream_ {};
    size_t used_ = 16;
};

}  // namespace

struct TZipWriter::Source {
    virtual ~Source() = default;
    // Up to size bytes; 0 at the end. Throws TZipError on a read failure.
    virtual size_t Read(uint8_t* data, size_t size) = 0;
    virtual uint64_t Size() const = 0;
};

namespace {

struct TFileSource : TZipWriter::Source {
    TFileSource(const std::filesystem::path& path) : path_(path), file_(path, "rb")
    {
        struct stat info {};
        if (!file_.get() || fstat(fileno(file_.get()), &info) != 0)
            throw TZipError(systemMessage("Cannot read", path));
        size_ = uint64_t(info.st_size);
        modified_ = info.st_mtime;
        mode_ = uint32_t(info.st_mode);
    }
    size_t Read(uint8_t* data, size_t size) override
    {
        const size_t got = std::fread(data, 1, size, file_.get());
        if (got < size && std::ferror(file_.get()))
            throw TZipError(systemMessage("Cannot read", path_));
        return got;
    }
    uint64_t Size() const override { return size_; }

    std::filesystem::path path_;
    TFile file_;
    uint64_t size_ = 0;
    int64_t modified_ = 0;
    uint32_t mode_ = 0;
};

struct TBytesSource : TZipWriter::Source {
    explicit TBytesSource(std::string_view bytes) : bytes_(bytes) {}
    size_t Read(uint8_t* data, size_t size) override
    {
        const size_t take = std::min(size, bytes_.size() - at_);
        std::memcpy(data, bytes_.data() + at_, take);
        at_ += take;
        return take;
    }
    uint64_t Size() const override { return bytes_.size(); }

    std::string_view bytes_;
    size_t at_ = 0;
};

}  // namespace

bool IsValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        if (!length || i + length > text.size() || (length == 2 && lead < 0xC2))
            return false;
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

bool IsStoredSuffix(const std::string& fileName)
{
    static const char* const kSuffixes[] = {"gif", "png", "z",   "zip", "zoo", "arc", "lzh", "arj", "taz",
                                            "tgz", "lha", "rar", "ace", "cab", "gz",  "gzip", "jar"};
    const size_t dot = fileName.rfind('.');
    const size_t slash = fileName.rfind('/');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string suffix = fileName.substr(dot + 1);
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return std::any_of(std::begin(kSuffixes), std::end(kSuffixes), [&](const char* s) { return suffix == s; });
}

std::vector<TZipDirectoryEntry> ReadZipDirectory(const std::filesystem::path& path)
{
    TFile file(path, "rb");
    if (!file.get())
        throw TZipError(systemMessage("Cannot read", path));
    const std::string damaged = "The archive " + path.string() + " is damaged or is no zip file.";
    if (fseeko(file.get(), 0, SEEK_END) != 0)
        throw TZipError(damaged);
    const uint64_t fileSize = uint64_t(ftello(file.get()));
    if (fileSize < 22)
        throw TZipError(damaged);

    // The end record sits in the last 22 bytes plus a comment of at most 64 KiB.
    const uint64_t tailSize = std::min<uint64_t>(fileSize, 22 + 65535);
    std::vector<uint8_t> tail(tailSize);
    readAt(file.get(), fileSize - tailSize, tail.data(), tail.size(), path);
    int64_t endAt = -1;
    for (int64_t i = int64_t(tailSize) - 22; i >= 0; --i)
        if (get32(&tail[size_t(i)]) == kEndSignature) {
            endAt = i;
            break;
        }
    if (endAt < 0)
        throw TZipError(damaged);
    const uint8_t* end = &tail[size_t(endAt)];
    const uint64_t endOffset = fileSize - tailSize + uint64_t(endAt);
    uint64_t count = get16(end + 10);
    uint64_t directorySize = get32(end + 12);
    uint64_t directoryOffset = get32(end + 16);
    uint64_t directoryEnd = endOffset;

    if (endOffset >= 20) {
        uint8_t locator[20];
        readAt(file.get(), endOffset - 20, locator, sizeof locator, path);
        if (get32(locator) == kZip64LocatorSignature) {
            uint8_t record[56];
            const uint64_t recordAt = get64(locator + 8);
            readAt(file.get(), recordAt, record, sizeof record, path);
            if (get32(record) != kZip64EndSignature)
                throw TZipError(damaged);
            count = get64(record + 32);
            directorySize = get64(record + 40);
            directoryOffset = get64(record + 48);
            directoryEnd = endOffset - 20;
            // The record may not be where the locator says when a prefix was
            // put before the archive later; the directory ends where it starts.
            if (recordAt + 56 <= endOffset - 20)
                directoryEnd = recordAt;
        }
    }
    if (directorySize > directoryEnd)
        throw TZipError(damaged);
    // A prefix added before an archive whose offsets count from its own start
    // shifts everything by the same amount.
    const uint64_t actualOffset = directoryEnd - directorySize;
    const int64_t shift = int64_t(actualOffset) - int64_t(directoryOffset);

    std::vector<uint8_t> directory(directorySize);
    if (directorySize)
        readAt(file.get(), actualOffset, directory.data(), directory.size(), path);
    std::vector<TZipDirectoryEntry> entries;
    size_t at = 0;
    for (uint64_t n = 0; n < count; ++n) {
        if (at + 46 > directory.size() || get32(&directory[at]) != kCentralHeaderSignature)
            throw TZipError(damaged);
        const uint8_t* h = &directory[at];
        TZipDirectoryEntry entry;
        entry.versionMadeBy = get16(h + 4);
        entry.versionNeeded = get16(h + 6);
        entry.flags = get16(h + 8);
        entry.method = get16(h + 10);
        entry.dosTime = get16(h + 12);
        entry.dosDate = get16(h + 14);
        entry.crc = get32(h + 16);
        entry.compressedSize = get32(h + 20);
        entry.size = get32(h + 24);
        const size_t nameLength = get16(h + 28);
        const size_t extraLength = get16(h + 30);
        const size_t commentLength = get16(h + 32);
        entry.internalAttributes = get16(h + 36);
        entry.externalAttributes = get32(h + 38);
        entry.localHeaderOffset = get32(h + 42);
        if (at + 46 + nameLength + extraLength + commentLength > directory.size())
            throw TZipError(damaged);
        entry.name.assign(reinterpret_cast<const char*>(h + 46), nameLength);
        const uint8_t* extra = h + 46 + nameLength;
        for (size_t e = 0; e + 4 <= extraLength;) {
            const uint16_t id = get16(extra + e);
            const size_t size = get16(extra + e + 2);
            if (e + 4 + size > extraLength)
                break;
            if (id == kZip64ExtraId) {
                const uint8_t* value = extra + e + 4;
                size_t left = size;
                auto take = [&](uint64_t& field) {
                    if (field == kMax32 && left >= 8) {
                        field = get64(value);
                        value += 8;
                        left -= 8;
                    }
                };
                take(entry.size);
                take(entry.compressedSize);
                take(entry.localHeaderOffset);
            } else {
                entry.extraWithoutZip64.append(reinterpret_cast<const char*>(extra + e), 4 + size);
            }
            e += 4 + size;
        }
        entry.localHeaderOffset = uint64_t(int64_t(entry.localHeaderOffset) + shift);
        entries.push_back(std::move(entry));
        at += 46 + nameLength + extraLength + commentLength;
    }
    return entries;
}

TZipWriter::TZipWriter(const std::filesystem::path& target, std::string_view prefix, std::string_view password)
    : target_(target), password_(password.data(), password.size())
{
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        throw TZipError(systemMessage("Cannot write", target.parent_path()));
    temporary_ = pattern;
    file_ = fdopen(descriptor, "w+b");
    if (!file_) {
        ::close(descriptor);
        std::filesystem::remove(temporary_);
        throw TZipError(systemMessage("Cannot write", target));
    }
    // The archive gets the usual permissions, not mkstemp's private ones;
    // a self-extracting program may also be run.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(descriptor, (prefix.empty() ? 0666 : 0777) & ~mask);
    writeBytes(prefix.data(), prefix.size());
}

TZipWriter::~TZipWriter()
{
    if (!committed_)
        Abandon();
}

void TZipWriter::Abandon() noexcept
{
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (!temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        temporary_.clear();
    }
}

void TZipWriter::writeBytes(const void* data, size_t size)
{
    if (!file_)
        throw TZipError("The archive " + target_.string() + " is closed.");
    if (size && std::fwrite(data, 1, size, file_) != size)
        throw TZipError(systemMessage("Cannot write", target_));
    written_ += size;
}

void TZipWriter::AddDirectory(const std::string& name, int64_t modified, uint32_t mode)
{
    TBytesSource empty({});
    addEntry(name + "/", empty, true, modified, (mode & 07777) | S_IFDIR, {});
}

void TZipWriter::AddFile(const std::string& name, const std::filesystem::path& source, bool store,
                         const TZipProgress& progress)
{
    TFileSource file(source);
    addEntry(name, file, store, file.modified_, (file.mode_ & 07777) | S_IFREG, progress);
}

void TZipWriter::AddBytes(const std::string& name, std::string_view data, int64_t modified, bool store)
{
    TBytesSource bytes(data);
    addEntry(name, bytes, store, modified, 0644 | S_IFREG, {});
}

void TZipWriter::addEntry(const std::string& name, Source& source, bool store, int64_t modified, uint32_t mode,
                          const TZipProgress& progress)
{
    const bool directory = !name.empty() && name.back() == '/';
    const bool encrypted = !directory && !password_.empty();
    const bool zip64Local = source.Size() >= kZip64LocalThreshold;
    const uint16_t method = store ? kMethodStored : kMethodDeflated;
    const TDosTime when = dosTime(modified);

    TZipDirectoryEntry entry;
    entry.name = name;
    entry.versionMadeBy = kVersionMadeBy;
    entry.versionNeeded = std::max<uint16_t>(directory ? 20 : (store ? 10 : 20), zip64Local ? 45 : 0);
    if (encrypted)
        entry.versionNeeded = std::max<uint16_t>(entry.versionNeeded, 51);
    entry.flags = (IsValidUtf8(name) ? kFlagUtf8 : 0) | (encrypted ? kFlagEncrypted : 0);
    entry.method = encrypted ? kMethodAes : method;
    entry.dosTime = when.time;
    entry.dosDate = when.date;
    entry.externalAttributes = (mode << 16) | (directory ? 0x10 : 0);
    entry.localHeaderOffset = position();
    if (encrypted) {
        std::string& aes = entry.extraWithoutZip64;
        put16(aes, kAesExtraId);
        put16(aes, 7);
        put16(aes, 2);  // AE-2: the CRC is left out, the code covers the data
        aes += "AE";
        aes.push_back(3);  // AES-256
        put16(aes, method);
    }

    std::string header;
    put32(header, kLocalHeaderSignature);
    put16(header, entry.versionNeeded);
    put16(header, entry.flags);
    put16(header, entry.method);
    put16(header, entry.dosTime);
    put16(header, entry.dosDate);
    put32(header, 0);  // CRC and sizes are written once the data is in
    put32(header, zip64Local ? kMax32 : 0);
    put32(header, zip64Local ? kMax32 : 0);
    put16(header, uint16_t(name.size()));
    put16(header, uint16_t((zip64Local ? 20 : 0) + entry.extraWithoutZip64.size()));
    header += name;
    if (zip64Local) {
        put16(header, kZip64ExtraId);
        put16(header, 16);
        put64(header, 0);
        put64(header, 0);
    }
    header += entry.extraWithoutZip64;
    if (name.size() > kMax16)
        throw TZipError("The name " + name + " is too long for a zip archive.");
    writeBytes(header.data(), header.size());
    const uint64_t dataStart = position();

    std::unique_ptr<TAesEncoder> aes;
    if (encrypted) {
        std::string start;
        aes = std::make_unique<TAesEncoder>(password_, start);
        writeBytes(start.data(), start.size());
    }
    auto emit = [&](uint8_t* data, size_t size) {
        if (aes)
            aes->Encode(data, size);
        writeBytes(data, size);
    };

    std::vector<uint8_t> input(kChunk);
    std::vector<uint8_t> output(kChunk);
    uLong crc = crc32(0, nullptr, 0);
    uint64_t done = 0;
    z_stream stream {};
    const bool deflating = method == kMethodDeflated;
    if (deflating && deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw TZipError("The compressor could not be started.");
    struct TDeflateEnd {
        z_stream* stream;
        bool active;
        ~TDeflateEnd()
        {
            if (active)
                deflateEnd(stream);
        }
    } deflateEnd {&stream, deflating};

    for (;;) {
        const size_t got = source.Read(input.data(), input.size());
        if (got) {
            crc = crc32(crc, input.data(), uInt(got));
            done += got;
        }
        if (!deflating) {
            if (!got)
                break;
            emit(input.data(), got);
        } else {
            stream.next_in = input.data();
            stream.avail_in = uInt(got);
            const int flush = got ? Z_NO_FLUSH : Z_FINISH;
            int status = Z_OK;
            do {
                stream.next_out = output.data();
                stream.avail_out = uInt(output.size());
                status = deflate(&stream, flush);
                if (status == Z_STREAM_ERROR)
                    throw TZipError("The compressor failed.");
                emit(output.data(), output.size() - stream.avail_out);
            } while (stream.avail_out == 0 || (flush == Z_FINISH && status != Z_STREAM_END));
            if (!got)
                break;
        }
        if (got && progress && !progress(done))
            throw TZipCancelled();
    }
    if (aes) {
        const std::string code = aes->Code();
        writeBytes(code.data(), code.size());
    }
    entry.crc = aes ? 0 : uint32_t(crc);
    entry.size = done;
    entry.compressedSize = position() - dataStart;
    if (!zip64Local && (entry.size >= kMax32 || entry.compressedSize >= kMax32))
        throw TZipError("The file " + name + " grew while it was being archived.");

    // Patch the CRC and the sizes into the local header.
    std::string patch;
    put32(patch, entry.crc);
    if (zip64Local) {
        put32(patch, kMax32);
        put32(patch, kMax32);
    } else {
        put32(patch, uint32_t(entry.compressedSize));
        put32(patch, uint32_t(entry.size));
    }
    std::string sizes64;
    put64(sizes64, entry.size);
    put64(sizes64, entry.compressedSize);
    if (fseeko(file_, off_t(entry.localHeaderOffset + 14), SEEK_SET) != 0
        || std::fwrite(patch.data(), 1, patch.size(), file_) != patch.size()
        || (zip64Local
            && (fseeko(file_, off_t(entry.localHeaderOffset + 30 + name.size() + 4), SEEK_SET) != 0
                || std::fwrite(sizes64.data(), 1, sizes64.size(), file_) != sizes64.size()))
        || fseeko(file_, off_t(written_), SEEK_SET) != 0)
        throw TZipError(systemMessage("Cannot write", target_));
    entries_.push_back(std::move(entry));
}

void TZipWriter::CopyEntry(const std::filesystem::path& from, const TZipDirectoryEntry& entry)
{
    TFile file(from, "rb");
    if (!file.get())
        throw TZipError(systemMessage("Cannot read", from));
    uint8_t local[30];
    readAt(file.get(), entry.localHeaderOffset, local, sizeof local, from);
    if (get32(local) != kLocalHeaderSignature)
        throw TZipError("The archive " + from.string() + " is damaged or is no zip file.");
    const size_t nameLength = get16(local + 26);
    const size_t extraLength = get16(local + 28);
    uint64_t length = 30 + uint64_t(nameLength) + extraLength + entry.compressedSize;
    if (entry.flags & kFlagDescriptor) {
        // The descriptor's sizes take 8 bytes each when the local header
        // carries a Zip64 field.
        std::vector<uint8_t> extra(extraLength);
        if (extraLength)
            readAt(file.get(), entry.localHeaderOffset + 30 + nameLength, extra.data(), extra.size(), from);
        bool wide = entry.size >= kMax32 || entry.compressedSize >= kMax32;
        for (size_t e = 0; e + 4 <= extra.size(); e += 4 + get16(&extra[e + 2]))
            if (get16(&extra[e]) == kZip64ExtraId)
                wide = true;
        uint8_t signature[4];
        readAt(file.get(), entry.localHeaderOffset + length, signature, sizeof signature, from);
        length += (get32(signature) == kDescriptorSignature ? 4 : 0) + (wide ? 20 : 12);
    }
    if (fseeko(file.get(), off_t(entry.localHeaderOffset), SEEK_SET) != 0)
        throw TZipError(systemMessage("Cannot read", from));
    TZipDirectoryEntry copy = entry;
    copy.localHeaderOffset = position();
    std::vector<uint8_t> buffer(kChunk);
    for (uint64_t left = length; left > 0;) {
        const size_t take = size_t(std::min<uint64_t>(left, buffer.size()));
        if (std::fread(buffer.data(), 1, take, file.get()) != take)
            throw TZipError("The archive " + from.string() + " is damaged or is no zip file.");
        writeBytes(buffer.data(), take);
        left -= take;
    }
    entries_.push_back(std::move(copy));
}

void TZipWriter::Commit()
{
    const uint64_t directoryOffset = position();
    for (const TZipDirectoryEntry& entry : entries_) {
        const bool wideSize = entry.size >= kMax32;
        const bool wideCompressed = entry.compressedSize >= kMax32;
        const bool wideOffset = entry.localHeaderOffset >= kMax32;
        std::string zip64;
        if (wideSize || wideCompressed || wideOffset) {
            std::string values;
            if (wideSize)
                put64(values, entry.size);
            if (wideCompressed)
                put64(values, entry.compressedSize);
            if (wideOffset)
                put64(values, entry.localHeaderOffset);
            put16(zip64, kZip64ExtraId);
            put16(zip64, uint16_t(values.size()));
            zip64 += values;
        }
        std::string record;
        put32(record, kCentralHeaderSignature);
        put16(record, entry.versionMadeBy);
        put16(record, zip64.empty() ? entry.versionNeeded : std::max<uint16_t>(entry.versionNeeded, 45));
        put16(record, entry.flags);
        put16(record, entry.method);
        put16(record, entry.dosTime);
        put16(record, entry.dosDate);
        put32(record, entry.crc);
        put32(record, wideCompressed ? kMax32 : uint32_t(entry.compressedSize));
        put32(record, wideSize ? kMax32 : uint32_t(entry.size));
        put16(record, uint16_t(entry.name.size()));
        put16(record, uint16_t(zip64.size() + entry.extraWithoutZip64.size()));
        put16(record, 0);  // comment
        put16(record, 0);  // disk
        put16(record, entry.internalAttributes);
        put32(record, entry.externalAttributes);
        put32(record, wideOffset ? kMax32 : uint32_t(entry.localHeaderOffset));
        record += entry.name;
        record += zip64;
        record += entry.extraWithoutZip64;
        writeBytes(record.data(), record.size());
    }
    const uint64_t directorySize = position() - directoryOffset;
    const uint64_t count = entries_.size();
    std::string end;
    if (count >= kMax16 || directorySize >= kMax32 || directoryOffset >= kMax32) {
        const uint64_t recordAt = position();
        put32(end, kZip64EndSignature);
        put64(end, 44);
        put16(end, kVersionMadeBy);
        put16(end, 45);
        put32(end, 0);
        put32(end, 0);
        put64(end, count);
        put64(end, count);
        put64(end, directorySize);
        put64(end, directoryOffset);
        put32(end, kZip64LocatorSignature);
        put32(end, 0);
        put64(end, recordAt);
        put32(end, 1);
    }
    put32(end, kEndSignature);
    put16(end, 0);
    put16(end, 0);
    put16(end, uint16_t(std::min<uint64_t>(count, kMax16)));
    put16(end, uint16_t(std::min<uint64_t>(count, kMax16)));
    put32(end, uint32_t(std::min<uint64_t>(directorySize, kMax32)));
    put32(end, uint32_t(std::min<uint64_t>(directoryOffset, kMax32)));
    put16(end, 0);
    writeBytes(end.data(), end.size());

    if (std::fflush(file_) != 0 || fsync(fileno(file_)) != 0)
        throw TZipError(systemMessage("Cannot write", target_));
    std::fclose(file_);
    file_ = nullptr;
    std::error_code error;
    std::filesystem::rename(temporary_, target_, error);
    if (error)
        throw TZipError("Cannot write " + target_.string() + ": " + error.message());
    temporary_.clear();
    committed_ = true;
}

}  // namespace zip
