// Node pages on an in-memory page source: the split point, searches, the
// refused oversized key, and long random runs of inserts and deletes checked
// against std::multimap after every split and merge.
#include "engine/storage/btree_node.h"

#include "engine/base/byte_order.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/test_support.h"
#include "engine/storage/arrays.h"
#include "engine/storage/btree_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace ruv {
namespace {

using Bytes = std::vector<uint8_t>;
using testsupport::NativeErrorOf;

// One column of a test index; the same entry defines the table field and the index column that
// names it. The tests give a size for text columns and 0 for the others.
struct ColumnSpec {
    TRUVAdvancedFieldType type;
    int32_t size;
    bool descending;
    bool caseInsensitive;
};

// A page source that notes the node checks, as the index does, over pages
// with buffers of their own (a borrowed buffer is never noted).
class NotingPageSource : public MemoryPageSource {
public:
    NotingPageSource(const TRUVBTreeKeyRef& keyRef, int32_t pageSize) : MemoryPageSource(keyRef, pageSize, true)
    {
        NoteChecks();
    }
    void ReleasePage(TRUVBTreePage* page) override
    {
        // The page is read here first, because the base call below hands it back and the pointer
        // must not be used after that.
        NoteRelease(*page->Page());
        MemoryPageSource::ReleasePage(page);
    }
};

// A table of the given columns, an index over all of them, and a tree on a
// memory page source.
class TestTree {
public:
    // Builds the tree in dependency order: fields, record layout, key layout, page source, then an
    // empty root page. The index definition is local, while the fields are a member and stay alive
    // next to the source.
    TestTree(const std::vector<ColumnSpec>& columns, int32_t pageSize, bool noteChecks = false)
    {
        TRUVIndexDef indexDef;
        indexDef.SetColumnCount(static_cast<int32_t>(columns.size()));
        for (size_t i = 0; i < columns.size(); ++i) {
            TRUVFieldDef* field = fields_.AddFieldDef();
            field->Name = "F" + std::to_string(i);
            field->SetDataType(columns[i].type, columns[i].size);
            TRUVIndexColumn& column = indexDef.GetColumn(static_cast<int32_t>(i));
            column.FieldName = "f" + std::to_string(i);  // names match without regard to case
            column.Descending = columns[i].descending;
            column.CaseInsensitive = columns[i].caseInsensitive;
        }
        // Runs once all fields are added. MakeKey and the tests' key makers write at the
        // BufferOffset values that belong to this layout.
        fields_.CalcRecordLayout();
        TRUVBTreeKeyRef keyRef;
        keyRef.Build(indexDef, &fields_);
        source_ = noteChecks ? std::make_unique<NotingPageSource>(keyRef, pageSize)
                             : std::make_unique<MemoryPageSource>(keyRef, pageSize);
        // The root page number is taken here once and never updated, so the tests count on the
        // root keeping its page when it splits: its entries move to new children and the same page
        // becomes an inner node.
        TRUVBTreePageHolder root(*source_, source_->NewPage(1));
        root->InitRoot();
        rootPageNo_ = root->GetPageNo();
        // The holder gives the page back before the changes are applied. Insert and Delete keep
        // the same order by closing a scope.
        root.Release();
        source_->ApplyChanges();
    }

    const TRUVBTreeKeyRef& KeyRef() const { return source_->KeyRef(); }
    MemoryPageSource& Source() { return *source_; }
    int32_t RootPageNo() const { return rootPageNo_; }
    const TRUVFieldDefs& Fields() const { return fields_; }

    // A key from a record buffer whose fields are filled by `fill`.
    Bytes MakeKey(const std::function<void(uint8_t* record)>& fill) const
    {
        // The record ends where the last added field ends, which sizes the buffer. It starts as
        // zeros, so a text written without its terminator still ends, and no null bit is set
        // unless `fill` sets one.
        const TRUVFieldDef* last = fields_.GetFieldDef(fields_.GetCount() - 1);
        Bytes record(static_cast<size_t>(last->BufferOffset + last->BufferDataSize), 0);
        fill(record.data());
        Bytes key(static_cast<size_t>(KeyRef().KeySize));
        KeyRef().FillKey(record.data(), key.data());
        return key;
    }

    void Insert(const Bytes& key, const Bytes& rid)
    {
        TRUVKeyPath path;
        {
            // The holder lives in its own block so that the root is back with the source before
            // ApplyChanges runs.
            TRUVBTreePageHolder root(*source_, source_->GetPage(1, rootPageNo_));
            root->Insert(1, key.data(), path, rid.data());
        }
        source_->ApplyChanges();
    }
    // Removes the one entry that has both this key and this record ID. The result is false, with
    // the tree's entries as they were, when the key is there under other record IDs only.
    bool Delete(const Bytes& key, const Bytes& rid)
    {
        TRUVKeyPath path;
        bool found;
        {
            TRUVBTreePageHolder root(*source_, source_->GetPage(1, rootPageNo_));
            found = root->Delete(1, key.data(), path, rid.data());
        }
        source_->ApplyChanges();
        return found;
    }
    // With a null `key` the entry is looked for by its record ID alone. The path is cleared first,
    // so callers may use one path for many searches.
    bool FindExact(const Bytes* key, const Bytes& rid, TRUVKeyPath& path)
    {
        path.Clear();
        TRUVBTreePageHolder root(*source_, source_->GetPage(1, rootPageNo_));
        return root->FindExact(1, key ? key->data() : nullptr, path, rid.data());
    }
    // A compareCount of 0 or more limits this one search to that many leading columns; the default
    // of -1 leaves the index's own count in force. The tree is ordered by all its columns from the
    // first on, so it is also in order by any leading part of them.
    bool FindByCondition(bool first, uint8_t type, const Bytes& key, TRUVKeyPath& path, int32_t compareCount = -1)
    {
        path.Clear();
        // The search takes its column count from the source's own key description, which KeyRef()
        // shows only as const, so the cast is what lets the count be changed for the search.
        TRUVBTreeKeyRef& keyRef = const_cast<TRUVBTreeKeyRef&>(KeyRef());
        const int32_t saved = keyRef.CompareCount;
        if (compareCount >= 0)
            keyRef.CompareCount = compareCount;
        TRUVBTreePageHolder root(*source_, source_->GetPage(1, rootPageNo_));
        const bool found = root->FindByCondition(1, first, path, type, key.data());
        keyRef.CompareCount = saved;
        return found;
    }
    // False means the tree has no entries; the path then names no item and must not go to EntryAt.
    bool GoFirst(TRUVKeyPath& path)
    {
        path.Clear();
        TRUVBTreePageHolder root(*source_, source_->GetPage(1, rootPageNo_));
        return root->GoFirst(1, path);
    }
    bool GoLast(TRUVKeyPath& path)
    {
        path.Clear();
        TRUVBTreePageHolder root(*source_, source_->GetPage(1, rootPageNo_));
        return root->GoLast(1, path);
    }
    // The leaf item a path names: key and record ID.
    std::pair<Bytes, Bytes> EntryAt(const TRUVKeyPath& path)
    {
        // The last level of a path is the leaf, the ones before it are the inner nodes passed on
        // the way down. The path must come from a search that found something, with no insert or
        // delete since.
        const TRUVKeyPathLevel& leaf = path.Level(path.Count - 1);
        TRUVBTreePageHolder page(*source_, source_->GetPage(1, leaf.PageNo));
        const uint8_t* item = page->GetItem(leaf.ItemNo);
        // A leaf item is the key followed directly by the record ID. For one integer column that
        // is 5 + 6 = 11 bytes.
        return {Bytes(item, item + KeyRef().KeySize),
                Bytes(item + KeyRef().KeySize, item + KeyRef().KeySize + KeyRef().RefSize)};
    }
    // Every leaf item (key and record ID) from the leftmost leaf along the
    // Next links, one after the other.
    Bytes LeafImage()
    {
        Bytes entries;
        int32_t pageNo = rootPageNo_;
        for (;;) {  // down the left edge
            TRUVBTreePageHolder page(*source_, source_->GetPage(1, pageNo));
            if (page->GetIsLeaf())
                break;
            pageNo = page->GetChildPageNo(0);
        }
        // A page number of -1 ends the chain of neighbours.
        while (pageNo != -1) {
            TRUVBTreePageHolder page(*source_, source_->GetPage(1, pageNo));
            // The items of a page lie side by side, so one copy from item 0 takes them all: 21
            // items of 11 bytes add 231 bytes. An empty leaf adds nothing.
            const uint8_t* items = page->GetItem(0);
            entries.insert(entries.end(), items, items + page->GetItemCount() * page->GetItemSize());
            pageNo = page->GetNextPageNo();
        }
        return entries;
    }

    // Full structure check: flags, fill, depth, level links, separators
    // bounding their subtrees. Returns the number of entries.
    size_t Validate()
    {
        // Holds the page numbers by depth. ValidateNode goes down child 0 first, so each level is
        // filled from left to right, and the entries beside a page in its list are the neighbours
        // its links have to name.
        std::vector<std::vector<int32_t>> levels;
        std::set<int32_t> seen;
        const size_t entries = ValidateNode(rootPageNo_, 0, nullptr, nullptr, levels, seen);
        for (const std::vector<int32_t>& level : levels)
            for (size_t i = 0; i < level.size(); ++i) {
                TRUVBTreePageHolder page(*source_, source_->GetPage(1, level[i]));
                // The ends of a level must carry -1. The links also have to join pages that hang
                // under different parents, which a check within one parent would not show.
                EXPECT_EQ(page->GetPriorPageNo(), i == 0 ? -1 : level[i - 1]) << "page " << level[i];
                EXPECT_EQ(page->GetNextPageNo(), i + 1 == level.size() ? -1 : level[i + 1]) << "page " << level[i];
            }
        // A page cut out of the tree but not given back makes the live count larger than the
        // number of pages reached from the root.
        EXPECT_EQ(seen.size(), source_->LivePageCount()) << "pages lost or leaked";
        return entries;
    }

private:
    // Checks one page and then its subtree, returning the leaf entries below it. `lower` and
    // `upper` are the separators on either side in the nodes above; null means there is no bound
    // on that side, as for both at the root.
    size_t ValidateNode(int32_t pageNo, size_t depth, const Bytes* lower, const Bytes* upper,
                        std::vector<std::vector<int32_t>>& levels, std::set<int32_t>& seen)
    {
        EXPECT_TRUE(seen.insert(pageNo).second) << "page " << pageNo << " linked twice";
        if (levels.size() <= depth)
            levels.resize(depth + 1);
        // Recorded before going down to the children, which keeps the list of each level in key
        // order.
        levels[depth].push_back(pageNo);
        TRUVBTreePageHolder page(*source_, source_->GetPage(1, pageNo));
        const int32_t count = page->GetItemCount();
        const bool isRoot = pageNo == rootPageNo_;
        EXPECT_EQ(page->GetIsRoot(), isRoot);
        EXPECT_EQ(page->GetKeySize(), KeyRef().KeySize);
        EXPECT_FALSE(page->IsOverflow()) << "page " << pageNo;
        // A page with no neighbour on either side is the whole of its level, and only such a page,
        // or the root, may be empty.
        const bool alone = page->GetPriorPageNo() == -1 && page->GetNextPageNo() == -1;
        if (!isRoot && !alone) {
            EXPECT_GT(count, 0) << "empty non-root page " << pageNo << (page->GetIsLeaf() ? " (leaf)" : " (inner)");
        }
        const TRUVBTreeKeyRef& keyRef = KeyRef();
        if (page->GetIsLeaf()) {
            if (leafDepth_ < 0)
                leafDepth_ = static_cast<int>(depth);
            EXPECT_EQ(leafDepth_, static_cast<int>(depth)) << "leaves at different depths";
            for (int32_t i = 0; i < count; ++i) {
                const uint8_t* key = page->GetItem(i);
                if (lower) {
                    // Both bounds allow equality. A run of equal keys can go on across a leaf
                    // boundary, and then the separator equals keys on both of its sides.
                    EXPECT_LE(keyRef.CompareKeys(lower->data(), key), 0) << "leaf " << pageNo << " item " << i;
                }
                if (upper) {
                    EXPECT_GE(keyRef.CompareKeys(upper->data(), key), 0) << "leaf " << pageNo << " item " << i;
                }
                if (i > 0) {
                    EXPECT_LE(keyRef.CompareKeys(page->GetItem(i - 1), key), 0);
                }
            }
            return static_cast<size_t>(count);
        }
        size_t entries = 0;
        std::vector<Bytes> keys;
        std::vector<int32_t> children;
        for (int32_t i = 0; i < count; ++i) {
            // The separators and child numbers are copied so that the page can be given back
            // before the recursion. Otherwise one page for each level would be held all the way
            // down.
            keys.emplace_back(page->GetItem(i), page->GetItem(i) + keyRef.KeySize);
            children.push_back(page->GetChildPageNo(i));
        }
        page.Release();
        for (int32_t i = 0; i < count; ++i) {
            // Item 0's own key is not used as a bound, since it need not be a real key: the root
            // keeps zeros there. The bound from above stands instead. With separators (zeros,
            // 185), child 0 gets no lower bound and 185 as upper, and child 1 gets 185 as lower.
            // The pointers into `keys` stay valid because the vector no longer changes.
            const Bytes* childLower = i == 0 ? lower : &keys[static_cast<size_t>(i)];
            const Bytes* childUpper = i + 1 == count ? upper : &keys[static_cast<size_t>(i + 1)];
            entries += ValidateNode(children[static_cast<size_t>(i)], depth + 1, childLower, childUpper, levels, seen);
        }
        if (depth == 0)
            leafDepth_ = -1;
        return entries;
    }

    TRUVFieldDefs fields_;
    std::unique_ptr<MemoryPageSource> source_;
    int32_t rootPageNo_ = -1;
    // The depth at which the first leaf was met, which the other leaves are compared with; -1
    // while none has been met.
    int leafDepth_ = -1;
};

// Six bytes: the page number in the first four and the item number in the last two, both
// little-endian. Different pairs give different IDs, which is how the tests tell equal keys apart.
Bytes RecordID(int32_t pageNo, uint16_t item)
{
    Bytes rid(6);
    StoreInt32LE(rid.data(), pageNo);
    StoreUInt16LE(rid.data() + 4, item);
    return rid;
}

// Fills the first column only, and never as null. Columns after it stay zero.
Bytes IntKey(const TestTree& tree, int32_t value)
{
    return tree.MakeKey([&](uint8_t* record) {
        StoreInt32LE(record + tree.Fields().GetFieldDef(0)->BufferOffset, value);
    });
}

TEST(BTreeNode, FiveByteKeysSplitAfter370LeafItems)
{
    TestTree tree({{AdvancedType::Integer, 0, false, false}}, 4096);
    // One byte comes before the four bytes of the value, which is why the tests read a value at
    // item + 1.
    ASSERT_EQ(tree.KeyRef().KeySize, 5);
    const int32_t root = tree.RootPageNo();
    // A page has room for (4096 - 18) / 11 = 370 items, with 8 bytes left over. The loop fills the
    // root leaf exactly, without a split.
    for (int32_t i = 0; i < 370; ++i)
        tree.Insert(IntKey(tree, i), RecordID(i, 0));
    {
        TRUVBTreePageHolder page(tree.Source(), tree.Source().GetPage(1, root));
        EXPECT_TRUE(page->GetIsLeaf());
        EXPECT_EQ(page->GetItemCount(), 370);
        EXPECT_EQ(page->GetItemSize(), 11);
    }
    tree.Insert(IntKey(tree, 370), RecordID(370, 0));
    TRUVBTreePageHolder page(tree.Source(), tree.Source().GetPage(1, root));
    EXPECT_FALSE(page->GetIsLeaf());
    EXPECT_TRUE(page->GetIsRoot());
    ASSERT_EQ(page->GetItemCount(), 2);
    TRUVBTreePageHolder left(tree.Source(), tree.Source().GetPage(1, page->GetChildPageNo(0)));
    TRUVBTreePageHolder right(tree.Source(), tree.Source().GetPage(1, page->GetChildPageNo(1)));
    // The 371 entries are halved with the odd one going right: keys 0 to 184 stay left, 185 to 370
    // go right. The separator in the root is therefore the right leaf's first key, 185.
    EXPECT_EQ(left->GetItemCount(), 185);
    EXPECT_EQ(right->GetItemCount(), 186);
    EXPECT_EQ(tree.KeyRef().CompareKeys(page->GetItem(1), right->GetItem(0)), 0);
    EXPECT_EQ(LoadInt32LE(right->GetItem(0) + 1), 185);
    EXPECT_EQ(left->GetNextPageNo(), right->GetPageNo());
    EXPECT_EQ(right->GetPriorPageNo(), left->GetPageNo());
    // The root's item 0 carries a zero key.
    EXPECT_EQ(Bytes(page->GetItem(0), page->GetItem(0) + 5), Bytes(5, 0));
    // The holders are given back by hand because the Outstanding check below comes before the end
    // of their scope.
    page.Release();
    left.Release();
    right.Release();
    EXPECT_EQ(tree.Validate(), 371u);
    EXPECT_EQ(tree.Source().Outstanding(), 0);
}

// The page of a tree's first leaf.
int32_t FirstLeafPageNo(TestTree& tree)
{
    int32_t pageNo = tree.RootPageNo();
    for (;;) {
        TRUVBTreePageHolder page(tree.Source(), tree.Source().GetPage(1, pageNo));
        if (page->GetIsLeaf())
            return pageNo;
        pageNo = page->GetChildPageNo(0);
    }
}

// The item counts of a tree's leaves, first to last.
std::vector<int32_t> LeafItemCounts(TestTree& tree)
{
    // Follows the leaf links rather than the parents, so a leaf missing from the chain is missing
    // from the counts too.
    int32_t pageNo = FirstLeafPageNo(tree);
    std::vector<int32_t> counts;
    while (pageNo != -1) {
        TRUVBTreePageHolder page(tree.Source(), tree.Source().GetPage(1, pageNo));
        counts.push_back(page->GetItemCount());
        pageNo = page->GetNextPageNo();
    }
    return counts;
}

// Keys that only grow (a table's IDs) fill their leaves: a key past the
// last of the last leaf starts the next leaf instead of halving the full
// one. Keys coming in any other order still split a leaf in halves.
TEST(BTreeNode, GrowingKeysFillTheirLeavesOtherKeysSplitThemInHalves)
{
    // The same 370 items a leaf as in the test above. The count comes to 7417, which leaves the
    // last leaf partly filled.
    constexpr int32_t PerLeaf = 370;
    constexpr int32_t Count = 20 * PerLeaf + 17;
    {
        // Even keys, so that an odd one goes between two others.
        TestTree tree({{AdvancedType::Integer, 0, false, false}}, 4096);
        for (int32_t i = 0; i < Count; ++i)
            tree.Insert(IntKey(tree, 2 * i), RecordID(i, 0));
        const std::vector<int32_t> counts = LeafItemCounts(tree);
        // The root leaf's split halves it; every leaf after the first is
        // full but the last.
        ASSERT_GE(counts.size(), 3u);
        // The split of the root leaf leaves 185 entries in the first leaf, and growing keys never
        // come back to it.
        EXPECT_EQ(counts.front(), PerLeaf / 2);
        for (size_t i = 1; i + 1 < counts.size(); ++i)
            EXPECT_EQ(counts[i], PerLeaf) << "leaf " << i;
        // One halved leaf, then the rest in full leaves, rounded up: 7417 - 185 = 7232 entries
        // need 20 leaves of 370, so 21 in all. The last one holds 7232 - 19 * 370 = 202.
        EXPECT_EQ(counts.size(), size_t(1 + (Count - PerLeaf / 2 + PerLeaf - 1) / PerLeaf));
        EXPECT_EQ(tree.Validate(), size_t(Count));
        TRUVKeyPath path;
        // A step of 37 is smaller than the smallest leaf here, so the probes touch every leaf.
        for (int32_t i = 0; i < Count; i += 37) {
            const Bytes key = IntKey(tree, 2 * i);
            EXPECT_TRUE(tree.FindExact(&key, RecordID(i, 0), path)) << "key " << i;
        }
        // Keys put in before the last one split their full leaf in halves.
        tree.Insert(IntKey(tree, 801), RecordID(400, 1));
        // Key 801 belongs between 800 and 802, the entries numbered 400 and 401. Leaf 1 holds the
        // entries 185 to 554, so it is the full leaf that has to split, into 185 and 186 items in
        // either order.
        const std::vector<int32_t> after = LeafItemCounts(tree);
        ASSERT_EQ(after.size(), counts.size() + 1);
        EXPECT_EQ(after[1] + after[2], PerLeaf + 1);
        EXPECT_LE(std::abs(after[1] - after[2]), 1);
        EXPECT_EQ(tree.Validate(), size_t(Count + 1));
    }
    {
        // Falling keys: every split halves the first leaf, where they go.
        TestTree tree({{AdvancedType::Integer, 0, false, false}}, 4096);
        for (int32_t i = Count - 1; i >= 0; --i)
            tree.Insert(IntKey(tree, i), RecordID(i, 0));
        const std::vector<int32_t> counts = LeafItemCounts(tree);
        ASSERT_GE(counts.size(), 3u);
        // Starts at 1 because the first leaf is still taking keys and can have any fill. The
        // others were split off from it as halves of 371 items, so they hold at most 186.
        for (size_t i = 1; i < counts.size(); ++i)
            EXPECT_LE(counts[i], PerLeaf / 2 + 1) << "leaf " << i;
        EXPECT_EQ(tree.Validate(), size_t(Count));
    }
}

// The keys and record pages of a tree's entries, first to last.
std::vector<std::pair<int32_t, int32_t>> LeafEntries(TestTree& tree)
{
    int32_t pageNo = FirstLeafPageNo(tree);
    std::vector<std::pair<int32_t, int32_t>> entries;
    while (pageNo != -1) {
        TRUVBTreePageHolder page(tree.Source(), tree.Source().GetPage(1, pageNo));
        // The value is read behind the key's leading byte. The second number is the page part of
        // the record ID, in which the caller stores the number of the insert, so the result shows
        // the order of arrival.
        for (int32_t i = 0; i < page->GetItemCount(); ++i)
            entries.emplace_back(LoadInt32LE(page->GetItem(i) + 1), LoadInt32LE(page->GetItemRef(i)));
        pageNo = page->GetNextPageNo();
    }
    return entries;
}

// A column most rows share (a folder): each entry goes behind the run of its
// key, so the entries of one key keep the order they came in, and a growing
// run fills its leaves instead of halving them, wherever it stands. So do
// keys that come in order amid others (each right behind the one before).
TEST(BTreeNode, RunsOfEqualKeysAndKeysInOrderFillTheirLeaves)
{
    // With a node header of 18 bytes this is (256 - 18) / 11 = 21 items. Small leaves make the
    // 3000 inserts split often.
    constexpr int32_t PerLeaf = (256 - BTreeNodeHeaderSize) / 11;
    struct Case {
        const char* name;
        std::vector<int32_t> keys;  // the key of each insert, in turn
        int32_t runs;               // about one leaf each is not full
    };
    std::vector<Case> cases;
    {
        // Two small folders first, then everything into the first folder.
        Case oneFolder{"into the first of three folders", {}, 3};
        // Keys 2 and 3 in turn, twenty of each. All the entries of key 1 that follow then grow a
        // run that is not at the end of the tree.
        for (int32_t i = 0; i < 40; ++i)
            oneFolder.keys.push_back(2 + i % 2);
        for (int32_t i = 0; i < 3000; ++i)
            oneFolder.keys.push_back(1);
        cases.push_back(oneFolder);
        // Rows spread over five folders at random.
        Case spread{"over five folders", {}, 5};
        // A fixed seed gives the same keys on each run.
        std::mt19937 random(247);
        for (int32_t i = 0; i < 3000; ++i)
            spread.keys.push_back(int32_t(random() % 5));
        cases.push_back(spread);
        // Growing keys between two that were there first.
        Case between{"growing keys amid others", {0, 1000000}, 1};
        // Key 1000000 stays the last entry throughout, so none of these inserts goes past the end
        // of the tree. The leaves can fill only if the place right behind the previous insert is
        // treated like the end.
        for (int32_t i = 1; i <= 3000; ++i)
            between.keys.push_back(i);
        cases.push_back(between);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestTree tree({{AdvancedType::Integer, 0, false, false}}, 256);
        for (size_t i = 0; i < c.keys.size(); ++i)
            tree.Insert(IntKey(tree, c.keys[i]), RecordID(int32_t(i), 0));
        ASSERT_EQ(tree.Validate(), c.keys.size());
        // Entries by key, and within a key in the order they came in.
        std::vector<std::pair<int32_t, int32_t>> expected;
        for (size_t i = 0; i < c.keys.size(); ++i)
            expected.emplace_back(c.keys[i], int32_t(i));
        // The sort must be stable and compare keys only: it leaves equal keys in the order they
        // were inserted, which is the order the tree is expected to keep.
        std::stable_sort(expected.begin(), expected.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        EXPECT_EQ(LeafEntries(tree), expected);
        // Full leaves but about one a run and the root's first split
        // (halving keys would leave about twice as many).
        const std::vector<int32_t> counts = LeafItemCounts(tree);
        const int32_t full = int32_t(std::count(counts.begin(), counts.end(), PerLeaf));
        // Allows two leaves a run and two more to be less than full. For three runs that is 8
        // leaves out of the 145 or more that 3040 entries need.
        EXPECT_GE(full, int32_t(counts.size()) - 2 * c.runs - 2) << counts.size() << " leaves";
        // Every entry is still found by its record.
        TRUVKeyPath path;
        for (size_t i = 0; i < c.keys.size(); i += 13) {
            const Bytes key = IntKey(tree, c.keys[i]);
            ASSERT_TRUE(tree.FindExact(&key, RecordID(int32_t(i), 0), path)) << i;
        }
        EXPECT_EQ(tree.Source().Outstanding(), 0);
    }
}

TEST(BTreeNode, FirstInsertGoesToPositionZeroAndLastDeleteLeavesAnEmptyRoot)
{
    TestTree tree({{AdvancedType::Integer, 0, false, false}}, 4096);
    tree.Insert(IntKey(tree, 42), RecordID(1, 1));
    TRUVKeyPath path;
    // With one entry in a root that is a leaf, the path has a single level and names item 0.
    ASSERT_TRUE(tree.FindExact(nullptr, RecordID(1, 1), path));
    EXPECT_EQ(path.Count, 1);
    EXPECT_EQ(path.Level(0).ItemNo, 0);
    // Same key, another item number in the record ID: the entry must stay, and the next delete has
    // to find it.
    EXPECT_FALSE(tree.Delete(IntKey(tree, 42), RecordID(1, 2)));
    EXPECT_TRUE(tree.Delete(IntKey(tree, 42), RecordID(1, 1)));
    // The last delete leaves the root as a leaf without items; the page is not given back.
    TRUVBTreePageHolder root(tree.Source(), tree.Source().GetPage(1, tree.RootPageNo()));
    EXPECT_TRUE(root->GetIsLeaf());
    EXPECT_EQ(root->GetItemCount(), 0);
    root.Release();
    EXPECT_FALSE(tree.GoFirst(path));
    // sctNone accepts any entry, so false here comes from the tree being empty and not from the
    // probe.
    EXPECT_FALSE(tree.FindByCondition(true, sctNone, IntKey(tree, 0), path));
}

TEST(BTreeNode, KeysThatDoNotFitTwiceInAPageAreRefused)
{
    // 4096-byte page: a leaf item may take at most (4096 - 18) / 2 = 2039 bytes.
    EXPECT_NO_THROW(TestTree({{AdvancedType::Varchar, 2039 - 6 - 2, false, false}}, 4096));
    try {
        // A text size of 2032 makes a key of 2034 bytes, and with the 6 bytes of record ID an item
        // of 2040, one more than the limit. The line above uses 2031, which gives exactly 2039.
        // The limit makes sure that two items fit in a page, without which a split could not leave
        // one on each side.
        TestTree tree({{AdvancedType::Varchar, 2039 - 6 - 1, false, false}}, 4096);
        FAIL() << "an item of 2040 bytes was accepted";
    } catch (const ERUVException& e) {
        EXPECT_EQ(e.NativeError(), 20026);
    }
}

TEST(BTreeNode, DuplicatesAcrossLeavesAreFoundAndDeletedByRecordID)
{
    TestTree tree({{AdvancedType::Integer, 0, false, false}}, 256);  // 21 items a leaf
    // The multiples of 3 give 100 entries with key 7, and i = 7 gives one more. At 21 items a leaf
    // the run covers several leaves, so the key alone does not lead to the right entry and the
    // search has to go on across leaves by record ID.
    for (int32_t i = 0; i < 300; ++i)
        tree.Insert(IntKey(tree, i % 3 == 0 ? 7 : i), RecordID(i, 0));
    tree.Validate();
    for (int32_t i = 0; i < 300; i += 3) {
        TRUVKeyPath path;
        const Bytes key = IntKey(tree, 7);
        ASSERT_TRUE(tree.FindExact(&key, RecordID(i, 0), path)) << i;
        EXPECT_EQ(tree.EntryAt(path).second, RecordID(i, 0));
    }
    for (int32_t i = 0; i < 300; i += 3)
        ASSERT_TRUE(tree.Delete(IntKey(tree, 7), RecordID(i, 0))) << i;
    // The 100 deleted entries leave 200. Record 7 is one of them: it has key 7 as well, but 7 is
    // not a multiple of 3.
    EXPECT_EQ(tree.Validate(), 200u);
    EXPECT_EQ(tree.Source().Outstanding(), 0);
}

TEST(BTreeNode, LessThanOnALeafWithoutSmallerItemsMovesOnToTheNextChild)
{
    TestTree tree({{AdvancedType::Integer, 0, false, false}}, 256);
    // Keys 1000 to 1099 in steps of one, so each expected answer below is the probe's direct
    // neighbour or the first key of the tree.
    for (int32_t i = 0; i < 100; ++i)
        tree.Insert(IntKey(tree, 1000 + i), RecordID(i, 0));
    TRUVKeyPath path;
    // No key is below the smallest one, so the search has to end with false rather than stop on
    // some item.
    EXPECT_FALSE(tree.FindByCondition(true, sctLess, IntKey(tree, 1000), path));
    ASSERT_TRUE(tree.FindByCondition(true, sctLess, IntKey(tree, 1001), path));
    EXPECT_EQ(LoadInt32LE(tree.EntryAt(path).first.data() + 1), 1000);
    ASSERT_TRUE(tree.FindByCondition(false, sctLess, IntKey(tree, 1050), path));
    EXPECT_EQ(LoadInt32LE(tree.EntryAt(path).first.data() + 1), 1049);
    ASSERT_TRUE(tree.FindByCondition(true, sctGreater, IntKey(tree, 1050), path));
    EXPECT_EQ(LoadInt32LE(tree.EntryAt(path).first.data() + 1), 1051);
}

// The random runs.

struct KeyLess {
    // Orders the reference by the tree's own comparison, so keys that differ in bytes but compare
    // equal, as with case-insensitive text, fall into one run on both sides. Only a pointer is
    // kept, so the tree must outlive the map.
    const TRUVBTreeKeyRef* keyRef;
    bool operator()(const Bytes& a, const Bytes& b) const { return keyRef->CompareKeys(a.data(), b.data()) < 0; }
};
using Reference = std::multimap<Bytes, Bytes, KeyLess>;

// Leaf entries and the reference hold the same entries in the same key order
// (entries with equal keys may stand in any order).
void ExpectSameEntries(TestTree& tree, const Reference& reference)
{
    const TRUVBTreeKeyRef& keyRef = tree.KeyRef();
    const size_t keySize = static_cast<size_t>(keyRef.KeySize);
    const size_t itemSize = keySize + static_cast<size_t>(keyRef.RefSize);
    const Bytes leaves = tree.LeafImage();
    const size_t count = leaves.size() / itemSize;
    // With equal sizes, and each run compared below, nothing can be left over in the reference
    // when the leaves are used up.
    ASSERT_EQ(count, reference.size());
    auto expected = reference.begin();
    size_t i = 0;
    while (i < count) {
        // One run of equal keys on both sides, as key+record ID images.
        const uint8_t* head = &leaves[i * itemSize];
        std::vector<Bytes> got, want;
        // A run is taken by comparison and not by bytes. If the reference has another key at this
        // place, `want` comes out empty or short and the check below fails.
        while (i < count && keyRef.CompareKeys(head, &leaves[i * itemSize]) == 0) {
            got.emplace_back(leaves.begin() + static_cast<std::ptrdiff_t>(i * itemSize),
                             leaves.begin() + static_cast<std::ptrdiff_t>((i + 1) * itemSize));
            ++i;
        }
        while (expected != reference.end() && keyRef.CompareKeys(head, expected->first.data()) == 0) {
            Bytes item = expected->first;
            item.insert(item.end(), expected->second.begin(), expected->second.end());
            want.push_back(std::move(item));
            ++expected;
        }
        // The plain comparison is tried first; it holds when both sides keep equal keys in order
        // of arrival. Sorting is needed only where the tree places them otherwise, and it still
        // compares whole entries with their record IDs.
        if (got != want) {
            std::sort(got.begin(), got.end());
            std::sort(want.begin(), want.end());
            ASSERT_EQ(got, want) << "entries differ in the run ending at leaf entry " << i;
        }
    }
}

// Every condition search lands on the entry that a walk over the leaves in
// order picks: the first or last entry meeting the condition. With
// compareCount below the column count only the leading columns count.
void ExpectSearchesAgree(TestTree& tree, const Bytes& probe, int32_t compareCount)
{
    // Works on a copy, so the shorter column count affects the expected answer here but not the
    // tree. The tree's search gets the same count as an argument below.
    TRUVBTreeKeyRef partial = tree.KeyRef();
    partial.CompareCount = compareCount;
    const size_t keySize = static_cast<size_t>(partial.KeySize);
    const size_t itemSize = keySize + static_cast<size_t>(partial.RefSize);
    const Bytes leaves = tree.LeafImage();
    const int64_t count = static_cast<int64_t>(leaves.size() / itemSize);
    // Negative when the entry stands before the probe in index order. For a descending column
    // "less" therefore means standing earlier, which is the larger value.
    const auto order = [&](int64_t i) { return partial.CompareKeys(&leaves[static_cast<size_t>(i) * itemSize], probe.data()); };
    struct Condition {
        uint8_t type;
        const char* name;
        std::function<bool(int)> meets;  // by the entry's order against the probe
    };
    const Condition conditions[] = {
        {sctNone, "none", [](int) { return true; }},
        {sctEqual, "=", [](int c) { return c == 0; }},
        {sctLess, "<", [](int c) { return c < 0; }},
        {sctGreater, ">", [](int c) { return c > 0; }},
        {sctLessOrEqual, "<=", [](int c) { return c <= 0; }},
        {sctGreaterOrEqual, ">=", [](int c) { return c >= 0; }},
    };
    for (const Condition& condition : conditions)
        for (bool first : {true, false}) {
            // Stays -1 when no entry meets the condition, and then the search must return false.
            int64_t expected = -1;
            // The first match comes from walking up from item 0, the last from walking down from
            // the end. The test on both ends of the range stops either walk and skips the loop for
            // an empty tree.
            for (int64_t i = first ? 0 : count - 1; i >= 0 && i < count; i += first ? 1 : -1)
                if (condition.meets(order(i))) {
                    expected = i;
                    break;
                }
            TRUVKeyPath path;
            const bool found = tree.FindByCondition(first, condition.type, probe, path, compareCount);
            ASSERT_EQ(found, expected >= 0) << condition.name << (first ? " first" : " last");
            if (!found)
                continue;
            const auto [key, rid] = tree.EntryAt(path);
            Bytes entry = key;
            entry.insert(entry.end(), rid.begin(), rid.end());
            const Bytes want(leaves.begin() + static_cast<std::ptrdiff_t>(expected * itemSize),
                             leaves.begin() + static_cast<std::ptrdiff_t>((expected + 1) * itemSize));
            // The record ID is compared too, so among equal keys it has to be exactly the first or
            // the last one, not just one with the right key.
            ASSERT_EQ(entry, want) << condition.name << (first ? " first" : " last") << " found another entry";
        }
    TRUVKeyPath path;
    ASSERT_EQ(tree.GoFirst(path), count > 0);
    if (count > 0) {
        ASSERT_EQ(tree.EntryAt(path).second, Bytes(leaves.begin() + static_cast<std::ptrdiff_t>(keySize),
                                                    leaves.begin() + static_cast<std::ptrdiff_t>(itemSize)));
        ASSERT_TRUE(tree.GoLast(path));
        // The last bytes of the leaf image are the record ID of the last entry.
        ASSERT_EQ(tree.EntryAt(path).second, Bytes(leaves.end() - partial.RefSize, leaves.end()));
    }
}

struct RandomRun {
    std::vector<ColumnSpec> columns;
    int32_t pageSize;
    int inserts;
    // The most entries alive at one time. It must be at least 2, so that the half used in
    // RunRandom is not 0 while nothing is alive.
    int maxLive;
    // Draws from the run's own generator, so the seed fixes the keys as well as the choice of
    // operations.
    std::function<Bytes(TestTree&, std::mt19937&)> randomKey;
    // Where new entries go among equal ones (see TRUVBTreePageSource).
    bool equalKeysBehindRun = true;
};

struct RandomRunCounts {
    int64_t emptyLeavesRemoved = 0;
    int64_t emptyInnerNodesRemoved = 0;
};

// Keeps three records of the same entries: the tree, a multimap as the reference, and a vector
// from which a random victim can be picked at once. Entries are added until `inserts` is reached,
// then deleted until none is left, so each run also covers the tree shrinking back to its root.
void RunRandom(const RandomRun& run, uint32_t seed, RandomRunCounts* counts = nullptr)
{
    TestTree tree(run.columns, run.pageSize);
    // Set before the first insert, so that all entries of the run are placed by the same rule.
    tree.Source().EqualKeysBehindRun = run.equalKeysBehindRun;
    Reference reference{KeyLess{&tree.KeyRef()}};
    std::vector<std::pair<Bytes, Bytes>> live;
    std::mt19937 random(seed);
    int inserted = 0;
    int32_t nextRecord = 0;
    int64_t checks = 0;
    int64_t operations = 0;
    int64_t probes = 0;
    while (inserted < run.inserts || !live.empty()) {
        // The sum of pages made and pages given back rises with either. A plain count of live
        // pages would stay the same if one operation did one of each.
        const int64_t pagesBefore = tree.Source().newPages + tree.Source().freedPages;
        // With maxLive at 6000, the run inserts while fewer than 3000 entries are alive, tosses a
        // coin up to 5999 and deletes at 6000. After the last insert it only deletes.
        const bool filling = inserted < run.inserts;
        const int liveCount = static_cast<int>(live.size());
        // Grow towards maxLive, wander around it, then drain the tree.
        const bool insert = filling && (liveCount < run.maxLive / 2 || (liveCount < run.maxLive && random() % 2 == 0));
        if (insert) {
            const Bytes key = run.randomKey(tree, random);
            // Each insert gets a record ID of its own, kept within 16 bits for the item part:
            // number 12345 becomes page 12, item 345. That makes every entry unique even when keys
            // repeat.
            const Bytes rid = RecordID(nextRecord / 1000, static_cast<uint16_t>(nextRecord % 1000));
            ++nextRecord;
            tree.Insert(key, rid);
            reference.emplace(key, rid);
            live.emplace_back(key, rid);
            ++inserted;
        } else {
            // There is always a victim here: while filling, at least maxLive / 2 entries are
            // alive, and afterwards the loop condition asks for one.
            const size_t victim = random() % live.size();
            // Moving the victim to the end makes its removal cheap; the order of this vector does
            // not matter.
            std::swap(live[victim], live.back());
            // The pair is copied, not bound by reference, because pop_back destroys the original
            // while key and rid are still needed below.
            const auto [key, rid] = live.back();
            live.pop_back();
            ASSERT_TRUE(tree.Delete(key, rid)) << "entry not found for delete";
            // The range holds all keys that compare equal, perhaps written in another case, so the
            // entry itself is picked by record ID and key bytes.
            auto range = reference.equal_range(key);
            for (auto it = range.first; it != range.second; ++it)
                if (it->second == rid && it->first == key) {
                    reference.erase(it);
                    break;
                }
            // About one delete in sixteen is tried a second time. The entry is gone, so this must
            // fail even where other entries share its key.
            if (random() % 16 == 0) {
                ASSERT_FALSE(tree.Delete(key, rid)) << "deleted entry found again";
            }
        }
        ASSERT_EQ(tree.Source().Outstanding(), 0) << "a page was not released";
        // Comparing all entries is costly, so it is done only after an operation that made or gave
        // back a page, which is when entries move between pages. The structure check walks the
        // whole tree page by page and runs at every 64th of these.
        if (tree.Source().newPages + tree.Source().freedPages != pagesBefore) {
            ++checks;
            ExpectSameEntries(tree, reference);
            // A failed ASSERT inside a helper returns from that helper only, so the run has to
            // look for it and stop by itself.
            if (::testing::Test::HasFatalFailure())
                return;
            if (checks % 64 == 0) {
                ASSERT_EQ(tree.Validate(), reference.size());
            }
        }
        if (++operations % 499 == 0 && !live.empty()) {
            ++probes;
            // The probe comes from the same key maker but need not be in the tree, so searches
            // that fall between two entries are covered as well.
            const Bytes probe = run.randomKey(tree, random);
            // Tries each number of leading columns, from the first alone up to the full key.
            for (int32_t columns = 1; columns <= tree.KeyRef().CompareCount; ++columns)
                ExpectSearchesAgree(tree, probe, columns);
            const auto& [key, rid] = live[random() % live.size()];
            TRUVKeyPath path;
            ASSERT_TRUE(tree.FindExact(&key, rid, path));
            ASSERT_EQ(tree.EntryAt(path).second, rid);
        }
        if (::testing::Test::HasFatalFailure())
            return;
    }
    EXPECT_EQ(tree.Validate(), 0u);
    // Without pages given back, the run would have said nothing about merging, so it counts as a
    // failure.
    EXPECT_GT(tree.Source().freedPages, 20) << "the run never merged";
    std::printf("%lld probes, %lld checks, %lld pages made, %lld given back, %lld empty leaves and %lld empty inner nodes removed\n",
                static_cast<long long>(probes), static_cast<long long>(checks),
                static_cast<long long>(tree.Source().newPages),
                static_cast<long long>(tree.Source().freedPages),
                static_cast<long long>(tree.Source().emptyLeavesRemoved),
                static_cast<long long>(tree.Source().emptyInnerNodesRemoved));
    if (counts)
        *counts = RandomRunCounts{tree.Source().emptyLeavesRemoved, tree.Source().emptyInnerNodesRemoved};
}

TEST(BTreeNodeRandom, IntegerKeysWithNulls)
{
    RandomRun run;
    run.columns = {{AdvancedType::Integer, 0, false, false}};
    run.pageSize = 512;
    run.inserts = 60000;
    run.maxLive = 6000;
    run.randomKey = [](TestTree& tree, std::mt19937& random) {
        // The cast to a signed type comes before the subtraction, so values run from -2000 to
        // 1999. With up to 6000 entries alive and 4000 values, many keys repeat.
        const int32_t value = static_cast<int32_t>(random() % 4000) - 2000;
        const bool null = random() % 50 == 0;
        return tree.MakeKey([&](uint8_t* record) {
            // The value is stored for nulls too, so it is the null bit, not an empty field, that
            // has to make such a key null.
            StoreInt32LE(record + tree.Fields().GetFieldDef(0)->BufferOffset, value);
            if (null)
                SetBufferBit(true, 0, record);
        });
    };
    RunRandom(run, 1);
}

// Tiny pages (4 leaf items, 5 inner items) make deep trees in which inner
// nodes run empty while both neighbours are too full to take them in.
TEST(BTreeNodeRandom, TinyPagesEmptyInnerNodesAreRemoved)
{
    RandomRun run;
    run.columns = {{AdvancedType::Integer, 0, true, false}};
    // (64 - 18) / 11 gives 4 leaf items, and (64 - 18) / 9 gives 5 inner items, each of them a
    // 5-byte key and a 4-byte child page number.
    run.pageSize = 64;
    run.inserts = 20000;
    run.maxLive = 400;
    run.randomKey = [](TestTree& tree, std::mt19937& random) {
        const int32_t value = static_cast<int32_t>(random() % 300);
        const bool null = random() % 30 == 0;
        return tree.MakeKey([&](uint8_t* record) {
            StoreInt32LE(record + tree.Fields().GetFieldDef(0)->BufferOffset, value);
            if (null)
                SetBufferBit(true, 0, record);
        });
    };
    // The same seed is run with both placements of equal keys, as each makes the pages fill and
    // empty in its own way.
    for (const bool behind : {true, false}) {
        SCOPED_TRACE(behind ? "equal keys behind their run" : "equal keys in front of the first one met");
        run.equalKeysBehindRun = behind;
        RandomRunCounts counts;
        RunRandom(run, 4, &counts);
        // Makes sure that the run really came to the case it was written for.
        EXPECT_GT(counts.emptyInnerNodesRemoved, 0);
    }
}

TEST(BTreeNodeRandom, CaseInsensitiveDescendingTextThenNumber)
{
    RandomRun run;
    run.columns = {{AdvancedType::Varchar, 6, true, true}, {AdvancedType::SmallInt, 0, false, false}};
    run.pageSize = 512;
    run.inserts = 20000;
    run.maxLive = 3000;
    run.randomKey = [](TestTree& tree, std::mt19937& random) {
        // Several words differ only in case, so they compare equal in this column while their
        // bytes differ. The longest has five characters, which with the terminator is six bytes.
        static const char* const words[] = {"apple", "Apple", "APPLE", "b", "B", "co-op", "coop", "", "zz", "\xE9t\xE9",
                                            "ETE", "\xC9T\xC9", "m", "M", "mm", "x_y"};
        // The 16 has to match the number of words above.
        const std::string word = words[random() % 16];
        const int16_t number = static_cast<int16_t>(random() % 40);
        const bool nullText = random() % 40 == 0;
        const bool nullNumber = random() % 40 == 0;
        return tree.MakeKey([&](uint8_t* record) {
            std::memcpy(record + tree.Fields().GetFieldDef(0)->BufferOffset, word.c_str(), word.size() + 1);
            StoreInt16LE(record + tree.Fields().GetFieldDef(1)->BufferOffset, number);
            // Each column is null on its own in about one key of 40; the number passed to
            // SetBufferBit is the column's position.
            if (nullText)
                SetBufferBit(true, 0, record);
            if (nullNumber)
                SetBufferBit(true, 1, record);
        });
    };
    RunRandom(run, 2);
}

TEST(BTreeNodeRandom, DescendingDateTimeThenWideTextThenDouble)
{
    RandomRun run;
    run.columns = {{AdvancedType::DateTime, 0, true, false},
                   {AdvancedType::WideVarchar, 3, false, false},
                   {AdvancedType::Double, 0, false, false}};
    run.pageSize = 1024;
    run.inserts = 20000;
    run.maxLive = 4000;
    run.randomKey = [](TestTree& tree, std::mt19937& random) {
        // Twenty days, few enough that the later columns often have to decide the order.
        const int32_t day = 693594 + static_cast<int32_t>(random() % 20);
        const int32_t ms = random() % 3 == 0 ? -1 : static_cast<int32_t>(random() % 4) * 1000;
        static const std::u16string texts[] = {u"a", u"ä", u"Ä", u"b", u"ß", u"ss"};
        const std::u16string text = texts[random() % 6];
        // Steps of a quarter from -0.5 to 1.0, so negative numbers, zero and positive ones all
        // occur, and each is exact as a double.
        const double number = static_cast<double>(random() % 7) / 4.0 - 0.5;
        const bool nullDate = random() % 30 == 0;
        return tree.MakeKey([&](uint8_t* record) {
            uint8_t* date = record + tree.Fields().GetFieldDef(0)->BufferOffset;
            // The field is two 32-bit numbers, the day first and the time four bytes behind it.
            StoreInt32LE(date, day);
            StoreInt32LE(date + 4, ms);
            uint8_t* wide = record + tree.Fields().GetFieldDef(1)->BufferOffset;
            // No terminator is written; the zeros MakeKey starts with end the text, which has at
            // most two units in a column of three.
            for (size_t i = 0; i < text.size(); ++i)
                StoreUInt16LE(wide + 2 * i, text[i]);
            StoreDoubleLE(record + tree.Fields().GetFieldDef(2)->BufferOffset, number);
            if (nullDate)
                SetBufferBit(true, 0, record);
        });
    };
    RunRandom(run, 3);
}

// Titles like the program's notes in a case-insensitive wide column (its
// text starts at an odd address in the key), many of them equal but for
// case, then a descending date; NULL titles among them. Searches on the
// title alone and on both columns.
TEST(BTreeNodeRandom, WideTitlesWithoutCaseThenDescendingDate)
{
    RandomRun run;
    run.columns = {{AdvancedType::WideVarchar, 12, false, true}, {AdvancedType::Date, 0, true, false}};
    run.pageSize = 1024;
    run.inserts = 12000;
    run.maxLive = 2000;
    run.randomKey = [](TestTree& tree, std::mt19937& random) {
        char digits[16];
        // Four digits from 0000 to 0149 make 150 different titles of nine characters. The accented
        // ending adds two more, which still fits the column of 12.
        std::snprintf(digits, sizeof digits, "%04u", static_cast<unsigned>(random() % 150));
        std::u16string title = u"Note ";
        for (const char digit : std::string(digits))
            title.push_back(static_cast<char16_t>(digit));
        // Flipping 0x20 changes the case of an ASCII letter. The loop covers the four letters of
        // "Note" and stops before the space, which is 0x20 itself and would become a zero that
        // ends the text.
        for (size_t i = 0; i < 4; ++i)  // the same title in another case
            if (random() % 2 == 0)
                title[i] = static_cast<char16_t>(title[i] ^ 0x20);
        if (random() % 16 == 0)
            title += u"\u00E9x";  // an accented letter: ICU decides
        else if (random() % 16 == 0)
            title = title.substr(0, random() % title.size());
        // Only five days, so equal titles are often ordered by the date and sometimes by nothing
        // at all.
        const int32_t day = 739000 + static_cast<int32_t>(random() % 5);
        const bool nullTitle = random() % 40 == 0;
        return tree.MakeKey([&](uint8_t* record) {
            uint8_t* wide = record + tree.Fields().GetFieldDef(0)->BufferOffset;
            for (size_t i = 0; i < title.size(); ++i)
                StoreUInt16LE(wide + 2 * i, title[i]);
            StoreInt32LE(record + tree.Fields().GetFieldDef(1)->BufferOffset, day);
            if (nullTitle)
                SetBufferBit(true, 0, record);
        });
    };
    RunRandom(run, 5);
}

// A date first and a text after it: searches on the date alone order keys by
// one 32-bit column (descending here), the full key by both.
TEST(BTreeNodeRandom, DescendingDatesThenTextSearchedOnTheDateAlone)
{
    RandomRun run;
    run.columns = {{AdvancedType::Date, 0, true, false}, {AdvancedType::Varchar, 3, false, false}};
    run.pageSize = 256;
    run.inserts = 12000;
    run.maxLive = 1500;
    run.randomKey = [](TestTree& tree, std::mt19937& random) {
        // Mostly -100 to 99. In one key of eight the added term moves this to INT32_MIN up to
        // INT32_MIN + 199, without overflow in the sum. Days that far apart would come out wrong
        // in a comparison that subtracts two 32-bit values.
        const int32_t day = static_cast<int32_t>(random() % 200) - 100 + (random() % 8 == 0 ? INT32_MIN + 100 : 0);
        const char text[2] = {static_cast<char>('a' + random() % 3), 0};
        const bool nullDay = random() % 30 == 0;
        return tree.MakeKey([&](uint8_t* record) {
            StoreInt32LE(record + tree.Fields().GetFieldDef(0)->BufferOffset, day);
            std::memcpy(record + tree.Fields().GetFieldDef(1)->BufferOffset, text, 2);
            if (nullDay)
                SetBufferBit(true, 0, record);
        });
    };
    RunRandom(run, 6);
}

// Damaged node pages raise the index-damage engine error instead of reading
// outside the page or descending without end.
TEST(BTreeNodeTest, DamagedNodesAreRefusedWhenFetched)
{
    struct Damage {
        const char* name;
        std::function<void(uint8_t* node, int32_t rootPageNo)> apply;
    };
    // Each case overwrites one field of the node header: the next neighbour at byte 6, the key
    // size at 12, the item count at 14 and the extra header size at 16. The neighbour is set to -7
    // because -1 is valid and means there is none.
    const Damage damages[] = {
        {"item count past the page", [](uint8_t* node, int32_t) { StoreUInt16LE(node + 14, 60000); }},
        {"key size of another index", [](uint8_t* node, int32_t) { StoreUInt16LE(node + 12, 200); }},
        {"extra header past the page", [](uint8_t* node, int32_t) { StoreInt16LE(node + 16, 30000); }},
        {"negative extra header", [](uint8_t* node, int32_t) { StoreInt16LE(node + 16, -100); }},
        {"negative next neighbour", [](uint8_t* node, int32_t) { StoreInt32LE(node + 6, -7); }},
    };
    for (const bool noteChecks : {false, true})
    for (const Damage& damage : damages) {
        TestTree tree({{AdvancedType::Integer, 0, false, false}}, 512, noteChecks);
        // A leaf here holds (512 - 18) / 11 = 44 items, so 300 entries need several leaves and the
        // root is an inner node.
        for (int32_t i = 0; i < 300; ++i)
            tree.Insert(IntKey(tree, i), RecordID(i, 0));
        {
            // Checked (and noted) before the damage: a note must not stand
            // for an image another hand-out wrote into.
            TRUVKeyPath path;
            ASSERT_TRUE(tree.GoFirst(path));
            ASSERT_TRUE(tree.GoFirst(path));
        }
        int32_t leafPageNo;
        {
            TRUVBTreePageHolder root(tree.Source(), tree.Source().GetPage(1, tree.RootPageNo()));
            ASSERT_FALSE(root->GetIsLeaf());
            leafPageNo = root->GetChildPageNo(0);
            // Goes down the left edge, so the damaged page is the leaf that GoFirst has to fetch.
            while (true) {
                TRUVBTreePageHolder page(tree.Source(), tree.Source().GetPage(1, leafPageNo));
                if (page->GetIsLeaf()) {
                    damage.apply(page->GetBuffer(), tree.RootPageNo());  // the store's image itself
                    break;
                }
                leafPageNo = page->GetChildPageNo(0);
            }
        }
        TRUVKeyPath path;
        std::string message;
        EXPECT_EQ(NativeErrorOf([&] { tree.GoFirst(path); }, &message), IndexDamagedError) << damage.name;
        EXPECT_EQ(NativeErrorOf([&] { tree.FindExact(nullptr, RecordID(5, 0), path); }), IndexDamagedError)
            << damage.name;
        // The pages taken on the way down must be given back even though the search ended with an
        // exception.
        EXPECT_EQ(tree.Source().Outstanding(), 0) << damage.name;
    }
}

// A root whose stored item count is far past what its page holds (65535 on
// a 512-byte page) is refused at the fetch, whether the page is the store's
// or one the session is changing, and whether checks are noted or not.
TEST(BTreeNodeTest, ARootWithAnItemCountPastItsPageIsRefused)
{
    for (const bool noteChecks : {false, true})
    for (const bool changing : {false, true})
    for (const int32_t rows : {10, 300}) {
        // Ten rows leave the root a leaf, 300 make it an inner node, so the count is checked for
        // both kinds.
        SCOPED_TRACE(std::to_string(noteChecks) + std::to_string(changing) + std::to_string(rows));
        TestTree tree({{AdvancedType::Integer, 0, false, false}}, 512, noteChecks);
        for (int32_t i = 0; i < rows; ++i)
            tree.Insert(IntKey(tree, i), RecordID(i, 0));
        MemoryPageSource& source = tree.Source();
        {
            TRUVKeyPath path;
            ASSERT_TRUE(tree.GoFirst(path));  // checked (and noted) before the damage
            TRUVBTreePageHolder root(source, source.GetPage(1, tree.RootPageNo()));
            StoreUInt16LE(root->GetBuffer() + 14, 65535);
            // A dirty page is one the session is changing, and it stays so until the ApplyChanges
            // at the end of the loop. Otherwise the damage sits in the store's page alone.
            root->SetDirty(changing);
        }
        if (!changing)
            source.ApplyChanges();
        TRUVKeyPath path;
        EXPECT_EQ(NativeErrorOf([&] {
                      // The root is fetched with FetchChecked directly, because the TestTree
                      // helpers take it with GetPage.
                      TRUVBTreePageHolder root(source, source.FetchChecked(1, tree.RootPageNo()));
                      root->FindExact(1, IntKey(tree, 5).data(), path, RecordID(5, 0).data());
                  }),
                  IndexDamagedError);
        EXPECT_EQ(source.Outstanding(), 0);
        source.ApplyChanges();
    }
}

// A page the session is changing may hold one item past its page only in
// the buffer a split lengthened for it: the same count in a buffer of the
// page's size is refused at the fetch, before a search reads past it.
TEST(BTreeNodeTest, OneItemPastThePageNeedsTheLengthenedBuffer)
{
    for (const bool grown : {false, true}) {
        SCOPED_TRACE(grown ? "lengthened buffer" : "buffer of the page's size");
        TestTree tree({{AdvancedType::Integer, 0, false, false}}, 512);
        for (int32_t i = 0; i < 10; ++i)
            tree.Insert(IntKey(tree, i), RecordID(i, 0));
        MemoryPageSource& source = tree.Source();
        TRUVBTreePageHolder root(source, source.GetPage(1, tree.RootPageNo()));
        ASSERT_TRUE(root->GetIsLeaf());
        // With 18 bytes in front of the items, 44 fit, and the count written below becomes 45.
        // Those would end at byte 18 + 45 * 11 = 513, a single byte past the page, so a check that
        // is off by one shows here.
        const int32_t fitting = (root->GetPageSize() - root->GetItemsOffset()) / root->GetItemSize();
        if (grown)
            root->GrowForOneItem();
        StoreUInt16LE(root->GetBuffer() + 14, uint16_t(fitting + 1));
        root->SetDirty(true);
        TRUVKeyPath path;
        const int32_t error = NativeErrorOf([&] {
            // The first holder still has the page, changed and perhaps lengthened, so this second
            // fetch is given the session's version and not the store's.
            TRUVBTreePageHolder again(source, source.FetchChecked(1, tree.RootPageNo()));
            again->FindExact(1, IntKey(tree, 5).data(), path, RecordID(5, 0).data());
        });
        // 0 means that no error was raised. Key 5 is one of the ten real entries, so the search
        // with the lengthened buffer needs none of the items the raised count pretends to have.
        EXPECT_EQ(error, grown ? 0 : IndexDamagedError);
    }
}

// A noted check is not done again only for the image it passed on: damage
// written through the checked hand-out itself, or by a holder from before
// it, is found at the next fetch.
TEST(BTreeNodeTest, ANotedCheckStandsOnlyForTheImageItPassedOn)
{
    // Who writes the damage and when: the holder that came from the check, the same with the
    // changes applied before it lets go, or a holder that took the page before the check was made.
    enum Writer { CheckedHolder, CheckedHolderAppliedWhileHeld, EarlierHolder };
    struct Case {
        const char* name;
        Writer writer;
    };
    const Case cases[] = {
        {"checked holder, changes applied after it", CheckedHolder},
        {"checked holder, changes applied while it holds the page", CheckedHolderAppliedWhileHeld},
        {"holder from before the check", EarlierHolder},
    };
    for (const Case& c : cases) {
        TestTree tree({{AdvancedType::Integer, 0, false, false}}, 512, true);
        for (int32_t i = 0; i < 300; ++i)
            tree.Insert(IntKey(tree, i), RecordID(i, 0));
        TRUVKeyPath path;
        ASSERT_TRUE(tree.GoFirst(path));  // the first leaf checked and noted
        // The path's last level names the leaf that GoFirst has just fetched, so the damage goes
        // to a page that was checked a moment ago.
        const int32_t leafPageNo = path.Level(path.Count - 1).PageNo;
        MemoryPageSource& source = tree.Source();
        const auto damage = [](TRUVBTreePage& page) { StoreUInt16LE(page.GetBuffer() + 14, 60000); };
        if (c.writer == EarlierHolder) {
            // The order matters: this holder takes the page, the next line checks it and gives it
            // back, and only then is the damage written through the older hand-out.
            TRUVBTreePageHolder earlier(source, source.GetPage(1, leafPageNo));
            { TRUVBTreePageHolder checked(source, source.FetchChecked(1, leafPageNo)); }
            damage(*earlier);
        } else {
            TRUVBTreePageHolder checked(source, source.FetchChecked(1, leafPageNo));
            damage(*checked);
            checked->SetDirty(true);
            if (c.writer == CheckedHolderAppliedWhileHeld)
                source.ApplyChanges();
        }
        // Both holders have ended with their blocks above, so the search below has to fetch the
        // leaf anew.
        source.ApplyChanges();
        EXPECT_EQ(NativeErrorOf([&] { tree.GoFirst(path); }), IndexDamagedError) << c.name;
        EXPECT_EQ(source.Outstanding(), 0) << c.name;
    }
}

TEST(BTreeNodeTest, AChildPointingBackUpIsADamagedIndex)
{
    TestTree tree({{AdvancedType::Integer, 0, false, false}}, 512);
    for (int32_t i = 0; i < 300; ++i)
        tree.Insert(IntKey(tree, i), RecordID(i, 0));
    {
        TRUVBTreePageHolder root(tree.Source(), tree.Source().GetPage(1, tree.RootPageNo()));
        ASSERT_FALSE(root->GetIsLeaf());
        // In an inner node the reference part of an item is the child's page number; in a leaf it
        // is the record ID.
        StoreInt32LE(root->GetItemRef(0), tree.RootPageNo());  // child 0 is the root again
    }
    TRUVKeyPath path;
    // Without a check this descent would go from the root to the root for ever.
    EXPECT_EQ(NativeErrorOf([&] { tree.GoFirst(path); }), IndexDamagedError);
    // Key 0 is the smallest and leads to child 0, so the insert meets the same loop as the search.
    EXPECT_EQ(NativeErrorOf([&] { tree.Insert(IntKey(tree, 0), RecordID(1, 1)); }), IndexDamagedError);
    EXPECT_EQ(tree.Source().Outstanding(), 0);
}

TEST(BTreeNodeTest, ChildAndNeighbourNumbersAreCheckedAgainstTheStore)
{
    TestTree tree({{AdvancedType::Integer, 0, false, false}}, 512);
    for (int32_t i = 0; i < 300; ++i)
        tree.Insert(IntKey(tree, i), RecordID(i, 0));
    TRUVBTreePageHolder root(tree.Source(), tree.Source().GetPage(1, tree.RootPageNo()));
    // The argument is the number of pages in the store. A thousand is well above what this tree
    // uses, so its numbers pass.
    EXPECT_NO_THROW(root->CheckNode(1000));
    const int32_t child = root->GetChildPageNo(1);
    // Page numbers have to be below the count. Using the child's own number as the count makes it
    // the first one that is out of range.
    EXPECT_EQ(NativeErrorOf([&] { root->CheckNode(child); }), IndexDamagedError);
    // As a neighbour -1 means none, but an inner item must have a child, so here it is damage.
    StoreInt32LE(root->GetItemRef(1), -1);
    EXPECT_EQ(NativeErrorOf([&] { root->CheckNode(1000); }), IndexDamagedError);
    StoreInt32LE(root->GetItemRef(1), child);
}

// Every child of an inner node is checked, whatever its place and the item
// width: none, the page itself, a number past the store; a sound node passes.
TEST(BTreeNodeTest, EveryChildNumberOfAnInnerNodeIsChecked)
{
    struct Layout {
        const char* name;
        ColumnSpec column;
        int32_t pageSize;
    };
    const Layout layouts[] = {
        {"integer key", {AdvancedType::Integer, 0, false, false}, 512},
        {"text key", {AdvancedType::Varchar, 9, false, false}, 1024},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        // The second column makes the items wider. Its values are left at zero, as the first
        // column already makes each key different.
        TestTree tree({layout.column, {AdvancedType::SmallInt, 0, false, false}}, layout.pageSize);
        for (int32_t i = 0; i < 400; ++i)
            tree.Insert(tree.MakeKey([&](uint8_t* record) {
                const TRUVFieldDef& first = *tree.Fields().GetFieldDef(0);
                if (layout.column.type == AdvancedType::Integer) {
                    StoreInt32LE(record + first.BufferOffset, i);
                } else {
                    char text[16];
                    // Leading zeros make the text order the same as the order of the numbers, and
                    // the six characters fit the column of nine.
                    std::snprintf(text, sizeof text, "k%05d", i);
                    std::memcpy(record + first.BufferOffset, text, std::strlen(text) + 1);
                }
            }), RecordID(i, 0));
        TRUVBTreePageHolder root(tree.Source(), tree.Source().GetPage(1, tree.RootPageNo()));
        ASSERT_FALSE(root->GetIsLeaf());
        const int32_t count = root->GetItemCount();
        // With at least three children, the first, the middle and the last item below are three
        // different places.
        ASSERT_GE(count, 3);
        const int32_t pageCount = 1000;
        EXPECT_NO_THROW(root->CheckNode(pageCount));
        for (const int32_t item : {0, count / 2, count - 1}) {
            const int32_t child = root->GetChildPageNo(item);
            // No child, another negative number, the node itself, the first number past the store
            // and one further on.
            for (const int32_t bad : {-1, -7, root->GetPageNo(), pageCount, pageCount + 5}) {
                StoreInt32LE(root->GetItemRef(item), bad);
                EXPECT_EQ(NativeErrorOf([&] { root->CheckNode(pageCount); }), IndexDamagedError)
                    << "item " << item << " child " << bad;
            }
            // The right child is put back before the next place is tried, so that each failure
            // comes from one bad number only.
            StoreInt32LE(root->GetItemRef(item), child);
            EXPECT_NO_THROW(root->CheckNode(pageCount));
        }
    }
}

}  // namespace
}  // namespace ruv
