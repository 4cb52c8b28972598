// The permission block and the folder list (see permissions.h).
#include "app/users/permissions.h"

namespace users {
namespace {

int32_t ReadInt32(const QByteArray& bytes, int at)
{
    uint32_t value = 0;
    // Goes from the highest byte down, so 2C 01 00 00 gives 300. Without the uint8_t cast a byte
    // above 0x7F could be sign-extended and spoil the higher bits.
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<uint8_t>(bytes.at(at + i));
    return static_cast<int32_t>(value);
}

void AppendInt32(QByteArray& bytes, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes.append(static_cast<char>((bits >> (8 * i)) & 0xFF));
}

}  // namespace

QByteArray SignInPermissionBlock(const QByteArray& itemSettings)
{
    return itemSettings.size() == kPermissionBlockSize ? itemSettings : QByteArray(kPermissionBlockSize, '\0');
}

void MarkSignedIn(QByteArray& block)
{
    block[0] = 1;
    block[1] = 0;
    block[2] = 0;
    block[3] = 0;
}

void GrantEverything(QByteArray& block)
{
    for (int i = 4; i <= 304; ++i)
        block[i] = 1;
}

bool PermissionGranted(const QByteArray& block, int p)
{
    // The size and range tests come first and keep at() inside the block; permission 113 is byte
    // 116. Only the value 1 grants.
    return block.size() == kPermissionBlockSize && p >= 1 && p <= kLastPermission && block.at(3 + p) == 1;
}

void RefusePermission(QByteArray& block, int p)
{
    if (block.size() == kPermissionBlockSize && p >= 1 && p <= kLastPermission)
        block[3 + p] = 0;
}

void ApplyPermissionGates(QByteArray& block, const TPermissionGates& gates)
{
    // Gates only take permissions away, so they must be applied after GrantEverything, which would
    // set them again.
    if (!gates.IndexDatabaseConnected)
        RefusePermission(block, kPermissionBuildIndex);
    if (!gates.PocketPCEnabled)
        RefusePermission(block, kPermissionPocketPC);
    if (!gates.OutlookSyncEnabled)
        RefusePermission(block, kPermissionOutlook);
}

QList<int> ReadFolderList(const QByteArray& folderSettings)
{
    QList<int> list;
    list.reserve(500);
    // One to three bytes left at the end are ignored: 10 bytes give two values. A value of 0 or
    // below is skipped and does not end the reading.
    for (int at = 0; at + 4 <= folderSettings.size(); at += 4) {
        const int32_t id = ReadInt32(folderSettings, at);
        if (id <= 0)
            continue;
        if (list.size() + 1 >= list.capacity())
            list.reserve(list.capacity() + 100);
        list.append(id);
    }
    list.append(-1);
    list.squeeze();
    return list;
}

QByteArray WriteFolderList(const QList<int>& ids)
{
    QByteArray bytes;
    for (int id : ids)
        if (id > 0)
            AppendInt32(bytes, id);
    // A closing -1 already in ids was skipped above, so a list from ReadFolderList is written with
    // just one.
    AppendInt32(bytes, -1);
    return bytes;
}

int FolderListIndex(const QList<int>& list, int folderId)
{
    if (folderId <= 0)
        return -1;
    // The size bound also ends the search in a list that has no closing -1.
    for (int i = 0; i < list.size() && list.at(i) != -1; ++i)
        if (list.at(i) == folderId)
            return i;
    return -1;
}

}  // namespace users
