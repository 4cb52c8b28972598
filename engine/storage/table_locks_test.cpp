// Tests of table and record locks: the compatibility matrix in one process
// and across processes, counters, record locks, exclusive files and the
// release of a dead process's locks.
#include "base/errors/errors.h"
#include "engine/base/test_support.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/system_files.h"
#include "engine/storage/table_locks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <new>

#include <sched.h>
#include <sys/mman.h>

namespace ruv {
namespace {

using namespace testsupport;

// X has the value 5 because 4 is the record plane of the locks file. Loops over this array
// therefore skip 4, which LockTable refuses as a mode.
const uint8_t Modes[] = {TableLockIS, TableLockS, TableLockIRW, TableLockRW, TableLockX};
const char* ModeName(uint8_t mode)
{
    switch (mode) {
    case TableLockIS: return "IS";
    case TableLockS: return "S";
    case TableLockIRW: return "IRW";
    case TableLockRW: return "RW";
    default: return "X";
    }
}

// Whether `requested` may be granted while another session holds `held`.
bool Expected(uint8_t held, uint8_t requested)
{
    // The row is the requested mode and the column the held one. The table is symmetric: S asked
    // against RW is false, and so is RW asked against S. It is written out by hand rather than
    // computed with IsLockCompatible, so the tests have an answer of their own to compare with.
    static const bool table[5][5] = {
        // held:       IS     S      IRW    RW     X
        /* IS  */ {true, true, true, true, false},
        /* S   */ {true, true, true, false, false},
        /* IRW */ {true, true, false, false, false},
        /* RW  */ {true, false, false, false, false},
        /* X   */ {false, false, false, false, false},
    };
    // Closes the gap at 4: X (5) goes to index 4, the other modes are their own index. Without it
    // X would read past the end of the table.
    auto index = [](uint8_t mode) { return mode == TableLockX ? 4 : int(mode); };
    return table[index(requested)][index(held)];
}

// A shared database file with one table and its table-locks file.
class TableLocksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        name_ = folder_.File("locks.zt3");
        TRUVDiskPageManager creator({2, 1});
        creator.CreateDatabaseFile(name_, 4096, 8);
        creator.AllocatePageNo();  // page 3: the system directory's place
        TRUVTableLocksFile locks(&creator, creator.LockParams);
        entry_.TableName = "Contacts";
        entry_.TableID = 1;
        // Eight slots of 11 bytes, 88 in all. The sessions that take locks in these tests are
        // numbered within 0 to 7, so each has a slot. The returned first page number is what later
        // managers use to find the locks file.
        entry_.TableLocksFile = locks.CreateFile(8, 1);
        creator.CloseDatabase();
        // Opened shared, not exclusive, so that both the in-process counts and the byte locks in
        // the file are at work.
        Open(manager_, false);
    }

    // Child processes call this with a manager of their own. Parent and child then have separate
    // in-process counts and can meet only through the file.
    void Open(TRUVDiskPageManager& manager, bool exclusive)
    {
        bool readOnly = false;
        manager.OpenDatabaseFile(name_, readOnly, false, exclusive);
    }

    ScratchFolder folder_;
    std::string name_;
    TRUVTableListEntry entry_;
    // Declared after folder_ and therefore destroyed before it.
    TRUVDiskPageManager manager_{{2, 1}};
};

// Runs all 25 pairs of held and requested mode between sessions 1 and 2 of one manager. The two
// sessions also spell the table name differently, so a wrong match of names would show up as a
// granted conflict.
TEST_F(TableLocksTest, CompatibilityMatrixInProcess)
{
    TRUVTableLocksManager locks(&manager_);
    for (uint8_t held : Modes) {
        for (uint8_t requested : Modes) {
            ASSERT_TRUE(locks.LockTable(1, entry_, nullptr, held, 1, "Contacts"));
            EXPECT_EQ(locks.LockTable(1, entry_, nullptr, requested, 2, "CONTACTS"), Expected(held, requested))
                << ModeName(held) << " held, " << ModeName(requested) << " asked";
            // Session 2 goes first, whether or not its request was granted: while session 1 still
            // holds its lock, the table's item is sure to exist. The last release removes the
            // item, and the next pair starts from nothing.
            locks.UnlockAllModes("Contacts", 2, nullptr);
            locks.UnlockAllModes("contacts", 1, nullptr);
            EXPECT_FALSE(locks.HasItem("Contacts"));
        }
    }
    EXPECT_NO_THROW(locks.CheckCanDestroy());
}

TEST_F(TableLocksTest, EverySpellingOfANameMeetsOneEntryAndNoOtherNameDoes)
{
    struct Case {
        const char* held;
        const char* asked;
        bool same;
    };
    // Names are matched upper-cased, including bytes above 0x7F: \xe9 meets \xc9 and \xff meets
    // \x9f, but \xe9 does not meet a plain E. Length counts as well, so a trailing space or an
    // empty name is a different table.
    const Case cases[] = {
        {"Contacts", "Contacts", true},   {"Contacts", "CONTACTS", true},  {"Contacts", "contacts", true},
        {"Contacts", "Contactz", false},  {"Contacts", "Contact", false},  {"Contacts", "Contacts ", false},
        {"Contacts", "", false},          {"Caf\xe9", "CAF\xc9", true},    {"CAF\xc9", "caf\xe9", true},
        {"Caf\xe9", "CAFE", false},       {"\xff", "\x9f", true},          {"a\xb5", "A\xb5", true},
    };
    for (const Case& c : cases) {
        TRUVTableLocksManager locks(&manager_);
        ASSERT_TRUE(locks.LockTable(1, entry_, nullptr, TableLockIS, 1, c.held));
        EXPECT_EQ(locks.HasItem(c.asked), c.same) << c.held << " / " << c.asked;
        if (c.same) {
            // Released by the other spelling: the entry goes with its last lock.
            EXPECT_TRUE(locks.UnlockTable(c.asked, 1, false, nullptr, TableLockIS));
            EXPECT_FALSE(locks.HasItem(c.held));
        } else {
            // The unlock must raise an error and leave the held entry as it was; the next line
            // proves that by releasing it under its own name.
            EXPECT_THROW(locks.UnlockTable(c.asked, 1, false, nullptr, TableLockIS), ERUVException);
            EXPECT_TRUE(locks.UnlockTable(c.held, 1, false, nullptr, TableLockIS));
        }
        EXPECT_NO_THROW(locks.CheckCanDestroy());
    }
}

TEST_F(TableLocksTest, CompatibilityMatrixAcrossProcesses)
{
    TRUVTableLocksManager locks(&manager_);
    // The children work on this copy, which has the same locks file page, and open the database
    // file anew themselves.
    const TRUVTableListEntry entry = entry_;
    auto request = [&](uint8_t mode, int32_t session) {
        return StartChild([&, mode, session] {
            TRUVDiskPageManager manager({2, 1});
            Open(manager, false);
            // This manager starts with no counts and knows nothing of the parent's locks, so a
            // refusal here can come only from the locks file.
            TRUVTableLocksManager other(&manager);
            // As an open cursor does: intent first, then the mode.
            const bool granted = other.LockTable(1, entry, nullptr, TableLockIS, session, "Contacts") &&
                                 other.LockTable(1, entry, nullptr, mode, session, "Contacts");
            // When the IS request is refused there may be no item for the table, and unlocking a
            // table without one raises 10754.
            if (other.HasItem("Contacts"))
                other.UnlockAllModes("Contacts", session, nullptr);
            return granted ? 1 : 0;
        });
    };
    for (uint8_t held : Modes) {
        // Session 0 takes IS first in this process too. Its own IS does not stop it from getting
        // X, since only the IS of other slots does. When held is IS, the next line just raises the
        // count to 2.
        ASSERT_TRUE(locks.LockTable(1, entry_, nullptr, TableLockIS, 0, "Contacts"));
        ASSERT_TRUE(locks.LockTable(1, entry_, nullptr, held, 0, "Contacts"));
        // While X is held even the IS request fails, so 0 is expected from every child. They run
        // side by side under sessions 1 to 5, each with a slot of its own and none using the
        // parent's slot 0.
        if (held == TableLockX) {
            // Every request waits out the file lock; ask them all at once.
            std::vector<pid_t> children;
            for (int i = 0; i < 5; ++i)
                children.push_back(request(Modes[i], i + 1));
            for (int i = 0; i < 5; ++i)
                EXPECT_EQ(WaitChild(children[size_t(i)]), 0) << "X held, " << ModeName(Modes[i]) << " asked";
        } else {
            for (uint8_t requested : Modes)
                EXPECT_EQ(WaitChild(request(requested, 1)), Expected(held, requested) ? 1 : 0)
                    << ModeName(held) << " held, " << ModeName(requested) << " asked";
        }
        locks.UnlockAllModes("Contacts", 0, nullptr);
    }
}

// Three reading (S) and three writing (RW) processes take the table and
// let it go over and over, all at once: a reader and a writer never hold
// it together, nor two writers, and both kinds get their turns.
TEST_F(TableLocksTest, AReaderAndAWriterOfOtherProcessesNeverBothPass)
{
    // Counters seen by all processes. A holder adds itself to readers or writers while it has the
    // lock; overlaps counts meetings that must not happen, and reads and writes count completed
    // turns.
    struct Shared {
        std::atomic<int32_t> go{0}, readers{0}, writers{0}, overlaps{0}, reads{0}, writes{0};
    };
    // MAP_SHARED keeps the pages common to parent and children. In a private mapping each child
    // would change its own copy, and the parent would read only zeros.
    void* memory = ::mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    Shared* shared = new (memory) Shared;
    const TRUVTableListEntry entry = entry_;
    std::vector<pid_t> children;
    for (int32_t session = 1; session <= 6; ++session) {
        // Odd sessions 1, 3 and 5 write, even sessions 2, 4 and 6 read.
        const bool writer = session % 2 == 1;
        children.push_back(StartChild([&, session, writer] {
            TRUVDiskPageManager manager({2, 1});
            Open(manager, false);
            TRUVTableLocksManager locks(&manager);
            // IS is kept for the whole loop, so every S or RW request below takes the path without
            // the file's own lock, where only setting the byte and then testing keeps readers and
            // writers apart.
            if (!locks.LockTable(1, entry, nullptr, TableLockIS, session, "Contacts"))
                return 1;
            const uint8_t mode = writer ? TableLockRW : TableLockS;
            std::atomic<int32_t>& mine = writer ? shared->writers : shared->readers;
            std::atomic<int32_t>& theirs = writer ? shared->readers : shared->writers;
            // Children wait here until the parent has started all six, so that the time taken to
            // start processes does not spread out their turns.
            while (shared->go.load() == 0)
                sched_yield();
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
            while (std::chrono::steady_clock::now() < end) {
                // A refusal is normal here, as several processes compete; the child simply asks
                // again until its time is up.
                if (!locks.LockTable(1, entry, nullptr, mode, session, "Contacts"))
                    continue;
                // Count in first, look at the other side after. If a reader and a writer overlap,
                // whichever adds itself later sees the other, so the overlap is noticed at least
                // once. For two writers alike becomes 2; several readers together are allowed.
                const int32_t alike = mine.fetch_add(1) + 1;
                if (theirs.load() != 0 || (writer && alike != 1))
                    shared->overlaps.fetch_add(1);
                sched_yield();  // hold it a moment, so that others ask meanwhile
                // Must come before the unlock. Otherwise the next holder could be let in while
                // this count still stands and report an overlap that never happened.
                mine.fetch_sub(1);
                (writer ? shared->writes : shared->reads).fetch_add(1);
                if (!locks.UnlockTable("Contacts", session, false, nullptr, mode))
                    return 2;
            }
            locks.UnlockAllModes("Contacts", session, nullptr);
            return 0;
        }));
    }
    shared->go.store(1);
    for (pid_t child : children)
        EXPECT_EQ(WaitChild(child), 0);
    EXPECT_EQ(shared->overlaps.load(), 0);
    // Without these two checks the test would also pass if no lock were ever granted, as overlaps
    // would then stay 0.
    EXPECT_GT(shared->reads.load(), 0);
    EXPECT_GT(shared->writes.load(), 0);
    ::munmap(memory, sizeof(Shared));
}

// A session that holds no IS byte asks for S with the file's own lock: X
// held by another process keeps it out.
TEST_F(TableLocksTest, ASharedLockWithoutIntentWaitsOutAnotherProcesssExclusiveLock)
{
    TRUVTableLocksManager locks(&manager_);
    ASSERT_TRUE(locks.LockTable(1, entry_, nullptr, TableLockX, 0, "Contacts"));
    const TRUVTableListEntry entry = entry_;
    // Asked twice, first under X and then after its release. The second answer shows that the
    // first refusal was due to X and not to the request itself.
    const auto ask = [&] {
        return StartChild([&] {
            TRUVDiskPageManager manager({2, 1});
            Open(manager, false);
            TRUVTableLocksManager other(&manager);
            const bool granted = other.LockTable(1, entry, nullptr, TableLockS, 2, "Contacts");
            if (other.HasItem("Contacts"))
                other.UnlockAllModes("Contacts", 2, nullptr);
            return granted ? 1 : 0;
        });
    };
    EXPECT_EQ(WaitChild(ask()), 0);
    locks.UnlockAllModes("Contacts", 0, nullptr);
    EXPECT_EQ(WaitChild(ask()), 1);
}

TEST_F(TableLocksTest, CountersReleaseExactlyTheirCounts)
{
    TRUVTableLocksManager locks(&manager_);
    TRUVTableLockCounters cursor1, cursor2;
    ASSERT_TRUE(locks.LockTable(1, entry_, &cursor1, TableLockIS, 1, "Contacts"));
    ASSERT_TRUE(locks.LockTable(1, entry_, &cursor1, TableLockIS, 1, "Contacts"));
    ASSERT_TRUE(locks.LockTable(1, entry_, &cursor2, TableLockIS, 1, "Contacts"));
    EXPECT_EQ(cursor1.ISCount, 2);
    std::vector<TRUVTableLockItemForSession> held;
    locks.GetSessionTableLocks(1, held);
    ASSERT_EQ(held.size(), 1u);
    EXPECT_EQ(held[0].TableName, "CONTACTS");
    EXPECT_EQ(held[0].Counters.ISCount, 3);
    // Releases as many locks as the caller's counters hold, not just one: the session drops from 3
    // to 1 and cursor1 goes to 0.
    locks.UnlockTable("Contacts", 1, false, &cursor1, TableLockIS);
    EXPECT_EQ(cursor1.ISCount, 0);
    EXPECT_TRUE(locks.HasItem("Contacts"));  // cursor 2 still holds its lock
    // Filled by hand to claim 2 locks where the session has 1 left. The message gives the
    // session's count (1), the mode number of IS (0) and the name as the caller spelled it, not
    // upper-cased.
    TRUVTableLockCounters greedy;
    greedy.ISCount = 2;
    std::string message;
    try {
        locks.UnlockTable("Contacts", 1, false, &greedy, TableLockIS);
    } catch (const ERUVException& e) {
        message = e.what();
    }
    EXPECT_EQ(message, "Error - invalid lock counter = 1, lock type = 0, table name = 'Contacts' - Native error: 10757");
    locks.UnlockAllModes("Contacts", 1, &cursor2);
    EXPECT_FALSE(locks.HasItem("Contacts"));
    EXPECT_EQ(NativeErrorOf([&] { locks.UnlockTable("Contacts", 1, false, nullptr, TableLockIS); }), 10754);
    ASSERT_TRUE(locks.LockTable(1, entry_, nullptr, TableLockIS, 1, "Contacts"));
    EXPECT_EQ(NativeErrorOf([&] { locks.UnlockTable("Contacts", 9, false, nullptr, TableLockIS); }), 10755);
    EXPECT_EQ(NativeErrorOf([&] { locks.LockTable(1, entry_, nullptr, 4, 1, "Contacts"); }), 10775);
    // With a second session on the table, the same bad mode 4 is reported as 10746 instead of
    // 10775, so the error number depends on whether other sessions hold locks there.
    ASSERT_TRUE(locks.LockTable(1, entry_, nullptr, TableLockIS, 2, "Contacts"));
    EXPECT_EQ(NativeErrorOf([&] { locks.LockTable(1, entry_, nullptr, 4, 1, "Contacts"); }), 10746);
    locks.UnlockAllModes("Contacts", 2, nullptr);
    // Session 1 still has the IS it took after the item was removed, which is enough for 10811.
    EXPECT_EQ(NativeErrorOf([&] { locks.CheckCanDestroy(); }), 10811);
}

TEST_F(TableLocksTest, RecordLocksOnePerSessionAndSeenByOthers)
{
    TRUVTableLocksManager locks(&manager_);
    ASSERT_TRUE(locks.LockTable(1, entry_, nullptr, TableLockIRW, 1, "Contacts"));
    ASSERT_TRUE(locks.LockTable(1, entry_, nullptr, TableLockIS, 2, "Contacts"));
    const TRUVRecordID record{12, 3};
    EXPECT_TRUE(locks.LockRecord("Contacts", 1, record));
    // A second record for the same session raises an error, while a record held by another
    // session, asked for below, only gives false.
    EXPECT_EQ(NativeErrorOf([&] { locks.LockRecord("Contacts", 1, TRUVRecordID{13, 0}); }), 10767);
    EXPECT_TRUE(locks.IsRecordLocked("Contacts", 2, record));
    EXPECT_FALSE(locks.LockRecord("Contacts", 2, record));
    // Differs from the locked record only in its second number, so the whole ID must be compared.
    EXPECT_TRUE(locks.LockRecord("Contacts", 2, TRUVRecordID{12, 4}));

    const TRUVTableListEntry entry = entry_;
    // The child sees the parent's record lock through the record plane and the ID stored for the
    // slot. Its return codes 1 to 4 tell which step went wrong.
    const pid_t child = StartChild([&] {
        TRUVDiskPageManager manager({2, 1});
        Open(manager, false);
        TRUVTableLocksManager other(&manager);
        if (!other.LockTable(1, entry, nullptr, TableLockIS, 5, "Contacts"))
            return 1;
        if (!other.IsRecordLocked("Contacts", 5, TRUVRecordID{12, 3}))
            return 2;
        if (other.LockRecord("Contacts", 5, TRUVRecordID{12, 3}))
            return 3;
        if (!other.LockRecord("Contacts", 5, TRUVRecordID{99, 1}))
            return 4;
        // Drops the record lock on {99, 1} and the IS together, without a separate UnlockRecord.
        other.RemoveSessionLocks(5);
        return 0;
    });
    EXPECT_EQ(WaitChild(child), 0);
    EXPECT_TRUE(locks.UnlockRecord("Contacts", 1, record));
    EXPECT_FALSE(locks.UnlockRecord("Contacts", 1, record));
    EXPECT_FALSE(locks.IsRecordLocked("Contacts", 2, record));
    locks.RemoveSessionLocks(1);
    locks.RemoveSessionLocks(2);
    EXPECT_FALSE(locks.HasItem("Contacts"));
}

TEST_F(TableLocksTest, LocksOfADeadProcessAreFreeAgain)
{
    const TRUVTableListEntry entry = entry_;
    Signal locked;
    const pid_t child = StartChild([&] {
        TRUVDiskPageManager manager({2, 1});
        Open(manager, false);
        TRUVTableLocksManager other(&manager);
        if (!other.LockTable(1, entry, nullptr, TableLockRW, 3, "Contacts"))
            return 1;
        if (!other.LockRecord("Contacts", 3, TRUVRecordID{1, 1}))
            return 2;
        locked.Send();
        return 0;  // ends without unlocking anything
    });
    locked.Wait();
    // The child must be gone before the parent asks, since until then its RW and record lock would
    // rightly refuse both requests.
    EXPECT_EQ(WaitChild(child), 0);
    TRUVTableLocksManager locks(&manager_);
    EXPECT_TRUE(locks.LockTable(1, entry_, nullptr, TableLockRW, 1, "Contacts"));
    EXPECT_TRUE(locks.LockRecord("Contacts", 1, TRUVRecordID{1, 1}));
    locks.RemoveSessionLocks(1);
}

TEST_F(TableLocksTest, ExclusiveAfterIntentIsFullyReleased)
{
    // IS taken before X must still be released in the file when the
    // session lets go of everything.
    TRUVTableLocksManager locks(&manager_);
    ASSERT_TRUE(locks.LockTable(1, entry_, nullptr, TableLockIS, 1, "Contacts"));
    ASSERT_TRUE(locks.LockTable(1, entry_, nullptr, TableLockX, 1, "Contacts"));
    ASSERT_TRUE(locks.LockTable(1, entry_, nullptr, TableLockS, 1, "Contacts"));  // inside X: no file access
    locks.UnlockAllModes("Contacts", 1, nullptr);
    const TRUVTableListEntry entry = entry_;
    // X is the sharpest probe for leftovers: it is refused while another slot holds IS or the
    // file's own lock byte is taken. The parent is still running with the file open, so only
    // UnlockAllModes can have freed them.
    const pid_t child = StartChild([&] {
        TRUVDiskPageManager manager({2, 1});
        Open(manager, false);
        TRUVTableLocksManager other(&manager);
        return other.LockTable(1, entry, nullptr, TableLockX, 4, "Contacts") ? 0 : 1;
    });
    EXPECT_EQ(WaitChild(child), 0);
}

TEST_F(TableLocksTest, ExclusiveFileUsesOnlyTheInProcessRules)
{
    // The shared open has to end before the same file can be opened exclusively.
    manager_.CloseDatabase();
    TRUVDiskPageManager exclusive({2, 1});
    Open(exclusive, true);
    TRUVTableListEntry noFile = entry_;
    noFile.TableLocksFile = -1;  // never opened when the file is exclusive
    TRUVTableLocksManager locks(&exclusive);
    EXPECT_TRUE(locks.Exclusive());
    EXPECT_TRUE(locks.LockTable(1, noFile, nullptr, TableLockS, 1, "Contacts"));
    // Refused by the counts of session 1 alone, as no locks file is in use; IS in the next line is
    // compatible with S and passes.
    EXPECT_FALSE(locks.LockTable(1, noFile, nullptr, TableLockRW, 2, "Contacts"));
    EXPECT_TRUE(locks.LockTable(1, noFile, nullptr, TableLockIS, 2, "Contacts"));
    EXPECT_TRUE(locks.LockRecord("Contacts", 2, TRUVRecordID{5, 5}));
    EXPECT_TRUE(locks.IsRecordLocked("Contacts", 1, TRUVRecordID{5, 5}));
    locks.RemoveSessionLocks(1);
    locks.RemoveSessionLocks(2);
    EXPECT_FALSE(locks.HasItem("Contacts"));
}

TEST_F(TableLocksTest, WaitingForTheFileLockSleepsBetweenTries)
{
    const TRUVTableListEntry entry = entry_;
    // The two signals fix the order: the child opens the locks file, the parent takes X, and only
    // then does the child ask. Thus only the LockTable call meets the held lock.
    Signal opened, exclusiveTaken;
    const pid_t child = StartChild([&] {
        TRUVDiskPageManager manager({2, 1});
        Open(manager, false);
        // Uses the file layer directly, so the wait measured is that for the file's lock byte,
        // which IS needs and X holds.
        TRUVTableLocksFile file(&manager, manager.LockParams);
        file.OpenFile(entry.TableLocksFile);
        opened.Send();
        exclusiveTaken.Wait();
        timespec start{}, end{};
        // Processor time of this process, not elapsed time: sleeping adds almost nothing to it,
        // spinning adds all of it.
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &start);
        const bool granted = file.LockTable(1, 2, TableLockIS);  // waits out 2.5 s
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &end);
        // The nanosecond part may be negative and still adds up: from 0.9 s to 1.1 s gives 1 - 0.8
        // = 0.2.
        const double cpu = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) / 1e9;
        if (granted)
            return 1;
        return cpu < 0.5 ? 0 : 2;  // a spinning wait would burn the whole 2.5 s
    });
    opened.Wait();
    TRUVTableLocksManager locks(&manager_);
    ASSERT_TRUE(locks.LockTable(1, entry_, nullptr, TableLockX, 0, "Contacts"));
    exclusiveTaken.Send();
    EXPECT_EQ(WaitChild(child), 0);
    locks.UnlockAllModes("Contacts", 0, nullptr);
}

TEST_F(TableLocksTest, LocksFileLayout)
{
    TRUVTableLocksFile file(&manager_, manager_.LockParams);
    EXPECT_EQ(file.OpenFile(entry_.TableLocksFile), 8);
    // Plane 2 of 8 slots starts at byte 16, and slot 3 gives 19.
    EXPECT_EQ(file.BytePosition(3, 2, false), 19);
    // The record IDs follow the five planes, at 5 * 8 = 40, with 6 bytes for each slot: 40 + 3 * 6
    // = 58.
    EXPECT_EQ(file.BytePosition(3, 4, true), 58);
    // Slots run from 0 to 7, so 8 is the first one out of range. In the next line the slot is
    // valid and mode 4, the record plane, is what gets refused.
    EXPECT_EQ(NativeErrorOf([&] { file.LockTable(1, 8, TableLockS); }), 10809);
    EXPECT_EQ(NativeErrorOf([&] { file.LockTable(1, 1, 4); }), 10753);
}

}  // namespace
}  // namespace ruv
