// The rules of the mail navigator's folder commands: which folders a user
// may rename and delete, the texts of deleting one, and deleting a folder
// with everything that belongs to it.
#pragma once

#include <QString>

class Tdm;

namespace mail {

// User folders (1301) and IMAP and feed account folders (1801, 1901).
bool IsDeletableMailFolder(int FolderType);
// The same, the account folders only with an id above 0.
bool IsRenamableMailFolder(int FolderType, int Id);

// "Folder", or "Feed Account" for an account folder.
QString MailFolderLabel(int FolderType);
// The refusal for a folder that has folders below it.
QString MailFolderHasChildrenText(int FolderType);
// The question before deleting folder Name that holds Count messages.
QString MailFolderDeleteQuestion(const QString& Name, int Count);

// Deletes mail folder FolderId in one transaction: its messages' bodies, its
// list rows, the folder row and, for an account folder, the account's row
// and keyring entries. False, with nothing deleted, for a folder with
// folders below it, a missing row or another kind of folder. The engine's
// errors reach the caller after the rollback.
bool DeleteMailFolder(Tdm& Module, int FolderId);

}  // namespace mail
