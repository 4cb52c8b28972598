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
    result.Unreadable = cards.SkippedCards;
    TVelmDBTable& table = *Module.Contacts;
    QString failure;
    if (!StartContactCardTransaction(Module, failure)) {
        result.Skipped += int(cards.Cards.size());
        result.Failure = failure;
        return result;
    }
    try {
        for (const TVCard& card : cards.Cards) {
            QString error;
            if (!PostContactCardRow(*Module.Zentv, table, ContactRowFromVCard(card), FolderId, error)) {
                ++result.Skipped;
                if (result.Failure.isEmpty())
                    result.Failure = error;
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
        result.Failure = Module.Zentv->LastError.empty() ? QStringLiteral("The transaction could not be written.")
                                                         : QString::fromStdString(Module.Zentv->LastError);
        return result;
    }
    if (result.Added > 0) {
        Module.MarkFullTextChange(QStringLiteral("Contacts"), Now());
        Module.AddToFolderItemCount(FolderId, result.Added);
    }
    return result;
}

QString VCardImportReport(const TVCardImportResult& Result)
{
    QString text = Result.Added == 1 ? QStringLiteral("1 contact was added from the vCard file.")
                                     : QStringLiteral("%1 contacts were added from the vCard file.").arg(Result.Added);
    if (Result.Unreadable > 0)
        text += QLatin1Char(' ') + SkippedVCardsText(Result.Unreadable);
    const int unwritten = Result.Skipped - Result.Unreadable;
    if (unwritten > 0)
        text += (unwritten == 1 ? QStringLiteral(" 1 card could not be stored and was skipped")
                                : QStringLiteral(" %1 cards could not be stored and were skipped").arg(unwritten)) +
                (Result.Failure.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + Result.Failure);
    return text;
}
