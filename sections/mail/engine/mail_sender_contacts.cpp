// A sender's contact and the loop over the selected senders (see
// mail_sender_contacts.h).
#include "sections/mail/engine/mail_sender_contacts.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"
#include "foundation/utils/text_utils.h"
#include "foundation/utils/web_texts.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"

namespace mail {

// Turns the senders of stored mail messages into rows of the Contacts table. SendersOfMessages
// reads the address and the whole sender text of each stored message; AddSendersToContacts walks
// such a list, lets the caller's callback decide about an address that has a contact already, and
// hands the remaining senders to AddContactFromMail, which appends one row and raises the folder's
// item count. The caller's Result is filled while the loop runs. The functions at the end only
// build dialog texts.
int AddContactFromMail(Tdm& Module, int Folder, const QString& Address, const QString& FullText)
{
    TVelmDBTable* contacts = Module.Contacts.get();
    // Trimmed before it is cut, so blanks around the address take none of the 100 characters; an
    // address of blanks alone becomes empty and gives -1 below.
    const QString address = CutText(Address.trimmed(), kContactPrimaryEmailWidth);
    if (!contacts || !contacts->GetActive() || address.isEmpty())
        return -1;
    QString name, parsedAddress;
    ParseMailAddress(FullText, name, parsedAddress);
    name = name.trimmed();
    const TDateTime now = Now();
    contacts->Append();
    contacts->SetAsInteger("Folder", Folder);
    contacts->SetAsWideString("EntryID", NewGuidString());
    // A display name longer than a column would make the engine refuse the
    // whole row, so each column takes what fits.
    contacts->SetAsWideString("FileAs", CutText(name, kContactFileAsWidth));
    contacts->SetAsWideString("FullName", CutText(name, kContactFullNameWidth));
    contacts->SetAsWideString("LastName", CutText(name, kContactLastNameWidth));
    contacts->SetAsDateTime("CreationTime", now);
    contacts->SetAsDateTime("LastModificationTime", now);
    contacts->SetAsWideString("PrimaryEmailAddress", address);
    contacts->SetWideMemo("EmailAddresses", QStringLiteral("Mail 1\t") + address + QStringLiteral("\r\n"));
    if (!contacts->Post())
        return -1;
    // Reached only after Post succeeded, so a refused row neither yields an id nor raises the
    // folder's count.
    const int id = int(contacts->GetLastAutoIncValue("id"));
    Module.AddToFolderItemCount(Folder, 1);
    return id;
}

std::vector<TMailSender> SendersOfMessages(Tdm& Module, const std::vector<int>& Ids)
{
    std::vector<TMailSender> senders;
    if (!Module.Connected())
        return senders;
    for (int id : Ids) {
        TVelmDBQuery query(Module.Zentv.get());
        query.GetSQL()->SetText("SELECT RawSentFrom, SentFrom FROM EmailList WHERE id = :Id");
        query.ParamByName("Id").SetAsInteger(id);
        query.Open();
        // A message deleted meanwhile is left out, so the result can be shorter than Ids: match by
        // MessageId, not by position.
        if (query.GetEof())
            continue;
        senders.push_back({id, query.GetAsWideString("RawSentFrom").toLower(), query.GetAsWideString("SentFrom")});
    }
    return senders;
}

void AddSendersToContacts(Tdm& Module, int Folder, const std::vector<TMailSender>& Senders,
                          const std::function<TDuplicateAnswer(const TMailSender&)>& AskDuplicate,
                          TSendersToContacts& Result)
{
    TSendersToContacts& result = Result;
    result = {};
    TdmMail* slice = MailOf(Module);
    for (const TMailSender& sender : Senders) {
        if (sender.MessageId <= 0 || sender.RawFrom.trimmed().isEmpty())
            continue;
        // Looked up anew for each sender, so a contact made earlier in this loop counts too: ann,
        // bob, ann answered with Skip makes two contacts. Without a mail slice no sender counts as
        // a duplicate.
        if (slice && slice->FindContactIdByAddress(sender.RawFrom) >= 0) {
            // The sender is a known contact whatever the answer.
            if (!result.KnownAddresses.contains(sender.RawFrom))
                result.KnownAddresses << sender.RawFrom;
            // With no callback a duplicate is skipped, so a second contact for an address needs an
            // explicit Add.
            const TDuplicateAnswer answer = AskDuplicate ? AskDuplicate(sender) : TDuplicateAnswer::Skip;
            if (answer == TDuplicateAnswer::Cancel) {
                result.Cancelled = true;
                break;
            }
            if (answer == TDuplicateAnswer::Skip)
                continue;
        }
        const int id = AddContactFromMail(Module, Folder, sender.RawFrom, sender.SentFrom);
        if (id < 0)
            continue;
        result.NewContactIds.push_back(id);
        // On Add the address was already listed in the duplicate branch; this check keeps it from
        // appearing twice.
        if (!result.KnownAddresses.contains(sender.RawFrom))
            result.KnownAddresses << sender.RawFrom;
    }
}

QString AddSendersQuestion()
{
    return QStringLiteral("Are you sure you want to add the Sender(s) of the selected messages to the Contacts.");
}

QString DuplicateContactQuestion(const QString& RawFrom)
{
    return RawFrom +
           QStringLiteral("\r\n\r\nA Contact has been found already in the Contacts section with this primary email "
                          "address.");
}

QString ContactsAddedMessage(int Count)
{
    return QString::number(Count) + QStringLiteral(" new Contact(s) have been added.");
}

QString ContactNotFoundQuestion(const QString& RawFrom)
{
    return RawFrom +
           QStringLiteral("\r\n\r\nA Contact cannot be found in the Contacts section with this primary email address.");
}

QString ContactAddedMessage() { return QStringLiteral("New Contact has been added."); }

}  // namespace mail
