// Tests of a transaction's changed pages past the store's limit: they leave
// memory for the session's spill file, come back right, never show to other
// sessions or processes before the commit, and a rollback or a killed
// process leaves the file as it was.
#include "base/errors/errors.h"
#include "engine/base/test_support.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/pages.h"
#include "engine/storage/spill_test_support.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fcntl.h>
#include <unistd.h>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

using namespace testsupport;

constexpr int32_t kLimit = 8;
constexpr int32_t kSession = 1;
constexpr int32_t kOther = 2;
constexpr char kMarker[] = "changed-page-marker";

// The bytes a page of this seed holds: the marker, then a pattern.
void Fill(TRUVPage* page, int32_t seed)
{
    uint8_t* data = page->GetData();
    for (int32_t i = 0; i < page->GetDataSize(); ++i)
        data[i] = uint8_t((seed * 131 + i * 7) >> (i % 3));
    std::memcpy(data + 4, kMarker, sizeof kMarker - 1);
    std::memcpy(data, &seed, sizeof seed);
}

int32_t SeedOf(const TRUVPage* page)
{
    int32_t seed = 0;
    std::memcpy(&seed, page->GetData(), sizeof seed);
    const uint8_t* data = page->GetData();
    for (int32_t i = 4 + int32_t(sizeof kMarker - 1); i < page->GetDataSize(); ++i)
        if (data[i] != uint8_t((seed * 131 + i * 7) >> (i % 3)))
            return -1;  // not one whole image
    return seed;
}

void SetPassword(TRUVCryptoInfo& info)
{
    info.Password.Assign("spill horse");
    info.CryptoAlgorithm = craRijndael_128;
    info.CryptoMode = acmCBC;
}

// A database of committed pages, its store opened shared with a small
// limit (plain or enciphered).
class PageSpillTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        name_ = folder_.File("spill.zt3");
        {
            TRUVDiskPageManager creator({3, 1});
            if (GetParam())
                SetPassword(creator.CryptoInfo);
            creator.CreateDatabaseFile(name_, 4096, 8);
            creator.SessionPageLimit = 0;
            for (int32_t i = 0; i < 40; ++i) {
                TRUVPage* page = creator.AddPage(kSession);
                Fill(page, i);
                committed_.push_back(page->PageNo);
                creator.ReleasePage(page);
            }
            creator.ApplyChanges(kSession);
        }
        Open(manager_);
        manager_.SessionPageLimit = kLimit;
        fileBefore_ = CommittedPageBytes();
    }

    void Open(TRUVDiskPageManager& manager)
    {
        if (GetParam())
            SetPassword(manager.CryptoInfo);
        bool readOnly = false;
        manager.OpenDatabaseFile(name_, readOnly, false, false);
    }

    int32_t Seed(TRUVPageManager& manager, int32_t session, int32_t pageNo)
    {
        TRUVPage* page = manager.GetPage(session, pageNo);
        const int32_t seed = SeedOf(page);
        manager.ReleasePage(page);
        return seed;
    }

    void Change(int32_t pageNo, int32_t seed)
    {
        TRUVPage* page = manager_.GetPage(kSession, pageNo);
        Fill(page, seed);
        page->Dirty = true;
        manager_.ReleasePage(page);
    }

    int32_t HeldPages() { return manager_.FindSession(kSession)->DirtyPages.Count(); }
    int32_t SpilledPages() { return manager_.FindSession(kSession)->SpilledCount; }
    // Pages the session took whose changed images wait in the database file.
    int32_t HomePages() { return manager_.FindSession(kSession)->HomeCount; }

    // The file's bytes of the committed pages, as any reader finds them.
    std::string CommittedPageBytes()
    {
        const std::string file = FileBytes(name_);
        std::string bytes;
        for (int32_t pageNo : committed_)
            bytes += file.substr(size_t(manager_.GetPageOffset(pageNo)), 4096);
        return bytes;
    }

    ScratchFolder folder_;
    std::string name_;
    std::vector<int32_t> committed_;
    std::string fileBefore_;
    TRUVDiskPageManager manager_{{3, 1}};
};

TEST_P(PageSpillTest, AChangedPageLeavesMemoryPastTheLimitAndOnlyTheCommitShowsIt)
{
    // Another store on the file (another process) and a session of this one
    // each read the committed pages once, so they hold cached images.
    TRUVDiskPageManager other({3, 1});
    Open(other);
    for (size_t i = 0; i < committed_.size(); ++i) {
        ASSERT_EQ(Seed(manager_, kOther, committed_[i]), int32_t(i));
        ASSERT_EQ(Seed(other, 7, committed_[i]), int32_t(i));
    }
    std::vector<int32_t> added;
    for (size_t i = 0; i < committed_.size(); ++i) {
        Change(committed_[i], 1000 + int32_t(i));
        TRUVPage* page = manager_.AddPage(kSession);
        Fill(page, 2000 + int32_t(i));
        added.push_back(page->PageNo);
        manager_.ReleasePage(page);
        EXPECT_LE(HeldPages(), kLimit);
    }
    EXPECT_EQ(HeldPages() + SpilledPages() + HomePages(), 80);
    EXPECT_GE(SpilledPages() + HomePages(), 80 - kLimit);
    EXPECT_GT(SpilledPages(), 0);
    EXPECT_GT(HomePages(), 0);

    // Nobody else sees the changes: not the other session, not the other
    // process, not the file.
    for (size_t i = 0; i < committed_.size(); ++i) {
        EXPECT_EQ(Seed(manager_, kOther, committed_[i]), int32_t(i));
        EXPECT_EQ(Seed(other, 7, committed_[i]), int32_t(i));
    }
    EXPECT_EQ(CommittedPageBytes(), fileBefore_);
    // The spill file holds the changed committed pages, and the file the
    // new ones at their places, enciphered when the database is.
    const std::string spilled = SpillFileBytes();
    EXPECT_GE(spilled.size(), size_t(SpilledPages()) * 4096);
    EXPECT_EQ(spilled.find(kMarker) == std::string::npos, GetParam());
    const std::string file = FileBytes(name_);
    int32_t home = 0;
    for (const int32_t pageNo : added) {
        const std::string image = file.substr(size_t(manager_.GetPageOffset(pageNo)), 4096);
        if (image.find(kMarker) != std::string::npos)
            ++home;
    }
    EXPECT_EQ(home, GetParam() ? 0 : HomePages());
    EXPECT_EQ(file.find(kMarker) == std::string::npos, GetParam());

    // The session reads its own changes back, each whole, still bounded.
    for (size_t i = 0; i < committed_.size(); ++i) {
        EXPECT_EQ(Seed(manager_, kSession, committed_[i]), 1000 + int32_t(i));
        EXPECT_EQ(Seed(manager_, kSession, added[i]), 2000 + int32_t(i));
        EXPECT_LE(HeldPages(), kLimit);
    }

    manager_.ApplyChanges(kSession);
    EXPECT_EQ(HeldPages() + SpilledPages() + HomePages(), 0);
    for (size_t i = 0; i < committed_.size(); ++i) {
        EXPECT_EQ(Seed(manager_, kOther, committed_[i]), 1000 + int32_t(i));
        EXPECT_EQ(Seed(manager_, kOther, added[i]), 2000 + int32_t(i));
        EXPECT_EQ(Seed(other, 7, committed_[i]), 1000 + int32_t(i));
        EXPECT_EQ(Seed(other, 7, added[i]), 2000 + int32_t(i));
    }
    TRUVDiskPageManager fresh({3, 1});
    Open(fresh);
    for (size_t i = 0; i < committed_.size(); ++i) {
        EXPECT_EQ(Seed(fresh, 3, committed_[i]), 1000 + int32_t(i));
        EXPECT_EQ(Seed(fresh, 3, added[i]), 2000 + int32_t(i));
    }
}

// Memory the transaction holds besides its pages (reserved) lowers the
// changed pages kept, down to half the limit; pages read back are counted;
// a commit or cancel ends both. Every page still comes back whole.
TEST_P(PageSpillTest, ReservedMemoryKeepsFewerChangedPagesAndReadsBackAreCounted)
{
    struct Case {
        int32_t reserved;
        int32_t kept;  // at most
        bool commit;
    };
    const Case cases[] = {{0, kLimit, false}, {2, kLimit - 2, false}, {3, kLimit - 3, true}, {100, kLimit / 2, true}};
    int32_t round = 0;
    int32_t committedBase = 0;  // the seeds' base of the last commit (0: as set up)
    for (const Case& c : cases) {
        SCOPED_TRACE("reserved " + std::to_string(c.reserved) + (c.commit ? ", committed" : ", cancelled"));
        const int32_t base = 10000 * ++round;
        Change(committed_[0], base);  // the session's entry exists
        manager_.ReserveSessionMemory(kSession, c.reserved);
        for (size_t i = 1; i < committed_.size(); ++i) {
            Change(committed_[i], base + int32_t(i));
            EXPECT_LE(HeldPages(), c.kept);
        }
        EXPECT_EQ(manager_.PagesReloaded(kSession), 0u);
        for (size_t i = 0; i < committed_.size(); ++i)
            EXPECT_EQ(Seed(manager_, kSession, committed_[i]), base + int32_t(i));
        EXPECT_GE(manager_.PagesReloaded(kSession), committed_.size() - size_t(c.kept));
        if (c.commit) {
            manager_.ApplyChanges(kSession);
            committedBase = base;
        } else {
            manager_.CancelChanges(kSession);
        }
        EXPECT_EQ(manager_.PagesReloaded(kSession), 0u);
        EXPECT_EQ(manager_.FindSession(kSession)->Reserved, 0);
        for (size_t i = 0; i < committed_.size(); ++i)
            EXPECT_EQ(Seed(manager_, kOther, committed_[i]), committedBase + int32_t(i));
    }
}

// Pages added after changed pages left memory (their buffers serve the new
// pages) start as a new page does: the header every new page gets, a data
// area of zeros (random bytes in an enciphered store), nothing of an image
// that left; and every page comes back whole after the commit, in two
// transactions in a row.
TEST_P(PageSpillTest, PagesAddedAfterASpillStartAsNewPagesDo)
{
    for (int round = 0; round < 2; ++round) {
        std::vector<int32_t> added;
        std::string firstHeader;
        for (int32_t i = 0; i < 6 * kLimit; ++i) {
            TRUVPage* page = manager_.AddPage(kSession);
            // An enciphered store's new page is random bytes past the
            // header's fields (signature to next page, owner).
            std::string header(reinterpret_cast<const char*>(page->GetHeader()), PageHeaderSize);
            if (GetParam())
                header = header.substr(0, 14) + header.substr(22, 4);
            if (i == 0)
                firstHeader = header;
            EXPECT_EQ(header, firstHeader) << i;
            const std::string data(reinterpret_cast<const char*>(page->GetData()), size_t(page->GetDataSize()));
            EXPECT_EQ(data.find(kMarker), std::string::npos) << i;
            if (!GetParam()) {
                EXPECT_EQ(data, std::string(data.size(), '\0')) << i;
            }
            Fill(page, 7000 + 100 * round + i);
            added.push_back(page->PageNo);
            manager_.ReleasePage(page);
        }
        EXPECT_GT(HomePages(), 0);
        manager_.ApplyChanges(kSession);
        TRUVDiskPageManager fresh({3, 1});
        Open(fresh);
        for (size_t i = 0; i < added.size(); ++i)
            EXPECT_EQ(Seed(fresh, 3, added[i]), 7000 + 100 * round + int32_t(i));
    }
}

TEST_P(PageSpillTest, ACancelLeavesEveryByteOfTheFileAsItWas)
{
    for (int round = 0; round < 3; ++round) {
        for (size_t i = 0; i < committed_.size(); ++i)
            Change(committed_[i], 5000 + int32_t(i));
        ASSERT_GT(SpilledPages(), 0);
        manager_.CancelChanges(kSession);
        EXPECT_EQ(HeldPages() + SpilledPages(), 0);
        EXPECT_EQ(CommittedPageBytes(), fileBefore_);
        for (size_t i = 0; i < committed_.size(); ++i)
            EXPECT_EQ(Seed(manager_, kSession, committed_[i]), int32_t(i));
    }
}

// Random changes, reads, new pages, pages held together and ends of
// transactions against a map of what each session must see.
TEST_P(PageSpillTest, RandomChangesAgreeWithWhatEachSessionMustSee)
{
    std::mt19937 random(GetParam() ? 7 : 11);
    std::map<int32_t, int32_t> committed;
    for (size_t i = 0; i < committed_.size(); ++i)
        committed[committed_[i]] = int32_t(i);
    std::vector<int32_t> pages = committed_;
    int32_t nextSeed = 100;
    int32_t spilledHome = 0;
    for (int transaction = 0; transaction < 12; ++transaction) {
        std::map<int32_t, int32_t> mine = committed;
        // The pages this transaction took: nobody else reaches them.
        std::vector<int32_t> taken;
        for (int step = 0; step < 300; ++step) {
            const bool pickTaken = !taken.empty() && random() % 3 == 0;
            const int32_t pageNo = pickTaken ? taken[random() % taken.size()] : pages[random() % pages.size()];
            switch (random() % 5) {
            case 0:
                Change(pageNo, mine[pageNo] = nextSeed++);
                break;
            case 1: {
                TRUVPage* page = manager_.AddPage(kSession);
                Fill(page, mine[page->PageNo] = nextSeed++);
                taken.push_back(page->PageNo);
                manager_.ReleasePage(page);
                break;
            }
            case 2: {
                // Two pages held at once, one of them changed in place.
                const int32_t second = pages[random() % pages.size()];
                TRUVPage* a = manager_.GetPage(kSession, pageNo);
                if (second != pageNo) {
                    TRUVPage* b = manager_.GetPage(kSession, second);
                    ASSERT_EQ(SeedOf(b), mine[second]);
                    Fill(b, mine[second] = nextSeed++);
                    b->Dirty = true;
                    manager_.ReleasePage(b);
                }
                ASSERT_EQ(SeedOf(a), mine[pageNo]);
                manager_.ReleasePage(a);
                break;
            }
            default:
                ASSERT_EQ(Seed(manager_, kSession, pageNo), mine[pageNo]);
                if (!pickTaken) {
                    ASSERT_EQ(Seed(manager_, kOther, pageNo), committed[pageNo]);
                }
            }
            ASSERT_LE(HeldPages(), kLimit);
            spilledHome = std::max(spilledHome, HomePages());
        }
        if (random() % 3 == 0) {
            manager_.CancelChanges(kSession);
        } else {
            manager_.ApplyChanges(kSession);
            committed = mine;
            pages.insert(pages.end(), taken.begin(), taken.end());
        }
        for (const auto& [pageNo, seed] : committed) {
            ASSERT_EQ(Seed(manager_, kSession, pageNo), seed);
            ASSERT_EQ(Seed(manager_, kOther, pageNo), seed);
        }
    }
    EXPECT_GT(spilledHome, 0);
    TRUVDiskPageManager fresh({3, 1});
    Open(fresh);
    for (const auto& [pageNo, seed] : committed)
        EXPECT_EQ(Seed(fresh, 3, pageNo), seed);
}

TEST_P(PageSpillTest, ASpilledCopyLosesToAnotherSessionsCommit)
{
    const int32_t contested = committed_[0];
    Change(contested, 300);
    for (size_t i = 1; i < committed_.size(); ++i)
        Change(committed_[i], 300 + int32_t(i));
    ASSERT_EQ(manager_.FindSession(kSession)->DirtyPages.Find(contested), nullptr) << "must be spilled";
    TRUVPage* page = manager_.GetPage(kOther, contested);
    Fill(page, 400);
    page->Dirty = true;
    manager_.ReleasePage(page);
    manager_.ApplyChanges(kOther);
    EXPECT_EQ(NativeErrorOf([&] { manager_.ApplyChanges(kSession); }), 20098);
    EXPECT_EQ(Seed(manager_, kSession, committed_[1]), 301);  // still the session's
    manager_.CancelChanges(kSession);
    EXPECT_EQ(Seed(manager_, kSession, contested), 400);
    EXPECT_EQ(Seed(manager_, kSession, committed_[1]), 1);
}

// A B-tree node grows its buffer for the item it takes before it splits;
// once out of use it holds one page, and goes out and back as one.
TEST_P(PageSpillTest, APageWhoseBufferGrewGoesOutAndComesBackWhole)
{
    const int32_t grown = committed_[0];
    TRUVPage* page = manager_.GetPage(kSession, grown);
    page->ReallocBuffer(4096 + 64);
    Fill(page, 600);
    page->Dirty = true;
    manager_.ReleasePage(page);
    for (size_t i = 1; i < committed_.size(); ++i)
        Change(committed_[i], 600 + int32_t(i));
    ASSERT_EQ(manager_.FindSession(kSession)->DirtyPages.Find(grown), nullptr) << "must be spilled";
    EXPECT_EQ(Seed(manager_, kSession, grown), 600);
    manager_.ApplyChanges(kSession);
    TRUVDiskPageManager fresh({3, 1});
    Open(fresh);
    for (size_t i = 0; i < committed_.size(); ++i)
        EXPECT_EQ(Seed(fresh, 3, committed_[i]), 600 + int32_t(i));
}

// A process killed in a transaction that spilled pages leaves the file as
// its last commit left it: it opens, with the old bytes, and no journal.
TEST_P(PageSpillTest, AProcessKilledAfterSpillingLeavesTheOldContents)
{
    Signal spilled;
    const pid_t child = StartChild([&] {
        TRUVDiskPageManager writer({3, 1});
        Open(writer);
        writer.SessionPageLimit = kLimit;
        for (size_t i = 0; i < committed_.size(); ++i) {
            TRUVPage* page = writer.GetPage(kSession, committed_[i]);
            Fill(page, 9000 + int32_t(i));
            page->Dirty = true;
            writer.ReleasePage(page);
            TRUVPage* added = writer.AddPage(kSession);
            Fill(added, 9500 + int32_t(i));
            writer.ReleasePage(added);
        }
        const bool ok = writer.FindSession(kSession)->SpilledCount > 0 && writer.FindSession(kSession)->HomeCount > 0;
        spilled.Send();
        ::pause();
        return ok ? 0 : 1;
    });
    spilled.Wait();
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(CommittedPageBytes(), fileBefore_);
    EXPECT_FALSE(std::filesystem::exists(name_ + "-journal"));
    TRUVDiskPageManager reopened({3, 1});
    ASSERT_EQ(NativeErrorOf([&] { Open(reopened); }), 0);
    for (size_t i = 0; i < committed_.size(); ++i)
        EXPECT_EQ(Seed(reopened, 3, committed_[i]), int32_t(i));
    EXPECT_EQ(NativeErrorOf([&] { reopened.FreePage(reopened.AllocatePageNo()); }), 0);
}

// The file operations of a child, counted; the one numbered gKillAt ends it.
int gKillAt = -1;
int gOperations = 0;
void KillAtOperation(const TRUVFileOperation&)
{
    if (gOperations++ == gKillAt)
        ::raise(SIGKILL);
}

// A transaction larger than its limit, killed before each write, resize and
// sync it makes: while its new pages go out to their places in the file,
// and at each step of its commit. The reopened file holds the last commit
// whole, or this one whole when the kill came after its commit point.
TEST_P(PageSpillTest, AKillAnywhereInALargeTransactionLeavesOneWholeCommit)
{
    const std::string original = FileBytes(name_);
    struct Run {
        int status = 0;
        std::vector<int32_t> added;
        int atCommit = -1;  // operations before the commit began
        int operations = -1;  // all of them, when the child finished
    };
    const auto run = [&](int killAt) {
        WriteFileBytes(name_, original);
        std::filesystem::remove(name_ + "-journal");
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        const pid_t child = StartChild([&] {
            ::close(fds[0]);
            TRUVDiskPageManager writer({3, 1});
            Open(writer);
            writer.SessionPageLimit = kLimit;
            gKillAt = killAt;
            gOperations = 0;
            SetFileOperationHook(&KillAtOperation);
            for (size_t i = 0; i < committed_.size(); ++i) {
                TRUVPage* page = writer.GetPage(kSession, committed_[i]);
                Fill(page, 9000 + int32_t(i));
                page->Dirty = true;
                writer.ReleasePage(page);
                TRUVPage* added = writer.AddPage(kSession);
                Fill(added, 9500 + int32_t(i));
                const int32_t pageNo = added->PageNo;
                writer.ReleasePage(added);
                (void)!::write(fds[1], &pageNo, sizeof pageNo);
            }
            if (writer.FindSession(kSession)->HomeCount == 0)
                return 1;
            const int32_t marks[2] = {-1, gOperations};
            (void)!::write(fds[1], marks, sizeof marks);
            writer.ApplyChanges(kSession);
            const int32_t done[2] = {-2, gOperations};
            (void)!::write(fds[1], done, sizeof done);
            return 0;
        });
        ::close(fds[1]);
        Run result;
        int32_t value = 0;
        while (::read(fds[0], &value, sizeof value) == sizeof value) {
            int32_t count = 0;
            if (value >= 0)
                result.added.push_back(value);
            else if (::read(fds[0], &count, sizeof count) == sizeof count)
                (value == -1 ? result.atCommit : result.operations) = count;
        }
        ::close(fds[0]);
        result.status = WaitChild(child);
        return result;
    };
    const Run whole = run(-1);
    ASSERT_EQ(whole.status, 0);
    ASSERT_EQ(whole.added.size(), committed_.size());
    ASSERT_GT(whole.atCommit, 0) << "new pages must have gone to the file before the commit";
    ASSERT_GT(whole.operations, whole.atCommit);
    int oldStates = 0, newStates = 0;
    for (int killAt = 0; killAt <= whole.operations; ++killAt) {
        const Run killed = killAt < whole.operations ? run(killAt) : whole;
        const std::string context = "kill at " + std::to_string(killAt) + " of " + std::to_string(whole.operations);
        ASSERT_EQ(killed.status, killAt < whole.operations ? 98 : 0) << context;
        TRUVDiskPageManager reopened({3, 1});
        ASSERT_EQ(NativeErrorOf([&] { Open(reopened); }), 0) << context;
        const int32_t first = Seed(reopened, 3, committed_[0]);
        ASSERT_TRUE(first == 0 || first == 9000) << context;
        const bool committed = first == 9000;
        for (size_t i = 0; i < committed_.size(); ++i)
            ASSERT_EQ(Seed(reopened, 3, committed_[i]), (committed ? 9000 : 0) + int32_t(i)) << context;
        if (committed) {
            ASSERT_GE(killAt, whole.atCommit) << context;
            for (size_t i = 0; i < killed.added.size(); ++i)
                ASSERT_EQ(Seed(reopened, 3, killed.added[i]), 9500 + int32_t(i)) << context;
        }
        EXPECT_FALSE(std::filesystem::exists(name_ + "-journal")) << context;
        ASSERT_EQ(NativeErrorOf([&] { reopened.FreePage(reopened.AllocatePageNo()); }), 0) << context;
        ++(committed ? newStates : oldStates);
    }
    EXPECT_GT(oldStates, whole.atCommit);
    EXPECT_GT(newStates, 0);
}

INSTANTIATE_TEST_SUITE_P(PlainAndEnciphered, PageSpillTest, ::testing::Bool());

}  // namespace
}  // namespace ruv
