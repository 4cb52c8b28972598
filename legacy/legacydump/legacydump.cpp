// legacydump: prints what the older engine makes of a file's bytes.
//
//   legacydump crctext FILE          the CRC-32 text of the file's bytes
//   legacydump checksum KIND FILE    the checksum of kind 0 or 1, hexadecimal
//   legacydump header CONTAINER [--password-file F]
//                                    the container header's fields as JSON
//   legacydump files STORE [--password-file F]
//                                    one line "NAME SIZE" per file of a
//                                    container (NAME its path below the root
//                                    with "/") or of a folder (in name order)
//   legacydump cat CONTAINER NAME [--password-file F]
//                                    the user file's bytes
//   legacydump table STORE NAME [--password-file F]
//                                    the table NAME of a folder or a
//                                    container, opened read-only, as JSON
//                                    lines (legacy/table/table_dump.h); the
//                                    password opens the container and the
//                                    table; warnings go to standard error
//   legacydump tables DB [--password-file F]
//                                    the table names of a folder or a
//                                    container, one a line, through a
//                                    database component opened read-only
//   legacydump open DB NAME [--password-file F]
//                                    the result code of opening the table
//                                    through that database (0 open, -1 no
//                                    .dat file, -3 a wrong table password,
//                                    -4 missing or locked files or a refused
//                                    version)
//   legacydump rows DB NAME [--index NAME] [--filter TEXT]
//                  [--locate FIELDS=VALUES[,partial][,nocase]] [--password-file F]
//                                    the table walked from its first record
//                                    to its end through the dataset's field
//                                    objects (in the order of the index): a
//                                    "fielddef" line per field definition
//                                    and a "record" line per row, in the
//                                    form of the table command; with a
//                                    filter only the rows that pass it, with
//                                    --locate only the located row (values
//                                    separated by ";" for several fields)
//   legacydump copy SRC DST [--password-file F]
//                                    every table of the database SRC made in
//                                    the new folder DST with the same field
//                                    and index definitions (table creation),
//                                    and every record (BLOBs included) added
//                                    through the data manager
//   legacydump apply DB NAME SCRIPT.json [--password-file F]
//                                    runs the script's steps on the table
//                                    through the dataset (the database
//                                    opened for writing): a JSON array of
//                                    {"insert": {FIELD: VALUE, ...}},
//                                    {"edit": {"where": {FIELD: VALUE, ...},
//                                    "set": {...}}} and {"delete": {FIELD:
//                                    VALUE, ...}}; a value is a string, a
//                                    number, true, false, null or {"file":
//                                    PATH} for a BLOB; the error text of a
//                                    failing step is printed as "step N: "
//                                    and the text, and the next step runs
//   legacydump indexdefs DB NAME [--password-file F]
//                                    one JSON line per index definition the
//                                    table's dataset publishes (name,
//                                    fields, descending and case-insensitive
//                                    fields, options)
//
// A password file holds the password's bytes; one line end after them is
// dropped. Exit status: 0 done, 1 usage, an unreadable file, a missing
// table or another failure, 2 a damaged container or table, 3 a wrong
// password.
#include "legacy/container/container_errors.h"
#include "legacy/container/plain_file_systems.h"
#include "legacy/dataset/database.h"
#include "legacy/dataset/table.h"
#include "base/codepage/codepage.h"
#include "legacy/container/single_file_system.h"
#include "legacy/storage/checksums.h"
#include "legacy/storage/cipher_units.h"
#include "legacy/table/data_manager.h"
#include "legacy/table/table_dump.h"

#include <cstdio>
#include <algorithm>
#include <cstring>
#include <sys/stat.h>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace {

// kExitUsage and kExitFailed share the value 1, so a calling script cannot tell a wrong command
// line from a failed run by the status. The texts on standard error make the difference; 2 and 3
// stand apart.
constexpr int kExitUsage = 1;
constexpr int kExitFailed = 1;
constexpr int kExitDamaged = 2;
constexpr int kExitWrongPassword = 3;

// Gives nullopt when the file cannot be opened. An empty file gives an empty string, so callers
// have to test the optional and not the length.
std::optional<std::string> ReadWholeFile(const char* path)
{
    // Binary mode hands over the bytes without line end translation, which the checksums and the
    // password bytes depend on.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Returns the exit status as well as printing, so that a command can end with "return Usage();".
int Usage()
{
    // The text goes to standard error, which keeps standard output free for a command's data.
    std::cerr << "usage: legacydump crctext FILE\n"
                 "       legacydump checksum KIND FILE\n"
                 "       legacydump header CONTAINER [--password-file F]\n"
                 "       legacydump files STORE [--password-file F]\n"
                 "       legacydump cat CONTAINER NAME [--password-file F]\n"
                 "       legacydump table STORE NAME [--password-file F]\n"
                 "       legacydump tables DB [--password-file F]\n"
                 "       legacydump open DB NAME [--password-file F]\n"
                 "       legacydump rows DB NAME [--index NAME] [--filter TEXT]\n"
                 "                      [--locate FIELDS=VALUES[,partial][,nocase]] [--password-file F]\n"
                 "       legacydump indexdefs DB NAME [--password-file F]\n"
                 "       legacydump copy SRC DST [--password-file F]\n"
                 "       legacydump apply DB NAME SCRIPT.json [--password-file F]\n";
    return kExitUsage;
}

int Unreadable(const char* path)
{
    std::cerr << "legacydump: cannot read " << path << "\n";
    return kExitUsage;
}

int CrcText(const char* path)
{
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return Unreadable(path);
    std::cout << ruv::legacy::Crc32Text(bytes->data(), static_cast<int64_t>(bytes->size())) << "\n";
    return 0;
}

// Takes the kind as text and checks it before the file is read, so a wrong kind ends in the usage
// text even if the file is missing too.
int Checksum(const char* kindText, const char* path)
{
    // The whole text is compared, so "01" or "2" is refused. That leaves one digit for the
    // subtraction below: '1' - '0' gives 1.
    if (std::strcmp(kindText, "0") != 0 && std::strcmp(kindText, "1") != 0)
        return Usage();
    const auto bytes = ReadWholeFile(path);
    if (!bytes)
        return Unreadable(path);
    const auto kind = static_cast<uint8_t>(kindText[0] - '0');
    // The cast to an unsigned 32-bit value fits the %x below; a result of -1 would print as
    // ffffffff.
    const auto value =
        static_cast<uint32_t>(ruv::legacy::CalcChecksum(bytes->data(), static_cast<int64_t>(bytes->size()), kind));
    std::printf("%x\n", value);
    return 0;
}

// The container and the password of the command line "CONTAINER
// [--password-file F]" from argv[first] on; false for anything else.
bool ContainerArguments(int argc, char** argv, int first, std::string& container, std::string& password)
{
    // One argument is the container alone, three are the container, the option and its file. With
    // argc 5 and first 2 the difference is 3; a difference of 2 means an option without its value.
    if (argc - first != 1 && argc - first != 3)
        return false;
    container = argv[first];
    if (argc - first == 3) {
        if (std::strcmp(argv[first + 1], "--password-file") != 0)
            return false;
        // An unreadable password file gives false like a malformed command line, so main answers
        // it with the usage text and not with Unreadable.
        const auto bytes = ReadWholeFile(argv[first + 2]);
        if (!bytes)
            return false;
        password = *bytes;
        // The line feed goes first and then the carriage return, because they stand in the order
        // CR LF at the end. "abc\r\n" becomes "abc", while "abc\n\n" keeps one line feed as part
        // of the password. A lone CR at the end is dropped too.
        if (!password.empty() && password.back() == '\n')
            password.pop_back();
        if (!password.empty() && password.back() == '\r')
            password.pop_back();
    }
    return true;
}

// Runs body and turns the container's failures into the exit status.
template <typename Body>
int Guarded(Body body)
{
    // Handlers are tried from top to bottom, so the general one has to stay last; placed earlier
    // it could take over an error that has an exit status of its own.
    try {
        // The body's own result passes through unchanged, so a command can still choose its status
        // without throwing.
        return body();
    } catch (const ruv::legacy::EContainerPassword& e) {
        std::cerr << "legacydump: " << e.what() << "\n";
        return kExitWrongPassword;
    } catch (const ruv::legacy::EContainerDamaged& e) {
        std::cerr << "legacydump: " << e.what() << "\n";
        return kExitDamaged;
    } catch (const std::exception& e) {
        std::cerr << "legacydump: " << e.what() << "\n";
        return kExitFailed;
    }
}

// Runs body on the opened container (read-only).
template <typename Body>
int WithContainer(const std::string& path, const std::string& password, Body body)
{
    // The store is built inside the guarded body, so a failure to open it also becomes an exit
    // status. It is destroyed when the body returns, so nothing taken from the container may be
    // kept after that.
    return Guarded([&] {
        ruv::legacy::TVSFSPlainFileSystem store(path, password, 2, 1, true, false, false);
        return body(store.Container());
    });
}

int Header(const std::string& path, const std::string& password)
{
    return WithContainer(path, password, [](ruv::legacy::TVSingleFileSystem& container) {
        const ruv::legacy::TContainerHeader& header = container.Pages().Header();
        std::printf("{\"signature_ok\": %s, \"version\": %.2f, \"page_size\": %d, \"extent_page_count\": %d, "
                    "\"page_count\": %d, \"dir_item_count\": %d, \"encrypted\": %s}\n",
                    header.SignatureOk() ? "true" : "false", static_cast<double>(header.Version()), header.PageSize(),
                    header.ExtentPageCount(), header.PageCount(), header.DIRItemCount(),
                    header.Encrypted() ? "true" : "false");
        return 0;
    });
}

// The files of a folder through its plain file system, in name order.
int FolderFiles(const std::string& path)
{
    // This path has its own handler instead of Guarded: a std::exception of whatever type ends in
    // status 1, so listing a folder does not report 2 or 3 for one.
    try {
        ruv::legacy::TDiskPlainFileSystem folder(path);
        std::vector<std::string> names = folder.GetFileNames("");
        // Sorting makes the output independent of the order in which the folder hands out its
        // names. The comparison goes by bytes, so "B.dat" comes before "a.dat".
        std::sort(names.begin(), names.end());
        for (const std::string& name : names) {
            // The file is opened just to ask its size. If opening throws, the lines printed so far
            // stay on standard output and the listing ends with status 1.
            ruv::legacy::TAbstractFile* file = folder.OpenFile(name, false, false, true);
            std::printf("%s %lld\n", name.c_str(), static_cast<long long>(file->GetSize()));
            // The file goes back to the folder object that opened it; it is not deleted here.
            folder.CloseFile(file);
        }
        return 0;
    } catch (const std::exception& e) {
        std::cerr << "legacydump: " << e.what() << "\n";
        return kExitFailed;
    }
}

int Files(const std::string& path, const std::string& password)
{
    struct stat info {};
    // Anything that is not an existing directory takes the container route, a missing path
    // included, and the failure is then reported from there. For a folder the password is not
    // used.
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return FolderFiles(path);
    return WithContainer(path, password, [](ruv::legacy::TVSingleFileSystem& container) {
        const ruv::legacy::TDIRManager& directory = container.Directory();
        // The container is listed in the order of its directory items, without the sorting that
        // FolderFiles does.
        for (int32_t n = 0; n < directory.ItemCount(); ++n) {
            const ruv::legacy::TDIRItem& item = directory.Item(n);
            // A deleted item still has its place in the directory and has to be skipped. Folders
            // get no line of their own; they show up in the paths of the files below them.
            if (item.Deleted || item.IsDirectory)
                continue;
            const std::string name = directory.PathOf(n, '/');
            // An empty path is taken as a broken chain of parents. Throwing the damage error lets
            // Guarded turn it into status 2; lines printed before it remain.
            if (name.empty())
                throw ruv::legacy::EContainerDamaged("the directory's parents do not lead to the root");
            std::printf("%s %lld\n", name.c_str(), static_cast<long long>(item.Size));
        }
        return 0;
    });
}

// Asks for a user file's own password on standard error; the text comes
// from standard input.
void AskOnTerminal(const std::string& fileName, std::string& password, bool& cancel)
{
    // The prompt must not go to standard output, where Cat writes the file's bytes.
    std::cerr << "Enter password: (" << fileName << ") ";
    // End of input counts as cancelling. An empty line does not: it is read successfully and gives
    // an empty password.
    cancel = !std::getline(std::cin, password);
}

int Cat(const std::string& path, const std::string& password, const std::string& name)
{
    return WithContainer(path, password, [&](ruv::legacy::TVSingleFileSystem& container) {
        // Set before FileOpen, so that the question can already be asked while the file is being
        // opened.
        container.OnPassword = AskOnTerminal;
        const int32_t handle = container.FileOpen(name, ruv::legacy::kModeReadOnly);
        if (handle < 0) {
            std::cerr << "legacydump: no file " << name << " in the container\n";
            return kExitFailed;
        }
        // The file is copied in pieces of at most 65536 bytes, so its size does not decide the
        // memory used. With full reads, 150000 bytes go out as 65536, 65536 and 18928.
        std::vector<char> buffer(1 << 16);
        for (;;) {
            const int64_t n = container.FileRead(handle, buffer.data(), static_cast<int64_t>(buffer.size()));
            // The error is checked before the count, because a failed read could otherwise pass
            // for the end of the file and give status 0 for a cut-off copy. Pieces written before
            // the error have already gone out.
            if (container.LastError() != 0) {
                std::cerr << "legacydump: page error " << container.LastError() << "\n";
                return kExitDamaged;
            }
            if (n <= 0)
                break;
            std::cout.write(buffer.data(), n);
        }
        container.FileClose(handle);
        std::cout.flush();
        // The stream is tested after the flush, since a write error such as a full disk may show
        // up no earlier. The other commands that write through std::cout end the same way.
        return std::cout ? 0 : kExitFailed;
    });
}

// Works on either kind of store, so folders and containers share the opening and the mapping of
// result codes. The caller keeps the store alive until this returns.
int PrintTable(ruv::legacy::TAbstractPlainFileSystem& store, const std::string& name, const std::string& password)
{
    ruv::legacy::TvelmDataManager table(store, name);
    // The mode, the password and the warning handler are set before OpenTable, so that they are in
    // force while the table opens.
    table.ReadOnly = true;
    table.Password = password;
    table.OnWarning = [](const std::string& message) { std::cerr << "legacydump: warning: " << message << "\n"; };
    const int32_t result = table.OpenTable();
    // The result code selects the exit status: -1 gives 1, -3 gives 3, and whatever else is not 0
    // gives 2, which includes -4 for missing or locked files.
    if (result == -1) {
        std::cerr << "legacydump: no table " << name << "\n";
        return kExitFailed;
    }
    if (result == -3) {
        std::cerr << "legacydump: " << table.LastError() << "\n";
        return kExitWrongPassword;
    }
    if (result != 0) {
        std::cerr << "legacydump: " << table.LastError() << "\n";
        return kExitDamaged;
    }
    for (const std::string& line : ruv::legacy::TableJsonLines(table))
        std::cout << line << "\n";
    std::cout.flush();
    return std::cout ? 0 : kExitFailed;
}

int Table(const std::string& path, const std::string& password, const std::string& name)
{
    return Guarded([&] {
        // Both stores are local to this body. Each one outlives the PrintTable call that uses it
        // and is released before Guarded returns the status.
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
            ruv::legacy::TDiskPlainFileSystem folder(path);
            return PrintTable(folder, name, password);
        }
        ruv::legacy::TVSFSPlainFileSystem store(path, password, 2, 1, true, false, false);
        return PrintTable(store, name, password);
    });
}

// The database component of a folder or a container, opened read-only
// under the name "legacydump" (the password opens an encrypted container).
int WithDatabase(const std::string& path, const std::string& password,
                 const std::function<int(ruv::legacy::TvelmDatabase&)>& body)
{
    return Guarded([&] {
        ruv::legacy::TvelmDatabase database;
        database.SetDatabaseName("legacydump");
        database.SetReadOnly(true);
        // An existing directory is set as a folder of table files; everything else is taken as the
        // name of a single-file database, so a missing path fails later, in Open.
        if (ruv::legacy::DirExists(path))
            database.SetDatabasePath(path);
        else
            database.SetDatabaseFileName(path);
        // Asked once the path is set and before Open, since the password has to be in place by
        // then. The answer is kept because the handler below needs it as well.
        const bool encrypted = database.Encrypted();
        if (encrypted)
            database.SetPassword(password);
        // This handler covers Open alone; errors thrown by the body go on to Guarded. An
        // ELegacyError is judged by the database and not by its text: with an encrypted one it
        // gives 3, otherwise 2.
        try {
            database.Open();
        } catch (const ruv::legacy::ELegacyError& e) {
            std::cerr << "legacydump: " << e.what() << "\n";
            return encrypted ? kExitWrongPassword : kExitDamaged;
        }
        return body(database);
    });
}

int Tables(const std::string& path, const std::string& password)
{
    return WithDatabase(path, password, [](ruv::legacy::TvelmDatabase& database) {
        for (const std::string& name : database.GetTableNames())
            std::cout << name << "\n";
        std::cout.flush();
        return std::cout ? 0 : kExitFailed;
    });
}

int OpenResult(const std::string& path, const std::string& password, const std::string& name)
{
    return WithDatabase(path, password, [&](ruv::legacy::TvelmDatabase& database) {
        ruv::legacy::TvelmTableConnection table;
        // The connection is tied to the database by name and not by pointer, so the name must be
        // the one WithDatabase gave to the open component.
        table.DatabaseName = database.DatabaseName();
        table.TableName = name;
        table.TablePassword = password;
        table.TableReadOnly = true;
        // The code is the command's output and not its exit status: a wrong table password prints
        // -3 and the program still ends with 0.
        const int32_t result = table.Open();
        std::cout << result << "\n";
        // Called whatever the result was, before the database component goes away.
        table.Close();
        std::cout.flush();
        return std::cout ? 0 : kExitFailed;
    });
}

// The bytes of a stored field as the dataset's field object gives them.
std::string FieldJson(ruv::legacy::TvelmDataset& table, TField& field)
{
    ruv::legacy::TvelmDataManager& data = *table.Table();
    // Field numbers start at 1 and the headers at 0, so field 1 uses header 0. A field number of 0
    // would wrap to a huge unsigned index and take the branch below.
    const auto index = static_cast<size_t>(field.FieldNo() - 1);
    // A field beyond the stored headers has no header to describe its format. It is read as the
    // 32-bit record id; GetData returning false means null.
    if (index >= data.FieldHeaders().size()) {
        int32_t id = 0;
        return field.GetData(&id) ? std::to_string(id) : "null";
    }
    const ruv::legacy::TFieldHeader& header = data.FieldHeaders()[index];
    // A BLOB's value is read through a stream and not with GetData. The null test comes first, so
    // a null BLOB gives "null" while an empty one still goes through BlobValueJson.
    if (ruv::legacy::IsBlobFieldType(header.Type)) {
        if (field.IsNull())
            return "null";
        std::unique_ptr<TStream> stream = table.CreateBlobStream(&field, TBlobStreamMode::bmRead);
        std::vector<uint8_t> value(static_cast<size_t>(stream->Size()));
        stream->Seek(0, TSeekOrigin::soBeginning);
        // An empty vector may have no storage to point to, so the read is left out for a BLOB of
        // length 0.
        if (!value.empty())
            stream->Read(value.data(), static_cast<int64_t>(value.size()));
        return ruv::legacy::BlobValueJson(value);
    }
    // The dataset's size and the stored size of a field can differ, so the buffer takes the larger
    // one plus 8 spare bytes. Sizes of 21 and 20 give 29 bytes, zeroed at the start.
    std::vector<uint8_t> bytes(static_cast<size_t>(std::max(field.DataSize(), header.Size)) + 8);
    if (!field.GetData(bytes.data()))
        return "null";
    return ruv::legacy::StoredValueJson(header, bytes.data());
}

// The texts have flags beside them because an empty text can be given on purpose: --filter "" sets
// filtered, which the empty string alone could not show. The index needs no flag, as its text is
// passed on either way.
struct TRowsRequest {
    std::string index;
    std::string filter;
    bool filtered = false;
    std::string locate;
    bool locating = false;
};

// Prints the field definitions first and then the rows, both from the same open table. An index, a
// filter and a locate can be combined, since the index is set before opening and the filter before
// the rows are looked up.
int Rows(const std::string& path, const std::string& password, const std::string& name, const TRowsRequest& request)
{
    return WithDatabase(path, password, [&](ruv::legacy::TvelmDatabase& database) {
        ruv::legacy::Tvelmtable table;
        table.SetDatabaseName(database.DatabaseName());
        table.SetTableName(name);
        // The one password from the command line serves the database and the table alike.
        table.SetPassword(password);
        table.SetIndexName(request.index);
        table.Open();
        if (request.filtered) {
            // The text is set before filtering is switched on, so the filter does not become
            // active with an older or empty text.
            table.SetFilterText(request.filter);
            table.SetFiltered(true);
        }
        const std::string quoted = ruv::legacy::JsonTextOf(name);
        for (int i = 0; i < table.FieldDefs().Count(); ++i) {
            const TFieldDef& def = table.FieldDefs()[i];
            std::cout << "{\"kind\": \"fielddef\", \"table\": " << quoted
                      << ", \"name\": " << ruv::legacy::JsonTextOf(def.Name) << ", \"type\": " << int(def.DataType)
                      << ", \"size\": " << def.Size << ", \"required\": " << (def.Required ? "true" : "false")
                      << "}\n";
        }
        ruv::legacy::TvelmDataManager& data = *table.Table();
        // The number of stored fields separates them from the id field: with 3 stored fields,
        // numbers 1 to 3 are values and number 4 is the id.
        const auto stored = static_cast<int>(data.FieldHeaders().size());
        // Prints the record the table currently stands on. It moves nothing itself, so the caller
        // has to position the table first.
        const auto printRow = [&] {
            std::string values;
            std::string id;
            for (int i = 0; i < table.FieldCount(); ++i) {
                TField& field = *table.Fields()[i];
                // The id goes into its own key of the line and stays out of "values".
                if (field.FieldNo() > stored) {
                    id = FieldJson(table, field);
                    continue;
                }
                values += (values.empty() ? "" : ", ") + ruv::legacy::JsonTextOf(field.FieldName()) + ": " +
                          FieldJson(table, field);
            }
            // No field gave an id, so it has to come from somewhere else for the line to be
            // complete.
            if (id.empty()) {
                // A hidden id: the bookmark holds it.
                const TBookmark bookmark = table.GetBookmark();
                // The id is put together with the lowest byte first: the bytes 2A 01 00 00 give
                // 0x12A, which is 298. The highest byte is made unsigned before the shift by 24,
                // because a byte of 128 or more would not fit into a signed int there.
                id = std::to_string(static_cast<int32_t>(bookmark[0] | bookmark[1] << 8 | bookmark[2] << 16 |
                                                         static_cast<uint32_t>(bookmark[3]) << 24));
            }
            std::cout << "{\"kind\": \"record\", \"table\": " << quoted << ", \"id\": " << id
                      << ", \"values\": {" << values << "}}\n";
        };
        if (request.locating) {
            // FIELDS=VALUES, then the flags.
            std::string wanted = request.locate;
            TLocateOptions options = 0;
            // Flags are taken off the end one at a time, so their order does not matter.
            // "Name=Smith,partial,nocase" first loses ",nocase", then ",partial", and "Name=Smith"
            // is left when neither matches.
            for (;;) {
                // ",partial" has 8 characters and ",nocase" has 7. The size must be larger than
                // that, so a text consisting of the flag alone is not emptied. A value that itself
                // ends in such a text loses it.
                if (wanted.size() > 8 && wanted.compare(wanted.size() - 8, 8, ",partial") == 0) {
                    options |= loPartialKey;
                    wanted.resize(wanted.size() - 8);
                } else if (wanted.size() > 7 && wanted.compare(wanted.size() - 7, 7, ",nocase") == 0) {
                    options |= loCaseInsensitive;
                    wanted.resize(wanted.size() - 7);
                } else {
                    break;
                }
            }
            // The first "=" ends the field names, so later ones belong to the values: "Rule=a=b"
            // looks for "a=b" in Rule.
            const size_t equals = wanted.find('=');
            if (equals == std::string::npos)
                throw ruv::legacy::ELegacyError("--locate needs FIELDS=VALUES");
            std::vector<TVariant> values;
            size_t start = equals + 1;
            // Splits at every ";" and keeps empty pieces: "A;B=1;" gives the values "1" and "".
            // The values thus keep their places beside the field names, but a value cannot contain
            // a ";" itself.
            for (;;) {
                const size_t end = wanted.find(';', start);
                values.push_back(TVariant::FromUtf8(wanted.substr(start, end == std::string::npos ? end : end - start)));
                if (end == std::string::npos)
                    break;
                start = end + 1;
            }
            // One value is passed as it is, several as an array in the order of the field names.
            const TVariant keys = values.size() == 1 ? values[0] : TVariant::FromArray(values);
            // If nothing matches, no record line is printed and the status is still 0; a caller
            // has to look at the output.
            if (table.Locate(wanted.substr(0, equals), keys, options))
                printRow();
        } else {
            for (table.First(); !table.Eof(); table.Next())
                printRow();
        }
        table.Close();
        std::cout.flush();
        return std::cout ? 0 : kExitFailed;
    });
}

int Copy(const std::string& path, const std::string& password, const std::string& target)
{
    return WithDatabase(path, password, [&](ruv::legacy::TvelmDatabase& database) {
        // mkdir fails when the target exists, so a copy is not mixed into a folder with other
        // files. It makes the last part of the path only; the parent folder must be there already.
        if (mkdir(target.c_str(), 0777) != 0) {
            std::cerr << "legacydump: cannot make the folder " << target << "\n";
            return kExitFailed;
        }
        ruv::legacy::TDiskPlainFileSystem store(target);
        for (const std::string& name : database.GetTableNames()) {
            ruv::legacy::Tvelmtable source;
            source.SetDatabaseName(database.DatabaseName());
            source.SetTableName(name);
            source.SetPassword(password);
            source.Open();
            // This manager belongs to the source table, so the reference may be used only until
            // source.Close() below.
            ruv::legacy::TvelmDataManager& from = *source.Table();
            {
                // The inner block ends the life of the creating manager before a second one opens
                // the same files under the same name.
                ruv::legacy::TvelmDataManager made(store, name);
                // Taken over before CreateTable, so that the new BLOB file is made with the
                // source's block size.
                made.BlobBlockSize = from.BlobFileHeader().BlockSize;
                TFieldDefs fields;
                TIndexDefs indexes;
                // The definitions published by the dataset pass through this conversion, and
                // CreateTable receives the converted ones and not the dataset's own.
                ruv::legacy::AnsiDefinitions(source.FieldDefs(), source.IndexDefs(), fields, indexes);
                made.CreateTable(fields, indexes, 1000, false);
            }
            ruv::legacy::TvelmDataManager to(store, name);
            // The new table is opened without a password. A failure ends the whole command, and
            // tables copied before it stay in the target folder.
            if (to.OpenTable() != 0)
                throw ruv::legacy::ELegacyError("the copy of " + name + " does not open: " + to.LastError());
            const auto& fields = from.FieldHeaders();
            // The buffer has the size of the target's record and is reused for each row.
            std::vector<uint8_t> record(static_cast<size_t>(to.RecordSize()));
            std::vector<uint8_t> value;
            for (int32_t recNo = 0; recNo < from.RecordCount(); ++recNo) {
                // The stored values field by field, the id and the null bits.
                const uint8_t* stored = from.GetRecord(recNo);
                // Clearing matters because null bits are only ever set below; a bit left from the
                // previous row would turn a value into null.
                std::fill(record.begin(), record.end(), 0);
                for (size_t f = 0; f < fields.size(); ++f) {
                    const auto field = static_cast<int32_t>(f);
                    // The offsets are asked from each manager separately, so the two record
                    // layouts need not agree. The length is the one in the source's field header.
                    std::memcpy(record.data() + to.FieldOffset(field), stored + from.FieldOffset(field),
                                static_cast<size_t>(fields[f].Size));
                    // The null bits are packed eight to a byte, lowest bit first: field 10 is bit
                    // 2 of byte 1, mask 4.
                    if (from.IsNull(stored, field))
                        record[static_cast<size_t>(to.NullBitmapOffset() + field / 8)] |=
                            static_cast<uint8_t>(1u << (field % 8));
                }
                // The 4 bytes of the id lie right behind the field data, at DataSize() in either
                // layout. Copying them lets the rows keep their ids.
                std::memcpy(record.data() + to.DataSize(), stored + from.DataSize(), 4);
                // The BLOB file gets its entry for the row before the record itself is added,
                // which keeps the two in step for the BLOB writes below.
                if (to.HasBlobs())
                    to.otAddBLOBRecord();
                to.otAddRecord(record.data(), 0);
                // BLOB values need a second pass after the record is added, because they are
                // written by record number and the new row is RecordCount() - 1 only from then on.
                for (size_t f = 0; f < fields.size(); ++f) {
                    const auto field = static_cast<int32_t>(f);
                    if (!ruv::legacy::IsBlobFieldType(fields[f].Type) || from.IsNull(from.GetRecord(recNo), field))
                        continue;
                    // The buffer is shared by the BLOBs of the table, so the previous value is
                    // removed first.
                    value.clear();
                    from.otReadBLOBValue(&value, field, recNo);
                    to.otWriteBLOBValue(&value, field, to.RecordCount() - 1);
                }
            }
            // Both sides are closed before the loop opens the next table.
            to.CloseTable();
            source.Close();
        }
        return 0;
    });
}

// A JSON value of a script (objects keep their order).
struct TJson {
    enum Kind { Null, Boolean, Number, Text, Array, Object } kind = Null;
    bool boolean = false;
    double number = 0;
    std::string text;
    std::vector<TJson> items;
    // A list of pairs keeps repeated names as well as the order. Fields are set in this order, so
    // for a repeated name the later value is written last.
    std::vector<std::pair<std::string, TJson>> members;
};

// Reads the text in one pass by recursive descent: Value looks at the next character, picks the
// kind and calls itself for nested values, while String and Take move the shared position. Any
// mismatch ends in Fail, so a caller gets a complete value or an exception.
class TJsonReader {
public:
    // The reader keeps a reference and no copy, so the text must outlive it; a temporary string is
    // fine only within the same expression.
    explicit TJsonReader(const std::string& text) : text_(text) {}
    TJson Read()
    {
        TJson value = Value(0);
        Blanks();
        // After the value only blanks may follow; "[] x" is refused and not cut off at the
        // bracket.
        if (at_ != text_.size())
            Fail();
        return value;
    }

private:
    // The number in the message is a byte offset from 0, not a line or a character count. Since it
    // does not return, callers can go on without a return of their own.
    [[noreturn]] void Fail() const { throw ruv::legacy::ELegacyError("the script is no JSON (at " + std::to_string(at_) + ")"); }
    void Blanks()
    {
        while (at_ < text_.size() && std::strchr(" \t\r\n", text_[at_]) != nullptr)
            ++at_;
    }
    // Skips blanks and then consumes the character only if it matches. On false the blanks are
    // gone but the next character is untouched, so several calls can try different characters in
    // turn.
    bool Take(char c)
    {
        Blanks();
        if (at_ < text_.size() && text_[at_] == c) {
            ++at_;
            return true;
        }
        return false;
    }
    std::string String()
    {
        if (!Take('"'))
            Fail();
        std::u16string units;
        std::string out;
        // Stops at a closing quote or at the end of the text. The Take after the loop tells the
        // two apart: without a quote there it fails.
        while (at_ < text_.size() && text_[at_] != '"') {
            char c = text_[at_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            // A backslash as the last character has nothing to escape.
            if (at_ >= text_.size())
                Fail();
            c = text_[at_++];
            switch (c) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                // Four characters must be left before they are cut out and converted.
                if (at_ + 4 > text_.size())
                    Fail();
                const std::u16string unit(1, static_cast<char16_t>(std::stoi(text_.substr(at_, 4), nullptr, 16)));
                at_ += 4;
                out += utf16ToUtf8(unit);
                break;
            }
            // The quote, the backslash and the slash stand for themselves after a backslash; other
            // letters without a case are taken the same way.
            default: out += c;
            }
        }
        if (!Take('"'))
            Fail();
        return out;
    }
    TJson Value(int depth)
    {
        // The outermost value has depth 0, so depth 64 is still read and 65 fails. Without a limit
        // a script of many opening brackets could use up the stack.
        if (depth > 64)
            Fail();
        Blanks();
        TJson value;
        if (at_ >= text_.size())
            Fail();
        const char c = text_[at_];
        if (c == '{') {
            ++at_;
            value.kind = TJson::Object;
            // The empty object is handled before the loop, which expects a name right away. For
            // the same reason a comma before the closing brace fails.
            if (Take('}'))
                return value;
            do {
                std::string name = String();
                if (!Take(':'))
                    Fail();
                value.members.emplace_back(std::move(name), Value(depth + 1));
            } while (Take(','));
            if (!Take('}'))
                Fail();
        } else if (c == '[') {
            ++at_;
            value.kind = TJson::Array;
            // Handled up front because the loop starts by reading a value. A comma before the
            // closing bracket fails when "]" is then tried as a number.
            if (Take(']'))
                return value;
            do
                value.items.push_back(Value(depth + 1));
            while (Take(','));
            if (!Take(']'))
                Fail();
        } else if (c == '"') {
            value.kind = TJson::Text;
            // The position still stands on the opening quote, which String consumes itself.
            value.text = String();
        } else if (text_.compare(at_, 4, "true") == 0 || text_.compare(at_, 5, "false") == 0) {
            value.kind = TJson::Boolean;
            // The first letter is enough here, as the comparison above has accepted the whole
            // word.
            value.boolean = c == 't';
            at_ += value.boolean ? 4 : 5;
        } else if (text_.compare(at_, 4, "null") == 0) {
            // Only the position moves: the kind is Null from the start.
            at_ += 4;
        } else {
            size_t used = 0;
            try {
                // What is not one of the other forms is tried as a number, and used tells how many
                // characters belonged to it: for "12.5]" it is 4, so the bracket is next.
                value.number = std::stod(text_.substr(at_), &used);
            } catch (const std::exception&) {
                // Replaces the conversion's exception with the message that names the position.
                Fail();
            }
            value.kind = TJson::Number;
            at_ += used;
        }
        return value;
    }
    const std::string& text_;
    // The index of the next unread byte. It only moves forward; nothing is read twice after being
    // consumed.
    size_t at_ = 0;
};

// Writes a script value into a field of the record being edited.
void SetField(ruv::legacy::Tvelmtable& table, const std::string& name, const TJson& value)
{
    TField& field = *table.FieldByName(name);
    switch (value.kind) {
    case TJson::Null:
        // A BLOB's value is emptied (its blocks are freed), any other
        // field's is cleared.
        if (ruv::legacy::IsBlobFieldType(static_cast<uint8_t>(field.DataType())))
            table.CreateBlobStream(&field, TBlobStreamMode::bmWrite);
        else
            field.Clear();
        break;
    case TJson::Boolean: field.SetAsVariant(TVariant::FromBoolean(value.boolean)); break;
    case TJson::Number:
        // Float and currency fields keep the fraction. For the other types the number is cut
        // towards zero, so 2.9 is written as 2.
        if (field.DataType() == ftFloat || field.DataType() == ftCurrency)
            field.SetAsVariant(TVariant::FromDouble(value.number));
        else
            field.SetAsVariant(TVariant::FromInt64(static_cast<int64_t>(value.number)));
        break;
    case TJson::Text: field.SetAsVariant(TVariant::FromUtf8(value.text)); break;
    case TJson::Object: {
        // The only object allowed has the single member "file" with a text. The test of the size
        // comes first, as the later ones read member 0.
        if (value.members.size() != 1 || value.members[0].first != "file" ||
            value.members[0].second.kind != TJson::Text)
            throw ruv::legacy::ELegacyError("a BLOB value is {\"file\": PATH}");
        std::ifstream file(value.members[0].second.text, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // A file that could not be opened leaves the stream failed without having reached its end.
        // This comes before the write stream is made, so an unreadable path does not empty the
        // BLOB.
        if (!file && !file.eof())
            throw ruv::legacy::ELegacyError("cannot read " + value.members[0].second.text);
        // The stream is destroyed at the end of this block, so it is finished before the caller
        // posts the record.
        std::unique_ptr<TStream> stream = table.CreateBlobStream(&field, TBlobStreamMode::bmWrite);
        // For an empty file nothing is written, and opening for writing has already emptied the
        // value.
        if (!bytes.empty())
            stream->Write(bytes.data(), static_cast<int64_t>(bytes.size()));
        break;
    }
    default: throw ruv::legacy::ELegacyError("a field value cannot be an array");
    }
}

// Moves to the record whose fields hold the values of where.
void FindRecord(ruv::legacy::Tvelmtable& table, const TJson& where)
{
    std::string fields;
    std::vector<TVariant> values;
    for (const auto& [name, value] : where.members) {
        // Names and values are collected in the same order, as Locate pairs them by place: {"ID":
        // 7, "Name": "x"} gives "ID;Name" with 7 and "x".
        fields += (fields.empty() ? "" : ";") + name;
        values.push_back(value.kind == TJson::Number ? TVariant::FromInt64(static_cast<int64_t>(value.number))
                                                     : TVariant::FromUtf8(value.text));
    }
    // An object without fields is refused before Locate is called. Options of 0 ask for neither
    // partial nor case-insensitive matching. Throwing here ends the step before Edit or Delete
    // could act on the record the table happened to stand on.
    if (fields.empty() ||
        !table.Locate(fields, values.size() == 1 ? values[0] : TVariant::FromArray(values), 0))
        throw ruv::legacy::ELegacyError("no record holds the values of the step");
}

int Apply(const std::string& path, const std::string& password, const std::string& name, const std::string& script)
{
    return Guarded([&] {
        std::ifstream file(script, std::ios::binary);
        if (!file) {
            std::cerr << "legacydump: cannot read " << script << "\n";
            return kExitFailed;
        }
        const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        // The script is read completely before the database is opened, so a malformed one changes
        // nothing.
        const TJson steps = TJsonReader(text).Read();
        if (steps.kind != TJson::Array)
            throw ruv::legacy::ELegacyError("the script is no array of steps");
        // The component is set up here because WithDatabase would open it read-only.
        ruv::legacy::TvelmDatabase database;
        database.SetDatabaseName("legacydump");
        if (ruv::legacy::DirExists(path))
            database.SetDatabasePath(path);
        else
            database.SetDatabaseFileName(path);
        if (database.Encrypted())
            database.SetPassword(password);
        database.Open();
        // Declared after the database, so it is destroyed first if an exception leaves this body.
        ruv::legacy::Tvelmtable table;
        table.SetDatabaseName(database.DatabaseName());
        table.SetTableName(name);
        table.SetPassword(password);
        table.Open();
        for (size_t n = 0; n < steps.items.size(); ++n) {
            const TJson& step = steps.items[n];
            // Each step has its own handler, so a failure does not stop the steps after it. Failed
            // steps show in the output and do not change the exit status.
            try {
                if (step.kind != TJson::Object || step.members.size() != 1)
                    throw ruv::legacy::ELegacyError("a step is {\"insert\"|\"edit\"|\"delete\": ...}");
                const auto& [kind, body] = step.members[0];
                if (kind == "insert") {
                    table.Insert();
                    for (const auto& [field, value] : body.members)
                        SetField(table, field, value);
                    table.Post();
                } else if (kind == "edit") {
                    const TJson* where = nullptr;
                    const TJson* set = nullptr;
                    // The pointers lead into the parsed script, which is constant and outlives the
                    // loop.
                    for (const auto& [part, value] : body.members)
                        (part == "where" ? where : set) = &value;
                    if (where == nullptr || set == nullptr)
                        throw ruv::legacy::ELegacyError("an edit has \"where\" and \"set\"");
                    // The search has to come before Edit: it moves the table, and Edit works on
                    // the record it then stands on.
                    FindRecord(table, *where);
                    table.Edit();
                    for (const auto& [field, value] : set->members)
                        SetField(table, field, value);
                    table.Post();
                } else if (kind == "delete") {
                    FindRecord(table, body);
                    table.Delete();
                } else {
                    throw ruv::legacy::ELegacyError("unknown step " + kind);
                }
            } catch (const std::exception& e) {
                // A step that failed between Insert or Edit and Post leaves a half-filled record.
                // Cancel drops it, so the next step does not start in the middle of this one.
                // After a failed search the table is not editing and nothing is cancelled.
                if (table.State() == TDataSetState::dsEdit || table.State() == TDataSetState::dsInsert)
                    table.Cancel();
                // Steps are counted from 1 for the reader: the first item, n = 0, is reported as
                // "step 1".
                std::cout << "step " << n + 1 << ": " << e.what() << "\n";
            }
        }
        // The table is closed before the database it belongs to.
        table.Close();
        database.Close();
        std::cout.flush();
        return std::cout ? 0 : kExitFailed;
    });
}

int IndexDefs(const std::string& path, const std::string& password, const std::string& name)
{
    return WithDatabase(path, password, [&](ruv::legacy::TvelmDatabase& database) {
        ruv::legacy::Tvelmtable table;
        table.SetDatabaseName(database.DatabaseName());
        table.SetTableName(name);
        table.SetPassword(password);
        // The definitions are fetched without a call to Open; the names and the password above
        // must be set by then.
        table.UpdateIndexDefs();
        const std::string quoted = ruv::legacy::JsonTextOf(name);
        // The order of this list is the order of the names in the output. An option bit that is
        // not listed here would leave no trace in it.
        const std::pair<TIndexOptions, const char*> optionNames[] = {
            {ixPrimary, "ixPrimary"}, {ixUnique, "ixUnique"}, {ixDescending, "ixDescending"},
            {ixCaseInsensitive, "ixCaseInsensitive"}, {ixExpression, "ixExpression"}};
        for (int i = 0; i < table.IndexDefs().Count(); ++i) {
            const TIndexDef& def = table.IndexDefs()[i];
            std::string options;
            // The options are bits and can be combined: primary and unique together give
            // "ixPrimary", "ixUnique", and no set bit gives an empty list.
            for (const auto& [bit, text] : optionNames)
                if (def.Options & bit)
                    options += std::string(options.empty() ? "" : ", ") + "\"" + text + "\"";
            std::cout << "{\"kind\": \"indexdef\", \"table\": " << quoted
                      << ", \"name\": " << ruv::legacy::JsonTextOf(def.Name)
                      << ", \"fields\": " << ruv::legacy::JsonTextOf(def.Fields)
                      << ", \"desc_fields\": " << ruv::legacy::JsonTextOf(def.DescFields)
                      << ", \"caseins_fields\": " << ruv::legacy::JsonTextOf(def.CaseInsFields)
                      << ", \"options\": [" << options << "]}\n";
        }
        std::cout.flush();
        return std::cout ? 0 : kExitFailed;
    });
}

}  // namespace

// Picks the command by its name. In each test the argument count stands before the comparison, so
// argv[1] is read only if it exists; what matches nothing falls through to the usage text.
int main(int argc, char** argv)
{
    std::string container;
    std::string password;
    if (argc >= 3 && std::strcmp(argv[1], "header") == 0)
        return ContainerArguments(argc, argv, 2, container, password) ? Header(container, password) : Usage();
    if (argc >= 3 && std::strcmp(argv[1], "files") == 0)
        return ContainerArguments(argc, argv, 2, container, password) ? Files(container, password) : Usage();
    if (argc >= 4 && std::strcmp(argv[1], "rows") == 0) {
        // DB NAME [--index NAME] [--password-file F]: the name and the index
        // are taken out first.
        std::vector<char*> rest(argv, argv + argc);
        const std::string name = rest[3];
        // With the name gone the container is at 2 and the options start at 3, the layout
        // ContainerArguments expects. The edits are made on a copy, and argv stays as it was.
        rest.erase(rest.begin() + 3);
        TRowsRequest request;
        // The bound makes sure that an option has a value behind it. A last "--index" without one
        // stays in the list, and ContainerArguments then refuses the command line.
        for (size_t i = 3; i + 1 < rest.size();) {
            std::string* value = nullptr;
            if (std::strcmp(rest[i], "--index") == 0) {
                value = &request.index;
            } else if (std::strcmp(rest[i], "--filter") == 0) {
                value = &request.filter;
                request.filtered = true;
            } else if (std::strcmp(rest[i], "--locate") == 0) {
                value = &request.locate;
                request.locating = true;
            }
            // Not one of the three options, so it is left for ContainerArguments, as
            // "--password-file" and its file are.
            if (value == nullptr) {
                ++i;
                continue;
            }
            *value = rest[i + 1];
            // The option and its value are removed and i stays, because the next argument has
            // moved to this place. "rows DB --index I --password-file F" becomes "rows DB
            // --password-file F". A repeated option overwrites the earlier value.
            rest.erase(rest.begin() + static_cast<std::ptrdiff_t>(i), rest.begin() + static_cast<std::ptrdiff_t>(i) + 2);
        }
        if (!ContainerArguments(static_cast<int>(rest.size()), rest.data(), 2, container, password))
            return Usage();
        return Rows(container, password, name, request);
    }
    if (argc >= 5 && std::strcmp(argv[1], "apply") == 0) {
        // DB NAME SCRIPT [--password-file F]: the name and script first.
        std::vector<char*> rest(argv, argv + argc);
        const std::string name = rest[3];
        const std::string script = rest[4];
        // The end of the range is exclusive, so exactly the places 3 and 4 go, the name and the
        // script; both were copied before.
        rest.erase(rest.begin() + 3, rest.begin() + 5);
        if (!ContainerArguments(static_cast<int>(rest.size()), rest.data(), 2, container, password))
            return Usage();
        return Apply(container, password, name, script);
    }
    if (argc >= 4 && std::strcmp(argv[1], "copy") == 0) {
        // SRC DST [--password-file F]: the target is taken out first.
        std::vector<char*> rest(argv, argv + argc);
        const std::string target = rest[3];
        rest.erase(rest.begin() + 3);
        // One argument was removed, so the count is argc - 1. "copy SRC DST --password-file F" has
        // argc 6; 5 are left, and 5 - 2 = 3 is the form with a password.
        if (!ContainerArguments(argc - 1, rest.data(), 2, container, password))
            return Usage();
        return Copy(container, password, target);
    }
    if (argc >= 3 && std::strcmp(argv[1], "tables") == 0)
        return ContainerArguments(argc, argv, 2, container, password) ? Tables(container, password) : Usage();
    // These four commands share one command line, so they are parsed together and told apart
    // afterwards.
    if (argc >= 4 && (std::strcmp(argv[1], "cat") == 0 || std::strcmp(argv[1], "table") == 0 ||
                      std::strcmp(argv[1], "open") == 0 || std::strcmp(argv[1], "indexdefs") == 0)) {
        // STORE NAME [--password-file F]: the name is taken out first.
        std::vector<char*> rest(argv, argv + argc);
        const std::string name = rest[3];
        rest.erase(rest.begin() + 3);
        if (!ContainerArguments(argc - 1, rest.data(), 2, container, password))
            return Usage();
        if (std::strcmp(argv[1], "open") == 0)
            return OpenResult(container, password, name);
        if (std::strcmp(argv[1], "indexdefs") == 0)
            return IndexDefs(container, password, name);
        // Only "cat" and "table" are left at this point, so one comparison decides.
        return std::strcmp(argv[1], "cat") == 0 ? Cat(container, password, name) : Table(container, password, name);
    }
    // The count must match exactly, since this command and the next take no password file; a
    // further argument leads to the usage text.
    if (argc == 3 && std::strcmp(argv[1], "crctext") == 0)
        return CrcText(argv[2]);
    if (argc == 4 && std::strcmp(argv[1], "checksum") == 0)
        return Checksum(argv[2], argv[3]);
    return Usage();
}
