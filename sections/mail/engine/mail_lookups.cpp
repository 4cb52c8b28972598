// The mail slice's lookups by sender address: the two sender lists and the
// contact that holds an address (see mail_slice.h).
#include "sections/mail/engine/mail_slice.h"

#include "app/datamodule/dm.h"
#include "app/settings/app_settings.h"
#include "data/front/velm_db_table.h"
#include "sections/mail/engine/mail_sender_contacts.h"

namespace mail {

namespace {

QString listFile(const char* Name) { return DataFilesFolder() + QLatin1Char('/') + QLatin1String(Name); }

}  // namespace

void TdmMail::LoadAddressLists()
{
    if (!Whitelist.LoadFromFile(listFile("whitelist.txt")))
        Whitelist.Assign({});
    if (!Blacklist.LoadFromFile(listFile("blacklist.txt")))
        Blacklist.Assign({});
}

bool TdmMail::SaveWhitelist(QString& Error) const { return Whitelist.SaveToFile(listFile("whitelist.txt"), Error); }

bool TdmMail::SaveBlacklist(QString& Error) const { return Blacklist.SaveToFile(listFile("blacklist.txt"), Error); }

int TdmMail::FindContactByAddress(const QString& Address, int& Folder)
{
    Folder = 0;
    const QString address = Address.trimmed();
    TVelmDBTable* contacts = FModule.Contacts.get();
    if (address.isEmpty() || !contacts || !contacts->GetActive())
        return -1;
    // Senders are kept lower-cased while a contact keeps the address as it
    // was typed, so the letter case is not compared.
    if (!contacts->Locate("PrimaryEmailAddress", TVariant::FromWideString(address.toStdU16String()),
                          loCaseInsensitive))
        return -1;
    Folder = contacts->GetAsInteger("Folder");
    return contacts->GetAsInteger("id");
}

int TdmMail::FindContactIdByAddress(const QString& Address)
{
    int folder = 0;
    return FindContactByAddress(Address, folder);
}

int TdmMail::AddContactFromMail(int Folder, const QString& Address, const QString& FullText)
{
    return mail::AddContactFromMail(FModule, Folder, Address, FullText);
}

}  // namespace mail
