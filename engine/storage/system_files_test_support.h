// For tests: the system files a disk database starts with (directory at page
// 3, active sessions file, empty table list), made in a new database file
// and applied. Header-only so that nothing of it is compiled into the engine.
#pragma once

#include "engine/base/constants.h"
#include "engine/storage/disk_page_manager.h"
#include "engine/storage/system_files.h"

#include <cstdint>

namespace ruv::testsupport {

// Returns the table list's first page.
inline int32_t CreateSystemFiles(TRUVDiskPageManager& creator, int32_t sessionSlots = 2)
{
    TRUVSystemDirectory directory(&creator);
    directory.CreateDirectory();
    TRUVActiveSessionsFile sessions(&creator, creator.LockParams);
    const int32_t sessionsPage = sessions.CreateFile(sessionSlots);
    TRUVTableListFile tables(&creator);
    const int32_t tablesPage = tables.CreateFile();
    directory.AddEntry(DirectoryKindTableList, tablesPage);
    directory.AddEntry(DirectoryKindActiveSessions, sessionsPage);
    directory.SaveDirectory();
    creator.ApplyChanges(SystemSessionID);
    return tablesPage;
}

}  // namespace ruv::testsupport
