// The container's directory items, their indexes and paths.
#include "legacy/container/directory.h"

#include "engine/base/ansi_case.h"
#include "engine/base/byte_order.h"
#include "legacy/container/container_errors.h"
#include "legacy/storage/collation.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <set>

namespace ruv::legacy {

// Holds the container's directory in memory as a flat array of items and writes each change back
// to a chain of directory pages. An item is known by its position in the array, and its ParentID
// is the position of its directory, so positions must stay fixed and deleted items keep their slot
// until AddItem reuses it. Two sorted indexes, by name and by parent, cover the items that are not
// deleted; path lookup uses the first and FindFirst the second. Changes go through AddItem or
// WriteItem, which update array and indexes before storing the page.
int32_t TDIRManager::DirUniformThreshold = 8;

namespace {

constexpr int64_t kFileTimeEpochOffset = 11644473600LL;  // seconds from 1601 to 1970
constexpr int64_t kFileTimeUnits = 10000000LL;          // 100-ns steps per second

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

bool IsRootPath(std::string_view path) { return path.size() == 1 && IsSeparator(path[0]); }

struct SplitResult {
    bool split = false;
    std::string_view directory;
    std::string_view name;
};

// The last separator before the final character splits a path into its
// directory part and its name; a final separator is dropped from the name.
SplitResult SplitPath(std::string_view path)
{
    SplitResult result;
    result.name = path;
    if (path.size() < 2)
        return result;
    // The scan starts one before the final character, so a closing separator never splits: "a\b\"
    // gives directory "a" and name "b". "\a" splits at 0 and gives an empty directory, which is
    // not the same as no split.
    for (size_t i = path.size() - 1; i-- > 0;)
        if (IsSeparator(path[i])) {
            result.split = true;
            result.directory = path.substr(0, i);
            result.name = path.substr(i + 1);
            if (!result.name.empty() && IsSeparator(result.name.back()))
                result.name.remove_suffix(1);
            return result;
        }
    if (IsSeparator(result.name.back()))
        result.name.remove_suffix(1);
    return result;
}

std::string CutName(std::string_view name) { return std::string(name.substr(0, kMaxItemName)); }

int CompareNames(const std::string& a, const std::string& b) { return CollatedStrIComp(a.c_str(), b.c_str()); }

bool SameIgnoringCase(std::string_view a, std::string_view b)
{
    return AnsiUpperCase(a) == AnsiUpperCase(b);
}

// Packs local time the DOS way, date in the high 16 bits with years from 1980 and time in the low
// 16 with seconds halved. 15 March 2024, 10:30:20 gives date 44 * 512 + 3 * 32 + 15 = 22639 and
// time 10 * 2048 + 30 * 32 + 10 = 21450.
int32_t DosDateTime(uint64_t fileTime)
{
    const time_t seconds = static_cast<time_t>(static_cast<int64_t>(fileTime / kFileTimeUnits) - kFileTimeEpochOffset);
    std::tm local{};
    localtime_r(&seconds, &local);
    const int32_t date = ((local.tm_year - 80) << 9) | ((local.tm_mon + 1) << 5) | local.tm_mday;
    const int32_t time = (local.tm_hour << 11) | (local.tm_min << 5) | (local.tm_sec / 2);
    return (date << 16) | time;
}

bool MaskFrom(std::string_view name, std::string_view mask, bool ignoreCase)
{
    for (size_t n = 0, m = 0;; ++n, ++m) {
        // A star that ends the mask takes whatever is left of the name, even nothing, without
        // trying each tail.
        if (mask.substr(m) == "*")
            return true;
        if (m == mask.size())
            return n == name.size();
        if (mask[m] == '*') {
            // Tries each remaining tail of the name, the empty one included, against the mask
            // behind the star. "a*b" therefore matches "ab" as well as "axxb".
            for (size_t from = n; from <= name.size(); ++from)
                if (MaskFrom(name.substr(from), mask.substr(m + 1), ignoreCase))
                    return true;
            return false;
        }
        if (n == name.size())
            return false;
        if (mask[m] == '?')
            continue;
        const char a = name[n];
        const char b = mask[m];
        const bool caseTwin = ignoreCase && (a - b == 32 || b - a == 32) &&
                              std::isalpha(static_cast<unsigned char>(a)) != 0;
        if (a != b && !caseTwin)
            return false;
    }
}

}  // namespace

// "*.*" is taken as every name, also one without a dot such as "readme", which MaskFrom alone
// would refuse because it looks for the dot itself.
bool MatchesMask(std::string_view name, std::string_view mask, bool ignoreCase)
{
    return mask == "*.*" || MaskFrom(name, mask, ignoreCase);
}

uint64_t NowFileTime()
{
    const time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Odd seconds are rounded down, 37 becoming 36, because the DOS form of the time counts in
    // steps of two seconds. Stored times then agree with what DosDateTime reports.
    local.tm_sec -= local.tm_sec % 2;
    // A negative value lets mktime work out for itself whether daylight saving applies.
    local.tm_isdst = -1;
    const time_t even = std::mktime(&local);
    return static_cast<uint64_t>((static_cast<int64_t>(even) + kFileTimeEpochOffset) * kFileTimeUnits);
}

void TDIRItem::Store(uint8_t* bytes) const
{
    // Clearing first gives the bytes between the fields and the tail behind a short name a fixed
    // value. Parse relies on that zero to find where the name ends.
    std::memset(bytes, 0, kDirectoryItemSize);
    StoreInt32LE(bytes, FirstMapPageNo);
    StoreInt64LE(bytes + 4, Size);
    StoreUInt64LE(bytes + 12, CreationTime);
    StoreUInt64LE(bytes + 20, LastWriteTime);
    StoreUInt64LE(bytes + 28, LastAccessTime);
    StoreUInt32LE(bytes + 36, Attributes);
    StoreInt32LE(bytes + 40, ParentID);
    std::copy(Password.begin(), Password.end(), bytes + 48);
    bytes[220] = IsDirectory ? 1 : 0;
    bytes[221] = Deleted ? 1 : 0;
    bytes[222] = HasPassword ? 1 : 0;
    const std::string name = CutName(FileName);
    std::memcpy(bytes + 224, name.data(), name.size());
}

// All checks come before the first assignment, so a refused record leaves the item as it was. The
// flag bytes must be exactly 0 or 1.
bool TDIRItem::Parse(const uint8_t* bytes)
{
    if (bytes[220] > 1 || bytes[221] > 1 || bytes[222] > 1)
        return false;
    const auto* name = reinterpret_cast<const char*>(bytes + 224);
    // Looks one byte past the longest name: a length above kMaxItemName means that no terminator
    // was found in time, and the record is refused.
    const size_t length = strnlen(name, kMaxItemName + 1);
    if (length > kMaxItemName)
        return false;
    FirstMapPageNo = LoadInt32LE(bytes);
    Size = LoadInt64LE(bytes + 4);
    CreationTime = LoadUInt64LE(bytes + 12);
    LastWriteTime = LoadUInt64LE(bytes + 20);
    LastAccessTime = LoadUInt64LE(bytes + 28);
    Attributes = LoadUInt32LE(bytes + 36);
    ParentID = LoadInt32LE(bytes + 40);
    std::copy_n(bytes + 48, Password.size(), Password.begin());
    IsDirectory = bytes[220] == 1;
    Deleted = bytes[221] == 1;
    HasPassword = bytes[222] == 1;
    FileName.assign(name, length);
    return true;
}

// Loads the whole directory: first the page chain into one buffer, then the items out of it.
// Integer division gives the number of whole items per page, and payloadLength_ covers just those,
// so an item never straddles two pages and the joined payloads form one continuous array.
TDIRManager::TDIRManager(TPageFileManager& pages, TFreeSpaceManager& freeSpace)
    : pages_(pages), freeSpace_(freeSpace), itemsPerPage_(pages.PageDataSize() / kDirectoryItemSize),
      payloadLength_(itemsPerPage_ * kDirectoryItemSize)
{
    const TContainerHeader& header = pages_.Header();
    const int32_t pageCount = header.DIRPageCount();
    std::vector<uint8_t> buffer;
    TPageHeader page;
    if (pageCount > 0)
        pages_.NewPageBuffer(page);
    std::set<int32_t> seen;
    int32_t pageNo = header.FirstDIRPageNo();
    for (int32_t i = 0; i < pageCount; ++i) {
        // The set of visited pages catches a chain that returns to an earlier page. The range
        // check comes first, so a bad number is never read.
        if (pageNo < 1 || pageNo >= header.PageCount() || !seen.insert(pageNo).second)
            throw EContainerDamaged("TDIRManager.Load - Invalid VSFS file, the directory chain is damaged.");
        if (!pages_.ReadPage(page, pageNo, payloadLength_))
            throw EContainerDamaged("TDIRManager.Load - can not load page, pageNo = " + std::to_string(pageNo));
        buffer.insert(buffer.end(), page.Data.begin(), page.Data.begin() + payloadLength_);
        pageList_.push_back(pageNo);
        pageNo = page.NextPageNo;
    }
    const int32_t itemCount = header.DIRItemCount();
    for (int32_t n = 0; n < itemCount; ++n) {
        TDIRItem item;
        // A parent may be -1, the root, or any item number, including one not yet loaded, hence
        // the comparison with the full item count. Loops among parents are not looked for here;
        // PathOf guards against them.
        if (!item.Parse(buffer.data() + static_cast<size_t>(n) * kDirectoryItemSize) || item.ParentID < -1 ||
            item.ParentID >= itemCount)
            throw EContainerDamaged("TDIRManager.Load - Invalid VSFS file, directory item " + std::to_string(n) +
                                    " is damaged.");
        // Deleted items are loaded too, since dropping one would shift the numbers of all items
        // behind it and make their children's ParentID point elsewhere. They only stay out of the
        // indexes.
        items_.push_back(std::move(item));
        openCounts_.push_back(0);
        if (!items_.back().Deleted)
            IndexInsert(n);
    }
}

const TDIRItem& TDIRManager::Item(int32_t itemNo) const
{
    if (itemNo < 0 || itemNo >= ItemCount())
        throw ELegacyError("TDIRArray.ReadItem - invalid itemNo = " + std::to_string(itemNo));
    return items_[static_cast<size_t>(itemNo)];
}

// Climbs from the item to the root and puts each name in front, so "b.txt" inside "docs" gives
// "docs\b.txt" with a backslash as separator and none at the start. The root gives an empty
// string, and so does a broken parent chain.
std::string TDIRManager::PathOf(int32_t itemNo, char separator) const
{
    std::string path;
    for (int32_t steps = 0; itemNo != kRootItem; ++steps) {
        // A sound chain cannot have more steps than there are items, so counting them ends a loop
        // among the parents.
        if (steps > ItemCount() || itemNo < 0 || itemNo >= ItemCount())
            return {};
        const TDIRItem& item = items_[static_cast<size_t>(itemNo)];
        path = path.empty() ? item.FileName : item.FileName + separator + path;
        itemNo = item.ParentID;
    }
    return path;
}

// The result is a position in nameIndex_, not an item number. Items of the same name in different
// directories stand side by side there, and the caller steps on from the first of them.
int32_t TDIRManager::FirstNamed(std::string_view name) const
{
    const std::string key(name);
    const auto at = std::lower_bound(nameIndex_.begin(), nameIndex_.end(), key, [&](int32_t itemNo, const std::string& k) {
        return CompareNames(items_[static_cast<size_t>(itemNo)].FileName, k) < 0;
    });
    if (at == nameIndex_.end() || CompareNames(items_[static_cast<size_t>(*at)].FileName, key) != 0)
        return -1;
    return static_cast<int32_t>(at - nameIndex_.begin());
}

// The item must already be in items_, because both searches compare through the array. upper_bound
// puts it behind its equals, so the children of one directory stay in the order in which they were
// indexed.
void TDIRManager::IndexInsert(int32_t itemNo)
{
    const TDIRItem& item = items_[static_cast<size_t>(itemNo)];
    const auto byName = std::upper_bound(nameIndex_.begin(), nameIndex_.end(), itemNo, [&](int32_t a, int32_t b) {
        return CompareNames(items_[static_cast<size_t>(a)].FileName, items_[static_cast<size_t>(b)].FileName) < 0;
    });
    nameIndex_.insert(byName, itemNo);
    const auto byParent = std::upper_bound(parentIndex_.begin(), parentIndex_.end(), item.ParentID,
                                           [&](int32_t parent, int32_t b) {
                                               return parent < items_[static_cast<size_t>(b)].ParentID;
                                           });
    parentIndex_.insert(byParent, itemNo);
}

void TDIRManager::IndexRemove(int32_t itemNo)
{
    const TDIRItem& item = items_[static_cast<size_t>(itemNo)];
    // Searched by item number, not by name, since several items can share a name and only this one
    // may go.
    const auto name = std::find(nameIndex_.begin(), nameIndex_.end(), itemNo);
    if (name == nameIndex_.end())
        throw ELegacyError("TDIRArray.UpdateItem - old name position not found. Position = -1, ItemCount = " +
                           std::to_string(ItemCount()) + ", FileName = \"" + item.FileName + "\"");
    nameIndex_.erase(name);
    const auto parent = std::find(parentIndex_.begin(), parentIndex_.end(), itemNo);
    if (parent == parentIndex_.end())
        throw ELegacyError("TDIRArray.UpdateItem - old parentID position not found. Position = -1, ItemCount = " +
                           std::to_string(ItemCount()) + ", ParentID = " + std::to_string(item.ParentID));
    parentIndex_.erase(parent);
}

// Walks the path one component at a time from `start`, or from the root if it begins with a
// separator. "\docs\..\a.txt" goes to docs, back to the root and on to a.txt. An empty component,
// as in "a\\b", is invalid, while one closing separator is accepted because the loop ends there.
int32_t TDIRManager::FindPath(std::string_view path, int32_t start) const
{
    if (path.empty() || start < -1 || start >= ItemCount())
        return kPathInvalid;
    if (IsRootPath(path))
        return kRootItem;
    int32_t current = start;
    size_t from = 0;
    if (IsSeparator(path[0])) {
        current = kRootItem;
        from = 1;
    }
    while (from < path.size()) {
        size_t end = from;
        while (end < path.size() && !IsSeparator(path[end]))
            ++end;
        const std::string_view component = path.substr(from, end - from);
        if (component.empty())
            return kPathInvalid;
        if (component == "..") {
            // At the root, ".." stays at the root.
            if (current != kRootItem) {
                if (current < 0 || current >= ItemCount())
                    return kPathNotInDirectory;
                current = items_[static_cast<size_t>(current)].ParentID;
            }
        } else {
            const std::string name = CutName(component);
            int32_t at = FirstNamed(name);
            // Two failures are told apart: a name that no indexed item has gives kPathInvalid, and
            // one found only under other parents gives kPathNotInDirectory.
            if (at < 0)
                return kPathInvalid;
            int32_t found = kPathNotInDirectory;
            for (; at < static_cast<int32_t>(nameIndex_.size()); ++at) {
                const int32_t itemNo = nameIndex_[static_cast<size_t>(at)];
                if (CompareNames(items_[static_cast<size_t>(itemNo)].FileName, name) != 0)
                    break;
                if (items_[static_cast<size_t>(itemNo)].ParentID == current) {
                    found = itemNo;
                    break;
                }
            }
            if (found < 0)
                return kPathNotInDirectory;
            current = found;
        }
        from = end + 1;
    }
    return current;
}

int32_t TDIRManager::FindItem(std::string_view path) const { return FindPath(path, kRootItem); }

// Rebuilds the whole page from items_, so the array must hold the new state before the call. With
// 10 items per page, item 23 would be slot 3 of page index 2. `operation` only names the caller in
// the error text.
void TDIRManager::WriteItemPage(int32_t itemNo, bool firstOnPage, const char* operation)
{
    const int32_t pageIndex = itemNo / itemsPerPage_;
    const int32_t pageNo = pageList_[static_cast<size_t>(pageIndex)];
    TPageHeader header;
    // An existing page is read first to keep its link to the next page, which items_ does not
    // hold. A fresh page has nothing to read and ends the chain with -1.
    if (!firstOnPage && !pages_.ReadPage(header, pageNo, 0))
        throw ELegacyError(std::string("TDIRManager.") + operation + " - can not load  page, pageNo = " +
                           std::to_string(pageNo));
    if (firstOnPage)
        header.NextPageNo = -1;
    header.Data.assign(static_cast<size_t>(payloadLength_), 0);
    for (int32_t slot = 0; slot < itemsPerPage_; ++slot) {
        const int32_t n = pageIndex * itemsPerPage_ + slot;
        // Slots behind the last item keep the zeros assigned above.
        if (n < ItemCount())
            items_[static_cast<size_t>(n)].Store(header.Data.data() + static_cast<size_t>(slot) * kDirectoryItemSize);
    }
    header.PageKind = pkDirectory;
    header.CipherKind = pages_.Header().Encrypted() ? ckRijndael : ckNone;
    header.ChecksumKind = 0;
    if (!pages_.WritePage(header, pageNo, payloadLength_))
        throw ELegacyError(std::string("TDIRManager.") + operation + " - can not save page, pageNo = " +
                           std::to_string(pageNo));
}

bool TDIRManager::AddItem(const TDIRItem& item)
{
    // The first deleted slot is reused before the directory grows, so a new item can get a lower
    // number than older ones.
    for (int32_t n = 0; n < ItemCount(); ++n)
        if (items_[static_cast<size_t>(n)].Deleted) {
            WriteItem(n, item);
            return true;
        }
    TContainerHeader& header = pages_.MutableHeader();
    // Also true for an empty directory, 0 items on 0 pages, so the first item fetches the first
    // page by the same route.
    if (ItemCount() == static_cast<int32_t>(pageList_.size()) * itemsPerPage_) {
        TIntegerArray taken;
        const int32_t near = pageList_.empty() ? header.FirstDataPageNo() : pageList_.back();
        // On a lack of space nothing has been changed yet, and the caller gets false with
        // lastError_ set. The third argument turns true once the chain is longer than
        // DirUniformThreshold.
        if (!freeSpace_.GetPages(1, near, static_cast<int32_t>(pageList_.size()) > DirUniformThreshold, taken)) {
            lastError_ = kNoSpace;
            return false;
        }
        if (!pageList_.empty()) {
            TPageHeader last;
            if (!pages_.ReadPage(last, pageList_.back(), 0))
                throw ELegacyError("TDIRManager.AddItem - can not load last page, pageNo = " +
                                   std::to_string(pageList_.back()));
            // The new page is reached through its predecessor, or through the header if it is the
            // first one.
            last.NextPageNo = taken[0];
            if (!pages_.WritePage(last, pageList_.back(), 0))
                throw ELegacyError("TDIRManager.AddItem - can not save last page, pageNo = " +
                                   std::to_string(pageList_.back()));
        } else {
            header.SetFirstDIRPageNo(taken[0]);
        }
        pageList_.push_back(taken[0]);
        header.SetDIRPageCount(header.DIRPageCount() + 1);
    }
    const int32_t itemNo = ItemCount();
    header.SetDIRItemCount(itemNo + 1);
    items_.push_back(item);
    openCounts_.push_back(0);
    if (!item.Deleted)
        IndexInsert(itemNo);
    // A number divisible by itemsPerPage_ is the first on its page, which was just taken and must
    // not be read for an old link.
    WriteItemPage(itemNo, itemNo % itemsPerPage_ == 0, "AddItem");
    // Saved after the item's page: if that write fails, it throws and this save is not reached.
    pages_.SaveHeader();
    return true;
}

void TDIRManager::WriteItem(int32_t itemNo, const TDIRItem& item)
{
    if (itemNo < 0 || itemNo >= ItemCount())
        throw ELegacyError("TDIRArray.UpdateItem - invalid itemNo = " + std::to_string(itemNo));
    // The item leaves the indexes before it is overwritten. Changing the name or parent of an
    // indexed item would break the sort order that the binary searches depend on.
    if (!items_[static_cast<size_t>(itemNo)].Deleted)
        IndexRemove(itemNo);
    items_[static_cast<size_t>(itemNo)] = item;
    if (!item.Deleted)
        IndexInsert(itemNo);
    else
        openCounts_[static_cast<size_t>(itemNo)] = 0;
    // The page exists already, so its link has to be kept, even for the first item on it.
    WriteItemPage(itemNo, false, "WriteItem");
}

// Returns the number of the directory part and puts the name, cut to kMaxItemName, in `name`. A
// path without a separator belongs to the root. Callers treat only results below -1 as failures,
// since -1 is a valid parent.
int32_t TDIRManager::ParentOf(std::string_view path, std::string& name) const
{
    const SplitResult parts = SplitPath(path);
    name = CutName(parts.name);
    if (!parts.split)
        return kRootItem;
    return FindPath(parts.directory, kRootItem);
}

int32_t TDIRManager::CreateItem(std::string_view path, std::string_view password, std::string_view hintQuestion,
                                std::string_view hintAnswer)
{
    if (path.empty() || IsRootPath(path))
        return -1;
    std::string name;
    const int32_t parent = ParentOf(path, name);
    if (parent < -1 || name.empty())
        return -1;
    TDIRItem item;
    item.ParentID = parent;
    item.CreationTime = item.LastWriteTime = item.LastAccessTime = NowFileTime();
    item.FileName = name;
    if (!password.empty()) {
        MakePasswordRecord(item.Password, password, hintQuestion, hintAnswer);
        item.HasPassword = true;
    }
    if (!AddItem(item))
        return -1;
    // AddItem reports only success and may have filled an old slot, so the number is looked up by
    // path.
    return FindPath(path, kRootItem);
}

bool TDIRManager::CreateDir(std::string_view path)
{
    if (path.empty() || IsRootPath(path) || DirectoryExists(path))
        return false;
    std::string name;
    const int32_t parent = ParentOf(path, name);
    if (parent < -1 || name.empty())
        return false;
    TDIRItem item;
    item.ParentID = parent;
    item.Attributes = kDirectoryAttribute;
    item.IsDirectory = true;
    item.CreationTime = item.LastWriteTime = item.LastAccessTime = NowFileTime();
    item.FileName = name;
    return AddItem(item);
}

// Works from the outermost directory inwards: for "a\b\c" the recursion first makes sure of "a",
// then of "a\b", and creates "c" last. A parent that cannot be made raises an error, while failure
// of the last directory returns false.
bool TDIRManager::ForceDirectories(std::string_view path)
{
    const SplitResult parts = SplitPath(path);
    if (parts.split && !parts.directory.empty()) {
        if (!DirectoryExists(parts.directory) && !ForceDirectories(parts.directory))
            throw ELegacyError("TDIRManager.ForceDirectories - ForceDirectories error!");
        const std::string full = std::string(parts.directory) + "\\" + std::string(parts.name);
        return DirectoryExists(full) || CreateDir(full);
    }
    return DirectoryExists(path) || CreateDir(path);
}

bool TDIRManager::DirectoryExists(std::string_view path)
{
    if (IsRootPath(path) || path == ".")
        return true;
    TVSFSSearchRec rec;
    const bool found = FindFirst(path, kDirectoryAttribute, rec) == kFindOk;
    // Closed after either result, because the search served only as a test and must not keep its
    // slot.
    FindClose(rec);
    return found;
}

int32_t TDIRManager::OpenItem(std::string_view path, std::string_view password, TSecretText& key)
{
    const int32_t itemNo = FindItem(path);
    if (itemNo < 0 || items_[static_cast<size_t>(itemNo)].IsDirectory)
        return -1;
    ++openCounts_[static_cast<size_t>(itemNo)];
    // An item without a password thus returns an empty key and not what the caller's variable held
    // before.
    key.Clear();
    TDIRItem item = items_[static_cast<size_t>(itemNo)];
    if (item.HasPassword)
        CheckPasswordRecord(item.Password, password, key);
    if (!pages_.ReadOnly()) {
        // Opening a file is a write as well, except in a read-only container. WriteItem takes the
        // item out of the indexes and puts it back, so it moves behind its siblings in later
        // listings.
        item.LastAccessTime = NowFileTime();
        WriteItem(itemNo, item);
    }
    return itemNo;
}

void TDIRManager::CloseItem(int32_t itemNo)
{
    // The count stops at zero, and unknown numbers are ignored, so a surplus close does no harm to
    // the count.
    if (itemNo >= 0 && itemNo < ItemCount() && openCounts_[static_cast<size_t>(itemNo)] > 0)
        --openCounts_[static_cast<size_t>(itemNo)];
}

int32_t TDIRManager::OpenCount(int32_t itemNo) const
{
    return itemNo >= 0 && itemNo < ItemCount() ? openCounts_[static_cast<size_t>(itemNo)] : -1;
}

// An open item cannot be renamed, and an existing target is refused unless the two paths differ
// only in case, which allows "Readme" to become "README". Missing directories of the new path are
// created.
bool TDIRManager::RenameItem(std::string_view oldPath, std::string_view newPath)
{
    if (FindItem(newPath) >= 0 && !SameIgnoringCase(oldPath, newPath))
        return false;
    const int32_t itemNo = FindItem(oldPath);
    if (itemNo < 0 || OpenCount(itemNo) != 0)
        return false;
    const SplitResult parts = SplitPath(newPath);
    int32_t parent = kRootItem;
    if (parts.split && !parts.directory.empty()) {
        parent = FindPath(parts.directory, kRootItem);
        if (parent < -1) {
            ForceDirectories(parts.directory);
            parent = FindPath(parts.directory, kRootItem);
        }
        if (parent < -1)
            return false;
    }
    if (CutName(parts.name).empty())
        return false;
    // Copied only after ForceDirectories, which may add items and move the array's storage. The
    // item number remains valid through that.
    TDIRItem item = items_[static_cast<size_t>(itemNo)];
    item.Deleted = true;
    // Stores the item as deleted and then again under its new name and parent. Both writes use the
    // same number, so the children of a renamed directory still point to it.
    WriteItem(itemNo, item);
    item.ParentID = parent;
    item.Deleted = false;
    item.FileName = CutName(parts.name);
    item.LastWriteTime = item.LastAccessTime = NowFileTime();
    WriteItem(itemNo, item);
    return true;
}

bool TDIRManager::CheckItemPassword(std::string_view path, std::string_view password) const
{
    const int32_t itemNo = FindItem(path);
    if (itemNo < 0)
        return false;
    const TDIRItem& item = items_[static_cast<size_t>(itemNo)];
    // An item without a password accepts any password; a path that is not found gives false.
    if (!item.HasPassword)
        return true;
    TSecretText key;
    return CheckPasswordRecord(item.Password, password, key);
}

void TDIRManager::FillSearchRec(int32_t itemNo, TVSFSSearchRec& rec) const
{
    const TDIRItem& item = items_[static_cast<size_t>(itemNo)];
    rec.Time = DosDateTime(item.LastWriteTime);
    rec.Size = item.Size;
    rec.Attr = item.Attributes;
    rec.Name = item.FileName;
    rec.CreationTime = item.CreationTime;
    rec.LastAccessTime = item.LastAccessTime;
    rec.LastWriteTime = item.LastWriteTime;
}

// Collects all matching item numbers at once in a search slot, fills `rec` with the first and
// leaves the rest to FindNext. A search that finds nothing frees its slot itself; after kFindOk
// the slot stays taken until FindClose.
int TDIRManager::FindFirst(std::string_view mask, uint32_t attributes, TVSFSSearchRec& rec)
{
    size_t slot = 0;
    while (slot < searchUsed_.size() && searchUsed_[slot])
        ++slot;
    if (slot == searchUsed_.size()) {
        searches_.emplace_back();
        searchPositions_.push_back(0);
        searchUsed_.push_back(false);
    }
    rec.FindHandle = static_cast<int32_t>(slot);
    // Attribute bits within 0x1E that the caller did not ask for exclude an item: asking for 0x10
    // leaves 0x0E. Bits asked for only admit items and do not demand the attribute, so an item
    // without any of these bits is listed in every case.
    rec.ExcludeAttr = ~attributes & 0x1E;
    std::vector<int32_t>& results = searches_[slot];
    results.clear();
    searchPositions_[slot] = 0;
    searchUsed_[slot] = true;

    const SplitResult parts = SplitPath(mask);
    int32_t directory = kRootItem;
    if (parts.split)
        directory = parts.directory.empty() ? kRootItem : FindPath(parts.directory, kRootItem);
    if (directory < -1) {
        searchUsed_[slot] = false;
        return kFindNoDirectory;
    }
    // Children of one directory are neighbours in parentIndex_, so a binary search finds the first
    // and the loop stops at the first other parent.
    auto at = std::lower_bound(parentIndex_.begin(), parentIndex_.end(), directory, [&](int32_t itemNo, int32_t parent) {
        return items_[static_cast<size_t>(itemNo)].ParentID < parent;
    });
    for (; at != parentIndex_.end() && items_[static_cast<size_t>(*at)].ParentID == directory; ++at) {
        const TDIRItem& item = items_[static_cast<size_t>(*at)];
        if ((item.Attributes & rec.ExcludeAttr) == 0 && MatchesMask(item.FileName, parts.name, true))
            results.push_back(*at);
    }
    if (results.empty()) {
        searchUsed_[slot] = false;
        return kFindNothing;
    }
    FillSearchRec(results[0], rec);
    searchPositions_[slot] = 1;
    return kFindOk;
}

int TDIRManager::FindNext(TVSFSSearchRec& rec)
{
    if (rec.FindHandle < 0 || static_cast<size_t>(rec.FindHandle) >= searches_.size())
        return kFindNothing;
    const auto slot = static_cast<size_t>(rec.FindHandle);
    if (!searchUsed_[slot])
        return kFindSlotFreed;
    if (searchPositions_[slot] >= searches_[slot].size())
        return kFindNothing;
    // Only numbers were collected, so the record shows the item as it is now, including changes
    // made since FindFirst.
    FillSearchRec(searches_[slot][searchPositions_[slot]++], rec);
    return kFindOk;
}

// Close each search once. The record keeps its handle, and by a second call the slot may already
// serve another search, which would then be ended.
void TDIRManager::FindClose(TVSFSSearchRec& rec)
{
    if (rec.FindHandle >= 0 && static_cast<size_t>(rec.FindHandle) < searchUsed_.size()) {
        searchUsed_[static_cast<size_t>(rec.FindHandle)] = false;
        searches_[static_cast<size_t>(rec.FindHandle)].clear();
    }
}

}  // namespace ruv::legacy
