// The zip writer checked against readers we did not write: Python's zipfile
// for plain archives, 7z for the AES-enciphered ones.
#include "platform/zip/zip_archive.h"

#include <gtest/gtest.h>
#include <openssl/sha.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;
using zip::TZipWriter;

namespace {

// Each test works in a folder of its own, made before it and removed after it. A writer puts its
// temporary file beside its target, so that file lands in here too, where a test can look for
// leftovers.
class ZipArchiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp swaps the six X for a unique suffix in the buffer it is given, so the pattern
        // has to be a modifiable string. folder_ is set only once the folder exists; a failed
        // ASSERT leaves SetUp and the test body is not run.
        std::string pattern = (fs::temp_directory_path() / "zt_test_zip_XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    fs::path folder_;
};

// Runs a shell command and returns what it wrote to stdout. A failing command gets "\nEXIT n"
// appended, so one comparison with the expected text checks both the output and the success.
// stderr is not captured unless the command itself ends in 2>&1.
std::string run(const std::string& command)
{
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    // Appends by the count read, not as a C string, so NUL bytes in the output are kept.
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        output.append(buffer, got);
    // This is the raw wait status, not the exit code: on Linux a command that exits with 1 shows
    // up as "EXIT 256".
    const int status = pclose(pipe);
    if (status != 0)
        output += "\nEXIT " + std::to_string(status);
    return output;
}

// Python's zipfile listing: "name|is_dir|method|utf8 flag|sha of the bytes" a line.
std::string pythonListing(const fs::path& archive)
{
    const fs::path script = archive.parent_path() / "list.py";
    // The stream is a temporary that is closed at the end of this statement, so the script is
    // complete on disk before Python starts. testzip() reads the members and checks their CRCs; if
    // the assert fails, the traceback and the exit status end up in the returned text and the
    // comparison fails.
    std::ofstream(script) << "import sys, zipfile, hashlib\n"
                             "with zipfile.ZipFile(sys.argv[1]) as z:\n"
                             "    assert z.testzip() is None\n"
                             "    for i in z.infolist():\n"
                             "        data = b'' if i.is_dir() else z.read(i)\n"
                             "        print('%s|%d|%d|%d|%s' % (i.filename, i.is_dir(), i.compress_type,\n"
                             "              (i.flag_bits >> 11) & 1, hashlib.sha1(data).hexdigest()[:8]))\n";
    return run("/usr/bin/python3 " + script.string() + " '" + archive.string() + "' 2>&1");
}

// Has to match hexdigest()[:8] in the Python script: the first four bytes of the SHA-1 as
// lowercase hex, which is eight digits plus the terminating NUL in text.
std::string sha8(const std::string& data)
{
    unsigned char digest[20];
    SHA1(reinterpret_cast<const unsigned char*>(data.data()), data.size(), digest);
    char text[9];
    std::snprintf(text, sizeof text, "%02x%02x%02x%02x", digest[0], digest[1], digest[2], digest[3]);
    return text;
}

// Creates missing parent folders first, and replaces a file that is already there. The data is
// flushed and closed when the function returns, so other programs can read it at once.
void writeFile(const fs::path& path, const std::string& data)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << data;
}

// A missing file gives an empty string, just like an empty one; where that difference matters, a
// test has to ask fs::exists.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST_F(ZipArchiveTest, PythonReadsNamesBytesFoldersAndMethods)
{
    // Holds characters of more than one byte, so the hash below is taken over the UTF-8 bytes.
    const std::string text = "Grüße aus der Küche\n";
    writeFile(folder_ / "src" / "Ünïcødé" / "ñote.txt", text);
    writeFile(folder_ / "src" / ".hidden", "secret-ish");
    writeFile(folder_ / "src" / "picture.PNG", "not really a png");
    const fs::path archive = folder_ / "out.zip";
    {
        TZipWriter writer(archive, {}, {});
        writer.AddDirectory("Ünïcødé", 1700000000, 0755);
        writer.AddDirectory("empty", 1700000000, 0755);
        writer.AddFile("Ünïcødé/ñote.txt", folder_ / "src" / "Ünïcødé" / "ñote.txt", false);
        writer.AddFile(".hidden", folder_ / "src" / ".hidden", false);
        // The upper-case suffix must still be recognised, which is why this entry is expected with
        // method 0 below.
        writer.AddFile("picture.PNG", folder_ / "src" / "picture.PNG", zip::IsStoredSuffix("picture.PNG"));
        writer.Commit();
    }
    // Lines come in the order in which the entries were added. "Ünïcødé/ñote.txt|0|8|1" reads as a
    // file, deflated, with the UTF-8 flag; "empty/|1|0|0" as a folder, stored, and unflagged
    // because its name is plain ASCII. Folders carry the hash of no bytes, since the script does
    // not read them.
    EXPECT_EQ(pythonListing(archive), "Ünïcødé/|1|0|1|" + sha8("") + "\n" + "empty/|1|0|0|" + sha8("") + "\n"
                                          + "Ünïcødé/ñote.txt|0|8|1|" + sha8(text) + "\n" + ".hidden|0|8|0|"
                                          + sha8("secret-ish") + "\n" + "picture.PNG|0|0|0|"
                                          + sha8("not really a png") + "\n");
}

TEST_F(ZipArchiveTest, StoredSuffixesAreTheAlreadyCompressedKinds)
{
    for (const char* name : {"a.gif", "b.png", "c.Z", "d.zip", "e.tgz", "f.gz", "g.gzip", "h.jar", "dir.x/i.rar"})
        EXPECT_TRUE(zip::IsStoredSuffix(name)) << name;
    // Near misses: "zip" has no dot, "dir.zip/readme" has the suffix on its folder, "b.pngx" only
    // begins like a listed one, and jpg is not on the list although such files are compressed.
    for (const char* name : {"a.txt", "zip", "dir.zip/readme", "b.pngx", "c.jpg"})
        EXPECT_FALSE(zip::IsStoredSuffix(name)) << name;
}

TEST_F(ZipArchiveTest, ManyEntriesGetZip64RecordsThatPythonReads)
{
    const fs::path archive = folder_ / "many.zip";
    {
        TZipWriter writer(archive, {}, {});
        // The classic end record counts entries in 16 bits, at most 65535, so 65600 entries cannot
        // be expressed without Zip64 records.
        for (int n = 0; n < 65600; ++n)
            writer.AddBytes("f" + std::to_string(n), std::to_string(n), 1700000000, true);
        writer.Commit();
    }
    const fs::path script = folder_ / "count.py";
    std::ofstream(script) << "import sys, zipfile\n"
                             "z = zipfile.ZipFile(sys.argv[1])\n"
                             "print(len(z.infolist()), z.read('f65599').decode())\n";
    // The first number is the entry count; the second is the content of the last entry, f65599,
    // which shows that entries beyond the 16-bit limit can be read and not merely counted.
    EXPECT_EQ(run("/usr/bin/python3 " + script.string() + " " + archive.string() + " 2>&1"), "65600 65599\n");
    EXPECT_EQ(zip::ReadZipDirectory(archive).size(), 65600u);
}

TEST_F(ZipArchiveTest, EncipheredEntriesOpenIn7zWithThePasswordOnly)
{
    // Comes to 208,890 bytes of repetitive text, so this entry goes through both real compression
    // and encryption, beside a short stored entry and an empty one.
    std::string big;
    for (int n = 0; n < 20000; ++n)
        big += "line " + std::to_string(n) + "\n";
    writeFile(folder_ / "big.txt", big);
    const fs::path archive = folder_ / "locked.zip";
    {
        TZipWriter writer(archive, {}, "pässword");
        writer.AddDirectory("docs", 1700000000, 0755);
        writer.AddFile("docs/big.txt", folder_ / "big.txt", false);
        writer.AddBytes("raw.png", "stored bytes", 1700000000, true);
        writer.AddBytes("empty.txt", "", 1700000000, false);
        writer.Commit();
    }
    const std::string listing = run("7z l -slt " + archive.string());
    // 7z names the cipher together with the method beneath it, so these two lines show that the
    // store argument still takes effect under encryption.
    EXPECT_NE(listing.find("Method = AES-256 Deflate"), std::string::npos) << listing;
    EXPECT_NE(listing.find("Method = AES-256 Store"), std::string::npos) << listing;

    const fs::path out = folder_ / "out";
    // All output goes to /dev/null, so an empty result means exit status 0, and the inequality for
    // the wrong password below means a failing one.
    EXPECT_EQ(run("7z x -y -p'pässword' -o" + out.string() + " " + archive.string() + " >/dev/null 2>&1"), "");
    EXPECT_EQ(readFile(out / "docs" / "big.txt"), big);
    EXPECT_EQ(readFile(out / "raw.png"), "stored bytes");
    // Checked by existence, because readFile would return the same for a file that was never
    // extracted.
    EXPECT_TRUE(fs::exists(out / "empty.txt"));

    const fs::path wrong = folder_ / "wrong";
    EXPECT_NE(run("7z x -y -pnope -o" + wrong.string() + " " + archive.string() + " >/dev/null 2>&1"), "");
    // Python sees the entries flagged as enciphered and will not read them.
    const fs::path script = folder_ / "flags.py";
    std::ofstream(script) << "import sys, zipfile\n"
                             "for i in zipfile.ZipFile(sys.argv[1]).infolist():\n"
                             "    print(i.filename, i.flag_bits & 1, i.compress_type)\n";
    // Method 99 is the marker for WinZip AES; the real method sits in the entry's extra field. The
    // folder stays plain (0 0), while even the empty file is enciphered.
    EXPECT_EQ(run("/usr/bin/python3 " + script.string() + " " + archive.string()),
              "docs/ 0 0\ndocs/big.txt 1 99\nraw.png 1 99\nempty.txt 1 99\n");
}

TEST_F(ZipArchiveTest, AbandonedArchiveLeavesTheOldFileAndNoTemporary)
{
    const fs::path archive = folder_ / "keep.zip";
    writeFile(archive, "old archive bytes");
    {
        TZipWriter writer(archive, {}, {});
        writer.AddBytes("a.txt", "new", 1700000000, false);
        // No Commit: the writer goes away as a cancelled run leaves it.
    }
    // The target already existed, so this shows that building an archive does not touch it before
    // Commit().
    EXPECT_EQ(readFile(archive), "old archive bytes");
    int files = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_))
        ++files;
    // Only keep.zip may remain. The temporary file lies in the same folder, so one left behind
    // would make the count 2.
    EXPECT_EQ(files, 1);
}

TEST_F(ZipArchiveTest, ProgressAnsweringFalseCancels)
{
    writeFile(folder_ / "data.bin", std::string(200000, 'x'));
    TZipWriter writer(folder_ / "c.zip", {}, {});
    // The callback answers true on call 1 (1 < 2) and false on call 2 (2 < 2). It holds calls by
    // reference and runs inside Commit(), not in AddFile, so the counter has to live until then.
    int calls = 0;
    // The files are read when the archive is written.
    writer.AddFile("data.bin", folder_ / "data.bin", false, [&](uint64_t) { return ++calls < 2; });
    EXPECT_THROW(writer.Commit(), zip::TZipCancelled);
    // Exactly 2 also shows that the callback is not asked again once it has answered false.
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(fs::exists(folder_ / "c.zip"));
}

TEST_F(ZipArchiveTest, CopiedEntriesSurviveAnUpdateBehindAPrefix)
{
    const fs::path first = folder_ / "first.zip";
    {
        // This stub is 17 bytes long and the one of the second archive 32, so the copied entry
        // ends up at another offset and the new directory has to reflect that.
        TZipWriter writer(first, "#!/bin/sh\nexit 0\n", "pw");
        writer.AddBytes("keep.txt", "kept bytes", 1700000000, false);
        writer.AddBytes("replace.txt", "old", 1700000000, false);
        writer.Commit();
    }
    const auto entries = zip::ReadZipDirectory(first);
    ASSERT_EQ(entries.size(), 2u);
    const fs::path second = folder_ / "second.zip";
    {
        // The password must be the one of the first archive: CopyEntry deciphers with the writer's
        // own password before enciphering again.
        TZipWriter writer(second, "#!/bin/sh\n# another stub\nexit 0\n", "pw");
        // The entry being replaced is left out of the copying and added afresh, otherwise the name
        // would occur twice. The first archive has to stay in place until Commit(), since copied
        // data is read from it only then.
        for (const auto& entry : entries)
            if (entry.name != "replace.txt")
                writer.CopyEntry(first, entry);
        writer.AddBytes("replace.txt", "new", 1700000000, false);
        writer.Commit();
    }
    const fs::path out = folder_ / "out";
    EXPECT_EQ(run("7z x -y -ppw -o" + out.string() + " " + second.string() + " >/dev/null 2>&1"), "");
    EXPECT_EQ(readFile(out / "keep.txt"), "kept bytes");
    EXPECT_EQ(readFile(out / "replace.txt"), "new");
    EXPECT_EQ(readFile(second).substr(0, 10), "#!/bin/sh\n");
}

TEST_F(ZipArchiveTest, NoZipIsReportedAsSuch)
{
    // A readable file without a zip directory and a file that does not exist must both surface as
    // the same exception type.
    writeFile(folder_ / "text.zip", "this is not an archive at all, only text");
    EXPECT_THROW(zip::ReadZipDirectory(folder_ / "text.zip"), zip::TZipError);
    EXPECT_THROW(zip::ReadZipDirectory(folder_ / "absent.zip"), zip::TZipError);
}

TEST_F(ZipArchiveTest, DamagedArchivesAreRefusedWithoutHarm)
{
    const fs::path archive = folder_ / "good.zip";
    {
        TZipWriter writer(archive, {}, {});
        writer.AddDirectory("d", 1700000000, 0755);
        writer.AddBytes("d/a.txt", "alpha alpha alpha", 1700000000, false);
        writer.AddBytes("b.png", "beta", 1700000000, true);
        writer.Commit();
    }
    const std::string bytes = readFile(archive);
    const fs::path damaged = folder_ / "damaged.zip";
    // Either outcome is accepted for a damaged archive: it reads, or it throws TZipError. Any
    // other exception escapes the lambda and fails the test, and a crash ends the run.
    auto tryRead = [&](const std::string& content) {
        writeFile(damaged, content);
        try {
            for (const auto& entry : zip::ReadZipDirectory(damaged)) {
                // Never committed, so this exercises opening the damaged archive and looking up
                // the entry, not reading its data; the destructor drops the temporary file each
                // time.
                TZipWriter copy(folder_ / "copy.zip", {}, {});
                copy.CopyEntry(damaged, entry);
            }
        } catch (const zip::TZipError&) {
        }
    };
    // Tries each possible truncation, from the empty file up to one byte short of the whole.
    for (size_t length = 0; length < bytes.size(); ++length)
        tryRead(bytes.substr(0, length));
    // Overwrites one byte at a time with three values, starting from the good bytes again each
    // time, so exactly one position differs, or none where the byte already had that value.
    for (size_t at = 0; at < bytes.size(); ++at)
        for (unsigned char value : {0x00, 0xFF, 0x7F}) {
            std::string changed = bytes;
            changed[at] = char(value);
            tryRead(changed);
        }
    EXPECT_EQ(zip::ReadZipDirectory(archive).size(), 3u);
}

TEST_F(ZipArchiveTest, EntriesOfAnArchiveFromAnotherToolAreCarriedOver)
{
    // Python writing to a pipe cannot seek back, so its entries end in data
    // descriptors; a Zip64 entry and an archive comment come along too.
    const fs::path foreign = folder_ / "foreign.zip";
    const fs::path script = folder_ / "make.py";
    std::ofstream(script) << "import sys, zipfile\n"
                             "with zipfile.ZipFile(sys.stdout.buffer, 'w', zipfile.ZIP_DEFLATED) as z:\n"
                             "    z.writestr('one.txt', 'first entry ' * 100)\n"
                             "    with z.open('two.txt', 'w', force_zip64=True) as f:\n"
                             "        f.write(b'second entry')\n"
                             "    z.comment = b'made elsewhere'\n";
    // stdout is the archive itself and goes into the file, so the captured text is empty unless
    // the script fails.
    ASSERT_EQ(run("/usr/bin/python3 " + script.string() + " > " + foreign.string()), "");
    const auto entries = zip::ReadZipDirectory(foreign);
    ASSERT_EQ(entries.size(), 2u);
    const fs::path updated = folder_ / "updated.zip";
    {
        TZipWriter writer(updated, {}, {});
        for (const auto& entry : entries)
            writer.CopyEntry(foreign, entry);
        writer.AddBytes("three.txt", "third", 1700000000, false);
        writer.Commit();
    }
    const fs::path check = folder_ / "check.py";
    std::ofstream(check) << "import sys, zipfile\n"
                            "z = zipfile.ZipFile(sys.argv[1])\n"
                            "assert z.testzip() is None\n"
                            "print(len(z.read('one.txt')), z.read('two.txt').decode(), z.read('three.txt').decode())\n";
    // 'first entry ' has 12 characters, and 100 of them make the 1200. The testzip() assert in the
    // script also checks the CRCs of the copied entries.
    EXPECT_EQ(run("/usr/bin/python3 " + check.string() + " " + updated.string() + " 2>&1"),
              "1200 second entry third\n");
    // The copies keep their data as it was: the same method, CRC and sizes.
    const auto copied = zip::ReadZipDirectory(updated);
    // The copies were added before three.txt, so index i means the same entry in both lists.
    // ASSERT stops here on a wrong count, before the loop could index past the end.
    ASSERT_EQ(copied.size(), 3u);
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(copied[i].name, entries[i].name);
        EXPECT_EQ(copied[i].method, entries[i].method);
        EXPECT_EQ(copied[i].crc, entries[i].crc);
        EXPECT_EQ(copied[i].compressedSize, entries[i].compressedSize);
        EXPECT_EQ(copied[i].size, entries[i].size);
    }
}

TEST_F(ZipArchiveTest, OnlyWellFormedUtf8NamesAreFlagged)
{
    for (const char* good : {"", "plain.txt", "Ünïcødé/ñote.txt", "日本語", "\xF0\x9F\x98\x80"})
        EXPECT_TRUE(zip::IsValidUtf8(good)) << good;
    // In order: a Latin-1 byte followed by a dot, an overlong form, a surrogate (U+D800), a
    // sequence cut short, a value above U+10FFFF, and a continuation byte with no lead byte.
    for (const char* bad : {"caf\xE9.txt", "\xC0\xAF", "\xED\xA0\x80", "\xE6\x97", "\xF4\x90\x80\x80", "\x80"})
        EXPECT_FALSE(zip::IsValidUtf8(bad)) << bad;
}

TEST_F(ZipArchiveTest, ArchivesBehindAStubAndEmptyArchivesReadEverywhere)
{
    // Offsets count from the start of the file, so unzip finds no stray
    // bytes before the archive; an archive without entries is still a file.
    const std::string stub = "#!/bin/sh\nexit 0\n";
    const fs::path full = folder_ / "full.run";
    const fs::path empty = folder_ / "empty.zip";
    const fs::path emptyRun = folder_ / "empty.run";
    {
        // Three cases: a stub with one entry, no stub and no entries, and a stub with no entries.
        // Each Commit() must produce a file, even with nothing added.
        TZipWriter writer(full, stub, {});
        writer.AddBytes("a.txt", "alpha", 1700000000, false);
        writer.Commit();
        TZipWriter none(empty, {}, {});
        none.Commit();
        TZipWriter noneRun(emptyRun, stub, {});
        noneRun.Commit();
    }
    // The exact match, with stderr included, matters here: a warning from unzip about extra bytes
    // before the archive would change the text.
    EXPECT_EQ(run("unzip -tq " + full.string() + " 2>&1"), "No errors detected in compressed data of " + full.string() + ".\n");
    EXPECT_EQ(pythonListing(full), "a.txt|0|8|0|" + sha8("alpha") + "\n");
    EXPECT_EQ(readFile(full).substr(0, stub.size()), stub);
    for (const fs::path& archive : {empty, emptyRun}) {
        // An empty listing also means that Python opened the file without an error, since a
        // failure would add its traceback and exit status.
        EXPECT_EQ(pythonListing(archive), "") << archive;
        EXPECT_TRUE(zip::ReadZipDirectory(archive).empty()) << archive;
    }
    EXPECT_EQ(readFile(emptyRun).substr(0, stub.size()), stub);
}

}  // namespace
