// The contacts' flag markers and card colours (see contact_marks.h).
#include "sections/contacts/window/contact_marks.h"

#include "foundation/utils/text_utils.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db_table.h"

#include <algorithm>
#include <stdexcept>

// Each contact has its own transaction, so a failure leaves the ones before it written. With Ids
// 5, 0, 8, 9 and a failure at 8, Written holds 5 alone, 0 is skipped and 9 is not tried.
TContactMarkWrite WriteContactsMark(Tdm& Module, const std::vector<int>& Ids, const char* Column, int Value)
{
    TContactMarkWrite result;
    TVelmDBTable* contacts = Module.Contacts.get();
    if (!contacts || !contacts->GetActive())
        return result;
    for (int id : Ids) {
        if (id <= 0)
            continue;
        // Opened before the row is looked for, so the path for a missing row has to roll back as
        // well before going on.
        Module.StartTransaction();
        try {
            if (!contacts->Locate("id", TVariant::FromInteger(id))) {
                Module.RollbackTransaction();
                continue;
            }
            contacts->Edit();
            contacts->SetAsInteger(Column, Value);
            // A False from Post or from the commit is turned into an exception, so that both take
            // the same way out through Cancel and rollback.
            if (!contacts->Post())
                throw std::runtime_error("The contact could not be changed.");
            if (!Module.CommitTransaction())
                throw std::runtime_error("The change of the contact could not be written.");
            result.Written.push_back(id);
        } catch (const std::exception& error) {
            // Cancel may throw as well; it is caught here so that the rollback and the error
            // report still happen.
            try {
                contacts->Cancel();
            } catch (const std::exception& again) {
                qWarning("The contacts table could not be put back to browsing: %s", again.what());
            }
            Module.RollbackTransaction();
            result.Error = QString::fromLocal8Bit(error.what());
            break;
        }
    }
    return result;
}

QString ContactFlagBalloonText(const QString& FlagName)
{
    QString text = QStringLiteral("Flagged as ") + FlagName + QStringLiteral("\r\n\r\n");
    // Replaced before wrapping, so that the 90 characters are counted on the text as it is shown.
    text.replace(QLatin1String("&amp;"), QLatin1String("and"));
    return WrapBalloonText(text, 90).trimmed();
}
