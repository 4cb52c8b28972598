// The table data manager's reading side: headers, records, the check value
// of encrypted records, and the indexes with their key comparison.
#include "legacy/table/data_manager.h"

#include "engine/base/byte_order.h"
#include "engine/collation/collation.h"
#include "legacy/storage/cipher_units.h"
#include "legacy/storage/collation.h"
#include "legacy/storage/legacy_errors.h"
#include "legacy/storage/plain_files.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <exception>
#include <utility>

namespace ruv::legacy {

namespace {

// The sizes are the sums of the parts that TableHeaderBytes writes. Wide: 4 + 256 + 8 + 8 + 4 + 4
// = 284. Narrow: 4 + 24 + 12 + 8 + 4 + 4 = 56. A field header is its name (256 or 21 bytes) plus
// 11 more bytes, which gives 267 or 32.
constexpr int64_t kWideHeaderSize = 284;
constexpr int64_t kNarrowHeaderSize = 56;
constexpr int32_t kWideFieldHeaderSize = 267;
constexpr int32_t kNarrowFieldHeaderSize = 32;
constexpr int64_t kIdxHeaderSize = 16;

// The table header and the names switch layout at different versions: 4.49 already has the
// 284-byte table header but still has field headers of 32 bytes with 21-byte names. Keep the two
// tests apart.
bool WideTableHeader(double version) { return version >= 4.49; }
bool WideNames(double version) { return version > 4.499; }
// The added 0.001 absorbs rounding in the stored double, so a file marked 2.2 counts as having the
// byte.
bool HasOptionsByte(double version) { return version + 0.001 > 2.2; }
int32_t IndexNameLimit(double version) { return version <= 4.49 ? 20 : 255; }

// std::to_chars ignores the locale, so the messages show a decimal point everywhere: 4.5 gives
// "4.50".
std::string Fixed2(double value)
{
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2);
    return std::string(text, result.ptr);
}

// A ShortString of width bytes (length byte included).
std::string ShortStringAt(const uint8_t* p, int32_t width)
{
    // The length byte is capped by the width, so a damaged one cannot lead past the field: with
    // width 21 a length byte of 200 yields 20 characters.
    const size_t length = std::min<size_t>(p[0], static_cast<size_t>(width - 1));
    return std::string(reinterpret_cast<const char*>(p + 1), length);
}

// Appends exactly width bytes, whatever the text: "abc" with width 21 becomes the byte 3, three
// letters and 17 zeros. Longer text is cut to width - 1 bytes. The fixed header sizes depend on
// this.
void PutShortString(std::vector<uint8_t>& out, const std::string& text, int32_t width)
{
    const size_t length = std::min(text.size(), static_cast<size_t>(width - 1));
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(length));
    out.insert(out.end(), static_cast<size_t>(width - 1) - length, 0);
}

void PutInt32(std::vector<uint8_t>& out, int32_t value)
{
    uint8_t bytes[4];
    StoreInt32LE(bytes, value);
    out.insert(out.end(), bytes, bytes + 4);
}

// The stored size a field of the type must have; -1 any size from min.
struct TSizeRule {
    // An exact of 0 is a real demand: BLOB fields take no bytes in the record. Only a negative
    // value hands the decision to min.
    int32_t exact;
    int32_t min;
};

// Returns false for a type code it does not know and leaves rule alone; LoadTableHeaders then
// refuses the table, since the offsets of the fields behind it could not be worked out.
bool SizeRuleOf(uint8_t type, TSizeRule& rule)
{
    switch (type) {
    case kFtString: rule = {-1, 1}; return true;
    case kFtSmallint: case kFtWord: case kFtBoolean: rule = {2, 2}; return true;
    case kFtInteger: rule = {4, 4}; return true;
    case kFtFloat: case kFtCurrency: case kFtBCD: case kFtDate: case kFtTime: case kFtDateTime: case kFtLargeint:
        rule = {8, 8};
        return true;
    case kFtBytes: rule = {-1, 1}; return true;
    case kFtBlob: case kFtMemo: case kFtGraphic: case kFtFmtMemo: rule = {0, 0}; return true;
    case kFtWideString: rule = {-1, 2}; return true;
    default: return false;
    }
}

// Splits at commas and semicolons, trims spaces at both ends and drops empty parts, so "A; B,,"
// gives "A" and "B". Spaces inside a name are kept.
std::vector<std::string> SplitNames(const std::string& text)
{
    std::vector<std::string> names;
    size_t start = 0;
    // The comparison includes the end of the text, so a trailing separator leads to one more,
    // empty part, which is dropped below.
    while (start <= text.size()) {
        size_t end = text.find_first_of(",;", start);
        if (end == std::string::npos)
            end = text.size();
        std::string name = text.substr(start, end - start);
        const size_t first = name.find_first_not_of(' ');
        const size_t last = name.find_last_not_of(' ');
        name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
        if (!name.empty())
            names.push_back(name);
        start = end + 1;
    }
    return names;
}

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    const std::string lowered = LowerAscii(name);
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return LowerAscii(n) == lowered; });
}

template <typename T>
int32_t Order(T a, T b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// Numbers that may be unordered: equal unless one is less.
int32_t OrderDouble(double a, double b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    return 0;
}

// Compares two stored field values of the same type; the sign tells whether a sorts before b.
// Nulls and descending order are not known here: CompareRecords handles nulls before the call and
// turns the sign after it.
int32_t CompareValues(uint8_t type, const uint8_t* a, const uint8_t* b, int32_t size, bool caseInsensitive)
{
    switch (type) {
    case kFtString: {
        const char* sa = reinterpret_cast<const char*>(a);
        const char* sb = reinterpret_cast<const char*>(b);
        const auto length = static_cast<uint32_t>(size);
        const int32_t r = caseInsensitive ? CollatedStrLIComp(sa, sb, length) : CollatedStrLComp(sa, sb, length);
        // The collation result is reduced to -1, 0 or 1, as the other cases return it.
        return Order(r, 0);
    }
    case kFtSmallint: return Order(LoadInt16LE(a), LoadInt16LE(b));
    case kFtInteger: return Order(LoadInt32LE(a), LoadInt32LE(b));
    case kFtWord: return Order(LoadUInt16LE(a), LoadUInt16LE(b));
    // Only the first of the two stored bytes takes part.
    case kFtBoolean: return a[0] == b[0] ? 0 : (a[0] != 0 ? 1 : -1);
    case kFtFloat: case kFtCurrency: return OrderDouble(LoadDoubleLE(a), LoadDoubleLE(b));
    // Date and time fields take 8 bytes in the record, but only the first four, read as an
    // integer, decide the order.
    case kFtDate: return Order(LoadInt32LE(a), LoadInt32LE(b));
    case kFtTime: return Order(LoadInt32LE(a), LoadInt32LE(b));
    case kFtDateTime: {
        const double va = LoadDoubleLE(a);
        const double vb = LoadDoubleLE(b);
        // Values that round to the same whole number count as equal: 99.8 and 100.2 both round to
        // 100. Without this step they would be ordered by their fractions.
        if (std::nearbyint(va) == std::nearbyint(vb))
            return 0;
        return OrderDouble(va, vb);
    }
    case kFtWideString: {
        // WideText stops at the first zero unit, so whatever lies behind the end of the text in
        // the field does not affect the order.
        const std::u16string ta = WideText(a, size);
        const std::u16string tb = WideText(b, size);
        return CompareTextW(ta.data(), static_cast<int32_t>(ta.size()), tb.data(), static_cast<int32_t>(tb.size()),
                            caseInsensitive);
    }
    case kFtLargeint: return Order(LoadInt64LE(a), LoadInt64LE(b));
    // A type without a case compares equal, so a field of that type orders records only by null
    // against not null. ReadIndexHeader checks the range of a field number but not the type behind
    // it.
    default: return 0;
    }
}

}  // namespace

std::u16string WideText(const uint8_t* p, int32_t size)
{
    std::u16string text;
    // The bound i + 1 < size keeps a lone last byte from being read as half a unit: a size of 5
    // yields two units at most.
    for (int32_t i = 0; i + 1 < size; i += 2) {
        const auto unit = static_cast<char16_t>(LoadUInt16LE(p + i));
        if (unit == 0)
            break;
        text.push_back(unit);
    }
    return text;
}

// This test and the next one are ranges over the type codes, so a new code placed inside a range
// is taken in without any change here.
bool IsBlobFieldType(uint8_t type) { return type >= kFtBlob && type <= kFtFmtMemo; }

bool IsIndexableFieldType(uint8_t type)
{
    return (type >= kFtString && type <= kFtDateTime) || type == kFtWideString || type == kFtLargeint;
}

std::string VersionErrorMessage(const std::string& tableName, double version)
{
    return "Error in TvelmDataManager.OpenTable - Invalid db engine version in file " + tableName + ".dat" +
           " (version = " + Fixed2(version) + ", internalCurrentVersion = " + Fixed2(kCurrentEngineVersion) + ") !";
}

TvelmDataManager::TvelmDataManager(TAbstractPlainFileSystem& store, std::string tableName)
    : store_(&store), tableName_(std::move(tableName))
{
}

// The store stays null until OpenTable asks the database for its file system.
TvelmDataManager::TvelmDataManager(std::string tableName, TTableDatabase& database)
    : store_(nullptr), database_(&database), tableName_(std::move(tableName))
{
}

// CloseTable raises what went wrong while writing, and here that is swallowed. A caller who needs
// to know whether the last writes succeeded has to call CloseTable before destruction.
TvelmDataManager::~TvelmDataManager()
{
    try {
        CloseTable();
    } catch (...) {
    }
}

// Brings everything derived from the files back to empty, so that nothing of an earlier open
// survives into the next one. A BlobBlockSize of zero or less becomes 512.
void TvelmDataManager::InitTableHeader()
{
    header_ = TTableHeader();
    fields_.clear();
    offsets_.clear();
    indexes_.clear();
    dataSize_ = bitmapSize_ = tailSize_ = recordSize_ = 0;
    headerSize_ = 0;
    hasBlobs_ = false;
    headersLoaded_ = false;
    blobFileHeader_ = TBLOBFileHeader();
    blobFileHeader_.BlockSize = BlobBlockSize > 0 ? BlobBlockSize : 512;
    blobHeaders_.SetCount(0);
    blobHeaders_.BlockCount = 0;
    freeRuns_.SetCount(0);
    blobMap_.clear();
}

void TvelmDataManager::Damaged(const std::string& reason) const
{
    throw ELegacyError("Error in TvelmDataManager.OpenTable - the file " + tableName_ + ".dat is damaged: " + reason +
                       ".");
}

void TvelmDataManager::Warn(const std::string& message) const
{
    if (OnWarning)
        OnWarning(message);
}

// Returns 0 when the table is open, also when it already was; -1 when the .dat file does not
// exist; -3 when the password is refused; -4 when the store or a file cannot be opened or the
// headers are refused. For -3 and -4 the reason is in lastError_. Failures while loading BLOB
// headers, indexes or converting are raised instead.
int32_t TvelmDataManager::OpenTable()
{
    // The methods called below take the same lock again, so lock_ has to be a recursive mutex.
    std::lock_guard guard(lock_);
    if (opened_)
        return 0;
    InitTableHeader();
    lastError_.clear();
    // The table works with this copy, cut to 255 bytes; a later change of Password has no effect
    // on records of the open table.
    password_ = Password.substr(0, 255);
    if (database_ != nullptr)
        store_ = database_->GetFileSystem(fileStoreMode_);
    if (store_ == nullptr) {
        lastError_ = "The store of the table " + tableName_ + " cannot be opened.";
        return -4;
    }
    try {
        if (!OpenFiles(false)) {
            CloseFiles();
            return -1;
        }
    } catch (const std::exception& e) {
        lastError_ = e.what();
        CloseFiles();
        return -4;
    }
    // The cache has to exist before the password check and the indexes: CheckPassword takes a
    // present cache as the sign that password_ is already set, and sorting an index reads records
    // through GetRecord.
    cache_ = std::make_unique<TotRecordsArray>(*this, NoCache);
    if (hasBlobs_) {
        try {
            LoadBLOBHeaders();
        } catch (...) {
            CloseFiles();
            cache_.reset();
            throw;
        }
    }
    if (Encrypted() && !CheckPassword()) {
        lastError_ = "The password does not open the table " + tableName_ + ".";
        CloseFiles();
        cache_.reset();
        return -3;
    }
    // From here on CloseTable has something to undo, but openedCompletely_ stays false until the
    // end. If a step in between raises, CloseTable releases the files without writing a
    // half-loaded table back.
    opened_ = true;
    log_ = std::make_unique<TotBufferLogArray>(dat_, 0, headerSize_, hasBlobs_ ? blobFileHeader_.BlockSize : 0,
                                               hasBlobs_ ? bdf_ : nullptr);
    LoadIndexes();
    // Any other kind is replaced in memory by the auto-increment kind.
    if (header_.IdKind != kIdKindAutoInc && header_.IdKind != kIdKindInternal)
        header_.IdKind = kIdKindAutoInc;
    // The in-memory upgrade also serves tables opened read-only; the conversion on disk needs a
    // writable one. Both follow LoadIndexes because the upgrade works on the loaded index list.
    if (header_.Version < 2.199) {
        UpgradeOldTableInMemory();
        if (!ReadOnly && !openedReadOnly_)
            ConvertToCurrentTable();
    }
    // CloseTable refuses to flush while the two counts differ, so the difference is dealt with
    // before the table counts as completely open.
    if (hasBlobs_ && blobFileHeader_.RecordCount != header_.RecordCount)
        FixBLOBRecordCount();
    openedCompletely_ = true;
    return 0;
}

// Writes pending changes of a fully opened, writable table, then drops all state and closes the
// files even if the writing failed. The first failure skips the remaining writes and is raised at
// the very end. Calling it on a closed table is harmless, since each step accepts empty state.
void TvelmDataManager::CloseTable()
{
    std::lock_guard guard(lock_);
    // A writable table's pending BLOB writes and its BLOB image are written
    // out first; a failure is raised once everything is closed.
    std::exception_ptr failure;
    if (opened_ && openedCompletely_ && !ReadOnly && !openedReadOnly_) {
        try {
            // Thrown inside the try, so it too is held back until the files are closed.
            if (hasBlobs_ && blobFileHeader_.RecordCount != header_.RecordCount)
                throw ELegacyError("TvelmDataManager.CloseTable - tableHeader.RecordCount <> "
                                   "blobFileHeader.RecordCount");
            FlushBuffers();
            if (indexesChanged_ && idx_ != nullptr)
                SaveIndexesToDisk();
        } catch (...) {
            failure = std::current_exception();
        }
    }
    indexesChanged_ = false;
    autoFlushOff_ = false;
    // The log was built with the pointers dat_ and bdf_, and the cache reads through this manager,
    // so both go before the files do.
    log_.reset();
    cache_.reset();
    indexes_.clear();
    fields_.clear();
    offsets_.clear();
    CloseFiles();
    opened_ = false;
    openedCompletely_ = false;
    blobHeaders_.SetCount(0);
    freeRuns_.SetCount(0);
    blobMap_.clear();
    if (failure)
        std::rethrow_exception(failure);
}

// Opens .dat, .idx and, for tables with BLOB fields, .bif and .bdf. Returns false only when the
// .dat file is missing; other failures raise. Files opened before a failure stay open, so the
// caller has to call CloseFiles, as OpenTable and CheckPassword do.
bool TvelmDataManager::OpenFiles(bool create)
{
    std::lock_guard guard(lock_);
    const std::string datName = tableName_ + ".dat";
    const std::string idxName = tableName_ + ".idx";
    const auto cannotOpen = [&](const std::string& name) {
        return ELegacyError("TvelmDataManager.OpenFiles - can not open file \"" + name + "\", bCreated = " +
                            (create ? "1" : "0") + ", ReadOnly = " + (ReadOnly ? "1" : "0"));
    };
    if (!create && !store_->FileExists(datName))
        return false;
    try {
        dat_ = store_->OpenFile(datName, create, false, ReadOnly);
    } catch (const std::exception&) {
        throw cannotOpen(datName);
    }
    // The store may hand out a read-only file although writing was wanted; openedReadOnly_ then
    // blocks writing just as ReadOnly does.
    if (dat_->ReadOnly() && !ReadOnly)
        openedReadOnly_ = true;
    if (store_->FileExists(idxName) || create) {
        try {
            idx_ = store_->OpenFile(idxName, create, false, ReadOnly);
        } catch (const std::exception&) {
            // Indexes can be made again from the records, so a writable table goes on without the
            // file, while a read-only open gives up.
            if (ReadOnly)
                throw cannotOpen(idxName);
            idx_ = nullptr;
        }
    }
    // A missing or unopenable index file is created empty. LoadIndexes then finds no header in it
    // and builds the default indexes.
    if (idx_ == nullptr && !ReadOnly && !openedReadOnly_)
        idx_ = store_->OpenFile(idxName, true, false, false);
    // This has to come before the BLOB files, because the field headers decide hasBlobs_.
    // CloseFiles resets headersLoaded_, so each reopening reads the headers again.
    if (!create && !headersLoaded_)
        LoadTableHeaders();
    if (create || hasBlobs_) {
        for (auto [file, name] : {std::pair{&bif_, tableName_ + ".bif"}, std::pair{&bdf_, tableName_ + ".bdf"}}) {
            try {
                *file = store_->OpenFile(name, create, false, ReadOnly);
            } catch (const std::exception&) {
                throw cannotOpen(name);
            }
        }
    }
    // When files are reopened while a log exists, its old file pointers no longer hold and are
    // replaced.
    if (log_ != nullptr) {
        log_->DataFile = dat_;
        log_->BlobFile = bdf_;
    }
    return true;
}

// Files that are not open are skipped and closed ones become null, so this also cleans up after an
// open that stopped halfway, and may be called twice.
void TvelmDataManager::CloseFiles()
{
    std::lock_guard guard(lock_);
    for (TAbstractFile** file : {&dat_, &idx_, &bif_, &bdf_}) {
        if (*file != nullptr)
            store_->CloseFile(*file);
        *file = nullptr;
    }
    headersLoaded_ = false;
}

void TvelmDataManager::RequireOpen() const
{
    if (dat_ == nullptr)
        throw ELegacyError("TvelmDataManager - the table " + tableName_ + " is not open.");
}

// Reads the fixed part of the header in the layout that header_.Version selects. The caller must
// have set that version first, as LoadTableHeaders does; the stored version is returned as it
// stands in the file.
TTableHeader TvelmDataManager::ReadTableHeader()
{
    std::lock_guard guard(lock_);
    RequireOpen();
    const bool wide = WideTableHeader(header_.Version);
    const int64_t size = wide ? kWideHeaderSize : kNarrowHeaderSize;
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    dat_->SetPosition(0);
    dat_->ReadBuffer(bytes.data(), static_cast<int32_t>(size));
    const uint8_t* p = bytes.data();
    TTableHeader header;
    header.LastID = LoadInt32LE(p);
    const int32_t nameWidth = wide ? 256 : 24;
    header.IdFieldName = ShortStringAt(p + 4, nameWidth);
    p += 4 + nameWidth;
    header.FieldCount = LoadInt32LE(p);
    header.RecordCount = LoadInt32LE(p + 4);
    // The narrow layout has four more bytes here, which are skipped. The version thus lies at 4 +
    // 24 + 12 = 40 or at 4 + 256 + 8 = 268, the two places LoadTableHeaders probes.
    p += wide ? 8 : 12;
    header.Version = LoadDoubleLE(p);
    header.IdKind = p[8];
    header.CompressionMode = p[9];
    header.Encrypted = p[10];
    // Byte 11 is passed over: TableHeaderBytes puts the low byte of the change counter there, and
    // the whole counter follows at 12.
    header.ChangeCounter = LoadInt32LE(p + 12);
    return header;
}

// Finds the version first, since it decides every later offset, then reads the table header and
// the field headers and derives the record layout. Each count from the file is held against the
// file size before it is used for an allocation or a read.
void TvelmDataManager::LoadTableHeaders()
{
    std::lock_guard guard(lock_);
    RequireOpen();
    const int64_t fileSize = dat_->GetSize();
    if (fileSize < kNarrowHeaderSize)
        Damaged("it is shorter than a table header");
    uint8_t at40[8];
    dat_->SetPosition(40);
    dat_->ReadBuffer(at40, 8);
    double version = LoadDoubleLE(at40);
    // In the wide layout offset 40 lies inside the name, so what is read there may be no version
    // at all. The negated form of the test also sends a NaN down this branch. If offset 268 offers
    // nothing usable either, the table is treated as version 2.1 in the narrow layout.
    if (!(version > 1.11 && version < 4.5 + 0.001)) {
        version = 2.1;
        if (fileSize > 272) {
            uint8_t at268[8];
            dat_->SetPosition(268);
            dat_->ReadBuffer(at268, 8);
            const double wideVersion = LoadDoubleLE(at268);
            // Every version of the wide header is taken: from 4.49 on (the
            // versions up to 4.499 would otherwise be read in the narrow
            // layout) and above 4.5, so that a later engine's file is
            // refused below instead of being read as garbage.
            if (wideVersion >= 4.49)
                version = wideVersion;
        }
    }
    // ReadTableHeader chooses its layout from this field, so it is set before that call.
    header_.Version = version;
    if (version > kCurrentEngineVersion)
        throw ELegacyError(VersionErrorMessage(tableName_, version));
    const bool wide = WideTableHeader(version);
    if (wide && fileSize < kWideHeaderSize)
        Damaged("it is shorter than a table header");
    header_ = ReadTableHeader();
    // Restored because the header just read brings the file's own version number, which may be the
    // unusable one that was replaced above.
    header_.Version = version;

    // Field headers: never more than the file holds.
    const int64_t first = wide ? kWideHeaderSize : kNarrowHeaderSize;
    const int32_t fieldHeaderSize = WideNames(version) ? kWideFieldHeaderSize : kNarrowFieldHeaderSize;
    const int32_t nameWidth = WideNames(version) ? 256 : 21;
    // Dividing the space avoids an overflow that multiplying an arbitrary count could cause. A
    // narrow file of 1000 bytes has room for (1000 - 56) / 32 = 29 field headers at most.
    if (header_.FieldCount < 0 || header_.FieldCount > (fileSize - first) / fieldHeaderSize)
        Damaged("its field count " + std::to_string(header_.FieldCount) + " does not fit the file");
    if (header_.RecordCount < 0)
        Damaged("its record count is negative");
    std::vector<uint8_t> bytes(static_cast<size_t>(header_.FieldCount) * static_cast<size_t>(fieldHeaderSize));
    dat_->SetPosition(first);
    if (!bytes.empty())
        dat_->ReadBuffer(bytes.data(), static_cast<int32_t>(bytes.size()));
    fields_.clear();
    offsets_.clear();
    int64_t dataSize = 0;
    int32_t blobCount = 0;
    for (int32_t i = 0; i < header_.FieldCount; ++i) {
        const uint8_t* p = bytes.data() + static_cast<size_t>(i) * static_cast<size_t>(fieldHeaderSize);
        TFieldHeader field;
        field.Name = ShortStringAt(p, nameWidth);
        field.Type = p[nameWidth];
        // The two bytes between type and size are skipped; the writer fills them with zeros.
        field.Size = LoadInt32LE(p + nameWidth + 3);
        field.Required = p[nameWidth + 7];
        TSizeRule rule{};
        if (!SizeRuleOf(field.Type, rule))
            Damaged("field " + std::to_string(i) + " has the unknown type " + std::to_string(field.Type));
        if ((rule.exact >= 0 && field.Size != rule.exact) || field.Size < rule.min ||
            (field.Type == kFtWideString && field.Size % 2 != 0))
            Damaged("field " + std::to_string(i) + " has the impossible size " + std::to_string(field.Size));
        // Each offset is the sum of the sizes before it: sizes 20, 4 and 8 give 0, 20 and 24. A
        // BLOB field has size 0 and so shares its offset with the field behind it.
        offsets_.push_back(static_cast<int32_t>(dataSize));
        dataSize += field.Size;
        // Tested after each field on a 64-bit sum, so even huge sizes cannot wrap, and every
        // offset stored fits its 32-bit type.
        if (dataSize > 65535)
            Damaged("its field sizes add up to more than 65535 bytes");
        if (IsBlobFieldType(field.Type))
            ++blobCount;
        fields_.push_back(std::move(field));
    }
    dataSize_ = static_cast<int32_t>(dataSize);
    // One bit per field, rounded up to bytes: 9 fields need 2. Versions below 1.24 have a fixed 8
    // bytes.
    bitmapSize_ = version < 1.24 ? 8 : (header_.FieldCount + 7) / 8;
    // The tail behind the field data has at least 32 bytes. With 120 fields the bitmap takes 15
    // and 15 + 17 is exactly 32; from 121 fields on the tail grows, to 33 at first.
    tailSize_ = std::max(bitmapSize_ + 17, 32);
    recordSize_ = dataSize_ + tailSize_;
    headerSize_ = first + static_cast<int64_t>(header_.FieldCount) * fieldHeaderSize;
    // recordSize_ is at least 32 because of the tail, so the division is defined even for a table
    // without fields.
    if (static_cast<int64_t>(header_.RecordCount) > (fileSize - headerSize_) / recordSize_)
        Damaged("it holds fewer records than its record count " + std::to_string(header_.RecordCount));
    // Bytes after the last record are left alone.
    hasBlobs_ = blobCount > 0;
    headersLoaded_ = true;
}

// Record numbers run from 0 to RecordCount - 1. The pointer belongs to the cache: use it at once,
// or copy the record if other records are fetched meanwhile, as SortIndex and FindRecordInIndex
// do.
const uint8_t* TvelmDataManager::GetRecord(int32_t recNo)
{
    std::lock_guard guard(lock_);
    if (cache_ == nullptr)
        throw ELegacyError("TvelmDataManager - the table " + tableName_ + " is not open.");
    if (recNo < 0 || recNo >= header_.RecordCount)
        throw ELegacyError("TvelmDataManager.GetRecord - invalid record number " + std::to_string(recNo));
    return cache_->GetRecord(recNo);
}

// The ID directly follows the field data, outside the part that is encrypted, so it is readable
// without deciphering.
int32_t TvelmDataManager::RecordId(const uint8_t* record) const { return LoadInt32LE(record + dataSize_); }

bool TvelmDataManager::IsNull(const uint8_t* record, int32_t field) const
{
    // A set bit means null, counted from the lowest bit of each byte: field 10 is bit 2 of byte 1.
    return (record[NullBitmapOffset() + field / 8] >> (field % 8)) & 1;
}

// Works in place and raises when the check value does not match; records of unencrypted tables are
// left as they are.
void TvelmDataManager::DecipherRecord(uint8_t* record)
{
    if (Encrypted())
        ChangeBufferEncryption(record, false);
}

std::string TvelmDataManager::CountBufferCrc(const uint8_t* buffer, int32_t size)
{
    try {
        return Crc32Text(buffer, size);
    } catch (const std::exception&) {
        throw ELegacyError("Error in TvelmDataManager.CountBufferCrc - crc calc error, encoding");
    }
}

// The stored value is a length byte followed by text. Lengths outside 1 to 12 are refused, which
// keeps the comparison inside the 13 bytes that ChangeBufferEncryption sets aside. A stored text
// longer than the computed one does not match.
bool TvelmDataManager::CheckBufferCrc(const uint8_t* buffer, int32_t size, const uint8_t* stored)
{
    const std::string text = CountBufferCrc(buffer, size);
    const size_t n = stored[0];
    if (n < 1 || n > 12)
        return false;
    const size_t compared = std::min(n, text.size());
    return n <= text.size() && std::memcmp(stored + 1, text.data(), compared) == 0;
}

// Encodes or decodes one record in place. The cipher covers only the first dataSize_ bytes; the
// tail with the ID and the check value stays plain.
void TvelmDataManager::ChangeBufferEncryption(uint8_t* buffer, bool encode)
{
    if (buffer == nullptr)
        throw ELegacyError("Error in TvelmDataManager.ChangeBufferEncryption - buffer 0 pointer.");
    uint8_t* check = buffer + CheckValueOffset();
    if (encode) {
        // The check value is taken from the plain data, so it must be computed before the encoding
        // below; decoding compares it with the data it has just recovered.
        const std::string text = CountBufferCrc(buffer, dataSize_);
        std::memset(check, 0, 13);
        check[0] = static_cast<uint8_t>(text.size());
        std::memcpy(check + 1, text.data(), std::min<size_t>(text.size(), 12));
        try {
            EncodeWithKeyText(password_, buffer, dataSize_);
        } catch (const std::exception&) {
            throw ELegacyError("Error in TvelmDataManager.ChangeBufferEncryption - encoding error.");
        }
        return;
    }
    try {
        DecodeWithKeyText(password_, buffer, dataSize_);
    } catch (const std::exception&) {
        throw ELegacyError("Error in TvelmDataManager.ChangeBufferEncryption - decoding error.");
    }
    // The buffer is already decoded at this point. If the check fails, it holds the wrongly
    // decoded bytes and must not be used.
    bool matches = false;
    try {
        matches = CheckBufferCrc(buffer, dataSize_, check);
    } catch (const std::exception&) {
        throw ELegacyError("Error in TvelmDataManager.ChangeBufferEncryption - crc calc error, decoding 2");
    }
    if (!matches)
        throw ELegacyError("Error in TvelmDataManager.ChangeBufferEncryption - crc error, decoding");
}

// Tells whether the password fits, by decoding the first record and comparing its check value. It
// works on an open table, from inside OpenTable, and on a closed one, whose files it opens and
// closes itself. An empty password is refused before the files are looked at, so it gives false
// for an unencrypted table too.
bool TvelmDataManager::CheckPassword()
{
    std::lock_guard guard(lock_);
    // Without a cache the call does not come from OpenTable, so the current Password is taken
    // over.
    if (!opened_ && cache_ == nullptr)
        password_ = Password.substr(0, 255);
    if (password_.empty())
        return false;
    const bool openedHere = dat_ == nullptr;
    if (openedHere) {
        try {
            if (!OpenFiles(false)) {
                CloseFiles();
                return false;
            }
        } catch (const std::exception&) {
            CloseFiles();
            return false;
        }
    }
    // Closes the files on every way out below, but only those that this call opened itself.
    struct CloseAfter {
        TvelmDataManager& manager;
        bool close;
        ~CloseAfter()
        {
            if (close)
                manager.CloseFiles();
        }
    } closeAfter{*this, openedHere};
    // Encrypted() depends on the headers, so it is asked only after the files have been opened.
    if (!Encrypted())
        return true;
    // Every guess costs more than a quarter of a second of key setups.
    const auto start = std::chrono::steady_clock::now();
    std::vector<uint8_t> zeros(static_cast<size_t>(dataSize_));
    do {
        std::fill(zeros.begin(), zeros.end(), 0);
        EncodeWithKeyText(password_, zeros.data(), dataSize_);
        DecodeWithKeyText(password_, zeros.data(), dataSize_);
    } while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(PasswordCheckMilliseconds));
    // Without a record there is nothing to compare with, so any password that is not empty is
    // accepted.
    if (header_.RecordCount <= 0)
        return true;
    try {
        std::vector<uint8_t> record(static_cast<size_t>(recordSize_));
        // Reads the first record straight from the file instead of the cache, which does not exist
        // when the table is closed.
        dat_->SetPosition(headerSize_);
        dat_->ReadBuffer(record.data(), recordSize_);
        DecodeWithKeyText(password_, record.data(), dataSize_);
        return CheckBufferCrc(record.data(), dataSize_, record.data() + CheckValueOffset());
    } catch (const std::exception&) {
        return false;
    }
}

// --- Indexes ----------------------------------------------------------------

const std::vector<int32_t>& TvelmDataManager::IndexArray(int32_t indexNo)
{
    // indexNo is not range-checked, so it has to be valid. The reference points into indexes_,
    // which CloseTable empties; do not keep it beyond that or across adding an index.
    std::lock_guard guard(lock_);
    BuildIndex(indexNo);
    return indexes_[static_cast<size_t>(indexNo)].records;
}

// Ignores case for ASCII letters and returns the first match, or -1.
int32_t TvelmDataManager::FindIndex(const std::string& name) const
{
    const std::string lowered = LowerAscii(name);
    for (size_t i = 0; i < indexes_.size(); ++i)
        if (LowerAscii(indexes_[i].header.Name) == lowered)
            return static_cast<int32_t>(i);
    return -1;
}

// Returns the field's number, -1 for the record ID and, unless mustExist is set, -2 for an unknown
// name. Index headers use the same -1 for the ID. The ID name is looked up first, so it hides a
// field of the same name.
int32_t TvelmDataManager::InternalGetFieldNo(const std::string& name, bool mustExist) const
{
    const std::string lowered = LowerAscii(name);
    if (lowered == LowerAscii(header_.IdFieldName))
        return -1;
    for (size_t i = 0; i < fields_.size(); ++i)
        if (LowerAscii(fields_[i].Name) == lowered)
            return static_cast<int32_t>(i);
    if (mustExist)
        throw ELegacyError("Error in TvelmDataManager.InternalGetFieldNo - field \"" + name + "\" not found!");
    return -2;
}

void TvelmDataManager::AddIndex(const std::string& name, const std::string& fields, bool noSave,
                                const std::string& caseInsFields, const std::string& descFields, uint8_t options)
{
    std::lock_guard guard(lock_);
    const std::vector<std::string> fieldList = SplitNames(fields);
    const std::vector<std::string> caseIns = SplitNames(caseInsFields);
    const std::vector<std::string> desc = SplitNames(descFields);
    std::vector<std::string> sortList;
    std::vector<std::string> caseList;
    for (const std::string& field : fieldList) {
        // The options apply to every field of the index, the two name lists to single fields: with
        // fields "A;B" and descFields "b" the orders are "up" and "down".
        sortList.push_back((options & kIxDescending) != 0 || Contains(desc, field) ? "down" : "up");
        caseList.push_back((options & kIxCaseInsensitive) != 0 || Contains(caseIns, field) ? "yes" : "no");
    }
    // All names are checked before anything is added, so one unknown field leaves the index list
    // as it was.
    for (const std::string& field : fieldList)
        if (InternalGetFieldNo(field, false) == -2)
            throw OTblException(kErrCannotAddIndexFieldNotFound, "", {field});
    InternalAddIndex(name, fieldList, (options & kIxDescending) != 0, (options & kIxCaseInsensitive) != 0, options,
                     caseList, sortList);
    // Saving raises on a read-only table. Callers that only need the index in memory, such as
    // CreateDefaultIndexes, pass noSave.
    if (!noSave)
        SaveIndexesToDisk();
}

void TvelmDataManager::InternalAddIndex(const std::string& name, const std::vector<std::string>& fieldList,
                                        bool descending, bool caseInsensitive, uint8_t options,
                                        const std::vector<std::string>& caseList,
                                        const std::vector<std::string>& sortList)
{
    std::lock_guard guard(lock_);
    const std::string prefix = "Error in TvelmDataManager.InternalAddIndex - ";
    if (name.empty())
        throw ELegacyError(prefix + "name is empty.");
    // The engine's own "@" names are checked where they are made.
    if (name[0] != '@' && static_cast<int32_t>(name.size()) > IndexNameLimit(header_.Version))
        throw ELegacyError(prefix + "name length > ." + "253");
    if (fieldList.empty())
        throw ELegacyError(prefix + "empty field name list");
    if (sortList.empty())
        throw ELegacyError(prefix + "empty sort orders list");
    if (FindIndex(name) >= 0)
        throw ELegacyError(prefix + "index \"" + name + "\" already exists!");
    IndexHeaderType header;
    header.Options = options;
    header.Name = name;
    header.FieldCount = static_cast<int32_t>(fieldList.size());
    const size_t bitBytes = (fieldList.size() + 7) / 8;
    // Every field starts as ascending and loses its bit when it is marked "down". Field i uses bit
    // i % 8 of byte i / 8, so the tenth field (i = 9) is bit 1 of byte 1.
    header.AscendingBits.assign(bitBytes, 0xFF);
    header.CaseBits.assign(bitBytes, 0);
    header.CaseInsensitive = caseInsensitive ? 1 : 0;
    header.Descending = descending ? 1 : 0;
    for (size_t i = 0; i < fieldList.size(); ++i) {
        const int32_t fieldNo = InternalGetFieldNo(fieldList[i], false);
        // The ID gets no direction or case bits; CompareRecords orders it upwards without looking
        // at them.
        if (fieldNo == -1) {
            header.FieldNumbers.push_back(-1);
            continue;
        }
        if (fieldNo < 0 || !IsIndexableFieldType(fields_[static_cast<size_t>(fieldNo)].Type))
            throw ELegacyError(prefix + "unsupported field type!");
        header.FieldNumbers.push_back(fieldNo);
        const uint8_t bit = static_cast<uint8_t>(1u << (i % 8));
        if (i < sortList.size() && sortList[i] == "down")
            header.AscendingBits[i / 8] &= static_cast<uint8_t>(~bit);
        const uint8_t type = fields_[static_cast<size_t>(fieldNo)].Type;
        // Case only matters for text, so a "yes" for any other type is ignored instead of refused.
        if (i < caseList.size() && caseList[i] == "yes" && (type == kFtString || type == kFtWideString))
            header.CaseBits[i / 8] |= bit;
    }
    indexes_.push_back(TIndex{std::move(header), {}, false});
    // BuildIndex works by number, so the entry has to be in the list first. Sorting here needs the
    // record cache.
    BuildIndex(static_cast<int32_t>(indexes_.size()) - 1);
}

void TvelmDataManager::UpgradeOldTableInMemory()
{
    // Such a table keeps its version, layout and files: a writable open that
    // brings it to the current version on disk belongs with writing tables.
    if (header_.Version < 2.099)
        for (const TFieldHeader& field : fields_)
            if ((field.Type == kFtString || field.Type == kFtWideString) && !field.Name.empty() &&
                FindIndex("@@" + field.Name) < 0)
                AddIndex("@@" + field.Name, field.Name, true, "", "", kIxCaseInsensitive);
    // Date keys of these versions were ordered differently: their arrays are
    // built again from the records when next asked for.
    for (TIndex& index : indexes_) {
        const auto& numbers = index.header.FieldNumbers;
        // The number -1 stands for the ID and is no position in fields_, so it has to be sorted
        // out before the type is looked up.
        const bool hasDate = std::any_of(numbers.begin(), numbers.end(), [this](int32_t fieldNo) {
            if (fieldNo < 0 || fieldNo >= static_cast<int32_t>(fields_.size()))
                return false;
            const uint8_t type = fields_[static_cast<size_t>(fieldNo)].Type;
            return type == kFtDate || type == kFtTime || type == kFtDateTime;
        });
        if (hasDate)
            index.built = false;
    }
}

// Expects a list without the ID index, because adding a name twice raises; LoadIndexes clears the
// list first. Without allFields only the ID index is made.
void TvelmDataManager::CreateDefaultIndexes(bool allFields)
{
    std::lock_guard guard(lock_);
    AddIndex("@" + header_.IdFieldName, header_.IdFieldName, true, "", "", kIxUnique);
    if (!allFields)
        return;
    // An index name that the version's index file cannot hold is left out.
    const int32_t limit = IndexNameLimit(header_.Version);
    for (const TFieldHeader& field : fields_) {
        if (!IsIndexableFieldType(field.Type) || field.Name.empty())
            continue;
        // Text fields get two indexes: "@@" plus the name without regard to case, and "@" plus the
        // name with it. Under a limit of 20 a name of 19 characters gets only the second, as 19 +
        // 2 is too long. The lookups keep fields with equal names from raising.
        if ((field.Type == kFtString || field.Type == kFtWideString) &&
            static_cast<int32_t>(field.Name.size()) + 2 <= limit && FindIndex("@@" + field.Name) < 0)
            AddIndex("@@" + field.Name, field.Name, true, "", "", kIxCaseInsensitive);
        if (static_cast<int32_t>(field.Name.size()) + 1 <= limit && FindIndex("@" + field.Name) < 0)
            AddIndex("@" + field.Name, field.Name, true, "", "", 0);
    }
}

// Reads one index header at the file's current position. It returns false on the first part that
// does not fit; nameRead then still tells the caller whether a name was found, which LoadIndexes
// uses to judge what a damaged file once held.
bool TvelmDataManager::ReadIndexHeader(TAbstractFile& file, int64_t size, IndexHeaderType& header, bool& nameRead)
{
    nameRead = false;
    int64_t position = file.GetPosition();
    // Each part is held against the bytes left before it is read, so a cut-off file gives false
    // instead of a read error.
    const auto take = [&](void* buffer, int64_t count) {
        if (count < 0 || size - position < count)
            return false;
        if (count > 0)
            file.ReadBuffer(buffer, static_cast<int32_t>(count));
        position += count;
        return true;
    };
    const int32_t width = WideNames(header_.Version) ? 256 : 21;
    std::vector<uint8_t> name(static_cast<size_t>(width));
    if (!take(name.data(), width))
        return false;
    header.Name = ShortStringAt(name.data(), width);
    if (header.Name.empty())
        return false;
    nameRead = true;
    uint8_t four[4];
    if (!take(four, 4))
        return false;
    const int32_t n = LoadInt32LE(four);
    // A bound on the number of key fields: a table with 3 fields allows up to 4 * 4 * 10 = 160.
    // Together with the test for remaining bytes it stops a senseless count before memory is
    // reserved for it.
    const int64_t limit = (static_cast<int64_t>(header_.FieldCount) + 1) * (header_.FieldCount + 1) * 10;
    if (n <= 0 || n > limit || size - position < static_cast<int64_t>(n) * 4)
        return false;
    header.FieldCount = n;
    std::vector<uint8_t> numbers(static_cast<size_t>(n) * 4);
    if (!take(numbers.data(), static_cast<int64_t>(n) * 4))
        return false;
    header.FieldNumbers.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t fieldNo = LoadInt32LE(numbers.data() + static_cast<size_t>(i) * 4);
        // A field that is not there would be read outside the record.
        if (fieldNo < -1 || fieldNo >= header_.FieldCount)
            return false;
        header.FieldNumbers[static_cast<size_t>(i)] = fieldNo;
    }
    const size_t bitBytes = (static_cast<size_t>(n) + 7) / 8;
    header.AscendingBits.resize(bitBytes);
    header.CaseBits.resize(bitBytes);
    if (!take(header.AscendingBits.data(), static_cast<int64_t>(bitBytes)) ||
        !take(header.CaseBits.data(), static_cast<int64_t>(bitBytes)))
        return false;
    uint8_t flags[3] = {0, 0, 0};
    // Older versions store two flag bytes. The third then keeps its zero, so Options becomes 0 and
    // the next header is read from the right place.
    const int64_t flagCount = HasOptionsByte(header_.Version) ? 3 : 2;
    if (!take(flags, flagCount))
        return false;
    header.CaseInsensitive = flags[0];
    header.Descending = flags[1];
    header.Options = flags[2];
    return true;
}

// Takes the index headers from the file, then the sorted arrays behind them, and falls back step
// by step: unusable headers mean default indexes, a wrong change counter or missing arrays mean
// that all are sorted again, and a single bad array is sorted again alone.
void TvelmDataManager::LoadIndexes()
{
    std::lock_guard guard(lock_);
    indexes_.clear();
    const int64_t size = idx_ != nullptr ? idx_->GetSize() : 0;
    int32_t storedCounter = 0;
    bool headersOk = false;
    int32_t atNames = 0;
    if (size >= kIdxHeaderSize) {
        uint8_t header[kIdxHeaderSize];
        idx_->SetPosition(0);
        idx_->ReadBuffer(header, static_cast<int32_t>(kIdxHeaderSize));
        storedCounter = LoadInt32LE(header);
        const int32_t count = LoadInt32LE(header + 4);
        // A file that claims no indexes is treated like a damaged one, since even a default table
        // has its ID index.
        headersOk = count > 0;
        for (int32_t k = 0; headersOk && k < count; ++k) {
            IndexHeaderType index;
            bool nameRead = false;
            headersOk = ReadIndexHeader(*idx_, size, index, nameRead);
            // Counted even if the rest of this header failed. More than one "@" name shows that
            // the table had default indexes beyond the ID, and decides below whether they are made
            // again.
            if (nameRead && index.Name[0] == '@')
                ++atNames;
            // Marked as built in advance; the array read further down confirms this or takes it
            // back.
            if (headersOk)
                indexes_.push_back(TIndex{std::move(index), {}, true});
        }
    }
    if (!headersOk) {
        // A file too short for its header, such as one just created, held no indexes that could be
        // lost, so it causes no warning.
        bool lostUserIndexes = size >= kIdxHeaderSize;
        indexes_.clear();
        CreateDefaultIndexes(atNames > 1);
        RebuildAllIndexes();
        if (lostUserIndexes)
            Warn("The index file of the table " + tableName_ +
                 " is damaged; its indexes were made again from the records, and indexes defined by the user "
                 "may be lost.");
        if (!ReadOnly && !openedReadOnly_)
            SaveIndexesToDisk();
        return;
    }
    const int32_t count = header_.RecordCount;
    // No arrays are stored for an empty table, and the empty ones are already correct, so built
    // stays true.
    if (count <= 0) {
        for (TIndex& index : indexes_)
            index.records.clear();
        return;
    }
    // The counter in the index file is a copy of the table's at the time of saving. If they
    // differ, the arrays may belong to other records and are not read.
    if (storedCounter != header_.ChangeCounter) {
        RebuildAllIndexes();
        return;
    }
    // The arrays follow the last header in the order of the headers, four bytes per record: 3
    // indexes over 100 records take 1200 bytes.
    const int64_t arrayBytes = static_cast<int64_t>(count) * 4;
    std::vector<uint8_t> bytes(static_cast<size_t>(arrayBytes));
    std::vector<uint8_t> seen;
    for (TIndex& index : indexes_) {
        // If this array is cut off, the ones behind it are missing too, so all are made again.
        if (size - idx_->GetPosition() < arrayBytes) {
            RebuildAllIndexes();
            return;
        }
        idx_->ReadBuffer(bytes.data(), static_cast<int32_t>(arrayBytes));
        index.records.resize(static_cast<size_t>(count));
        // The entries must be each record number once; otherwise the index
        // is made again from the records.
        seen.assign(static_cast<size_t>(count), 0);
        bool permutation = true;
        for (int32_t i = 0; i < count && permutation; ++i) {
            const int32_t recNo = LoadInt32LE(bytes.data() + static_cast<size_t>(i) * 4);
            permutation = recNo >= 0 && recNo < count && seen[static_cast<size_t>(recNo)] == 0;
            if (permutation) {
                seen[static_cast<size_t>(recNo)] = 1;
                index.records[static_cast<size_t>(i)] = recNo;
            }
        }
        // The whole array has been read by now, so the next index starts at the right place even
        // if this one is refused.
        index.built = permutation;
    }
    // Sorts only the indexes refused above; those already built return at once.
    BuildAllIndexes();
}

// Writes the table header and all field headers as one block over the start of the file. As long
// as version and field list are those of the file, the block has its old length and the records
// behind it stay where they are.
void TvelmDataManager::SaveTableHeaders()
{
    std::lock_guard guard(lock_);
    RequireOpen();
    RequireWritable("SaveTableHeaders");
    const std::vector<uint8_t> out = TableHeaderBytes();
    dat_->SetPosition(0);
    dat_->WriteBuffer(out.data(), static_cast<int32_t>(out.size()));
}

// Has to stay the exact counterpart of ReadTableHeader and of the field loop in LoadTableHeaders,
// including the filler bytes they skip.
std::vector<uint8_t> TvelmDataManager::TableHeaderBytes() const
{
    // The layout the reader of the version expects.
    const double version = header_.Version;
    const bool wide = version >= 4.49;
    std::vector<uint8_t> out;
    PutInt32(out, header_.LastID);
    PutShortString(out, header_.IdFieldName, wide ? 256 : 24);
    PutInt32(out, static_cast<int32_t>(fields_.size()));
    PutInt32(out, header_.RecordCount);
    // Fills the four bytes that the narrow reader passes over, which puts the version at offset
    // 40.
    if (!wide)
        PutInt32(out, 0);
    uint8_t number[8];
    StoreDoubleLE(number, version);
    out.insert(out.end(), number, number + 8);
    out.push_back(header_.IdKind);
    out.push_back(header_.CompressionMode);
    out.push_back(header_.Encrypted);
    out.push_back(static_cast<uint8_t>(header_.ChangeCounter & 0xFF));
    PutInt32(out, header_.ChangeCounter);
    const bool wideNames = version > 4.499;
    for (const TFieldHeader& field : fields_) {
        PutShortString(out, field.Name, wideNames ? 256 : 21);
        out.push_back(field.Type);
        out.push_back(0);
        out.push_back(0);
        PutInt32(out, field.Size);
        out.push_back(field.Required);
        // Fills the field header up to its fixed size: 21 + 1 + 2 + 4 + 1 + 3 = 32, or 267 with a
        // 256-byte name.
        out.insert(out.end(), 3, 0);
    }
    return out;
}

// Writes the counter, the number of indexes, the version, all headers and then all arrays, in the
// order in which LoadIndexes reads them. Indexes whose name starts with "$" exist only in memory
// and are left out in all three loops alike.
void TvelmDataManager::SaveIndexesToDisk()
{
    std::lock_guard guard(lock_);
    if (ReadOnly || openedReadOnly_ || idx_ == nullptr)
        throw ELegacyError("Error in TvelmDataManager.SaveIndexesToDisk - table " + tableName_ +
                           " is in ReadOnly mode!");
    const bool wide = WideNames(header_.Version);
    std::vector<uint8_t> out;
    PutInt32(out, header_.ChangeCounter);
    int32_t saved = 0;
    for (const TIndex& index : indexes_)
        if (index.header.Name.empty() || index.header.Name[0] != '$')
            ++saved;
    // This must be the number of headers that follow, since LoadIndexes reads exactly that many
    // before it expects the arrays.
    PutInt32(out, saved);
    uint8_t version[8];
    StoreDoubleLE(version, header_.Version);
    out.insert(out.end(), version, version + 8);
    for (const TIndex& index : indexes_) {
        const IndexHeaderType& h = index.header;
        if (!h.Name.empty() && h.Name[0] == '$')
            continue;
        PutShortString(out, h.Name, wide ? 256 : 21);
        PutInt32(out, h.FieldCount);
        for (int32_t fieldNo : h.FieldNumbers)
            PutInt32(out, fieldNo);
        out.insert(out.end(), h.AscendingBits.begin(), h.AscendingBits.end());
        out.insert(out.end(), h.CaseBits.begin(), h.CaseBits.end());
        out.push_back(h.CaseInsensitive);
        out.push_back(h.Descending);
        // Written only where the reader of the version looks for it.
        if (HasOptionsByte(header_.Version))
            out.push_back(h.Options);
    }
    if (header_.RecordCount > 0) {
        for (int32_t i = 0; i < IndexCount(); ++i) {
            // An index still waiting to be sorted is sorted now; otherwise an array of the wrong
            // length or order would be stored.
            BuildIndex(i);
            const TIndex& index = indexes_[static_cast<size_t>(i)];
            if (!index.header.Name.empty() && index.header.Name[0] == '$')
                continue;
            for (int32_t recNo : index.records)
                PutInt32(out, recNo);
        }
    }
    // The file is touched only after the whole content is ready in memory, so a failure while
    // sorting leaves the old index file as it was.
    idx_->SetSize(0);
    idx_->SetPosition(0);
    idx_->WriteBuffer(out.data(), static_cast<int32_t>(out.size()));
}

// --- Building and searching -------------------------------------------------

int32_t TvelmDataManager::CompareRecords(const IndexHeaderType& index, const uint8_t* a, const uint8_t* b) const
{
    // The first key field that differs decides. Equal keys give 0, and the record number is not
    // used to separate them, so such records may stand in any order in the array.
    for (int32_t k = 0; k < index.FieldCount; ++k) {
        const int32_t fieldNo = index.FieldNumbers[static_cast<size_t>(k)];
        if (fieldNo == -1) {
            // IDs are compared as unsigned numbers, so a negative one sorts behind all positive
            // ones. The index's direction is not applied to them.
            const uint32_t ida = LoadUInt32LE(a + dataSize_);
            const uint32_t idb = LoadUInt32LE(b + dataSize_);
            if (ida != idb)
                return ida > idb ? 1 : -1;
            continue;
        }
        const TFieldHeader& field = fields_[static_cast<size_t>(fieldNo)];
        const bool caseInsensitive = index.CaseInsensitive != 0 || index.CaseBit(k);
        // Descending for the whole index overrides the bits of the single fields.
        const bool ascending = index.Ascending(k) && index.Descending == 0;
        const bool nullA = IsNull(a, fieldNo);
        const bool nullB = IsNull(b, fieldNo);
        int32_t result = 0;
        // A null sorts before every value and equals another null. The sign change below applies
        // here too, so in descending order the nulls come last.
        if (nullA || nullB) {
            result = nullA == nullB ? 0 : (nullA ? -1 : 1);
        } else {
            const int32_t offset = offsets_[static_cast<size_t>(fieldNo)];
            result = CompareValues(field.Type, a + offset, b + offset, field.Size, caseInsensitive);
        }
        if (!ascending)
            result = -result;
        if (result != 0)
            return result;
    }
    return 0;
}

// Sorts the index unless it is marked as built. To force a new sorting, clear built first, as
// RebuildAllIndexes does. A failed sort clears the flag again, so a half-ordered array is not
// taken for a finished one.
void TvelmDataManager::BuildIndex(int32_t indexNo)
{
    std::lock_guard guard(lock_);
    TIndex& index = indexes_[static_cast<size_t>(indexNo)];
    if (index.built)
        return;
    index.built = true;
    try {
        SortIndex(index);
    } catch (...) {
        index.built = false;
        throw;
    }
}

// Fills the array with all record numbers and sorts it by key with a quicksort that partitions
// from both ends. For the keys 3, 1, 2 the pivot is 1: 3 and 1 change places, leaving 1, 3, 2 and
// the range 1 to 2, whose next partition gives 1, 2, 3.
void TvelmDataManager::SortIndex(TIndex& index)
{
    const int32_t n = header_.RecordCount;
    index.records.clear();
    if (n <= 0)
        return;
    index.records.resize(static_cast<size_t>(n));
    for (int32_t i = 0; i < n; ++i)
        index.records[static_cast<size_t>(i)] = i;
    std::vector<int32_t>& a = index.records;
    std::vector<uint8_t> pivot(static_cast<size_t>(recordSize_));
    const auto sortingError = [] { return ELegacyError("TvelmDataManager.BuildIndex - Sorting error"); };
    // The ranges still to sort; an explicit stack keeps deep partitions off
    // the call stack, and the ranges are disjoint, so the order of their
    // sorting does not change the result.
    std::vector<std::pair<int32_t, int32_t>> ranges{{0, n - 1}};
    while (!ranges.empty()) {
        const auto [left, right] = ranges.back();
        ranges.pop_back();
        int32_t i = left;
        int32_t j = right;
        // The pivot is copied because the loops below fetch other records while they still compare
        // with it.
        std::memcpy(pivot.data(), GetRecord(a[static_cast<size_t>((left + right) / 2)]), pivot.size());
        do {
            // The limits n - 1 and 0 keep both scans inside the array even if the comparisons
            // contradict each other.
            while (CompareRecords(index.header, GetRecord(a[static_cast<size_t>(i)]), pivot.data()) < 0 && i < n - 1)
                ++i;
            while (CompareRecords(index.header, GetRecord(a[static_cast<size_t>(j)]), pivot.data()) > 0 && j > 0)
                --j;
            // Also done when i equals j: the swap is then without effect, but both ends move on,
            // which the loop needs to finish.
            if (i <= j) {
                std::swap(a[static_cast<size_t>(i)], a[static_cast<size_t>(j)]);
                ++i;
                --j;
            }
        } while (i <= j);
        if (left < j) {
            // A part as large as the range it came from would be partitioned again without end.
            // This can only come from contradictory comparisons, so it is raised as an error.
            if (j == right)
                throw sortingError();
            ranges.emplace_back(left, j);
        }
        if (i < right) {
            if (i == left)
                throw sortingError();
            ranges.emplace_back(i, right);
        }
    }
}

void TvelmDataManager::BuildAllIndexes()
{
    std::lock_guard guard(lock_);
    for (int32_t i = 0; i < IndexCount(); ++i)
        BuildIndex(i);
}

// Sorts every index again, whatever its state, and reports progress on the way. Used when the
// stored arrays cannot be relied on.
void TvelmDataManager::RebuildAllIndexes()
{
    std::lock_guard guard(lock_);
    for (TIndex& index : indexes_)
        index.built = false;
    // A handler on the manager takes precedence; without one the first attached dataset gets the
    // report.
    const auto report = [&](TIndexProgress stage, int32_t percent) {
        if (OnIndexProgress)
            OnIndexProgress(stage, percent);
        else if (!datasets_.empty())
            datasets_.front()->IndexesProgress(stage, percent);
    };
    report(TIndexProgress::Start, 0);
    const int32_t count = IndexCount();
    for (int32_t k = 0; k < count; ++k) {
        BuildIndex(k);
        // The product is formed in 64 bits. Three indexes report 33, 66 and 100; with none the
        // loop does not run, so there is no division by zero.
        report(TIndexProgress::Progress, static_cast<int32_t>(static_cast<int64_t>(k + 1) * 100 / count));
    }
    report(TIndexProgress::Finish, 100);
}

// Looks for a key among n sorted entries with halving steps, then single ones. cmp compares the
// key with the entry at a position and should return -1, 0 or 1. The result is the position of an
// equal entry, not necessarily the first, or else the place from 0 to n where the key belongs.
int32_t ProbeKeyPosition(int32_t n, const std::function<int32_t(int32_t)>& cmp)
{
    int32_t result = n;
    if (n <= 0)
        return 0;
    int32_t pos = n / 2;
    int32_t step = n / 2;
    int32_t k = 0;
    // The value 2 marks that there is no earlier comparison, so the first result does not count as
    // a change of direction.
    int32_t cur = 2;
    // Comparisons that are not an order could keep the walk going; it ends
    // after as many steps as a walk over every entry takes.
    for (int64_t guard = 0; guard < 2 * static_cast<int64_t>(n) + 64; ++guard) {
        const int32_t s = step;
        step = s / 2;
        if (s < 2)
            step = 1;
        const int32_t prev = cur;
        cur = cmp(pos);
        if (cur == 0)
            return pos;
        pos += cur < 0 ? -step : step;
        // Only a single step past an end proves that the key lies before the first or behind the
        // last entry.
        if (pos < 0 && step == 1)
            return 0;
        if (pos > n - 1 && step == 1)
            return n;
        pos = std::clamp(pos, 0, n - 1);
        // Once the walk has turned more than twice at single steps it is hovering around the gap,
        // and two neighbours with opposite results fix the place. Take 8 entries and a key between
        // 4 and 5: the walk probes 4, 6, 5, 4, 5, 4 and then 5; the key is above entry 4 and below
        // entry 5, so the result is 5.
        if (step == 1 && k > 1) {
            cur = cmp(pos);
            if (cur < 0 && prev > 0)
                result = pos;
            if (cur > 0 && prev < 0)
                result = pos + 1;
            if (cur != prev)
                break;
        } else if (step == 1 && prev != 2 && cur != prev) {
            ++k;
        }
    }
    return std::max(result, 0);
}

// The key is a complete record image, laid out like a stored record. The index must already be
// built and n must not exceed its length, as FindRecordInIndex makes sure.
int32_t TvelmDataManager::SearchPosition(int32_t indexNo, const uint8_t* key, int32_t n)
{
    const TIndex& index = indexes_[static_cast<size_t>(indexNo)];
    return ProbeKeyPosition(n, [&](int32_t position) {
        return CompareRecords(index.header, key, GetRecord(index.records[static_cast<size_t>(position)]));
    });
}

// Returns the position of record recNo among the first count entries of the index, or -1. A count
// that is negative or too large means the whole array.
int32_t TvelmDataManager::FindRecordInIndex(int32_t indexNo, int32_t recNo, int32_t count)
{
    std::lock_guard guard(lock_);
    BuildIndex(indexNo);
    const std::vector<int32_t>& records = indexes_[static_cast<size_t>(indexNo)].records;
    if (count < 0 || count > static_cast<int32_t>(records.size()))
        count = static_cast<int32_t>(records.size());
    if (count == 0 || recNo < 0 || recNo >= header_.RecordCount)
        return -1;
    const uint8_t* record = GetRecord(recNo);
    // Copied because the search fetches further records through GetRecord while the key is still
    // needed.
    const std::vector<uint8_t> key(record, record + recordSize_);
    const int32_t p = SearchPosition(indexNo, key.data(), count);
    if (p < count && records[static_cast<size_t>(p)] == recNo)
        return p;
    // Records with equal keys have no fixed order, so the search may land on a neighbour. From
    // there both sides are tried outwards: from 5 these are 4, 6, 3, 7 and so on, up to the ends.
    // As p may equal count, each side has its own bounds test.
    for (int32_t d = 1; p - d >= 0 || p + d < count; ++d) {
        if (p - d >= 0 && p - d < count && records[static_cast<size_t>(p - d)] == recNo)
            return p - d;
        if (p + d < count && records[static_cast<size_t>(p + d)] == recNo)
            return p + d;
    }
    return -1;
}

}  // namespace ruv::legacy
