// TvelmBlobStream over a dataset stand-in: modes, the read-only rules, the
// stream without an active record and what closing tells the dataset.
#include "legacy/table/blob_stream.h"

#include "legacy/storage/legacy_test_support.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace ruv::legacy {
namespace {

using namespace ruv::legacy::testing;

// Stands in for the dataset and logs its calls in order. The memory stream belongs to the owner,
// so its bytes can be checked after the blob stream is gone.
struct FakeOwner : TBlobStreamOwner {
    bool readOnly = false;
    bool activeRecord = true;
    TMemoryStream cached{std::vector<uint8_t>{'a', 'b', 'c', 'd'}};
    std::vector<std::string> calls;

    bool BlobOwnerReadOnly() const override { return readOnly; }
    TStream* CachedBlobStream(TField*) override { return activeRecord ? &cached : nullptr; }
    void BlobFieldChanged(TField*) override { calls.push_back("changed"); }
    void CloseBlob(TField*) override { calls.push_back("close"); }
};

TEST(LegacyBlobStream, ModesAndWhatClosingTellsTheDataset)
{
    FakeOwner owner;
    {
        TvelmBlobStream stream(owner, nullptr, TBlobStreamMode::bmRead);
        EXPECT_TRUE(stream.Opened());
        char bytes[8] = {};
        // Eight bytes are asked for but the cached stream holds four, so the count is cut to 4.
        EXPECT_EQ(stream.Read(bytes, 8), 4);
        EXPECT_EQ(std::string(bytes, 4), "abcd");
        EXPECT_EQ(LegacyMessageOf([&] { stream.Write("x", 1); }),
                  "Error in TvelmBlobStream.Write - blob stream is read only!");
    }
    // The refused Write threw before it set modified_, so no "changed" comes before "close".
    EXPECT_EQ(owner.calls, std::vector<std::string>{"close"});

    owner.calls.clear();
    {
        TvelmBlobStream stream(owner, nullptr, TBlobStreamMode::bmReadWrite);
        stream.Seek(2, ::TSeekOrigin::soBeginning);
        // Cutting at position 2 leaves "ab" and the position at the new end, so "XY" is appended
        // there.
        stream.Truncate();
        EXPECT_EQ(stream.Write("XY", 2), 2);
        EXPECT_TRUE(stream.Modified());
    }
    EXPECT_EQ(owner.cached.Bytes(), (std::vector<uint8_t>{'a', 'b', 'X', 'Y'}));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"changed", "close"}));

    // bmWrite starts empty.
    owner.calls.clear();
    {
        TvelmBlobStream stream(owner, nullptr, TBlobStreamMode::bmWrite);
        // The block above left four bytes in the same cached stream; a size of 0 shows that the
        // constructor cut them.
        EXPECT_EQ(stream.Size(), 0);
        stream.Write("new", 3);
    }
    EXPECT_EQ(owner.cached.Bytes(), (std::vector<uint8_t>{'n', 'e', 'w'}));
    EXPECT_EQ(owner.calls, (std::vector<std::string>{"changed", "close"}));
}

TEST(LegacyBlobStream, ReadOnlyDatasetsAndNoActiveRecord)
{
    FakeOwner owner;
    owner.readOnly = true;
    for (TBlobStreamMode mode : {TBlobStreamMode::bmWrite, TBlobStreamMode::bmReadWrite})
        EXPECT_EQ(LegacyMessageOf([&] { TvelmBlobStream stream(owner, nullptr, mode); }),
                  "Error in TvelmBlobStream.Create - Dataset is read only!");
    // The constructor threw both times, so no destructor ran and nothing was closed.
    EXPECT_TRUE(owner.calls.empty());
    // Reading is allowed on a read-only dataset; the empty message stands for no exception.
    EXPECT_EQ(LegacyMessageOf([&] { TvelmBlobStream stream(owner, nullptr, TBlobStreamMode::bmRead); }), "");

    owner.readOnly = false;
    owner.activeRecord = false;
    // The bmRead stream above has logged its own "close", which would spoil the comparison below.
    owner.calls.clear();
    {
        TvelmBlobStream stream(owner, nullptr, TBlobStreamMode::bmReadWrite);
        EXPECT_FALSE(stream.Opened());
        char byte = 0;
        EXPECT_EQ(stream.Read(&byte, 1), 0);
        EXPECT_EQ(stream.Write("x", 1), 0);
        EXPECT_EQ(stream.Seek(3, ::TSeekOrigin::soBeginning), 0);
        // Write returned 0 before it reached modified_, so closing reports no change.
        EXPECT_FALSE(stream.Modified());
    }
    EXPECT_EQ(owner.calls, std::vector<std::string>{"close"});
    // Neither the write nor the seek reached the cached stream.
    EXPECT_EQ(owner.cached.Bytes().size(), 4u);
}

}  // namespace
}  // namespace ruv::legacy
