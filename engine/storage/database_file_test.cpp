// Tests of the database file object: modes, errors, byte locks within one
// process and across processes (fork), and the retry rule.
#include "engine/storage/database_file.h"
#include "base/errors/errors.h"
#include "engine/base/test_support.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <iterator>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace ruv {
namespace {

using namespace testsupport;

void MakeFile(const std::string& name, size_t size)
{
    std::ofstream(name, std::ios::binary) << std::string(size, 'x');
}

bool OpenShared(TRUVDatabaseFile& file, const std::string& name)
{
    uint8_t access = DatabaseAccessReadWrite, share = DatabaseShareShared;
    try {
        file.OpenFile(name, access, share);
    } catch (const ERUVException&) {
        return false;
    }
    return true;
}

TEST(DatabaseFileTest, ModesAndErrors)
{
    ScratchFolder folder;
    const std::string name = folder.File("db.bin");
    TRUVDatabaseFile file;
    EXPECT_EQ(NativeErrorOf([&] { file.GetSize(); }), 30376);
    EXPECT_EQ(NativeErrorOf([&] { file.CreateFile(""); }), 30374);
    uint8_t access = 1, share = 1;
    EXPECT_EQ(NativeErrorOf([&] { file.OpenFile(folder.File("none"), access, share); }), 11351);
    access = 2;
    MakeFile(name, 10);
    EXPECT_EQ(NativeErrorOf([&] { file.OpenFile(name, access, share); }), 30366);
    access = 1;
    share = 3;
    EXPECT_EQ(NativeErrorOf([&] { file.OpenFile(name, access, share); }), 30367);

    file.CreateFile(name);
    EXPECT_EQ(file.AccessMode(), 1);
    EXPECT_EQ(file.ShareMode(), 0);
    EXPECT_EQ(NativeErrorOf([&] { file.CreateFile(name); }), 30377);
    EXPECT_EQ(file.GetSize(), 0);
    file.WriteBuffer("abcdef", 10469, 100, 6);
    EXPECT_EQ(file.GetSize(), 106);
    EXPECT_EQ(file.GetPosition(), 106);
    char read[6];
    file.ReadBuffer(read, 10466, 100, 6);
    EXPECT_EQ(std::string(read, 6), "abcdef");
    file.ReadBuffer(read, 10466, 101, 2);
    EXPECT_EQ(file.GetPosition(), 103);
    file.SetPosition(7);
    EXPECT_EQ(file.GetPosition(), 7);
    file.SetSize(50);
    EXPECT_EQ(file.GetSize(), 50);
    EXPECT_EQ(file.GetPosition(), 50);
    EXPECT_EQ(NativeErrorOf([&] { file.Seek(0, -1); }), 30372);
    EXPECT_EQ(NativeErrorOf([&] { file.Seek(12345, -1); }), 12345);
    // Exclusive: locks succeed without touching the system and read as free.
    EXPECT_TRUE(file.LockByte(296, 1));
    EXPECT_TRUE(file.LockByte(296, 1));
    EXPECT_FALSE(file.IsByteLocked(296));
    EXPECT_TRUE(file.UnlockByte(296, 1));
    file.FlushFileBuffers();
    file.CloseFile();
    EXPECT_FALSE(file.IsOpen());

    chmod(name.c_str(), 0444);
    access = 1;
    share = 1;
    file.OpenFile(name, access, share);
    EXPECT_EQ(access, 0);
    EXPECT_EQ(file.AccessMode(), 0);
    file.CloseFile();
}

TEST(DatabaseFileTest, LocksBelongToOneHandleWithinAProcess)
{
    ScratchFolder folder;
    const std::string name = folder.File("db.bin");
    MakeFile(name, 1000);
    TRUVDatabaseFile a, b;
    ASSERT_TRUE(OpenShared(a, name));
    ASSERT_TRUE(OpenShared(b, name));
    EXPECT_TRUE(a.LockByte(296, 1));
    EXPECT_TRUE(a.IsByteLocked(296));  // held through this very object
    EXPECT_FALSE(a.LockByte(296, 1));  // a second lock fails, as from outside
    EXPECT_TRUE(b.IsByteLocked(296));
    EXPECT_FALSE(b.LockByte(296, 1));
    EXPECT_FALSE(b.UnlockByte(296, 1));  // only the holder releases
    EXPECT_TRUE(a.IsByteLocked(296));
    EXPECT_TRUE(a.IsRegionLocked(290, 10));
    EXPECT_FALSE(a.IsRegionLocked(297, 10));
    EXPECT_TRUE(b.LockByte(5000, 1));  // beyond the end of the file
    // Another object of this process closing its handle leaves a's lock.
    b.CloseFile();
    TRUVDatabaseFile c;
    ASSERT_TRUE(OpenShared(c, name));
    EXPECT_TRUE(c.IsByteLocked(296));
    EXPECT_FALSE(c.IsByteLocked(5000));  // b's lock went with its handle
    EXPECT_TRUE(a.UnlockByte(296, 1));
    EXPECT_FALSE(c.IsByteLocked(296));
    EXPECT_FALSE(a.UnlockByte(296, 1));
}

// Threads of one process taking one byte through objects of their own: the
// process's table of held ranges lets exactly one hold it at any time, and
// every range given back leaves the table.
TEST(DatabaseFileTest, ThreadsOfOneProcessHoldAByteOneAtATime)
{
    ScratchFolder folder;
    const std::string name = folder.File("db.bin");
    MakeFile(name, 1000);
    constexpr int Threads = 4;
    constexpr int Rounds = 2000;
    std::vector<std::unique_ptr<TRUVDatabaseFile>> files;
    for (int t = 0; t < Threads; ++t) {
        files.push_back(std::make_unique<TRUVDatabaseFile>());
        ASSERT_TRUE(OpenShared(*files.back(), name));
    }
    std::atomic<int> holders{0}, most{0}, granted{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t)
        threads.emplace_back([&, t] {
            TRUVDatabaseFile& file = *files[size_t(t)];
            for (int round = 0; round < Rounds; ++round) {
                EXPECT_TRUE(file.LockByte(400 + t, 1));  // a byte of its own
                if (file.LockByte(300, 1)) {
                    const int now = ++holders;
                    int seen = most.load();
                    while (now > seen && !most.compare_exchange_weak(seen, now)) {
                    }
                    ++granted;
                    --holders;
                    EXPECT_TRUE(file.UnlockByte(300, 1));
                }
                EXPECT_TRUE(file.IsRegionLocked(400 + t, 1));
                EXPECT_TRUE(file.UnlockByte(400 + t, 1));
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(most.load(), 1);
    EXPECT_GT(granted.load(), 0);
    EXPECT_FALSE(files[0]->IsRegionLocked(300, 200));
}

TEST(DatabaseFileTest, ByteLockIsSeenByAnotherProcessAndReleasedOnlyByItsOwner)
{
    ScratchFolder folder;
    const std::string name = folder.File("db.bin");
    MakeFile(name, 1000);
    TRUVDatabaseFile owner;
    ASSERT_TRUE(OpenShared(owner, name));
    ASSERT_TRUE(owner.LockByte(296, 1));
    Signal childChecked, ownerReleased;
    const pid_t child = StartChild([&] {
        TRUVDatabaseFile other;
        if (!OpenShared(other, name))
            return 1;
        if (!other.IsByteLocked(296))
            return 2;
        if (other.LockByte(296, 1))
            return 3;
        if (other.UnlockByte(296, 1))
            return 4;
        if (!other.IsByteLocked(296))
            return 5;  // the failed unlock must not have freed it
        childChecked.Send();
        ownerReleased.Wait();
        if (other.IsByteLocked(296))
            return 6;
        if (!other.LockByte(296, 1))
            return 7;
        return 0;
    });
    childChecked.Wait();
    EXPECT_TRUE(owner.IsByteLocked(296));
    EXPECT_TRUE(owner.UnlockByte(296, 1));
    ownerReleased.Send();
    EXPECT_EQ(WaitChild(child), 0);
}

TEST(DatabaseFileTest, LockSurvivesAnotherHandleOfTheSameProcessClosing)
{
    ScratchFolder folder;
    const std::string name = folder.File("db.bin");
    MakeFile(name, 1000);
    TRUVDatabaseFile session1;
    ASSERT_TRUE(OpenShared(session1, name));
    ASSERT_TRUE(session1.LockByte(400, 1));
    {
        TRUVDatabaseFile session2;
        ASSERT_TRUE(OpenShared(session2, name));
        EXPECT_TRUE(session2.LockByte(401, 1));
        session2.CloseFile();
    }
    const pid_t child = StartChild([&] {
        TRUVDatabaseFile other;
        if (!OpenShared(other, name))
            return 1;
        if (!other.IsByteLocked(400))
            return 2;  // session 1's lock is still held
        if (other.IsByteLocked(401))
            return 3;  // session 2's lock went with its handle
        return 0;
    });
    EXPECT_EQ(WaitChild(child), 0);
}

// The region question that leaves one byte out (a session's own byte of a
// lock plane): answered from this process's ranges and from the system's.
struct BesidesCase {
    std::vector<int64_t> held;
    int64_t offset, count, own;
    bool locked;
};

const BesidesCase besidesCases[] = {
    {{300}, 296, 10, 300, false},       // only the own byte is held
    {{300}, 296, 10, 297, true},        // another byte of the range is held
    {{300}, 301, 10, 305, false},       // the held byte lies outside
    {{300, 303}, 296, 10, 300, true},   // the own byte and one more
    {{300, 303}, 296, 10, 303, true},
    {{296}, 296, 1, 296, false},        // the range is the own byte
    {{305}, 296, 10, 305, false},       // the own byte ends the range
    {{296, 305}, 296, 10, 305, true},
    {{310}, 296, 10, 400, false},       // own outside: the plain question
    {{300}, 296, 10, 400, true},
};

TEST(DatabaseFileTest, ARegionQuestionBesidesOneByteIgnoresOnlyThatByte)
{
    ScratchFolder folder;
    const std::string name = folder.File("db.bin");
    MakeFile(name, 1000);
    for (const BesidesCase& c : besidesCases) {
        const std::string context = "held " + std::to_string(c.held.front()) + (c.held.size() > 1 ? "+" : "") +
                                    " range " + std::to_string(c.offset) + "/" + std::to_string(c.count) +
                                    " own " + std::to_string(c.own);
        // Held through another object of this process.
        TRUVDatabaseFile holder, asker;
        ASSERT_TRUE(OpenShared(holder, name));
        ASSERT_TRUE(OpenShared(asker, name));
        for (int64_t byte : c.held)
            ASSERT_TRUE(holder.LockByte(byte, 1));
        EXPECT_EQ(asker.IsRegionLockedBesides(c.offset, c.count, c.own), c.locked) << context << " (this process)";
        holder.CloseFile();
        // Held by another process.
        Signal locked, asked;
        const pid_t child = StartChild([&] {
            TRUVDatabaseFile other;
            if (!OpenShared(other, name))
                return 1;
            for (int64_t byte : c.held)
                if (!other.LockByte(byte, 1))
                    return 2;
            locked.Send();
            asked.Wait();
            return 0;
        });
        locked.Wait();
        EXPECT_EQ(asker.IsRegionLockedBesides(c.offset, c.count, c.own), c.locked) << context << " (another process)";
        asked.Send();
        EXPECT_EQ(WaitChild(child), 0);
    }
}

TEST(DatabaseFileTest, ExclusiveOpenRefusesOtherOpeners)
{
    ScratchFolder folder;
    const std::string name = folder.File("db.bin");
    MakeFile(name, 1000);
    TRUVDatabaseFile exclusive;
    uint8_t access = DatabaseAccessReadWrite, share = DatabaseShareExclusive;
    exclusive.OpenFile(name, access, share);
    TRUVDatabaseFile sameProcess;
    EXPECT_EQ(NativeErrorOf([&] { OpenShared(sameProcess, name) ? void() : throw ERUVException(30364, ""); }),
              30364);
    const pid_t child = StartChild([&] {
        TRUVDatabaseFile other;
        if (OpenShared(other, name))
            return 1;
        uint8_t a = DatabaseAccessReadWrite, s = DatabaseShareExclusive;
        try {
            other.OpenFile(name, a, s);
            return 2;
        } catch (const ERUVException& e) {
            return e.NativeError() == 30364 ? 0 : 3;
        }
    });
    EXPECT_EQ(WaitChild(child), 0);
    exclusive.CloseFile();
    EXPECT_TRUE(OpenShared(sameProcess, name));
    // A shared opener in turn keeps an exclusive opener (and a creator) out.
    TRUVDatabaseFile latecomer;
    access = DatabaseAccessReadWrite;
    share = DatabaseShareExclusive;
    EXPECT_EQ(NativeErrorOf([&] { latecomer.OpenFile(name, access, share); }), 30364);
    EXPECT_EQ(NativeErrorOf([&] { latecomer.CreateFile(name); }), 30361);
    EXPECT_EQ(sameProcess.GetSize(), 1000);  // not emptied by the refused create
}

// Syncs of each descriptor, seen through the file-operation hook.
std::vector<int> syncedDescriptors;
void NoteFileSync(const TRUVFileOperation& operation)
{
    if (operation.Operation == TRUVFileOperation::Sync)
        syncedDescriptors.push_back(operation.Descriptor);
}

TEST(DatabaseFileTest, AFlushSyncsWhateverWasWrittenSinceTheLastOneAndSkipsOnlyWhenNothingWas)
{
    ScratchFolder folder;
    const std::string name = folder.File("db.bin");
    MakeFile(name, 8192);
    TRUVDatabaseFile file, other;
    ASSERT_TRUE(OpenShared(file, name));
    ASSERT_TRUE(OpenShared(other, name));
    syncedDescriptors.clear();
    SetFileOperationHook(&NoteFileSync);
    struct Unhook {
        ~Unhook() { SetFileOperationHook(nullptr); }
    } unhook;
    const uint8_t bytes[16] = {1, 2, 3};
    // Each step, then whether the flush after it must reach the disk.
    const struct {
        const char* what;
        std::function<void()> step;
        bool synced;
    } steps[] = {
        {"first flush of an object", [] {}, true},
        {"nothing since", [] {}, false},
        {"a write", [&] { file.WriteBuffer(bytes, 1, 100, 16); }, true},
        {"nothing since the last", [] {}, false},
        {"a resize", [&] { file.SetSize(12288); }, true},
        {"a write of another object of the file", [&] { other.WriteBuffer(bytes, 1, 4000, 16); }, true},
        {"a resize of another object", [&] { other.SetSize(16384); }, true},
        {"another object flushed what it wrote", [&] { other.WriteBuffer(bytes, 1, 200, 16); other.FlushFileBuffers(); },
         true},
        {"a read", [&] { uint8_t in[16]; file.ReadBuffer(in, 1, 100, 16); }, false},
    };
    for (const auto& step : steps) {
        step.step();
        syncedDescriptors.clear();
        file.FlushFileBuffers();
        EXPECT_EQ(syncedDescriptors, step.synced ? std::vector<int>{file.Handle()} : std::vector<int>{}) << step.what;
    }
    // Opened again: its first flush syncs.
    file.CloseFile();
    ASSERT_TRUE(OpenShared(file, name));
    syncedDescriptors.clear();
    file.FlushFileBuffers();
    EXPECT_EQ(syncedDescriptors, std::vector<int>{file.Handle()});
    // The bytes are all there for a third opener.
    TRUVDatabaseFile reader;
    ASSERT_TRUE(OpenShared(reader, name));
    EXPECT_EQ(reader.GetSize(), 16384);
    uint8_t in[16] = {};
    reader.ReadBuffer(in, 1, 4000, 16);
    EXPECT_EQ(std::vector<uint8_t>(in, in + 16), std::vector<uint8_t>(bytes, bytes + 16));
}

// Pieces written together land as their bytes joined would: run lengths
// of one, a few, and more than one gathering call takes (1,024 vectors),
// at offsets inside and past the file's end; with the crash-test hook set,
// the hook sees one write of the joined bytes.
std::vector<TRUVFileOperation> seenWrites;
std::vector<std::vector<uint8_t>> seenBytes;
void NoteWrite(const TRUVFileOperation& operation)
{
    if (operation.Operation != TRUVFileOperation::Write)
        return;
    seenWrites.push_back(operation);
    const auto* bytes = static_cast<const uint8_t*>(operation.Buffer);
    seenBytes.emplace_back(bytes, bytes + operation.Count);
}

TEST(DatabaseFileTest, PiecesWrittenTogetherLandAsTheirBytesJoined)
{
    ScratchFolder folder;
    const std::string name = folder.File("db.bin");
    TRUVDatabaseFile file;
    file.CreateFile(name);
    constexpr size_t kPiece = 512;
    std::vector<uint8_t> expected;
    for (const bool hooked : {false, true}) {
        for (const size_t count : {size_t(1), size_t(2), size_t(33), size_t(1100)}) {
            std::vector<std::vector<uint8_t>> pieces(count, std::vector<uint8_t>(kPiece));
            std::vector<const uint8_t*> places;
            for (size_t i = 0; i < count; ++i) {
                for (size_t b = 0; b < kPiece; ++b)
                    pieces[i][b] = uint8_t(i * 7 + b + count + hooked);
                places.push_back(pieces[i].data());
            }
            const int64_t offset = int64_t(expected.size() / 2);  // half over what is there, half past it
            expected.resize(std::max(expected.size(), size_t(offset) + count * kPiece));
            for (size_t i = 0; i < count; ++i)
                std::copy(pieces[i].begin(), pieces[i].end(), expected.begin() + offset + int64_t(i * kPiece));
            seenWrites.clear();
            seenBytes.clear();
            SetFileOperationHook(hooked ? &NoteWrite : nullptr);
            file.WritePieces(places.data(), count, kPiece, 10469, offset);
            SetFileOperationHook(nullptr);
            EXPECT_EQ(file.GetPosition(), offset + int64_t(count * kPiece)) << count;
            std::vector<uint8_t> back(expected.size());
            file.ReadBuffer(back.data(), 10466, 0, int64_t(back.size()));
            EXPECT_EQ(back, expected) << count << (hooked ? " hooked" : "");
            if (hooked) {
                ASSERT_EQ(seenWrites.size(), 1u) << count;
                EXPECT_EQ(seenWrites[0].Offset, offset);
                EXPECT_EQ(seenBytes[0], std::vector<uint8_t>(expected.begin() + offset,
                                                             expected.begin() + offset + int64_t(count * kPiece)));
            }
        }
    }
    file.CloseFile();
    TRUVDatabaseFile readOnly;
    uint8_t access = DatabaseAccessReadOnly, share = DatabaseShareShared;
    readOnly.OpenFile(name, access, share);
    std::vector<uint8_t> piece(kPiece, 1);
    const uint8_t* places[2] = {piece.data(), piece.data()};
    EXPECT_EQ(NativeErrorOf([&] { readOnly.WritePieces(places, 2, kPiece, 10469, 0); }), 10469);
}

// The bytes of a file as they stand, and whether any of its blocks is a
// hole (the file system keeps no blocks for it).
std::vector<uint8_t> BytesOf(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

bool HasHole(const std::string& name)
{
    struct stat info {};
    return ::stat(name.c_str(), &info) == 0 && int64_t(info.st_blocks) * 512 < int64_t(info.st_size);
}

// Zero blocks given back read as before (size kept), and a copy of such a
// file reads as its source: from the start or from an offset onto another,
// whole or in part, ending in a hole, over bytes already there, by the
// system or (watched by a hook) through an empty buffer.
TEST(DatabaseFileTest, ZeroBlocksGivenBackReadTheSameAndACopyReadsAsItsSource)
{
    ScratchFolder folder;
    constexpr size_t kBlock = 4096;
    // Data, whole zero blocks, a zero run shorter than a block inside data,
    // then a zero tail that ends in a part block.
    std::vector<uint8_t> source(40 * kBlock + 300, 0);
    for (size_t b = 0; b < 3 * kBlock; ++b)
        source[b] = uint8_t(b * 13 + 1);
    for (size_t b = 10 * kBlock + 17; b < 12 * kBlock; ++b)
        source[b] = uint8_t(b * 7 + 3);
    for (size_t b = 12 * kBlock + 100; b < 12 * kBlock + 200; ++b)
        source[b] = 0;
    source[25 * kBlock + 5] = 9;
    const std::string sourceName = folder.File("source.bin");
    std::ofstream(sourceName, std::ios::binary).write(reinterpret_cast<const char*>(source.data()),
                                                      std::streamsize(source.size()));
    ReleaseZeroBlocks(sourceName);
    ASSERT_EQ(BytesOf(sourceName), source);
    const bool holesKept = HasHole(sourceName);
    if (!holesKept)
        GTEST_LOG_(INFO) << "this file system keeps no holes: only the bytes are compared";
    // The same pass over a file without zero blocks changes nothing.
    const std::string full = folder.File("full.bin");
    MakeFile(full, 3 * kBlock);
    ReleaseZeroBlocks(full);
    EXPECT_EQ(BytesOf(full), std::vector<uint8_t>(3 * kBlock, 'x'));
    EXPECT_FALSE(HasHole(full));
    EXPECT_EQ(NativeErrorOf([&] { ReleaseZeroBlocks(folder.File("missing.bin")); }), 30364);

    struct Case {
        const char* name;
        int64_t from, to, count;
        bool targetHoldsBytes, hooked;
    };
    const int64_t size = int64_t(source.size());
    const Case cases[] = {
        {"whole", 0, 0, size, false, false},
        {"shifted onto the start", 298, 0, size - 298, false, false},
        {"shifted later", 0, 5000, size, false, false},
        {"a part ending in a hole", 2 * int64_t(kBlock), 0, 20 * int64_t(kBlock), false, false},
        {"over bytes already there", 0, 0, size, true, false},
        {"watched", 0, 0, size, false, true},
    };
    TRUVDatabaseFile in;
    uint8_t access = DatabaseAccessReadOnly, share = DatabaseShareShared;
    in.OpenFile(sourceName, access, share);
    for (const Case& c : cases) {
        std::vector<uint8_t> buffer;
        SCOPED_TRACE(c.name);
        const std::string copyName = folder.File(std::string("copy-") + c.name);
        TRUVDatabaseFile out;
        out.CreateFile(copyName);
        std::vector<uint8_t> expected;
        if (c.targetHoldsBytes) {
            expected.assign(size_t(c.to + c.count), 'y');
            out.WriteBuffer(expected.data(), 10469, 0, int64_t(expected.size()));
        }
        expected.resize(std::max(expected.size(), size_t(c.to + c.count)), 0);
        std::copy(source.begin() + c.from, source.begin() + c.from + c.count, expected.begin() + c.to);
        seenWrites.clear();
        seenBytes.clear();
        SetFileOperationHook(c.hooked ? &NoteWrite : nullptr);
        out.CopyFrom(in, 10466, c.from, 10469, c.to, c.count, buffer);
        SetFileOperationHook(nullptr);
        EXPECT_EQ(out.GetPosition(), c.to + c.count);
        EXPECT_EQ(out.GetSize(), int64_t(expected.size()));
        out.CloseFile();
        EXPECT_EQ(BytesOf(copyName), expected);
        if (c.hooked) {
            // Every byte went through the hook.
            int64_t watched = 0;
            for (const TRUVFileOperation& write : seenWrites)
                watched += write.Count;
            EXPECT_EQ(watched, c.count);
        }
    }
}

TEST(RetryTest, TriesRetryCountTimesWithTheDelayAfterEach)
{
    int tries = 0;
    EXPECT_FALSE(RetryUntil({3, 1}, [&] { return ++tries < 0; }));
    EXPECT_EQ(tries, 3);
    tries = 0;
    EXPECT_FALSE(RetryUntil({0, 1}, [&] { return ++tries > 0; }));
    EXPECT_EQ(tries, 0);
    std::vector<int32_t> attempts;
    EXPECT_TRUE(RetryUntilWithAttempt({5, 0}, [&](int32_t attempt) {
        attempts.push_back(attempt);
        return attempt == 2;
    }));
    EXPECT_EQ(attempts, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(GetRetryDelay(500, 3, 10), 500);
}

}  // namespace
}  // namespace ruv
