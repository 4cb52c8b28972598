// Tests of the disk database object through the in-process session: a new
// file's size and header read by an independent Python reader, session
// numbering in exclusive and shared mode, a refused session that leaves no
// slot taken, questions about files that no session has open, and an
// enciphered file that opens with its password only.
#include "engine/core/disk_database.h"

#include "crypto/engine/crypto_front.h"
#include "base/errors/errors.h"
#include "engine/core/local_session.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace ruv {
namespace {

class DiskDatabaseTest : public ::testing::Test {
protected:
    TRUVLocalSession& Session(const std::string& file, bool exclusive = false)
    {
        sessions.push_back(std::make_unique<TRUVLocalSession>());
        TRUVLocalSession& session = *sessions.back();
        session.DatabaseFileName = file;
        session.Exclusive = exclusive;
        session.PageSize = 4096;
        session.ExtentPageCount = 8;
        session.MaxSessionCount = 2;
        session.RetryCount = 2;
        session.Delay = 1;
        return session;
    }
    void TearDown() override
    {
        for (auto& s : sessions)
            s->SetConnected(false);
    }

    TestTempDir dir;
    std::vector<std::unique_ptr<TRUVLocalSession>> sessions;
};

TEST_F(DiskDatabaseTest, ANewFileHasItsSizeAndHeader)
{
    TRUVLocalSession& creator = Session(dir.file("new.zt3"));
    creator.MaxSessionCount = 100;
    creator.CreateDatabase();
    EXPECT_FALSE(creator.GetConnected());
    EXPECT_EQ(std::filesystem::file_size(dir.file("new.zt3")), 24874u);
    const std::string output = RunPython(dir, R"(import struct, sys
data = open(sys.argv[1] + '/new.zt3', 'rb').read()
signature = data[0:4].decode('latin-1')
header_size, version, page_size, extent, pages = struct.unpack_from('<Hd HHi', data, 4)
print(signature, header_size, round(version, 3), page_size, extent, pages, len(data))
first_page = header_size + 4
def internal_file(page_no):
    # page header: signature, page type at 8, owner at 22; the first data
    # bytes: "ACSF", the content size, a zero byte, then the content
    at = first_page + page_no * page_size
    signature, = struct.unpack_from('<4s', data, at)
    page_type, = struct.unpack_from('<h', data, at + 8)
    owner, = struct.unpack_from('<i', data, at + 22)
    magic, size = struct.unpack_from('<4si', data, at + 40)
    return (signature.decode('latin-1'), page_type, owner, magic.decode('latin-1'), size,
            data[at + 52:at + 52 + size])
signature, page_type, owner, magic, size, body = internal_file(3)
print('directory', signature, owner, magic, size)
entries = dict(struct.unpack_from('<Bi', body, i) for i in range(0, size, 5))
for kind, name in ((1, 'tables'), (2, 'sessions')):
    signature, page_type, owner, magic, size, body = internal_file(entries[kind])
    print(name, entries[kind], signature, owner, magic, size)
)");
    ASSERT_FALSE(output.empty()) << "python3 missing";
    EXPECT_EQ(output, "ACS2 294 4.1 4096 8 6 24874\n"
                      "directory ACSP -2 ACSF 10\n"
                      "tables 5 ACSP -4 ACSF 0\n"
                      "sessions 4 ACSP -3 ACSF 100\n");
    // Creating it again while a session has it open is refused.
    TRUVLocalSession& user = Session(dir.file("new.zt3"));
    user.SetConnected(true);
    std::vector<std::string> names;
    user.GetTableNames(names);
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(user.TableExists("ANY"));
    EXPECT_DOUBLE_EQ(user.GetFormatVersion(), 4.1);
    EXPECT_EQ(user.GetPageCount(), 6);
    try {
        Session(dir.file("new.zt3")).CreateDatabase();
        ADD_FAILURE();
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 20092);
    }
}

TEST_F(DiskDatabaseTest, SessionNumbering)
{
    Session(dir.file("numbers.zt3")).CreateDatabase();
    // Exclusive: 1, 2, and 1 again after the first disconnects.
    TRUVLocalSession& first = Session(dir.file("numbers.zt3"), true);
    TRUVLocalSession& second = Session(dir.file("numbers.zt3"), true);
    first.SetConnected(true);
    second.SetConnected(true);
    EXPECT_EQ(first.SessionID, 1);
    EXPECT_EQ(second.SessionID, 2);
    EXPECT_EQ(first.DatabaseData, second.DatabaseData);
    first.SetConnected(false);
    TRUVLocalSession& third = Session(dir.file("numbers.zt3"), true);
    third.SetConnected(true);
    EXPECT_EQ(third.SessionID, 1);
    second.SetConnected(false);
    third.SetConnected(false);

    // Shared: slot 0 first; at the limit of two slots a third session is
    // refused and leaves no slot taken.
    TRUVLocalSession& a = Session(dir.file("numbers.zt3"));
    TRUVLocalSession& b = Session(dir.file("numbers.zt3"));
    TRUVLocalSession& c = Session(dir.file("numbers.zt3"));
    a.SetConnected(true);
    EXPECT_EQ(a.SessionID, 0);
    EXPECT_EQ(a.MaxSessionCount, 2);
    b.SetConnected(true);
    EXPECT_EQ(b.SessionID, 1);
    EXPECT_THROW(c.SetConnected(true), ERUVException);
    EXPECT_FALSE(c.GetConnected());
    b.SetConnected(false);
    c.SetConnected(true);
    EXPECT_EQ(c.SessionID, 1);
}

TEST_F(DiskDatabaseTest, ProcessesSharingAFileGetDifferentSlotsAndADeadOnesSlotComesFree)
{
    TRUVLocalSession& creator = Session(dir.file("shared.zt3"));
    creator.MaxSessionCount = 4;
    creator.CreateDatabase();
    TRUVLocalSession& first = Session(dir.file("shared.zt3"));
    first.SetConnected(true);
    ASSERT_EQ(first.SessionID, 0);

    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The other process: its own session on the file, then it waits to
        // be killed holding its slot.
        alarm(20);
        close(report[0]);
        // A process of its own opens the file itself: forget the copy of
        // this process's database object.
        TRUVDatabaseDataList::Remove(first.DatabaseData);
        int32_t slot = -1;
        try {
            TRUVLocalSession other;
            other.DatabaseFileName = dir.file("shared.zt3");
            other.RetryCount = 2;
            other.Delay = 1;
            other.SetConnected(true);
            slot = other.SessionID;
            (void)!write(report[1], &slot, sizeof slot);
            pause();
        } catch (...) {
            (void)!write(report[1], &slot, sizeof slot);
        }
        _exit(0);
    }
    close(report[1]);
    int32_t childSlot = -1;
    ASSERT_EQ(read(report[0], &childSlot, sizeof childSlot), ssize_t(sizeof childSlot));
    close(report[0]);
    EXPECT_EQ(childSlot, 1);
    TRUVLocalSession& second = Session(dir.file("shared.zt3"));
    second.SetConnected(true);
    EXPECT_EQ(second.SessionID, 2);  // slot 1 is the other process's
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    TRUVLocalSession& third = Session(dir.file("shared.zt3"));
    third.SetConnected(true);
    EXPECT_EQ(third.SessionID, 1);  // the killed process's slot came free
}

TEST_F(DiskDatabaseTest, QuestionsAboutFilesNobodyHasOpen)
{
    Session(dir.file("plain.zt3")).CreateDatabase();
    const size_t listed = TRUVDatabaseDataList::Snapshot().size();
    TRUVLocalSession& asking = Session(dir.file("plain.zt3"));
    EXPECT_FALSE(asking.IsEncrypted());
    EXPECT_FALSE(asking.HasPassword());
    EXPECT_TRUE(asking.CheckPassword());
    EXPECT_TRUE(asking.FileContainsDatabase());
    EXPECT_EQ(TRUVDatabaseDataList::Snapshot().size(), listed);
    EXPECT_FALSE(asking.GetConnected());
    // A file that cannot be opened is no proof of a password.
    TRUVLocalSession& missing = Session(dir.file("missing.zt3"));
    EXPECT_FALSE(missing.IsEncrypted());
    EXPECT_THROW(missing.CheckPassword(), ERUVException);
    EXPECT_FALSE(missing.FileContainsDatabase());
    EXPECT_EQ(TRUVDatabaseDataList::Snapshot().size(), listed);
}

TEST_F(DiskDatabaseTest, AnAes256FileOpensWithItsPasswordOnly)
{
    const auto withPassword = [&](const char* password) -> TRUVLocalSession& {
        TRUVLocalSession& session = Session(dir.file("secret.zt3"));
        session.CryptoInfo.CryptoAlgorithm = craRijndael_256;
        session.CryptoInfo.CryptoMode = acmCBC;
        session.CryptoInfo.Password.Assign(password);
        return session;
    };
    withPassword("correct horse").CreateDatabase();
    const size_t listed = TRUVDatabaseDataList::Snapshot().size();

    TRUVLocalSession& asking = withPassword("correct horse");
    EXPECT_TRUE(asking.IsEncrypted());
    EXPECT_TRUE(asking.HasPassword());
    EXPECT_TRUE(asking.CheckPassword());
    EXPECT_FALSE(withPassword("wrong horse").CheckPassword());
    try {
        withPassword("").CheckPassword();
        ADD_FAILURE() << "no key accepted";
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 10705);  // no key to try
    }
    EXPECT_EQ(TRUVDatabaseDataList::Snapshot().size(), listed);

    // The file holds none of its catalog in the clear.
    const std::string bytes = [&] {
        std::ifstream in(dir.file("secret.zt3"), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }();
    EXPECT_EQ(uint8_t(bytes[286]), craRijndael_256);
    EXPECT_EQ(bytes.find("ACSF"), std::string::npos);

    TRUVLocalSession& wrong = withPassword("wrong horse");
    EXPECT_THROW(wrong.SetConnected(true), ERUVException);
    EXPECT_FALSE(wrong.GetConnected());

    TRUVLocalSession& user = withPassword("correct horse");
    user.SetConnected(true);
    std::vector<std::string> names;
    user.GetTableNames(names);
    EXPECT_TRUE(names.empty());
    EXPECT_EQ(user.GetPageCount(), 6);
    // While the file is open the key is checked against the open file.
    EXPECT_TRUE(withPassword("correct horse").CheckPassword());
    EXPECT_FALSE(withPassword("wrong horse").CheckPassword());
}

}  // namespace
}  // namespace ruv
