// Emptying the download cache ("Clear Download Cache" in the Tools menu):
// the files fetched from the web for pages, mail pictures and site icons.
#pragma once

#include <QString>

// Deletes every file of Folder (hidden ones and links too, a link and not
// what it points to); folders, and files that cannot be deleted, stay.
// Nothing happens when Folder does not exist. Answers how many went.
int ClearDownloadCache(const QString& Folder);
