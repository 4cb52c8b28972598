// The calendar's imports, prints and links through the running program: a
// CSV file written by Python's csv module and a tab-separated one imported
// for the calendar's current resource and shown at once (the rows read back
// by ztsql and checked against Python's own reading of the dates); an
// iCalendar file written by python3-icalendar; the details card, the
// comments and the calendar as shown printed to PDF files (pdftotext,
// pdfinfo and pdftoppm read them, Python finds the appointment's colour at
// its place); without anything to print with, the details print stops with
// its message and the calendar print runs on; a link made from the
// appointment is a Links row.
#include "program/drive/drive_test_support.h"

#include "platform/scheduler/recurrence_rules.h"
#include "sections/calendar/ical/ical_test_files.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

// Runs ztsql once on File and returns what it printed. The first line holds the column names and
// the rows follow with tabs between values, so callers read a single value with section('\n', 1,
// 1). The exit code and error output are not looked at: a statement that fails is noticed only
// when its text or rows are missing from a later comparison.
QString importZtsql(const QString& File, const QString& Sql)
{
    QProcess process;
    process.start(QStringLiteral(ZT_ZTSQL), {QStringLiteral("-c"), Sql, File});
    // Waits until ztsql ends, at most a minute, so the output below is complete and the database
    // can be handed to the next process.
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Saves Script as Name in Folder and runs it with Arguments, which the script sees from
// sys.argv[1] on. Only standard output comes back. A Python error goes to the error output
// instead, so callers check the number of lines, the text or the file they expect before relying
// on the result.
QString runPython(const QString& Folder, const char* Name, const char* Script, const QStringList& Arguments = {})
{
    const QString path = Folder + QLatin1Char('/') + QLatin1String(Name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return {};
    // The script goes out byte for byte up to its closing zero, so the Cyrillic subject in
    // kCsvScript reaches Python in this source file's own encoding; Python 3 reads scripts as
    // UTF-8.
    file.write(Script);
    // Closing writes the buffered text to disk; Python would otherwise find a script that is empty
    // or cut short.
    file.close();
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{path} + Arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Runs a program found through PATH. Tools that print, such as pdftotext with "-" as its output
// file, give their text as the result. pdftoppm writes a picture file instead, and its caller
// drops the result.
QString runTool(const QString& Program, const QStringList& Arguments)
{
    QProcess process;
    process.start(Program, Arguments);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Ten rows, quoted, with a comma, a quote and a line break inside fields, a
// non-Latin subject and the dates in the British short forms the run's
// locale gives ("dd/mm/yyyy hh:mm"); prints the rows as Python means them.
const char* kCsvScript = R"PY(
import csv, sys, datetime
folder, delimiter, name = sys.argv[1], sys.argv[2], sys.argv[3]
rows = []
with open(folder + '/' + name, 'w', newline='', encoding='utf-8') as f:
    w = csv.writer(f, delimiter='\t' if delimiter == 'tab' else ',', quoting=csv.QUOTE_ALL)
    w.writerow(['Title', 'Begins', 'Ends', 'Where', 'What'])
    for i in range(10):
        start = datetime.datetime(2025, 3, 3 + i, 8 + i % 6, 15 * (i % 4))
        end = start + datetime.timedelta(minutes=45)
        subject = 'Встреча №%d' % i if i == 4 else 'Review, "round" %d' % i
        w.writerow([subject, start.strftime('%d/%m/%Y %H:%M'), end.strftime('%d/%m/%Y %H:%M'),
                    'Room %d' % i, 'Line one\nline two'])
        print('%s|%s|%s|Room %d' % (subject, start.isoformat(' '), end.isoformat(' '), i))
)PY";

// ztsql's rows of DayViewEvents, with the dates turned into Python's form.
const char* kRowsScript = R"PY(
import sys, datetime
lines = open(sys.argv[1], encoding='utf-8').read().split('\n')[1:]
def iso(text):
    return datetime.datetime.strptime(text, '%m/%d/%Y %I:%M:%S %p').isoformat(' ')
for line in lines:
    if not line:
        continue
    subject, start, end, location, resource, options, parent = line.split('\t')
    print('%s|%s|%s|%s|%s|%s|%s' % (subject.replace('\\t', '\t'), iso(start), iso(end), location, resource,
                                    options, parent))
)PY";

// The centre of the pixels of a colour on page 1 of a picture, "x y count".
const char* kColourScript = R"PY(
import sys
from PIL import Image
image = Image.open(sys.argv[1]).convert('RGB')
# The event's gradient: from its colour E05030 at the top to 64 darker in
# each channel at the bottom (the blue channel stops at 0).
top = (0xE0, 0x50, 0x30)
def on_gradient(p):
    for k in range(0, 65, 2):
        shade = tuple(max(0, c - k) for c in top)
        if sum(abs(p[i] - shade[i]) for i in range(3)) < 24:
            return True
    return False
xs = ys = n = 0
w, h = image.size
pixels = image.load()
for y in range(h):
    for x in range(w):
        p = pixels[x, y]
        if p[0] > 0x90 and p[1] < 0x70 and p[2] < 0x50 and on_gradient(p):
            xs += x; ys += y; n += 1
print('%d %d %d' % (xs // max(n, 1), ys // max(n, 1), n))
)PY";


// 200 appointments in Berlin time, 30 of them series of ten kinds of rule,
// each series with one occurrence left out and every third appointment with
// a reminder (python3-dateutil finds the rules' first dates).
const char* kTwoHundredScript = R"PY(
import sys, datetime, random, itertools
from dateutil import rrule
random.seed(7)
lines=["BEGIN:VCALENDAR","VERSION:2.0","PRODID:-//Gen//EN"]
rules=["FREQ=WEEKLY;INTERVAL=2;BYDAY=MO,TH","FREQ=MONTHLY;BYDAY=-1FR","FREQ=MONTHLY;BYMONTHDAY=31","FREQ=YEARLY;BYMONTH=11;BYDAY=4TH",
"FREQ=DAILY;BYDAY=MO,TU,WE,TH,FR;COUNT=40","FREQ=WEEKLY;BYDAY=SA,SU","FREQ=MONTHLY;INTERVAL=2;BYDAY=2TU","FREQ=YEARLY;BYDAY=1MO",
"FREQ=DAILY;INTERVAL=3;COUNT=25","FREQ=MONTHLY;BYDAY=MO,TU,WE,TH,FR;BYSETPOS=-1"]
def fmt(d): return d.strftime("%Y%m%dT%H%M%S")
for i in range(200):
    start=datetime.datetime(2026,1,1,8,0)+datetime.timedelta(days=random.randint(0,300),minutes=30*random.randint(0,20))
    rule=None
    if i<30:
        rule=rules[i%len(rules)]
        occ=list(itertools.islice(rrule.rrulestr(rule,dtstart=start),6))
        start=occ[0]
    lines+=["BEGIN:VEVENT","UID:gen-%d@test"%i,"SUMMARY:Event %03d"%i,"DTSTART;TZID=Europe/Berlin:"+fmt(start),
            "DTEND;TZID=Europe/Berlin:"+fmt(start+datetime.timedelta(hours=1)),"LOCATION:Room %d"%(i%7),"DESCRIPTION:Notes of %d"%i]
    if rule:
        lines+=["RRULE:"+rule,"EXDATE;TZID=Europe/Berlin:"+fmt(occ[2])]
    if i%3==0: lines+=["BEGIN:VALARM","ACTION:DISPLAY","TRIGGER:-PT%dM"%(5*(i%4+1)),"DESCRIPTION:x","END:VALARM"]
    lines.append("END:VEVENT")
lines.append("END:VCALENDAR")
open(sys.argv[1] + "/in.ics","w").write("\r\n".join(lines)+"\r\n")
)PY";

// Each event's occurrences (dateutil, in the event's zone, EXDATE left out)
// in two files compared: "events A B same S occurrences N", then a DIFF line
// per event that differs.
const char* kSameOccurrencesScript = R"PY(
import sys, datetime
from zoneinfo import ZoneInfo
from icalendar import Calendar
from dateutil import rrule
def occurrences(path):
    cal = Calendar.from_ical(open(path,'rb').read())
    out = {}
    for e in cal.walk('VEVENT'):
        name = str(e['SUMMARY']); s = e['DTSTART'].dt
        tz = ZoneInfo(str(e['DTSTART'].params.get('TZID','Europe/Berlin')))
        first = s.replace(tzinfo=None).replace(tzinfo=tz)
        left = set()
        ex = e.get('EXDATE'); ex = ex if isinstance(ex, list) else ([ex] if ex else [])
        for x in ex:
            for d in x.dts: left.add(d.dt.replace(tzinfo=None))
        if 'RRULE' in e:
            seq = []
            for n, m in enumerate(rrule.rrulestr(e['RRULE'].to_ical().decode(), dtstart=first)):
                if n >= 80 or m.year > 2036: break
                if m.replace(tzinfo=None) not in left: seq.append(m.astimezone(datetime.timezone.utc))
        else:
            seq = [first.astimezone(datetime.timezone.utc)]
        out[name] = seq
    return out
a = occurrences(sys.argv[1]); b = occurrences(sys.argv[2])
same = sum(1 for k in a if a[k] == b.get(k))
print('events', len(a), len(b), 'same occurrences', same, 'occurrences', sum(len(v) for v in a.values()))
for k in a:
    if a[k] != b.get(k): print('DIFF', k, a[k][:3], b.get(k, [])[:3])
)PY";

// gtest makes a new fixture object for each test, so every test starts with its own folder,
// database and home. Within one test the database file stays the same from run to run, which lets
// ztsql prepare rows before a run and read them after it.
class DriveCalendarImport : public ::testing::Test {
protected:
    // A fatal failure in here makes gtest skip the test's body, so the bodies can rely on the
    // database copy being in place.
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        file = dir.path() + "/calendar.zt3";
        home = dir.path() + "/home";
        ASSERT_TRUE(QFile::copy(QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3"), file));
        // QFile::copy carries over the permissions of the original. If Defaults.ds3 is read-only,
        // the copy would be too, and the inserts below could not be written.
        QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        QDir().mkpath(home);
        // The tests name these two by ResourceID, R-ADA and R-SAM. Where the row's number is
        // needed, they look it up afterwards, since the database gives it out.
        importZtsql(file, "INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('Ada Fox', 'R-ADA', TRUE);"
                          "INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('Sam Lee', 'R-SAM', TRUE)");
        // The British locale makes the day come first, as kCsvScript writes it: 03/03/2025 08:00.
        // Under a month-first locale 04/03/2025 would be read as 3 April.
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("en_GB.UTF-8"));
        // A zone other than that of the test calendars makes conversion visible: 09:00 in Berlin
        // in May is 07:00 UTC and 03:00 in New York. A test can insert another TZ before it calls
        // run().
        environment.insert(QStringLiteral("TZ"), QStringLiteral("America/New_York"));
    }
    // Wraps Script in what all the tests need: a fixed clock, this test's database opened, section
    // 1 shown, and "quit" at the end. Script has to end with a line break, or "quit" would become
    // part of its last command.
    TDriveRun run(const QString& Script)
    {
        return RunDrive(home, "clock 2026-02-10 08:00\nfile " + file + "\naction actOpenDatabase\nsection 1\n" + Script +
                                  "quit\n",
                        {"-nosplash"}, environment);
    }
    // Gives the appointments in the order of their ids, one line each, as
    // "subject|start|end|location|resource|options|parent". ztsql's output goes through a file to
    // kRowsScript, which drops the heading line and rewrites the dates in the form kCsvScript
    // prints, so both texts can be compared directly.
    QStringList rows()
    {
        QFile out(dir.path() + "/rows.txt");
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and only
        // compile in functions that return void.
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        // The seven columns have to stay in this order and number: kRowsScript unpacks them by
        // position.
        out.write(importZtsql(file, "SELECT Subject, StartDate, EndDate, Location, ResourceID, Options, ParentID "
                                    "FROM DayViewEvents ORDER BY id")
                      .toUtf8());
        // Python opens the file by name next, so the text has to be on disk by then.
        out.close();
        return runPython(dir.path(), "rows.py", kRowsScript, {dir.path() + "/rows.txt"})
            .split('\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir dir;
    QString file, home;
    QProcessEnvironment environment;
};

// Both imports go into one database, one run after the other, and the expected text grows with
// them. The second comparison therefore also shows that the first ten rows stayed as they were.
TEST_F(DriveCalendarImport, ACsvAndATabSeparatedFileComeInForTheCurrentResource)
{
    // The script writes the CSV file and also prints the rows as it means them. The line break
    // inside the "What" column is not printed, so one line stands for one row.
    const QStringList comma =
        runPython(dir.path(), "make_rows.py", kCsvScript, {dir.path(), "comma", "last_year.csv"}).split('\n', Qt::SkipEmptyParts);
    // Ten lines show that the script ran to its end. With an empty result the later comparisons
    // would have nothing to compare.
    ASSERT_EQ(comma.size(), 10);
    // The file's headings (Title, Begins, Ends, Where, What) are not the names of the fields; MAP
    // 1,2,3,4,5 gives its columns to Subject, StartDate, EndDate, Location and Notes in that
    // order.
    const TDriveRun first = run("calendar select-resource R-ADA\ncalendar view workweek 2025-03-03\n"
                                "calendar import " + dir.path() + "/last_year.csv csv 1,2,3,4,5\ncalendar events\n");
    ASSERT_EQ(first.ExitCode, 0) << first.ErrorOutput.toStdString() << first.Lines.join('\n').toStdString();
    EXPECT_EQ(first.LinesStartingWith("IMPORTED "), QStringList{"IMPORTED 10"});
    // Shown at once: the week's five rows are laid out.
    EXPECT_EQ(first.LinesStartingWith("EVENT 2025-03-0").size(), 5) << first.Lines.join('\n').toStdString();
    // Python's line supplies the first four of the seven values rows() gives; the suffix adds the
    // resource, Options and ParentID expected of an imported row.
    QStringList expected;
    for (const QString& line : comma)
        expected << line + "|R-ADA|2|-2";
    // Comparing the joined text checks the number and the order of the rows as well as their
    // values, and a failure prints both sides.
    EXPECT_EQ(rows().join('\n').toStdString(), expected.join('\n').toStdString());

    // The same rows tab-separated, for the other resource, with the
    // location left out.
    const QStringList tab =
        runPython(dir.path(), "make_rows.py", kCsvScript, {dir.path(), "tab", "tabbed.csv"}).split('\n', Qt::SkipEmptyParts);
    // The third 0 position of MAP is the fourth field: in 1,2,3,0,5 the location gets no column,
    // while the notes still come from column 5.
    const TDriveRun second = run("calendar select-resource R-SAM\n"
                                 "calendar import " + dir.path() + "/tabbed.csv tab 1,2,3,0,5\n");
    ASSERT_EQ(second.ExitCode, 0) << second.Lines.join('\n').toStdString();
    EXPECT_EQ(second.LinesStartingWith("IMPORTED "), QStringList{"IMPORTED 10"});
    // Keeps subject, start and end and leaves the location empty: "...|2025-03-03
    // 08:00:00|2025-03-03 08:45:00|Room 0" becomes "...|2025-03-03 08:00:00|2025-03-03
    // 08:45:00||R-SAM|2|-2".
    for (const QString& line : tab)
        expected << line.section('|', 0, 2) + "||R-SAM|2|-2";
    EXPECT_EQ(rows().join('\n').toStdString(), expected.join('\n').toStdString());
}

// The edit command is given twice for R-ADA and once for R-SAM, and the open editors are listed
// after each resource. The second command for R-ADA must not add an editor.
TEST_F(DriveCalendarImport, EditResourceDetailsOpensOneEditorPerResource)
{
    const TDriveRun edited = run("calendar select-resource R-ADA\nsectionaction actEditSelectedUser\n"
                                 "sectionaction actEditSelectedUser\ncalendar editors\n"
                                 "calendar select-resource R-SAM\nsectionaction actEditSelectedUser\ncalendar editors\n"
                                 "sectionaction actDeleteSelectedUser\n");
    ASSERT_EQ(edited.ExitCode, 0) << edited.Lines.join('\n').toStdString();
    // The editors are reported by record id, not by ResourceID, so the ids are looked up for the
    // comparison.
    const QString ada = importZtsql(file, "SELECT id FROM Resources WHERE ResourceID = 'R-ADA'").section('\n', 1, 1);
    const QString sam = importZtsql(file, "SELECT id FROM Resources WHERE ResourceID = 'R-SAM'").section('\n', 1, 1);
    // The first list has R-ADA's id once despite two commands. The second has both, R-ADA first,
    // because "calendar editors" lists the oldest editor first.
    EXPECT_EQ(edited.LinesStartingWith("EDITORS "),
              (QStringList{"EDITORS resource " + ada, "EDITORS resource " + ada + "," + sam}));
    // By then R-SAM is the selected resource and both editors are still open; the delete command
    // has to report itself disabled in that state.
    EXPECT_EQ(edited.LinesStartingWith("SECTIONACTION actDeleteSelectedUser"),
              QStringList{"SECTIONACTION actDeleteSelectedUser disabled"});
}

TEST_F(DriveCalendarImport, AnICalendarFileComesInWithItsSeries)
{
    ASSERT_FALSE(WriteICalendarShapes(dir.path()).isEmpty());
    // The view is moved to the week of 4 May after the import, so that "calendar events" lists
    // occurrences of the series and not the week of the fixed clock.
    const TDriveRun imported = run("calendar select-resource R-SAM\ncalendar import " + dir.path() +
                                   "/meetings.ics ics\ncalendar view week 2026-05-04\ncalendar events\n");
    ASSERT_EQ(imported.ExitCode, 0) << imported.Lines.join('\n').toStdString();
    EXPECT_EQ(imported.LinesStartingWith("IMPORTED "), QStringList{"IMPORTED 5"});
    // The report names the file without its folder, and it must appear exactly once.
    EXPECT_EQ(imported.LinesStartingWith("DIALOG: ").filter("Imported 5 appointments from \"meetings.ics\".").size(), 1);
    // The week of 4 May shows the Monday and Wednesday of the series, in New
    // York time (09:00 in Berlin).
    EXPECT_EQ(imported.LinesStartingWith("EVENT 2026-05-04T03:00").size(), 1) << imported.Lines.join('\n').toStdString();
    EXPECT_EQ(imported.LinesStartingWith("EVENT 2026-05-06T03:00").size(), 1);
    // This counts rows, while IMPORTED counts appointments, so the two numbers differ: five
    // appointments of the file take six rows.
    EXPECT_EQ(importZtsql(file, "SELECT COUNT(*) FROM DayViewEvents WHERE ResourceID = 'R-SAM'").section('\n', 1, 1),
              "6");
}

// One long run does all the printing and linking, and the PDF files, the driver's lines and the
// database are examined afterwards. The order of the script's steps matters: the event's place is
// listed after the window is resized and before the calendar is printed, so the listed pixels
// belong to the picture in calendar.pdf.
TEST_F(DriveCalendarImport, TheDetailsCommentsAndCalendarPrintToPdfFiles)
{
    const QString pdf = dir.path() + "/";
    // Builds the path that "chooseitem 600|Friends|Ann" walks: a top folder of type 600, the
    // folder Friends under it and the contact Ann in that. The id of each step is read back
    // because the next row refers to it.
    importZtsql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 600, 'Contacts')");
    const QString top = importZtsql(file, "SELECT id FROM Folders WHERE FolderType = 600").section('\n', 1, 1);
    importZtsql(file, "INSERT INTO Folders (ParentId, FolderType, Name) VALUES (" + top + ", 601, 'Friends')");
    const QString friends = importZtsql(file, "SELECT id FROM Folders WHERE FolderType = 601").section('\n', 1, 1);
    importZtsql(file, "INSERT INTO Contacts (FileAs, Folder) VALUES ('Ann', " + friends + ")");
    const QString ann = importZtsql(file, "SELECT id FROM Contacts WHERE FileAs = 'Ann'").section('\n', 1, 1);
    // Each link command that opens the chooser has its own "chooseitem" before it. "calendar link
    // contact" has none, since it is expected to be hidden and is then never triggered. The
    // printer is switched on again before the links, after the two prints without one.
    const TDriveRun printed = run(
        "calendar select-resource R-ADA\ncalendar view workweek 2026-02-09\n"
        "calendar add \"Board meeting\" 2026-02-10 12:00 13:30 resource R-ADA\n"
        "calendar edit \"Board meeting\" color E05030\n"
        "calendar select \"Board meeting\"\ncalendar tab comments\ncalendar comments Bring the quarterly figures\n"
        "calendar print details " + pdf + "details.pdf\n"
        "calendar print comments " + pdf + "comments.pdf\n"
        "calendar size 1100 2100\ncalendar select-resource R-ADA\ncalendar events\n"
        "calendar print calendar " + pdf + "calendar.pdf\n"
        "calendar printer none\n"
        "calendar print details " + pdf + "none.pdf\n"
        "calendar print calendar " + pdf + "still.pdf\n"
        "calendar printer pdf\n"
        "calendar select \"Board meeting\"\nchooseitem 600|Friends|Ann\ncalendar link appointment\n"
        "calendar select-resource R-SAM\nchooseitem 600|Friends|Ann\ncalendar link resource\ncalendar link contact\n");
    ASSERT_EQ(printed.ExitCode, 0) << printed.ErrorOutput.toStdString() << printed.Lines.join('\n').toStdString();
    // The print command removes the target file first, so written=1 means that this print made it.
    // The last two lines are the prints with no printer: the details wrote nothing, the calendar
    // still did.
    EXPECT_EQ(printed.LinesStartingWith("PRINTED "),
              (QStringList{"PRINTED details written=1", "PRINTED comments written=1", "PRINTED calendar written=1",
                           "PRINTED details written=0", "PRINTED calendar written=1"}));
    // Exactly one message for two prints without a printer: the details print stops with it, and
    // the calendar print does not show it.
    EXPECT_EQ(printed.LinesStartingWith("DIALOG: ").filter("A default printer must be defined first.").size(), 1);
    EXPECT_TRUE(runTool("pdftotext", {pdf + "details.pdf", "-"}).contains("Board meeting"));
    // (The PDF's font joins "fi" into one glyph.)
    EXPECT_TRUE(runTool("pdftotext", {pdf + "comments.pdf", "-"}).contains(QRegularExpression("Bring the quarterly (fi|\\x{FB01})gures")));
    // The calendar is taller than a page: as many pages as its height needs.
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    // A missing "Pages:" line, as from an unreadable PDF, gives an empty capture and so 0, which
    // the check below refuses.
    const int calendarPages = pages.match(runTool("pdfinfo", {pdf + "calendar.pdf"})).captured(1).toInt();
    EXPECT_GE(calendarPages, 2);
    EXPECT_EQ(pages.match(runTool("pdfinfo", {pdf + "still.pdf"})).captured(1).toInt(), calendarPages);
    // Page 1 at 96 dots per inch shows the appointment's colour where the
    // view has the event: the view's pixel less the 20 mm margin.
    runTool("pdftoppm", {"-r", "96", "-f", "1", "-l", "1", "-png", pdf + "calendar.pdf", pdf + "page"});
    // pdftoppm adds the page number to the given name. It pads the number to the width of the
    // document's page count, so "page-1.png" holds as long as the calendar has fewer than ten
    // pages.
    const QStringList centre =
        runPython(dir.path(), "colour.py", kColourScript, {pdf + "page-1.png"}).trimmed().split(' ');
    // The script prints three numbers even when no pixel matches. If it failed, splitting the
    // empty text gives a single part, and this stops the test before centre[1] and centre[2] are
    // read.
    ASSERT_EQ(centre.size(), 3);
    EXPECT_GT(centre[2].toInt(), 100) << "the appointment's colour is not on page 1";
    // The event's line ends in left, top, width and height in pixels. value(0) is an empty text
    // when there is no such line, so the match fails and the assertion below reports it.
    const QRegularExpressionMatch box = QRegularExpression(QStringLiteral("(\\d+) (\\d+) (\\d+) (\\d+) kind=3000$"))
                                            .match(printed.LinesStartingWith("EVENT 2026-02-10T12:00").value(0));
    ASSERT_TRUE(box.hasMatch()) << printed.Lines.join('\n').toStdString();
    // 20 mm at 96 dots per inch is 20 / 25.4 * 96, about 75.6 pixels. The page is rendered at the
    // same 96, so view pixels and page pixels differ only by this shift.
    const double margin = 20 / 25.4 * 96;
    // Centre of the box plus the margin: a box 180 wide starting at 300 would be expected at 75.6
    // + 300 + 90 = 465.6. The tolerance leaves room because text drawn over the event takes pixels
    // out of the average.
    EXPECT_NEAR(centre[0].toDouble(), margin + box.captured(1).toInt() + box.captured(3).toInt() / 2.0, 25);
    EXPECT_NEAR(centre[1].toDouble(), margin + box.captured(2).toInt() + box.captured(4).toInt() / 2.0, 40);

    // The link from the appointment is one Links row to the chosen contact.
    // A resource's link too; no contact's date is current, so "Link
    // Contact to..." is not offered.
    EXPECT_EQ(printed.LinesStartingWith("LINK "),
              (QStringList{"LINK appointment triggered", "LINK resource triggered", "LINK contact hidden"}));
    // The ids are read after the run, as the appointment was made by the program itself.
    const QString appointment =
        importZtsql(file, "SELECT id FROM DayViewEvents WHERE Subject = 'Board meeting'").section('\n', 1, 1);
    const QString sam = importZtsql(file, "SELECT id FROM Resources WHERE ResourceID = 'R-SAM'").section('\n', 1, 1);
    // section('\n', 1) drops only the heading and keeps the rest, so the text must consist of
    // exactly these two rows. A row from the hidden contact link would make it differ. Both rows
    // point from the linked item to Ann.
    EXPECT_EQ(importZtsql(file, "SELECT FromIdType, FromId, ToIdType, ToId FROM Links ORDER BY id").section('\n', 1),
              "3000\t" + appointment + "\t2000\t" + ann + "\n71000\t" + sam + "\t2000\t" + ann + "\n");
}

TEST_F(DriveCalendarImport, PrintingTheDetailsOfNoAppointmentSaysThereIsNothingToPrint)
{
    // No appointment is made or selected and the printer stays available, so the print can stop
    // only for want of content. This sets it apart from the message about a missing default
    // printer.
    const TDriveRun printed = run("calendar print details " + dir.path() + "/empty.pdf\n");
    ASSERT_EQ(printed.ExitCode, 0) << printed.ErrorOutput.toStdString() << printed.Lines.join('\n').toStdString();
    EXPECT_EQ(printed.LinesStartingWith("PRINTED "), QStringList{"PRINTED details written=0"});
    EXPECT_EQ(printed.LinesStartingWith("DIALOG: ").filter("There is nothing to print.").size(), 1)
        << printed.Lines.join('\n').toStdString();
    // No print dialog was offered for a document without pages.
    EXPECT_TRUE(printed.LinesStartingWith("PRINT offered=").isEmpty()) << printed.Lines.join('\n').toStdString();
}

TEST_F(DriveCalendarImport, ACsvFileOfIsoDatesComesInAndItsUnreadableDatesAreReported)
{
    QFile csv(dir.path() + "/iso.csv");
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    // One date with a space before the time, one with "T", and between them a row whose dates
    // cannot be read. The bad row is in the middle, so the row after it also shows that the import
    // went on.
    csv.write("Subject,Start,End\r\nDentist,2027-01-05 10:00,2027-01-05 11:00\r\nGarage,notadate,notadate\r\n"
              "Bank,2027-01-06T09:30,2027-01-06T10:00\r\n");
    csv.close();
    // The file has three columns, but MAP still needs five numbers, as the import command refuses
    // any other count; the zeros leave location and notes out.
    const TDriveRun imported = run("calendar select-resource R-ADA\ncalendar view workweek 2027-01-04\n"
                                   "calendar import " + csv.fileName() + " csv 1,2,3,0,0\ncalendar events\n");
    ASSERT_EQ(imported.ExitCode, 0) << imported.ErrorOutput.toStdString() << imported.Lines.join('\n').toStdString();
    // The row with the unreadable dates counts as imported.
    EXPECT_EQ(imported.LinesStartingWith("IMPORTED "), QStringList{"IMPORTED 3"});
    // The row number counts data rows without the heading: Garage is the second row of data,
    // though it is on the third line of the file.
    EXPECT_EQ(imported.LinesStartingWith("DIALOG: ")
                  .filter("1 row had a date that could not be read (row 2), it came in without it.")
                  .size(),
              1)
        << imported.Lines.join('\n').toStdString();
    EXPECT_EQ(imported.LinesStartingWith("EVENT 2027-01-05T10:00").size(), 1) << imported.Lines.join('\n').toStdString();
    EXPECT_EQ(imported.LinesStartingWith("EVENT 2027-01-06T09:30").size(), 1) << imported.Lines.join('\n').toStdString();
    // The row itself came in, with the appointments' "no date".
    EXPECT_EQ(importZtsql(file, "SELECT COUNT(*) FROM DayViewEvents WHERE Subject = 'Garage'").section('\n', 1, 1), "1");
}

}  // namespace

namespace {

// Goes round twice: iCalendar in, iCalendar out and into a new database, then vCalendar out of
// that database and into another new one. Python libraries read the files in between, so an error
// the program's reader and writer share would still show.
TEST_F(DriveCalendarImport, AnExportReadsBackToTheSameOccurrencesAndTheSameRows)
{
    runPython(dir.path(), "two_hundred.py", kTwoHundredScript, {dir.path()});
    ASSERT_TRUE(QFile::exists(dir.path() + "/in.ics")) << "python3-dateutil did not write the calendar";
    // Replaces the New York zone from SetUp, so the program runs in the zone the generated events
    // are written in.
    environment.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    // Import and export happen in the same run, the export working on the appointments just taken
    // in.
    const TDriveRun out = run("calendar import " + dir.path() + "/in.ics ics\ncalendar export " + dir.path() +
                              "/out.ics ics\n");
    ASSERT_EQ(out.ExitCode, 0) << out.Lines.join('\n').toStdString();
    EXPECT_EQ(out.LinesStartingWith("IMPORTED "), QStringList{"IMPORTED 200"});
    EXPECT_EQ(out.LinesStartingWith("EXPORTED "), QStringList{"EXPORTED 200"});
    // python3-icalendar and dateutil read the same occurrences from both files.
    EXPECT_EQ(runPython(dir.path(), "same.py", kSameOccurrencesScript, {dir.path() + "/in.ics", dir.path() + "/out.ics"}),
              "events 200 200 same occurrences 200 occurrences 1780\n");
    // The program's own import of the export into a new database gives the same rows.
    const QString columns = "SELECT Subject, StartDate, EndDate, Location, Notes, EventType, RecurrenceIdNum, Options, "
                            "RecurrenceInfo FROM DayViewEvents ORDER BY Subject, EventType, RecurrenceIdNum";
    // Read now because the database is deleted next. The query sorts by subject and not by id, so
    // the order of insertion does not matter; EventType and RecurrenceIdNum order the rows that
    // share a subject.
    const QString first = importZtsql(file, columns);
    // QFile::copy does not overwrite an existing file, so the old database has to go first. The
    // new copy lacks the two resources SetUp added, which does not disturb the comparison: the
    // query asks for neither id nor ResourceID.
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3"), file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const TDriveRun back = run("calendar import " + dir.path() + "/out.ics ics\n");
    EXPECT_EQ(back.LinesStartingWith("IMPORTED "), QStringList{"IMPORTED 200"});
    // One heading line, 200 events and 30 more rows, one for the occurrence left out of each of
    // the 30 series: 1 + 200 + 30 = 231.
    EXPECT_EQ(first.count('\n'), 231);
    // A plain truth check, so a mismatch does not print two texts of 231 lines.
    EXPECT_TRUE(importZtsql(file, columns) == first);

    // The same calendar as a vCalendar file: python3-vobject reads every
    // event of it, and the program's own import takes them all.
    const TDriveRun vcs = run("calendar export " + dir.path() + "/out.vcs vcs\n");
    ASSERT_EQ(vcs.ExitCode, 0) << vcs.Lines.join('\n').toStdString();
    EXPECT_EQ(vcs.LinesStartingWith("EXPORTED "), QStringList{"EXPORTED 200"}) << vcs.Lines.join('\n').toStdString();
    // Prints the version, the number of events and the number of events with a rule, for example
    // "1.0 200 30". Only the first two are used below.
    const QString events = runPython(dir.path(), "vcs.py",
                                     "import sys, vobject\n"
                                     "cal = vobject.readOne(open(sys.argv[1], encoding='utf-8').read())\n"
                                     "print(cal.version.value, len(cal.vevent_list), "
                                     "sum(1 for e in cal.vevent_list if hasattr(e, 'rrule')))\n",
                                     {dir.path() + "/out.vcs"});
    // The version number at the start shows both that the file is a vCalendar and that the script
    // got through it, so the count after it can be used.
    ASSERT_TRUE(events.startsWith("1.0 ")) << events.toStdString();
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QFile::copy(QStringLiteral(ZT_BINARY_DIR "/bin/System/Defaults.ds3"), file));
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The import must take as many events as python3-vobject found, the second word of its line,
    // and not a number fixed here.
    const TDriveRun again = run("calendar import " + dir.path() + "/out.vcs vcs\n");
    EXPECT_EQ(again.LinesStartingWith("IMPORTED "), QStringList{"IMPORTED " + events.section(' ', 1, 1)})
        << again.Lines.join('\n').toStdString() << events.toStdString();
}


// Each DayViewEvents row as "subject|start|event type|record in hex", the
// start as YYYYMMDDTHHMMSS: ztsql writes a value's bytes as Windows-1252
// text in UTF-8 with tab, line feed, carriage return and backslash escaped.
const char* const kRuleRowsScript = R"PY(
import datetime, subprocess, sys
ztsql, file = sys.argv[1:3]
out = subprocess.run([ztsql, '-c', 'SELECT Subject, StartDate, EventType, RecurrenceInfo FROM DayViewEvents', file],
                     capture_output=True, check=True).stdout.decode('utf-8')
def raw(text):
    data, i = bytearray(), 0
    while i < len(text):
        if text[i] == '\\':
            data.append({'t': 9, 'n': 10, 'r': 13, '\\': 0x5c}[text[i + 1]]); i += 2; continue
        try:
            data += text[i].encode('cp1252')
        except UnicodeEncodeError:
            data.append(ord(text[i]))
        i += 1
    return bytes(data)
for line in out.split('\n')[1:]:
    if not line:
        continue
    subject, start, kind, record = line.split('\t')
    moment = datetime.datetime.strptime(start, '%m/%d/%Y %I:%M:%S %p')
    print('%s|%s|%s|%s' % (subject, moment.strftime('%Y%m%dT%H%M%S'), kind, raw(record).hex()))
)PY";

// Reads the YYYYMMDDTHHMMSS form kRuleRowsScript prints, skipping the "T" at position 8:
// "20260302T093000" gives 2 March 2026 plus 09:30. The date is whole days and the time a fraction
// of a day, so they add up. Seconds are taken as zero.
TDateTime wallStart(const QString& Text)
{
    return EncodeDate(Text.mid(0, 4).toInt(), Text.mid(4, 2).toInt(), Text.mid(6, 2).toInt()) +
           EncodeTime(Text.mid(9, 2).toInt(), Text.mid(11, 2).toInt(), 0, 0);
}

// Writes a moment to the minute, the form in which it is compared with dateutil's text. A time
// kept as a fraction of a day can fall just short of its minute, so half a second (0.5 / 86400 of
// a day) is added first: 08:59:59.9999 then reads 09:00 and not 08:59.
QString wallText(TDateTime Value)
{
    const DateParts d = DecodeDate(Value);
    const TimeParts t = DecodeTime(Value + 0.5 / 86400);
    return QString::asprintf("%04d-%02d-%02d %02d:%02d", d.year, d.month, d.day, t.hour, t.minute);
}

TEST_F(DriveCalendarImport, ImportedRulesReadBackFromTheirRowsGiveDateutilsOccurrences)
{
    // One event a rule, in New York time, through "Import Appointments from File...".
    QByteArray ics = "BEGIN:VCALENDAR\r\nVERSION:2.0\r\nPRODID:-//Test//EN\r\n";
    // The same cases go into two files: the calendar for the program and this table,
    // "number|rule|start" on each line, for dateutil. Both are built in one loop, so they cannot
    // drift apart.
    QFile table(dir.path() + "/rules.txt");
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    int refused = 0;
    for (size_t i = 0; i < std::size(kImportedRuleCases); ++i) {
        const TImportedRuleCase& c = kImportedRuleCases[i];
        const QByteArray start = c.Start;
        // The end is an hour after the start, made by raising the two hour digits: 20260302T093000
        // becomes 20260302T103000, and 08 becomes 09 with its zero restored. A case therefore has
        // to start before 23:00, as the date is not carried over.
        const QByteArray finish = start.left(9) + QByteArray::number(start.mid(9, 2).toInt() + 1).rightJustified(2, '0') +
                                  start.mid(11);
        // The summary "Rule <i>" carries the number of the case; it is how a database row is
        // matched to its case further down.
        ics += "BEGIN:VEVENT\r\nUID:rule-" + QByteArray::number(int(i)) + "\r\nSUMMARY:Rule " +
               QByteArray::number(int(i)) + "\r\nDTSTART;TZID=America/New_York:" + start +
               "\r\nDTEND;TZID=America/New_York:" + finish + "\r\nRRULE:" + c.Rule + "\r\nEND:VEVENT\r\n";
        table.write(QStringLiteral("%1|%2|%3\n").arg(i).arg(QLatin1String(c.Rule), QLatin1String(c.Start)).toUtf8());
        // Held says whether the program can keep the rule as a series. The others are counted for
        // the number in the closing report.
        refused += c.Held ? 0 : 1;
    }
    table.close();
    ics += "END:VCALENDAR\r\n";
    QFile in(dir.path() + "/rules.ics");
    ASSERT_TRUE(in.open(QIODevice::WriteOnly));
    in.write(ics);
    in.close();
    // Guards against a table that has lost its cases, with which the loops below would pass having
    // checked little.
    ASSERT_GE(std::size(kImportedRuleCases), 30u);
    const TDriveRun imported = run("calendar import " + in.fileName() + " ics\n");
    const std::string all = imported.Lines.join('\n').toStdString();
    ASSERT_EQ(imported.ExitCode, 0) << all;
    // Events whose rule is refused still come in, as single appointments, so the count is that of
    // all cases.
    EXPECT_EQ(imported.LinesStartingWith("IMPORTED "),
              QStringList{QStringLiteral("IMPORTED %1").arg(std::size(kImportedRuleCases))})
        << all;
    // Every refused rule is reported, never counted as a series.
    EXPECT_EQ(imported.LinesStartingWith("DIALOG: ")
                  .filter(QStringLiteral("%1 of them came in without their recurrence").arg(refused))
                  .size(),
              1)
        << all;

    // dateutil's occurrences of each rule, and the rows' own.
    std::map<int, QStringList> theirs;
    // Lines are "number|occurrence", gathered by the number of the case in the order dateutil
    // gives them.
    for (const QString& line :
         runPython(dir.path(), "expand_rules.py", kDateutilOccurrencesScript, {table.fileName()}).split('\n', Qt::SkipEmptyParts))
        theirs[line.section('|', 0, 0).toInt()] << line.section('|', 1);
    ASSERT_FALSE(theirs.empty()) << "python3-dateutil did not expand the rules";
    // This script calls ztsql itself, because the recurrence record is binary: it has to undo
    // ztsql's escapes and turn the bytes into hex before the text can be split on "|".
    const QStringList rows = runPython(dir.path(), "rule_rows.py", kRuleRowsScript, {QStringLiteral(ZT_ZTSQL), file})
                                 .split('\n', Qt::SkipEmptyParts);
    int seen = 0;
    for (const QString& row : rows) {
        const QStringList parts = row.split('|');
        ASSERT_EQ(parts.size(), 4) << row.toStdString();
        const int i = parts[0].section(' ', 1).toInt();
        const TImportedRuleCase& c = kImportedRuleCases[i];
        SCOPED_TRACE(c.Rule);
        ++seen;
        // Event type 1 marks a series. It must be there for a held rule and absent for a refused
        // one, so a rule that is wrongly kept fails here too.
        EXPECT_EQ(parts[2] == "1", c.Held);
        if (!c.Held)
            continue;
        // The record is decoded and expanded from the start stored in the row, not from the case's
        // own start, so a wrongly stored start shows up as differing occurrences.
        const TDateTime first = wallStart(parts[1]);
        const TRecurrenceInfo info = TRecurrenceInfo::Decode(QByteArray::fromHex(parts[3].toLatin1()), first);
        // 1.0 / 24 of a day is the one hour each event was given above.
        TRecurrenceCursor cursor(info, first, first + 1.0 / 24);
        QStringList ours;
        TOccurrence occurrence;
        // Stops after 150 occurrences or 3653 days, about ten years, since a rule may have no end.
        // The size is tested first, so the cursor is not moved once the list is full. The lists
        // are compared whole, so these limits have to agree with those in
        // kDateutilOccurrencesScript.
        while (ours.size() < 150 && cursor.Next(occurrence, first + 3653))
            ours << wallText(occurrence.Start);
        // A case dateutil gave nothing for yields an empty list here, so it differs as soon as the
        // program has an occurrence.
        EXPECT_EQ(ours, theirs[i]);
    }
    // A row that is missing or extra, such as a second row for one rule, changes this count.
    EXPECT_EQ(seen, static_cast<int>(std::size(kImportedRuleCases)));
}


TEST_F(DriveCalendarImport, TasksAndCategoriesOfAFileComeIn)
{
    // A file python3-icalendar writes: an event of a category the database
    // has, one of a category it lacks, and two tasks.
    importZtsql(file, "INSERT INTO AppCategories (Name) VALUES ('Business')");
    const QString id = importZtsql(file, "SELECT id FROM AppCategories WHERE Name = 'Business'").section('\n', 1, 1);
    // An empty id would turn the expected category below into an empty field, so the test stops
    // here.
    ASSERT_FALSE(id.isEmpty());
    // The times carry no zone and are expected in the database just as written, though the program
    // runs in New York time. "Board meeting" names two categories, of which this test adds only
    // Business; "Book flights" has no percentage, so the 100 expected below has to come from its
    // status.
    runPython(dir.path(), "write_tasks.py", R"PY(
import sys, datetime
from icalendar import Calendar, Event, Todo
cal = Calendar()
cal.add('prodid', '-//Test//EN'); cal.add('version', '2.0')
e = Event(); e.add('uid', 'e1'); e.add('summary', 'Board meeting'); e.add('categories', ['Business', 'Phone'])
e.add('dtstart', datetime.datetime(2026, 3, 2, 9, 0)); e.add('dtend', datetime.datetime(2026, 3, 2, 10, 0)); cal.add_component(e)
e = Event(); e.add('uid', 'e2'); e.add('summary', 'Picnic'); e.add('categories', ['Leisure'])
e.add('dtstart', datetime.datetime(2026, 3, 3, 12, 0)); e.add('dtend', datetime.datetime(2026, 3, 3, 14, 0)); cal.add_component(e)
t = Todo(); t.add('uid', 't1'); t.add('summary', 'File taxes'); t.add('due', datetime.datetime(2026, 4, 15, 12, 0))
t.add('status', 'IN-PROCESS'); t.add('priority', 1); t.add('percent-complete', 40); cal.add_component(t)
t = Todo(); t.add('uid', 't2'); t.add('summary', 'Book flights'); t.add('due', datetime.datetime(2026, 4, 1, 9, 0))
t.add('status', 'COMPLETED'); t.add('priority', 9); t.add('completed', datetime.datetime(2026, 3, 30, 8, 0)); cal.add_component(t)
open(sys.argv[1], 'wb').write(cal.to_ical())
)PY",
              {dir.path() + "/tasks.ics"});
    ASSERT_TRUE(QFile::exists(dir.path() + "/tasks.ics")) << "python3-icalendar did not write the file";
    const TDriveRun imported = run("calendar import " + dir.path() + "/tasks.ics ics\n");
    const std::string all = imported.Lines.join('\n').toStdString();
    ASSERT_EQ(imported.ExitCode, 0) << all;
    // Only the two events are counted here; the tasks are mentioned in the closing report.
    EXPECT_EQ(imported.LinesStartingWith("IMPORTED "), QStringList{"IMPORTED 2"}) << all;
    EXPECT_EQ(imported.LinesStartingWith("DIALOG: ").filter(" 2 tasks came in too.").size(), 1) << all;
    // The event with a known category gets that category's id. Leisure is not in the database, and
    // "Picnic" comes in with 0 instead of a new category being made.
    EXPECT_EQ(importZtsql(file, "SELECT Subject, GenericCategory FROM DayViewEvents ORDER BY Subject"),
              "Subject\tGenericCategory\nBoard meeting\t" + id + "\nPicnic\t0\n");
    // Priority 1 becomes Urgent and 9 becomes Low; IN-PROCESS becomes In Progress. A task that is
    // not done has 12/30/1899 as its completion date, which is day zero of TDateTime and stands
    // for no date.
    EXPECT_EQ(importZtsql(file, "SELECT Subject, DueDate, Status, Priority, PercentComplete, Done, CompletedDate "
                                "FROM TaskEvents ORDER BY Subject")
                  .toStdString(),
              "Subject\tDueDate\tStatus\tPriority\tPercentComplete\tDone\tCompletedDate\n"
              "Book flights\t4/1/2026 9:00:00 AM\tCompleted\tLow\t100\tTrue\t3/30/2026 8:00:00 AM\n"
              "File taxes\t4/15/2026 12:00:00 PM\tIn Progress\tUrgent\t40\tFalse\t12/30/1899\n");
}

}  // namespace
