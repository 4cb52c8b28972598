// A new contact from a vCard: the editor filled by the data module's
// NewContactFromVCard from cards that python3-vobject writes (3.0) and from
// hand-written 2.1 cards shows what vobject reads from them; the edge cases
// of the reading as one table; and a card beyond the reader's bounds opens
// no editor.
#include "sections/contacts/editor/contact_editor_form.h"

#include "data/front/velm_db_query.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/temp_dir.h"
#include "platform/richtext/document/document_text.h"
#include "platform/vcard/vcard_reader.h"
#include "app/sections/item_editor.h"
#include "sections/contacts/editor/contact_vcard.h"
#include "sections/contacts/editor/contacts_editor_test_support.h"
#include "sections/notes/editor/note_edit_form.h"

#include <QApplication>
#include <QBuffer>
#include <QDateEdit>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>

#include <functional>

namespace {

using namespace Qt::StringLiterals;

// Writes a 3.0 card with vobject and two hand-written 2.1 cards into
// argv[1], then prints what vobject reads of every card.
const char kCardsScript[] = R"PY(
import datetime, io, json, re, sys, vobject
path = sys.argv[1]
c = vobject.vCard()
c.add('n').value = vobject.vcard.Name(family='Smith', given='Ann', additional=['Marie', 'Jo'], prefix='Dr.', suffix='Jr.')
c.add('fn').value = 'Dr. Ann Marie Jo Smith Jr.'
for value, types in [('111', ['WORK', 'VOICE']), ('', ['HOME']), ('333', None), ('444', ['CELL', 'PREF'])]:
    t = c.add('tel'); t.value = value
    if types: t.type_param = types
for value in ['ann@example.org', '', 'smith@example.com']:
    c.add('email').value = value
c.add('url').value = 'https://example.org/ann'
for n in range(4):
    c.add('adr').value = vobject.vcard.Address(street='%d Main St' % n, city='Town %d' % n, region='R%d' % n,
                                               code='1000%d' % n, country='Land %d' % n)
c.add('note').value = 'line one\nline two, with a comma; and a semicolon \u00e9t\u00e9'
c.add('org').value = ['Acme, Inc.', 'Sales']
c.add('nickname').value = 'Annie'
c.add('bday').value = '1970-03-05'
c.add('title').value = 'Chief'
c.add('role').value = 'Engineer'
text = c.serialize()
text += ('BEGIN:VCARD\r\nVERSION:2.1\r\n'
         'N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen;Karl;Dr.;\r\n'
         'FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Dr. J=C3=BCrgen Karl M=C3=BCller the long na=\r\n'
         'me\r\n'
         'item1.TEL;WORK;VOICE:555-1\r\n'
         'TEL;CELL;PREF:555-2\r\n'
         'item2.EMAIL;INTERNET:jm@example.org\r\n'
         'NOTE;ENCODING=QUOTED-PRINTABLE:one=0D=0Atwo =\r\nlines\r\n'
         'ADR;HOME;CHARSET=UTF-8:;;Stra\u00dfe 1;K\u00f6ln;NRW;50667;Germany\r\n'
         'ORG;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:B=E4ckerei;Verkauf\r\n'
         'TITLE:Boss\r\n'
         'ROLE;QUOTED-PRINTABLE:Chief =\r\nBaker\r\n'
         'NICKNAME:Jue\r\n'
         'SORT-STRING:Mueller\r\n'
         'BDAY:19700305\r\n'
         'URL:http://example.org/a\r\n'
         ' /folded\r\n'
         'END:VCARD\r\n'
         'BEGIN:VCARD\r\nVERSION:2.1\r\nN:Roe;Rex\r\nFN:Rex Roe\r\nTEL;FAX;WORK:555-3\r\nEND:VCARD\r\n')
open(path, 'w', encoding='utf-8', newline='').write(text)
def listed(value):
    return value if isinstance(value, list) else ([value] if value else [])
def first(card, name):
    return card.contents[name][0].value if name in card.contents else ''
def days(value):
    m = re.match(r'(\d{4})-?(\d{2})-?(\d{2})', value) if value else None
    return datetime.date(*map(int, m.groups())).toordinal() - datetime.date(1899, 12, 30).toordinal() if m else 0
out = []
for card in vobject.readComponents(io.StringIO(open(path, encoding='utf-8', newline='').read()), allowQP=True):
    n = card.n.value
    org = first(card, 'org')
    out.append({'family': n.family, 'given': n.given, 'additional': listed(n.additional),
                'prefix': ' '.join(listed(n.prefix)), 'suffix': ' '.join(listed(n.suffix)), 'fn': first(card, 'fn'),
                'sort': first(card, 'sort-string'),
                'tel': [[t.value, [x.upper() for x in t.params.get('TYPE', []) + t.singletonparams]]
                        for t in card.contents.get('tel', [])],
                'email': [e.value for e in card.contents.get('email', [])],
                'url': [u.value for u in card.contents.get('url', [])],
                'adr': [[a.value.street, a.value.city, a.value.region, a.value.code, a.value.country]
                        for a in card.contents.get('adr', [])],
                'note': [x.value for x in card.contents.get('note', [])],
                'org': (org[0] if isinstance(org, list) else org) if org else '',
                'nickname': first(card, 'nickname'), 'title': first(card, 'title'), 'role': first(card, 'role'),
                'bday': days(first(card, 'bday'))})
print(json.dumps(out))
)PY";

// A value that is no array gives an empty list, so a missing key reads as no entries. An item that
// is no string becomes an empty text and keeps its place.
QStringList jsonStrings(const QJsonValue& Value)
{
    QStringList list;
    for (const QJsonValue& item : Value.toArray())
        list << item.toString();
    return list;
}

// The messages shown, every one answered with its first button.
struct VCardMessages {
    // Declared before Presenter and therefore destroyed after it: the presenter's callback appends
    // to this list through the captured this, so the list has to live longer.
    QStringList Texts;
    TScopedDynaMessPresenter Presenter{[this](TteDynaMess& Dialog) {
        Texts << Dialog.MessageLabel->text();
        return int(mrYesSlot);
    }};
};

// Opens editors from card bytes through the data module and reads them back from their controls,
// so a test covers the whole way from parsing to display. fromCard opens one editor; the static
// helpers turn its edits, lists and comments into plain strings that can be compared.
class ContactFromVCardTest : public ContactEditorsTest {
protected:
    void SetUp() override
    {
        ContactEditorsTest::SetUp();
        // The factory creates a new form at each call, so several cards can have their editors
        // open side by side.
        RegisterItemEditor(u"TContactEditorForm"_s, [] { return new TContactEditorForm; });
    }
    // Counts hidden top-level forms too. Editors of earlier cards may still exist, so a test
    // compares the count before and after and does not expect a fixed number.
    static int openEditors()
    {
        int count = 0;
        for (QWidget* window : QApplication::topLevelWidgets())
            count += dynamic_cast<TContactEditorForm*>(window) ? 1 : 0;
        return count;
    }
    // Null when the module opens no editor or one of another type. Tests that expect an editor
    // must check for null before they use it.
    TContactEditorForm* fromCard(const QByteArray& Card)
    {
        QBuffer stream;
        stream.setData(Card);
        stream.open(QIODevice::ReadOnly);
        stream.seek(stream.size());  // the card is read from its start whatever the position
        auto* editor = dynamic_cast<TContactEditorForm*>(module_->NewContactFromVCard(stream));
        // Lets pending events run, so the window has settled before a test looks at it.
        QApplication::processEvents();
        editors_ << editor;
        return editor;
    }
    // Looks an edit up by its object name. A name that is not found gives a text of its own: with
    // an empty one, a renamed control would pass wherever an empty edit is expected.
    static QString text(TContactEditorForm& Editor, const char* Name)
    {
        if (auto* edit = Editor.findChild<QLineEdit*>(QLatin1String(Name)))
            return edit->text();
        return u"<no control>"_s;
    }
    // One "Label=Value" string for each row, in the order of the model. The tests use page 0 for
    // telephones, 1 for mail addresses and 2 for URLs.
    static QStringList rows(TContactEditorForm& Editor, int Page)
    {
        QStringList rows;
        const TContactListModel* model = Editor.ListModel(Page);
        for (int row = 0; row < model->rowCount(); ++row)
            rows << model->Row(row).Label + u'=' + model->Row(row).Value;
        return rows;
    }
    // The comments as plain text, one "\n" between lines.
    static QString comments(TContactEditorForm& Editor)
    {
        return lines(plainText(Editor.CommentsEditor->rve->document()));
    }
    // CR LF has to be replaced before the single CR; the other way round one line break would
    // become two. Trimming removes the break that ends the last note, which the expected text does
    // not have.
    static QString lines(QString Text)
    {
        Text.replace(u"\r\n"_s, u"\n"_s);
        Text.replace(u'\r', u'\n');
        return Text.trimmed();
    }
};

// The expected values come from a second, independent reader, so a misreading in the program's own
// parser is not simply repeated in the test. The script writes the cards and prints what it reads
// from them; the loop then compares editor by editor.
TEST_F(ContactFromVCardTest, TheEditorShowsWhatPythonVobjectReadsFromTheCards)
{
    TestTempDir scratch;
    WriteTestFile(scratch.file("cards.py"), kCardsScript);
    const QString path = QString::fromStdString(scratch.file("cards.vcf"));
    QProcess python;
    python.start(u"/usr/bin/python3"_s, {QString::fromStdString(scratch.file("cards.py")), path});
    ASSERT_TRUE(python.waitForFinished(60000));
    // The script's error output is put into the failure message, because a missing Python module
    // shows up only there.
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    // One 3.0 card and two 2.1 cards, in the order of the file.
    ASSERT_EQ(expected.size(), 3);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // One card per call: each card on its own.
    QList<QByteArray> cards;
    // Splitting at LF leaves the CR at the end of each part, so adding the LF again restores the
    // original line ends. A BEGIN line starts the next card; the file opens with one, so last()
    // always has a card to append to.
    for (const QByteArray& part : file.readAll().split('\n')) {
        if (part.startsWith("BEGIN:VCARD"))
            cards << QByteArray();
        cards.last() += part + '\n';
    }
    ASSERT_EQ(cards.size(), 3);
    // Lives through the whole loop, so a message for any of the three cards is recorded and fails
    // the check at the end.
    VCardMessages messages;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QJsonObject want = expected[i].toObject();
        TContactEditorForm* editor = fromCard(cards[i]);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->isVisible());
        // A contact filled from a card counts as changed before anything is typed, although it has
        // no row yet.
        EXPECT_TRUE(editor->Modified());
        EXPECT_EQ(editor->ContactId, -1);
        EXPECT_EQ(editor->FolderId, folder_);
        EXPECT_EQ(text(*editor, "TeSEdit8"), want["prefix"].toString());
        EXPECT_EQ(text(*editor, "TeSEdit1"), want["given"].toString());
        // A 3.0 card can hold several additional names: Marie and Jo are expected as "Marie Jo" in
        // the one edit.
        EXPECT_EQ(text(*editor, "TeSEdit2"), jsonStrings(want["additional"]).join(u' '));
        EXPECT_EQ(text(*editor, "TeSEdit3"), want["family"].toString());
        EXPECT_EQ(text(*editor, "TeSEdit9"), want["suffix"].toString());
        EXPECT_EQ(text(*editor, "edtFullname"), want["fn"].toString());
        EXPECT_EQ(text(*editor, "edtCompany"), want["org"].toString());
        EXPECT_EQ(text(*editor, "edtTitle"), want["title"].toString());
        EXPECT_EQ(text(*editor, "edtProfession"), want["role"].toString());
        EXPECT_EQ(text(*editor, "edtNickname"), want["nickname"].toString());
        // The script counts days from 30 December 1899, the zero day of TDateTime, so 5 March 1970
        // is 25632 on both sides. A card without a birthday gives 0.
        EXPECT_EQ(TContactEditorForm::DateOf(editor->edtBirthday), want["bday"].toDouble());
        const QJsonArray addresses = want["adr"].toArray();
        for (int page = 0; page < 3; ++page) {
            // Lists the fields in the order the script prints them. Street is the one edit with
            // several lines, hence the different getter.
            const QStringList shown{editor->Address[size_t(page)].Street->toPlainText(),
                                    editor->Address[size_t(page)].City->text(),
                                    editor->Address[size_t(page)].State->text(),
                                    editor->Address[size_t(page)].PostalCode->text(),
                                    editor->Address[size_t(page)].Country->text()};
            // The first card has four addresses, of which the loop checks three; the second has
            // one and the third none, and their remaining pages must show five empty fields.
            EXPECT_EQ(shown, page < addresses.size() ? jsonStrings(addresses[page]) : QStringList(5, QString()));
        }
        QStringList telephones, mails, urls;
        QString primaryTelephone, primaryMail, primaryUrl;
        for (const QJsonValue& telephone : want["tel"].toArray()) {
            const QString number = telephone.toArray()[0].toString();
            // An entry without a number gives no row and cannot be the primary. The first card has
            // 111, an empty one, 333 and 444: three rows, with 111 as primary.
            if (number.isEmpty())
                continue;
            // The label comes from the same function the program uses. This comparison therefore
            // shows that each label stands with its number, while the wording is checked in the
            // tests further down.
            telephones << VCardTelephoneLabel(jsonStrings(telephone.toArray()[1])) + u'=' + number;
            if (primaryTelephone.isEmpty())
                primaryTelephone = number;
        }
        const QStringList wantMails = jsonStrings(want["email"]);
        for (int m = 0; m < wantMails.size(); ++m)
            if (!wantMails[m].isEmpty()) {
                // Numbered by position in the card. With the second of three addresses empty, the
                // rows are "Mail 1" and "Mail 3".
                mails << u"Mail %1=%2"_s.arg(m + 1).arg(wantMails[m]);
                if (primaryMail.isEmpty())
                    primaryMail = wantMails[m];
            }
        const QStringList wantUrls = jsonStrings(want["url"]);
        for (int u = 0; u < wantUrls.size(); ++u)
            if (!wantUrls[u].isEmpty()) {
                urls << u"URL %1=%2"_s.arg(u + 1).arg(wantUrls[u]);
                if (primaryUrl.isEmpty())
                    primaryUrl = wantUrls[u];
            }
        // Whole lists are compared, so an extra row or a changed order fails as well.
        EXPECT_EQ(rows(*editor, 0), telephones);
        EXPECT_EQ(rows(*editor, 1), mails);
        EXPECT_EQ(rows(*editor, 2), urls);
        EXPECT_EQ(text(*editor, "edtPhone1"), primaryTelephone);
        EXPECT_EQ(text(*editor, "edtMail"), primaryMail);
        EXPECT_EQ(text(*editor, "edtWebAddress"), primaryUrl);
        // Several notes are joined by a line break here, and both sides go through lines(), so the
        // kind of break and the outer blanks play no part.
        EXPECT_EQ(comments(*editor), lines(jsonStrings(want["note"]).join(u'\n')));
        EXPECT_EQ(editor->windowTitle(), u"Add/Edit Contact"_s);
    }
    EXPECT_TRUE(messages.Texts.isEmpty()) << messages.Texts.join(u'|').toStdString();
}

// Each case gives only the lines that matter; the loop puts the shared begin and end around them,
// opens an editor and hands it to the case's own check.
TEST_F(ContactFromVCardTest, TheEdgeCasesOfReadingACard)
{
    const QByteArray begin = "BEGIN:VCARD\r\nVERSION:3.0\r\n";
    const QByteArray end = "END:VCARD\r\n";
    // Name appears in the failure trace, Lines is the inner part of the card with its own line
    // ends, and Check receives the opened editor.
    struct Case {
        const char* Name;
        QByteArray Lines;
        std::function<void(TContactEditorForm&)> Check;
    } cases[] = {
        {"the five name parts and the formatted name",
         "N:Smith;John;Paul;Dr.;Jr.\r\nFN:Dr. John Paul Smith Jr.\r\n",
         [](TContactEditorForm& e) {
             EXPECT_EQ(text(e, "TeSEdit8"), "Dr.");
             EXPECT_EQ(text(e, "TeSEdit1"), "John");
             EXPECT_EQ(text(e, "TeSEdit2"), "Paul");
             EXPECT_EQ(text(e, "TeSEdit3"), "Smith");
             EXPECT_EQ(text(e, "TeSEdit9"), "Jr.");
             EXPECT_EQ(text(e, "edtFullname"), "Dr. John Paul Smith Jr.");
             EXPECT_EQ(e.windowTitle(), "Add/Edit Contact");
         }},
        {"two telephones, the first without a number",
         "N:Roe;Ann\r\nFN:Ann Roe\r\nTEL;TYPE=HOME,VOICE:\r\nTEL;TYPE=CELL:0170 123\r\n",
         [](TContactEditorForm& e) {
             // The HOME entry has no number and disappears, so the CELL entry is the only row.
             EXPECT_EQ(rows(e, 0), QStringList{"Mobile Number=0170 123"});
             EXPECT_EQ(text(e, "edtPhone1"), "0170 123");
             // Primary is the first entry with a number, here the second of the card.
             EXPECT_TRUE(e.ListModel(0)->IsPrimaryRow(0));
         }},
        {"three mail entries, the second empty",
         "N:Roe;Ann\r\nFN:Ann Roe\r\nEMAIL:a@example.org\r\nEMAIL:\r\nEMAIL:c@example.org\r\n",
         [](TContactEditorForm& e) {
             // The empty entry leaves a gap in the numbering: no "Mail 2" is shown, and the third
             // is not renumbered.
             EXPECT_EQ(rows(e, 1), (QStringList{"Mail 1=a@example.org", "Mail 3=c@example.org"}));
             EXPECT_EQ(text(e, "edtMail"), "a@example.org");
         }},
        {"four addresses fill three pages",
         "N:Roe;Ann\r\nFN:Ann Roe\r\nADR;TYPE=HOME:;;1 A St;A;;1;X\r\nADR;TYPE=HOME:;;2 B St;B;;2;X\r\n"
         "ADR:;;3 C St;C;;3;X\r\nADR;TYPE=WORK:;;4 D St;D;;4;X\r\n",
         [](TContactEditorForm& e) {
             // The first address is typed HOME and still fills page 0, the business page: order
             // alone decides. The fourth is typed WORK and is dropped for the same reason.
             EXPECT_EQ(e.Address[0].Street->toPlainText(), "1 A St");
             EXPECT_EQ(e.Address[1].City->text(), "B");
             EXPECT_EQ(e.Address[2].Street->toPlainText(), "3 C St");
             EXPECT_EQ(e.Address[2].PostalCode->text(), "3");
         }},
        {"no sort string and no organisation: format 0, an empty File As, a save that works",
         "N:Roe;Ann\r\nFN:Ann Roe\r\n",
         [this](TContactEditorForm& e) {
             EXPECT_EQ(e.FileAsIndex, 0);
             EXPECT_EQ(e.FileAsFormats()[0], "CompanyName");
             // Format 0 is made of the company name alone, and this card has no organisation, so
             // the text is empty.
             EXPECT_EQ(e.FileAsText, "");
             QPointer<TContactEditorForm> guard(&e);
             // An empty File As must not stop the save.
             EXPECT_TRUE(e.SaveContact());
             TVelmDBQuery query(module_->Zentv.get());
             // No other case in this table saves a contact, so the query can do without an id.
             query.GetSQL()->SetText("SELECT FullName, Folder FROM Contacts");
             query.Open();
             ASSERT_FALSE(query.GetEof());
             EXPECT_EQ(query.GetAsWideString("FullName"), "Ann Roe");
             EXPECT_EQ(query.GetAsInteger("Folder"), folder_);
         }},
        {"a sort string keeps format 0 with its text",
         "N:Roe;Ann\r\nFN:Ann Roe\r\nORG:Acme\r\nSORT-STRING:Zebra\r\n",
         [](TContactEditorForm& e) {
             EXPECT_EQ(e.FileAsIndex, 0);
             // The text is the organisation; "Zebra", the sort string itself, does not appear.
             EXPECT_EQ(e.FileAsText, "Acme");
         }},
        {"several additional names and nicknames are one line",
         "N:Roe;Ann;Maria,Jo;;\r\nFN:Ann Roe\r\nNICKNAME:Annie,Nan\r\n",
         [](TContactEditorForm& e) {
             // The comma separates values within one name part, while the semicolon separates the
             // parts. Each group ends up in a single edit, joined by a blank.
             EXPECT_EQ(text(e, "TeSEdit2"), "Maria Jo");
             EXPECT_EQ(text(e, "edtNickname"), "Annie Nan");
         }},
    };
    VCardMessages messages;
    for (const Case& c : cases) {
        // Names the case in every failure, including those raised inside its check.
        SCOPED_TRACE(c.Name);
        TContactEditorForm* editor = fromCard(begin + c.Lines + end);
        ASSERT_NE(editor, nullptr);
        EXPECT_TRUE(editor->Modified());
        // A fatal assertion inside a check leaves only that check; the loop goes on with the next
        // case.
        c.Check(*editor);
    }
    EXPECT_TRUE(messages.Texts.isEmpty()) << messages.Texts.join(u'|').toStdString();
}

TEST_F(ContactFromVCardTest, ACardAbove1MiBIsRefusedAndOpensNoEditor)
{
    QByteArray card = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Big;Ben\r\n";
    // Each note line adds 1007 bytes, and lines are added until the card reaches 2 MiB, twice the
    // limit in the test's name.
    while (card.size() < 2 * 1024 * 1024)
        card += "NOTE:" + QByteArray(1000, 'x') + "\r\n";
    // The card is properly closed, so its size is the only reason left to refuse it.
    card += "END:VCARD\r\n";
    VCardMessages messages;
    // Taken before the call, because only the difference shows whether an editor was opened.
    const int before = openEditors();
    EXPECT_EQ(fromCard(card), nullptr);
    // Comparing the whole list also shows that exactly one message appeared.
    EXPECT_EQ(messages.Texts, QStringList{"The vCard is larger than 1 MB and cannot be read."});
    EXPECT_EQ(openEditors(), before);
    // Emptied, so the next comparison sees only the message of the second input.
    messages.Texts.clear();
    // The other way to be refused: small enough, but without any card in it. It has a message of
    // its own.
    EXPECT_EQ(fromCard("no card at all"), nullptr);
    EXPECT_EQ(messages.Texts, QStringList{"The data holds no complete vCard."});
}

// Checks the conversion alone, from a card filled by hand: no parser, editor or database takes
// part, so a failure here points at ContactFromVCard or the functions it calls.
TEST(ContactFromVCard, TheRecordOfACard)
{
    TVCard card;
    card.FamilyName = "Roe";
    card.GivenName = "Ann";
    card.AdditionalNames = {"Maria", "Jo"};
    card.NickNames = {"Annie", "Nan"};
    card.Birthday = 1;  // not above 1: no birthday
    // Three entries for three rules: a type without a number is dropped, the second gives the
    // label made from two types and the primary, and the third has no types at all.
    card.Telephones = {{"", {"HOME"}}, {"555", {"WORK", "VOICE"}}, {"556", {}}};
    card.Emails = {"", "b@example.org"};
    card.Urls = {"http://a.example", ""};
    // The second note has a line break inside, so two notes are expected as three lines.
    card.Notes = {"one", "two\r\nthree"};
    const TContactFromVCard contact = ContactFromVCard(card);
    const TContactRecord& r = contact.Record;
    EXPECT_EQ(r.MiddleName, "Maria Jo");
    EXPECT_EQ(r.NickName, "Annie Nan");
    EXPECT_EQ(r.Birthday, 0);
    ASSERT_EQ(r.TelephoneNumbers.size(), 2u);
    EXPECT_EQ(r.TelephoneNumbers[0].Label, "Work Voice Number");
    // Without types the label is the general one.
    EXPECT_EQ(r.TelephoneNumbers[1].Label, "Telephone Number");
    EXPECT_EQ(r.PrimaryTelephoneNumber, "555");
    ASSERT_EQ(r.EmailAddresses.size(), 1u);
    // "Mail 2" although it is the only row, because the empty first entry is counted.
    EXPECT_EQ(r.EmailAddresses[0].Label, "Mail 2");
    EXPECT_EQ(r.PrimaryEmailAddress, "b@example.org");
    ASSERT_EQ(r.URLs.size(), 1u);
    // The empty entry comes second here, so the numbering of the first is not affected.
    EXPECT_EQ(r.URLs[0].Label, "URL 1");
    EXPECT_EQ(contact.Comments, "one\r\ntwo\r\nthree\r\n");
    // The card's sort string was never set, and an empty one counts as none.
    EXPECT_FALSE(contact.HasSortString);
}

}  // namespace
