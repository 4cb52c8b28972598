// The zip archives of zip_archive.h on libzip. libzip writes everything in
// zip_close(); files are read there through a source of our own, which tells
// the caller how far a file has got and lets it stop the run.
#include "platform/zip/zip_archive.h"


#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <system_error>

// libzip's handle is named like our namespace, so its header is read inside
// a namespace of its own (the C headers it pulls in come first).
#include <inttypes.h>
#include <stdio.h>
#include <sys/types.h>
#include <time.h>
namespace libzip {
#include <zip.h>
}

namespace zip {
using namespace libzip;
namespace {

// Reads errno, so it has to be called before anything else can overwrite the failure it describes.
std::string systemMessage(const std::string& what, const std::filesystem::path& path)
{
    return what + " " + path.string() + ": " + std::strerror(errno);
}

std::string damagedMessage(const std::filesystem::path& path)
{
    return "The archive " + path.string() + " is damaged or is no zip file.";
}

// Opens the archive at path for reading; throws TZipError when it is none.
zip_t* openForReading(const std::filesystem::path& path)
{
    // The handle returned belongs to the caller, who has to end it with zip_discard() on every
    // path, as nothing here closes it by itself.
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &error);
    if (archive)
        return archive;
    if (error == ZIP_ER_OPEN || error == ZIP_ER_READ) {
        // An errno of 0 would make the message end in a text for success, so ENOENT takes its
        // place.
        errno = errno ? errno : ENOENT;
        throw TZipError(systemMessage("Cannot read", path));
    }
    throw TZipError(damagedMessage(path));
}

std::string libzipMessage(zip_t* archive)
{
    // The text belongs to the archive's error state, so it is copied into a string; callers need
    // it before they discard the archive.
    const char* text = zip_error_strerror(zip_get_error(archive));
    return text ? text : "unknown error";
}

// A source's answer to ZIP_SOURCE_STAT: its size, and its time when known.
zip_int64_t statAnswer(void* data, zip_uint64_t length, zip_error_t* error, uint64_t size, int64_t modified)
{
    // The macro checks that libzip's buffer can hold the structure; if not, it sets the error and
    // gives null.
    zip_stat_t* info = ZIP_SOURCE_GET_ARGS(zip_stat_t, data, length, error);
    if (!info)
        return -1;
    // This clears the valid mask. libzip looks only at fields whose bit is set, so size and time
    // count through the flags added below.
    zip_stat_init(info);
    info->size = size;
    info->valid |= ZIP_STAT_SIZE;
    // A negative time means unknown and leaves the field unflagged, which is how Output answers.
    if (modified >= 0) {
        info->mtime = time_t(modified);
        info->valid |= ZIP_STAT_MTIME;
    }
    // libzip expects the number of bytes filled in as the answer to this command, not 0.
    return sizeof(*info);
}

// The permissions a new file gets under the current umask.
mode_t usualMode(mode_t wanted)
{
    // umask() gives the current mask only by setting another, so it is put back at once. With a
    // mask of 022, 0666 becomes 0644 and 0777 becomes 0755.
    const mode_t mask = umask(0);
    umask(mask);
    return wanted & ~mask;
}

}  // namespace

// One file read for libzip: its bytes, the caller's progress and the
// writer's cancel flag.
struct TZipWriter::Source {
    // Used when archive is null; otherwise archive, index and password say what to read.
    std::filesystem::path path;
    FILE* file = nullptr;
    // Or an entry of another archive, read deciphered.
    zip_t* archive = nullptr;
    zip_uint64_t index = 0;
    // Borrowed from the writer's password_, which has to outlive zip_close().
    const char* password = nullptr;
    zip_file_t* entry = nullptr;
    // The size of the content as read here, so for an entry of another archive its uncompressed
    // size.
    uint64_t size = 0;
    int64_t modified = 0;
    // Bytes read since the last open; counted for plain files, not for archive entries.
    uint64_t done = 0;
    TZipProgress progress;
    // Points at the writer's cancelled_, so a stop noticed in one file ends the whole run.
    bool* cancelled = nullptr;
    zip_error_t error {};

    // Closes what an aborted run left open. An entry still open belongs to another archive, so
    // that archive must outlive this object.
    ~Source()
    {
        if (file)
            std::fclose(file);
        if (entry)
            zip_fclose(entry);
        zip_error_fini(&error);
    }

    // Hands the bytes read so far to the caller. An answer of false sets the writer's flag and a
    // libzip error, so zip_close() fails and Commit() can tell a stop from a real failure. Without
    // a progress function the run goes on.
    bool report()
    {
        if (progress && !progress(done)) {
            *cancelled = true;
            zip_error_set(&error, ZIP_ER_CANCELLED, 0);
            return false;
        }
        return true;
    }

    // libzip drives this through command codes, mostly during zip_close(). On failure a branch
    // stores the cause in error and returns -1; libzip then fetches the cause with
    // ZIP_SOURCE_ERROR.
    static zip_int64_t Call(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* self = static_cast<Source*>(state);
        switch (command) {
        case ZIP_SOURCE_OPEN:
            if (self->archive) {
                // With flags 0 the entry is read deciphered and uncompressed, so the new archive
                // compresses and enciphers it afresh.
                self->entry = zip_fopen_index_encrypted(self->archive, self->index, 0, self->password);
                if (!self->entry) {
                    // The failure is recorded in the other archive, so its code is carried over to
                    // this source, the only place where libzip will ask for it.
                    zip_error_set(&self->error, zip_error_code_zip(zip_get_error(self->archive)), 0);
                    return -1;
                }
                return 0;
            }
            self->file = std::fopen(self->path.c_str(), "rb");
            if (!self->file) {
                zip_error_set(&self->error, ZIP_ER_OPEN, errno);
                return -1;
            }
            // Starting from 0 keeps the count right if the source is opened again. The report of 0
            // lets the caller stop before the first byte, and gives an empty file its one report.
            self->done = 0;
            return self->report() ? 0 : -1;
        case ZIP_SOURCE_READ: {
            if (self->entry) {
                const zip_int64_t got = zip_fread(self->entry, data, length);
                if (got < 0)
                    zip_error_set(&self->error, ZIP_ER_READ, 0);
                return got;
            }
            const size_t got = std::fread(data, 1, size_t(length), self->file);
            // A short count is normal at the end of the file; only the stream's error flag makes
            // it a failure.
            if (got < length && std::ferror(self->file)) {
                zip_error_set(&self->error, ZIP_ER_READ, errno);
                return -1;
            }
            self->done += got;
            // The read that finds the end returns 0 and is not reported: a file of 100 bytes read
            // in one go reports 0 and then 100.
            if (got && !self->report())
                return -1;
            return zip_int64_t(got);
        }
        case ZIP_SOURCE_CLOSE:
            if (self->file)
                std::fclose(self->file);
            // Set to null so the destructor does not close it a second time and a later open
            // starts afresh.
            self->file = nullptr;
            if (self->entry)
                zip_fclose(self->entry);
            self->entry = nullptr;
            return 0;
        case ZIP_SOURCE_STAT:
            return statAnswer(data, length, &self->error, self->size, self->modified);
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error, data, length);
        case ZIP_SOURCE_FREE:
            // Once zip_source_function() has succeeded libzip owns the object, and this is where
            // it ends; the writer must not delete it after that.
            delete self;
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            // The list tells libzip what it may ask for, closed by -1. Seeking is not in it, so
            // the data is read from front to back.
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
        default:
            zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

// The file libzip writes the archive into. The prefix goes first and the
// write offsets count from the start of the file, so the offsets inside the
// archive are right for the whole file and zip tools read it as it stands.
struct TZipWriter::Output {
    std::filesystem::path path;
    std::string prefix;
    // Open from ZIP_SOURCE_BEGIN_WRITE until the commit or the rollback.
    FILE* file = nullptr;
    // Set after a commit that reached the disk. Commit() reads it together with removed to learn
    // whether libzip produced a file at all.
    bool written = false;
    bool removed = false;
    zip_error_t error {};

    Output() { zip_error_init(&error); }
    ~Output()
    {
        if (file)
            std::fclose(file);
        zip_error_fini(&error);
    }

    // Pairs the libzip code with the current errno and gives the -1 that the callback returns, so
    // a branch can fail in one statement.
    zip_int64_t failed(int code)
    {
        zip_error_set(&error, code, errno);
        return -1;
    }

    static zip_int64_t Call(void* state, void* data, zip_uint64_t length, zip_source_cmd_t command)
    {
        auto* self = static_cast<Output*>(state);
        switch (command) {
        // Reading, telling and seeking answer 0, so the existing content looks like an empty file.
        case ZIP_SOURCE_OPEN:  // a new archive: nothing to read
        case ZIP_SOURCE_CLOSE:
        case ZIP_SOURCE_READ:
        case ZIP_SOURCE_TELL:
            return 0;
        case ZIP_SOURCE_SEEK:
            return 0;
        case ZIP_SOURCE_ACCEPT_EMPTY:
            // Lets libzip accept the empty source as an archive without entries instead of
            // refusing it as no zip file.
            return 1;
        case ZIP_SOURCE_STAT:
            return statAnswer(data, length, &self->error, 0, -1);
        case ZIP_SOURCE_BEGIN_WRITE:
            // Empties the file that the constructor reserved. With a prefix of 1000 bytes written
            // first, the first entry starts at offset 1000.
            self->file = std::fopen(self->path.c_str(), "w+b");
            if (!self->file)
                return self->failed(ZIP_ER_OPEN);
            if (!self->prefix.empty()
                && std::fwrite(self->prefix.data(), 1, self->prefix.size(), self->file) != self->prefix.size())
                return self->failed(ZIP_ER_WRITE);
            return 0;
        case ZIP_SOURCE_WRITE:
            // Anything short of the full length, as on a full disk, counts as a failure.
            if (std::fwrite(data, 1, size_t(length), self->file) != length)
                return self->failed(ZIP_ER_WRITE);
            return zip_int64_t(length);
        case ZIP_SOURCE_TELL_WRITE: {
            // The position includes the prefix; libzip builds the offsets in the directory from
            // these answers.
            const off_t at = ftello(self->file);
            return at < 0 ? self->failed(ZIP_ER_TELL) : zip_int64_t(at);
        }
        case ZIP_SOURCE_SEEK_WRITE: {
            zip_source_args_seek_t* seek = ZIP_SOURCE_GET_ARGS(zip_source_args_seek_t, data, length, &self->error);
            if (!seek)
                return -1;
            // Seeks from the start land behind the prefix' first byte as
            // libzip counts them: from the start of the file.
            if (fseeko(self->file, off_t(seek->offset), seek->whence) != 0)
                return self->failed(ZIP_ER_SEEK);
            return 0;
        }
        case ZIP_SOURCE_COMMIT_WRITE: {
            // The data is forced to disk before success is reported. The file is closed in either
            // case and the pointer cleared, so no later branch or the destructor closes it again.
            const bool ok = std::fflush(self->file) == 0 && fsync(fileno(self->file)) == 0;
            std::fclose(self->file);
            self->file = nullptr;
            if (!ok)
                return self->failed(ZIP_ER_WRITE);
            self->written = true;
            return 0;
        }
        case ZIP_SOURCE_ROLLBACK_WRITE:
            if (self->file)
                std::fclose(self->file);
            // Only the handle goes here; the unfinished file stays until Abandon() removes it.
            self->file = nullptr;
            return 0;
        case ZIP_SOURCE_REMOVE:
            // Nothing is deleted; the flag makes Commit() write the empty archive itself.
            self->removed = true;
            return 0;
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&self->error, data, length);
        case ZIP_SOURCE_FREE:  // the writer owns it
            // Commit() still reads written and removed after zip_close() has freed the source, so
            // the object has to live on.
            return 0;
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(
                ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL, ZIP_SOURCE_SUPPORTS, ZIP_SOURCE_ACCEPT_EMPTY, ZIP_SOURCE_BEGIN_WRITE,
                ZIP_SOURCE_WRITE, ZIP_SOURCE_COMMIT_WRITE, ZIP_SOURCE_ROLLBACK_WRITE, ZIP_SOURCE_SEEK_WRITE,
                ZIP_SOURCE_TELL_WRITE, ZIP_SOURCE_REMOVE, -1);
        default:
            zip_error_set(&self->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
        }
    }
};

// Checks byte sequences from lead to lead; an empty text counts as valid. nameFlags() and
// AddDirectory() choose the name's encoding flag by the result.
bool IsValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        // The high bits of the lead byte give the length of the sequence; 0 marks a byte that
        // cannot begin one, such as a stray continuation byte.
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // Also refuses a sequence cut off by the end of the text, which keeps the loop below
        // within bounds. Leads 0xC0 and 0xC1 could only spell ASCII in two bytes.
        if (!length || i + length > text.size() || (length == 2 && lead < 0xC2))
            return false;
        // The shifted mask keeps the payload bits of the lead: 0x1F, 0x0F and 0x07 for lengths 2,
        // 3 and 4. For E2 82 AC the code goes 0x2, 0x82, 0x20AC.
        uint32_t code = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (next & 0x3F);
        }
        // Refuses longer spellings than needed, surrogates and codes past 0x10FFFF. E0 80 AF, for
        // one, yields 0x2F, which is below 0x800.
        if ((length == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) || (length == 4 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
        i += length;
    }
    return true;
}

bool IsStoredSuffix(const std::string& fileName)
{
    // Formats that are compressed already, where deflating again would gain little. Entries are in
    // lower case because the suffix is lowered before the comparison.
    static const char* const kSuffixes[] = {"gif", "png", "z",   "zip", "zoo", "arc", "lzh", "arj", "taz",
                                            "tgz", "lha", "rar", "ace", "cab", "gz",  "gzip", "jar"};
    const size_t dot = fileName.rfind('.');
    const size_t slash = fileName.rfind('/');
    // A dot before the last slash belongs to a directory: "old.zip/readme" has no suffix. Of
    // "a.tar.gz" only "gz" counts.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return false;
    std::string suffix = fileName.substr(dot + 1);
    // The lambda takes an unsigned char because tolower() is undefined for negative values, which
    // a plain char may hold for bytes above 0x7F.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return std::any_of(std::begin(kSuffixes), std::end(kSuffixes), [&](const char* s) { return suffix == s; });
}

std::vector<TZipDirectoryEntry> ReadZipDirectory(const std::filesystem::path& path)
{
    zip_t* archive = openForReading(path);
    std::vector<TZipDirectoryEntry> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t index = 0; index < count; ++index) {
        zip_stat_t info;
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        // The raw flag yields the name's bytes as stored, without conversion. CopyEntry() compares
        // names read in the same way, so the two have to keep using the same flag.
        if (zip_stat_index(archive, zip_uint64_t(index), ZIP_FL_ENC_RAW, &info) != 0 || !info.name
            || zip_file_get_external_attributes(archive, zip_uint64_t(index), 0, &system, &attributes) != 0) {
            // The handle has no owner that would close it when the exception leaves.
            zip_discard(archive);
            throw TZipError(damagedMessage(path));
        }
        TZipDirectoryEntry entry;
        entry.name = info.name;
        // The position in the archive's directory, by which CopyEntry() finds the entry again.
        entry.index = zip_uint64_t(index);
        entry.method = uint16_t(info.comp_method);
        entry.encryption = info.encryption_method;
        entry.crc = info.crc;
        entry.compressedSize = info.comp_size;
        entry.size = info.size;
        entry.modified = info.mtime;
        entry.externalAttributes = attributes;
        entries.push_back(std::move(entry));
    }
    zip_discard(archive);
    return entries;
}

// Sets up a temporary file beside the target and an archive that writes into it; the target stays
// as it is until Commit() renames over it. A constructor that throws gets no destructor call, so
// each failure here cleans up for itself.
TZipWriter::TZipWriter(const std::filesystem::path& target, std::string_view prefix, std::string_view password)
    : target_(target), prefix_(prefix)
{
    // Without a password password_ stays empty, which the other methods take as "do not encipher".
    if (!password.empty()) {
        // libzip takes the password as a C string.
        password_.Reset(password.size() + 1);
        std::memcpy(password_.data(), password.data(), password.size());
        password_[password.size()] = 0;
    }
    // The same directory means the same file system, which rename() needs. For "/a/out.zip" the
    // pattern is "/a/.out.zip.XXXXXX", whose last six characters mkstemp() replaces in place.
    std::string pattern = (target.parent_path() / ("." + target.filename().string() + ".XXXXXX")).string();
    const int descriptor = mkstemp(pattern.data());
    if (descriptor < 0)
        throw TZipError(systemMessage("Cannot write", target.parent_path()));
    ::close(descriptor);
    temporary_ = pattern;
    auto* file = new Output;
    file->path = temporary_;
    file->prefix = prefix_;
    zip_error_t reason;
    zip_error_init(&reason);
    zip_source_t* output = zip_source_function_create(&Output::Call, file, &reason);
    // On success the archive takes over the source, while the Output object behind it stays with
    // the writer.
    if (output)
        archive_ = zip_open_from_source(output, ZIP_CREATE | ZIP_TRUNCATE, &reason);
    // The source goes before the object its callback uses, and the object has to be deleted here
    // because ZIP_SOURCE_FREE does not do it.
    if (!archive_) {
        if (output)
            zip_source_free(output);
        delete file;
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        temporary_.clear();
        // Copied first, since the text belongs to reason, which the next line releases.
        const std::string text = zip_error_strerror(&reason);
        zip_error_fini(&reason);
        throw TZipError("Cannot write " + target.string() + ": " + text);
    }
    zip_error_fini(&reason);
    output_ = file;
    // libzip polls this during zip_close(), and a nonzero answer stops it. It holds the address of
    // cancelled_, so the member must stay in place while the archive is open.
    zip_register_cancel_callback_with_state(
        archive_, [](zip_t*, void* state) { return *static_cast<bool*>(state) ? 1 : 0; }, nullptr, &cancelled_);
}

TZipWriter::~TZipWriter()
{
    // Without a successful Commit() this drops the unfinished archive; after one there is nothing
    // left to undo.
    Abandon();
}

// Can be called repeatedly, since each pointer, list and path is cleared once dealt with. The
// order counts: discarding the archive frees sources that still use output_ and the archives in
// sources_, so those go afterwards.
void TZipWriter::Abandon() noexcept
{
    if (archive_) {
        zip_discard(archive_);
        archive_ = nullptr;
    }
    delete output_;
    output_ = nullptr;
    for (libzip::zip* source : sources_)
        zip_discard(source);
    sources_.clear();
    sourcePaths_.clear();
    // A path here means the file has not been renamed to the target yet. Failure to remove it is
    // ignored because nothing may be thrown.
    if (!temporary_.empty()) {
        std::error_code ignored;
        std::filesystem::remove(temporary_, ignored);
        temporary_.clear();
    }
}

// Does not return. With archive_ null it throws the "closed" message, which is what the checks at
// the start of the public methods rely on; otherwise it needs the archive still open to read
// libzip's reason.
void TZipWriter::fail(const std::string& what)
{
    if (!archive_)
        throw TZipError("The archive " + target_.string() + " is closed.");
    throw TZipError(what + " " + target_.string() + ": " + libzipMessage(archive_));
}

// The common end of adding a directory, a file or bytes: checks the index libzip gave, then sets
// method, time, attributes and encryption on the entry.
void TZipWriter::added(int64_t index, const std::string& name, bool store, int64_t modified, uint32_t attributes)
{
    if (index < 0)
        fail("Cannot add " + name + " to");
    const auto at = zip_uint64_t(index);
    // The trailing slash marks a directory, which has no content and so is stored and left
    // unenciphered even with a password.
    const bool directory = !name.empty() && name.back() == '/';
    if (zip_set_file_compression(archive_, at, store || directory ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0) != 0
        || zip_file_set_mtime(archive_, at, time_t(modified), 0) != 0
        || zip_file_set_external_attributes(archive_, at, 0, ZIP_OPSYS_UNIX, attributes) != 0
        || (!directory && !password_.empty()
            && zip_file_set_encryption(archive_, at, ZIP_EM_AES_256, reinterpret_cast<const char*>(password_.data()))
                   != 0))
        fail("Cannot add " + name + " to");
    // Reached only when all settings took, so a failed entry is not counted.
    ++entries_;
}

namespace {

// Names that are UTF-8 are flagged so; others are kept as their bytes.
zip_flags_t nameFlags(const std::string& name)
{
    // With the overwrite flag a second entry of the same name replaces the first instead of
    // failing.
    return ZIP_FL_OVERWRITE | (IsValidUtf8(name) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW);
}

}  // namespace

void TZipWriter::AddDirectory(const std::string& name, int64_t modified, uint32_t mode)
{
    if (!archive_)
        fail("Cannot write");
    const zip_int64_t index = zip_dir_add(archive_, name.c_str(), IsValidUtf8(name) ? ZIP_FL_ENC_UTF_8 : ZIP_FL_ENC_RAW);
    // The slash is added for added(), which knows a directory by it. The Unix mode goes into the
    // upper 16 bits: 0755 becomes 040755 there.
    added(index, name + "/", true, modified, (((mode & 07777) | S_IFDIR) << 16) | 0x10);
}

// Only registers the file; its content is read in Commit(), so it has to stay in place until then.
void TZipWriter::AddFile(const std::string& name, const std::filesystem::path& source, bool store,
                         const TZipProgress& progress)
{
    if (!archive_)
        fail("Cannot write");
    struct stat info {};
    // Tested now so that an unreadable file is reported by name when it is added, not as a failure
    // of the whole archive at the end.
    if (stat(source.c_str(), &info) != 0 || access(source.c_str(), R_OK) != 0)
        throw TZipError(systemMessage("Cannot read", source));
    auto* state = new Source;
    state->path = source;
    state->size = uint64_t(info.st_size);
    state->modified = info.st_mtime;
    state->progress = progress;
    state->cancelled = &cancelled_;
    zip_error_init(&state->error);
    // From success on libzip deletes state through ZIP_SOURCE_FREE; only when this fails is it
    // still ours.
    zip_source_t* data = zip_source_function(archive_, &Source::Call, state);
    if (!data) {
        delete state;
        fail("Cannot add " + name + " to");
    }
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), data, nameFlags(name));
    // zip_file_add() takes the source over only when it succeeds. After the release added() throws
    // because of the negative index.
    if (index < 0)
        zip_source_free(data);
    added(index, name, store, info.st_mtime, (((uint32_t(info.st_mode) & 07777) | S_IFREG) << 16));
}

void TZipWriter::AddBytes(const std::string& name, std::string_view bytes, int64_t modified, bool store)
{
    if (!archive_)
        fail("Cannot write");
    // An empty entry gets no buffer: the source would not free one of no length.
    void* copy = nullptr;
    if (!bytes.empty()) {
        // The caller's view may be gone by the time Commit() reads it, hence the copy. It comes
        // from malloc() because libzip releases it with free().
        copy = std::malloc(bytes.size());
        if (!copy)
            throw TZipError("Out of memory for " + name + ".");
        std::memcpy(copy, bytes.data(), bytes.size());
    }
    // The last argument hands the buffer to libzip; if the call fails the buffer is still ours.
    zip_source_t* data = zip_source_buffer(archive_, copy, bytes.size(), copy ? 1 : 0);
    if (!data) {
        std::free(copy);
        fail("Cannot add " + name + " to");
    }
    const zip_int64_t index = zip_file_add(archive_, name.c_str(), data, nameFlags(name));
    if (index < 0)
        zip_source_free(data);
    added(index, name, store, modified, (0644u | S_IFREG) << 16);
}

void TZipWriter::CopyEntry(const std::filesystem::path& from, const TZipDirectoryEntry& entry)
{
    if (!archive_)
        fail("Cannot write");
    zip_t* source = nullptr;
    // Archives are matched by the path as given and opened once for all their entries. They stay
    // open in sources_ because the copied data is read from them in zip_close().
    for (size_t i = 0; i < sourcePaths_.size(); ++i)
        if (sourcePaths_[i] == from)
            source = sources_[i];
    if (!source) {
        source = openForReading(from);
        sources_.push_back(source);
        sourcePaths_.push_back(from);
    }
    // An enciphered entry is read with the password and enciphered again.
    const bool enciphered = entry.encryption != ZIP_EM_NONE;
    if (enciphered && password_.empty())
        throw TZipError("The archive " + from.string() + " holds files with a password: give it to update the archive.");
    zip_stat_t info;
    // The entry was listed earlier, so index and name are checked against the archive as it is
    // now; a mismatch would copy some other file under this name.
    if (zip_stat_index(source, entry.index, ZIP_FL_ENC_RAW, &info) != 0 || !info.name || entry.name != info.name)
        throw TZipError(damagedMessage(from));
    // The whole entry, its data still compressed; libzip cannot carry
    // enciphered data over as it is, so that is deciphered and goes in anew.
    zip_source_t* data = nullptr;
    if (enciphered) {
        auto* state = new Source;
        state->archive = source;
        state->index = entry.index;
        state->password = reinterpret_cast<const char*>(password_.data());
        // The entry is read uncompressed, so this is its full size, not compressedSize. No
        // progress function is set, so copying is not reported.
        state->size = entry.size;
        state->modified = entry.modified;
        state->cancelled = &cancelled_;
        zip_error_init(&state->error);
        data = zip_source_function(archive_, &Source::Call, state);
        if (!data)
            delete state;
    } else {
        // Start 0 and length -1 take the entry from its beginning to its end.
        data = zip_source_zip(archive_, source, entry.index, 0, 0, -1);
    }
    if (!data)
        fail("Cannot copy " + entry.name + " into");
    const zip_int64_t index = zip_file_add(archive_, entry.name.c_str(), data, nameFlags(entry.name));
    if (index < 0) {
        zip_source_free(data);
        fail("Cannot copy " + entry.name + " into");
    }
    const auto at = zip_uint64_t(index);
    // Time and attributes carry over for both kinds. Method and encryption are set only on an
    // enciphered entry: one that was stored stays stored, other methods become deflate, and the
    // encryption method is kept. An unenciphered entry is copied without encryption even if the
    // writer has a password.
    if (zip_file_set_mtime(archive_, at, time_t(entry.modified), 0) != 0
        || zip_file_set_external_attributes(archive_, at, 0, ZIP_OPSYS_UNIX, entry.externalAttributes) != 0
        || (enciphered
            && zip_set_file_compression(archive_, at, entry.method == ZIP_CM_STORE ? ZIP_CM_STORE : ZIP_CM_DEFLATE, 0)
                   != 0)
        || (enciphered
            && zip_file_set_encryption(archive_, at, entry.encryption, reinterpret_cast<const char*>(password_.data()))
                   != 0))
        fail("Cannot copy " + entry.name + " into");
    ++entries_;
}

// Has libzip write the temporary file, then brings it to disk and renames it over the target.
// Until the rename a failure leaves an existing target untouched.
void TZipWriter::Commit()
{
    if (!archive_)
        fail("Cannot write");
    const bool closed = zip_close(archive_) == 0;
    if (!closed) {
        // Taken before Abandon(), which discards the archive holding the text.
        const std::string reason = libzipMessage(archive_);
        Abandon();
        // A stop by the caller also surfaces as a failed close; the flag tells it from a real
        // error.
        if (cancelled_)
            throw TZipCancelled();
        throw TZipError("Cannot write " + target_.string() + ": " + reason);
    }
    // zip_close() has freed the handle. The null keeps Abandon() from discarding it again and
    // makes later calls report a closed archive.
    archive_ = nullptr;
    // Read before the object is deleted on the next line.
    const bool written = output_->written && !output_->removed;
    delete output_;
    output_ = nullptr;
    // Only now, since zip_close() was still reading copied entries from them.
    for (libzip::zip* source : sources_)
        zip_discard(source);
    sources_.clear();
    sourcePaths_.clear();
    const std::filesystem::path finished = temporary_;
    // libzip writes no file for an archive without entries: an empty
    // archive is the prefix and an end record whose directory starts there.
    if (!written) {
        // The end record is 22 bytes: the signature, 12 zeros for disk numbers, entry counts and
        // directory size, four bytes of directory offset and a comment length of 0.
        std::string end("PK\x05\x06", 4);
        end.append(12, '\0');
        const uint32_t at = uint32_t(prefix_.size());
        // Lowest byte first, as zip stores numbers: a prefix of 1000 bytes gives E8 03 00 00.
        for (int shift = 0; shift < 32; shift += 8)
            end.push_back(char((at >> shift) & 0xFF));
        end.append(2, '\0');
        std::ofstream out(finished, std::ios::binary | std::ios::trunc);
        out << prefix_ << end;
        if (!out.flush()) {
            Abandon();
            throw TZipError("Cannot write " + target_.string() + ": the disk may be full.");
        }
    }
    // The archive gets the usual permissions; a self-extracting program may
    // also be run.
    chmod(finished.c_str(), usualMode(prefix_.empty() ? 0666 : 0777));
    // Syncs the file in both cases, including the empty archive written through a stream above.
    // This comes before the rename, so the target's name does not point at data that has yet to
    // reach the disk.
    const int descriptor = ::open(finished.c_str(), O_RDONLY);
    const bool synced = descriptor >= 0 && fsync(descriptor) == 0;
    if (descriptor >= 0)
        ::close(descriptor);
    std::error_code error;
    if (synced)
        std::filesystem::rename(finished, target_, error);
    if (!synced || error) {
        const std::string reason = synced ? error.message() : std::strerror(errno);
        Abandon();
        throw TZipError("Cannot write " + target_.string() + ": " + reason);
    }
    // The file now bears the target's name, so there is no temporary left for Abandon() to remove.
    temporary_.clear();
}

}  // namespace zip
