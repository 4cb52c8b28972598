// The contact editor tried as a new user would, through zentavo_drive on a
// new database: a contact typed in and saved, its row read with ztsql and
// compared column by column, the multi-value text checked byte for byte and
// the comments parsed as the stored XML by Python, then the contact opened
// again. A linked new contact gets one Links row; a cancelled one none; the
// data module's "Add New Contact" opens the editor.
#include "program/drive/drive_test_support.h"


#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The rows of a ztsql query, each a list of its (still escaped) values; the
// header line first.
QList<QStringList> contactsZtsql(const QString& File, const QString& Sql)
{
    // ztsql escapes tabs and line breaks inside values, so a raw tab or newline in its output is
    // always a separator and the plain splits below are exact.
    QProcess process;
    process.start(QStringLiteral(ZT_ZTSQL), {QStringLiteral("-c"), Sql, File});
    // The wait is in milliseconds, so one minute. EXPECT lets the function go on and return
    // whatever was printed; the callers therefore check the number of rows before they index into
    // them, or compare the whole list.
    EXPECT_TRUE(process.waitForFinished(60000));
    QList<QStringList> rows;
    // Empty lines are skipped, which drops the piece after the last newline. The tab split keeps
    // empty parts, so an empty column still holds its place and values stay in step with the
    // header. A row whose only column is empty would be skipped too.
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        rows << line.split(QLatin1Char('\t'));
    return rows;
}

// Runs Program with python3 -c, so Arguments[0] arrives as sys.argv[1]. The error output is
// appended to the result: a script that raises returns its traceback, which matches no expected
// text and shows up in the failure message.
QString contactsPython(const QString& Program, const QStringList& Arguments)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"), QStringList{QStringLiteral("-c"), Program} + Arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed() + QString::fromUtf8(process.readAllStandardError());
}

// ztsql's escapes undone by Python, then the value compared byte for byte.
const char* const kContactsUnescape = "import sys\n"
                              "v = sys.argv[1].encode()\n"
                              "out = bytearray(); i = 0\n"
                              "while i < len(v):\n"
                              "    if v[i:i+1] == b'\\\\':\n"
                              "        out += {b't': b'\\t', b'n': b'\\n', b'r': b'\\r', b'\\\\': b'\\\\'}[v[i+1:i+2]]; i += 2\n"
                              "    else:\n"
                              "        out += v[i:i+1]; i += 1\n";

// Gives each test its own temporary folder with a fresh copy of the template database, so contact
// ids start at 1 and no test sees another's rows. The program's home folder lies in there as well
// and goes away with it.
class DriveContacts : public ::testing::Test {
protected:
    // A fatal failure here makes GoogleTest skip the test body, so a test never runs the program
    // on a database that was not copied.
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        file_ = dir_.path() + QStringLiteral("/new.zt3");
        ASSERT_TRUE(CopyDriveTemplate(file_));
    }
    // Runs Script on the fixture's database with the clock set first. The fixed time is what lets
    // the tests compare creation times and the days to a birthday as exact texts.
    TDriveRun run(const QString& Script)
    {
        return RunDrive(dir_.path() + QStringLiteral("/home"), QStringLiteral("clock 2027-01-05 10:00\n") + Script,
                        {file_, QStringLiteral("-nosplash")});
    }
    // Must live as long as the test: its destructor deletes the folder with the database and all
    // files the test wrote there.
    QTemporaryDir dir_;
    QString file_;
};

TEST_F(DriveContacts, ANewUserSavesAContactThatComesBackAsTyped)
{
    // The doubled backslash in the street leaves a backslash and an n in the script, so the
    // command stays on one line and the editor gets a line break. The blank after "Hello" is part
    // of the typed text and is looked for in the stored XML. The mail address is typed key by key,
    // unlike the fields filled with "editor set". The last line opens the saved contact again in
    // the same run.
    const TDriveRun first = run(QStringLiteral(
        "section 2\nnewfolder Friends\ncontact new\n"
        "editor set TeSEdit8 Mr.\neditor set TeSEdit1 John\neditor set TeSEdit3 Smith\n"
        "editor set edtCompany Acme\neditor set edBusinessAddressStreet 1 Main St\\nSuite 5\n"
        "editor set edBusinessAddressCity Springfield\n"
        "editor focus edtMail\ntype ann@x.org\n"
        "editor list-add tel Business \"555 0100\"\neditor list-add tel \"Home Fax\" \"555 0199\"\n"
        "editor list-add url Business https://acme.example\neditor list-primary url 1\n"
        "editor list-add extra Height 180\neditor set edtBirthday 1980-01-01\n"
        "editor page 1\neditor focus rve\ntype Hello \nkey Ctrl+B\ntype bold\nkey Ctrl+B\n"
        "editor save\n"
        "contact edit 1\neditor show\nquit\n"));
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join(QLatin1Char('\n')).toStdString();
    // The contacts window shows Friends, so the new contact goes there without
    // the folder chooser (its cancel is the editor window test's case).
    EXPECT_FALSE(first.Lines.contains(QStringLiteral("CHOOSER cancelled")));
    // Fatal, since the row and the reopened editor checked below exist only if the save went
    // through under id 1.
    ASSERT_TRUE(first.Lines.contains(QStringLiteral("EDITOR saved 1")));

    // All columns are selected, so each value is found by its name in the header line and the
    // order of the table's columns does not matter.
    const QList<QStringList> rows = contactsZtsql(file_, QStringLiteral("SELECT * FROM Contacts"));
    // The header line and one contact; a second row would mean the save had stored the contact
    // twice.
    ASSERT_EQ(rows.size(), 2);
    const QStringList& names = rows[0];
    const QStringList& values = rows[1];
    // An unknown name gives index -1, for which value() returns an empty text where operator[]
    // would assert.
    auto column = [&](const char* Name) { return values.value(names.indexOf(QLatin1String(Name))); };
    // Values are written as ztsql prints them: "\\t" here is a backslash and a t, standing for one
    // tab in the database. Each entry of a multi-value column is the label, a tab, the value and a
    // CR LF, the last entry included. FullName was never set by the script; it is put together
    // from title, first and last name.
    struct TCase {
        const char* Column;
        const char* Value;
    } cases[] = {
        {"Folder", "2"},
        {"FileAs", "Acme"},
        {"FullName", "Mr. John Smith"},
        {"Title", "Mr."},
        {"FirstName", "John"},
        {"MiddleName", ""},
        {"LastName", "Smith"},
        {"Suffix", ""},
        {"JobTitle", ""},
        {"CompanyName", "Acme"},
        {"ComputerNetworkName", ""},
        {"Department", ""},
        {"NickName", ""},
        {"BusinessAddressStreet", "1 Main St\\nSuite 5"},
        {"BusinessAddressCity", "Springfield"},
        {"HomeAddressStreet", ""},
        {"PrimaryEmailAddress", "ann@x.org"},
        {"PrimaryURL", "https://acme.example"},
        {"PrimaryTelephoneNumber", "555 0100"},
        {"TelephoneNumbers", "Business\\t555 0100\\r\\nHome Fax\\t555 0199\\r\\n"},
        {"EmailAddresses", "Mail 1\\tann@x.org\\r\\n"},
        {"URLs", "Business\\thttps://acme.example\\r\\n"},
        {"ExtraFields", "Height\\t180\\r\\n"},
        {"flag1", "0"},
        {"flag5", "536870911"},
        {"id", "1"},
    };
    for (const TCase& c : cases) {
        // Adds the column's name to a failure message, which would otherwise show only the two
        // differing values.
        SCOPED_TRACE(c.Column);
        EXPECT_EQ(column(c.Column), QString::fromUtf8(c.Value));
    }
    // ztsql prints dates in the engine's own form (month first).
    EXPECT_EQ(column("Birthday"), QStringLiteral("1/1/1980"));
    // The script's clock, 2027-01-05 10:00. The contact was saved once and only shown after that,
    // so both times are equal.
    EXPECT_EQ(column("CreationTime"), QStringLiteral("1/5/2027 10:00:00 AM"));
    EXPECT_EQ(column("LastModificationTime"), QStringLiteral("1/5/2027 10:00:00 AM"));
    EXPECT_EQ(column("EntryID").size(), 36);

    // The telephone text byte for byte, and the comments as stored XML with a bold run.
    EXPECT_EQ(contactsPython(QLatin1String(kContactsUnescape) +
                         QStringLiteral("print(bytes(out) == b'Business\\t555 0100\\r\\nHome Fax\\t555 0199\\r\\n')"),
                     {column("TelephoneNumbers")}),
              QStringLiteral("True"));
    // A run's style number is its index into the list of textstyle elements, and a run without one
    // counts as style 0. A missing bold attribute reads as None, so the expected result is a plain
    // "Hello " with its blank and a bold "bold". XML that does not parse raises an error and fails
    // the comparison.
    EXPECT_EQ(contactsPython(QLatin1String(kContactsUnescape) + QStringLiteral(
                         "import xml.etree.ElementTree as ET\n"
                         "root = ET.fromstring(bytes(out))\n"
                         "styles = root.findall('./styles/textstyle')\n"
                         "runs = [(t.get('text'), styles[int(t.get('style', '0'))].get('bold')) for t in root.iter('text')]\n"
                         "print(root.tag, runs)"),
                     {column("Body")}),
              QStringLiteral("rvxml [('Hello ', None), ('bold', '1')]"));

    // Opened again: every field, row and the File As caption.
    const QStringList shown = first.Lines.mid(first.Lines.indexOf(QStringLiteral("CONTACT editor 1")));
    // Only the output from the reopened editor on is searched, so the values come from the
    // database and not from the first editor. The birthday is 1 January and the clock stands at 5
    // January, hence "Over by 4 days.". The first telephone number is primary although the script
    // never marked it.
    for (const char* line :
         {"FIELD TeSEdit8=Mr.", "FIELD TeSEdit1=John", "FIELD TeSEdit3=Smith", "FIELD edtFullname=Mr. John Smith",
          "FIELD edtCompany=Acme", "FIELD edtMail=ann@x.org", "FIELD edtWebAddress=https://acme.example",
          "FIELD edtPhone1=555 0100", "FIELD edtBirthday=1980-01-01", "FIELD edBusinessAddressStreet=1 Main St\\nSuite 5",
          "FIELD edBusinessAddressCity=Springfield", "FIELD Folder=Friends", "ROW tel 1 Business 555 0100 primary",
          "ROW tel 2 Home Fax 555 0199", "ROW mail 1 Mail 1 ann@x.org primary",
          "ROW url 1 Business https://acme.example primary", "ROW extra 1 Height 180", "FILEAS Acme",
          "DATE BirthdayDaysDue=Over by 4 days.", "CAPTION Add/Edit Contact"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(line))) << line;
}

// Opens three new contacts in one run: one linked and saved, one linked and dropped, one unlinked
// and saved through the action. The last is saved as contact 2, so the dropped one used up no id.
TEST_F(DriveContacts, ALinkedNewContactGetsOneLinkAndACancelledOneNone)
{
    // The reply comes before "editor close", so it is ready when closing the changed contact asks
    // its question.
    const TDriveRun first = run(QStringLiteral(
        "section 2\nnewfolder Friends\n"
        "contact linked 4000 77\neditor set TeSEdit3 Linked\neditor folder 2\neditor save\n"
        "contact linked 4000 78\neditor set TeSEdit3 Dropped\neditor folder 2\nanswer 6\neditor close\n"
        "action actAddNewContact\neditor set TeSEdit3 Commanded\neditor folder 2\neditor save\nquit\n"));
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(first.Lines.contains(QStringLiteral("EDITOR saved 1")));
    EXPECT_TRUE(first.Lines.contains(QStringLiteral("EDITOR closed")));
    // The data module's "Add New Contact" opens the same editor.
    EXPECT_TRUE(first.Lines.contains(QStringLiteral("ACTION actAddNewContact enabled")));
    EXPECT_TRUE(first.Lines.contains(QStringLiteral("EDITOR saved 2")));
    const QList<QStringList> links = contactsZtsql(file_, QStringLiteral("SELECT FromIdType, FromId, ToIdType, ToId FROM Links"));
    // The header and one link: neither the dropped contact for item 78 nor the unlinked one from
    // the action may add a row.
    ASSERT_EQ(links.size(), 2);
    // The link runs from the item given to "contact linked", 4000 77, to the new contact, whose id
    // 1 is the one printed by "EDITOR saved 1".
    EXPECT_EQ(links[1], (QStringList{QStringLiteral("4000"), QStringLiteral("77"), QStringLiteral("2000"), QStringLiteral("1")}));
    // Comparing the whole list, header included, also proves that "Dropped" was not stored.
    EXPECT_EQ(contactsZtsql(file_, QStringLiteral("SELECT LastName FROM Contacts")),
              (QList<QStringList>{{QStringLiteral("LastName")}, {QStringLiteral("Linked")}, {QStringLiteral("Commanded")}}));
}

// Saves the same contact twice in one run. The state after the first save is checked through the
// reopened editor's output, the state after the second through the database, which by then holds
// only the later values.
TEST_F(DriveContacts, AVCardPictureFlagColourSmartPasteAndAddressCopy)
{
    const QString card = dir_.path() + QStringLiteral("/ann.vcf");
    QFile cardFile(card);
    ASSERT_TRUE(cardFile.open(QIODevice::WriteOnly));
    // The card mixes encodings on purpose of the checks below: N has ü as the single byte FC, FN
    // has it as the UTF-8 pair C3 BC. The "=" before the line break in FN is a soft break, so "Mü"
    // and "ller" join to "Müller". In NOTE, =0D=0A is a real line break.
    cardFile.write("BEGIN:VCARD\r\nVERSION:2.1\r\n"
                   "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\n"
                   "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BC=\r\nller\r\n"
                   "TEL;WORK;VOICE:555 0100\r\nTEL;CELL:555 0111\r\nEMAIL;INTERNET:jm@example.org\r\n"
                   "ADR;WORK:;;Hauptstr. 1;Berlin;;10115;Germany\r\n"
                   "NOTE;ENCODING=QUOTED-PRINTABLE:Met at the fair=0D=0Asecond line\r\nEND:VCARD\r\n");
    // Closing flushes the card to disk before the program, a separate process, reads it.
    cardFile.close();
    const QString png = dir_.path() + QStringLiteral("/face.png");
    // At 110 by 40 the picture is larger than the editor keeps; it comes back as 55 by 20, halved
    // both ways with its proportions unchanged.
    QImage face(110, 40, QImage::Format_RGB32);
    face.fill(QColor(200, 60, 20));
    ASSERT_TRUE(face.save(png, "PNG"));
    // Named .png but holding plain text, so its refusal must come from the content and not from
    // the extension.
    const QString notPicture = dir_.path() + QStringLiteral("/notes.png");
    QFile text(notPicture);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("plain words");
    text.close();
    const QString shots = dir_.path() + QStringLiteral("/shots");
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("ZENTAVO_SCREENSHOTS"), shots);
    // Calls RunDrive directly because run() passes no environment, and so repeats the clock line
    // and the arguments. The flag is added and saved before the editor needs it as flag 1. The
    // three paths go into one arg() call, which fills all places in one pass, so a percent sign in
    // a path is not taken for another place.
    const TDriveRun first = RunDrive(
        dir_.path() + QStringLiteral("/home"),
        QStringLiteral("clock 2027-01-05 10:00\n"
                       "flags add \"R&D\"\nflags save\n"
                       "section 2\nnewfolder Friends\n"
                       "editor vcard %1\neditor show\n"
                       "editor picture %2\neditor picture %3\n"
                       "editor flag 1\neditor colour 0x336699\n"
                       "editor copy-address 0\neditor paste-address 1\n"
                       "editor smart-paste Dr Jane Quinn Public Jr\n"
                       "screenshot contact-editor-road\n"
                       "editor save\n"
                       "contact edit 1\neditor show\n"
                       "editor smart-paste Cher\neditor colour none\neditor flag 0\neditor save\nquit\n")
            .arg(card, png, notPicture),
        {file_, QStringLiteral("-nosplash")}, environment);
    ASSERT_EQ(first.ExitCode, 0) << first.Lines.join(QLatin1Char('\n')).toStdString();
    const QString all = first.Lines.join(QLatin1Char('\n'));
    // The editor the vCard filled.
    for (const char* line : {"CONTACT editor -1", "FIELD TeSEdit1=J\u00fcrgen", "FIELD TeSEdit3=M\u00fcller",
                             "FIELD edtFullname=J\u00fcrgen M\u00fcller", "ROW tel 1 Work Voice Number 555 0100 primary",
                             "ROW tel 2 Mobile Number 555 0111", "ROW mail 1 Mail 1 jm@example.org primary",
                             "FIELD edBusinessAddressStreet=Hauptstr. 1", "FIELD edBusinessAddressCity=Berlin",
                             "COMMENTS Met at the fair\\r\\nsecond line\\r\\n", "PICTURE none", "FLAG 0 Not Flagged",
                             "COLOUR none", "CAPTION Add/Edit Contact"})
        EXPECT_TRUE(first.Lines.contains(QString::fromUtf8(line))) << line << "\n" << all.toStdString();
    EXPECT_TRUE(first.Lines.contains(QStringLiteral("PICTURE 55x20")));
    EXPECT_TRUE(first.Lines.contains(QStringLiteral("PICTURE refused")));
    // Searched in the joined text because the message is only the end of its line, while
    // Lines.contains matches whole lines.
    EXPECT_TRUE(all.contains(QStringLiteral("|This file is not a picture that can be used.")));
    // The name was added as "R&D". It is shown as caption text, where a single & would mark a
    // shortcut letter, so the & is doubled.
    EXPECT_TRUE(first.Lines.contains(QStringLiteral("FLAG 1 R&&D")));
    // arg() writes the number in decimal, so the line looked for is "COLOUR 3368601".
    EXPECT_TRUE(first.Lines.contains(QStringLiteral("COLOUR %1").arg(0x336699)));
    ASSERT_TRUE(first.Lines.contains(QStringLiteral("EDITOR saved 1"))) << all.toStdString();
    ASSERT_EQ(first.LinesStartingWith(QStringLiteral("SCREENSHOT ")).size(), 1);
    EXPECT_TRUE(QFile::exists(shots + QStringLiteral("/contact-editor-road.png")));

    // Opened again: what was saved.
    const QStringList shown = first.Lines.mid(first.Lines.indexOf(QStringLiteral("CONTACT editor 1")));
    // Smart paste replaced the vCard's name, splitting "Dr Jane Quinn Public Jr" into five fields
    // and adding the dots to title and suffix. The home address is the card's business address,
    // copied from 0 and pasted to 1. The picture is still 55x20, so the refused file did not clear
    // it.
    for (const char* line : {"FIELD TeSEdit8=Dr.", "FIELD TeSEdit1=Jane", "FIELD TeSEdit2=Quinn",
                             "FIELD TeSEdit3=Public", "FIELD TeSEdit9=Jr.", "FIELD edtFullname=Dr. Jane Quinn Public Jr.",
                             "FIELD edHomeAddressStreet=Hauptstr. 1", "FIELD edHomeAddressCity=Berlin",
                             "FIELD edHomeAddressPostalCode=10115", "FIELD edHomeAddressCountry=Germany",
                             "PICTURE 55x20", "FLAG 1 R&&D"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(line))) << line;
    EXPECT_TRUE(shown.contains(QStringLiteral("COLOUR %1").arg(0x336699)));
    EXPECT_TRUE(first.Lines.contains(QStringLiteral("EDITOR saved 1")));

    // Reads the row after the second save. The one-word name "Cher" fills the first name and
    // empties middle and last name, and flag and colour are back at the values an untouched
    // contact has in the first test.
    const QList<QStringList> rows = contactsZtsql(
        file_, QStringLiteral("SELECT FullName, FirstName, MiddleName, LastName, flag1, flag5 FROM Contacts"));
    ASSERT_EQ(rows.size(), 2);
    // QString() equals an empty text in Qt, so it matches the empty columns that the tab split
    // kept.
    EXPECT_EQ(rows[1], (QStringList{QStringLiteral("Cher"), QStringLiteral("Cher"), QString(), QString(),
                                    QStringLiteral("0"), QStringLiteral("536870911")}));
    // The picture is a BMP file Python PIL reads at the fitted size (ztsql
    // prints the bytes as Latin-1 text, escaped; they hold NUL bytes, so
    // Python reads them itself).
    EXPECT_EQ(contactsPython(QStringLiteral("import io, subprocess, sys\n"
                                            "from PIL import Image\n"
                                            "printed = subprocess.run([sys.argv[1], '-c', 'SELECT ContactImage FROM "
                                            "Contacts', sys.argv[2]], capture_output=True).stdout\n"
                                            "v = printed.split(b'\\n', 1)[1].rstrip(b'\\n')\n") +
                                 QString::fromLatin1(kContactsUnescape).section(QLatin1Char('\n'), 2) +
                                 QStringLiteral("i = Image.open(io.BytesIO(bytes(out).decode('utf-8').encode('latin-1')))\n"
                                                "print(i.format, i.size)"),
                             {QStringLiteral(ZT_ZTSQL), file_}),
              QStringLiteral("BMP (55, 20)"));
}

} // namespace
