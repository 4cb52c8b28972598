// Creating and opening the container, and its owner's callbacks.
#include "legacy/container/single_file_system.h"

#include "legacy/container/container_errors.h"

#include <algorithm>
#include <cstring>

#include <sys/stat.h>

namespace ruv::legacy {

namespace {

// Doubles each quote inside the text and puts one at both ends, so a"b becomes "a""b" and the end
// of the name stays recognisable in a message.
std::string Quoted(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        out += c;
        if (c == '"')
            out += '"';
    }
    return out + "\"";
}

}  // namespace

// The order of the steps matters: the password is tested before the pages are opened, and the
// first directory page before the managers are built. Otherwise a wrong password would surface as
// damage reported by a manager working on noise.
TVSingleFileSystem::TVSingleFileSystem(const std::string& fileName, uint16_t mode, const Options& options)
    : fileName_(fileName), mode_(mode)
{
    struct stat info;
    // Leaving create mode here also makes the password test below apply to the file that is
    // loaded.
    if (options.inMemory && mode_ == kModeCreate && ::stat(fileName_.c_str(), &info) == 0)
        mode_ = 2;
    // A container being created has no stored password to test against, so only opening is
    // checked.
    if (mode_ != kModeCreate && !CheckVSFSPassword(fileName_, options.password))
        throw EContainerPassword("TVSingleFileSystem.Create - invalid password specified, file name = " +
                                 Quoted(fileName_));
    pages_ = std::make_unique<TPageFileManager>(fileName_, mode_, options.password, options.hintQuestion,
                                                options.hintAnswer, options.inMemory, options.pageSize,
                                                options.extentPageCount, options.maxPartSize);
    if (pages_->Header().Encrypted()) {
        CheckFirstDirectoryPage();
        // Kept only for an encrypted container: a password passed for a plain one is dropped, and
        // Password() stays empty.
        password_.Assign(options.password);
    }
    freeSpace_ = std::make_unique<TFreeSpaceManager>(*pages_);
    directory_ = std::make_unique<TDIRManager>(*pages_, *freeSpace_);
    pageMaps_ = std::make_unique<TUserFilePageMapManager>(*pages_, *freeSpace_);
}

// The pages are flushed while the managers still exist. Members are then destroyed in reverse
// order of declaration, so pages_ must stay declared before the managers, which were built on
// references to it.
TVSingleFileSystem::~TVSingleFileSystem()
{
    handles_.clear();
    if (pages_)
        pages_->Flush();
}

// The record's 16-bit test lets one wrong password in 65,536 through; such a
// password deciphers the directory into noise, which this test catches.
void TVSingleFileSystem::CheckFirstDirectoryPage()
{
    const TContainerHeader& header = pages_->Header();
    // Without a directory page there is nothing to judge the password by, and the constructor
    // carries on.
    if (header.DIRPageCount() < 1)
        return;
    const int32_t itemsPerPage = pages_->PageDataSize() / kDirectoryItemSize;
    TPageHeader page;
    pages_->NewPageBuffer(page);
    // A page that cannot be read says nothing about the password, so it is reported as damage.
    if (!pages_->ReadPage(page, header.FirstDIRPageNo(), itemsPerPage * kDirectoryItemSize, {}, true))
        throw EContainerDamaged("TDIRManager.Load - can not load page, pageNo = " +
                                std::to_string(header.FirstDIRPageNo()));
    bool sound = pages_->DecodeBuffer(page.Data.data(), itemsPerPage * kDirectoryItemSize, page.CipherKind,
                                      pages_->PageKey());
    // Only slots in use are tested. With room for 20 items and a count of 5, slots 0 to 4 are
    // parsed and their parents must lie between -1 and 4.
    const int32_t items = std::min(itemsPerPage, header.DIRItemCount());
    for (int32_t slot = 0; sound && slot < items; ++slot) {
        TDIRItem item;
        sound = item.Parse(page.Data.data() + static_cast<size_t>(slot) * kDirectoryItemSize) &&
                item.ParentID >= -1 && item.ParentID < header.DIRItemCount();
    }
    if (!sound) {
        std::string quoted = "\"";
        for (char c : fileName_)
            quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        throw EContainerPassword("TVSingleFileSystem.Create - invalid password specified, file name = " + quoted +
                                 "\"");
    }
}

// The pointer refers to the map's own entry. It stays valid while other handles come and go, but
// not after its own handle is closed.
TVSingleFileSystem::THandle* TVSingleFileSystem::HandleOf(int32_t handle)
{
    const auto found = handles_.find(handle);
    return found == handles_.end() ? nullptr : &found->second;
}

const TVSingleFileSystem::THandle* TVSingleFileSystem::HandleOf(int32_t handle) const
{
    const auto found = handles_.find(handle);
    return found == handles_.end() ? nullptr : &found->second;
}

// A file's own password takes precedence over the container's key. The view points into the handle
// or the page manager and must not outlive them.
std::string_view TVSingleFileSystem::PageKeyOf(const THandle& handle) const
{
    if (directory_->Item(handle.itemNo).HasPassword)
        return handle.key.view();
    return pages_->PageKey();
}

// A file with its own password is enciphered even inside a plain container. This choice must agree
// with PageKeyOf, as both go into the same page write.
uint8_t TVSingleFileSystem::CipherOf(const THandle& handle) const
{
    return directory_->Item(handle.itemNo).HasPassword || pages_->Header().Encrypted() ? ckRijndael : ckNone;
}

// An existing file is replaced by deleting it first; DeleteFile refuses while it is open, which
// gives -16. The result is a directory item number, not a handle for FileRead or FileWrite.
int32_t TVSingleFileSystem::FileCreate(std::string_view path, std::string_view password,
                                       std::string_view hintQuestion, std::string_view hintAnswer)
{
    lastError_ = 0;
    if (FileExists(path) && !DeleteFile(path))
        return -16;
    const int32_t itemNo = directory_->CreateItem(path, password, hintQuestion, hintAnswer);
    if (itemNo < 0 && directory_->LastError() == kNoSpace) {
        lastError_ = kNoSpace;
        DoDiskFull();
    }
    return itemNo;
}

int32_t TVSingleFileSystem::FileOpen(std::string_view path, uint16_t mode, std::string_view password,
                                     std::string_view hintQuestion, std::string_view hintAnswer)
{
    // A private copy, because the password handler may rewrite it and it is wiped once used.
    std::string text(password);
    if (mode == kModeCreate) {
        FileCreate(path, password, hintQuestion, hintAnswer);
    } else if (FileExists(path) && !directory_->CheckItemPassword(path, text)) {
        bool opened = false;
        // The handler gets its last attempt back in text and is asked again until the password
        // fits. Only cancel ends the loop otherwise, and AskPassword sets it when there is no
        // handler.
        for (bool cancel = false; !opened && !cancel;) {
            AskPassword(std::string(path), text, cancel);
            opened = !cancel && directory_->CheckItemPassword(path, text);
        }
        if (!opened) {
            SecureZero(text.data(), text.size());
            return -1;
        }
    }
    THandle handle{};
    // The key must be taken over before text is wiped; PageKeyOf later reads it from the handle.
    const int32_t itemNo = directory_->OpenItem(path, text, handle.key);
    SecureZero(text.data(), text.size());
    if (itemNo < 0)
        return itemNo;
    handle.itemNo = itemNo;
    handle.mode = mode;
    // Counting starts from -1, so the first handle is 0. Numbers of closed handles are not reused,
    // and a stale one is therefore found unknown.
    const int32_t number = ++lastHandle_;
    handles_.emplace(number, std::move(handle));
    return number;
}

void TVSingleFileSystem::FileClose(int32_t handle)
{
    const auto found = handles_.find(handle);
    if (found == handles_.end())
        return;
    // The directory counts open files and DeleteFile relies on that count, so each handle must be
    // given back here. The item number is read before the entry holding it is erased.
    directory_->CloseItem(found->second.itemNo);
    handles_.erase(found);
}

int64_t TVSingleFileSystem::FileSize(int32_t handle) const
{
    const THandle* open = HandleOf(handle);
    return open == nullptr ? -1 : directory_->Item(open->itemNo).Size;
}

int64_t TVSingleFileSystem::FileRead(int32_t handle, void* buffer, int64_t count)
{
    lastError_ = 0;
    THandle* open = HandleOf(handle);
    if (open == nullptr)
        return 0;
    const TDIRItem& item = directory_->Item(open->itemNo);
    int64_t wanted = count;
    // Reading stops at the end of the file: with size 100 and position 90, a request for 50 bytes
    // becomes 10. At or past the end nothing is left and 0 is returned.
    if (open->position + count > item.Size)
        wanted = item.Size - open->position;
    if (wanted <= 0)
        return 0;
    TMappedFile file{item.FirstMapPageNo, item.Size};
    std::vector<int32_t> pageList;
    pageMaps_->GetFilePages(file, false, open->position, wanted, pageList);
    if (pageList.empty())
        throw ELegacyError("TVSingleFileSystem.FileRead - no pages were found by UFM.");
    const int64_t payload = pages_->PageDataSize();
    auto* out = static_cast<uint8_t*>(buffer);
    int64_t done = 0;
    TPageHeader page;
    pages_->NewPageBuffer(page);
    for (size_t i = 0; i < pageList.size() && done < wanted; ++i) {
        // Only the first page can start in the middle. With a payload of 4000, position 9000 and
        // 5000 bytes wanted, the first page gives 3000 bytes from offset 1000 and the second gives
        // 2000 from offset 0.
        const int64_t offset = i == 0 ? open->position % payload : 0;
        const int64_t amount = std::min(wanted - done, payload - offset);
        if (!pages_->ReadPage(page, pageList[i], -1, PageKeyOf(*open))) {
            lastError_ = pages_->LastError();
            break;
        }
        std::memcpy(out + done, page.Data.data() + offset, static_cast<size_t>(amount));
        done += amount;
    }
    // Moved only after the loop, because the first page's offset is computed from the old
    // position. After a page failure it advances by the bytes really copied.
    open->position += done;
    return done;
}

int64_t TVSingleFileSystem::FileWrite(int32_t handle, const void* buffer, int64_t count)
{
    lastError_ = 0;
    THandle* open = HandleOf(handle);
    if (count <= 0 || open == nullptr)
        return 0;
    // A working copy: the directory sees the new first map page, size and time only through
    // WriteItem, after the data pages have been dealt with.
    TDIRItem item = directory_->Item(open->itemNo);
    TMappedFile file{item.FirstMapPageNo, item.Size};
    std::vector<int32_t> pageList;
    // Pages for the whole range are obtained before any data is written. On failure the position
    // and the directory item stay as they were.
    if (!pageMaps_->GetFilePages(file, true, open->position, count, pageList)) {
        if (pageMaps_->LastError() == kNoSpace)
            DoDiskFull();
        lastError_ = pageMaps_->LastError();
        return 0;
    }
    item.FirstMapPageNo = file.FirstMapPageNo;
    const int64_t payload = pages_->PageDataSize();
    const auto* in = static_cast<const uint8_t*>(buffer);
    int64_t done = 0;
    TPageHeader page;
    for (size_t i = 0; i < pageList.size() && done < count; ++i) {
        const int64_t offset = i == 0 ? open->position % payload : 0;
        const int64_t amount = std::min(count - done, payload - offset);
        pages_->NewPageBuffer(page);
        // A page covered only in part is read first so its other bytes survive. With a payload of
        // 4000, writing 6000 bytes at position 3000 reads the first and third pages, while the
        // second is overwritten whole.
        if ((offset > 0 || amount < payload) && !pages_->ReadPage(page, pageList[i], -1, PageKeyOf(*open))) {
            lastError_ = pages_->LastError();
            break;
        }
        std::memcpy(page.Data.data() + offset, in + done, static_cast<size_t>(amount));
        page.PageKind = pkUserData;
        page.CipherKind = CipherOf(*open);
        page.ChecksumKind = 0;
        if (!pages_->WritePage(page, pageList[i], -1, PageKeyOf(*open))) {
            lastError_ = pages_->LastError();
            break;
        }
        done += amount;
    }
    open->position += done;
    // The maximum keeps a write inside the file from shrinking it: 20 bytes written at position 10
    // of a 100-byte file leave the size at 100.
    item.Size = std::max({item.Size, file.Size, open->position});
    item.LastWriteTime = NowFileTime();
    directory_->WriteItem(open->itemNo, item);
    return done;
}

// With size 100, origin 2 and offset -10 give position 90. An origin other than 0, 1 or 2 leaves
// the position alone and returns it.
int64_t TVSingleFileSystem::FileSeek(int32_t handle, int64_t offset, int origin)
{
    THandle* open = HandleOf(handle);
    if (open == nullptr)
        return 0;
    if (origin == 0)
        open->position = offset;
    else if (origin == 1)
        open->position += offset;
    else if (origin == 2)
        open->position = directory_->Item(open->itemNo).Size + offset;
    return open->position;
}

// The page map is resized first, then the tail of the new last page is cleared, and only then does
// the directory item get the new size. On success the position moves to the new end of the file.
int64_t TVSingleFileSystem::FileSetSize(int32_t handle, int64_t newSize)
{
    THandle* open = HandleOf(handle);
    if (open == nullptr)
        return -6;
    TDIRItem item = directory_->Item(open->itemNo);
    TMappedFile file{item.FirstMapPageNo, item.Size};
    if (newSize < 0 || !pageMaps_->SetFileSize(file, true, newSize)) {
        if (pageMaps_->LastError() == kNoSpace)
            DoDiskFull();
        lastError_ = newSize < 0 ? -1 : pageMaps_->LastError();
        return lastError_;
    }
    item.FirstMapPageNo = file.FirstMapPageNo;
    // Bytes cut off inside the new last page are cleared, so that growing
    // the file again shows zeros and not what was cut.
    const int64_t payload = pages_->PageDataSize();
    // Cutting 10000 bytes to 5000 with a payload of 4000 leaves 1000 bytes in the last page, so
    // the rest of it is cleared. A cut to 8000 ends on a page border and needs nothing.
    if (newSize < item.Size && newSize % payload != 0) {
        std::vector<int32_t> last;
        file.Size = newSize;
        // The last kept byte, newSize - 1, leads to the page to clear. The remainder test above
        // rules out size 0, so this offset is not negative.
        pageMaps_->GetFilePages(file, false, newSize - 1, 1, last);
        TPageHeader page;
        pages_->NewPageBuffer(page);
        if (last.empty() || !pages_->ReadPage(page, last[0], -1, PageKeyOf(*open))) {
            lastError_ = last.empty() ? -1 : pages_->LastError();
            return lastError_;
        }
        std::fill(page.Data.begin() + newSize % payload, page.Data.end(), 0);
        page.CipherKind = CipherOf(*open);
        if (!pages_->WritePage(page, last[0], -1, PageKeyOf(*open))) {
            lastError_ = pages_->LastError();
            return lastError_;
        }
    }
    item.Size = newSize;
    item.LastWriteTime = NowFileTime();
    directory_->WriteItem(open->itemNo, item);
    open->position = newSize;
    return newSize;
}

// The file's size is cut to 0 in the page map, then its directory item is rewritten in place and
// marked Deleted. An open file is refused, since its handles still refer to the item by number.
bool TVSingleFileSystem::DeleteFile(std::string_view path)
{
    const int32_t itemNo = directory_->FindItem(path);
    if (itemNo < 0 || directory_->OpenCount(itemNo) > 0)
        return false;
    TDIRItem item = directory_->Item(itemNo);
    TMappedFile file{item.FirstMapPageNo, item.Size};
    pageMaps_->SetFileSize(file, false, 0);
    item.Deleted = true;
    item.LastWriteTime = item.LastAccessTime = NowFileTime();
    item.FirstMapPageNo = file.FirstMapPageNo;
    item.Size = 0;
    directory_->WriteItem(itemNo, item);
    return true;
}

bool TVSingleFileSystem::RenameFile(std::string_view oldPath, std::string_view newPath)
{
    return directory_->RenameItem(oldPath, newPath);
}

bool TVSingleFileSystem::FileExists(std::string_view path) const { return directory_->FindItem(path) >= 0; }

int TVSingleFileSystem::FindFirst(std::string_view mask, uint32_t attributes, TVSFSSearchRec& rec)
{
    return directory_->FindFirst(mask, attributes, rec);
}

int TVSingleFileSystem::FindNext(TVSFSSearchRec& rec) { return directory_->FindNext(rec); }

void TVSingleFileSystem::FindClose(TVSFSSearchRec& rec) { directory_->FindClose(rec); }

void TVSingleFileSystem::AskPassword(const std::string& fileName, std::string& password, bool& cancel)
{
    if (OnPassword)
        OnPassword(fileName, password, cancel);
    else
        cancel = true;
}

// The handler is only told; nothing is retried afterwards, and the caller still reports kNoSpace.
void TVSingleFileSystem::DoDiskFull()
{
    if (OnDiskFull)
        OnDiskFull();
}

}  // namespace ruv::legacy
