// The permission block and the folder list in their stored forms.
#include "app/users/permissions.h"

#include "app/users/users_test_support.h"

#include <gtest/gtest.h>

namespace {

// Feeds hand-built bytes to the users functions and checks what they read out of them. Permission
// blocks start in SignInPermissionBlock, are then changed in place by MarkSignedIn,
// GrantEverything or ApplyPermissionGates, and are queried last with PermissionGranted. Folder
// lists go from bytes to ids through ReadFolderList, whose result ends in -1, and FolderListIndex
// searches that result.
TEST(Permissions, OnlyABlockOf308BytesGrantsAnything)
{
    QByteArray stored(308, '\0');
    // Permission p sits at byte 3 + p, so 1 is byte 4 and 113 is byte 116. The four bytes before
    // them are expected to read 01 00 00 00 after MarkSignedIn.
    stored[3 + 1] = 1;
    stored[3 + 113] = 1;
    stored[3 + 50] = 2;  // only 1 grants
    QByteArray block = users::SignInPermissionBlock(stored);
    users::MarkSignedIn(block);
    EXPECT_EQ(block.left(4), QByteArray("\x01\x00\x00\x00", 4));
    EXPECT_TRUE(users::PermissionGranted(block, 1));
    EXPECT_TRUE(users::PermissionGranted(block, 113));
    EXPECT_FALSE(users::PermissionGranted(block, 50));
    EXPECT_FALSE(users::PermissionGranted(block, 0));
    EXPECT_FALSE(users::PermissionGranted(block, 114));
    // A block of another length is replaced by one of 308 bytes that grants nothing, even when its
    // own bytes are all 1.
    for (int size : {0, 4, 307, 309}) {
        QByteArray other(size, '\x01');
        const QByteArray refused = users::SignInPermissionBlock(other);
        ASSERT_EQ(refused.size(), 308) << size;
        for (int p = 1; p <= 113; ++p)
            EXPECT_FALSE(users::PermissionGranted(refused, p)) << size << " " << p;
        // PermissionGranted checks the length itself: with 307 bytes, byte 4 holds 1 and the
        // answer is still no.
        EXPECT_FALSE(users::PermissionGranted(other, 1)) << size;
    }
    QByteArray all = users::SignInPermissionBlock({});
    users::GrantEverything(all);
    for (int p = 1; p <= 113; ++p)
        EXPECT_TRUE(users::PermissionGranted(all, p)) << p;
    // The fill goes beyond the 113 permissions queried above, yet leaves byte 305 at 0.
    EXPECT_EQ(all.count('\x01'), 301);
    EXPECT_EQ(all.at(305), 0);
}

TEST(Permissions, TheGatedOnesFollowTheProgramsState)
{
    const struct {
        users::TPermissionGates gates;
        bool index, pocket, outlook;
    } cases[] = {
        {{false, false, false}, false, false, false},
        {{true, false, false}, true, false, false},
        {{false, true, false}, false, true, false},
        {{false, false, true}, false, false, true},
        {{true, true, true}, true, true, true},
    };
    for (const auto& c : cases) {
        QByteArray block = users::SignInPermissionBlock({});
        // With everything granted first, a refusal below can only come from the gates.
        users::GrantEverything(block);
        users::ApplyPermissionGates(block, c.gates);
        EXPECT_EQ(users::PermissionGranted(block, 113), c.index);
        EXPECT_EQ(users::PermissionGranted(block, 112), c.pocket);
        EXPECT_EQ(users::PermissionGranted(block, 111), c.outlook);
        EXPECT_TRUE(users::PermissionGranted(block, 110));
    }
}

TEST(FolderList, KeepsThePositiveIdsInOrderClosedByMinusOne)
{
    // In the third row 0, -5 and the inner -1 are dropped and reading goes on behind them. The
    // last row shows that a stored closing -1 is not doubled.
    const struct {
        const char* name;
        QByteArray stored;
        QList<int> list;
    } cases[] = {
        {"empty", {}, {-1}},
        {"shorter than four bytes", QByteArray("\x05\x00\x00", 3), {-1}},
        {"zero, negative and a -1 in the middle", LittleEndianInt32s({7, 0, -5, -1, 9, 12}), {7, 9, 12, -1}},
        {"a tail of two bytes is ignored", LittleEndianInt32s({3}) + QByteArray("\x01\x00", 2), {3, -1}},
        {"as the editor writes it", LittleEndianInt32s({4, 8, -1}), {4, 8, -1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(users::ReadFolderList(c.stored), c.list) << c.name;

    QList<int> many;
    for (int id = 1; id <= 600; ++id)
        many.append(id * 3);
    const QList<int> read = users::ReadFolderList(users::WriteFolderList(many));
    ASSERT_EQ(read.size(), 601);
    EXPECT_EQ(read.mid(0, 600), many);
    EXPECT_EQ(read.last(), -1);
    EXPECT_EQ(users::FolderListIndex(read, 3), 0);
    EXPECT_EQ(users::FolderListIndex(read, 1800), 599);
    EXPECT_EQ(users::FolderListIndex(read, 4), -1);
    // The closing -1 does stand at index 600, but it is no id, so the search must not find it.
    EXPECT_EQ(users::FolderListIndex(read, -1), -1);
    EXPECT_EQ(users::FolderListIndex(users::ReadFolderList({}), 3), -1);
    EXPECT_EQ(users::WriteFolderList({5, 0, -2}), LittleEndianInt32s({5, -1}));
}

}  // namespace
