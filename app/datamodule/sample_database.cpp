// The user's copy of the shipped sample database (see sample_database.h).
// The copy goes through a temporary file beside its target and a rename, and
// the index goes first, so an existing database file always means a whole copy.
#include "app/datamodule/sample_database.h"

#include "app/database/full_text_index.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "platform/scheduler/recurrence_info.h"
#include "platform/scheduler/recurrence_rules.h"
#include "platform/scheduler/scheduler_event.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cmath>
#include <exception>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString copyFailure(const QString& Target, const QString& Reason)
{
    return QStringLiteral("The sample database could not be copied to your data folder:\n\n%1\n\n%2")
        .arg(QDir::toNativeSeparators(Target), Reason);
}

// Source copied over Target, owner-only; Reason says why not.
bool copyOwnerOnly(const QString& Source, const QString& Target, QString& Reason)
{
    const QString temporary = Target + QStringLiteral(".copying");
    QFile::remove(temporary);
    QFile source(Source);
    if (!source.copy(temporary)) {
        Reason = source.errorString();
        QFile::remove(temporary);
        return false;
    }
    QFile copy(temporary);
    if (!copy.setPermissions(kOwnerOnly)) {
        Reason = copy.errorString();
        copy.remove();
        return false;
    }
    QFile::remove(Target);
    if (!copy.rename(Target)) {
        Reason = copy.errorString();
        copy.remove();
        return false;
    }
    return true;
}

// The columns that hold the sample's own dates (not the index's bookkeeping).
struct TDatedColumns {
    const char* Table;
    std::vector<const char*> Columns;
};
const TDatedColumns kDatedColumns[] = {
    {"DayViewEvents", {"StartDate", "DueDate", "EndDate", "ReminderDate", "CreatedOn", "CompletedDate", "ActualStart",
                       "ActualFinish"}},
    {"TaskEvents", {"StartDate", "DueDate", "EndDate", "ReminderDate", "CreatedOn", "CompletedDate", "LastActivityDate",
                    "ReviewDate", "TickleDate"}},
    {"DiaryProperties", {"DiaryDate", "CreationDate", "ModifiedDate"}},
    {"PlannerRecs", {"StartDate", "EndDate"}},
    {"PlannerProperties", {"CreationDate", "ModifiedDate"}},
    {"FinanceTrans", {"TransDate", "CreationDate", "ModifiedDate"}},
    {"EmailList", {"EmailSentDate", "EmailRecdDate", "CreationDate"}},
    {"EmailBody", {"CreationDate"}},
    {"NoteProperties", {"CreationDate", "ModifiedDate"}},
    {"MindMapProperties", {"CreationDate", "ModifiedDate"}},
    {"Folders", {"CreationDate", "ModifiedDate"}},
    {"Contacts", {"CreationTime"}},
    {"Bookmarks", {"SubmitDate", "CreationDate"}},
    {"Vault", {"CreationDate"}},
    {"Resources", {"CreationDate", "ModifiedDate"}},
};

QByteArray blobOf(const TVelmDBTable& Table, const std::string& Name)
{
    const std::unique_ptr<TStream> stream = Table.CreateBlobStream(Name, TBlobStreamMode::bmRead);
    if (!stream)
        return {};
    const std::vector<uint8_t> bytes = stream->ReadAll();
    return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size()));
}

// The days of a weekly pattern (one bit a weekday, Sunday the lowest) moved
// on by Shift days.
uint8_t movedWeekdays(uint8_t Days, int Shift)
{
    const int k = ((Shift % 7) + 7) % 7;
    const unsigned days = Days & kEveryDayOfWeek;
    return uint8_t(((days << k) | (days >> (7 - k))) & kEveryDayOfWeek);
}

// Each appointment's own record of its series moves with it (start, end,
// dismissed day, and a weekly pattern's weekdays), and a reminder already
// past at the opening is treated as the program treats a dismissed one: a
// series reminds at its next occurrence, a single appointment no more. The
// sample greets its user with what is coming, not with alarms of the hours
// before they opened it.
void moveAppointments(TVelmDB& Db, int Shift, TDateTime Now)
{
    std::vector<int> ids;
    {
        TVelmDBQuery query(&Db);
        query.GetSQL()->SetText("SELECT id FROM DayViewEvents");
        query.Open();
        for (query.First(); !query.GetEof(); query.Next())
            ids.push_back(query.GetAsInteger("id"));
        query.Close();
    }
    TVelmDBTable events(&Db, false, "DayViewEvents");
    events.CreateLocalTable();
    events.SetActive(true);
    if (!events.GetActive())
        throw std::runtime_error("the appointments table did not open");
    for (const int id : ids) {
        if (!events.Locate("id", TVariant::FromInteger(id)))
            throw std::runtime_error("an appointment of the sample was not found");
        const TDateTime start = events.GetAsDateTime("StartDate");
        const TDateTime finish = events.GetAsDateTime("EndDate");
        const QByteArray stored = blobOf(events, "RecurrenceInfo");
        TRecurrenceInfo info = TRecurrenceInfo::Decode(stored, start);
        if (stored.size() == kRecurrenceInfoSize) {
            if (info.Start > 1)
                info.Start += Shift;
            if (info.Finish > 1)
                info.Finish += Shift;
            if (info.DismissDate > 1)
                info.DismissDate += Shift;
            if (info.Kind == rkWeekly)
                info.OccurDays = movedWeekdays(info.OccurDays, Shift);
        }
        int options = events.GetAsInteger("Options");
        TDateTime reminder = events.GetAsDateTime("ReminderDate");
        if ((options & eoReminder) && reminder <= Now) {
            const double lead = events.GetAsInteger("AlarmLeadIndex") / (24.0 * 60.0);
            bool next = false;
            if (events.GetAsInteger("EventType") == etPattern) {
                for (const TOccurrence& o : OccurrencesBetween(info, start, finish, Now, Now + 800)) {
                    if (o.Start - lead > Now) {
                        info.DismissDate = int(std::floor(o.Start)) - 1;
                        reminder = o.Start - lead;
                        next = true;
                        break;
                    }
                }
            }
            if (!next)
                options &= ~eoReminder;
        }
        events.Edit();
        if (stored.size() == kRecurrenceInfoSize) {
            const QByteArray moved = info.Encode();
            std::unique_ptr<TStream> stream = events.CreateBlobStream("RecurrenceInfo", TBlobStreamMode::bmWrite);
            stream->Seek(0, TSeekOrigin::soBeginning);
            stream->Write(moved.constData(), moved.size());
            events.StoreBlobStream("RecurrenceInfo", stream.get());
        }
        events.SetAsInteger("Options", options);
        events.SetAsBoolean("Reminder", (options & eoReminder) != 0);
        events.SetAsDateTime("ReminderDate", reminder);
        events.Post();
    }
    events.SetActive(false);
}

// A planner shows one year: the year of its first event after the move, and
// a planner named after its old year takes the new one's name.
void movePlannerYears(TVelmDB& Db)
{
    struct TPlanner {
        int Id, OldYear, NewYear;
    };
    std::vector<TPlanner> planners;
    {
        TVelmDBQuery query(&Db);
        query.GetSQL()->SetText("SELECT p.PlannerId AS PlannerId, p.PlannerYear AS PlannerYear, MIN(r.StartDate) AS "
                                "FirstDay FROM PlannerProperties p JOIN PlannerRecs r ON r.PlannerId = p.PlannerId "
                                "GROUP BY p.PlannerId, p.PlannerYear");
        query.Open();
        for (query.First(); !query.GetEof(); query.Next()) {
            const int year = DecodeDate(query.GetAsFloat("FirstDay")).year;
            if (year != query.GetAsInteger("PlannerYear"))
                planners.push_back({query.GetAsInteger("PlannerId"), query.GetAsInteger("PlannerYear"), year});
        }
        query.Close();
    }
    TVelmDBQuery query(&Db);
    for (const TPlanner& planner : planners) {
        const std::string id = std::to_string(planner.Id);
        query.GetSQL()->SetText("UPDATE PlannerProperties SET PlannerYear = " + std::to_string(planner.NewYear) +
                                " WHERE PlannerId = " + id);
        query.ExecSQL();
        query.GetSQL()->SetText("UPDATE Folders SET Name = '" + std::to_string(planner.NewYear) + "' WHERE id = " + id +
                                " AND Name = '" + std::to_string(planner.OldYear) + "'");
        query.ExecSQL();
    }
}

} // namespace

QString SampleDatabaseFileName() { return QStringLiteral("Zentavo Sample Database.zt3"); }

QString SampleReportsFileName(const QString& Database)
{
    const QFileInfo file(Database);
    return file.path() + QLatin1Char('/') + file.completeBaseName() + QStringLiteral(".ztr");
}

bool CopySampleDatabase(const QString& Shipped, const QString& Target, QString& Error, bool* Copied)
{
    if (Copied)
        *Copied = false;
    if (QFileInfo::exists(Target))
        return true;
    if (!QFileInfo(Shipped).isFile()) {
        Error = QStringLiteral("The sample database is not installed with this copy of Zentavo:\n\n%1")
                    .arg(QDir::toNativeSeparators(Shipped));
        return false;
    }
    const QString folder = QFileInfo(Target).absolutePath();
    if (!QDir().mkpath(folder)) {
        Error = copyFailure(Target, QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    QString reason;
    // An index left without its database belongs to no copy of ours: the
    // shipped one replaces it.
    const QString shippedIndex = FullTextIndexFileName(Shipped);
    const QString targetIndex = FullTextIndexFileName(Target);
    if (QFileInfo::exists(shippedIndex) && !copyOwnerOnly(shippedIndex, targetIndex, reason)) {
        Error = copyFailure(targetIndex, reason);
        return false;
    }
    // The sample's own report settings, one report of each kind.
    const QString shippedReports = SampleReportsFileName(Shipped);
    const QString targetReports = SampleReportsFileName(Target);
    if (QFileInfo::exists(shippedReports) && !QFileInfo::exists(targetReports) &&
        !copyOwnerOnly(shippedReports, targetReports, reason)) {
        QFile::remove(targetIndex);
        Error = copyFailure(targetReports, reason);
        return false;
    }
    if (!copyOwnerOnly(Shipped, Target, reason)) {
        QFile::remove(targetIndex);
        Error = copyFailure(Target, reason);
        return false;
    }
    if (Copied)
        *Copied = true;
    return true;
}

int SampleDateShift(TDateTime Today) { return int(std::floor(Today) - EncodeDate(2027, 1, 4)); }

bool MoveSampleDates(const QString& File, TDateTime Today, QString& Error)
{
    const int shift = SampleDateShift(Today);
    if (shift == 0)
        return true;
    try {
        TVelmDB db("ZentvSampleDates");
        db.UseLocalEngine("ZentvSampleDates");
        db.SetDatabaseFileName(File.toStdString());
        db.SetConnected(true);
        TVelmDBQuery query(&db);
        const auto run = [&query](const std::string& Sql) {
            query.GetSQL()->SetText(Sql);
            query.ExecSQL();
        };
        // Empty dates (the zero day, 30 December 1899) and times of day stay
        // as they are.
        for (const TDatedColumns& table : kDatedColumns)
            for (const char* column : table.Columns)
                run(std::string("UPDATE ") + table.Table + " SET " + column + " = " + column + " + " +
                    std::to_string(shift) + " WHERE YEAR(" + column + ") > 1900");
        moveAppointments(db, shift, Today);
        movePlannerYears(db);
        db.SetConnected(false);
    } catch (const std::exception& e) {
        Error = QStringLiteral("The dates of the sample database could not be brought up to today:\n\n%1")
                    .arg(QString::fromLocal8Bit(e.what()));
        return false;
    }
    return true;
}
