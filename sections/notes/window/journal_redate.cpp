// Moving a journal page to another day (see journal_redate.h).
#include "sections/notes/window/journal_redate.h"

#include "data/front/velm_db_table.h"
#include "base/dataset/variant.h"

#include <cmath>
#include <stdexcept>

namespace {

// Writes one day into a journal page's two rows within a single transaction. A closed table, a
// refused Post or a failed commit is turned into this exception, so that one catch block cancels
// pending edits, rolls back and puts the text into the result. The caller therefore learns of
// these failures from the result and not from an exception.
class ERedateFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace

TJournalRedate RedateJournalPage(TVelmDBTable& Folders, TVelmDBTable& Diary, int Id, double Day,
                                 const TNoteStoreCalls& Calls)
{
    TJournalRedate result;
    // Drops the time of day, so that both rows get the same whole day: 5.75 is stored as 5.
    const double day = std::floor(Day);
    try {
        if (Calls.StartTransaction)
            Calls.StartTransaction();
        if (!Folders.GetActive())
            throw ERedateFailed("The journal's folders are not open.");
        // A missing Folders row is no error by itself: Error stays empty and Moved ends false.
        if (Folders.Locate("id", TVariant::FromInteger(Id))) {
            result.FolderFound = true;
            Folders.Edit();
            Folders.SetAsDateTime("CreationDate", day);
            if (!Folders.Post())
                throw ERedateFailed("The journal page's date could not be written.");
        }
        if (!Diary.GetActive())
            throw ERedateFailed("The journal pages' dates are not open, so the day cannot be changed.");
        if (Diary.Locate("DiaryId", TVariant::FromInteger(Id))) {
            Diary.Edit();
            Diary.SetAsDateTime("DiaryDate", day);
            if (!Diary.Post())
                throw ERedateFailed("The journal page's diary date could not be written.");
        }
        if (Calls.Commit && !Calls.Commit())
            throw ERedateFailed("The change could not be committed.");
    } catch (const std::exception& error) {
        // The failure may be that a table is not open, so only an open one is cancelled.
        if (Folders.GetActive())
            Folders.Cancel();
        if (Diary.GetActive())
            Diary.Cancel();
        if (Calls.Rollback)
            Calls.Rollback();
        result.Error = QString::fromLocal8Bit(error.what());
        // May already be true from the first write, which no longer counts.
        result.FolderFound = false;
        return result;
    }
    result.Moved = result.FolderFound;
    return result;
}
