// Contacts from vCard files (see vcard_import.h).
#include "tools/importexport/vcard_import.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/datetime/datetime.h"
#include "foundation/utils/text_utils.h"
#include "platform/vcard/vcard_reader.h"
#include "tools/importexport/csv/csv_row_writer.h"

#include <QFile>
#include <QStringList>

#include <stdexcept>

namespace {

const QString kLineBreak = QStringLiteral("\r\n");

void writeCard(Tdm& Module, TVelmDBTable& Table, const TVCard& Card, int FolderId)
{
    const TDateTime now = Now();
    Table.Append();
    Table.SetAsWideString("EntryID", NewGuidString());
    Table.SetAsInteger("Folder", FolderId);
    Table.SetAsDateTime("CreationTime", now);
    Table.SetAsDateTime("LastModificationTime", now);
    // A card without a sort string would give a contact without a name in
    // the list: it is filed as the CSV import files contacts.
    QString fileAs = Card.SortString;
    if (fileAs.trimmed().isEmpty())
        fileAs = (Card.FamilyName.trimmed() + QLatin1Char(' ') + Card.GivenName).trimmed();
    if (fileAs.isEmpty())
        fileAs = Card.Organization.trimmed();
    if (fileAs.isEmpty())
        fileAs = Card.FormattedName.trimmed();
    const std::pair<const char*, QString> texts[] = {
        {"FileAs", fileAs},
        {"FullName", Card.FormattedName},
        {"Title", Card.Prefix},
        {"FirstName", Card.GivenName},
        {"LastName", Card.FamilyName},
        {"MiddleName", Card.AdditionalNames.join(kLineBreak)},
        {"Suffix", Card.Suffix},
        {"JobTitle", Card.Title},
        {"CompanyName", Card.Organization},
        {"Body", Card.Notes.join(kLineBreak)},
        {"NickName", Card.NickNames.join(kLineBreak)},
        {"Profession", Card.Role},
        {"ExtraFields", QString()},
    };
    for (const auto& [column, value] : texts)
        SetTextColumn(Table, column, value);
    static const char* const kPages[] = {"Business", "Home", "Mailing"};
    for (size_t page = 0; page < 3 && page < Card.Addresses.size(); ++page) {
        const TVCardAddress& address = Card.Addresses[page];
        const std::string prefix = std::string(kPages[page]) + "Address";
        SetTextColumn(Table, prefix + "Street", address.Street);
        SetTextColumn(Table, prefix + "City", address.Locality);
        SetTextColumn(Table, prefix + "State", address.Region);
        SetTextColumn(Table, prefix + "PostalCode", address.PostalCode);
        SetTextColumn(Table, prefix + "Country", address.Country);
    }
    Table.SetAsDateTime("Birthday", Card.Birthday > 1 ? Card.Birthday : 0);
    QString telephones, primaryTelephone, emails, primaryEmail, urls, primaryUrl;
    for (const TVCardTelephone& telephone : Card.Telephones)
        AppendListEntry(telephones, &primaryTelephone, VCardTelephoneLabel(telephone.Types), telephone.Number);
    for (int i = 0; i < Card.Emails.size(); ++i)
        AppendListEntry(emails, &primaryEmail, QStringLiteral("Email %1").arg(i + 1), Card.Emails[i]);
    for (int i = 0; i < Card.Urls.size(); ++i)
        AppendListEntry(urls, &primaryUrl, QStringLiteral("URL %1").arg(i + 1), Card.Urls[i]);
    SetTextColumn(Table, "TelephoneNumbers", telephones);
    SetTextColumn(Table, "PrimaryTelephoneNumber", primaryTelephone);
    SetTextColumn(Table, "EmailAddresses", emails);
    SetTextColumn(Table, "PrimaryEmailAddress", primaryEmail);
    SetTextColumn(Table, "URLs", urls);
    SetTextColumn(Table, "PrimaryURL", primaryUrl);
    Module.Zentv->LastError.clear();
    if (!Table.Post())
        throw std::runtime_error(Module.Zentv->LastError);
}

} // namespace

TVCardImportResult ImportVCardContacts(Tdm& Module, const QString& FileName, int FolderId)
{
    TVCardImportResult result;
    QFile file(FileName);
    if (!Module.Contacts || !Module.Contacts->GetActive() || !file.open(QIODevice::ReadOnly))
        return result;
    const TVCardFile cards = ReadVCards(file.readAll());
    result.Read = true;
    result.Skipped = cards.SkippedCards;
    TVelmDBTable& table = *Module.Contacts;
    Module.StartTransaction();
    try {
        for (const TVCard& card : cards.Cards) {
            try {
                writeCard(Module, table, card, FolderId);
                ++result.Added;
                if (Module.Options.IndexBuildMode == 1)
                    Module.UpdateFullTextIndex(QStringLiteral("Contacts"), int(table.GetLastAutoIncValue("id")), false);
            } catch (const std::exception&) {
                try {
                    table.Cancel();
                } catch (const std::exception&) {
                    // Counted as skipped all the same.
                }
                ++result.Skipped;
            }
        }
    } catch (...) {
        Module.RollbackTransaction();
        throw;
    }
    if (!Module.CommitTransaction()) {
        result.Skipped += result.Added;
        result.Added = 0;
        return result;
    }
    if (result.Added > 0) {
        Module.MarkFullTextChange(QStringLiteral("Contacts"), Now());
        Module.AddToFolderItemCount(FolderId, result.Added);
    }
    return result;
}
