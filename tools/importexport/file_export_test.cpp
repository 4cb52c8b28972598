// The exports through the probe over the fixture's closed database file,
// read back by Python: contacts with quotes, commas, line breaks and
// Cyrillic letters through the csv module, an empty table, one resource's
// appointments, one folder's contacts, resources without their secrets,
// the records a restricted user may see; three mails as an mbox file read
// by the mailbox module and as raw messages one after another, every
// message the user may see, and one resource's appointments as an
// iCalendar file read by python3-icalendar. Also the CSV quoting itself.
#include "tools/importexport/importexport_test_support.h"

#include "app/users/permissions.h"
#include "tools/importexport/file_export.h"

namespace {

// Python's csv module: every row as "value|value|..." with line breaks
// shown as "\n", then the header's column count.
const char* const kReadCsv = R"(
import csv, sys
with open(sys.argv[1], newline='', encoding='utf-8') as f:
    data = f.read()
assert not data.startswith('\ufeff')
rows = list(csv.reader(data.splitlines(keepends=True)))
want = sys.argv[2:]
header = rows[0]
for row in rows[1:]:
    assert len(row) == len(header), (len(row), len(header))
    print('|'.join(row[header.index(c)].replace('\r\n', '\\n') for c in want))
print('columns', len(header))
for name in ('Password', 'ItemSettings', 'FolderSettings'):
    if name in header: print('has', name)
)";

} // namespace

using TFileExport = TImportExportFixture;

TEST(CsvQuoting, QuotesAreDoubledAndEveryValueEnclosed)
{
    EXPECT_EQ(CsvQuoted("a\"b"), "\"a\"\"b\"");
    EXPECT_EQ(CsvQuoted(""), "\"\"");
    EXPECT_EQ(CsvQuoted("\"\"x\"y\""), "\"\"\"\"\"x\"\"y\"\"\"");
    QByteArray appended = "a,";
    AppendCsvQuoted(appended, QStringLiteral("b\"c"));
    EXPECT_EQ(appended, "a,\"b\"\"c\"");
    EXPECT_EQ(CsvQuoted(QString::fromUtf8("Жук")), QByteArray("\"") + QString::fromUtf8("Жук").toUtf8() + "\"");
    EXPECT_TRUE(IsWithheldColumn("Resources", "Password"));
    EXPECT_TRUE(IsWithheldColumn("Resources", "ItemSettings"));
    EXPECT_FALSE(IsWithheldColumn("Contacts", "Password"));
}

TEST_F(TFileExport, TablesAsCsvReadByPython)
{
    module->CloseDatabase();
    const std::string out = scratch.file("contacts.csv");
    struct Case {
        const char* Name;
        std::vector<std::string> Arguments;
        std::vector<std::string> Columns;
        std::string Rows;
    };
    const std::string friendsRange = "folder:" + std::to_string(friends);
    const Case cases[] = {
        {"every contact", {"62", "1", out, "--range", "all"}, {"FileAs", "CompanyName", "Body"},
         "Ann \"the\" Quote|Comma, Inc.|first line\\nsecond line\n"
         "Борис Пастернак|Переделкино|\nWalter||\n"},
        {"a folder's contacts", {"62", "1", out, "--range", friendsRange}, {"FileAs"},
         "Ann \"the\" Quote\nБорис Пастернак\n"},
        {"shown rows", {"62", "1", out, "--range", "shown:" + std::to_string(walter) + "," + std::to_string(ann)},
         {"FileAs"}, "Ann \"the\" Quote\nWalter\n"},
        {"an empty table", {"61", "1", out, "--range", "all"}, {}, ""},
        {"one resource's appointments", {"60", "1", out, "--range", "folder:0", "--resource", "ann"}, {"Subject"},
         "Ann's meeting\n"},
        {"resources", {"63", "1", out, "--range", "all"}, {"Caption", "Username"}, "Room|keeper\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        std::vector<std::string> arguments = {"export", file};
        arguments.insert(arguments.end(), c.Arguments.begin(), c.Arguments.end());
        const ProgramResult result = Probe(arguments);
        ASSERT_EQ(result.exitCode, 0) << result.output;
        std::vector<std::string> python = {out};
        python.insert(python.end(), c.Columns.begin(), c.Columns.end());
        const std::string read = Python(kReadCsv, python);
        EXPECT_EQ(read.substr(0, read.find("columns")), c.Rows);
        EXPECT_EQ(read.find("has "), std::string::npos) << read;
        const QByteArray bytes = FileBytes(out);
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        EXPECT_TRUE(bytes.startsWith('"'));
        // The probe reports the rows written.
        EXPECT_EQ(std::stoi(result.output), int(std::count(c.Rows.begin(), c.Rows.end(), '\n')));
    }
}

TEST_F(TFileExport, AllRecordsAreTheRecordsTheUserMaySee)
{
    // A user of the contacts and export rights whose one allowed folder is
    // Friends, without the right to every contact.
    QByteArray block(users::kPermissionBlockSize, '\0');
    for (int p : {2, 9, 14})
        block[3 + p] = 1;
    module->Resources->Append();
    module->Resources->SetAsWideString("Caption", "Ulla");
    module->Resources->SetAsWideString("ResourceID", "ulla");
    module->Resources->SetAsInteger("Status", 3);
    for (const auto& [column, bytes] : {std::pair{"ItemSettings", block},
                                        {"FolderSettings", users::WriteFolderList({friends, mailFolder})}}) {
        std::unique_ptr<TStream> stream = module->Resources->CreateBlobStream(column, TBlobStreamMode::bmWrite);
        stream->Write(bytes.constData(), bytes.size());
        module->Resources->StoreBlobStream(column, stream.get());
    }
    ASSERT_TRUE(module->Resources->Post());
    const int ulla = int(module->Resources->GetLastAutoIncValue("id"));
    module->CloseDatabase();
    const std::string out = scratch.file("seen.csv");
    ProgramResult result = Probe({"export", file, "62", "1", out, "--range", "all", "--user", std::to_string(ulla)});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(Python(kReadCsv, {out, "FileAs"}).substr(0, 40).find("Walter"), std::string::npos);
    EXPECT_EQ(result.output, "2\n");
    const std::string mbox = scratch.file("seen.mbx");
    result = Probe({"export", file, "64", "2", mbox, "--range", "all", "--user", std::to_string(ulla)});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "2\n");
}

TEST_F(TFileExport, ThreeSelectedMailsAsMboxAndAsRawMessages)
{
    module->CloseDatabase();
    for (size_t i = 0; i < raws.size(); ++i) {
        std::ofstream raw(scratch.file("raw" + std::to_string(i)), std::ios::binary);
        raw.write(raws[i].constData(), raws[i].size());
    }
    const std::string ids =
        std::to_string(messages[0]) + "," + std::to_string(messages[1]) + "," + std::to_string(messages[2]);
    const std::string mbox = scratch.file("three.mbx");
    ProgramResult result = Probe({"export", file, "64", "2", scratch.file("three.eml"), "--range", "selected:" + ids});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "3\n");
    const std::string read = Python(R"(
import mailbox, re, sys
folder = sys.argv[1]
box = mailbox.mbox(folder + '/three.mbx', create=False)
keys = box.keys()
print(len(keys))
quoted = re.compile(rb'^>+From ')
for i, key in enumerate(keys):
    got = [l for l in box.get_bytes(key).split(b'\r\n') if not quoted.match(l)]
    want = [l for l in open(folder + '/raw%d' % i, 'rb').read().split(b'\r\n') if not re.match(rb'^>*From ', l)]
    while got and got[-1] == b'': got.pop()
    while want and want[-1] == b'': want.pop()
    print('same' if got == want else 'differs %r %r' % (got, want))
    print(box.get_message(key).get_from())
)",
                                    {scratch.path()});
    EXPECT_EQ(read.substr(0, read.find('\n')), "3") << read;
    EXPECT_EQ(read.find("differs"), std::string::npos) << read;
    // The "From " lines name the received date in English.
    EXPECT_NE(read.find("- Thu Dec 10 12:00:00 2026"), std::string::npos) << read;
    const QByteArray stored = FileBytes(mbox);
    EXPECT_TRUE(stored.contains("\r\n>From here on, we quote.\r\n>>From the past.\r\n"));

    result = Probe({"export", file, "64", "1", scratch.file("three.mbx"), "--range", "selected:" + ids});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(FileBytes(scratch.file("three.eml")), raws[0] + "\r\n" + raws[1] + "\r\n" + raws[2] + "\r\n");

    // Every message, and one folder's.
    result = Probe({"export", file, "64", "1", scratch.file("all.eml"), "--range", "all"});
    EXPECT_EQ(result.output, "3\n");
    result = Probe({"export", file, "64", "1", scratch.file("folder.eml"), "--range",
                    "folder:" + std::to_string(otherMailFolder)});
    EXPECT_EQ(result.output, "1\n");
    EXPECT_EQ(FileBytes(scratch.file("folder.eml")), raws[2] + "\r\n");
}

TEST_F(TFileExport, TheCalendarFileEntryWritesICalendarThatPythonReads)
{
    module->CloseDatabase();
    const char* const readSubjects = R"(
import sys
from icalendar import Calendar
cal = Calendar.from_ical(open(sys.argv[1], 'rb').read())
for kind in ('VEVENT', 'VTODO'):
    for item in cal.walk(kind):
        print(kind, item['SUMMARY'])
)";
    const std::string events = scratch.file("calendar.ics");
    ProgramResult result = Probe({"export", file, "60", "2", events, "--range", "folder:0", "--resource", "ann"});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(Python(readSubjects, {events}), "VEVENT Ann's meeting\n");
    // Only appointments and tasks have a calendar form; other kinds say so.
    const std::string contacts = scratch.file("contacts.ics");
    result = Probe({"export", file, "62", "2", contacts, "--range", "all"});
    EXPECT_FALSE(QFile::exists(QString::fromStdString(contacts)));
}

TEST_F(TFileExport, TheStepTable)
{
    const ProgramResult result = Probe({"steps"});
    ASSERT_EQ(result.exitCode, 0);
    const QStringList lines = QString::fromStdString(result.output).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 71);
    const auto field = [&](int Step, int Index) { return lines[Step].split('\t').value(Index); };
    EXPECT_EQ(field(0, 1), "tsBegin");
    EXPECT_EQ(field(42, 1), "tsGenImport");
    EXPECT_EQ(field(42, 3), "0");
    EXPECT_EQ(field(42, 4), "42");
    EXPECT_EQ(field(64, 1), "tsGenExportFile");
    EXPECT_EQ(field(64, 3), "59");
    EXPECT_EQ(field(64, 4), "-1");
    for (int step : {15, 17, 65, 69, 70}) {
        EXPECT_EQ(field(step, 1), "tsBegin") << step;
        EXPECT_EQ(field(step, 3), "-1") << step;
        EXPECT_EQ(field(step, 4), "-1") << step;
    }
    EXPECT_EQ(field(13, 1), "tsBegin");
    EXPECT_EQ(field(13, 5), "message: Outlook is not available on this system.");
    EXPECT_EQ(field(36, 5), "message: Pocket PC devices are not available on this system.");
}
