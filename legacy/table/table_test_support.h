// Helpers of the older engine's table tests: tables written by
// legacy/testdata/oldformats.py, opened from a folder, and JSON lines and
// folders compared.
#pragma once

#include "legacy/container/container_test_support.h"
#include "legacy/storage/legacy_test_support.h"
#include "legacy/storage/plain_files.h"
#include "legacy/table/data_manager.h"

#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace ruv::legacy::testing {

// Runs Python code with oldformats imported as "of", "out" the folder and
// put(name, bytes) writing a file there.
inline void WriteTables(const std::string& folder, const std::string& code)
{
    const std::string script = "import sys, os, struct\n"
                               "sys.path.insert(0, '" +
                               std::string(ZT_SOURCE_DIR) +
                               "/legacy/testdata')\n"
                               "import oldformats as of\n"
                               "out = sys.argv[1]\n"
                               "def put(name, data):\n"
                               "    with open(os.path.join(out, name), 'wb') as f:\n"
                               "        f.write(data)\n" +
                               code;
    const ProgramResult result = RunPythonScript(script, {folder});
    ASSERT_EQ(result.exitCode, 0) << code;
}

// Whether the JSON lines of two files are the same, order aside.
inline bool SameLines(const std::string& expectedPath, const std::string& actualPath)
{
    const ProgramResult result = RunPythonScript(
        "import json, sys\n"
        "def load(p):\n"
        "    return sorted(json.dumps(json.loads(l), sort_keys=True) for l in open(p) if l.strip())\n"
        "a, b = load(sys.argv[1]), load(sys.argv[2])\n"
        "for x in sorted(set(a) ^ set(b)):\n"
        "    print(('expected ' if x in a else 'actual   ') + x)\n"
        "sys.exit(0 if a == b else 1)\n",
        {expectedPath, actualPath});
    if (result.exitCode != 0)
        ADD_FAILURE() << result.output;
    return result.exitCode == 0;
}

struct OpenedTable {
    std::unique_ptr<TDiskPlainFileSystem> store;
    std::unique_ptr<TvelmDataManager> table;
    int32_t result = 0;
    std::vector<std::string> warnings;
};

inline std::unique_ptr<OpenedTable> Open(const std::string& folder, const std::string& name, bool readOnly = true,
                                  const std::string& password = {})
{
    auto opened = std::make_unique<OpenedTable>();
    opened->store = std::make_unique<TDiskPlainFileSystem>(folder);
    opened->table = std::make_unique<TvelmDataManager>(*opened->store, name);
    opened->table->ReadOnly = readOnly;
    opened->table->Password = password;
    OpenedTable* raw = opened.get();
    opened->table->OnWarning = [raw](const std::string& message) { raw->warnings.push_back(message); };
    opened->result = opened->table->OpenTable();
    return opened;
}

inline std::string PasswordFile(const TestTempDir& dir, const std::string& password)
{
    const std::string path = dir.file("password.txt");
    WriteAll(path, password + "\n");
    return path;
}

// The names of the tables in a sample's expected lines (oldformats.py
// sample writes them beside the store), in name order.
inline std::vector<std::string> ExpectedTableNames(const std::string& sample)
{
    std::set<std::string> names;
    std::ifstream expected(sample + ".expected.jsonl");
    std::string line;
    const std::string key = "\"kind\": \"table\", \"table\": \"";
    while (std::getline(expected, line))
        if (line.find(key) != std::string::npos) {
            const size_t start = line.find(key) + key.size();
            names.insert(line.substr(start, line.find('"', start) - start));
        }
    return {names.begin(), names.end()};
}

// A file of a watched folder: its reads are noted (offset and size) and
// its writes fail while the folder says so.
class TWatchedFile : public TAbstractFile {
public:
    TWatchedFile(TAbstractFile& inner, class TWatchedFolder& folder)
        : TAbstractFile(inner.FileName(), inner.Exclusive(), inner.ReadOnly(), inner.FileSystem()), inner_(inner),
          folder_(folder)
    {
    }
    void SetSize(int64_t size) override { inner_.SetSize(size); }
    void Close() override { inner_.Close(); }
    void Flush() override { inner_.Flush(); }
    void Open(bool create) override { inner_.Open(create); }
    int32_t Read(void* buffer, int32_t count) override;
    int64_t Seek(int64_t offset, int origin) override { return inner_.Seek(offset, origin); }
    int32_t Write(const void* buffer, int32_t count) override;

private:
    TAbstractFile& inner_;
    TWatchedFolder& folder_;
};

// A folder whose files are watched: failWrites makes every write fail;
// reads lists the reads of each file (by its name in lower case).
class TWatchedFolder : public TDiskPlainFileSystem {
public:
    using TDiskPlainFileSystem::TDiskPlainFileSystem;
    bool failWrites = false;
    std::map<std::string, std::vector<std::pair<int64_t, int32_t>>> reads;

    TAbstractFile* OpenFile(const std::string& name, bool create, bool exclusive, bool readOnly) override
    {
        TAbstractFile* inner = TDiskPlainFileSystem::OpenFile(name, create, exclusive, readOnly);
        return Adopt(std::make_unique<TWatchedFile>(*inner, *this));
    }
    void CloseFile(TAbstractFile* file) override
    {
        TAbstractFile* inner = FindOpenFile(file->FileName());
        Destroy(file);
        if (inner != nullptr && inner != file)
            Destroy(inner);
    }
};

inline int32_t TWatchedFile::Read(void* buffer, int32_t count)
{
    const int64_t at = inner_.Seek(0, 1);
    const int32_t done = inner_.Read(buffer, count);
    if (done > 0)
        folder_.reads[LowerAscii(FileName())].emplace_back(at, done);
    return done;
}

inline int32_t TWatchedFile::Write(const void* buffer, int32_t count)
{
    return folder_.failWrites ? -1 : inner_.Write(buffer, count);
}

// Writes oldformats.py's sample database into dir ("db", a folder or a
// container) and returns its path; passwordArguments gets the
// "--password-file F" arguments that open it (none without a password).
inline std::string WriteSampleDatabase(const TestTempDir& dir, const std::string& layout, const std::string& password,
                                       std::vector<std::string>& passwordArguments)
{
    const std::string store = dir.file("db");
    passwordArguments.clear();
    if (!password.empty())
        passwordArguments = {"--password-file", PasswordFile(dir, password)};
    std::vector<std::string> arguments = {"sample", store, "--layout", layout};
    arguments.insert(arguments.end(), passwordArguments.begin(), passwordArguments.end());
    const ProgramResult result = RunOldFormats(arguments);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return store;
}

// Every file below the folder (by its path below it) with its bytes.
inline std::map<std::string, std::string> TreeContents(const std::string& folder)
{
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files[std::filesystem::relative(entry.path(), folder).string()] = ReadAll(entry.path().string());
    return files;
}

}  // namespace ruv::legacy::testing
