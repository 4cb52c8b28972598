// Senders of messages made into contacts: the Contacts row of one sender
// (Tdm.AddContactFromMail) and the loop of "Add Sender To Contacts..." over
// the selected messages, with its questions as texts. The mail window and
// the mail tool run the same loop; the window asks the duplicate question
// in a dialog, the tool answers it with the dialog's first button.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class Tdm;

namespace mail {

// The widths of the Contacts columns a sender's contact fills (the narrower
// of the two engines' columns).
constexpr int kContactFileAsWidth = 40;
constexpr int kContactFullNameWidth = 160;
constexpr int kContactLastNameWidth = 40;
constexpr int kContactPrimaryEmailWidth = 100;

// Appends a Contacts row in Folder for the sender whose whole text is
// FullText ("Name <address>", "address (Name)", or a bare address): FileAs,
// FullName and LastName the display name (empty without one),
// PrimaryEmailAddress Address, EmailAddresses the one entry "Mail 1", a tab,
// Address, CR LF; each text cut to its column's width. The folder's item
// count goes up by one. The new contact's id; -1 when the Contacts table is
// closed or Address is blank. Engine errors raise (the row is cancelled).
int AddContactFromMail(Tdm& Module, int Folder, const QString& Address, const QString& FullText);

// A selected message's sender.
struct TMailSender {
    int MessageId = 0;
    QString RawFrom;   // the bare address
    QString SentFrom;  // the whole text as the message gave it
};

// The senders of the stored messages Ids that still exist, in the order of
// Ids, each address lower-cased as the mail list keeps it.
std::vector<TMailSender> SendersOfMessages(Tdm& Module, const std::vector<int>& Ids);

// The answers to "A Contact has been found already ...".
enum class TDuplicateAnswer { Skip, Add, Cancel };

struct TSendersToContacts {
    // The contacts made, in the order of the senders.
    std::vector<int> NewContactIds;
    // The senders (RawFrom) known as contacts now: those made, and those
    // found with a contact already.
    QStringList KnownAddresses;
    // The user cancelled at a duplicate (the contacts made before stay).
    bool Cancelled = false;
};

// For each sender with a message id above 0 and a non-blank address: when a
// contact already has that primary e-mail address AskDuplicate decides
// (Skip: nothing for this one; Cancel: the loop ends); otherwise, or on Add,
// a contact is made in Folder by AddContactFromMail. Result is filled as the
// loop goes, so after an engine error (which raises) it still tells what was
// made before.
void AddSendersToContacts(Tdm& Module, int Folder, const std::vector<TMailSender>& Senders,
                          const std::function<TDuplicateAnswer(const TMailSender&)>& AskDuplicate,
                          TSendersToContacts& Result);

// The texts of the two commands' dialogs.
QString AddSendersQuestion();
QString DuplicateContactQuestion(const QString& RawFrom);
QString ContactsAddedMessage(int Count);
QString ContactNotFoundQuestion(const QString& RawFrom);
QString ContactAddedMessage();

}  // namespace mail
