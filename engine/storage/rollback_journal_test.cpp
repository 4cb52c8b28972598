// Crash-safe commits: the journal's own encoding, a child killed before each
// write and sync of a run of commits (the reopened file holds whole commits
// only), a page write torn in half, a second process recovering the journal
// of one that died, a full disk and a failing write (the file stays as it
// was, the session keeps its changes), and the sweep of pages nobody owns.
#include "engine/storage/rollback_journal.h"

#include "engine/base/constants.h"
#include "base/errors/errors.h"
#include "engine/base/test_support.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/free_space.h"
#include "engine/storage/internal_files.h"
#include "engine/storage/page_reclaim.h"
#include "engine/storage/system_files.h"
#include "engine/storage/system_files_test_support.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ruv {
namespace {

using namespace testsupport;

TEST(RollbackJournalTest, EncodingRoundTripsAndAnyDamageInvalidatesIt)
{
    TRUVJournalContent content;
    content.PageSize = 128;
    content.PageCount = 77;
    for (int32_t pageNo : {5, 9, 40}) {
        TRUVJournalRecord record;
        record.PageNo = pageNo;
        record.Image.assign(128, uint8_t(pageNo));
        content.Records.push_back(record);
    }
    const std::vector<uint8_t> bytes = EncodeJournal(content);
    ASSERT_EQ(bytes.size(), size_t(JournalHeaderSize + 3 * (8 + 128)));
    TRUVJournalContent back;
    ASSERT_TRUE(DecodeJournal(bytes.data(), bytes.size(), 128, back));
    EXPECT_EQ(back.PageCount, 77);
    ASSERT_EQ(back.Records.size(), 3u);
    EXPECT_EQ(back.Records[2].PageNo, 40);
    EXPECT_EQ(back.Records[2].Image, content.Records[2].Image);
    EXPECT_FALSE(DecodeJournal(bytes.data(), bytes.size(), 256, back)) << "another page size";
    for (size_t cut : {size_t(0), size_t(10), size_t(JournalHeaderSize), bytes.size() - 1})
        EXPECT_FALSE(DecodeJournal(bytes.data(), cut, 128, back)) << "cut at " << cut;
    for (size_t at = 0; at < bytes.size(); at += 7) {
        std::vector<uint8_t> damaged = bytes;
        damaged[at] ^= 0x20;
        EXPECT_FALSE(DecodeJournal(damaged.data(), damaged.size(), 128, back)) << "byte " << at;
    }
}

// A finished commit's journal stays, cleared, and the next one is written
// over it: whatever the two lengths, what is read back is the new journal
// (its last record repeated up to the kept length, or the file cut), and a
// probe kept open follows the name when the file is removed and made again;
// nothing but a cleared header counts as a finished commit's journal.
TEST(RollbackJournalTest, AKeptJournalIsWrittenOverWhateverItsLengthBefore)
{
    ScratchFolder folder;
    constexpr uint32_t kPage = 128;
    constexpr size_t kRecord = 8 + kPage;
    TRUVRollbackJournal journal(folder.File("kept.zt3"));
    EXPECT_FALSE(journal.MayBeHot());
    const auto contentOf = [&](int32_t round, int32_t records) {
        TRUVJournalContent content;
        content.PageSize = kPage;
        content.PageCount = 90 + round;
        for (int32_t k = 0; k < records; ++k) {
            TRUVJournalRecord record;
            record.PageNo = 3 + k * 5 + round;
            record.Image.assign(kPage, uint8_t(round * 16 + k));
            content.Records.push_back(record);
        }
        return content;
    };
    ino_t inode = 0;
    size_t length = 0;
    int32_t round = 0;
    // The same length, a shorter journal repeating its last record, one cut
    // short, a longer one, another cut, another longer.
    for (int32_t records : {4, 4, 2, 1, 6, 2, 3}) {
        const std::string context = "round " + std::to_string(++round);
        const TRUVJournalContent content = contentOf(round, records);
        const size_t own = JournalHeaderSize + size_t(records) * kRecord;
        const size_t expected = length > own && length - own <= own ? length : own;
        journal.Write(content, false);
        EXPECT_TRUE(journal.MayBeHot()) << context;
        EXPECT_EQ(std::filesystem::file_size(journal.FileName()), expected) << context;
        TRUVJournalContent back;
        ASSERT_TRUE(journal.Read(kPage, back)) << context;
        EXPECT_EQ(back.PageCount, content.PageCount) << context;
        ASSERT_EQ(back.Records.size(), (expected - JournalHeaderSize) / kRecord) << context;
        for (size_t k = 0; k < back.Records.size(); ++k) {
            const TRUVJournalRecord& want = content.Records[std::min(k, content.Records.size() - 1)];
            EXPECT_EQ(back.Records[k].PageNo, want.PageNo) << context << ", record " << k;
            EXPECT_EQ(back.Records[k].Image, want.Image) << context << ", record " << k;
        }
        journal.Clear(false);
        EXPECT_FALSE(journal.MayBeHot()) << context;
        EXPECT_FALSE(journal.Read(kPage, back)) << context;
        struct stat info {};
        ASSERT_EQ(::stat(journal.FileName().c_str(), &info), 0) << "the cleared journal stays, " << context;
        inode = inode == 0 ? info.st_ino : inode;
        EXPECT_EQ(info.st_ino, inode) << "written over, not made anew, " << context;
        length = expected;
    }
    TRUVRollbackJournal other(folder.File("kept.zt3"));
    std::filesystem::remove(journal.FileName());
    other.Write(contentOf(9, 2), false);
    EXPECT_TRUE(journal.MayBeHot()) << "the probe must follow the name to the new file";
    other.Clear(false);
    EXPECT_FALSE(journal.MayBeHot());
    // Only a whole cleared header tells a finished commit: an empty, short
    // or damaged file may be a commit that died.
    const std::vector<uint8_t> cleared(JournalHeaderSize, 0);
    std::vector<uint8_t> touched = cleared;
    touched[JournalHeaderSize - 1] = 1;
    const struct {
        std::vector<uint8_t> bytes;
        bool mayBeHot;
    } files[] = {{{}, true}, {std::vector<uint8_t>(JournalHeaderSize - 1, 0), true}, {touched, true}, {cleared, false}};
    for (const auto& file : files) {
        WriteFileBytes(journal.FileName(), file.bytes);
        EXPECT_EQ(journal.MayBeHot(), file.mayBeHot) << file.bytes.size() << " bytes";
    }
}

// A large transaction's journal (past the 8 MB written at once) goes out in
// pieces: the file holds exactly the bytes EncodeJournal gives for the
// content, its last record repeated up to a kept longer length or the file
// cut to its own, as for a small one.
TEST(RollbackJournalTest, ALargeJournalIsTheBytesOfItsEncoding)
{
    ScratchFolder folder;
    constexpr uint32_t kPage = 32768;
    constexpr size_t kRecord = 8 + kPage;
    TRUVRollbackJournal journal(folder.File("large.zt3"));
    size_t length = 0;
    int32_t round = 0;
    // Fresh, shorter with its last record repeated, cut, one record past a
    // piece, and small again.
    for (const int32_t records : {300, 260, 120, 257, 3}) {
        const std::string context = "round " + std::to_string(++round);
        TRUVJournalContent content;
        content.PageSize = kPage;
        content.PageCount = 5000 + round;
        for (int32_t k = 0; k < records; ++k) {
            TRUVJournalRecord record;
            record.PageNo = 7 + k * 3 + round;
            record.Image.resize(kPage);
            for (uint32_t at = 0; at < kPage; ++at)
                record.Image[at] = uint8_t(at * 7 + uint32_t(k) * 13 + uint32_t(round));
            content.Records.push_back(record);
        }
        const size_t own = JournalHeaderSize + size_t(records) * kRecord;
        const size_t expected = length > own && length - own <= own ? length : own;
        TRUVJournalContent written = content;
        while (JournalHeaderSize + written.Records.size() * kRecord < expected)
            written.Records.push_back(content.Records.back());
        journal.Write(content, false);
        EXPECT_EQ(ReadFileBytes(journal.FileName()), EncodeJournal(written)) << context;
        TRUVJournalContent back;
        ASSERT_TRUE(journal.Read(kPage, back)) << context;
        EXPECT_EQ(back.Records.size(), written.Records.size()) << context;
        journal.Clear(false);
        length = expected;
    }
}

// The probe looks at the kept journal's first bytes through a mapping once
// the file holds them: every write of another process (a child that makes
// the journal hot and clears it in turns while the prober waits) shows at
// the next look, a file cut below its header in place is read instead of
// looked at, one removed and made again is followed, and the mapping goes
// with the probe.
TEST(RollbackJournalTest, TheProbeSeesEveryWriteOfAnotherProcessThroughItsMapping)
{
    ScratchFolder folder;
    constexpr uint32_t kPage = 128;
    const std::string database = folder.File("probed.zt3");
    TRUVJournalContent content;
    content.PageSize = kPage;
    content.PageCount = 12;
    content.Records.push_back({4, std::vector<uint8_t>(kPage, 7)});
    {
        TRUVRollbackJournal probe(database);
        TRUVRollbackJournal writer(database);
        writer.Write(content, false);
        EXPECT_TRUE(probe.MayBeHot());  // opened and read
        writer.Clear(false);
        EXPECT_FALSE(probe.MayBeHot());
        EXPECT_TRUE(FileIsMapped(probe.FileName())) << "the test folder is on a local file system";

        int toChild[2], toParent[2];
        ASSERT_EQ(::pipe(toChild), 0);
        ASSERT_EQ(::pipe(toParent), 0);
        constexpr int Rounds = 20;
        const pid_t child = StartChild([&] {
            TRUVRollbackJournal other(database);
            for (int k = 0; k < Rounds; ++k) {
                char go = 0;
                if (::read(toChild[0], &go, 1) != 1)
                    return 1;
                if (k % 2 == 0)
                    other.Write(content, false);
                else
                    other.Clear(false);
                if (::write(toParent[1], &go, 1) != 1)
                    return 1;
            }
            return 0;
        });
        ASSERT_GT(child, 0);
        for (int k = 0; k < Rounds; ++k) {
            char go = 1;
            ASSERT_EQ(::write(toChild[1], &go, 1), 1);
            ASSERT_EQ(::read(toParent[0], &go, 1), 1);
            EXPECT_EQ(probe.MayBeHot(), k % 2 == 0) << "round " << k;
        }
        EXPECT_EQ(WaitChild(child), 0);
        for (const int fd : {toChild[0], toChild[1], toParent[0], toParent[1]})
            ::close(fd);

        // Cut in place below the header, then whole again, as another
        // program may leave it.
        const std::vector<uint8_t> cleared(JournalHeaderSize, 0);
        std::vector<uint8_t> hot = cleared;
        hot[3] = 1;
        const struct {
            std::vector<uint8_t> bytes;
            bool mayBeHot;
        } files[] = {{{}, true}, {cleared, false}, {std::vector<uint8_t>(5, 0), true}, {hot, true}, {cleared, false}};
        for (const auto& file : files) {
            WriteFileBytes(probe.FileName(), file.bytes);
            EXPECT_EQ(probe.MayBeHot(), file.mayBeHot) << file.bytes.size() << " bytes";
        }
        std::filesystem::remove(probe.FileName());
        EXPECT_FALSE(probe.MayBeHot());
        EXPECT_FALSE(FileIsMapped(probe.FileName())) << "the removed file's mapping goes with its probe";
        writer.Write(content, false);
        EXPECT_TRUE(probe.MayBeHot());
        writer.Clear(false);
        EXPECT_FALSE(probe.MayBeHot());
        EXPECT_FALSE(probe.MayBeHot());
        EXPECT_TRUE(FileIsMapped(probe.FileName()));
    }
    EXPECT_FALSE(FileIsMapped(database + "-journal"));
}

// ------------------------------------------------------- the workload

constexpr int32_t kSession = 1;
constexpr int32_t kStep = 1100;  // content bytes each commit adds

uint8_t ContentByte(int32_t commit, int32_t i)
{
    return uint8_t(commit * 37 + i * 11 + i / 251);
}

// A database of 128-byte pages with its system files and one table whose
// most-updated file holds ballast (so the run crosses the map boundary at
// page 704) and whose metadata file each commit rewrites, one step longer.
struct Workload {
    std::string name;
    int32_t metadataPage = -1;

    void Create(int32_t ballastBytes)
    {
        TRUVDiskPageManager creator({3, 1});
        creator.CreateDatabaseFile(name, 128, 4);
        const int32_t tablesPage = CreateSystemFiles(creator);
        TRUVTableListEntry entry;
        entry.TableName = "Notes";
        entry.TableID = 1;
        TRUVTableMetadataFile metadata(&creator);
        entry.MetadataFile = metadata.CreateFile(SystemSessionID, 1);
        TRUVTableMostUpdatedFile ballast(&creator, nullptr);
        entry.MostUpdatedFile = ballast.CreateFile(SystemSessionID, 1);
        ballast.File().SetSize(ballastBytes);
        std::memset(ballast.File().Data(), 0x5A, size_t(ballastBytes));
        ballast.WriteFile(SystemSessionID);
        TRUVTableListFile tables(&creator);
        tables.OpenFile(tablesPage);
        tables.Load();
        tables.AddTable(entry);
        tables.Save();
        creator.ApplyChanges(SystemSessionID);
        metadataPage = entry.MetadataFile;
    }

    static void Commit(TRUVDiskPageManager& manager, int32_t firstPage, int32_t commit)
    {
        TRUVInternalDBFile file(&manager, nullptr, RUVPageTypeIDTableMetadata);
        file.OpenFile(firstPage, false);
        file.ReadFile(kSession);
        file.SetSize(commit * kStep);
        for (int32_t i = 0; i < file.Size(); ++i)
            file.Data()[i] = ContentByte(commit, i);
        file.WriteFile(kSession);
        manager.ApplyChanges(kSession);
    }

    // The commit whose content the file holds; -1 for a mixed content.
    static int32_t CommittedState(TRUVDiskPageManager& manager, int32_t firstPage)
    {
        TRUVInternalDBFile file(&manager, nullptr, RUVPageTypeIDTableMetadata);
        file.OpenFile(firstPage, false);
        file.ReadFile(kSession);
        if (file.Size() == 0)
            return 0;
        if (file.Size() % kStep != 0)
            return -1;
        const int32_t commit = file.Size() / kStep;
        for (int32_t i = 0; i < file.Size(); ++i)
            if (file.Data()[i] != ContentByte(commit, i))
                return -1;
        return commit;
    }
};

void OpenShared(TRUVDiskPageManager& manager, const std::string& name)
{
    bool readOnly = false;
    manager.OpenDatabaseFile(name, readOnly, false, false);
}

// Every page marked in use has an owner.
void ExpectNoUnownedPages(TRUVDiskPageManager& manager, const std::string& context)
{
    std::vector<bool> owned;
    ASSERT_TRUE(CollectOwnedPages(manager, nullptr, owned)) << context;
    std::vector<bool> used;
    std::vector<bool> mapPages;
    manager.FreeSpace()->GetPageUse(used, mapPages);
    for (size_t pageNo = 0; pageNo < used.size(); ++pageNo)
        ASSERT_FALSE(used[pageNo] && !owned[pageNo]) << "page " << pageNo << " in use without owner, " << context;
}

// --------------------------------------------------------- kill hooks

int gKillAt = -1;
int gSeen = 0;
bool gTear = false;
bool gSynced = false;
int gFirstWriteAfterSync = -1;

void KillHook(const TRUVFileOperation& operation)
{
    // A commit's first sync is its journal's: the database's pages follow.
    if (operation.Operation == TRUVFileOperation::Sync)
        gSynced = true;
    else if (operation.Operation == TRUVFileOperation::Write && gSynced && gFirstWriteAfterSync < 0)
        gFirstWriteAfterSync = gSeen;
    if (gSeen++ != gKillAt)
        return;
    if (gTear && operation.Operation == TRUVFileOperation::Write && operation.Count > 1)
        (void)!::pwrite(operation.Descriptor, operation.Buffer, size_t(operation.Count / 2), off_t(operation.Offset));
    ::raise(SIGKILL);
}

constexpr int32_t kRunFinished = INT32_MIN;

struct RunResult {
    bool finished = false;
    int32_t operations = 0;
    // The operation that wrote the first of the database's pages after the
    // first commit's journal was synced (-1: none).
    int32_t firstPageWrite = -1;
    int32_t lastCommitted = 0;
    // Operations seen when the last reported commit had returned.
    int32_t operationsAtLastCommit = 0;
    int status = 0;
};

// Commits 1..commits in a child that is killed before operation killAt
// (-1: never); each finished commit is reported through a pipe.
RunResult RunCommits(const Workload& workload, int killAt, bool tear, int32_t commits, int32_t firstCommit = 1)
{
    int fds[2];
    EXPECT_EQ(::pipe(fds), 0);
    const pid_t pid = StartChild([&] {
        ::close(fds[0]);
        TRUVDiskPageManager manager({3, 1});
        OpenShared(manager, workload.name);
        gKillAt = killAt;
        gSeen = 0;
        gTear = tear;
        gSynced = false;
        gFirstWriteAfterSync = -1;
        SetFileOperationHook(&KillHook);
        for (int32_t commit = firstCommit; commit <= commits; ++commit) {
            Workload::Commit(manager, workload.metadataPage, commit);
            const int32_t report[2] = {commit, gSeen};
            (void)!::write(fds[1], report, sizeof report);
        }
        const int32_t tail[3] = {kRunFinished, gSeen, gFirstWriteAfterSync};
        (void)!::write(fds[1], tail, sizeof tail);
        return 0;
    });
    ::close(fds[1]);
    RunResult result;
    result.lastCommitted = firstCommit - 1;
    int32_t value;
    while (::read(fds[0], &value, sizeof value) == sizeof value) {
        if (value == kRunFinished)
            result.finished = ::read(fds[0], &result.operations, sizeof value) == sizeof value &&
                              ::read(fds[0], &result.firstPageWrite, sizeof value) == sizeof value;
        else if (::read(fds[0], &result.operationsAtLastCommit, sizeof value) == sizeof value)
            result.lastCommitted = value;
    }
    ::close(fds[0]);
    result.status = WaitChild(pid);
    return result;
}

// The crash runs sync thousands of times; on a memory file system when the
// machine has one, so that they cost no disk flushes.
class SyncFriendlyFolder {
public:
    SyncFriendlyFolder()
    {
        std::string pattern = "/dev/shm/zt_journalXXXXXX";
        if (std::filesystem::is_directory("/dev/shm") && ::mkdtemp(pattern.data()) != nullptr)
            path_ = pattern;
    }
    ~SyncFriendlyFolder()
    {
        std::error_code ignored;
        if (!path_.empty())
            std::filesystem::remove_all(path_, ignored);
    }
    std::string File(const std::string& name) const { return path_.empty() ? fallback_.File(name) : path_ + "/" + name; }

private:
    std::string path_;
    ScratchFolder fallback_;
};

class CrashTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        snapshot_.name = folder_.File("snapshot.zt3");
        snapshot_.Create(670 * 88);  // about 690 pages with the system files
        work_ = snapshot_;
        work_.name = folder_.File("work.zt3");
    }

    void Restore()
    {
        std::filesystem::copy_file(snapshot_.name, work_.name, std::filesystem::copy_options::overwrite_existing);
        std::filesystem::remove(work_.name + "-journal");
    }

    // After a kill: the file opens, holds a whole commit (the last one
    // reported, or the next when the kill came after its commit point),
    // allocation works, and after the sweep no page is in use unowned.
    void CheckReopened(const RunResult& run, const std::string& context)
    {
        TRUVDiskPageManager manager({3, 1});
        ASSERT_EQ(NativeErrorOf([&] { OpenShared(manager, work_.name); }), 0) << context;
        EXPECT_FALSE(std::filesystem::exists(work_.name + "-journal")) << context;
        const int32_t state = Workload::CommittedState(manager, work_.metadataPage);
        EXPECT_TRUE(state == run.lastCommitted || state == run.lastCommitted + 1)
            << "file holds " << state << " after commit " << run.lastCommitted << ", " << context;
        ASSERT_GE(ReclaimUnownedPages(manager), 0) << context;
        ExpectNoUnownedPages(manager, context);
        ASSERT_EQ(NativeErrorOf([&] { manager.FreePage(manager.AllocatePageNo()); }), 0) << context;
    }

    // Two commits, the file at that state copied to atTwo, and a third
    // commit after them: its run.
    RunResult CommitTwiceThenOnce(const std::string& atTwo)
    {
        Restore();
        EXPECT_TRUE(RunCommits(work_, -1, false, 2).finished);
        std::filesystem::copy_file(work_.name, atTwo);
        return RunCommits(work_, -1, false, 3, 3);
    }

    SyncFriendlyFolder folder_;
    Workload snapshot_;
    Workload work_;
};

TEST_F(CrashTest, AKillBeforeAnyWriteOrSyncLeavesWholeCommitsOnly)
{
    constexpr int32_t kCommits = 3;
    Restore();
    const RunResult whole = RunCommits(work_, -1, false, kCommits);
    ASSERT_TRUE(whole.finished && whole.status == 0);
    ASSERT_EQ(whole.lastCommitted, kCommits);
    {
        TRUVDiskPageManager manager({3, 1});
        OpenShared(manager, work_.name);
        ASSERT_GT(manager.GetPageCount(), 704) << "the run must cross the map boundary";
    }
    CheckReopened(whole, "no kill");
    for (int killAt = 0; killAt < whole.operations; ++killAt) {
        Restore();
        const RunResult run = RunCommits(work_, killAt, false, kCommits);
        ASSERT_TRUE(!run.finished && run.status == 98) << "not killed at " << killAt;
        CheckReopened(run, "kill at " + std::to_string(killAt));
        if (HasFatalFailure())
            return;
    }
}

// The last page write cut to half a page: the journal restores the page.
TEST_F(CrashTest, APageWriteTornInHalfIsRestored)
{
    Restore();
    const RunResult whole = RunCommits(work_, -1, false, 1);
    ASSERT_TRUE(whole.finished);
    // Tear every write of the second commit in turn, from its first
    // allocation on (once its journal is out, the writes are the database's
    // own pages).
    std::filesystem::copy_file(work_.name, snapshot_.name, std::filesystem::copy_options::overwrite_existing);
    const RunResult first = RunCommits(work_, -1, false, 1);
    ASSERT_TRUE(first.finished && first.lastCommitted == 1);
    Restore();
    const RunResult second = RunCommits(work_, -1, false, 2);
    ASSERT_TRUE(second.finished);
    ASSERT_EQ(first.operationsAtLastCommit, first.operations);
    int torn = 0;
    for (int killAt = first.operations; killAt < second.operations; ++killAt) {
        Restore();
        const RunResult run = RunCommits(work_, killAt, true, 2);
        ASSERT_EQ(run.status, 98);
        CheckReopened(run, "torn write " + std::to_string(killAt));
        ++torn;
    }
    EXPECT_GT(torn, 10);
}

// One process dies in a commit holding the commit lock; the other, which
// had the file open all along, recovers on its next read.
TEST_F(CrashTest, AnotherProcessRecoversOnItsNextRead)
{
    const std::string atTwo = folder_.File("two.zt3");
    const RunResult third = CommitTwiceThenOnce(atTwo);
    ASSERT_TRUE(third.finished);
    std::filesystem::copy_file(atTwo, work_.name, std::filesystem::copy_options::overwrite_existing);

    TRUVDiskPageManager reader({3, 1});
    OpenShared(reader, work_.name);
    // Killed after the commit's first page write (a commit writes a run of
    // consecutive pages in one write, so it may make only a few).
    ASSERT_GE(third.firstPageWrite, 0);
    const RunResult dead = RunCommits(work_, third.firstPageWrite + 1, false, 3, 3);
    ASSERT_EQ(dead.status, 98);
    ASSERT_TRUE(std::filesystem::exists(work_.name + "-journal")) << "the kill must fall inside the commit";
    EXPECT_EQ(Workload::CommittedState(reader, work_.metadataPage), 2);
    EXPECT_FALSE(std::filesystem::exists(work_.name + "-journal"));
}

// A table's lock keeps other processes' commits off its pages, so under a
// pin of that table the reader looks for a hot journal at its first read
// only; a pin of another table inside it, a new pin, and a batch that has
// not looked yet each look again and recover.
TEST_F(CrashTest, UnderATablesPinTheJournalIsLookedAtOnce)
{
    const std::string atTwo = folder_.File("two.zt3");
    const RunResult third = CommitTwiceThenOnce(atTwo);
    ASSERT_TRUE(third.finished);
    ASSERT_GE(third.firstPageWrite, 0);
    const std::string journal = work_.name + "-journal";
    std::filesystem::copy_file(atTwo, work_.name, std::filesystem::copy_options::overwrite_existing);
    TRUVDiskPageManager reader({3, 1});
    OpenShared(reader, work_.name);
    const auto readPage = [&] {
        TRUVPage page(&reader);
        page.PageNo = work_.metadataPage;
        reader.ReadPage(page);
    };
    // The file back at commit 2, and a child dying inside commit 3.
    const auto dieInCommit = [&] {
        std::filesystem::copy_file(atTwo, work_.name, std::filesystem::copy_options::overwrite_existing);
        ASSERT_EQ(RunCommits(work_, third.firstPageWrite + 1, false, 3, 3).status, 98);
        ASSERT_TRUE(std::filesystem::exists(journal)) << "the kill must fall inside the commit";
    };
    int tableA = 0, tableB = 0;  // two tables: only their addresses count
    {
        TRUVHeaderPin pin(&reader, &tableA);
        readPage();
        dieInCommit();
        readPage();
        EXPECT_TRUE(std::filesystem::exists(journal)) << "the pin's first read looked";
        {
            TRUVHeaderPin other(&reader, &tableB);
            readPage();
            EXPECT_FALSE(std::filesystem::exists(journal)) << "another table's pin looks again";
        }
    }
    dieInCommit();
    {
        TRUVHeaderPin pin(&reader, &tableA);
        readPage();
        EXPECT_FALSE(std::filesystem::exists(journal)) << "a new pin looks at its first read";
    }
    bool batchLooked = true;
    dieInCommit();
    {
        TRUVHeaderPin pin(&reader, &tableA, true, &batchLooked);
        readPage();
        EXPECT_TRUE(std::filesystem::exists(journal)) << "the batch had looked under its lock";
    }
    batchLooked = false;
    {
        TRUVHeaderPin pin(&reader, &tableA, true, &batchLooked);
        readPage();
        EXPECT_FALSE(std::filesystem::exists(journal)) << "a batch that had not looked does";
    }
    EXPECT_TRUE(batchLooked);
    readPage();
    EXPECT_EQ(Workload::CommittedState(reader, work_.metadataPage), 2);
}

// Kills the process before the second write after its first sync: a
// commit's journal is out and its first run of pages written.
int gWritesAfterSync = 0;
bool gSyncSeen = false;
void KillAfterFirstPageWrite(const TRUVFileOperation& operation)
{
    if (operation.Operation == TRUVFileOperation::Sync)
        gSyncSeen = true;
    else if (operation.Operation == TRUVFileOperation::Write && gSyncSeen && ++gWritesAfterSync == 2)
        ::raise(SIGKILL);
}

// A reader that has the file open all along follows the journal another
// process keeps: a cleared one is no reason to recover; the next commit's
// journal, written over it, is when that process dies in the commit; and
// so is a journal made anew after a closing process removed the kept one.
TEST_F(CrashTest, AReaderFollowsTheJournalAnotherProcessKeeps)
{
    Restore();
    const std::string journal = work_.name + "-journal";
    TRUVDiskPageManager reader({3, 1});
    OpenShared(reader, work_.name);
    const auto readPage = [&] {
        TRUVPage page(&reader);
        page.PageNo = work_.metadataPage;
        reader.ReadPage(page);
    };
    // A child commits `commit` (unless 0), hands over to the parent's
    // check, then dies in commit `commit` + 1 or, with dies false, closes.
    const auto run = [&](int32_t commit, bool dies, const std::function<void()>& check) {
        int ready[2], go[2];
        EXPECT_EQ(::pipe(ready), 0);
        EXPECT_EQ(::pipe(go), 0);
        const pid_t child = StartChild([&] {
            TRUVDiskPageManager manager({3, 1});
            OpenShared(manager, work_.name);
            if (commit > 0)
                Workload::Commit(manager, work_.metadataPage, commit);
            char byte = 1;
            if (::write(ready[1], &byte, 1) != 1 || ::read(go[0], &byte, 1) != 1)
                return 1;
            if (dies) {
                gSyncSeen = false;
                gWritesAfterSync = 0;
                SetFileOperationHook(&KillAfterFirstPageWrite);
                Workload::Commit(manager, work_.metadataPage, commit + 1);
            }
            return 0;
        });
        char byte = 0;
        EXPECT_EQ(::read(ready[0], &byte, 1), 1);
        check();
        EXPECT_EQ(::write(go[1], &byte, 1), 1);
        for (int fd : {ready[0], ready[1], go[0], go[1]})
            ::close(fd);
        return WaitChild(child);
    };
    const auto recovers = [&](const std::string& context) {
        ASSERT_TRUE(std::filesystem::exists(journal)) << "the kill must fall inside the commit, " << context;
        const int32_t counter = reader.GetChangeCounter();
        readPage();
        EXPECT_FALSE(std::filesystem::exists(journal)) << "not recovered, " << context;
        EXPECT_NE(reader.GetChangeCounter(), counter) << context;
    };
    const auto keptCleared = [&] {
        readPage();
        EXPECT_TRUE(std::filesystem::exists(journal)) << "a cleared journal is no hot one";
    };
    ASSERT_EQ(run(1, true, keptCleared), 98);
    recovers("written over the kept journal");
    ASSERT_EQ(run(2, false, keptCleared), 0);
    EXPECT_FALSE(std::filesystem::exists(journal)) << "closing leaves no journal";
    ASSERT_EQ(run(2, true, [&] { readPage(); }), 98);
    recovers("made anew");
    TRUVDiskPageManager fresh({3, 1});
    OpenShared(fresh, work_.name);
    EXPECT_EQ(Workload::CommittedState(fresh, work_.metadataPage), 2);
}

// A full disk (a file-size limit) fails the commit before any page is
// touched; a write failing inside the commit rolls it back at once. Either
// way the session keeps its changes and can commit them later.
TEST_F(CrashTest, AFailedCommitLeavesTheFileAsItWas)
{
    Restore();
    ASSERT_TRUE(RunCommits(work_, -1, false, 2).finished);
    const std::vector<uint8_t> before = ReadFileBytes(work_.name);
    const pid_t child = StartChild([&] {
        std::signal(SIGXFSZ, SIG_IGN);
        TRUVDiskPageManager manager({3, 1});
        OpenShared(manager, work_.name);
        const rlimit limit{1000, 1000};  // less than the journal
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int32_t error = NativeErrorOf([&] { Workload::Commit(manager, work_.metadataPage, 1); });
        return error == JournalWriteError ? 0 : 1;
    });
    ASSERT_EQ(WaitChild(child), 0);
    EXPECT_EQ(ReadFileBytes(work_.name), before);
    EXPECT_FALSE(std::filesystem::exists(work_.name + "-journal"));

    static int failAt;
    failAt = 0;
    SetFileOperationHook([](const TRUVFileOperation& operation) {
        // The commit's second write of database pages (a run of pages goes
        // out in one write; the journal and the header are written at 0).
        if (operation.Operation == TRUVFileOperation::Write && operation.Offset > 0 && operation.Count % 128 == 0 &&
            ++failAt == 2)
            throw ERUVException(10469, "Simulated write failure");
    });
    TRUVDiskPageManager manager({3, 1});
    OpenShared(manager, work_.name);
    TRUVInternalDBFile file(&manager, nullptr, RUVPageTypeIDTableMetadata);
    file.OpenFile(work_.metadataPage, false);
    file.ReadFile(kSession);
    for (int32_t i = 0; i < file.Size(); ++i)
        file.Data()[i] = ContentByte(7, i);
    file.WriteFile(kSession);
    EXPECT_EQ(NativeErrorOf([&] { manager.ApplyChanges(kSession); }), 10469);
    SetFileOperationHook(nullptr);
    EXPECT_FALSE(std::filesystem::exists(work_.name + "-journal"));
    {
        TRUVDiskPageManager other({3, 1});
        OpenShared(other, work_.name);
        EXPECT_EQ(Workload::CommittedState(other, work_.metadataPage), 2);
    }
    manager.ApplyChanges(kSession);  // the session still has its changes
    TRUVDiskPageManager other({3, 1});
    OpenShared(other, work_.name);
    TRUVInternalDBFile check(&other, nullptr, RUVPageTypeIDTableMetadata);
    check.OpenFile(work_.metadataPage, false);
    check.ReadFile(kSession);
    ASSERT_EQ(check.Size(), 2 * kStep);
    EXPECT_EQ(check.Data()[100], ContentByte(7, 100));
}

// A read-only opener cannot write the images back: it refuses a file left
// in the middle of a commit instead of reading it torn, and reads it again
// once a writer has recovered it.
TEST_F(CrashTest, AReadOnlyOpenerRefusesAHotJournal)
{
    Restore();
    ASSERT_TRUE(RunCommits(work_, -1, false, 1).finished);
    const RunResult second = RunCommits(work_, -1, false, 2, 2);
    ASSERT_TRUE(second.finished);
    Restore();
    ASSERT_TRUE(RunCommits(work_, -1, false, 1).finished);
    ASSERT_GE(second.firstPageWrite, 0);
    ASSERT_EQ(RunCommits(work_, second.firstPageWrite + 1, false, 2, 2).status, 98);
    ASSERT_TRUE(std::filesystem::exists(work_.name + "-journal"));
    EXPECT_EQ(NativeErrorOf([&] {
                  TRUVDiskPageManager reader({3, 1});
                  bool readOnly = true;
                  reader.OpenDatabaseFile(work_.name, readOnly, false, false);
              }),
              RecoveryReadOnlyError);
    {
        TRUVDiskPageManager writer({3, 1});
        OpenShared(writer, work_.name);
    }
    TRUVDiskPageManager reader({3, 1});
    bool readOnly = true;
    reader.OpenDatabaseFile(work_.name, readOnly, false, false);
    EXPECT_EQ(Workload::CommittedState(reader, work_.metadataPage), 1);
}

TEST_F(CrashTest, EncryptedPagesAreJournaledAsStored)
{
    const std::string name = folder_.File("secret.zt3");
    TRUVDiskPageManager manager({3, 1});
    manager.CryptoInfo.Password.Assign("journal test");
    manager.CryptoInfo.CryptoAlgorithm = craRijndael_128;
    manager.CryptoInfo.CryptoMode = acmCBC;
    manager.CreateDatabaseFile(name, 512, 8);
    TRUVPage* page = manager.AddPage(kSession);
    const int32_t pageNo = page->PageNo;
    std::memset(page->GetData(), 'q', 100);
    manager.ReleasePage(page);
    manager.ApplyChanges(kSession);
    page = manager.GetPage(kSession, pageNo);
    std::memset(page->GetData(), 'r', 100);
    page->Dirty = true;
    manager.ReleasePage(page);
    static std::vector<uint8_t> journal;
    static std::string journalName;
    journalName = name + "-journal";
    journal.clear();
    SetFileOperationHook([](const TRUVFileOperation& operation) {
        if (operation.Operation == TRUVFileOperation::Write && operation.Offset == 0 && journal.empty() &&
            std::filesystem::exists(journalName)) {
            const auto* bytes = static_cast<const uint8_t*>(operation.Buffer);
            journal.assign(bytes, bytes + operation.Count);
        }
    });
    manager.ApplyChanges(kSession);
    SetFileOperationHook(nullptr);
    ASSERT_FALSE(journal.empty());
    TRUVJournalContent content;
    ASSERT_TRUE(DecodeJournal(journal.data(), journal.size(), 512, content));
    ASSERT_EQ(content.Records.size(), 1u);
    std::vector<uint8_t> image = content.Records[0].Image;
    const std::string clear(100, 'q');
    EXPECT_EQ(std::string(image.begin(), image.end()).find(clear), std::string::npos) << "an image in the clear";
    manager.Decrypt(image.data(), int32_t(image.size()));
    EXPECT_EQ(std::string(image.begin() + PageHeaderSize, image.begin() + PageHeaderSize + 100), clear);
}

}  // namespace
}  // namespace ruv
