// The permission block of a signed-in user (Resources.ItemSettings) and the
// list of folders the user may see (Resources.FolderSettings), in the forms
// the resource editor writes them.
//
// The block is 308 bytes: bytes 0 to 3 a 32-bit little-endian value that
// sign-in sets to 1, then byte 3 + p for permission p (1 granted, 0 refused)
// for p from 1 to 113. A block of any other length refuses everything.
//
// The folder list is a sequence of 32-bit little-endian folder ids; only
// values above 0 count, and reading stops at the end of the bytes. In the
// data module it is kept with a closing -1.
#pragma once

#include <QByteArray>
#include <QList>

namespace users {

inline constexpr int kPermissionBlockSize = 308;
inline constexpr int kLastPermission = 113;
// Permissions that depend on the program's state rather than on the user.
inline constexpr int kPermissionOutlook = 111;
inline constexpr int kPermissionPocketPC = 112;
inline constexpr int kPermissionBuildIndex = 113;

// The block sign-in starts from for a stored ItemSettings: a copy when it is
// exactly 308 bytes, else 308 zero bytes (every permission refused).
QByteArray SignInPermissionBlock(const QByteArray& itemSettings);
// Bytes 0 to 3 become the 32-bit value 1. REQUIRES: a 308-byte block.
void MarkSignedIn(QByteArray& block);
// Every byte from 4 to 304 becomes 1 (an administrator's block).
// REQUIRES: a 308-byte block.
void GrantEverything(QByteArray& block);
// Permission p of block: False for a block that is not 308 bytes and for p
// outside 1 .. 113.
bool PermissionGranted(const QByteArray& block, int p);
// Refuses permission p (1 .. 113) in a 308-byte block; nothing otherwise.
void RefusePermission(QByteArray& block, int p);

// What the program's state allows of the permissions above, whoever signs in.
struct TPermissionGates {
    bool IndexDatabaseConnected = false;  // 113 "Build Search Index"
    bool PocketPCEnabled = false;         // 112
    bool OutlookSyncEnabled = false;      // 111
};
// Refuses each gated permission whose condition is False.
void ApplyPermissionGates(QByteArray& block, const TPermissionGates& gates);

// The ids above 0 of a stored FolderSettings in order, then -1. Room for 500
// is made first and grows by 100, so a list of any length is kept whole.
QList<int> ReadFolderList(const QByteArray& folderSettings);
// The stored form of ids: each id above 0 as 32-bit little-endian, then -1.
QByteArray WriteFolderList(const QList<int>& ids);
// The position of folderId (above 0) in a list closed by -1; -1 when it is
// not there.
int FolderListIndex(const QList<int>& list, int folderId);

}  // namespace users
