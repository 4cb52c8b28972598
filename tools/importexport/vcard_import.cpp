// Contacts from vCard files (see vcard_import.h).
#include "tools/importexport/vcard_import.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"
#include "platform/vcard/vcard_reader.h"
#include "sections/contacts/window/contact_vcard_card.h"

#include <QFile>

// Stores the file's cards as contacts of one folder inside a single transaction. A card that fails
// to post is skipped and the rest go on, while an exception or a failed commit undoes them all.
TVCardImportResult ImportVCardContacts(Tdm& Module, const QString& FileName, int FolderId)
{
    TVCardImportResult result;
    QFile file(FileName);
    if (!Module.Contacts || !Module.Contacts->GetActive() || !file.open(QIODevice::ReadOnly))
        return result;
    // Read only means that the table was active and the file opened; it stays true even if no
    // contact is stored.
    result.Read = true;
    TVelmDBTable& table = *Module.Contacts;
    QString failure;
    if (!StartContactCardTransaction(Module, failure)) {
        // Nothing is read: the cards are counted unread.
        result.Failure = failure;
        // Without a transaction the file is still run through, so that the report can say how many
        // cards were lost.
        const TVCardFile counted = ReadVCardsFrom(file, [&result](TVCard&&) {
            ++result.Skipped;
            return true;
        });
        result.Skipped += counted.SkippedCards;
        result.Unreadable = counted.SkippedCards;
        return result;
    }
    // The cards are read one at a time, each written as it comes.
    try {
        const TVCardFile cards = ReadVCardsFrom(file, [&](TVCard&& Card) {
            QString error;
            if (!PostContactCardRow(*Module.Zentv, table, ContactRowFromVCard(Card), FolderId, error)) {
                ++result.Skipped;
                // Only the first card's error is kept; later failures just raise the count.
                if (result.Failure.isEmpty())
                    result.Failure = error;
                return true;
            }
            ++result.Added;
            // The new id must be fetched right after this card's post, before the next card
            // replaces it.
            if (Module.Options.IndexBuildMode == 1)
                Module.UpdateFullTextIndex(QStringLiteral("Contacts"), int(table.GetLastAutoIncValue("id")), false);
            return true;
        });
        result.Skipped += cards.SkippedCards;
        result.Unreadable = cards.SkippedCards;
    } catch (...) {
        // The transaction must not stay open when the error travels on to the caller.
        Module.RollbackTransaction();
        throw;
    }
    if (!Module.CommitTransaction()) {
        // Nothing was kept, so added cards become skipped ones: 5 added and 2 skipped turn into 0
        // and 7. The commit error replaces any earlier card error.
        result.Skipped += result.Added;
        result.Added = 0;
        result.Failure = Module.Zentv->LastError.empty() ? QStringLiteral("The transaction could not be written.")
                                                         : QString::fromStdString(Module.Zentv->LastError);
        return result;
    }
    // The change mark and the folder's item count are touched only after a successful commit, so
    // they never count contacts that were rolled back.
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
    // Skipped includes the unreadable cards, which have their own sentence: 5 skipped with 2
    // unreadable leaves 3 that could not be stored.
    const int unwritten = Result.Skipped - Result.Unreadable;
    if (unwritten > 0)
        text += (unwritten == 1 ? QStringLiteral(" 1 card could not be stored and was skipped")
                                : QStringLiteral(" %1 cards could not be stored and were skipped").arg(unwritten)) +
                (Result.Failure.isEmpty() ? QStringLiteral(".") : QStringLiteral(": ") + Result.Failure);
    return text;
}
