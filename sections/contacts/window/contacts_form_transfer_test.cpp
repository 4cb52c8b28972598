// The contacts window's file commands end to end on a local file: the
// selected contacts exported as vCards and read back by python3-vobject
// against the rows ztsql reads; vCard files written by python3-vobject and
// by hand imported as one table of cases and read back with ztsql; files
// that are no vCards; the CSV filters handing the file to the real CSV
// dialog; the list export read by Python's csv module; and the wizard's
// contact commands.
#include "sections/contacts/window/contacts_form_test_support.h"

#include "app/datamodule/import_export_wizard.h"
#include "app/datamodule/tool_windows.h"
#include "foundation/dialogs/dyna_mess.h"
#include "app/users/permissions.h"
#include "platform/cardgrid/contact_grid.h"
#include "foundation/dialogs/file_dialog.h"
#include "testing/support/python_reference.h"
#include "testing/support/modal_answer.h"
#include "platform/vcard/vcard_writer.h"
#include "sections/contacts/window/contact_columns.h"
#include "app/csv/csv_import_form.h"
#include "app/csv/csv_import_kinds.h"

#include <QAction>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QTimer>
#include <QTreeView>

#include <map>

namespace {

// A table as ztsql prints it: the header's names to each row's values,
// escapes undone.
using TTransferRows = std::vector<std::map<QString, QString>>;

// A single pass, so that a doubled backslash is taken as a pair: an escaped backslash followed by
// n gives a backslash and the letter n. Replacing one sequence after another could read the second
// backslash and the n as a line break.
QString unescapeZtsql(const QString& Text)
{
    QString plain;
    for (int i = 0; i < Text.size(); ++i) {
        // A backslash at the very end has nothing to escape and is kept as it is.
        if (Text[i] == u'\\' && i + 1 < Text.size()) {
            const QChar next = Text[++i];
            // A character without a special meaning stands for itself, which is also how a doubled
            // backslash becomes one.
            plain += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next == u't' ? QChar(u'\t') : next;
            continue;
        }
        plain += Text[i];
    }
    return plain;
}

// Splits at the raw tabs and line ends first and undoes the escapes afterwards, so a tab or line
// break inside a value cannot move the columns.
TTransferRows parseZtsql(const std::string& Output)
{
    TTransferRows rows;
    QStringList lines = QString::fromUtf8(Output).split(u'\n');
    // The output's final line end leaves an empty piece that would otherwise become a row.
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    if (lines.isEmpty())
        return rows;
    // The first line is the header. Output with a header alone therefore gives no rows, just like
    // no output at all.
    const QStringList names = lines.takeFirst().split(u'\t');
    for (const QString& line : lines) {
        const QStringList values = line.split(u'\t');
        std::map<QString, QString> row;
        // value() gives an empty string past the end, so a short line still gets an entry for each
        // column and at() finds it.
        for (int i = 0; i < names.size(); ++i)
            row[names[i]] = unescapeZtsql(values.value(i));
        rows.push_back(row);
    }
    return rows;
}

// The arguments reach the script as sys.argv[1] onwards.
QJsonValue runPythonJson(const char* Script, const std::vector<std::string>& Arguments)
{
    std::vector<std::string> command = {"/usr/bin/python3", "-c", Script};
    command.insert(command.end(), Arguments.begin(), Arguments.end());
    const ProgramResult result = RunProgram(command);
    EXPECT_EQ(result.exitCode, 0) << result.output;
    // The output is wrapped in an array because a JSON document must have an array or object at
    // its top; the script may then print any value. Output that does not parse gives an undefined
    // value, which becomes an empty array in the callers and fails their size checks.
    return QJsonDocument::fromJson("[" + QByteArray::fromStdString(result.output) + "]").array().at(0);
}

// Every card of each file as python3-vobject reads it (2.1 with its
// quoted-printable lines, hence allowQP).
const char kReadCards[] = R"PY(
import json, sys, vobject
def text(v):
    return ','.join(v) if isinstance(v, list) else v
files = []
for path in sys.argv[1:]:
    cards = []
    with open(path, encoding='ascii', newline='') as f:
        for c in vobject.readComponents(f.read(), allowQP=True):
            n, adr = c.n.value, c.adr.value
            card = {
                'N': [text(n.family), text(n.given), text(n.additional), text(n.prefix), text(n.suffix)],
                'FN': c.fn.value, 'NICKNAME': text(c.nickname.value), 'ORG': text(c.org.value),
                'TITLE': c.title.value, 'TEL': c.tel.value, 'TELTYPES': c.tel.singletonparams,
                'ADR': [text(adr.box), text(adr.extended), text(adr.street), text(adr.city), text(adr.region),
                        text(adr.code), text(adr.country)],
                'ROLE': c.role.value, 'EMAIL': c.email.value, 'EMAILTYPES': c.email.singletonparams,
                'VERSION': c.version.value}
            if 'bday' in c.contents:
                card['BDAY'] = c.bday.value
            cards.append(card)
    files.append(cards)
print(json.dumps(files))
)PY";

// Writes one card with python3-vobject (3.0): argv[1] the file, argv[2] the
// case.
const char kWriteCard[] = R"PY(
import sys, vobject
path, case = sys.argv[1], sys.argv[2]
c = vobject.vCard()
def tel(value, types):
    t = c.add('tel'); t.value = value; t.type_param = types
if case == 'telephones':
    c.add('n').value = vobject.vcard.Name(family='Tel', given='Two')
    c.add('fn').value = 'Two Tel'
    tel('', ['WORK'])
    tel('222', ['HOME', 'VOICE'])
elif case == 'one-address':
    c.add('n').value = vobject.vcard.Name(family='Adr', given='One')
    c.add('fn').value = 'One Adr'
    c.add('adr').value = vobject.vcard.Address(street='1 Main St', city='Town', region='TS', code='12345',
                                               country='Land')
elif case == 'mails':
    c.add('n').value = vobject.vcard.Name(family='Mail', given='Three')
    c.add('fn').value = 'Three Mail'
    for value in ['a@example.org', '', 'c@example.org']:
        c.add('email').value = value
    c.add('url').value = 'https://example.org'
elif case == 'names':
    c.add('n').value = vobject.vcard.Name(family='\u041f\u0443\u0448\u043a\u0438\u043d',
                                          given='\u0410\u043b\u0435\u043a\u0441\u0430\u043d\u0434\u0440',
                                          additional=['Karl', 'Otto'], prefix='Dr.')
    c.add('fn').value = 'Dr. \u0410\u043b\u0435\u043a\u0441\u0430\u043d\u0434\u0440 \u041f\u0443\u0448\u043a\u0438\u043d'
    c.add('nickname').value = 'Sasha'
    c.add('org').value = ['Acme; Partners']
    c.add('title').value = 'Poet'
    c.add('role').value = 'Writer'
    c.add('bday').value = '1970-03-05'
    c.add('note').value = 'first\nsecond'
    c.add('sort-string').value = 'Pushkin'
open(path, 'w', encoding='utf-8', newline='').write(c.serialize())
)PY";

// Its tests mostly work in two phases: drive the window first, then call closeForZtsql and read
// the file with ztsql. After that call the window, the model and the data module are gone, so
// whatever is needed from them has to be copied before.
class ContactsTransferTest : public ContactsWindowTest {
protected:
    // The window closed and the data module with it, so ztsql can open
    // the file.
    void closeForZtsql()
    {
        // The window goes before the module it is wired to. It is set to null because TearDown
        // deletes it again.
        delete window_;
        window_ = nullptr;
        module_.reset();
    }
    // Call closeForZtsql first. A failing statement is recorded as a test failure and the rows are
    // still returned, since a function with a result cannot use ASSERT.
    TTransferRows ztsql(const std::string& Sql)
    {
        const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Sql, file_});
        EXPECT_EQ(result.exitCode, 0) << result.output;
        return parseZtsql(result.output);
    }
    QString path(const char* Name) const { return dir_.path() + u'/' + QString::fromUtf8(Name); }
    // The file is flushed and closed when it leaves scope, so it is complete once this returns. A
    // failed ASSERT leaves this helper only, not the calling test.
    static void writeBytes(const QString& Path, const QByteArray& Bytes)
    {
        QFile file(Path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
    }
    // Selects by contact id rather than row, so tests need not know how the list is sorted. Ids
    // must not be empty, as its first element becomes the current row.
    void selectIds(const std::vector<int>& Ids)
    {
        QItemSelection selection;
        for (int id : Ids) {
            const int row = model().RowOfId(id);
            // The selection is still local here, so an id missing from the list leaves the view's
            // selection unchanged.
            ASSERT_GE(row, 0) << id;
            // Spans from the first to the last column, so whole rows are selected as a user's
            // click would do it.
            selection.select(model().index(row, 0), model().index(row, kContactColumnCount - 1));
        }
        // Moves the current row without touching the selection. The next call then replaces the
        // old selection in one step, so listeners see the complete set at once.
        window_->vstContactsList->selectionModel()->setCurrentIndex(model().index(model().RowOfId(Ids.front()), 0),
                                                                    QItemSelectionModel::NoUpdate);
        window_->vstContactsList->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
        QApplication::processEvents();
    }
    // Runs Action with the file dialogs answered by File under Filter;
    // the titles of the dialogs asked.
    QStringList withFileAnswer(QAction* Action, const QString& File, int Filter = 1)
    {
        QStringList titles;
        // Stands in for the user: it fills in the file and filter and returns true for an accepted
        // dialog. It refers to locals of this function, so the previous presenter must be back
        // before the return.
        const TFileDialogPresenter previous = SetFileDialogPresenter([&](TFileDialog& Dialog) {
            titles << Dialog.Title;
            Dialog.FileName = File;
            Dialog.FilterIndex = Filter;
            return true;
        });
        // The action's state is brought up to date first, because triggering a disabled action
        // does nothing and the test would then fail far from the cause.
        window_->UpdateContactActions();
        EXPECT_TRUE(Action->isEnabled()) << Action->text().toStdString();
        Action->trigger();
        // Lets work queued by the command finish while the file dialogs are still answered here.
        QApplication::processEvents();
        SetFileDialogPresenter(previous);
        return titles;
    }
};

// Compares two independent readings of the same contacts: the exported cards as vobject reads them
// and the rows as ztsql prints them.
TEST_F(ContactsTransferTest, ExportedCardsAreReadByVobjectWithTheRowsValues)
{
    const int friends = folder(topFolder(), "Friends");
    // This contact fills each compared column, with umlauts, a semicolon and comma in the company
    // and a line break in the street, which a writer has to encode or escape.
    const int german = contact(friends, QString::fromUtf8("Müller, Jürgen"), [](TVelmDBTable& Row) {
        Row.SetAsWideString("LastName", QString::fromUtf8("Müller"));
        Row.SetAsWideString("FirstName", QString::fromUtf8("Jürgen"));
        Row.SetAsWideString("MiddleName", QStringLiteral("Karl Otto"));
        Row.SetAsWideString("Title", QStringLiteral("Dr."));
        Row.SetAsWideString("Suffix", QStringLiteral("Jr."));
        // Replaces the copy of File As that contact() puts there, so a card that used the wrong
        // column would show.
        Row.SetAsWideString("FullName", QString::fromUtf8("Dr. Jürgen Karl Otto Müller Jr."));
        Row.SetAsWideString("NickName", QStringLiteral("Jo"));
        Row.SetAsWideString("CompanyName", QStringLiteral("Acme; Partners, Ltd"));
        Row.SetAsWideString("JobTitle", QStringLiteral("Chief"));
        Row.SetAsWideString("PrimaryTelephoneNumber", QStringLiteral("+49 221 1234"));
        Row.SetAsWideString("BusinessAddressStreet", QString::fromUtf8("Hohe Straße 1\r\nHinterhaus"));
        Row.SetAsWideString("BusinessAddressCity", QString::fromUtf8("Köln"));
        Row.SetAsWideString("BusinessAddressState", QStringLiteral("NRW"));
        Row.SetAsWideString("BusinessAddressPostalCode", QStringLiteral("50667"));
        Row.SetAsWideString("BusinessAddressCountry", QStringLiteral("Germany"));
        Row.SetAsWideString("Profession", QStringLiteral("Engineer"));
        Row.SetAsDateTime("Birthday", EncodeDate(1970, 3, 5));
        Row.SetAsWideString("PrimaryEmailAddress", QStringLiteral("juergen@example.org"));
    });
    // Text outside Latin-1, with the middle name, company, telephone and birthday left out.
    const int cyrillic = contact(friends, QString::fromUtf8("Пушкин, Александр"), [](TVelmDBTable& Row) {
        Row.SetAsWideString("LastName", QString::fromUtf8("Пушкин"));
        Row.SetAsWideString("FirstName", QString::fromUtf8("Александр"));
        Row.SetAsWideString("FullName", QString::fromUtf8("Александр Сергеевич Пушкин"));
        Row.SetAsWideString("JobTitle", QStringLiteral("Poet; Writer"));
        Row.SetAsWideString("BusinessAddressStreet", QString::fromUtf8("Мойка 12"));
        Row.SetAsWideString("BusinessAddressCity", QString::fromUtf8("Санкт-Петербург"));
        Row.SetAsWideString("PrimaryEmailAddress", QStringLiteral("pushkin@example.org"));
    });
    // Mostly empty, to show that columns without a value are exported as empty properties and do
    // not shift the others.
    const int plain = contact(friends, QStringLiteral("Adams, Ann"), [](TVelmDBTable& Row) {
        Row.SetAsWideString("LastName", QStringLiteral("Adams"));
        Row.SetAsWideString("FirstName", QStringLiteral("Ann"));
        Row.SetAsWideString("FullName", QStringLiteral("Ann Adams"));
        Row.SetAsWideString("PrimaryTelephoneNumber", QStringLiteral("555 0100"));
    });
    open();
    show(friends);
    // Kept now because the cards are expected in list order and the model is gone once the window
    // closes.
    const std::vector<int> order = listed();
    ASSERT_EQ(order.size(), 3u);
    selectIds({plain, german, cyrillic});
    const QString three = path("three.vcf"), one = path("one.vcf");
    EXPECT_EQ(withFileAnswer(window_->SpTBXItem76, three), QStringList{QStringLiteral("Save as vCard File")});
    // Can be checked after the command, as the export puts back only the overwrite prompt of the
    // shared dialog.
    EXPECT_EQ(module_->sd.DefaultExt, QStringLiteral("vcf"));
    EXPECT_EQ(module_->sd.Filter, QStringLiteral("vCard files (*.vcf)|*.vcf"));
    // A second export with one contact selected shows that the file follows the selection and not
    // the whole list.
    selectIds({german});
    withFileAnswer(window_->SpTBXItem76, one);
    closeForZtsql();

    QFile written(three);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    const QByteArray bytes = written.readAll();
    // None of the three rows holds this text, so finding it would mean the writer added it.
    EXPECT_FALSE(bytes.contains("office"));
    EXPECT_TRUE(bytes.contains("\r\nBDAY:19700305\r\n"));
    // One contact of the three has a birthday; the other two must have no such line at all.
    EXPECT_EQ(bytes.count("BDAY"), 1);
    // Each card is followed by an empty line.
    EXPECT_EQ(bytes.count("END:VCARD\r\n\r\n"), 3);
    // Splitting at the line feed leaves the carriage return on the line, hence one more than the
    // limit.
    for (const QByteArray& line : bytes.split('\n'))
        EXPECT_LE(line.size(), kVCardLineLength + 1) << line.constData();

    // Keyed by id, because the query sets no order while the cards follow the list.
    std::map<int, std::map<QString, QString>> rows;
    for (auto& row : ztsql("SELECT id, LastName, FirstName, MiddleName, Title, Suffix, FullName, NickName, "
                           "CompanyName, JobTitle, PrimaryTelephoneNumber, BusinessAddressStreet, BusinessAddressCity, "
                           "BusinessAddressState, BusinessAddressPostalCode, BusinessAddressCountry, Profession, "
                           "PrimaryEmailAddress FROM Contacts"))
        rows[row.at(QStringLiteral("id")).toInt()] = row;
    ASSERT_EQ(rows.size(), 3u);
    // One run reads both files: element 0 holds the three cards, element 1 the single one.
    const QJsonArray files = runPythonJson(kReadCards, {three.toStdString(), one.toStdString()}).toArray();
    ASSERT_EQ(files.size(), 2);
    ASSERT_EQ(files[0].toArray().size(), 3);
    ASSERT_EQ(files[1].toArray().size(), 1);
    // Expected values come from the database row, not from literals, so one function serves the
    // three contacts and an empty column is expected to come back empty.
    auto expectCard = [&](const QJsonObject& Card, int Id) {
        SCOPED_TRACE(Id);
        const auto& row = rows.at(Id);
        auto column = [&row](const char* Name) { return row.at(QString::fromLatin1(Name)); };
        const QJsonArray n = Card[u"N"].toArray(), adr = Card[u"ADR"].toArray();
        EXPECT_EQ(Card[u"VERSION"].toString(), QStringLiteral("2.1"));
        // The script lists the name parts as family, given, additional, prefix and suffix, so
        // Title is compared with the prefix.
        EXPECT_EQ(n[0].toString(), column("LastName"));
        EXPECT_EQ(n[1].toString(), column("FirstName"));
        EXPECT_EQ(n[2].toString(), column("MiddleName"));
        EXPECT_EQ(n[3].toString(), column("Title"));
        EXPECT_EQ(n[4].toString(), column("Suffix"));
        EXPECT_EQ(Card[u"FN"].toString(), column("FullName"));
        EXPECT_EQ(Card[u"NICKNAME"].toString(), column("NickName"));
        // The script joins several organisation parts with a comma. A semicolon left unescaped
        // would come back as "Acme, Partners, Ltd" and differ from the row.
        EXPECT_EQ(Card[u"ORG"].toString(), column("CompanyName"));
        EXPECT_EQ(Card[u"TITLE"].toString(), column("JobTitle"));
        EXPECT_EQ(Card[u"TEL"].toString(), column("PrimaryTelephoneNumber"));
        // The types are the same for the contact without a number: its TEL line is written with an
        // empty value. The script reads these properties without testing for them, so a missing
        // line would fail it.
        EXPECT_EQ(Card[u"TELTYPES"].toArray(), QJsonArray({QStringLiteral("WORK"), QStringLiteral("VOICE")}));
        // The extended address has no column behind it and stays empty.
        EXPECT_EQ(adr[1].toString(), QString());
        EXPECT_EQ(adr[2].toString(), column("BusinessAddressStreet"));
        EXPECT_EQ(adr[3].toString(), column("BusinessAddressCity"));
        EXPECT_EQ(adr[4].toString(), column("BusinessAddressState"));
        EXPECT_EQ(adr[5].toString(), column("BusinessAddressPostalCode"));
        EXPECT_EQ(adr[6].toString(), column("BusinessAddressCountry"));
        EXPECT_EQ(Card[u"ROLE"].toString(), column("Profession"));
        EXPECT_EQ(Card[u"EMAIL"].toString(), column("PrimaryEmailAddress"));
        // A card without the property has no such key in the JSON, which reads as an empty string
        // here.
        EXPECT_EQ(Card[u"BDAY"].toString(), Id == german ? QStringLiteral("19700305") : QString());
    };
    // Card i of the file belongs to the contact in row i of the list.
    for (size_t i = 0; i < order.size(); ++i)
        expectCard(files[0].toArray()[qsizetype(i)].toObject(), order[i]);
    expectCard(files[1].toArray()[0].toObject(), german);
    // The values that would have broken a card are there whole.
    EXPECT_EQ(rows.at(german).at(QStringLiteral("BusinessAddressStreet")), QString::fromUtf8("Hohe Straße 1\r\nHinterhaus"));
    EXPECT_EQ(rows.at(cyrillic).at(QStringLiteral("JobTitle")), QStringLiteral("Poet; Writer"));
}

// Runs each case through the real import command into a folder of its own, checks the list on the
// way, and reads the columns at the end in one query.
TEST_F(ContactsTransferTest, VCardFilesBecomeContactsOfTheCurrentFolder)
{
    // Just one of vobjectCase and card is set in each case. The columns name what the case is
    // about; the others are not compared.
    struct Case {
        const char* what;
        const char* vobjectCase;  // written by python3-vobject; else Card by hand
        const char* card;
        // The keys compare by address, which is enough because the map is walked and not searched.
        std::map<const char*, const char*> columns;
    };
    // Some expectations follow from rules worth knowing. A telephone without a number leaves no
    // entry, so 222 becomes the primary one. An empty mail address keeps its place: a, empty, c
    // gives "Email 1" and "Email 3". Of four addresses the untyped last one is not stored, so
    // OtherAddressStreet stays empty. A SORT-STRING becomes File As, giving "Pushkin" although the
    // family name is in Cyrillic. Commas between middle names or nicknames turn into spaces.
    const Case cases[] = {
        {"two telephones, the first without a number", "telephones", nullptr,
         {{"TelephoneNumbers", "Home Voice Number\t222\r\n"}, {"PrimaryTelephoneNumber", "222"}}},
        {"four addresses fill business, home and mailing", nullptr,
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Four;Adr\r\nFN:Adr Four\r\n"
         "ADR;WORK:;;1 Work St;Worktown;WS;10001;Workland\r\nADR;HOME:;;2 Home St;Hometown;HS;10002;Homeland\r\n"
         "ADR;POSTAL:;;3 Post St;Posttown;PS;10003;Postland\r\nADR:;;4 Other St;Othertown;OS;10004;Otherland\r\n"
         "END:VCARD\r\n",
         {{"BusinessAddressStreet", "1 Work St"}, {"BusinessAddressCountry", "Workland"},
          {"HomeAddressCity", "Hometown"}, {"HomeAddressPostalCode", "10002"}, {"MailingAddressStreet", "3 Post St"},
          {"MailingAddressState", "PS"}, {"OtherAddressStreet", ""}}},
        {"one address fills only the business columns", "one-address", nullptr,
         {{"BusinessAddressStreet", "1 Main St"}, {"BusinessAddressCity", "Town"}, {"BusinessAddressState", "TS"},
          {"BusinessAddressPostalCode", "12345"}, {"BusinessAddressCountry", "Land"}, {"HomeAddressStreet", ""},
          {"MailingAddressCity", ""}}},
        {"no mail address leaves both mail columns empty", nullptr,
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:None;Mail\r\nFN:Mail None\r\nTEL;CELL:0170 1\r\nEND:VCARD\r\n",
         {{"EmailAddresses", ""}, {"PrimaryEmailAddress", ""}, {"TelephoneNumbers", "Mobile Number\t0170 1\r\n"}}},
        {"an empty second address still counts", "mails", nullptr,
         {{"EmailAddresses", "Email 1\ta@example.org\r\nEmail 3\tc@example.org\r\n"},
          {"PrimaryEmailAddress", "a@example.org"}, {"URLs", "URL 1\thttps://example.org\r\n"}}},
        {"names, nicknames, notes and the sort string", "names", nullptr,
         {{"FileAs", "Pushkin"}, {"LastName", "Пушкин"}, {"FirstName", "Александр"}, {"MiddleName", "Karl Otto"},
          {"Title", "Dr."}, {"NickName", "Sasha"}, {"CompanyName", "Acme; Partners"}, {"JobTitle", "Poet"},
          {"Profession", "Writer"}, {"Body", "first\r\nsecond"}, {"FullName", "Dr. Александр Пушкин"}}},
        {"several middle names and nicknames share one line", nullptr,
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;John;Karl,Otto;;\r\nFN:John Doe\r\nNICKNAME:Jo,Johnny\r\nEND:VCARD\r\n",
         {{"MiddleName", "Karl Otto"}, {"NickName", "Jo Johnny"}, {"FullName", "John Doe"}}},
        {"a 2.1 card in quoted-printable UTF-8 without a sort string", nullptr,
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:M=C3=BCller;J=C3=BCrgen\r\n"
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen M=C3=BCller\r\nEND:VCARD\r\n",
         {{"LastName", "Müller"}, {"ExtraFields", ""}}},
    };
    const int top = topFolder();
    std::vector<int> folders;
    for (const Case& c : cases)
        folders.push_back(folder(top, c.what));
    open();
    // Lives through the whole loop: an import without skipped cards must show no message, which is
    // checked after it.
    DialogAnswers answers;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        // A file for each case, card0.vcf onwards, so no case can read the one before.
        const QString file = path("card") + QString::number(i) + QStringLiteral(".vcf");
        if (c.vobjectCase) {
            const ProgramResult written = RunProgram({"/usr/bin/python3", "-c", kWriteCard, file.toStdString(),
                                                      c.vobjectCase});
            // Stops here if the card could not be written, as the import would then fail for an
            // unrelated reason.
            ASSERT_EQ(written.exitCode, 0);
        } else {
            writeBytes(file, QByteArray(c.card));
        }
        show(folders[i]);
        // The import goes into the current folder, so the later comparison means nothing unless
        // showing the folder made it current.
        ASSERT_EQ(module_->DatabaseState.LastContactFolderId, folders[i]);
        // Filter 3 is the vCard one; 1 and 2 lead to the CSV dialog.
        EXPECT_EQ(withFileAnswer(window_->SpTBXItem75, file, 3),
                  QStringList{QStringLiteral("Velm Zentavo  - Import Contacts from File")});
        // The new contact is listed under its File As.
        ASSERT_EQ(model().Count(), 1);
        EXPECT_FALSE(model().EntryAt(0)->FileAs.isEmpty());
        // Column 1 is File As, so this checks the text drawn in the list and not just the value
        // loaded.
        EXPECT_FALSE(ContactCellText(*model().EntryAt(0), 1, model().FlagName).isEmpty());
    }
    EXPECT_TRUE(answers.Texts.empty());
    // The folder and filter of the last accepted dialog are remembered. They are read here because
    // the data module is closed next.
    EXPECT_EQ(module_->Options.LastImportTextPath, dir_.path());
    EXPECT_EQ(module_->Options.LastImportFilterIndex, 3);
    closeForZtsql();
    // The imports ran one after another, so ordering by id puts row i beside case i.
    const TTransferRows rows = ztsql("SELECT * FROM Contacts ORDER BY id");
    ASSERT_EQ(rows.size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        const auto& row = rows[i];
        EXPECT_EQ(row.at(QStringLiteral("Folder")), QString::number(folders[i]));
        // Neither this id nor the creation time is in the files; the import has to supply them.
        EXPECT_EQ(row.at(QStringLiteral("EntryID")).size(), 36);
        EXPECT_FALSE(row.at(QStringLiteral("FileAs")).isEmpty());
        EXPECT_FALSE(row.at(QStringLiteral("CreationTime")).isEmpty());
        // The expected texts are UTF-8 literals, needed for the Cyrillic and German names.
        for (const auto& [column, value] : cases[i].columns)
            EXPECT_EQ(row.at(QString::fromLatin1(column)), QString::fromUtf8(value)) << column;
    }
}

TEST_F(ContactsTransferTest, AFileThatIsNoVCardIsReportedAndAddsNothing)
{
    const int friends = folder(topFolder(), "Friends");
    open();
    show(friends);
    struct Case {
        const char* what;
        QByteArray bytes;
        const char* reason;
    };
    // The two files take different roads to the same refusal: the first has no card, so nothing is
    // counted as skipped, while the second has one that starts and does not end.
    const Case cases[] = {
        {"no card at all", "hello, world\r\n", "It holds no complete card"},
        {"a card that never ends", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lost;Card\r\n",
         "1 card could not be read and was skipped: it is unfinished or too large."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // New for each case, so the count of one message below belongs to this file alone.
        DialogAnswers answers;
        const QString file = path("bad.vcf");
        // The same name is used again; opening for writing replaces the earlier content.
        writeBytes(file, c.bytes);
        withFileAnswer(window_->SpTBXItem75, file, 3);
        ASSERT_EQ(answers.Texts.size(), 1u);
        EXPECT_TRUE(answers.Texts[0].startsWith(QStringLiteral("This file could not be read as a vCard.")))
            << answers.Texts[0].toStdString();
        EXPECT_TRUE(answers.Texts[0].contains(QString::fromLatin1(c.reason))) << answers.Texts[0].toStdString();
        // The command reloads the list even after a refusal, and the folder must still be empty.
        EXPECT_EQ(model().Count(), 0);
    }
    // A file that cannot be opened.
    DialogAnswers answers;
    // Called directly, as the return value is what matters and the command discards it.
    EXPECT_EQ(window_->ImportVCardFile(path("missing.vcf")), 0);
    ASSERT_EQ(answers.Texts.size(), 1u);
    EXPECT_TRUE(answers.Texts[0].startsWith(QStringLiteral("This file could not be read as a vCard.")));

    // Without a current contacts folder the command asks for no file.
    module_->DatabaseState.LastContactFolderId = 0;
    // The method is called directly below because its own guard is under test, not the action's
    // state. The presenter would cancel the dialog anyway, so the counter is the proof that none
    // was asked for.
    int asked = 0;
    const TFileDialogPresenter previous = SetFileDialogPresenter([&](TFileDialog&) {
        ++asked;
        return false;
    });
    window_->ImportContactsFromFile();
    SetFileDialogPresenter(previous);
    EXPECT_EQ(asked, 0);
    closeForZtsql();
    // ztsql gives a header at most here, which parseZtsql turns into no rows. It proves that the
    // refused cards left nothing in the file either.
    EXPECT_TRUE(ztsql("SELECT id FROM Contacts").empty());
}

TEST_F(ContactsTransferTest, TheCardsThatReadComeInAndTheOthersAreCountedWithTheirReason)
{
    const int friends = folder(topFolder(), "Friends");
    open();
    show(friends);
    // The cards that read come in; the one that does not is named.
    DialogAnswers answers;
    const QString file = path("three.vcf");
    // Three complete cards of mixed versions, each with a name and no FN, then one without its
    // end. The broken card comes last, so the ones before it must already have been taken.
    writeBytes(file, "BEGIN:VCARD\r\nVERSION:2.1\r\nN:One;A\r\nEND:VCARD\r\n"
                     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Two;B\r\nEND:VCARD\r\n"
                     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Three;C\r\nEND:VCARD\r\n"
                     "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lost;Card\r\n");
    EXPECT_EQ(window_->ImportVCardFile(file), 3);
    // The count and the skip reason share one message; a second dialog would fail here.
    ASSERT_EQ(answers.Texts.size(), 1u);
    // Each number chooses its own wording: plural for the three contacts, singular for the one
    // card.
    EXPECT_EQ(answers.Texts[0], QStringLiteral("3 contacts were added from the vCard file. 1 card could not be "
                                               "read and was skipped: it is unfinished or too large."));
    // ImportVCardFile leaves this to its caller, so the list would not show the new contacts yet.
    window_->ReloadContactList();
    EXPECT_EQ(model().Count(), 3);
}

// Checks what the dialog receives under both filters, cancels it under the first and completes the
// import under the second.
TEST_F(ContactsTransferTest, CsvFiltersHandTheFileToTheCsvDialog)
{
    const int friends = folder(topFolder(), "Friends");
    open();
    show(friends);
    const QString file = path("people.csv");
    // The content is tab-separated for both filters. Under the comma filter it is not imported, so
    // only what was handed over matters there.
    writeBytes(file, "Last\tFirst\r\nSmith\tAnn\r\n");
    QStringList expectedFields;
    // The expected fields are written out in full, in order, so a field added, dropped or moved in
    // the program shows up. An empty caption stands for the field's own name: "Title=Title", but
    // "Body=Notes".
    for (const TCsvImportField& field : std::vector<TCsvImportField>{
             {"Title", "", 0}, {"FirstName", "", 0}, {"Initials", "", 0}, {"LastName", "", 0},
             {"MiddleName", "", 0}, {"Suffix", "", 0}, {"JobTitle", "", 0}, {"CompanyName", "", 0},
             {"PrimaryTelephoneNumber", "", 0}, {"TelephoneNumbers", "Add to Telephones", 0},
             {"PrimaryEmailAddress", "", 0}, {"EmailAddresses", "Add to Mail Addresses", 0}, {"PrimaryURL", "", 0},
             {"URLs", "Add to URLs", 0}, {"ExtraFields", "Add to Extra Fields", 0}, {"Anniversary", "", 0},
             {"Birthday", "", 0}, {"Children", "", 0}, {"Spouse", "", 0}, {"ManagerName", "", 0},
             {"AssistantName", "", 0}, {"Profession", "", 0}, {"Department", "", 0}, {"Hobby", "", 0},
             {"OfficeLocation", "", 0}, {"OrganizationalIDNumber", "", 0}, {"ComputerNetworkName", "", 0},
             {"NickName", "", 0}, {"BusinessAddressStreet", "", 0}, {"BusinessAddressCity", "", 0},
             {"BusinessAddressState", "", 0}, {"BusinessAddressPostalCode", "", 0},
             {"BusinessAddressCountry", "", 0}, {"HomeAddressStreet", "", 0}, {"HomeAddressCity", "", 0},
             {"HomeAddressState", "", 0}, {"HomeAddressPostalCode", "", 0}, {"HomeAddressCountry", "", 0},
             {"OtherAddressStreet", "", 0}, {"OtherAddressCity", "", 0}, {"OtherAddressState", "", 0},
             {"OtherAddressPostalCode", "", 0}, {"OtherAddressCountry", "", 0}, {"Body", "Notes", 0}})
        expectedFields << QString::fromLatin1(field.FieldName) + u'=' +
                              QString::fromLatin1(*field.Caption ? field.Caption : field.FieldName);
    // Guards the list above against a slip of its own.
    ASSERT_EQ(expectedFields.size(), 44);
    for (const int filter : {1, 2}) {
        SCOPED_TRACE(filter);
        QStringList offered;
        QString separator, fileName;
        TVelmDBTable* table = nullptr;
        // Starts at a value that is not the folder's id, and table starts at null, so a dialog
        // that did not open cannot pass the checks below.
        int folderId = -2;
        // Set up before the command is triggered, because the dialog is modal and control comes
        // back only when it closes. The values are copied out, since the form may be gone by then.
        const ModalAnswer answer = AnswerModal<TImportCSVForm>([&](TImportCSVForm* form) {
            for (const TDBFieldsMap& field : form->Fields())
                offered << field.FieldName + u'=' + field.Caption;
            separator = form->Separator;
            fileName = form->FileName;
            table = form->TargetTable;
            folderId = form->FolderId;
            // Nothing may be added on this road; the single contact counted at the end depends on
            // it.
            if (filter == 1) {
                form->btnCancel->click();
                return;
            }
            // Tab-separated: the two columns imported, so the list reloads.
            for (int spin = 0; spin < 100 && form->Columns().size() < 2; ++spin)
                QApplication::processEvents();
            // ClickedColumn says which column the menu entry applies to and must be set before
            // each trigger. Column 0 becomes the last name and column 1 the first name.
            for (const auto& [column, name] : {std::pair{0, "LastName"}, std::pair{1, "FirstName"}}) {
                form->ClickedColumn = column;
                form->FieldMenuEntry(form->FieldIndexOf(QString::fromLatin1(name)))->trigger();
            }
            form->btnOK->click();
        });
        withFileAnswer(window_->SpTBXItem75, file, filter);
        EXPECT_EQ(offered, expectedFields);
        EXPECT_EQ(separator, filter == 2 ? QStringLiteral("\t") : QStringLiteral(","));
        EXPECT_EQ(fileName, file);
        // The same table object the data module uses, not a second one on the same file.
        EXPECT_EQ(table, module_->Contacts.get());
        EXPECT_EQ(folderId, friends);
        EXPECT_EQ(module_->Options.LastImportFilterIndex, filter);
    }
    // One contact from two filters and two lines: the cancelled round added none and the header
    // line was not taken as a person.
    ASSERT_EQ(model().Count(), 1);
    // The file gives no File As, so it is put together from the last and first name.
    EXPECT_EQ(model().EntryAt(0)->FileAs, QStringLiteral("Smith Ann"));
}

TEST_F(ContactsTransferTest, TheListExportIsCommaSeparatedAndReadsBackInPython)
{
    const int friends = folder(topFolder(), "Friends");
    // A quote and a comma in one name, and a comma in the company, are the characters a CSV writer
    // has to quote.
    contact(friends, QStringLiteral("Say \"hi\", Bob"), [](TVelmDBTable& Row) {
        Row.SetAsWideString("CompanyName", QStringLiteral("Acme, Inc"));
        Row.SetAsDateTime("Birthday", EncodeDate(1970, 3, 5));
    });
    // A name outside Latin-1 shows that the file's encoding carries it.
    contact(friends, QString::fromUtf8("Чехов, Антон"));
    contact(friends, QStringLiteral("Adams, Ann"));
    open();
    show(friends);
    // An earlier dialog left the shared save dialog on its second filter.
    module_->sd.FilterIndex = 2;
    const QString file = path("contacts list.csv");
    // The title shows that this command asks through the export's own dialog and not the vCard
    // one.
    EXPECT_EQ(withFileAnswer(window_->actExportContactsList, file),
              QStringList{QStringLiteral("Velm Zentavo  - Export List as...")});
    // The utf-8-sig codec accepts the file with or without a byte order mark, and the empty
    // newline leaves the line ends to the csv module.
    const char* reader = R"PY(
import csv, json, sys
with open(sys.argv[1], encoding='utf-8-sig', newline='') as f:
    print(json.dumps(list(csv.reader(f))))
)PY";
    const QJsonArray rows = runPythonJson(reader, {file.toStdString()}).toArray();
    const QAbstractItemModel& shown = *window_->vstContactsList->model();
    // The header takes one line before the contacts. The loop further down indexes by row and
    // relies on this.
    ASSERT_EQ(rows.size(), 1 + shown.rowCount());
    // The loops below use this number, so a change in the columns has to stop the test here.
    ASSERT_EQ(shown.columnCount(), 43);
    QJsonArray header;
    for (int column = 0; column < 43; ++column) {
        const QString caption = QString::fromLatin1(ContactColumnInfo(column).Caption);
        // Builds the header the export should write, taking the hint where a column has no
        // caption.
        header.append(caption.isEmpty() ? QString::fromLatin1(ContactColumnInfo(column).Hint) : caption);
    }
    EXPECT_EQ(rows[0].toArray(), header);
    // The flag column has no caption: its hint names it.
    EXPECT_EQ(rows[0].toArray()[0].toString(), QStringLiteral("Flag Marker"));
    EXPECT_EQ(rows[0].toArray()[1].toString(), QStringLiteral("File As"));
    EXPECT_EQ(rows[0].toArray()[42].toString(), QStringLiteral("Other Country"));
    // Each cell is compared with the text the view shows, so dates and computed columns must be
    // exported as displayed, not as stored.
    for (int row = 0; row < shown.rowCount(); ++row) {
        QJsonArray expected;
        for (int column = 0; column < 43; ++column)
            expected.append(shown.index(row, column).data().toString());
        EXPECT_EQ(rows[row + 1].toArray(), expected) << row;
    }
    QStringList fileAs;
    for (int row = 1; row < rows.size(); ++row)
        fileAs << rows[row].toArray()[1].toString();
    // The rows come out sorted by File As, not in the order they were created: Adams was added
    // last and is first.
    EXPECT_EQ(fileAs, QStringList({QStringLiteral("Adams, Ann"), QStringLiteral("Say \"hi\", Bob"),
                                   QString::fromUtf8("Чехов, Антон")}));
    QFile raw(file);
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    const QByteArray bytes = raw.readAll();
    // Checked in the raw bytes, because Python's reader would already have undone the quoting: a
    // quote inside a quoted field is doubled.
    EXPECT_TRUE(bytes.contains("\"Say \"\"hi\"\", Bob\""));
    // No tab anywhere rules out the tab-separated form.
    EXPECT_FALSE(bytes.contains('\t'));
}

// Saves two pictures for a person to look at and checks beside them what can be checked without
// eyes: captions, positions and menu entries.
TEST_F(ContactsTransferTest, ScreenshotsOfTheExportMenuAndOfTheCardsOfAnImportedFile)
{
    const int friends = folder(topFolder(), "Friends");
    open();
    // A fixed size, so the pictures do not depend on the one open() gives.
    window_->resize(1000, 640);
    show(friends);
    const QString file = path("two.vcf");
    // One card of each version, and only the second has a sort string. Both are expected to be
    // captioned with the last name first.
    writeBytes(file, "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Lee;Ann\r\nFN:Ann Lee\r\nORG:Velm Works\r\n"
                     "TEL;WORK;VOICE:555 0101\r\nEND:VCARD\r\n"
                     "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Orlova;Anna;;;\r\nFN:Anna Orlova\r\n"
                     "SORT-STRING:Orlova Anna\r\nEMAIL:anna@example.org\r\nEND:VCARD\r\n");
    withFileAnswer(window_->SpTBXItem75, file, 3);
    window_->ShowCardView(true);
    // Gives the card view a chance to lay itself out before it is grabbed.
    QApplication::processEvents();
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    // Does nothing if the folder is already there.
    QDir().mkpath(folder);
    const QImage cards = window_->grab().toImage();
    ASSERT_TRUE(cards.save(folder + "/contacts-vcard-import-cards.png"));
    // Both cards are shown, captioned with their File As, inside the window.
    QStringList captions;
    for (const auto& card : window_->ContactGrid->Cells) {
        captions << card->Caption;
        EXPECT_GT(card->Width, 0);
        // Tests a point four pixels inside the card's top left corner, which shows that the card
        // begins within the grid, not that all of it fits.
        EXPECT_TRUE(window_->ContactGrid->rect().contains(QPoint(card->Left + 4, card->Top + 4)));
    }
    // Sorted because the order of the cells is not what is being tested.
    captions.sort();
    EXPECT_EQ(captions, QStringList({QStringLiteral("Lee Ann"), QStringLiteral("Orlova Anna")}));

    // The Contacts menu's Export submenu with its three commands.
    auto* exportMenu = window_->findChild<QMenu*>(QStringLiteral("smContactsExport"));
    ASSERT_NE(exportMenu, nullptr);
    // Refreshed before the menu opens, as the menu gives room only to visible actions.
    window_->UpdateContactActions();
    // popup returns at once, where exec would wait for a user's choice and hold up the test.
    exportMenu->popup(window_->mapToGlobal(QPoint(40, 40)));
    QApplication::processEvents();
    const QImage menu = exportMenu->grab().toImage();
    ASSERT_TRUE(menu.save(folder + "/contacts-export-menu.png"));
    QStringList shown;
    // Hidden entries are left out, so the list below is what a user sees, in menu order.
    for (QAction* action : exportMenu->actions())
        if (action->isVisible()) {
            shown << action->text();
            EXPECT_TRUE(exportMenu->actionGeometry(action).intersects(menu.rect())) << action->text().toStdString();
        }
    EXPECT_EQ(shown, QStringList({QStringLiteral("Export Contact to vCard file..."),
                                  QStringLiteral("Export Contacts List"),
                                  QStringLiteral("Export Contacts to Outlook...")}));
    // The picture must be at least three entries high: with entries of 20 pixels that means 60 or
    // more.
    EXPECT_GT(menu.height(), 3 * exportMenu->actionGeometry(exportMenu->actions().first()).height() - 1);
    exportMenu->close();
}

// The wizard as the program registers it, recording the step it opens at.
class TRecordingWizard : public QDialog, public TImportExportWizard {
public:
    // Keeps a reference, so the vector must outlive each wizard made with it.
    explicit TRecordingWizard(std::vector<int>& Steps) : FSteps(Steps) {}
    void ShowStep(int Step) override { FSteps.push_back(Step); }
    // Returns at once, so a wizard opened by mistake would be recorded without blocking the test.
    int exec() override { return QDialog::Rejected; }

private:
    std::vector<int>& FSteps;
};

// Goes through three states in turn: no wizard registered, a wizard registered, and the rights
// withdrawn.
TEST_F(ContactsTransferTest, TheWizardCommandsNeedTheWizardAndTheirRights)
{
    const int friends = folder(topFolder(), "Friends");
    open();
    show(friends);
    const QString wizard = QStringLiteral("TImportExportForm");
    // An empty maker counts as not registered, so both Outlook commands are disabled although the
    // user has the rights.
    RegisterToolWindow(wizard, {});
    window_->UpdateContactActions();
    EXPECT_FALSE(window_->actImportFromOutlook->isEnabled());
    EXPECT_FALSE(window_->actExportContactDetails->isEnabled());
    EXPECT_FALSE(window_->actExportContactComments->isEnabled());
    EXPECT_FALSE(window_->actExportContactComments->isVisible());
    std::vector<int> steps;
    // The maker refers to the local vector, which is why the registration is emptied again at the
    // end of the test.
    RegisterToolWindow(wizard, [&steps] { return new TRecordingWizard(steps); });
    window_->UpdateContactActions();
    ASSERT_TRUE(window_->actImportFromOutlook->isEnabled());
    ASSERT_TRUE(window_->actExportContactDetails->isEnabled());
    QStringList texts;
    {
        const TScopedDynaMessPresenter presenter([&texts](TteDynaMess& Dialog) {
            // Title and text are joined so that one comparison covers both.
            texts << Dialog.windowTitle() + QLatin1Char('|') + Dialog.MessageLabel->text();
            return mrYesSlot;
        });
        window_->actImportFromOutlook->trigger();
        // The two commands give the same message, so two equal entries are expected below.
        window_->actExportContactDetails->trigger();
    }
    // No Outlook here: each says so and the wizard is never opened.
    EXPECT_TRUE(steps.empty());
    EXPECT_EQ(texts, QStringList(2, AppTitlePrefix + QStringLiteral(" - Information|Outlook is not available on this system.")));
    // Without the rights the commands are hidden and do nothing.
    users::RefusePermission(module_->CurrentUser.Permissions, 13);
    // The file commands depend on the same two rights, so the five commands checked next must
    // disappear together.
    users::RefusePermission(module_->CurrentUser.Permissions, 14);
    window_->UpdateContactActions();
    for (QAction* action : {window_->actImportFromOutlook, window_->actExportContactDetails, window_->SpTBXItem75,
                            window_->SpTBXItem76, window_->actExportContactsList})
        EXPECT_FALSE(action->isVisible()) << action->text().toStdString();
    // Emptied so that the check at the end sees only messages from the calls without rights.
    texts.clear();
    {
        const TScopedDynaMessPresenter presenter([&texts](TteDynaMess& Dialog) {
            texts << Dialog.MessageLabel->text();
            return mrYesSlot;
        });
        // Called directly, past the hidden actions, to show that the method checks the right
        // itself and returns before its message. Step 13 covers the import right and step 23 the
        // export right.
        window_->RunImportExportWizard(13);
        window_->RunImportExportWizard(23);
    }
    EXPECT_TRUE(steps.empty());
    EXPECT_TRUE(texts.isEmpty());
    // The registration is not part of the fixture, so without this a later test would find a maker
    // pointing at a vector that no longer exists.
    RegisterToolWindow(wizard, {});
}

} // namespace
