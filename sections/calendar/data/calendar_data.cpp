// The data module's calendar slice (see calendar_data.h).
#include "sections/calendar/data/calendar_data.h"

#include "app/settings/database_state.h"
#include "foundation/settings/velm_registry.h"
#include "sections/calendar/data/resource_states.h"

#include "app/datamodule/dm.h"
#include "app/settings/app_options.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/load_progress.h"
#include "foundation/controls/palette.h"
#include "foundation/utils/date_texts.h"
#include "foundation/utils/text_utils.h"
#include "base/dataset/fields.h"
#include "base/dataset/streams.h"
#include "base/dataset/timestamp.h"
#include "platform/scheduler/scheduler_reminders.h"
#include "platform/scheduler/scheduler_storage.h"
#include "platform/sound/sound_player.h"
#include "sections/calendar/data/calendar_rules.h"

#include <QAction>
#include <QApplication>
#include <QTimer>

#include <algorithm>

#include <cmath>
#include <exception>
#include <stdexcept>

namespace {

// Fills an in-memory scheduler store from the database and writes the user's edits of it back. A
// view asks the store for a range, the store calls loadRange, and that picks ids from short key
// lists and reads the whole rows not yet held. SchedulerLoading separates the two directions:
// while it is set, the insert, modify and delete handlers return at once, so rows being loaded are
// not written again. Loading appointments clears the whole store, so tasks, birthdays and journal
// pages have to be loaded after them. A timer tick drives chimes, the automatic refresh, task
// alarms and the store's reminders.
TCalendarData* installedSlice = nullptr;

// A write a back end refused without raising (a server answers False and
// keeps its message on the handle).
class ECalendarWriteFailed : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Prefixes of the working-time columns, Monday at index 0. LoadSchedulerResources joins them to a
// suffix, so index 2 gives "Wed_IsWorkDay", "Wed_DayBegins" and "Wed_DayEnds"; the order here
// fixes the order of the arrays it fills.
const char* const kWeekdays[7] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

// Writes the bytes through a stream of the column and then hands that stream back to the table
// under the column's name. A short write raises, so the write handlers cancel the row instead of
// posting half a recurrence.
void writeBlob(TVelmDBTable& Table, const TVelmDBColumn& Column, const QByteArray& Bytes)
{
    std::unique_ptr<TStream> stream = Table.CreateBlobStream(Column, TBlobStreamMode::bmWrite);
    if (!stream)
        return;
    stream->Seek(0, TSeekOrigin::soBeginning);
    if (stream->Write(Bytes.constData(), Bytes.size()) != Bytes.size())
        throw ECalendarWriteFailed("The recurrence of the appointment could not be written.");
    Table.StoreBlobStream(Column.Name, stream.get());
}

QString memo(const TVelmDBQuery& Query, const std::string& Name)
{
    // A column the wide memo getter raises on is read as plain text instead, so one such column
    // does not end the whole loader.
    try {
        return Query.GetWideMemo(Name);
    } catch (const std::exception&) {
        return Query.GetAsWideString(Name);
    }
}

// Every step's "in every case" end of a loader.
class TLoadingScope {
public:
    // Opens the store's update bracket and raises the loading flag. The loaders that use this
    // scope return early when the flag is already set, which is why End may simply set it to false
    // and need not remember an earlier value.
    TLoadingScope(TSchedulerStorage& Storage, bool& Loading) : FStorage(Storage), FLoading(Loading)
    {
        FStorage.BeginUpdate();
        FLoading = true;
    }
    ~TLoadingScope() { End(); }
    // May be called before the scope ends, when a loader has more to do outside the bracket;
    // FEnded then makes the destructor's call do nothing, so the bracket is not closed twice.
    void End()
    {
        if (FEnded)
            return;
        FEnded = true;
        // The bracket closes while the flag is still up: a handler that runs during EndUpdate
        // takes the change for loading and writes nothing.
        FStorage.EndUpdate();
        FLoading = false;
    }

private:
    TSchedulerStorage& FStorage;
    bool& FLoading;
    bool FEnded = false;
};

}  // namespace

// Takes the fraction of the day with floor, not truncation, so it lies between 0 and 1 for
// negative dates too: 45000.5 gives 0.5 and is true, 45000.0 gives 0 and is false, and -1.25 gives
// 0.75.
bool HasTimeOfDay(TDateTime Value)
{
    // Server columns keep whole seconds: less than a millisecond is midnight.
    return Value - std::floor(Value) > 1.0 / kMSecsPerDay;
}

// Creates the store and connects it to this object. The handlers capture this; the slice owns the
// store, so they are to be used only while the slice lives.
TCalendarData::TCalendarData(Tdm& Module) : FModule(Module), FStorage(std::make_unique<TSchedulerStorage>())
{
    // Counts the first automatic refresh interval from here, as if the calendar had just been
    // loaded.
    LastCalendarRefresh = Now();
    // The three write-back handlers. They also hear of events posted by the loaders, and each
    // begins by testing SchedulerLoading for that reason.
    FStorage->OnEventInserted = [this](TSchedulerEvent& Event) { SchedulerDBStorageEventInserted(Event); };
    FStorage->OnEventModified = [this](TSchedulerEvent& Event, const TSchedulerEventData&) {
        SchedulerDBStorageEventModified(Event);
    };
    FStorage->OnEventDeleted = [this](TSchedulerEvent& Event) { SchedulerDBStorageEventDeleted(Event); };
    // The full-text index's change mark of a whole update bracket (an
    // import of thousands of events) is written once, at its end.
    FStorage->Changed.Add([this] { flushFullTextMark(); });
    FStorage->OnConfirmSeriesChange = [](TSchedulerEvent&) { return ConfirmSeriesChange(); };
    FStorage->Reminders().OnAlertReminder = [this](TSchedulerEvent& Event, bool& Handled) {
        SchedulerReminderAlert(Event, Handled);
    };
    FStorage->Reminders().OnOpenEvent = [this](TSchedulerEvent& Event) { SchedulerReminderOpenEvent(Event); };
    FStorage->Resources().OnGetResourceImageIndex = [this](const TSchedulerResource& Resource) {
        return ResourceImageIndex(Resource.ResourceID);
    };
    // Loading on demand: the store calls this when a range it does not hold is wanted, with
    // Overlays telling appointments (false) from the task overlay (true).
    FStorage->OnLoadRange = [this](TDateTime From, TDateTime To, bool Overlays) { loadRange(From, To, Overlays); };
}

TCalendarData::~TCalendarData()
{
    // Clears the pointer only when it still names this slice, so destroying a slice that was
    // already replaced leaves the new one reachable through CalendarData.
    if (installedSlice == this)
        installedSlice = nullptr;
}

// Takes the rights and the user anew at each call, so a change of user counts from the next
// question on. The resource filter and the reminder filter both judge by this copy.
TCalendarViewer TCalendarData::Viewer() const
{
    TCalendarViewer viewer;
    viewer.SignedIn = FModule.SignedIn();
    viewer.CalendarRight = FModule.HasPermission(prCalendar);
    viewer.AdministratorOrManager = FModule.CurrentUser.IsAdministrator || FModule.CurrentUser.IsManager;
    viewer.ResourceID = FModule.CurrentUser.ResourceID;
    viewer.TimeBlockLinks = FModule.CurrentUser.TimeBlockLinks;
    return viewer;
}

// ---- Resources.

void TCalendarData::LoadSchedulerResources()
{
    // Rebuilds two lists side by side: the store's resources, which the views show, and
    // FModule.CalendarResources, which also holds images, notes and working times. Both are
    // emptied before the connection is tested, so without a database both stay empty.
    TSchedulerResources& resources = FStorage->Resources();
    resources.BeginUpdate();
    // Closes the update bracket on each way out of the method, the early returns included.
    struct TEnd {
        TSchedulerResources& Resources;
        ~TEnd() { Resources.EndUpdate(); }
    } end{resources};
    resources.Clear();
    FModule.CalendarResources.clear();
    if (!FModule.Connected())
        return;
    TVelmDB& db = *FModule.Zentv;
    TVelmDBQuery query(&db);
    query.GetSQL()->SetText("SELECT * FROM Resources where Resources." + db.OpenQuote() + "Visible" + db.CloseQuote()
                            + "=TRUE ORDER BY Caption; ");
    // Cleared before opening, so that a message found afterwards belongs to this query and not to
    // an earlier one.
    db.LastError.clear();
    query.Open();
    // A server's query is never "active"; its failure leaves a message.
    if (!query.GetActive() && !db.LastError.empty())
        return;
    const TCalendarViewer viewer = Viewer();
    for (query.First(); !query.GetEof(); query.Next()) {
        const QString resourceId = query.GetAsWideString("ResourceID");
        // A resource the viewer may not see gets into neither list, so FindResourceData does not
        // know it either.
        if (!ResourceVisibleTo(viewer, resourceId))
            continue;
        Tdm::TdvResData data;
        data.id = query.GetAsInteger("id");
        data.ResourceID = resourceId;
        data.Caption = query.GetAsWideString("Caption");
        data.Notes = memo(query, "Notes");
        data.TitleColor = query.GetAsInteger("TitleColor");
        data.Color = query.GetAsInteger("Color");
        data.ImageIndex = query.GetAsInteger("ImageIndex");
        data.Visible = query.GetAsBoolean("Visible");
        // The index the entry is about to take. Skipped rows leave no gap: with the second of
        // three resources hidden, the other two get positions 0 and 1.
        data.Position = static_cast<int>(FModule.CalendarResources.size());
        for (int day = 0; day < 7; ++day) {
            const std::string prefix = kWeekdays[day];
            data.IsWorkDay[static_cast<size_t>(day)] = query.GetAsBoolean(prefix + "_IsWorkDay");
            data.DayBegins[static_cast<size_t>(day)] = query.GetAsDateTime(prefix + "_DayBegins");
            data.DayEnds[static_cast<size_t>(day)] = query.GetAsDateTime(prefix + "_DayEnds");
        }
        FModule.CalendarResources.push_back(data);
        resources.Add(data.Caption, data.ResourceID, data.Visible, data.Color);
    }
    query.Close();
    // Called after both lists are complete, since the working times come from the module's list.
    // The early returns above skip it.
    if (ApplyResourceWorkTimes)
        ApplyResourceWorkTimes();
}

int TCalendarData::ResourceImageIndex(const QString& ResourceID) const
{
    // Image 1 stands in for a resource that is not in the module's list.
    const Tdm::TdvResData* data = FModule.FindResourceData(ResourceID);
    return data ? data->ImageIndex : 1;
}

// ---- Appointments.

namespace {

// A date-time column's value as GetAsDateTime gives it. A local date-time
// field's value is its milliseconds: read straight into a number, without
// the byte copy the field's own getter makes for every value.
TDateTime dateOf(const TVelmDBQuery& Query, const TVelmDBQuery::TColumn& Column)
{
    // The quick path copies eight bytes straight into a double, so it needs a local field of
    // exactly that size and the date-time type. A server column without a field object, or a field
    // of another kind, goes through the general getter.
    if (Column.Field == nullptr || Column.Field->DataType() != ftDateTime || Column.Field->DataSize() != 8)
        return Query.GetAsDateTime(Column);
    double msecs = 0;
    // A field without a value gives 0, which the loaders treat like every date up to 1.0: as not
    // set.
    if (!Column.Field->GetData(&msecs))
        return 0;
    return TimeStampToDateTime(MSecsToTimeStamp(msecs));
}

}  // namespace

// For a single row. It looks up all columns by name for this one call, so a loop should keep one
// TAppointmentReader instead, as postAppointmentsOf does.
void AppointmentEventValues(const TVelmDBQuery& Query, TSchedulerEventData& Data)
{
    TAppointmentReader(Query).Read(Data);
}

// Finds each column once, so that a table of thousands of rows is read by handle and not by name.
// The names have to be among the columns the query selects; a column added here must be added to
// kAppointmentSelect too.
struct TAppointmentReader::TColumns {
    explicit TColumns(const TVelmDBQuery& Query) : Query(Query) {}
    // Has to stand before the columns: members are initialised in the order of their declaration,
    // and each column's initialiser calls this query.
    const TVelmDBQuery& Query;
    using TColumn = TVelmDBQuery::TColumn;
    TColumn StartDate = Query.ColumnByName("StartDate"), EndDate = Query.ColumnByName("EndDate"),
            RecurrenceInfo = Query.ColumnByName("RecurrenceInfo"), ParentID = Query.ColumnByName("ParentID"),
            RecurrenceIdNum = Query.ColumnByName("RecurrenceIdNum"), Subject = Query.ColumnByName("Subject"),
            Location = Query.ColumnByName("Location"), EventType = Query.ColumnByName("EventType"),
            State = Query.ColumnByName("State"), ResourceID = Query.ColumnByName("ResourceID"),
            BackColor = Query.ColumnByName("BackColor"), ReminderDate = Query.ColumnByName("ReminderDate"),
            AlarmLeadIndex = Query.ColumnByName("AlarmLeadIndex"), Options = Query.ColumnByName("Options"),
            Notes = Query.ColumnByName("Notes"), Id = Query.ColumnByName("id"),
            GenericType = Query.ColumnByName("GenericType"), GenericCategory = Query.ColumnByName("GenericCategory"),
            Contact = Query.ColumnByName("Contact"), FontColor = Query.ColumnByName("FontColor"),
            FontStyle = Query.ColumnByName("FontStyle"), CreatedOn = Query.ColumnByName("CreatedOn"),
            Flag1 = Query.ColumnByName("flag1"), AlarmFileName = Query.ColumnByName("AlarmFileName"),
            Attachments = Query.ColumnByName("Attachments"), EventID = Query.ColumnByName("EventID");

    // The texts of the row read before: an equal value shares its
    // characters, so that the rows of one resource or place hold them once.
    mutable QString LastLocation, LastResourceID, LastContact, LastFontStyle, LastAlarmFile;
    // Compares with the one value read before, no further back. Places A, A, B, A end as three
    // buffers: the second A returns Last and shares the first one's characters, while the fourth
    // row starts a new one.
    static QString shared(QString Value, QString& Last)
    {
        if (Value == Last)
            return Last;
        Last = Value;
        return Value;
    }

    QString memo(const TColumn& Column) const
    {
        try {
            return Query.GetWideMemo(Column);
        } catch (const std::exception&) {
            return Query.GetAsWideString(Column);
        }
    }
    // Gives the raw bytes of a BLOB, empty when the value is NULL or no stream is to be had; Read
    // passes them on to the recurrence decoder.
    QByteArray blob(const TColumn& Column) const
    {
        // A NULL BLOB of the local engine reads empty without a stream.
        if (Column.Field != nullptr && Column.Field->IsNull())
            return {};
        const std::unique_ptr<TStream> stream = Query.CreateBlobStream(Column, TBlobStreamMode::bmRead);
        if (!stream)
            return {};
        const std::vector<uint8_t> bytes = stream->ReadAll();
        return QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size()));
    }
};

// The columns are looked up here, so the callers make the reader after the query has been opened.
// It keeps a reference to the query, which must outlive it.
TAppointmentReader::TAppointmentReader(const TVelmDBQuery& Query)
    : FQuery(Query), FColumns(std::make_unique<TColumns>(Query))
{
}

// Defined here and not in the class, because destroying the unique_ptr needs the complete
// TColumns.
TAppointmentReader::~TAppointmentReader() = default;

// Copies the current row into Data without moving the query. Its fields mirror those of
// writeAppointment, so a change to how one side stores a value needs the same change on the other.
void TAppointmentReader::Read(TSchedulerEventData& Data) const
{
    const TColumns& c = *FColumns;
    const TVelmDBQuery& query = FQuery;
    Data.Start = dateOf(query, c.StartDate);
    Data.Finish = dateOf(query, c.EndDate);
    // Decoding takes the start date, so Data.Start has to be filled before this line.
    Data.Recurrence = TRecurrenceInfo::Decode(c.blob(c.RecurrenceInfo), Data.Start);
    Data.ParentID = query.GetAsInteger(c.ParentID);
    Data.RecurrenceIndex = query.GetAsInteger(c.RecurrenceIdNum);
    Data.Caption = query.GetAsWideString(c.Subject);
    Data.Location = c.shared(query.GetAsWideString(c.Location), c.LastLocation);
    Data.EventType = query.GetAsInteger(c.EventType);
    Data.State = query.GetAsInteger(c.State);
    Data.ResourceID = c.shared(query.GetAsWideString(c.ResourceID), c.LastResourceID);
    // The colour is kept in a floating-point column. Rounding, not cutting, brings back the whole
    // number when the stored value lies a little below it: 254.9999 gives 255.
    Data.LabelColor = static_cast<int>(std::llround(query.GetAsFloat(c.BackColor)));
    Data.ReminderDate = dateOf(query, c.ReminderDate);
    Data.ReminderMinutesBeforeStart = query.GetAsInteger(c.AlarmLeadIndex);
    // Keeps three option bits and drops the rest; writeAppointment applies the same mask on the
    // way back.
    Data.Options = query.GetAsInteger(c.Options) & (eoAllDay | eoEnabled | eoReminder);
    Data.Message = c.memo(c.Notes);
    TSchedulerEventExtension& extension = Data.Extension;
    // The row's id becomes the event's item id. The handlers use it to find the row again, and
    // treat an event without a positive id as one that has no row.
    extension.ItemId = query.GetAsInteger(c.Id);
    extension.ItemKind = ekAppointment;
    extension.Type = query.GetAsInteger(c.GenericType);
    extension.Category = query.GetAsInteger(c.GenericCategory);
    extension.Contact = c.shared(query.GetAsWideString(c.Contact), c.LastContact);
    extension.FontColor = query.GetAsInteger(c.FontColor);
    extension.FontStyle = c.shared(query.GetAsWideString(c.FontStyle), c.LastFontStyle);
    extension.CreatedOn = dateOf(query, c.CreatedOn);
    extension.Flag = query.GetAsInteger(c.Flag1);
    extension.AlarmFile = c.shared(query.GetAsWideString(c.AlarmFileName), c.LastAlarmFile);
    extension.Attachments = c.memo(c.Attachments);
    extension.EventId = query.GetAsWideString(c.EventID);
}

namespace {

// The columns TAppointmentReader reads, of every row the loader reads whole.
const char* const kAppointmentSelect =
    "SELECT id, StartDate, EndDate, RecurrenceInfo, ParentID, RecurrenceIdNum, Subject, Location, EventType, State, "
    "ResourceID, BackColor, ReminderDate, AlarmLeadIndex, Options, Notes, GenericType, GenericCategory, Contact, "
    "FontColor, FontStyle, CreatedOn, flag1, AlarmFileName, Attachments, EventID FROM DayViewEvents";

// Ids read in one statement of a run apart by at most this much (the rows
// between are read and passed over).
constexpr int kIdRunGap = 64;

// The sorted ids cut into runs [first, last] for "id >= first AND id <= last".
std::vector<std::pair<int, int>> idRuns(const std::vector<int>& Ids)
{
    // Ids must come sorted ascending. Each is compared with the last id of the run, not the first,
    // so a run may grow long. For 1, 5, 60, 200 the gaps are 4, 55 and 140, which gives [1, 60]
    // and [200, 200]. No ids give no runs.
    std::vector<std::pair<int, int>> runs;
    for (const int id : Ids) {
        if (!runs.empty() && id - runs.back().second <= kIdRunGap)
            runs.back().second = id;
        else
            runs.emplace_back(id, id);
    }
    return runs;
}

// Opens Query; the failure's text, null when it opened.
QString openQuery(TVelmDB& Db, TVelmDBQuery& Query)
{
    // Brings two kinds of failure to one result: an engine that raises, and one that stays silent
    // and leaves a message in LastError. An inactive query with no message counts as opened.
    // Callers test the result with isNull.
    try {
        Db.LastError.clear();
        Query.Open();
        if (!Query.GetActive() && !Db.LastError.empty())
            return QString::fromStdString(Db.LastError);
    } catch (const std::exception& error) {
        return QString::fromLocal8Bit(error.what());
    }
    return {};
}

// A NULL reads as 0 through the getters; the key read tells it apart.
bool isNull(const TVelmDBQuery::TColumn& Column)
{
    // A column without a field object is reported as not null; there the value its getter returns
    // decides.
    return Column.Field != nullptr && Column.Field->IsNull();
}

}  // namespace

void TCalendarData::loadFailed(const QString& What, const QString& Failure)
{
    // A view's question may come in the middle of a paint: the message waits
    // for the event loop.
    const QString text = QStringLiteral("The %1 could not be read from the database:\n").arg(What) + Failure;
    // The text is captured by value, since the lambda runs after this method has returned. With
    // qApp as its context the call is dropped once the application object is gone.
    QTimer::singleShot(0, qApp, [text] { DynaMessOK(mkError, text); });
}

// Posts the rows of an open query into the store. Wanted is null when every row is meant;
// otherwise it filters out the rows lying between the ids of a run. The result is false once the
// cap is reached, which tells readRowsById to stop reading.
bool TCalendarData::postAppointmentsOf(TVelmDBQuery& Query, const std::unordered_set<int>* Wanted)
{
    const TVelmDBReadBatch batch(Query);
    const TAppointmentReader reader(Query);
    const TVelmDBQuery::TColumn idColumn = Query.ColumnByName("id");
    for (Query.First(); !Query.GetEof(); Query.Next()) {
        const int id = Query.GetAsInteger(idColumn);
        // Ranges may overlap and reminders may lie inside them, so ids already held are passed
        // over; otherwise an appointment would show twice.
        if ((Wanted && Wanted->count(id) == 0) || FLoadedAppointments.count(id) > 0)
            continue;
        // Tested before the row is added, so exactly AppointmentCap appointments fit: with a cap
        // of 1000 the 1001st new row sets FCapped and ends the read. The set also counts
        // appointments the user has added since the last load.
        if (static_cast<int>(FLoadedAppointments.size()) >= AppointmentCap) {
            FCapped = true;
            return false;
        }
        FLoadedAppointments.insert(id);
        auto event = FStorage->CreateEvent();
        reader.Read(event->NewData());
        // Ownership passes to the store with the move; from here on the event is reached through
        // the pointer PostEvent returns.
        TSchedulerEvent* posted = FStorage->PostEvent(std::move(event));
        FStorage->SetStorageId(posted, posted->ItemId());
    }
    return true;
}

// Shared by appointments and tasks: turns a loose list of ids into a few range statements. With
// row 7 loaded, the ids 9, 7, 3, 9 become 3 and 9, one run [3, 9] is read, and Post passes over
// the rows between. Post gets the open query and returns false to end the work early.
void TCalendarData::readRowsById(std::vector<int> Ids, const std::unordered_set<int>& Loaded, const std::string& Sql,
                                 const QString& What,
                                 const std::function<bool(TVelmDBQuery&, const std::unordered_set<int>&)>& Post)
{
    // Sorting comes first because both std::unique and idRuns rely on the order.
    std::sort(Ids.begin(), Ids.end());
    Ids.erase(std::unique(Ids.begin(), Ids.end()), Ids.end());
    Ids.erase(std::remove_if(Ids.begin(), Ids.end(), [&Loaded](int Id) { return Loaded.count(Id) > 0; }), Ids.end());
    if (Ids.empty())
        return;
    // A set of the ids really asked for, since a run also returns the rows lying in its gaps.
    const std::unordered_set<int> wanted(Ids.begin(), Ids.end());
    TVelmDB& db = *FModule.Zentv;
    TVelmDBQuery query(&db);
    query.SetReadInPlace(true);
    for (const auto& [first, last] : idRuns(Ids)) {
        query.GetSQL()->SetText(Sql + " WHERE ( id >= :First ) AND ( id <= :Last ) ");
        query.ParamByName("First").SetAsInteger(first);
        query.ParamByName("Last").SetAsInteger(last);
        if (const QString failure = openQuery(db, query); !failure.isNull()) {
            // One failed run ends the rest, so the user sees one message and not one for each run.
            // Rows of earlier runs stay in the store.
            loadFailed(What, failure);
            return;
        }
        const bool more = Post(query, wanted);
        // The answer is kept while the query is closed, so that it is closed both before the next
        // run's statement is set and when the cap ends the loop.
        query.Close();
        if (!more)
            return;
    }
}

void TCalendarData::loadAppointmentRows(std::vector<int> Ids)
{
    // Loaded ids are filtered out once before the reading starts; postAppointmentsOf tests them
    // again, row by row, while it adds to the same set.
    readRowsById(std::move(Ids), FLoadedAppointments, kAppointmentSelect, QStringLiteral("appointments"),
                 [this](TVelmDBQuery& Query, const std::unordered_set<int>& Wanted) {
                     return postAppointmentsOf(Query, &Wanted);
                 });
}

void TCalendarData::loadAllAppointments()
{
    TVelmDB& db = *FModule.Zentv;
    TVelmDBQuery query(&db);
    // Every row is read once, in order, and the walk writes nothing: a copy
    // of the whole table first would double the work.
    query.SetReadInPlace(true);
    query.GetSQL()->SetText(std::string(kAppointmentSelect) + "; ");
    // Reset for each whole read. LoadAppointmentsIntoScheduler looks at it afterwards, because the
    // failure happens inside the store's callback and cannot be returned to it.
    FSignInFailed = false;
    if (const QString failure = openQuery(db, query); !failure.isNull()) {
        // The whole read of a sign-in fails as its key read would.
        if (FSignInRead) {
            FSignInFailed = true;
            signInReadFailed(failure);
        } else
            loadFailed(QStringLiteral("appointments"), failure);
        return;
    }
    // No wanted set: each row is taken, up to the cap.
    postAppointmentsOf(query, nullptr);
    query.Close();
}

// Offers the repair action when it exists and is enabled, otherwise shows the failure. It speaks
// at once, unlike loadFailed, which waits for the event loop.
void TCalendarData::signInReadFailed(const QString& Failure)
{
    // Without a sender the repair explains why it is offered.
    if (QAction* repair = FModule.Action(QStringLiteral("actRepairDatabase")); repair && repair->isEnabled())
        FModule.actRepairDatabaseExecute(nullptr);
    else
        DynaMessOK(mkError, QStringLiteral("The appointments could not be read from the database:\n") + Failure);
}

// Reads a few short columns of every appointment, so that later ranges can be answered without
// searching the table. Rows belonging to a series go into Always for immediate loading, the others
// into FAppointmentKeys. False means that the read failed and the user has been told.
bool TCalendarData::readAppointmentKeys(std::vector<int>& Always)
{
    FAppointmentKeys.clear();
    TVelmDB& db = *FModule.Zentv;
    TVelmDBQuery query(&db);
    query.SetReadInPlace(true);
    query.GetSQL()->SetText("SELECT id, StartDate, EndDate, EventType, Options, ReminderDate FROM DayViewEvents; ");
    if (const QString failure = openQuery(db, query); !failure.isNull()) {
        signInReadFailed(failure);
        return false;
    }
    {
        // The block around this ends the batch before the query is closed.
        const TVelmDBReadBatch batch(query);
        const TVelmDBQuery::TColumn id = query.ColumnByName("id"), start = query.ColumnByName("StartDate"),
                                    finish = query.ColumnByName("EndDate"), type = query.ColumnByName("EventType"),
                                    options = query.ColumnByName("Options"),
                                    reminder = query.ColumnByName("ReminderDate");
        for (query.First(); !query.GetEof(); query.Next()) {
            TRowKey key;
            key.Id = query.GetAsInteger(id);
            // Patterns and the rows of their occurrences are always held: a
            // series shows in every range, and its rows decide which.
            if (query.GetAsInteger(type) != etNone) {
                Always.push_back(key.Id);
                continue;
            }
            key.Start = dateOf(query, start);
            key.Finish = dateOf(query, finish);
            const bool remind = !isNull(options) && (query.GetAsInteger(options) & eoReminder) != 0;
            // NaN marks a row without a reminder. A 0 would not do: it is below every limit and
            // would pass for a reminder long overdue.
            key.Reminder = remind ? dateOf(query, reminder) : std::nan("");
            FAppointmentKeys.push_back(key);
        }
    }
    query.Close();
    return true;
}

void TCalendarData::loadDueReminders(TDateTime Until)
{
    // Every reminder due by Until (those long overdue too) is in the store,
    // so that the reminders' check sees it without a view asking for its day.
    std::vector<int> ids;
    for (const TRowKey& key : FAppointmentKeys)
        if (!std::isnan(key.Reminder) && key.Reminder <= Until)
            ids.push_back(key.Id);
    // Remembers how far reminders are covered; ReminderTimerTimer compares the clock with it to
    // see when the next ones must be read.
    FRemindersTo = Until;
    loadAppointmentRows(std::move(ids));
}

QString TCalendarData::readTaskKeys()
{
    FTaskKeys.clear();
    // Set before the query runs. After a failure the empty key list stands, so the views' next
    // ranges do not repeat the same message; loading the overlay afresh resets it.
    FTaskKeysRead = true;
    const TAppOptions& options = FModule.Options;
    // One walk over the rows in place, the overlay's conditions tested here:
    // a WHERE would have the engine read every row twice.
    const bool withoutDueDate = options.OverlayTasksWithNoDueDate;
    const bool openOnly = options.OverlayTasksOnCalendarType == 2;
    TVelmDBQuery query(FModule.Zentv.get());
    query.SetReadInPlace(true);
    query.GetSQL()->SetText("SELECT id, StartDate, DueDate, ResourceID, flag1, Done FROM TaskEvents");
    if (const QString failure = openQuery(*FModule.Zentv, query); !failure.isNull())
        return failure;
    const QString ownResource = FModule.CurrentUser.ResourceID;
    const bool administrator = FModule.CurrentUser.IsAdministrator;
    const bool flagFilter = FModule.DatabaseState.TaskFlagCalendarOverlayActive;
    {
        const TVelmDBReadBatch batch(query);
        const TVelmDBQuery::TColumn id = query.ColumnByName("id"), start = query.ColumnByName("StartDate"),
                                    due = query.ColumnByName("DueDate"), resource = query.ColumnByName("ResourceID"),
                                    flag = query.ColumnByName("flag1"), done = query.ColumnByName("Done");
        for (query.First(); !query.GetEof(); query.Next()) {
            // As "DueDate >= 1" and "Done = FALSE" would: a NULL passes neither.
            if (!withoutDueDate && !(query.GetAsDateTime(due) >= 1.0))
                continue;
            if (openOnly && (isNull(done) || query.GetAsBoolean("Done")))
                continue;
            // Anyone but an administrator gets the tasks of their own resource and no others, and
            // this test is where that is decided for the overlay.
            if (!administrator && query.GetAsWideString(resource) != ownResource)
                continue;
            // With the flag filter on, a task is kept only when its flag is in the module's
            // overlay list.
            if (flagFilter && FModule.IndexOfCalendarTaskOverlay(query.GetAsInteger(flag)) == -1)
                continue;
            TRowKey key;
            key.Start = query.GetAsDateTime(start);
            // A task without a start date has no place on the calendar and gets no key.
            if (key.Start <= 1.0)
                continue;
            key.Id = query.GetAsInteger(id);
            // The span TaskEventValues gives the event.
            const TDateTime dueDate = query.GetAsDateTime(due);
            // Has to agree with TaskEventValues, or a range would miss a task that belongs in it.
            // Without a due date, a start of 45000.6 ends at 45001. A due date of 45002.0 covers
            // its whole day and ends at 45003, while 45002.5 has a time and ends right there.
            if (dueDate <= 1.0)
                key.Finish = std::floor(key.Start) + 1;
            else
                key.Finish = HasTimeOfDay(dueDate) ? dueDate : dueDate + 1;
            key.Reminder = std::nan("");
            FTaskKeys.push_back(key);
        }
    }
    query.Close();
    return {};
}

// Works like postAppointmentsOf but knows no cap, so the callback in loadTaskRows can answer true
// each time.
void TCalendarData::postTasksOf(TVelmDBQuery& Query, const std::unordered_set<int>& Wanted)
{
    const TVelmDBReadBatch batch(Query);
    const TVelmDBQuery::TColumn idColumn = Query.ColumnByName("id");
    for (Query.First(); !Query.GetEof(); Query.Next()) {
        const int id = Query.GetAsInteger(idColumn);
        if (Wanted.count(id) == 0 || FLoadedTasks.count(id) > 0)
            continue;
        FLoadedTasks.insert(id);
        auto event = FStorage->CreateEvent();
        TaskEventValues(Query, event->NewData());
        FStorage->PostEvent(std::move(event));
    }
}

// TaskEventValues reads its columns by name, so a column added there has to be added to this
// statement as well.
void TCalendarData::loadTaskRows(std::vector<int> Ids)
{
    // The columns the overlay's events take (TaskEventValues).
    readRowsById(std::move(Ids), FLoadedTasks,
                 "SELECT id, FolderId, Subject, StartDate, DueDate, ResourceID, BackColor, GenericType, GenericCategory, "
                 "FontColor, FontStyle, CreatedOn, flag1, Status, Priority, PercentComplete, CompletedDate, Done "
                 "FROM TaskEvents",
                 QStringLiteral("tasks"), [this](TVelmDBQuery& Query, const std::unordered_set<int>& Wanted) {
                     postTasksOf(Query, Wanted);
                     return true;
                 });
}

// Answers the store's request for a range. Appointments are chosen from FAppointmentKeys, or read
// whole when everything is wanted; with Overlays set, tasks are chosen from FTaskKeys instead.
// Asking for a range twice costs little, since rows already held are not read again.
void TCalendarData::loadRange(TDateTime From, TDateTime To, bool Overlays)
{
    if (!FModule.Connected())
        return;
    // The store asks for everything by giving limits of plus and minus kAllTime.
    const bool all = From <= -TSchedulerStorage::kAllTime && To >= TSchedulerStorage::kAllTime;
    const bool loading = SchedulerLoading;
    const bool capped = FCapped;
    SchedulerLoading = true;
    // Puts the flag back as it was instead of clearing it: this method also runs inside
    // LoadAppointmentsIntoScheduler, whose own loading must go on afterwards.
    struct TEnd {
        bool& Flag;
        bool Was;
        ~TEnd() { Flag = Was; }
    } end{SchedulerLoading, loading};
    std::unique_ptr<TLoadProgress> progress;
    if (all && !Overlays)
        progress = std::make_unique<TLoadProgress>(LoadingWindow ? LoadingWindow() : nullptr,
                                                   QStringLiteral("calendar"));
    const auto inRange = [&](const TRowKey& Key) { return all || SpanOverlaps(Key.Start, Key.Finish, From, To); };
    try {
        if (Overlays) {
            // Below.
        } else if (all) {
            loadAllAppointments();
        } else {
            std::vector<int> ids;
            for (const TRowKey& key : FAppointmentKeys)
                if (inRange(key))
                    ids.push_back(key.Id);
            loadAppointmentRows(std::move(ids));
        }
        // FTasksWanted stays false until LoadTasksIntoScheduler has seen the overlay option, so
        // ranges asked for before that bring no tasks.
        if (Overlays && FTasksWanted && FModule.HasPermission(prTasks)) {
            // The keys are read when the first overlay range needs them, so a calendar that shows
            // no overlay does not pay for the walk over the tasks.
            if (!FTaskKeysRead)
                if (const QString failure = readTaskKeys(); !failure.isNull())
                    loadFailed(QStringLiteral("tasks"), failure);
            std::vector<int> ids;
            for (const TRowKey& key : FTaskKeys)
                if (inRange(key))
                    ids.push_back(key.Id);
            loadTaskRows(std::move(ids));
        }
    } catch (const std::exception& error) {
        loadFailed(QStringLiteral("calendar items"), QString::fromLocal8Bit(error.what()));
    }
    // Told when this call was the one that reached the cap and no outer load is running;
    // LoadAppointmentsIntoScheduler gives the message itself at its end.
    if (FCapped && !capped && !loading && SetStatusText)
        SetStatusText(QString::fromLatin1(kAppointmentCapMessage));
}

// Empties the store and loads again what the views had in use. The ranges have to be copied before
// the clearing, since they describe what the old contents covered.
void TCalendarData::LoadAppointmentsIntoScheduler()
{
    if (SchedulerLoading || !FModule.Connected())
        return;
    // The ranges the views have asked for are loaded again.
    const std::vector<std::pair<TDateTime, TDateTime>> ranges = FStorage->LoadedRanges(),
                                                       overlayRanges = FStorage->LoadedRanges(true);
    const bool all = FStorage->AllLoaded();
    TLoadingScope scope(*FStorage, SchedulerLoading);
    TLoadProgress load(LoadingWindow ? LoadingWindow() : nullptr, QStringLiteral("appointments"));
    // Set here as well as at the end: a load that fails returns early, and the automatic refresh
    // then waits a full interval before it tries again.
    LastCalendarRefresh = Now();
    FStorage->Clear();
    FLoadedAppointments.clear();
    // The task overlay went with the rest; LoadTasksIntoScheduler brings it back.
    FLoadedTasks.clear();
    FTaskKeys.clear();
    FTaskKeysRead = false;
    // While this is false, the overlay ranges asked for further down read no tasks.
    FTasksWanted = false;
    FCapped = false;
    FStorage->SetStartOfWeek(FModule.Options.dnStartOfWeek);
    FAppointmentKeys.clear();
    if (all) {
        // Every row is read whole: the series, the due reminders and every
        // range are among them, and no key is needed to find them.
        FRemindersTo = Now() + 1;
        FSignInFailed = false;
        // Makes loadAllAppointments report a failure through signInReadFailed and leave its mark
        // in FSignInFailed, which is tested right after the call.
        FSignInRead = true;
        // Comes back to this object through OnLoadRange: loadRange sees the widest limits and
        // calls loadAllAppointments.
        FStorage->EnsureAllLoaded();
        FSignInRead = false;
        if (FSignInFailed) {
            scope.End();
            return;
        }
    } else {
        std::vector<int> always;
        if (!readAppointmentKeys(always)) {
            scope.End();
            return;
        }
        // Series first, then the reminders of the next day, then the ranges. Where they overlap
        // nothing is read twice, but under the cap the earlier steps get their rows first.
        loadAppointmentRows(std::move(always));
        loadDueReminders(Now() + 1);
        for (const auto& [from, to] : ranges)
            FStorage->EnsureExactRange(from, to);
        // The overlays' ranges are kept for LoadTasksIntoScheduler.
        for (const auto& [from, to] : overlayRanges)
            FStorage->EnsureExactRange(from, to, true);
    }
    LastCalendarRefresh = Now();
    // Ended before the reminders are checked, so that a change an alert makes to an event is
    // written back and not mistaken for loading.
    scope.End();
    if (FCapped && SetStatusText)
        SetStatusText(QString::fromLatin1(kAppointmentCapMessage));
    FStorage->Reminders().SetActive(!FModule.Options.DoNotDisturb);
    FStorage->Reminders().Check(Now());
}

// Deletes from the end, because each deletion moves the later events down by one index. The caller
// must hold a TLoadingScope: without the flag the delete handler would remove the tasks' rows from
// the database too.
void TCalendarData::removeKind(int Kind)
{
    for (int i = FStorage->EventCount() - 1; i >= 0; --i)
        if (FStorage->Event(i)->ItemKind() == Kind)
            FStorage->DeleteEvent(FStorage->Event(i));
}

// Opens an overlay's query under the same rule as openQuery, but tells the user at once. The
// caller then returns with that kind already removed, so its old events do not linger.
bool TCalendarData::openOverlay(TVelmDBQuery& Query, const QString& What)
{
    TVelmDB& db = *FModule.Zentv;
    QString failure;
    try {
        db.LastError.clear();
        Query.Open();
        if (!Query.GetActive() && !db.LastError.empty())
            failure = QString::fromStdString(db.LastError);
    } catch (const std::exception& error) {
        failure = QString::fromLocal8Bit(error.what());
    }
    if (failure.isNull())
        return true;
    // The other kinds still load; the user learns why these are missing.
    DynaMessOK(mkError, QStringLiteral("The %1 could not be read from the database:\n").arg(What) + failure);
    return false;
}

void TCalendarData::LoadTasksIntoScheduler()
{
    if (SchedulerLoading || !FModule.Connected() || !FModule.HasPermission(prTasks))
        return;
    TLoadingScope scope(*FStorage, SchedulerLoading);
    // Done before the option is looked at, so switching the overlay off takes its events away.
    removeKind(ekTask);
    FLoadedTasks.clear();
    FTaskKeys.clear();
    FTaskKeysRead = false;
    FTasksWanted = FModule.Options.OverlayTasksOnCalendar;
    if (!FTasksWanted)
        return;
    // A failure is told here, where no view is being painted.
    if (FStorage->AllLoaded() || !FStorage->LoadedRanges(true).empty())
        if (const QString failure = readTaskKeys(); !failure.isNull()) {
            DynaMessOK(mkError, QStringLiteral("The tasks could not be read from the database:\n") + failure);
            return;
        }
    // Nothing shows the overlay until a view asks for its range; the ranges
    // asked already get their tasks now.
    if (FStorage->AllLoaded())
        loadRange(-TSchedulerStorage::kAllTime, TSchedulerStorage::kAllTime, true);
    else
        for (const auto& [from, to] : FStorage->LoadedRanges(true))
            loadRange(from, to, true);
}

// Fills an event from the current row of a task query. Its start, finish and flags have
// counterparts in readTaskKeys and in the modify handler, which turns the finish back into a due
// date.
void TaskEventValues(const TVelmDBQuery& Query, TSchedulerEventData& Data)
{
    const TDateTime start = Query.GetAsDateTime("StartDate");
    const TDateTime due = Query.GetAsDateTime("DueDate");
    TSchedulerEventExtension& extension = Data.Extension;
    extension.ItemKind = ekTask;
    extension.ItemId = Query.GetAsInteger("id");
    extension.Folder = Query.GetAsInteger("FolderId");
    Data.Caption = Query.GetAsWideString("Subject");
    Data.Location.clear();
    Data.Start = start;
    // A task without a due date shows on its start day (the day after its
    // due date would end it before it starts).
    if (due <= 1.0)
        Data.Finish = std::floor(start) + 1;
    else
        Data.Finish = HasTimeOfDay(due) ? due : due + 1;
    Data.EventType = etNone;
    Data.State = tlsBusy;
    Data.ResourceID = Query.GetAsWideString("ResourceID");
    // A colour of 0 counts as none, and the event takes the theme's window colour.
    const int back = static_cast<int>(std::llround(Query.GetAsFloat("BackColor")));
    Data.LabelColor = back == 0 ? static_cast<int>(ThemePalette.Window) : back;
    // All-day when neither date has a time. A missing due date is 0, which has none, so then the
    // start alone decides.
    Data.SetAllDay(!HasTimeOfDay(start) && !HasTimeOfDay(due));
    Data.SetEnabled(true);
    // Task reminders do not go through the store; LoadTaskReminders and showTaskAlarms handle
    // them.
    Data.SetReminder(false);
    extension.Type = Query.GetAsInteger("GenericType");
    extension.Category = Query.GetAsInteger("GenericCategory");
    extension.FontColor = Query.GetAsInteger("FontColor");
    extension.FontStyle = Query.GetAsWideString("FontStyle");
    extension.CreatedOn = Query.GetAsDateTime("CreatedOn");
    extension.Flag = Query.GetAsInteger("flag1");
    extension.TaskStatus = Query.GetAsWideString("Status");
    extension.TaskPriority = Query.GetAsWideString("Priority");
    // Cut, not rounded, so 99.9 shows as 99 and a task does not look complete too early.
    extension.PercentComplete = static_cast<int>(std::trunc(Query.GetAsFloat("PercentComplete")));
    extension.CompletedDate = Query.GetAsDateTime("CompletedDate");
    extension.Done = Query.GetAsBoolean("Done");
}

// A contact's date as an event of this year: the day it falls on, the age
// or span reached then, and its reminder when Remind says so.
static void contactDateEvent(TSchedulerEventData& Data, const QString& Caption, TDateTime Date, int ContactId,
                             int Folder, int Color, int Flag)
{
    Data.Extension.ItemKind = ekContact;
    Data.Extension.ItemId = ContactId;
    Data.Extension.Folder = Folder;
    Data.Extension.Flag = Flag;
    Data.Caption = Caption;
    const TDateTime day = std::floor(Date);
    // One full day: the finish is the midnight that follows, so day 45000 runs up to 45001.
    Data.Start = day;
    Data.Finish = day + 1;
    Data.EventType = etNone;
    Data.State = tlsBusy;
    // Neither 0 nor the scheduler's default colour is a choice of the user's, so both become the
    // theme's window colour.
    Data.LabelColor = Color == 0 || Color == kSchedulerDefaultColor ? static_cast<int>(ThemePalette.Window) : Color;
    Data.SetAllDay(true);
    Data.SetEnabled(true);
}

void TCalendarData::LoadBirthdaysIntoScheduler()
{
    if (SchedulerLoading || !FModule.Connected() || !FModule.HasPermission(prContacts))
        return;
    TLoadingScope scope(*FStorage, SchedulerLoading);
    // As with tasks, the old events go before the option is tested, so switching the overlay off
    // clears them.
    removeKind(ekContact);
    const TAppOptions& options = FModule.Options;
    if (!options.OverlayBirthdaysOnCalendar)
        return;
    TVelmDBQuery query(FModule.Zentv.get());
    query.GetSQL()->SetText(std::string("SELECT * FROM Contacts ") + "WHERE ( Birthday >= :Birthday1 ) ");
    query.ParamByName("Birthday1").SetAsDateTime(1.0);
    if (!openOverlay(query, QStringLiteral("birthdays")))
        return;
    const TDateTime today = Today();
    const int year = DecodeDate(today).year;
    // A date that cannot be read becomes 0 and so counts as not set. The row's other date and the
    // remaining contacts are still loaded.
    const auto readDate = [&query](const char* Name) -> TDateTime {
        try {
            return query.GetAsDateTime(Name);
        } catch (const std::exception&) {
            return 0;
        }
    };
    for (query.First(); !query.GetEof(); query.Next()) {
        const int id = query.GetAsInteger("id");
        const int folder = query.GetAsInteger("Folder");
        const int color = static_cast<int>(query.GetAsInteger("flag5"));
        const int flag = query.GetAsInteger("flag1");
        const QString fileAs = query.GetAsWideString("FileAs");
        const TDateTime birthday = readDate("Birthday");
        if (birthday > 1.0) {
            // Moves the date into the current year: a birthday on 12 May 1980 becomes 12 May of
            // this year. The original date is still needed below, where PeriodText works out the
            // span between the two.
            const TDateTime day = std::floor(SetDateYear(year, birthday));
            auto event = FStorage->CreateEvent();
            TSchedulerEventData& data = event->NewData();
            contactDateEvent(data, QStringLiteral("Birthday: ") + fileAs, day, id, folder, color, flag);
            data.Location = PeriodText(day, std::floor(birthday));
            if (options.UseBirthdayReminder && day == today) {
                // Day plus time of day: 45000 and a reminder time of 09:00, which is 0.375, give
                // 45000.375. The lead is set to 0 minutes.
                data.ReminderDate = day + TimeOf(options.BirthdayReminderTime);
                data.ReminderMinutesBeforeStart = 0;
                data.SetReminder(true);
            }
            FStorage->PostEvent(std::move(event));
        }
        // Anniversaries follow their own setting as well as the birthdays'.
        const TDateTime anniversary = readDate("Anniversary");
        if (anniversary > 1.0 && options.OverlayAnnivsOnCalendar) {
            const TDateTime day = std::floor(SetDateYear(year, anniversary));
            auto event = FStorage->CreateEvent();
            TSchedulerEventData& data = event->NewData();
            contactDateEvent(data, QStringLiteral("Anniversary: ") + fileAs, day, id, folder, color, flag);
            data.Location = PeriodText(day, std::floor(anniversary));
            if (options.UseAnnivsReminder && day >= today) {
                data.ReminderDate = day + TimeOf(options.AnnivsReminderTime);
                data.ReminderMinutesBeforeStart = 0;
                data.SetReminder(true);
            }
            FStorage->PostEvent(std::move(event));
        }
    }
    query.Close();
}

void TCalendarData::LoadJournalsIntoScheduler()
{
    if (SchedulerLoading || !FModule.Connected() || !FModule.HasPermission(prJournals))
        return;
    TLoadingScope scope(*FStorage, SchedulerLoading);
    removeKind(ekJournal);
    if (!FModule.Options.OverlayJournalsOnCalendar)
        return;
    TVelmDBQuery query(FModule.Zentv.get());
    query.GetSQL()->SetText(
        std::string("SELECT Folders.CreationDate,DiaryProperties.DiaryId, Folders.id, Folders.Name FROM Folders, "
                    "DiaryProperties ")
        + "WHERE (Folders.id=DiaryProperties.DiaryId) and (DiaryProperties.DiaryDate >= :DiaryDate1 ) ");
    // Limits the pages to the last 365 days by their diary date, although the event is placed by
    // the folder's creation date.
    query.ParamByName("DiaryDate1").SetAsDateTime(Today() - 365);
    if (!openOverlay(query, QStringLiteral("journal pages")))
        return;
    for (query.First(); !query.GetEof(); query.Next()) {
        TDateTime created = 0;
        try {
            created = query.GetAsDateTime("CreationDate");
        } catch (const std::exception&) {
            created = 0;
        }
        // Without a usable creation date there is no place for the page on the calendar.
        if (created <= 1.0)
            continue;
        auto event = FStorage->CreateEvent();
        TSchedulerEventData& data = event->NewData();
        data.Extension.ItemKind = ekJournal;
        data.Extension.ItemId = query.GetAsInteger("id");
        data.Caption = query.GetAsWideString("Name");
        data.Start = created;
        data.ReminderDate = std::floor(created);
        data.ReminderMinutesBeforeStart = 15;
        // Journal pages have a moment but no length, so they get 30 minutes: 30 / 1440 of a day,
        // about 0.0208.
        data.Finish = created + 30.0 / (24 * 60);
        data.EventType = etNone;
        data.State = tlsFree;
        data.LabelColor = kSchedulerDefaultColor;
        data.SetAllDay(!HasTimeOfDay(created));
        data.SetEnabled(true);
        data.SetReminder(false);
        FStorage->PostEvent(std::move(event));
    }
    query.Close();
}

// Reloads everything the calendar shows. An exception from one loader skips those after it, but
// the cursor, the flag and the resource layout are put back before the message is shown.
void TCalendarData::RefreshCalendar()
{
    // A second refresh while one runs is refused; autoRefresh sets and tests the same flag.
    if (CalendarRefreshing)
        return;
    const bool keepsStates = FModule.CurrentUser.IsAdministrator || FModule.CurrentUser.IsManager;
    // Saved first because LoadSchedulerResources clears the resources and their layout with them.
    // It is restored once the new ones are in place.
    if (keepsStates)
        SaveSchedulerResourceStates(QStringLiteral("Resources"));
    QString failure;
    {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        TLoadProgress load(LoadingWindow ? LoadingWindow() : nullptr, QStringLiteral("calendar"));
        CalendarRefreshing = true;
        // Runs on the normal and the failing way out. It stands inside the inner block so that the
        // wait cursor is gone before the failure message opens.
        struct TEnd {
            TCalendarData& Data;
            ~TEnd()
            {
                Data.LastCalendarRefresh = Now();
                QApplication::restoreOverrideCursor();
                Data.CalendarRefreshing = false;
            }
        } end{*this};
        try {
            // The order matters: loading the appointments clears the whole store, so an overlay
            // loaded before them would be lost.
            LoadSchedulerResources();
            LoadAppointmentsIntoScheduler();
            LoadTasksIntoScheduler();
            LoadBirthdaysIntoScheduler();
            LoadJournalsIntoScheduler();
            LoadExtraItemsIntoScheduler();
        } catch (const std::exception& error) {
            failure = QString::fromLocal8Bit(error.what());
        }
    }
    if (keepsStates)
        RestoreSchedulerResourceStates(QStringLiteral("Resources"));
    if (!failure.isNull())
        DynaMessOK(mkError, QStringLiteral("The calendar could not be refreshed:\n") + failure);
}

// ---- Resource states.

QString TCalendarData::resourceStateSection() const
{
    // The section is named after the open database, so each database keeps its own layout.
    return FModule.DatabaseStateSectionName(FModule.EngineDatabaseFileName());
}

void TCalendarData::SaveSchedulerResourceStates(const QString& Name)
{
    // Name has to be non-empty for anything to be saved, but it does not choose the section; the
    // database does.
    const QString section = resourceStateSection();
    if (Name.isEmpty() || section.isEmpty())
        return;
    try {
        TvelmRegistry registry(DatabaseStatesFile());
        SaveResourceStates(registry, section, FStorage->Resources());
        registry.UpdateFile();
    } catch (const std::exception& error) {
        // Like the rest of the per-database state, a file that cannot be
        // written loses the layout, never the refresh.
        qWarning("The calendar's resource layout was not saved: %s", error.what());
    }
}

void TCalendarData::RestoreSchedulerResourceStates(const QString& Name)
{
    const QString section = resourceStateSection();
    if (Name.isEmpty() || section.isEmpty())
        return;
    TvelmRegistry registry(DatabaseStatesFile());
    RestoreResourceStates(registry, section, FStorage->Resources());
}

// ---- Write-back.

namespace {

// The DayViewEvents columns an appointment's write sets, each found by name
// once for all the rows written (an import writes thousands).
struct TAppointmentColumns {
    const TVelmDBColumn RecurrenceInfo{"RecurrenceInfo"}, RecurrenceIdNum{"RecurrenceIdNum"}, ParentID{"ParentID"},
        Subject{"Subject"}, Location{"Location"}, StartDate{"StartDate"}, EndDate{"EndDate"},
        EventType{"EventType"}, State{"State"}, ResourceID{"ResourceID"}, BackColor{"BackColor"},
        ReminderDate{"ReminderDate"}, AlarmLeadIndex{"AlarmLeadIndex"}, Options{"Options"}, Reminder{"Reminder"},
        GenericType{"GenericType"}, GenericCategory{"GenericCategory"}, Contact{"Contact"}, FontColor{"FontColor"},
        Flag1{"flag1"}, AlarmFileName{"AlarmFileName"}, Attachments{"Attachments"}, FontStyle{"FontStyle"},
        Notes{"Notes"}, EventID{"EventID"}, CreatedOn{"CreatedOn"}, LastModificationTime{"LastModificationTime"},
        LastIndexTime{"LastIndexTime"};
};

const TAppointmentColumns& appointmentColumns()
{
    // Built at a thread's first write and kept from then on, so later rows use the same column
    // objects.
    thread_local const TAppointmentColumns columns;
    return columns;
}

}  // namespace

// Fills a row that the caller has already put into append or edit mode; it does not post. The
// event id, the creation time and the modification and index times are left to the handlers, which
// know whether the row is new.
void TCalendarData::writeAppointment(TVelmDBTable& Table, const TSchedulerEventData& Data, bool NewRow) const
{
    const TAppointmentColumns& column = appointmentColumns();
    // A new row's memo columns are empty already: an empty text is not
    // written into them (a memo written is a stream of its own).
    const auto memo = [&](const TVelmDBColumn& Column, const QString& Text) {
        // On an existing row an empty text has to be written, or a note the user cleared would
        // stay in the database.
        if (!NewRow || !Text.isEmpty())
            Table.SetWideMemo(Column, Text);
    };
    const TSchedulerEventExtension& extension = Data.Extension;
    writeBlob(Table, column.RecurrenceInfo, Data.Recurrence.Encode());
    Table.SetAsInteger(column.RecurrenceIdNum, Data.RecurrenceIndex);
    Table.SetAsInteger(column.ParentID, Data.ParentID);
    Table.SetAsWideString(column.Subject, Data.Caption);
    Table.SetAsWideString(column.Location, Data.Location);
    Table.SetAsDateTime(column.StartDate, Data.Start);
    Table.SetAsDateTime(column.EndDate, Data.Finish);
    Table.SetAsInteger(column.EventType, Data.EventType);
    Table.SetAsInteger(column.State, Data.State);
    Table.SetAsWideString(column.ResourceID, Data.ResourceID);
    Table.SetAsFloat(column.BackColor, Data.LabelColor);
    Table.SetAsDateTime(column.ReminderDate, Data.ReminderDate);
    Table.SetAsInteger(column.AlarmLeadIndex, Data.ReminderMinutesBeforeStart);
    // The same three bits that TAppointmentReader::Read keeps.
    Table.SetAsInteger(column.Options, Data.Options & (eoAllDay | eoEnabled | eoReminder));
    // The appointment card and other readers take the reminder from this column.
    Table.SetAsBoolean(column.Reminder, Data.Reminder());
    Table.SetAsInteger(column.GenericType, extension.Type);
    Table.SetAsInteger(column.GenericCategory, extension.Category);
    Table.SetAsWideString(column.Contact, extension.Contact);
    Table.SetAsInteger(column.FontColor, extension.FontColor);
    Table.SetAsInteger(column.Flag1, extension.Flag);
    Table.SetAsWideString(column.AlarmFileName, extension.AlarmFile);
    memo(column.Attachments, extension.Attachments);
    Table.SetAsWideString(column.FontStyle, extension.FontStyle);
    memo(column.Notes, Data.Message);
}

// Outside an update bracket the mark is written at once. Inside one it stays pending until the
// store's Changed event: an import of 3000 events in one bracket sets the flag 3000 times and
// writes a single mark.
void TCalendarData::markFullTextChange()
{
    FFullTextMarkPending = true;
    if (!FStorage->Updating())
        flushFullTextMark();
}

void TCalendarData::flushFullTextMark()
{
    if (!FFullTextMarkPending)
        return;
    // Cleared before the call, so a flush that comes while the mark is being written finds nothing
    // left to do.
    FFullTextMarkPending = false;
    FModule.MarkFullTextChange(QStringLiteral("DayViewEvents"), Now());
}

// After a refused write the store shows a change the database does not have. Loading again brings
// both back into agreement.
void TCalendarData::writeFailed(const QString& Message)
{
    DynaMessOK(mkError, Message);
    if (FReloadingAfterFailure)
        return;
    // A further failure during the reload shows its message but starts no second reload, which
    // could otherwise go on without end.
    FReloadingAfterFailure = true;
    LoadAppointmentsIntoScheduler();
    FReloadingAfterFailure = false;
}

// After a locate found no row: whether the server did not answer (the row
// may be there), with its message; False for a local file or a live server.
static bool serverUnreachable(TVelmDB& Db, std::string& Message)
{
    // A locate that finds nothing says nothing about the reason. A message already left by the
    // server settles it; otherwise a small query tests whether the connection still answers.
    // Message is filled only when the result is true.
    if (!Db.LastError.empty()) {
        Message = Db.LastError;
        return true;
    }
    // The probe is meant for a server connection; with another engine a row not found is taken as
    // missing.
    if (Db.Kind() != dbkMySQL)
        return false;
    TVelmDBQuery probe(&Db);
    probe.GetSQL()->SetText("SELECT 1");
    probe.Open();
    if (Db.LastError.empty())
        return false;
    Message = Db.LastError;
    return true;
}

static void postOrThrow(TVelmDBTable& Table, const TVelmDB& Db)
{
    // Turns a refusal into an exception, so that the handlers treat it in the same catch as
    // engines that raise.
    if (!Table.Post()) {
        const std::string message = Db.LastError.empty() ? "The database did not store the change." : Db.LastError;
        throw ECalendarWriteFailed(message);
    }
}

// Stores an event the user has added, then ties the event to its new row. The overlays' kinds are
// not created from the calendar and are passed over.
void TCalendarData::SchedulerDBStorageEventInserted(TSchedulerEvent& Event)
{
    if (SchedulerLoading)
        return;
    // An event whose kind was not set carries -1 and is taken for an appointment.
    const int kind = Event.ItemKind() == -1 ? ekAppointment : Event.ItemKind();
    if (kind != ekAppointment)
        return;
    TVelmDBTable* table = FModule.DayViewEvents.get();
    if (!table || !table->GetActive())
        return;
    const QString guid = NewGuidString();
    const TDateTime now = Now();
    try {
        FModule.Zentv->LastError.clear();
        table->Append();
        writeAppointment(*table, Event.Data(), true);
        const TAppointmentColumns& column = appointmentColumns();
        table->SetAsWideString(column.EventID, guid);
        table->SetAsDateTime(column.CreatedOn, now);
        table->SetAsDateTime(column.LastModificationTime, now);
        table->SetAsDateTime(column.LastIndexTime, 0);
        postOrThrow(*table, *FModule.Zentv);
    } catch (const std::exception& error) {
        // Takes the table out of append mode, so that the half-filled row is not posted by later
        // work on the same table.
        table->Cancel();
        writeFailed(QString::fromLocal8Bit(error.what()));
        return;
    }
    markFullTextChange();
    int id = 0;
    try {
        // The database assigns the id, so it is known only after the post.
        id = static_cast<int>(table->GetLastAutoIncValue("id"));
    } catch (const std::exception&) {
        id = 0;
    }
    // Without an id the event cannot be tied to its row, so the steps that need one are left out.
    if (id <= 0)
        return;
    // Works on a copy, since the event's data is not changed in place; SetExtension puts the whole
    // extension back. From here on later edits find the row through ItemId.
    TSchedulerEventExtension extension = Event.Data().Extension;
    extension.EventId = guid;
    extension.ItemId = id;
    extension.ItemKind = ekAppointment;
    extension.CreatedOn = now;
    FStorage->SetExtension(&Event, extension);
    FStorage->SetStorageId(&Event, id);
    // The store holds the row: a range read later passes it over.
    FLoadedAppointments.insert(id);
    FModule.CurrentAppointmentID = id;
    // In this mode the row's index entry is updated at once. The last argument is false for a new
    // row here and true in the modify handler.
    if (FModule.Options.IndexBuildMode == 1)
        FModule.UpdateFullTextIndex(QStringLiteral("DayViewEvents"), id, false);
}

// Writes a changed appointment or task into its row. Events without an id have no row, and the
// other kinds are not written.
void TCalendarData::SchedulerDBStorageEventModified(TSchedulerEvent& Event)
{
    if (SchedulerLoading)
        return;
    const int id = Event.ItemId();
    if (id <= 0)
        return;
    const TSchedulerEventData& data = Event.Data();
    try {
        FModule.Zentv->LastError.clear();
        if (Event.ItemKind() == ekTask) {
            TVelmDBTable* tasks = FModule.TaskEvents.get();
            if (!tasks || !tasks->GetActive())
                return;
            if (!tasks->Locate("id", TVariant::FromInteger(id))) {
                std::string message;
                if (serverUnreachable(*FModule.Zentv, message))
                    throw ECalendarWriteFailed(message);
                return;
            }
            // A task without a due date keeps none when it is moved.
            const bool hadDueDate = tasks->GetAsDateTime("DueDate") > 1.0;
            tasks->Edit();
            // A task takes just its start, due date and resource from the calendar; its other
            // columns stay as they are.
            tasks->SetAsDateTime("StartDate", data.Start > 1.0 ? data.Start : 0);
            TDateTime due = 0;
            // Undoes the span TaskEventValues gave the event: a finish of 45003.0 becomes a due
            // date of 45002, while 45002.5 keeps its time. Without this step a task would grow by
            // a day with each move.
            if (data.Finish > 1.0 && hadDueDate)
                due = HasTimeOfDay(data.Finish) ? data.Finish : data.Finish - 1;
            tasks->SetAsDateTime("DueDate", due);
            tasks->SetAsWideString("ResourceID", data.ResourceID);
            postOrThrow(*tasks, *FModule.Zentv);
            // Leaves here, so a moved task does not mark the appointments' full-text index as
            // changed.
            return;
        }
        if (Event.ItemKind() != ekAppointment)
            return;
        TVelmDBTable* table = FModule.DayViewEvents.get();
        if (!table || !table->GetActive())
            return;
        if (!table->Locate("id", TVariant::FromInteger(id))) {
            // A row gone is not made again; a server that did not answer is a failure.
            std::string message;
            if (serverUnreachable(*FModule.Zentv, message))
                throw ECalendarWriteFailed(message);
            return;
        }
        table->Edit();
        writeAppointment(*table, data);
        table->SetAsDateTime(appointmentColumns().LastModificationTime, Now());
        table->SetAsDateTime(appointmentColumns().LastIndexTime, 0);
        postOrThrow(*table, *FModule.Zentv);
    } catch (const std::exception& error) {
        // The exception may have come from either table, so both are taken out of edit mode.
        if (FModule.DayViewEvents)
            FModule.DayViewEvents->Cancel();
        if (FModule.TaskEvents)
            FModule.TaskEvents->Cancel();
        writeFailed(QString::fromLocal8Bit(error.what()));
        return;
    }
    markFullTextChange();
    if (FModule.Options.IndexBuildMode == 1)
        FModule.UpdateFullTextIndex(QStringLiteral("DayViewEvents"), id, true);
}

void TCalendarData::SchedulerDBStorageEventDeleted(TSchedulerEvent& Event)
{
    if (SchedulerLoading)
        return;
    const int id = Event.ItemId();
    if (id <= 0)
        return;
    // Contact and journal events have no table here: deleting one from the calendar leaves its
    // record alone.
    TVelmDBTable* table = Event.ItemKind() == ekTask          ? FModule.TaskEvents.get()
                          : Event.ItemKind() == ekAppointment ? FModule.DayViewEvents.get()
                                                              : nullptr;
    if (!table || !table->GetActive())
        return;
    // The item goes with its links, in one transaction.
    FModule.StartTransaction();
    try {
        FModule.Zentv->LastError.clear();
        // The links go first. If they or the row cannot be deleted, the exception rolls both back,
        // and no link is left pointing at a deleted item or lost from one that stays.
        if (!FModule.DeleteItemLinks(Event.ItemKind(), {id}))
            throw ECalendarWriteFailed(FModule.Zentv->LastError);
        // A row not found without an error message counts as already deleted, and the removal of
        // its links is still committed.
        if (!table->LocateAndDelete("id", TVariant::FromInteger(id)) && !FModule.Zentv->LastError.empty())
            throw ECalendarWriteFailed(FModule.Zentv->LastError);
        FModule.CommitTransaction();
    } catch (const std::exception& error) {
        FModule.RollbackTransaction();
        // Loading again puts the event back on the calendar, since its row is still there.
        writeFailed(QString::fromLocal8Bit(error.what()));
    }
}

// ---- Reminders.

bool TCalendarData::tablesReady() const
{
    // All four tables have to be open. The tick may come while a database is being opened or
    // closed, when some of them are not.
    for (TVelmDBTable* table : {FModule.DayViewEvents.get(), FModule.TaskEvents.get(), FModule.Folders.get(),
                                FModule.Contacts.get()})
        if (!table || !table->GetActive())
            return false;
    return true;
}

// One tick of the timer. With "DoNotDisturb" on nothing below runs, not even the automatic
// refresh. The refresh comes before the reminder check, so that the check sees the newly loaded
// appointments.
void TCalendarData::ReminderTimerTimer()
{
    if (!tablesReady() || !FModule.SignedIn() || FModule.Options.DoNotDisturb)
        return;
    playChimes();
    autoRefresh();
    showTaskAlarms();
    // The store's reminders are inactive while "DoNotDisturb" is on.
    FStorage->Reminders().SetActive(true);
    if (FModule.HasPermission(prCalendar)) {
        // The reminders coming due within the day join the store an hour
        // before the ones loaded run out.
        if (Now() + 1.0 / 24 >= FRemindersTo) {
            // Posting rows calls the insert handler, so the flag is raised for the read and then
            // put back as it was.
            const bool loading = SchedulerLoading;
            SchedulerLoading = true;
            // Loaded at 10:00, the reminders reach to 10:00 the next day, and the next read
            // happens at the first tick from 09:00 on.
            loadDueReminders(Now() + 1);
            SchedulerLoading = loading;
        }
        FStorage->Reminders().Check(Now());
    }
}

void TCalendarData::playChimes()
{
    // Read from the options at each tick, so a changed chime setting works without a restart.
    const TAppOptions& o = FModule.Options;
    TChimeSettings settings;
    settings.Hour = o.PlayChime_60;
    settings.Quarter = o.PlayChime_15;
    settings.Half = o.PlayChime_30;
    settings.ThreeQuarters = o.PlayChime_45;
    settings.Custom = o.PlayChime_Custom;
    settings.CustomMinute = o.PlayChime_Custom_intervalmins;
    settings.HourFile = o.PlayChime_60_filename;
    settings.QuarterFile = o.PlayChime_15_filename;
    settings.HalfFile = o.PlayChime_30_filename;
    settings.ThreeQuartersFile = o.PlayChime_45_filename;
    settings.CustomFile = o.PlayChime_Custom_filename;
    // A file that is not there (or no sound) plays nothing.
    for (const QString& file : Chimes.Due(Now(), settings))
        PlaySoundFile(file);
}

// Reloads appointments and overlays when the interval is over. It stays away while an event is
// being edited, since the reload clears the store that event belongs to.
void TCalendarData::autoRefresh()
{
    if (!FModule.HasPermission(prCalendar) || !FModule.Options.AutoRefreshCalendar || CalendarRefreshing || EventEditing)
        return;
    if (!AutoRefreshDue(LastCalendarRefresh, Now(), FModule.Options.AutoRefreshCalendarMins))
        return;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    CalendarRefreshing = true;
    // Counts the next interval from the end of this refresh, so a slow one is not followed at once
    // by another.
    struct TEnd {
        TCalendarData& Data;
        ~TEnd()
        {
            QApplication::restoreOverrideCursor();
            Data.LastCalendarRefresh = Now();
            Data.CalendarRefreshing = false;
        }
    } end{*this};
    auto status = [this](const char* Text) {
        if (SetStatusText)
            SetStatusText(QString::fromLatin1(Text));
    };
    status(kAutoCheckingCalendar);
    status(kAutoCheckingAppointments);
    // First, because it clears the store; the overlays are added after it. Unlike RefreshCalendar,
    // the resources stay as they are.
    LoadAppointmentsIntoScheduler();
    status(kAutoCheckingTasks);
    LoadTasksIntoScheduler();
    status(kAutoCheckingContacts);
    LoadBirthdaysIntoScheduler();
    status(kAutoCheckingJournals);
    LoadJournalsIntoScheduler();
    LoadExtraItemsIntoScheduler();
    if (SetStatusText)
        SetStatusText(QString());
}

void TCalendarData::showTaskAlarms()
{
    TVelmDBTable* appointments = FModule.DayViewEvents.get();
    if (!FModule.HasPermission(prTasks) || !appointments || !appointments->GetActive() || TaskAlarms.Loading
        || TaskAlarms.Scanning || !TaskReminderWindow)
        return;
    // The window is made for the first alarm that falls due.
    const TDateTime now = Now();
    // Asked before the window is fetched, so that a tick with nothing due does not create it.
    if (!TaskAlarms.AnyDue(now))
        return;
    // Fetched before the alarms are taken: when there is no window to show them, they are left for
    // a later tick.
    TTaskReminderSink* window = TaskReminderWindow();
    if (!window)
        return;
    std::vector<TCalalarms> due;
    {
        // A second scan started while the alarms are being handed over returns at once, so none is
        // added to the window twice.
        TaskAlarms.Scanning = true;
        struct TEnd {
            bool& Flag;
            ~TEnd() { Flag = false; }
        } end{TaskAlarms.Scanning};
        due = TaskAlarms.TakeDue(now);
        for (const TCalalarms& alarm : due)
            window->AddReminder(alarm.Kind, alarm.ItemId, alarm.AlarmFileName, alarm.Due, alarm.Notes, alarm.Subject);
    }
    // Shown once, after all due alarms have been added and the scanning flag is down.
    if (!due.empty())
        window->ShowReminders();
}

// Rebuilds the list of task alarms for the span around now. While it runs, showTaskAlarms keeps
// away from the list, since it tests the same Loading flag.
void TCalendarData::LoadTaskReminders()
{
    if (TaskAlarms.Loading)
        return;
    TaskAlarms.Loading = true;
    struct TEnd {
        bool& Flag;
        ~TEnd() { Flag = false; }
    } end{TaskAlarms.Loading};
    TVelmDBTable* appointments = FModule.DayViewEvents.get();
    if (!FModule.Connected() || !appointments || !appointments->GetActive() || !FModule.HasPermission(prTasks))
        return;
    // Cleared after the checks above, so a call without a database or without the right leaves the
    // earlier list as it was.
    TaskAlarms.Clear();
    TVelmDB& db = *FModule.Zentv;
    TVelmDBQuery query(&db);
    query.GetSQL()->SetText("SELECT * FROM TaskEvents WHERE ( ReminderDate>=:ReminderDate1 ) and "
                            "( ReminderDate<=:ReminderDate2 ) ORDER BY ReminderDate;");
    const TTaskAlarmSpan span = TaskAlarmSpan(Now());
    query.ParamByName("ReminderDate1").SetAsDateTime(span.From);
    query.ParamByName("ReminderDate2").SetAsDateTime(span.To);
    try {
        db.LastError.clear();
        query.Open();
        if (!query.GetActive() && !db.LastError.empty())
            return;
        // Only the user's own tasks, unless an administrator signed in: the
        // subjects and notes of others' tasks stay theirs.
        const bool administrator = FModule.CurrentUser.IsAdministrator;
        const QString user = FModule.CurrentUser.ResourceID;
        for (query.First(); !query.GetEof(); query.Next()) {
            TTaskAlarmRow row;
            // The fields up to the reminder date are read first because Listed judges by them; the
            // subject and the notes are read only for rows that are kept.
            row.Id = query.GetAsInteger("id");
            row.ResourceID = query.GetAsWideString("ResourceID");
            row.ReminderDate = query.GetAsDateTime("ReminderDate");
            if (!TTaskAlarms::Listed(row, administrator, user))
                continue;
            row.Subject = query.GetAsWideString("Subject");
            row.Notes = memo(query, "Notes");
            row.AlarmFileName = query.GetAsWideString("AlarmFileName");
            row.DueDate = query.GetAsDateTime("DueDate");
            TaskAlarms.Add(row);
        }
        query.Close();
    } catch (const std::exception& error) {
        // The alarms come back with the next rebuild; the tick goes on.
        qWarning("The task reminders could not be read: %s", error.what());
    }
}

void TCalendarData::SchedulerReminderAlert(TSchedulerEvent& Event, bool& Handled)
{
    // Handled set to true keeps the reminder from the user. It starts as the question whether this
    // viewer may see reminders of the appointment's resource.
    Handled = !AppointmentReminderShownTo(Viewer(), Event.Data().ResourceID);
    // A series' occurrence waits until the series was dismissed up to the
    // day before it; the dismiss date is read as the store reads it, so a
    // record whose date was never set still reminds.
    const TSchedulerEventData& data = Event.Data();
    // For an occurrence starting at 45010.4 the limit is 45010 - 1 = 45009. With the series
    // dismissed up to 45008 the reminder is held back; from 45009 on it is shown.
    if (!Handled && data.InSeries() && Event.IsOccurrence()
        && FStorage->SeriesDismissDate(Event.Pattern()->Data()) < std::floor(data.Start) - 1)
        Handled = true;
}

void TCalendarData::SchedulerReminderOpenEvent(TSchedulerEvent& Event)
{
    // A birthday or anniversary opens its contact; a task opens nothing here.
    if (Event.ItemKind() == ekContact && FModule.HasPermission(prEditContacts))
        FModule.EditItem(Tdm::TEditCommand::Contact, Event.ItemId());
    else if (Event.ItemKind() == ekAppointment && OpenAppointment)
        OpenAppointment(Event);
}

// Drops all that was read from the database being closed: the events, the key lists, the loaded
// ids and the alarms. Loaded ids left behind would make the next database's rows with the same ids
// be passed over.
void TCalendarData::DatabaseClosed()
{
    // The task alarms shown belong to this database: their window closes
    // as a user closes it, while the tables can still take its writes.
    if (CloseTaskReminderWindow)
        CloseTaskReminderWindow();
    FStorage->BeginUpdate();
    FStorage->Clear();
    FStorage->Resources().Clear();
    FStorage->EndUpdate();
    FStorage->Reminders().Reset();
    FAppointmentKeys.clear();
    FTaskKeys.clear();
    FTaskKeysRead = false;
    FTasksWanted = false;
    FLoadedAppointments.clear();
    FLoadedTasks.clear();
    FModule.CalendarResources.clear();
    // An edit left open would otherwise block the automatic refresh in the next database.
    EventEditing = false;
    TaskAlarms.Clear();
}

// Creates the slice and gives it to the module, which owns it from then on. The hook keeps a
// reference to the slice and is therefore valid only as long as the module keeps it.
TCalendarData& InstallCalendarData(Tdm& Module)
{
    auto slice = std::make_unique<TCalendarData>(Module);
    // Taken before the move: the object stays where it is when ownership passes on, so the
    // reference remains good.
    TCalendarData& data = *slice;
    Module.SetCalendarSlice(std::move(slice));
    Module.SignInHooks.LoadTaskReminders = [&data] { data.LoadTaskReminders(); };
    // Set after the hand-over, so that the destructor of a slice replaced there cannot clear the
    // new pointer.
    installedSlice = &data;
    return data;
}

// Null before the installation and again after the installed slice has been destroyed, so callers
// have to test it.
TCalendarData* CalendarData()
{
    return installedSlice;
}

// True just for the button that changes the recurrence; Cancel and closing the message another way
// count as no.
bool ConfirmSeriesChange()
{
    return DynaMessCustom2(mkWarning, QString::fromLatin1(kSeriesChangeQuestion), {}, QStringLiteral("&Change Recurrence"),
                           QStringLiteral("&Cancel"))
           == mrYesSlot;
}
