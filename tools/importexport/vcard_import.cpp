// Contacts from vCard files (see vcard_import.h).
#include "tools/importexport/vcard_import.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"
#include "platform/vcard/vcard_reader.h"
#include "sections/contacts/window/contact_vcard_card.h"

#include <QFile>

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
    QString failure;
    if (!StartContactCardTransaction(Module, failure)) {
        result.Skipped += int(cards.Cards.size());
        return result;
    }
    try {
        for (const TVCard& card : cards.Cards) {
            QString error;
            if (!PostContactCardRow(*Module.Zentv, table, ContactRowFromVCard(card), FolderId, error)) {
                ++result.Skipped;
                continue;
            }
            ++result.Added;
            if (Module.Options.IndexBuildMode == 1)
                Module.UpdateFullTextIndex(QStringLiteral("Contacts"), int(table.GetLastAutoIncValue("id")), false);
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
