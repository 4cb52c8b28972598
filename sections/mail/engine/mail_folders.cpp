/*
 * Decides by a folder's type number what a user may do with a mail folder, words the texts around
 * deleting it, and carries out the deletion. DeleteMailFolder reads the type from the Folders
 * table, applies the same rule the commands can ask for beforehand, and notes the accounts tied to
 * the folder. Only then does it open a transaction, in which message bodies, the folder with its
 * list rows and finally the accounts are deleted. Whatever is thrown in between rolls the
 * transaction back and goes on to the caller.
 */
#include "sections/mail/engine/mail_folders.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "sections/mail/engine/mail_accounts.h"
#include "sections/mail/engine/mail_commands.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"

#include <stdexcept>
#include <vector>

namespace mail {

namespace {

bool isAccountFolder(int FolderType) { return FolderType == 1801 || FolderType == 1901; }

int folderTypeOf(Tdm& Module, int FolderId)
{
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT FolderType FROM Folders WHERE id = :Id");
    query.ParamByName("Id").SetAsInteger(FolderId);
    query.Open();
    // A missing row gives 0, which no deletion rule accepts, so DeleteMailFolder refuses an
    // unknown id without a check of its own.
    return query.GetEof() ? 0 : query.GetAsInteger("FolderType");
}

}  // namespace

bool IsDeletableMailFolder(int FolderType)
{
    return FolderType == kMailUserFolder || isAccountFolder(FolderType);
}

bool IsRenamableMailFolder(int FolderType, int Id)
{
    // The id matters for account folders only: type 1801 with id 0 is refused, while a user folder
    // passes with whatever id it has.
    return FolderType == kMailUserFolder || (isAccountFolder(FolderType) && Id > 0);
}

QString MailFolderLabel(int FolderType)
{
    return isAccountFolder(FolderType) ? QStringLiteral("Feed Account") : QStringLiteral("Folder");
}

QString MailFolderHasChildrenText(int FolderType)
{
    const QString label = MailFolderLabel(FolderType);
    if (isAccountFolder(FolderType))
        return QStringLiteral("Any %1 that contains sub-folders cannot be deleted. You must first delete the "
                              "sub-folders before attempting to delete this %1.")
            .arg(label);
    return QStringLiteral("Any %1 that contains sub-items cannot be deleted. You must first delete the sub-items "
                          "before attempting to delete this %1.")
        .arg(label);
}

QString MailFolderDeleteQuestion(const QString& Name, int Count)
{
    // Zero and negative counts share the text that mentions no records.
    if (Count <= 0)
        return Name + QStringLiteral("\r\n\r\nAre you sure you want to delete this folder? Once deleted, you will "
                                     "not be able to retrieve it.");
    if (Count == 1)
        return Name + QStringLiteral(" (Contains 1 record)\r\n\r\nAre you sure you want to delete this folder and "
                                     "the 1 record residing in this folder? Once deleted, you will not be able to "
                                     "retrieve the data.");
    // arg() works on the literal before Name is put in front, so it fills both %1 places with the
    // count and leaves a "%1" inside a folder's name alone. "Plans" with 3 starts "Plans (Contains
    // 3 records)".
    return Name + QStringLiteral(" (Contains %1 records)\r\n\r\nAre you sure you want to delete this folder and all "
                                 "%1 records residing in this folder? Once deleted, you will not be able to "
                                 "retrieve the data.")
                      .arg(Count);
}

bool DeleteMailFolder(Tdm& Module, int FolderId)
{
    if (!Module.Connected() || FolderId <= 0)
        return false;
    const int type = folderTypeOf(Module, FolderId);
    if (!IsDeletableMailFolder(type) || Module.FolderHasChildren(FolderId))
        return false;
    // Stays empty for a user folder, so the account loop further down does nothing for it.
    std::vector<int> accounts;
    if (isAccountFolder(type)) {
        TVelmDBQuery query(Module.Zentv.get());
        query.GetSQL()->SetText("SELECT id FROM EmailAccounts WHERE FolderId = :FolderId");
        query.ParamByName("FolderId").SetAsInteger(FolderId);
        query.Open();
        for (; !query.GetEof(); query.Next())
            accounts.push_back(query.GetAsInteger("id"));
    }
    Module.StartTransaction();
    try {
        DeleteFolderMessageBodies(Module, FolderId);
        // A plain false becomes an exception here, so that it takes the same way through the
        // rollback as an error thrown by the engine.
        if (!Module.DeleteFolderAndItems(FolderId, QStringLiteral("EmailList")))
            throw std::runtime_error("The folder was not deleted.");
        // An account left behind would go on storing into a folder nobody
        // sees.
        TdmMail* slice = MailOf(Module);
        // The slice is needed only when there is an account to delete; without accounts a null
        // slice does not stop the deletion.
        for (int account : accounts)
            if (!slice || !DeleteMailAccount(Module, slice->Passwords, account))
                throw std::runtime_error("The folder's account was not deleted.");
    } catch (...) {
        Module.RollbackTransaction();
        throw;
    }
    // A failed commit throws as well, so false is left to mean a refusal before the transaction
    // began.
    if (!Module.CommitTransaction())
        throw std::runtime_error("The folder was not deleted.");
    return true;
}

}  // namespace mail
