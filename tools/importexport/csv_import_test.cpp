// The "Import from CSV" dialog over a database: contacts through the probe
// read back with ztsql, the tasks' and appointments' defaults, dates in the
// locale's form, the column map saved (read by Python's configparser) and
// applied again, the field menu's nesting, secret columns, a failing write
// that keeps what was posted, and the screenshot.
#include "tools/importexport/importexport_test_support.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "base/datetime/datetime.h"
#include "foundation/folders/folders.h"
#include "sections/vault/passwords/vault_secrets.h"
#include "app/csv/csv_field_map.h"
#include "app/csv/csv_import_form.h"
#include "app/csv/csv_import_kinds.h"
#include "app/csv/csv_row_writer.h"
#include "tools/importexport/csv_secret_protectors.h"

#include <QAction>
#include <QDir>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

// The menu's field entries (those carrying an index) and its submenus.
struct TMenuShape {
    int Entries = 0;
    std::vector<QMenu*> Submenus;
};

// Looks at one level: a submenu is collected but not entered, so a nested menu is checked by
// calling this again on Submenus[0]. Entries without a positive index, such as the separator and
// Cancel, do not count.
TMenuShape shapeOf(QMenu* Menu)
{
    TMenuShape shape;
    for (QAction* action : Menu->actions()) {
        if (action->menu())
            shape.Submenus.push_back(action->menu());
        else if (action->data().isValid() && action->data().toInt() > 0)
            ++shape.Entries;
    }
    return shape;
}

} // namespace

// The steps the import tests share. Dialog writes the bytes to a scratch file and previews them in
// a form, Map assigns a field to a column, and the test clicks btnOK to import. NewestRow, ValueOf
// and Count then read the database through queries of their own, so the checks do not rest on what
// the form reports.
class TCsvImport : public TImportExportFixture {
protected:
    // A dialog over Kind's fields for Bytes, previewed.
    std::unique_ptr<TImportCSVForm> Dialog(TCsvImportKind Kind, const QByteArray& Bytes, int FolderId,
                                           const QString& Name = QStringLiteral("import.csv"))
    {
        // A second Dialog with the same Name in one test overwrites the first file. The default
        // name is also the one the Python comparison opens as import.csv.
        const QString path = QString::fromStdString(scratch.path()) + u'/' + Name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        // Closed before the form reads it, so the bytes have left the QFile's buffer.
        file.close();
        auto form = std::make_unique<TImportCSVForm>(*module);
        // The fields go in before the menu is built and the file is read: the menu is made from
        // them, and a saved column map can be applied just to fields the form already has.
        for (const TCsvImportField& field : CsvImportFields(Kind))
            form->AddField(QString::fromLatin1(field.FieldName), QString::fromLatin1(field.Caption), field.Kind);
        form->BuildFieldMenu();
        form->TargetTable = CsvImportTable(*module, Kind);
        form->FileName = path;
        form->FolderId = FolderId;
        form->ReadFile(path, false);
        return form;
    }

    // Chooses the entry of FieldName for Column (0-based) through the menu.
    static void Map(TImportCSVForm& Form, int Column, const QString& FieldName)
    {
        // Field indexes start at 1, with 0 for an unused column. A failing ASSERT here returns
        // from Map alone; the calling test runs on with the column unmapped.
        QAction* action = Form.FieldMenuEntry(Form.FieldIndexOf(FieldName));
        ASSERT_NE(action, nullptr) << FieldName.toStdString();
        // Has to be set before the trigger, since the menu entry stands for a field and does not
        // say which column it is for.
        Form.ClickedColumn = Column;
        action->trigger();
    }

    // The newest row of Table: the values of Columns.
    std::vector<QVariant> NewestRow(const char* Table, const std::vector<const char*>& Columns, int Skip = 0)
    {
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText(std::string("SELECT * FROM ") + Table + " ORDER BY id DESC");
        query.Open();
        query.First();
        for (int i = 0; i < Skip; ++i)
            query.Next();
        std::vector<QVariant> values;
        for (const char* column : Columns)
            values.push_back(ValueOf(query, column));
        return values;
    }

    // Column of the query's current row, as its type reads.
    static QVariant ValueOf(const TVelmDBQuery& Query, const char* Column)
    {
        // Column must be one of the query's fields, spelled as the query names it, because the
        // index found here is used to ask for its type.
        int index = 0;
        while (index < Query.GetFieldCount() && Query.GetFieldName(index) != Column)
            ++index;
        const TFieldType type = TFieldType(Query.GetFieldType(index));
        // Tested before the other types, so that long texts such as Body are read as memos and not
        // by the string read at the end.
        if (IsBlobFieldType(type))
            return Query.GetWideMemo(Column);
        // A date comes back as its day count, with the time as a fraction: 10:00 adds 10.0 / 24.
        // The double also tells the Python comparison to compare this column as a number instead
        // of as text.
        if (type == ftDateTime || type == ftFloat)
            return Query.GetAsFloat(Column);
        if (type == ftInteger)
            return Query.GetAsInteger(Column);
        if (type == ftBoolean)
            return Query.GetAsBoolean(Column);
        return Query.GetAsWideString(Column);
    }

    // Tests take this before and after an import and compare the two, so rows the table already
    // held do not matter.
    int Count(const char* Table)
    {
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText(std::string("SELECT COUNT(*) AS n FROM ") + Table);
        query.Open();
        return query.GetAsInteger("n");
    }
};

// The import runs in the probe and the result is read by ztsql, both separate programs, so the
// test sees what reached the database file and not what this process holds in memory.
TEST_F(TCsvImport, ContactsThroughTheProbeReadBackWithZtsql)
{
    const std::string csv = scratch.file("people.csv");
    // A quoted line break and tab stay within their one entry.
    WriteTestFile(csv, "Last,First,Company,Home,Work\r\nSmith,Ann,,1,2\r\n,, Acme ,,\r\n"
                       "Roe,Rex,,,\"111\r\nFax\t999\"\r\n");
    // This process lets go of the database before the two programs open the same file. From here
    // on the test uses the file's path and the folder id, not the module's tables.
    module->CloseDatabase();
    // The probe's map counts columns from 1, unlike Map, which counts from 0. Columns 4 and 5 both
    // name TelephoneNumbers, and their values are joined in that one field.
    const ProgramResult probe =
        Probe({"csv", file, "Contacts", csv, "--map",
               "1=LastName,2=FirstName,3=CompanyName,4=TelephoneNumbers,5=TelephoneNumbers", "--folder",
               std::to_string(friends)});
    ASSERT_EQ(probe.exitCode, 0) << probe.output;
    EXPECT_NE(probe.output.find("Added 3 records"), std::string::npos) << probe.output;
    EXPECT_NE(probe.output.find("result 1"), std::string::npos) << probe.output;
    const ProgramResult rows = RunProgram(
        {ZT_ZTSQL, "-c",
         "SELECT FileAs, FullName, TelephoneNumbers, PrimaryTelephoneNumber, Folder, EntryID FROM Contacts "
         "WHERE CreationTime > 0 ORDER BY id",
         file});
    ASSERT_EQ(rows.exitCode, 0) << rows.output;
    const QStringList lines = QString::fromStdString(rows.output).split(u'\n', Qt::SkipEmptyParts);
    // The first line holds the column names, so three contacts make four lines. Splitting on real
    // tabs works because ztsql prints a tab or line break inside a value as a backslash sequence.
    // Empty values are kept in that split, so the columns stay in place.
    ASSERT_EQ(lines.size(), 4) << rows.output;
    const QStringList smith = lines[1].split(u'\t');
    const QStringList acme = lines[2].split(u'\t');
    const QStringList roe = lines[3].split(u'\t');
    ASSERT_EQ(roe.size(), 6);
    // An entry is the column's header, a tab, the number and a line break. A tab or break inside
    // the number would therefore look like a further entry, so each run of them becomes one space:
    // "111\r\nFax\t999" is stored as "111 Fax 999".
    EXPECT_EQ(roe[2], "Work\\t111 Fax 999\\r\\n");
    // Home is empty in this line, so the first number that is there, the one from Work, becomes
    // the primary one.
    EXPECT_EQ(roe[3], "111 Fax 999");
    ASSERT_EQ(smith.size(), 6);
    ASSERT_EQ(acme.size(), 6);
    // FileAs puts the last name first, while FullName puts the first name first.
    EXPECT_EQ(smith[0], "Smith Ann");
    EXPECT_EQ(smith[1], "Ann Smith");
    EXPECT_EQ(smith[2], "Home\\t1\\r\\nWork\\t2\\r\\n");
    EXPECT_EQ(smith[3], "1");
    EXPECT_EQ(smith[4], QString::number(friends));
    EXPECT_EQ(smith[5].size(), 36);  // a GUID without braces
    // Without a name, FileAs falls back to the company with its outer spaces trimmed, while
    // FullName stays empty.
    EXPECT_EQ(acme[0], "Acme");
    EXPECT_EQ(acme[1], "");
    EXPECT_EQ(acme[2], "");
    const ProgramResult count =
        RunProgram({ZT_ZTSQL, "-c", "SELECT NumOfItems FROM Folders WHERE id = " + std::to_string(friends), file});
    // The import also brings the folder's item count up to date. value(1) steps over the line of
    // column names and gives an empty string, not a crash, when the query printed too little.
    EXPECT_EQ(QString::fromStdString(count.output).split(u'\n', Qt::SkipEmptyParts).value(1), "3") << count.output;
}

// Reads the file argv[1] with the csv module and prints, as JSON, the
// contact each data line should give (text columns cut to the lengths of
// argv[2]) and the lines whose date cannot be read.
const char kExpectedContacts[] = R"PY(
import csv, json, re, sys, datetime
path, lengths = sys.argv[1], json.loads(sys.argv[2])
def cut(name, text):
    return text[:lengths[name]] if lengths.get(name, -1) >= 0 else text
def entry(text):
    return re.sub(r'[\t\r\n]+', ' ', text)
def append(values, headers):
    whole, primary = '', ''
    for header in headers:
        if values[header]:
            value = entry(values[header])
            primary = primary or value
            whole += entry(header) + '\t' + value + '\r\n'
    return whole, primary
rows, unread = [], []
with open(path, newline='', encoding='utf-8') as f:
    reader = csv.reader(f)
    header = next(reader)
    for n, line in enumerate(reader, 1):
        values = dict(zip(header, line))
        last, first = cut('LastName', values['Last']), cut('FirstName', values['First'])
        company = cut('CompanyName', values['Company'])
        phones, phone = append(values, ['Home', 'Work'])
        mails, mail = append(values, ['Mail'])
        born = 0.0
        if values['Born'].strip():
            try:
                born = float((datetime.date.fromisoformat(values['Born']) - datetime.date(1899, 12, 30)).days)
            except ValueError:
                unread.append(n)
        rows.append({'LastName': last, 'FirstName': first, 'CompanyName': company,
                     'TelephoneNumbers': phones, 'PrimaryTelephoneNumber': cut('PrimaryTelephoneNumber', phone),
                     'EmailAddresses': mails, 'PrimaryEmailAddress': cut('PrimaryEmailAddress', mail),
                     'FileAs': cut('FileAs', (last.strip() + ' ' + first).strip() or company.strip()),
                     'FullName': cut('FullName', (first.strip() + ' ' + last).strip()),
                     'Body': values['Notes'], 'Birthday': born, 'BusinessAddressCity': ''})
print(json.dumps({'rows': rows, 'unread': unread}))
)PY";

// Two readers take the same scratch file: the form, and Python's csv module with the contact rules
// written out a second time in the script above. Each stored row must match the script's row,
// column by column.
TEST_F(TCsvImport, ContactRowsAreWhatPythonsCsvModuleReadsOfTheFile)
{
    // Six data lines, each with its own difficulty: a line break inside quotes, a comma inside
    // quotes with an unreadable date, a company alone, an exact repeat of the first line, a
    // 300-letter name with doubled quotes in its mail address, and a line with nothing in it. All
    // six become records; the repeat is not merged and the empty line is not skipped.
    const QByteArray text =
        "Last,First,Company,Home,Work,Mail,Town,Notes,Born\r\n"
        "Smith,Ann,Acme,555 1,555 2,ann@example.org,Paris,\"Line one\r\nLine two\",1980-02-29\r\n"
        "\"Roe, Jr.\",Rex,,,\"111\r\nFax\t999\",,Rome,,29th of Feb\r\n"
        ",,\"  Lone Company \",,,,,,\r\n"
        "Smith,Ann,Acme,555 1,555 2,ann@example.org,Paris,\"Line one\r\nLine two\",1980-02-29\r\n" +
        QByteArray(300, 'L') + ",Zo\xc3\xab,,,,\"say \"\"hi\"\"@example.org\",,,\r\n"
        ",,,,,,,,\r\n";
    auto form = Dialog(TCsvImportKind::Contacts, text, work);
    const std::vector<std::pair<int, const char*>> mapped = {
        {0, "LastName"}, {1, "FirstName"}, {2, "CompanyName"}, {3, "TelephoneNumbers"}, {4, "TelephoneNumbers"},
        {5, "EmailAddresses"}, {7, "Body"}, {8, "Birthday"}};  // Town (6) stays unused
    for (const auto& [column, field] : mapped)
        Map(*form, column, QString::fromLatin1(field));
    // Besides the mapped fields this takes in those the import derives (FileAs, FullName and the
    // two primary ones) and BusinessAddressCity, which has to stay empty because Town is not
    // mapped.
    const char* const columns[] = {"LastName",       "FirstName",           "CompanyName", "TelephoneNumbers",
                                   "PrimaryTelephoneNumber", "EmailAddresses", "PrimaryEmailAddress",
                                   "FileAs",         "FullName",            "Body",        "Birthday",
                                   "BusinessAddressCity"};
    QJsonObject lengths;
    // The script gets the column lengths from the table itself, so a changed column width needs no
    // change here. It cuts the names first, builds FileAs and FullName from the cut names and then
    // cuts those too; a negative length means no cut.
    for (const char* column : columns)
        lengths.insert(QString::fromLatin1(column), TextColumnCapacity(*module->Contacts, column));
    ASSERT_LT(lengths.value("LastName").toInt(), 300);  // the long name is cut
    const QJsonObject expected =
        QJsonDocument::fromJson(QByteArray::fromStdString(
                                    Python(kExpectedContacts, {scratch.file("import.csv"),
                                                               QJsonDocument(lengths).toJson().toStdString()})))
            .object();
    // The highest id before the import; rows above it are the ones this import added. The inner
    // braces end the query before the import starts to write.
    int newest = 0;
    {
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText("SELECT MAX(id) AS n FROM Contacts");
        query.Open();
        newest = query.GetAsInteger("n");
    }
    // Answers the message shown at the end of the import, which would otherwise wait for a user.
    // It has to stay alive until the click has returned.
    TScopedDynaMessPresenter presenter([](TteDynaMess&) { return 1; });
    form->btnOK->click();
    EXPECT_EQ(form->ImportedCount(), 6);
    std::vector<int> unread;
    for (const QJsonValue& row : expected.value("unread").toArray())
        unread.push_back(row.toInt());
    // Fixes the script's own answer first, so that the comparison on the next line cannot pass
    // with two empty lists. Rows are counted by record, not by text line: the first record spans
    // two lines of the file, and "29th of Feb" is still in row 2.
    EXPECT_EQ(unread, std::vector<int>{2});
    EXPECT_EQ(form->UnreadDateRows(), unread);
    TVelmDBQuery query(module->Zentv.get());
    query.GetSQL()->SetText("SELECT * FROM Contacts WHERE id > " + std::to_string(newest) + " ORDER BY id");
    query.Open();
    const QJsonArray rows = expected.value("rows").toArray();
    ASSERT_EQ(rows.size(), 6);
    int at = 0;
    for (query.First(); !query.GetEof(); query.Next(), ++at) {
        // Stops at a stored row beyond the expected ones before it is used as an index; too few
        // rows are caught by the count after the loop.
        ASSERT_LT(at, rows.size());
        const QJsonObject row = rows[at].toObject();
        for (const char* column : columns) {
            SCOPED_TRACE(std::to_string(at + 1) + " " + column);
            const QVariant stored = ValueOf(query, column);
            // Birthday is compared as a day count: 1980-02-29 is day 29280, and an empty or
            // unreadable date is 0.
            if (stored.typeId() == QMetaType::Double)
                EXPECT_DOUBLE_EQ(stored.toDouble(), row.value(column).toDouble());
            else
                EXPECT_EQ(stored.toString().toStdString(), row.value(column).toString().toStdString());
        }
        EXPECT_EQ(query.GetAsInteger("Folder"), work);
        EXPECT_EQ(query.GetAsWideString("EntryID").size(), 36);
    }
    EXPECT_EQ(at, 6);
}

// The first line has a date in the locale's form, month first, and the second a word in its place.
// Both become tasks, and the columns the file does not bring take their defaults.
TEST_F(TCsvImport, TasksTakeTheDefaultsAndDatesInTheLocalesForm)
{
    const int folder = module->AddFolder(Top(300, "Tasks"), 301, QString(), 1, 0, 0, "Jobs");
    auto form = Dialog(TCsvImportKind::Tasks, "Subject,Due,Done\r\nWrite report,12/24/2026,yes\r\nBad date,soon,\r\n",
                       folder);
    // The header line is not counted.
    EXPECT_EQ(form->Label1->text(), "Read 2 lines");
    Map(*form, 0, QStringLiteral("Subject"));
    Map(*form, 1, QStringLiteral("DueDate"));
    Map(*form, 2, QStringLiteral("Done"));
    QStringList messages;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        messages << dialog.MessageLabel->text();
        return 1;
    });
    form->btnOK->click();
    // 1 is the result of a finished import, even with a date missing. Cancel gives 2, and an
    // import stopped by a failing write leaves 0.
    EXPECT_EQ(form->result(), 1);
    // The date it cannot read is told, with its row, and not stored as a day.
    const QString unread = "Added 2 records; 1 row had a date that could not be read (row 2), it came in without it";
    EXPECT_EQ(form->Label1->text(), unread);
    EXPECT_EQ(messages, QStringList{unread + "."});
    EXPECT_EQ(form->UnreadDateRows(), std::vector<int>{2});
    // The order matters, as the checks below go by position: Subject, DueDate and Done are mapped,
    // FolderId comes from the form, and the others are defaults.
    const std::vector<const char*> columns = {"Subject", "DueDate", "FolderId", "Status", "Priority",
                                              "EventTypeName", "FontSize", "BackColor", "FontColor",
                                              "PercentComplete", "Done", "StartDate", "CompletedDate"};
    // Lines are posted in file order, so one row back from the newest is the first line.
    const std::vector<QVariant> good = NewestRow("TaskEvents", columns, 1);
    const std::vector<QVariant> bad = NewestRow("TaskEvents", columns, 0);
    EXPECT_EQ(good[0].toString(), "Write report");
    EXPECT_DOUBLE_EQ(good[1].toDouble(), EncodeDate(2026, 12, 24));
    EXPECT_EQ(good[2].toInt(), folder);
    EXPECT_EQ(good[3].toString(), "Not Started");
    EXPECT_EQ(good[4].toString(), "Normal");
    EXPECT_EQ(good[5].toString(), "Normal");
    EXPECT_EQ(good[6].toInt(), 8);
    // The cast gives the negative number a signed 32-bit value holds: 0xFF000005 becomes
    // -16777211. Without it the expected value would be 4278190085.
    EXPECT_DOUBLE_EQ(good[7].toDouble(), double(int32_t(0xFF000005)));
    EXPECT_EQ(good[8].toInt(), int32_t(0xFF000008));
    EXPECT_DOUBLE_EQ(good[9].toDouble(), 0);
    EXPECT_FALSE(good[10].toBool());  // a yes/no column is not written
    EXPECT_DOUBLE_EQ(good[11].toDouble(), 0);
    EXPECT_DOUBLE_EQ(good[12].toDouble(), 0);
    EXPECT_EQ(bad[0].toString(), "Bad date");
    EXPECT_DOUBLE_EQ(bad[1].toDouble(), 0);  // did not convert: the default, no date
}

// The date texts a file brings, read as Python's datetime reads them (day
// counts from 30 December 1899), and texts that are no date.
TEST(CsvDateTexts, TheUsersFormTheOtherTimeSeparatorAndIsoAreReadAsPythonReadsThem)
{
    struct Case {
        const char* text;
        const char* python;  // strptime's format; empty: not a date
    } const cases[] = {
        {"2027-01-05 10:00", "%Y-%m-%d %H:%M"},
        {"2027-01-05T10:00:30", "%Y-%m-%dT%H:%M:%S"},
        {"2027-1-5", "%Y-%m-%d"},
        {" 2024-02-29 23:59 ", "%Y-%m-%d %H:%M"},
        {"12/24/2026", "%m/%d/%Y"},
        {"12/24/2026 3:15 PM", "%m/%d/%Y %I:%M %p"},
        {"12/24/2026 15.15", "%m/%d/%Y %H.%M"},
        {"notadate", ""},
        {"soon", ""},
        {"2027-02-30", ""},
        {"2027-13-01 10:00", ""},
        {"2027-01-05 25:00", ""},
        {"2027-01-05 10:00 junk", ""},
    };
    // The script prints one line for each case that has a format, in the order of the cases.
    // Dividing the difference from the base date by one day gives a day count with the time as its
    // fraction, and repr prints it without rounding.
    std::string script = "import datetime\nbase = datetime.datetime(1899, 12, 30)\n";
    // The text is trimmed for strptime, which does not accept the outer spaces of " 2024-02-29
    // 23:59 ". ReadCsvDateTime gets the same text untrimmed below, and so has to cope with them
    // itself.
    for (const Case& c : cases)
        if (*c.python)
            script += std::string("print(repr((datetime.datetime.strptime(") + "'" + QString::fromLatin1(c.text).trimmed().toStdString() +
                      "', '" + c.python + "') - base) / datetime.timedelta(days=1)))\n";
    const ProgramResult python = RunProgram({"/usr/bin/python3", "-c", script});
    ASSERT_EQ(python.exitCode, 0) << python.output;
    const QStringList expected = QString::fromStdString(python.output).split(u'\n', Qt::SkipEmptyParts);
    // Moves on just for the cases that are dates, because the others printed no line; counting
    // every case would pair dates with the wrong results.
    int next = 0;
    for (const Case& c : cases) {
        const std::optional<TDateTime> read = ReadCsvDateTime(QString::fromLatin1(c.text));
        if (!*c.python) {
            EXPECT_FALSE(read.has_value()) << c.text;
            continue;
        }
        ASSERT_TRUE(read.has_value()) << c.text;
        ASSERT_LT(next, expected.size());
        // 1e-8 of a day is just under a millisecond, enough for rounding in the fraction but far
        // too little to hide a wrong second.
        EXPECT_NEAR(*read, expected[next++].toDouble(), 1e-8) << c.text;
    }
    // A null string counts as no date too, not as day 0.
    EXPECT_FALSE(ReadCsvDateTime(QString()).has_value());
}

// Two lines have ISO dates, one with a space and one with a T before the time, and two have words
// instead. All four come in, and the two that could not be read are reported by row.
TEST_F(TCsvImport, AppointmentsWithIsoDatesComeInAndUnreadableOnesAreReported)
{
    auto form = Dialog(TCsvImportKind::Appointments,
                       "What,Start\r\nDentist,2027-01-05 10:00\r\nGarage,notadate\r\nBank,2027-01-06T09:30\r\n"
                       "Vet,tomorrow\r\n",
                       0);
    form->ResourceId = QStringLiteral("ann");
    Map(*form, 0, QStringLiteral("Subject"));
    Map(*form, 1, QStringLiteral("StartDate"));
    QStringList messages;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& dialog) {
        messages << dialog.MessageLabel->text();
        return 1;
    });
    form->btnOK->click();
    EXPECT_EQ(form->ImportedCount(), 4);
    // Rows are numbered from 1 without the header, so Garage is row 2 and Vet is row 4.
    EXPECT_EQ(form->UnreadDateRows(), (std::vector<int>{2, 4}));
    // One message covers the whole import, however many dates failed.
    ASSERT_EQ(messages.size(), 1);
    EXPECT_EQ(messages[0],
              "Added 4 records; 2 rows had a date that could not be read (rows 2, 4), they came in without it.");
    // Four rows were added in file order, so the skips are 3 for Dentist, 2 for Garage and 1 for
    // Bank. Garage, whose date could not be read, is stored with 0.
    EXPECT_DOUBLE_EQ(NewestRow("DayViewEvents", {"StartDate"}, 3)[0].toDouble(), EncodeDate(2027, 1, 5) + 10.0 / 24);
    EXPECT_DOUBLE_EQ(NewestRow("DayViewEvents", {"StartDate"}, 1)[0].toDouble(), EncodeDate(2027, 1, 6) + 9.5 / 24);
    EXPECT_DOUBLE_EQ(NewestRow("DayViewEvents", {"StartDate"}, 2)[0].toDouble(), 0);
    // Rows without an end last the default half hour.
    EXPECT_NEAR(NewestRow("DayViewEvents", {"EndDate"}, 3)[0].toDouble(), EncodeDate(2027, 1, 5) + 10.5 / 24, 1e-9);
    // 09:30 and half an hour make 10:00. The end is computed from the start, so the last digits of
    // the fraction may differ and the check allows 1e-9 of a day.
    EXPECT_NEAR(NewestRow("DayViewEvents", {"EndDate"}, 1)[0].toDouble(), EncodeDate(2027, 1, 6) + 10.0 / 24, 1e-9);
}

TEST_F(TCsvImport, AppointmentsGetTheResourceAndFolderZero)
{
    auto form = Dialog(TCsvImportKind::Appointments, "What,Where\r\nDentist,Town\r\n", 0);
    form->ResourceId = QStringLiteral("ann");
    // This value must not reach the row: appointments are stored with FolderId 0 and belong to the
    // ResourceId set above.
    form->FolderId = 7;
    Map(*form, 0, QStringLiteral("Subject"));
    Map(*form, 1, QStringLiteral("Location"));
    form->btnOK->click();
    const std::vector<QVariant> row = NewestRow(
        "DayViewEvents", {"Subject", "Location", "ResourceID", "FolderId", "Options", "ParentID", "RecurrenceIdNum",
                          "EventType", "State", "CreatedOn"});
    EXPECT_EQ(row[0].toString(), "Dentist");
    EXPECT_EQ(row[1].toString(), "Town");
    EXPECT_EQ(row[2].toString(), "ann");
    EXPECT_EQ(row[3].toInt(), 0);
    EXPECT_EQ(row[4].toInt(), 2);
    // Not a positive id, so the row stands alone and is not taken for an occurrence under a
    // series. The calendar-file export looks for a parent under the same condition, ParentID above
    // 0.
    EXPECT_EQ(row[5].toInt(), -2);
    EXPECT_EQ(row[6].toInt(), -1);
    EXPECT_EQ(row[7].toInt(), 0);
    EXPECT_EQ(row[8].toInt(), 0);
    // The import fills in the creation time; a column left at its zero date would fail here.
    EXPECT_GT(row[9].toDouble(), 1);
}

// Maps a column in one form, checks the saved file with Python's configparser, then opens a second
// form over the same header and expects the column to be mapped already.
TEST_F(TCsvImport, TheMapIsSavedAndFoundByTheNextImport)
{
    const QByteArray bytes = "A,B,Surname,D,E\r\n1,2,Smith,4,5\r\n";
    {
        auto form = Dialog(TCsvImportKind::Contacts, bytes, friends);
        Map(*form, 2, QStringLiteral("LastName"));
        // The import is cancelled, so the map is kept even when no record was added. The braces
        // end this form before the file is read, which leaves the saved file as the one way the
        // map can reach the next form.
        form->btnCancel->click();
        EXPECT_EQ(form->result(), 2);
    }
    // Column sections are numbered from 1, so column index 2 is Contacts_Column_3. Columns without
    // a field get no section, and the list printed last proves it. optionxform = str keeps
    // configparser from turning the key names into lower case.
    const std::string script = R"PY(
import configparser, sys
ini = configparser.ConfigParser()
ini.optionxform = str
ini.read(sys.argv[1], encoding="utf-8")
print(ini["Contacts_Config"]["NumOfColumns"], ini["Contacts_Column_3"]["FieldName"],
      [s for s in ini.sections() if s.startswith("Contacts_Column_")])
)PY";
    EXPECT_EQ(Python(script, {CsvFieldMapFile().toStdString()}), "5 LastName ['Contacts_Column_3']\n");
    EXPECT_TRUE(CsvFieldMapFile().startsWith(DataFolder() + QStringLiteral("/System/")));
    auto again = Dialog(TCsvImportKind::Contacts, bytes, friends);
    ASSERT_EQ(again->Columns().size(), 5u);
    // FieldIndex starts at 1, hence the - 1. It is 0 for an unused column, so this lookup is valid
    // just for a mapped one.
    EXPECT_EQ(again->Fields()[size_t(again->Columns()[2].FieldIndex - 1)].FieldName, "LastName");
    EXPECT_EQ(again->Columns()[2].Caption, "LastName");
    // An unused column keeps its header from the file in brackets, while a mapped one shows the
    // field's caption instead.
    EXPECT_EQ(again->Columns()[0].Caption, "Unused (A)");
    EXPECT_EQ(again->Columns()[0].FieldIndex, 0);
}

// The last field has an index equal to FieldCount, the top of the range that starts at 1. Menu,
// saved map and import each have to include that upper end.
TEST_F(TCsvImport, TheLastFieldAddedCanBeMappedSavedAndImported)
{
    auto form = Dialog(TCsvImportKind::Contacts, "Name,Pastime\r\nZed,Chess\r\n", friends);
    // Dialog has already built the menu, so it is built again below to give the added field an
    // entry that Map can find.
    ASSERT_TRUE(form->AddField(QStringLiteral("Account"), QStringLiteral("Account Name"), 0));
    form->BuildFieldMenu();
    Map(*form, 0, QStringLiteral("LastName"));
    Map(*form, 1, QStringLiteral("Account"));
    EXPECT_EQ(form->Columns()[1].Caption, "Account Name");
    form->btnOK->click();
    // Account holds the second column's text, and FileAs is made from the last name alone.
    EXPECT_EQ(NewestRow("Contacts", {"LastName", "Account", "FileAs"}),
              (std::vector<QVariant>{"Zed", "Chess", "Zed"}));
    auto again = Dialog(TCsvImportKind::Contacts, "Name,Pastime\r\n", friends);
    // The saved map names Account, but a field the form does not have is passed over and the
    // column stays unused.
    EXPECT_EQ(again->Columns()[1].FieldIndex, 0);  // this dialog has no such field
    ASSERT_TRUE(again->AddField(QStringLiteral("Account"), QString(), 0));
    // Applies the saved map once more, now that the field is there. Its caption was given as
    // empty, so the column shows the field's name.
    again->LoadFieldMap();
    EXPECT_EQ(again->Columns()[1].FieldIndex, again->FieldCount());
    EXPECT_EQ(again->Columns()[1].Caption, "Account");
}

TEST_F(TCsvImport, TheFieldMenuNestsMoreSubmenusOfTwenty)
{
    TImportCSVForm form(*module);
    for (int i = 1; i <= 45; ++i)
        form.AddField(QStringLiteral("F%1").arg(i), QString(), 0);
    // 45 and 60 make 105 calls, but the form stops at 100 fields; the last five are not taken.
    for (int i = 0; i < 60; ++i)
        form.AddField(QStringLiteral("G%1").arg(i), QString(), 0);
    EXPECT_EQ(form.FieldCount(), 100);
    TImportCSVForm small(*module);
    // Forty-five fields fill three levels: 19 in the menu itself, 20 in its submenu and 6 in the
    // submenu of that one. Just the last field has a caption of its own; the others fall back to
    // their names.
    for (int i = 1; i <= 45; ++i)
        small.AddField(QStringLiteral("F%1").arg(i), i == 45 ? QStringLiteral("Last one") : QString(), 0);
    small.BuildFieldMenu();
    const QList<QAction*> top = small.TBXPopupMenu1->actions();
    ASSERT_GE(top.size(), 4);
    EXPECT_EQ(top[0]->text(), "Unused (Ignored on import)");
    EXPECT_EQ(top[1]->text(), "Reset All Columns To Unused");
    EXPECT_TRUE(top[2]->isSeparator());
    EXPECT_EQ(top.last()->text(), "&Cancel");
    const TMenuShape first = shapeOf(small.TBXPopupMenu1);
    ASSERT_EQ(first.Entries, 19);
    ASSERT_EQ(first.Submenus.size(), 1u);
    EXPECT_EQ(first.Submenus[0]->title(), "More...");
    const TMenuShape second = shapeOf(first.Submenus[0]);
    ASSERT_EQ(second.Entries, 20);
    ASSERT_EQ(second.Submenus.size(), 1u);
    const TMenuShape third = shapeOf(second.Submenus[0]);
    EXPECT_EQ(third.Entries, 6);
    EXPECT_TRUE(third.Submenus.empty());
    // Entry 45 sits two submenus down, so the lookup by index has to reach through all levels. Its
    // text is the caption, not the name F45.
    EXPECT_EQ(small.FieldMenuEntry(45)->text(), "Last one");
}

// Three ways to end without a record: OK with no column mapped, a reset that takes the mapping
// away, and a file that has gone. The contact count is taken once at the start and must still hold
// at the end.
TEST_F(TCsvImport, WithoutAMappedColumnTheUserIsAskedAndNothingIsRead)
{
    auto form = Dialog(TCsvImportKind::Contacts, "a,b\r\n1,2\r\n", friends);
    const int before = Count("Contacts");
    form->btnOK->click();
    // The fixture collects the questions put to the user in asked and replies with answer, so no
    // window waits here.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Message,
              "Please define which columns data goes to which field by clicking on the column headers.");
    EXPECT_EQ(Count("Contacts"), before);
    // Reset asks first and, answered, leaves every column unused.
    Map(*form, 0, QStringLiteral("LastName"));
    // The reset is confirmed through the fixture's reply, which has to be set before ResetColumns
    // asks.
    answer = mrYesSlot;
    form->ResetColumns();
    EXPECT_EQ(asked.back().Message, "Are you sure you want to reset all columns to Unused?");
    EXPECT_EQ(asked.back().YesCaption, "&Reset Columns");
    EXPECT_EQ(form->Columns()[0].FieldIndex, 0);
    // After a reset the caption is plain "Unused", without the file's header in brackets that a
    // freshly read column shows.
    EXPECT_EQ(form->Columns()[0].Caption, "Unused");
    // A file that is gone: nothing happens.
    form->FileName = QString::fromStdString(scratch.file("gone.csv"));
    // Drops the earlier questions, so that a new one would show in the check below. A column is
    // mapped again as well; without that, the question about unmapped columns would come first.
    asked.clear();
    Map(*form, 0, QStringLiteral("LastName"));
    form->btnOK->click();
    EXPECT_TRUE(asked.empty());
    EXPECT_EQ(Count("Contacts"), before);
}

TEST_F(TCsvImport, ExtraFieldsAreCountedInTheStatusLine)
{
    auto form = Dialog(TCsvImportKind::Contacts, "a,b\r\n1,2,3\r\n4,5\r\n", friends);
    // The header sets the number of columns, so the 3 in the first line is dropped. The message
    // counts the lines concerned, not the extra fields.
    EXPECT_EQ(form->Label1->text(),
              "Read 2 lines; 1 line had more fields than the header, its extra fields were ignored");
    // PreviewValue takes row, then column, both from 0 and without the header line.
    EXPECT_EQ(form->PreviewValue(0, 0), "1");
    EXPECT_EQ(form->PreviewValue(0, 1), "2");
}

// Amounts that do not convert are 0, and so are "nan", "inf" and numbers too
// large to hold: infinity or NaN in a row would be summed into every total
// and refused by a MySQL server.
TEST_F(TCsvImport, AmountsThatAreNoFiniteNumberAreStoredAsZero)
{
    const int folder = module->AddFolder(Top(1700, "Finance"), 1790, QString(), 1, 0, 0, "General");
    auto form = Dialog(TCsvImportKind::FinanceTransactions,
                       "Ref,Gross\r\nA1,12.50\r\nA2,abc\r\nA3,nan\r\nA4,-inf\r\nA5,1e400\r\nA6,Infinity\r\n",
                       folder);
    Map(*form, 0, QStringLiteral("TransactionRef"));
    Map(*form, 1, QStringLiteral("GrossAmount"));
    form->btnOK->click();
    // A bad amount still gives a record and, unlike an unreadable date, adds no remark to the
    // status line.
    EXPECT_EQ(form->Label1->text(), "Added 6 records");
    // Listed from the last line to the first, because NewestRow counts back from the newest row.
    // 1e400 in A5 lies beyond the range of a double, which ends near 1.8e308.
    const char* refs[] = {"A6", "A5", "A4", "A3", "A2", "A1"};
    const double amounts[] = {0, 0, 0, 0, 0, 12.5};
    for (int skip = 0; skip < 6; ++skip) {
        const std::vector<QVariant> row = NewestRow("FinanceTrans", {"TransactionRef", "GrossAmount"}, skip);
        SCOPED_TRACE(refs[skip]);
        EXPECT_EQ(row[0].toString(), QString::fromLatin1(refs[skip]));
        EXPECT_DOUBLE_EQ(row[1].toDouble(), amounts[skip]);
    }
}

// The third post is made to fail. The two records before it must stay, the fourth line must not be
// tried, and the form must stay open and say how far it got.
TEST_F(TCsvImport, AFailingWriteKeepsTheRecordsPostedBeforeIt)
{
    auto form = Dialog(TCsvImportKind::Contacts, "Last\r\nOne\r\nTwo\r\nThree\r\nFour\r\n", friends);
    Map(*form, 0, QStringLiteral("LastName"));
    const int before = Count("Contacts");
    int posts = 0;
    module->Zentv->WriteFailureHook = [&posts](const std::string& Operation) {
        // True lets the write go ahead. Operations other than posting a contact pass without being
        // counted, since ++posts is not reached for them; posts 1 and 2 pass and the third is
        // refused.
        return Operation != "Post Contacts" || ++posts <= 2;
    };
    form->btnOK->click();
    // The hook holds a reference to posts, a local of this test, so it is taken off before the
    // test ends.
    module->Zentv->WriteFailureHook = nullptr;
    ASSERT_FALSE(asked.empty());
    EXPECT_TRUE(asked.back().Message.startsWith("The import stopped after 2 records.")) << asked.back().Message.toStdString();
    EXPECT_EQ(form->Label1->text(), "Added 2 records");
    EXPECT_EQ(Count("Contacts"), before + 2);
    EXPECT_EQ(form->result(), 0);  // still open
}

// A secret column depends on a registered protector: with an empty one the field is missing from
// the menu, and with the real one the imported value is stored enciphered and can be deciphered
// again.
TEST_F(TCsvImport, VaultSecretsAreEncipheredOrNotOffered)
{
    const QByteArray bytes = "Name,Secret\r\nBank,hunter2\r\n";
    const QString path = QString::fromStdString(scratch.file("vault.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();
    // The menu is fixed when it is built, so a form made before a protector is registered does not
    // gain the column afterwards. Each half of the test therefore makes its own form.
    const auto makeForm = [&] {
        auto form = std::make_unique<TImportCSVForm>(*module);
        form->AddField(QStringLiteral("Name"), QString(), 0);
        form->AddField(QStringLiteral("Password"), QString(), 0);
        // Set before the menu is built, because whether a column is offered depends on the table
        // as well as the field.
        form->TargetTable = module->Vault.get();
        form->FileName = path;
        form->FolderId = 5;
        form->BuildFieldMenu();
        form->ReadFile(path, false);
        return form;
    };
    // An empty protector counts as none. The fields keep their indexes, so the missing entry is
    // looked up as 2 and Name is still 1.
    RegisterCsvSecretProtector(QStringLiteral("Vault"), QStringLiteral("Password"), {});
    {
        auto form = makeForm();
        EXPECT_EQ(form->FieldMenuEntry(2), nullptr);  // not offered
        EXPECT_NE(form->FieldMenuEntry(1), nullptr);
        EXPECT_FALSE(CsvColumnOffered(QStringLiteral("Vault"), QStringLiteral("Password")));
        EXPECT_TRUE(CsvColumnOffered(QStringLiteral("Vault"), QStringLiteral("Name")));
    }
    RegisterCsvSecretProtectors();
    // The vault's keys have to be open before the import, as the protector needs them to encipher
    // and the check below needs them to decipher.
    ASSERT_TRUE(vault::VaultKeysFor(*module->Zentv).OpenWithPassword(vault::SecretOf(QStringLiteral("lock"))));
    auto form = makeForm();
    Map(*form, 0, QStringLiteral("Name"));
    Map(*form, 1, QStringLiteral("Password"));
    form->btnOK->click();
    ASSERT_EQ(form->result(), 1);
    const std::vector<QVariant> row = NewestRow("Vault", {"Name", "Password", "ItemType", "FolderId"});
    EXPECT_EQ(row[0].toString(), "Bank");
    // Checked from both sides: the stored text neither equals nor contains the typed secret, and
    // deciphering it for the same field gives the secret back.
    EXPECT_NE(row[1].toString(), "hunter2");
    EXPECT_FALSE(row[1].toString().contains("hunter2"));
    EXPECT_EQ(vault::VaultDecipher(*module->Zentv, row[1].toString(), QStringLiteral("Password")), "hunter2");
    EXPECT_EQ(row[2].toInt(), 0);
    EXPECT_EQ(row[3].toInt(), 5);
    // The opened keys outlast the form, so they are dropped here and do not carry over into the
    // next test.
    vault::ForgetVaultKeys();
}

// A sign-in password is checked, not read back, so the test cannot compare texts: the stored value
// must differ from the typed one and still be accepted by CheckUserPassword.
TEST_F(TCsvImport, ResourcePasswordsAreStoredAsSignInHashes)
{
    TImportCSVForm form(*module);
    form.AddField(QStringLiteral("Caption"), QString(), 0);
    form.AddField(QStringLiteral("Password"), QString(), 0);
    // Set ahead of BuildFieldMenu, since the table decides with the field name whether Password
    // gets an entry.
    form.TargetTable = module->Resources.get();
    form.BuildFieldMenu();
    const QString path = QString::fromStdString(scratch.file("people.csv"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("Who,Pass\r\nDesk,opensesame\r\n");
    file.close();
    form.FileName = path;
    form.ReadFile(path, false);
    Map(form, 0, QStringLiteral("Caption"));
    Map(form, 1, QStringLiteral("Password"));
    form.btnOK->click();
    const QString stored = NewestRow("Resources", {"Password"})[0].toString();
    EXPECT_NE(stored, "opensesame");
    EXPECT_TRUE(module->CheckUserPassword(QStringLiteral("opensesame"), stored));
}

TEST_F(TCsvImport, ScreenshotOfAPreviewWithTwoMappedColumns)
{
    auto form = Dialog(TCsvImportKind::Contacts,
                       "Last,First,Company,Phone,Town\r\nSmith,Ann,Acme,555 1234,Springfield\r\n"
                       "Jones,Bob,Widgets,555 9876,Shelbyville\r\n",
                       friends);
    Map(*form, 0, QStringLiteral("LastName"));
    Map(*form, 1, QStringLiteral("FirstName"));
    form->show();
    // Lets the event loop run, so that the window is laid out and painted before it is grabbed.
    QTest::qWait(50);
    const QAbstractItemModel* model = form->vst->model();
    EXPECT_EQ(model->headerData(0, Qt::Horizontal).toString(), "LastName");
    EXPECT_EQ(model->headerData(1, Qt::Horizontal).toString(), "FirstName");
    // An unmapped column shows its header from the file in brackets, in the tooltip too, where a
    // narrow column can still be read in full.
    EXPECT_EQ(model->headerData(2, Qt::Horizontal).toString(), "Unused (Company)");
    EXPECT_EQ(model->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), "Unused (Company)");
    // Model rows leave out the header line, so row 1, column 4 is the town of the second person.
    EXPECT_EQ(model->data(model->index(1, 4)).toString(), "Shelbyville");
    EXPECT_EQ(form->Label1->text(), "Read 2 lines");
    // Saving an image does not create missing folders, so the folder is made first.
    QDir().mkpath(QStringLiteral(ZT_SCREENSHOT_DIR));
    EXPECT_TRUE(form->grab().save(QStringLiteral(ZT_SCREENSHOT_DIR "/csv-import.png")));
}
