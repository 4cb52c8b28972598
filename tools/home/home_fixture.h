// What the home page's tests share: a database with rows of every panel kind,
// written through the data front with bound values (so the same rows land in
// a local file and on the MariaDB test server) and the appointments posted
// to the calendar's store, whose write-back stores them. The day is fixed
// (kToday); two users sign in with the password "pw": "boss", an
// administrator, and "ann", a user without the mail right and without the
// right to see every contact, who may see the contact folder "Team" only.
#pragma once

#include "app/datamodule/dm.h"
#include "app/users/password_forms.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "base/datetime/datetime.h"
#include "platform/scheduler/scheduler_storage.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QString>

#include <initializer_list>
#include <string>
#include <utility>
#include <variant>
#include <vector>

namespace home_fixture {

// Fills a connected database with a fixed set of rows whose dates are offsets from one set day, so
// that tests can state exact counts and titles. WriteRows creates the flag markers and folders
// ahead of the rows that carry their ids, and hands the ids back in a TRows. Insert does the
// storing for all of these rows and picks the binding from the C++ type held in the variant.
// PostAppointments works on a data module's scheduler storage instead, and ties its events to the
// two users through the ResourceID texts that WriteRows gave them.
inline const TDateTime kToday = EncodeDate(2031, 3, 14);  // a Friday
// Nine in the morning of the fixed day. The mails count back from here in days, so kNow - 0.5 is
// 21:00 on the day before.
inline const TDateTime kNow = kToday + EncodeTime(9, 0, 0, 0);

// One value of a row: a whole number, a text, a date, a Boolean, or bytes
// for a BLOB.
struct TBool {
    // Wrapped in a struct so that a flag is an alternative of its own in TValue: Insert binds it
    // differently from a whole number on the local database.
    bool Value;
};
struct TBytes {
    // A type of its own lets Insert tell bytes from text, since bytes go into the SQL text and get
    // no parameter.
    QByteArray Value;
};
using TValue = std::variant<int, QString, TDateTime, TBool, TBytes>;

// Inserts one row into Table with every value bound (BLOBs as literals of
// their hex digits, the only way both back ends take bytes in SQL); the id
// it got.
inline int Insert(TVelmDB& Database, const char* Table, std::initializer_list<std::pair<const char*, TValue>> Values)
{
    // The back end decides two things below: how a BLOB literal is written and how a Boolean is
    // bound.
    const bool server = Database.Kind() == dbkMySQL;
    QStringList columns, markers;
    // Counts columns, not parameters. A bytes column uses up a number without leaving a marker: in
    // Ann's row the two BLOBs are columns 6 and 7, and CreationDate after them is still :v8.
    int n = 0;
    for (const auto& [column, value] : Values) {
        columns << QString::fromLatin1(column);
        if (const auto* bytes = std::get_if<TBytes>(&value)) {
            // Hex digits hold no quote character, so the literal needs no escaping. The bytes 01
            // 00 become X'0100' on the server and TOBLOB('0100', HEX) in a local file.
            const QString hex = QString::fromLatin1(bytes->Value.toHex());
            markers << (server ? QStringLiteral("X'") + hex + QLatin1Char('\'')
                               : QStringLiteral("TOBLOB('") + hex + QStringLiteral("', HEX)"));
        } else {
            markers << QStringLiteral(":v%1").arg(n);
        }
        ++n;
    }
    TVelmDBQuery query(&Database);
    // Table and column names cannot be bound as parameters, so they are put into the text as they
    // stand; the callers here pass literals.
    query.GetSQL()->SetText(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                .arg(QLatin1String(Table), columns.join(", "), markers.join(", "))
                                .toStdString());
    // The second pass must number the columns exactly as the first did, or values would land on
    // the wrong markers.
    n = 0;
    for (const auto& [column, value] : Values) {
        // The number goes up for a bytes value too, although none of the branches below takes one:
        // its content is in the SQL already.
        const std::string name = "v" + std::to_string(n++);
        if (const auto* number = std::get_if<int>(&value))
            query.ParamByName(name).SetAsInteger(*number);
        else if (const auto* text = std::get_if<QString>(&value))
            query.ParamByName(name).SetAsWideString(text->toStdU16String());
        else if (const auto* date = std::get_if<TDateTime>(&value))
            query.ParamByName(name).SetAsDateTime(*date);
        else if (const auto* flag = std::get_if<TBool>(&value)) {
            if (server)
                query.ParamByName(name).SetAsInteger(flag->Value ? 1 : 0);
            else
                query.ParamByName(name).SetAsBoolean(flag->Value);
        }
    }
    // Emptied first, so that an error found after ExecSQL belongs to this statement and not to an
    // earlier one.
    Database.LastError.clear();
    query.ExecSQL();
    // Turns the server's error text into an exception, so that a row that was refused stops the
    // set-up at once and does not show up later as a wrong count.
    if (server && !Database.LastError.empty())
        throw std::runtime_error(Database.LastError);
    // The highest id is the new row's id as long as ids rise and nothing else inserts into the
    // same table between the two statements.
    TVelmDBQuery last(&Database);
    last.GetSQL()->SetText(std::string("SELECT MAX(id) AS id FROM ") + Table);
    last.Open();
    last.First();
    return last.GetAsInteger("id");
}

// Gives the lowest id when several folders have the type, and 0 when there is none. TopFolder and
// SpecialFolder take that 0 as the sign to create the folder.
inline int FolderIdOfType(TVelmDB& Database, int Type)
{
    TVelmDBQuery query(&Database);
    query.GetSQL()->SetText("SELECT id FROM Folders WHERE FolderType = :Type ORDER BY id");
    query.ParamByName("Type").SetAsInteger(Type);
    query.Open();
    query.First();
    return query.GetEof() ? 0 : query.GetAsInteger("id");
}

// Parent is 0 for a folder at the top of a section. Flag is the id of a FlagMarkers row, with 0
// for an unflagged folder.
inline int AddFolder(TVelmDB& Database, int Parent, int Type, const QString& Name, TDateTime Created, int Flag = 0)
{
    return Insert(Database, "Folders",
                  {{"ParentId", Parent}, {"FolderType", Type}, {"Name", Name}, {"CreationDate", Created},
                   {"flag1", Flag}});
}

// The ids the tests look for.
struct TRows {
    int BossId = 0, AnnId = 0;
    // Urgent is stored with ShowOnHomePage 1 and Quiet with 0. The flagged rows written here all
    // carry Urgent.
    int UrgentFlag = 0, QuietFlag = 0;
    // Ann's folder list names TeamFolder and leaves out PrivateFolder, which is what separates her
    // contacts from the boss's.
    int TeamFolder = 0, PrivateFolder = 0, InboxFolder = 0, SpamFolder = 0, DeletedFolder = 0;
    int TaskFolder = 0;
};

// Builds a rights block with one byte for each right: right p sits at byte 3 + p, so right 1 sets
// byte 4 and right 103 sets byte 106. The numbers have to stay between 0 and 304, as 3 + 304 is
// the last byte of the block.
inline QByteArray Permissions(std::initializer_list<int> Granted)
{
    QByteArray block(308, '\0');
    for (int p : Granted)
        block[3 + p] = 1;
    return block;
}

// Packs each id into four bytes, lowest byte first: id 258 becomes 02 01 00 00. An empty list
// gives an empty array.
inline QByteArray FolderList(std::initializer_list<int> Ids)
{
    QByteArray bytes;
    for (int id : Ids)
        for (int shift = 0; shift < 32; shift += 8)
            bytes.append(char((uint32_t(id) >> shift) & 0xFF));
    return bytes;
}

// A small red flag picture (PNG) for the flag marker's own icon.
inline QByteArray FlagIcon()
{
    QImage icon(16, 16, QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so the transparent fill has to come before any drawing.
    icon.fill(Qt::transparent);
    for (int y = 2; y < 9; ++y)
        for (int x = 3; x < 13; ++x)
            icon.setPixel(x, y, qRgb(220, 20, 20));
    // The pole is drawn after the cloth and overwrites its column 3; it runs on down to row 14,
    // where the cloth ends at row 8.
    for (int y = 2; y < 15; ++y)
        icon.setPixel(3, y, qRgb(40, 40, 40));
    QByteArray bytes;
    // The buffer writes into bytes through a pointer. Declared after it, the buffer is destroyed
    // first.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    icon.save(&buffer, "PNG");
    return bytes;
}

// A section's top folder, made when the database has none yet.
inline int TopFolder(TVelmDB& Database, int Type)
{
    // Looking first keeps a section at one top folder however often it is asked for: type 1500 is
    // wanted by three resource rows below and is created at most once.
    if (const int id = FolderIdOfType(Database, Type))
        return id;
    return AddFolder(Database, 0, Type, QStringLiteral("Top %1").arg(Type), kToday - 100);
}

// A special folder, made below its section's top folder when missing.
inline int SpecialFolder(TVelmDB& Database, int Type, int TopType, const QString& Name)
{
    // A folder that is already there keeps its own name and parent; Name and TopType matter only
    // when one has to be made.
    if (const int id = FolderIdOfType(Database, Type))
        return id;
    return AddFolder(Database, TopFolder(Database, TopType), Type, Name, kToday - 30);
}

// Every row but the appointments (see PostAppointments), into a connected
// database of the current structure.
inline TRows WriteRows(TVelmDB& Database)
{
    TRows rows;
    // Hashed once and stored for both users, so the same password signs in either of them.
    const std::string hash = users::HashPasswordWith(ruv::TSecretText("pw"), std::string(16, '\x21'), 1000);
    const QString password = QString::fromStdString(hash);
    // The markers come first because contacts, tasks, folders and a finance row below store the id
    // of the Urgent one.
    rows.UrgentFlag = Insert(Database, "FlagMarkers",
                             {{"Name", QStringLiteral("Urgent")}, {"Position", 1}, {"ShowOnHomePage", 1},
                              {"ImageIndex", 0}, {"customicon", TBytes{FlagIcon()}}});
    rows.QuietFlag = Insert(Database, "FlagMarkers",
                            {{"Name", QStringLiteral("Quiet")}, {"Position", 2}, {"ShowOnHomePage", 0},
                             {"ImageIndex", 0}});

    const int contactsTop = TopFolder(Database, 600);
    rows.TeamFolder = AddFolder(Database, contactsTop, 601, QStringLiteral("Team"), kToday - 40);
    rows.PrivateFolder = AddFolder(Database, contactsTop, 601, QStringLiteral("Private"), kToday - 40);
    rows.TaskFolder = AddFolder(Database, TopFolder(Database, 300), 301, QStringLiteral("Work"), kToday - 40);
    rows.InboxFolder = SpecialFolder(Database, 1310, 1300, QStringLiteral("Inbox"));
    rows.DeletedFolder = SpecialFolder(Database, 1350, 1300, QStringLiteral("Deleted Items"));
    rows.SpamFolder = SpecialFolder(Database, 1360, 1300, QStringLiteral("Spam"));

    // The boss gets a Status of 1 and no settings blocks, while Ann has Status 3 and both blocks.
    // The ResourceID texts are what tasks and appointments name as their owner.
    rows.BossId = Insert(Database, "Resources",
                         {{"Username", QStringLiteral("boss")}, {"Password", password}, {"Status", 1},
                          {"Caption", QStringLiteral("Boss")}, {"ResourceID", QStringLiteral("R-Boss")}, {"Visible", TBool{true}},
                          {"CreationDate", kToday - 60}, {"FolderId", TopFolder(Database, 1500)}});
    // Every section right but mail (9) and the view-all rights.
    rows.AnnId = Insert(Database, "Resources",
                        {{"Username", QStringLiteral("ann")}, {"Password", password}, {"Status", 3},
                         {"Caption", QStringLiteral("Ann")}, {"ResourceID", QStringLiteral("R-Ann")}, {"Visible", TBool{true}},
                         {"ItemSettings", TBytes{Permissions({1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 103})}},
                         {"FolderSettings", TBytes{FolderList({rows.TeamFolder})}},
                         {"CreationDate", kToday - 59}, {"FolderId", TopFolder(Database, 1500)}});
    // A resource without a user name or password. It is two days old and so newer than both users.
    Insert(Database, "Resources",
           {{"Caption", QStringLiteral("Projector")}, {"Status", 0}, {"Email", QStringLiteral("av@example.org")},
            {"CreationDate", kToday - 2}, {"FolderId", TopFolder(Database, 1500)}, {"flag1", 0}});

    // Carl is a day old and in the shared folder, Harry is from this morning and in the private
    // one. Newest first, the boss sees Harry at the top, and Ann gets a list of one.
    Insert(Database, "Contacts",
           {{"Folder", rows.TeamFolder}, {"FileAs", QStringLiteral("Colleague, Carl")}, {"CreationTime", kToday - 1},
            {"flag1", rows.UrgentFlag}});
    Insert(Database, "Contacts",
           {{"Folder", rows.PrivateFolder}, {"FileAs", QStringLiteral("Hidden, Harry")},
            {"CreationTime", kToday + EncodeTime(8, 0, 0, 0)}, {"flag1", rows.UrgentFlag}});

    const auto task = [&](const QString& Subject, const QString& Resource, TDateTime Start, TDateTime Due, bool Done,
                          const QString& Status, TDateTime Created, int Flag) {
        Insert(Database, "TaskEvents",
               {{"FolderId", rows.TaskFolder}, {"Subject", Subject}, {"ResourceID", Resource}, {"StartDate", Start},
                {"DueDate", Due}, {"Done", TBool{Done}}, {"Status", Status}, {"Priority", QStringLiteral("Normal")},
                {"CreatedOn", Created}, {"flag1", Flag}, {"FontColor", 0}, {"BackColor", 0}});
    };
    // The five tasks differ in one respect each: due today, a day late, late but done, owned by
    // Ann, and due tomorrow with a flag. A filter on date, state or owner therefore changes the
    // count.
    task(QStringLiteral("Write report"), QStringLiteral("R-Boss"), kToday, kToday, false,
         QStringLiteral("Not Started"), kToday - 2, 0);
    task(QStringLiteral("Pay invoice"), QStringLiteral("R-Boss"), kToday - 1, kToday - 1, false,
         QStringLiteral("In Progress"), kToday - 3, 0);
    task(QStringLiteral("Old done"), QStringLiteral("R-Boss"), kToday - 3, kToday - 3, true,
         QStringLiteral("Completed"), kToday - 4, rows.UrgentFlag);
    task(QStringLiteral("Ann's task"), QStringLiteral("R-Ann"), kToday, kToday, false, QStringLiteral("Not Started"),
         kToday - 5, 0);
    task(QStringLiteral("Flagged call"), QStringLiteral("R-Boss"), kToday, kToday + 1, false,
         QStringLiteral("In Progress"), kToday - 6, rows.UrgentFlag);

    // The sent time is 0.01 of a day, a little over 14 minutes, before the received time, so the
    // two columns can be told apart.
    const auto mail = [&](int Folder, const QString& Subject, TDateTime Received, int Type, bool Replied,
                          uint32_t ReadBits) {
        Insert(Database, "EmailList",
               {{"FolderId", Folder}, {"Subject", Subject}, {"RawSentFrom", QStringLiteral("Sam <sam@example.org>")},
                {"EmailSentDate", Received - 0.01}, {"EmailRecdDate", Received}, {"MailType", Type},
                {"HasRepliedTo", TBool{Replied}}, {"HasReadMU", int(ReadBits)}, {"FlagId", 0}});
    };
    // The first five are at most three days old and make up the count of 5 that the tests expect.
    // The last three are there to be left out: one is 91 days old, and the spam and deleted mails
    // are the newest of all, so they would head the list if the folder were ignored.
    mail(rows.InboxFolder, QStringLiteral("Hello there"), kNow - 1, 0, false, 0);
    mail(rows.InboxFolder, QStringLiteral("Read note"), kNow - 1.5, 0, false, 1);
    mail(rows.InboxFolder, QStringLiteral("Newsletter"), kNow - 2, 1, false, 0);
    mail(rows.InboxFolder, QStringLiteral("Feed item"), kNow - 2.5, 2, false, 0);
    mail(rows.InboxFolder, QStringLiteral("Answered"), kNow - 3, 0, true, 1);
    mail(rows.InboxFolder, QStringLiteral("Quarter old"), kNow - 91, 0, false, 0);
    mail(rows.SpamFolder, QStringLiteral("Spam offer"), kNow - 0.5, 0, false, 0);
    mail(rows.DeletedFolder, QStringLiteral("Thrown away"), kNow - 0.4, 0, false, 0);

    // Each of these documents is itself a Folders row, recognised by its type. Their ages rise by
    // a day from one to the next, which gives a definite order.
    AddFolder(Database, TopFolder(Database, 100), 102, QStringLiteral("Journal page"), kToday - 1);
    AddFolder(Database, TopFolder(Database, 200), 202, QStringLiteral("Meeting notes"), kToday - 2,
              rows.UrgentFlag);
    AddFolder(Database, TopFolder(Database, 400), 402, QStringLiteral("Plan map"), kToday - 3);
    AddFolder(Database, TopFolder(Database, 500), 502, QStringLiteral("Year plan"), kToday - 4);
    const int financeTop = TopFolder(Database, 1700);
    // The two sheets share a type and differ by a day, so a list cut to one entry shows Budget
    // sheet and drops Costs sheet.
    AddFolder(Database, financeTop, 1740, QStringLiteral("Budget sheet"), kToday - 5);
    AddFolder(Database, financeTop, 1740, QStringLiteral("Costs sheet"), kToday - 6);
    // The one bookmark has flag 0, which leaves a panel of flagged bookmarks empty.
    Insert(Database, "Bookmarks",
           {{"FolderId", TopFolder(Database, 1100)}, {"Title", QStringLiteral("Example site")},
            {"URL", QStringLiteral("https://example.org/")}, {"CreationDate", kToday - 1}, {"flag1", 0}});
    // This table's flag column is flag01, not flag1 as in the rows above.
    Insert(Database, "FinanceTrans",
           {{"FolderId", financeTop}, {"TransactionRef", QStringLiteral("INV-1")},
            {"Description", QStringLiteral("Consulting")}, {"CreationDate", kToday - 1}, {"TransDate", kToday - 1},
            {"flag01", rows.UrgentFlag}});
    return rows;
}

// The appointments, posted to the store of a data module whose calendar
// slice is installed (its write-back stores them): a meeting today, an
// all-day conference tomorrow, one that ended exactly at today's start and
// one of another user.
inline void PostAppointments(Tdm& Module)
{
    // Without a storage nothing is posted and nothing is reported; the appointment panels then
    // stay empty.
    TSchedulerStorage* storage = Module.SchedulerDBStorage();
    if (!storage)
        return;
    const auto post = [storage](const QString& Caption, const QString& Location, TDateTime Start, TDateTime Finish,
                                bool AllDay, const QString& Resource) {
        std::unique_ptr<TSchedulerEvent> event = storage->CreateEvent();
        // The reference points into data reached through the event, so all fields are set before
        // the event is moved into PostEvent.
        TSchedulerEventData& data = event->NewData();
        data.Caption = Caption;
        data.Location = Location;
        data.Start = Start;
        data.Finish = Finish;
        data.SetAllDay(AllDay);
        data.SetEnabled(true);
        data.State = tlsBusy;
        data.ResourceID = Resource;
        data.LabelColor = kSchedulerDefaultColor;
        data.Extension.ItemKind = 3000;
        storage->PostEvent(std::move(event));
    };
    post(QStringLiteral("Team meeting"), QStringLiteral("Room 1"), kToday + EncodeTime(10, 0, 0, 0),
         kToday + EncodeTime(11, 0, 0, 0), false, QStringLiteral("R-Boss"));
    // The finish is the midnight after the day, so kToday + 1 to kToday + 2 is one whole day.
    post(QStringLiteral("Conference"), QString(), kToday + 1, kToday + 2, true, QStringLiteral("R-Boss"));
    post(QStringLiteral("Late call"), QString(), kToday - 1 + EncodeTime(23, 0, 0, 0), kToday, false,
         QStringLiteral("R-Boss"));
    // The one appointment with Ann's ResourceID, which gives her a count of one for the day.
    post(QStringLiteral("Ann's dentist"), QString(), kToday + EncodeTime(14, 0, 0, 0),
         kToday + EncodeTime(15, 0, 0, 0), false, QStringLiteral("R-Ann"));
}

}  // namespace home_fixture
