// Contacts from vCard files written by python3-vobject, through the
// wizard's import page: the telephone labels and the primary number, no
// birthday, four addresses, every card of a file with the message that
// counts them; the telephone label table; and the page's Start checks and
// its hand-off of CSV files.
#include "tools/importexport/importexport_test_support.h"

#include "data/front/velm_db_query.h"
#include "app/csv/csv_import_form.h"
#include "tools/importexport/import_export_form.h"
#include "tools/importexport/vcard_import.h"

#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// Only card 0 carries telephones, addresses, mail, a link, a company and a note; later cards have
// just their names, numbered from 0. The third telephone gets no TYPE parameter, so the import has
// to cope with an unlabelled number. The raw string passes '\n' on as two characters for Python to
// read, and newline='' keeps Python from translating the line endings that vobject wrote.
const char kWriteCards[] = R"PY(
import sys, vobject
path, count = sys.argv[1], int(sys.argv[2])
text = ''
for i in range(count):
    c = vobject.vCard()
    c.add('n').value = vobject.vcard.Name(family='Family%d' % i, given='Given%d' % i, additional=['One', 'Two'])
    c.add('fn').value = 'Given%d Family%d' % (i, i)
    if i == 0:
        for value, types in [('111', ['WORK', 'VOICE']), ('222', ['HOME']), ('333', None)]:
            t = c.add('tel'); t.value = value
            if types: t.type_param = types
        for n in range(4):
            c.add('adr').value = vobject.vcard.Address(street='%d Street' % n, city='City %d' % n,
                                                       region='Region %d' % n, code='Code %d' % n,
                                                       country='Country %d' % n)
        for value in ['a@example.org', 'b@example.org']:
            c.add('email').value = value
        c.add('url').value = 'https://example.org'
        c.add('org').value = ['Acme']
        c.add('note').value = 'first\nsecond'
    text += c.serialize()
open(path, 'w', encoding='utf-8', newline='').write(text)
)PY";

} // namespace

// A test writes its cards with Cards, opens the wizard on them with ImportPage, clicks Start, and
// then reads the stored rows back with ImportedRows. The messages the wizard shows are collected
// in asked, and work is the folder that the imports go to.
class TVCardImport : public TImportExportFixture {
protected:
    std::string Cards(int Count)
    {
        // The name is fixed, so a second call within one test replaces the first file.
        const std::string path = scratch.file("cards.vcf");
        Python(kWriteCards, {path, std::to_string(Count)});
        return path;
    }

    // The newest Contacts rows of the fixture's work folder, oldest first.
    std::vector<std::map<std::string, QString>> ImportedRows(const std::vector<const char*>& Columns)
    {
        // The rows are read through a query of their own rather than through the module's Contacts
        // table, so the checks see what was really stored.
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText("SELECT * FROM Contacts WHERE Folder = " + std::to_string(work) +
                                " AND CreationTime > 0 ORDER BY id");
        query.Open();
        std::vector<std::map<std::string, QString>> rows;
        for (query.First(); !query.GetEof(); query.Next()) {
            std::map<std::string, QString> row;
            for (const char* column : Columns) {
                // Each name in Columns must be a field of Contacts, because the type is looked up
                // at the index where this search stops.
                int index = 0;
                while (index < query.GetFieldCount() && query.GetFieldName(index) != column)
                    ++index;
                const TFieldType type = TFieldType(query.GetFieldType(index));
                // The field's type decides how it becomes text. A date is given as its number, so
                // a contact without a birthday reads "0"; long text fields need the memo call; the
                // rest are read as plain strings.
                row[column] = type == ftDateTime ? QString::number(query.GetAsFloat(column))
                              : IsBlobFieldType(type) ? query.GetWideMemo(column)
                                                      : query.GetAsWideString(column);
            }
            rows.push_back(row);
        }
        return rows;
    }

    // The wizard at the contacts import page with File.
    std::unique_ptr<TImportExportForm> ImportPage(int Step, const std::string& File, int Folder)
    {
        // The page is filled through its widgets, as a user would leave it. The chosen folder
        // travels in the "Tag" property of the folder box, where 0 means that none is chosen yet.
        auto form = std::make_unique<TImportExportForm>(*module);
        form->ShowStep(Step);
        form->edFile->setText(QString::fromStdString(File));
        form->eb_ItemFolder->setProperty("Tag", Folder);
        return form;
    }
};

TEST_F(TVCardImport, TelephoneLabelsFollowTheTypesInTheirOrder)
{
    struct Case {
        QStringList Types;
        const char* Label;
    };
    // The words of a label come in a fixed order, whatever the order of the types: WORK,VOICE and
    // VOICE,WORK give the same text. A type without a word of its own, such as INTERNET, adds
    // nothing, so just "Telephone Number" remains. The last row uses lower case to show that case
    // does not matter.
    const Case cases[] = {
        {{"WORK", "VOICE"}, "Work Voice Number"}, {{"VOICE", "WORK"}, "Work Voice Number"},
        {{"HOME"}, "Home Number"},                {{}, "Telephone Number"},
        {{"INTERNET"}, "Telephone Number"},       {{"CELL", "PREF"}, "Preferred Mobile Number"},
        {{"PAGER", "MSG", "FAX"}, "VoiceMessaging Fax Pager Number"},
        {{"car", "isdn", "pcs", "bbs", "modem", "video"}, "Video BBS Modem Car ISDN PCS Number"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VCardTelephoneLabel(c.Types), c.Label) << c.Types.join(',').toStdString();
}

TEST_F(TVCardImport, ACardOfPythonVobjectBecomesAContact)
{
    const std::string file = Cards(1);
    auto form = ImportPage(45, file, work);
    form->velmButton2->click();
    // A finished import brings the wizard back to step 1; a Start that is refused stays on its
    // page.
    EXPECT_EQ(form->CurrentStep, 1);
    // ASSERT rather than EXPECT, since reading asked[0] from an empty list would crash the test
    // program.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Message, "1 contact was added from the vCard file.");
    const auto rows = ImportedRows({"TelephoneNumbers", "PrimaryTelephoneNumber", "Birthday", "FullName", "FileAs",
                                    "FirstName", "LastName", "MiddleName", "CompanyName", "Body",
                                    "BusinessAddressStreet", "HomeAddressCity", "MailingAddressCountry",
                                    "OtherAddressStreet", "EmailAddresses", "PrimaryEmailAddress", "URLs",
                                    "PrimaryURL", "EntryID"});
    ASSERT_EQ(rows.size(), 1u);
    const auto& row = rows[0];
    // A list field holds one line per entry: label, tab, value, CRLF. The number without a type
    // still gets the general label.
    EXPECT_EQ(row.at("TelephoneNumbers"), "Work Voice Number\t111\r\nHome Number\t222\r\nTelephone Number\t333\r\n");
    // None of the three numbers is marked as preferred; 111 is the first on the card.
    EXPECT_EQ(row.at("PrimaryTelephoneNumber"), "111");
    EXPECT_EQ(row.at("Birthday"), "0");
    EXPECT_EQ(row.at("FullName"), "Given0 Family0");
    // No sort string: the family name and the given name, as the CSV
    // import files people, though the card names a company.
    EXPECT_EQ(row.at("FileAs"), "Family0 Given0");
    EXPECT_EQ(row.at("FirstName"), "Given0");
    EXPECT_EQ(row.at("LastName"), "Family0");
    EXPECT_EQ(row.at("MiddleName"), "One Two");
    EXPECT_EQ(row.at("CompanyName"), "Acme");
    // The card's single line feed is stored as CRLF.
    EXPECT_EQ(row.at("Body"), "first\r\nsecond");
    // Addresses are placed by their position on the card, as these carry no type: the first
    // becomes Business, the second Home and the third Mailing.
    EXPECT_EQ(row.at("BusinessAddressStreet"), "0 Street");
    EXPECT_EQ(row.at("HomeAddressCity"), "City 1");
    EXPECT_EQ(row.at("MailingAddressCountry"), "Country 2");
    EXPECT_EQ(row.at("OtherAddressStreet"), "");  // the fourth address is not taken
    EXPECT_EQ(row.at("EmailAddresses"), "Email 1\ta@example.org\r\nEmail 2\tb@example.org\r\n");
    EXPECT_EQ(row.at("PrimaryEmailAddress"), "a@example.org");
    EXPECT_EQ(row.at("URLs"), "URL 1\thttps://example.org\r\n");
    EXPECT_EQ(row.at("PrimaryURL"), "https://example.org");
    EXPECT_EQ(row.at("EntryID").size(), 36);
}

TEST_F(TVCardImport, EveryCardOfAFileBecomesAContactAndIsCounted)
{
    std::string file = Cards(3);
    // A fourth card that never ends.
    {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the wizard opens the file. The missing END:VCARD is what makes the card
        // unfinished.
        std::ofstream(file, std::ios::app) << "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Cut;Off\r\n";
    }
    auto form = ImportPage(45, file, work);
    form->velmButton2->click();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Message, "3 contacts were added from the vCard file. 1 card could not be read and was skipped: it "
                                "is unfinished or too large.");
    const auto rows = ImportedRows({"LastName"});
    // The rows come ordered by id, so rows[2] is the third card written, whose family name is
    // Family2. The cut card must leave no row behind.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[2].at("LastName"), "Family2");
    // This counts the contacts added and leaves out the skipped card.
    EXPECT_EQ(form->LastImportCount, 3);
    TVelmDBQuery count(module->Zentv.get());
    // The import must also keep the item count stored with the folder in step with the rows it
    // adds.
    count.GetSQL()->SetText("SELECT NumOfItems FROM Folders WHERE id = " + std::to_string(work));
    count.Open();
    EXPECT_EQ(count.GetAsInteger("NumOfItems"), 3);
}

// The wizard's report names why each kind of card was skipped.
TEST(VCardImportReport, NamesTheReasonOfEachSkip)
{
    // The values follow the order of the struct: Added, Skipped, Unreadable, Failure, Read.
    // Skipped includes Unreadable, so {0, 3, 1} reports 1 unreadable card and 3 - 1 = 2 that could
    // not be stored. An empty Failure ends that sentence with a full stop instead of a colon and a
    // reason.
    const struct {
        TVCardImportResult result;
        const char* text;
    } cases[] = {
        {{1, 0, 0, {}, true}, "1 contact was added from the vCard file."},
        {{2, 2, 2, {}, true},
         "2 contacts were added from the vCard file. 2 cards could not be read and were skipped: they are unfinished or "
         "too large."},
        {{0, 3, 1, "disk full", true},
         "0 contacts were added from the vCard file. 1 card could not be read and was skipped: it is unfinished or too "
         "large. 2 cards could not be stored and were skipped: disk full"},
        {{4, 1, 0, {}, true}, "4 contacts were added from the vCard file. 1 card could not be stored and was skipped."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(VCardImportReport(c.result), c.text);
}

TEST_F(TVCardImport, StartChecksTheFileAndTheFolderFirst)
{
    // A null Message marks the case where no message may appear and the folder chooser must have
    // been shown once instead.
    struct Case {
        const char* Name;
        int Step;
        std::string File;
        int Folder;
        const char* Message;
    };
    const std::string csv = scratch.file("list.csv");
    WriteTestFile(csv, "a\r\n1\r\n");
    const std::string text = scratch.file("list.txt");
    WriteTestFile(text, "a\r\n");
    // Each case is sound except for the one thing it tests, so the message can come from that
    // check alone. The journal case, for example, has an existing CSV file and a folder, and only
    // step 50 stops it.
    const Case cases[] = {
        {"no file", 45, "", work, "Please click on Browse and choose a file."},
        {"a missing file", 45, scratch.file("gone.vcf"), work,
         "Unable to import data from this file because it doesn't exist."},
        {"no folder and the chooser cancelled", 44, csv, 0, nullptr},
        {"another file type", 45, text, work, "This file type cannot be imported here."},
        {"the journal kind", 50, csv, work, "This import is not available."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // The message list belongs to the fixture and would otherwise still hold the previous
        // case's message.
        asked.clear();
        auto form = ImportPage(c.Step, c.File, c.Folder);
        int chooserShown = 0;
        // The hook stands in for the modal dialog, which would otherwise wait for a user. It holds
        // a reference to a local of this loop pass, so it is cleared again right after the click.
        module->RunChooseFolderDialog = [&chooserShown](QDialog&) {
            ++chooserShown;
            return int(QDialog::Rejected);
        };
        form->velmButton2->click();
        module->RunChooseFolderDialog = nullptr;
        if (c.Message) {
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].Message, c.Message);
        } else {
            EXPECT_TRUE(asked.empty());  // a cancelled chooser ends quietly
            EXPECT_EQ(chooserShown, 1);
        }
        // A refused Start leaves the user on the same page to correct the entry.
        EXPECT_EQ(form->CurrentStep, c.Step);
    }
}

TEST_F(TVCardImport, CsvFilesGoToTheCsvDialogWithTheKindsFields)
{
    const std::string tsv = scratch.file("people.tsv");
    WriteTestFile(tsv, "Last\tFirst\r\nSmith\tAnn\r\n");
    auto form = ImportPage(45, tsv, work);
    QString separator;
    int fields = 0;
    // The runner replaces showing the dialog and sees it already set up. What is checked after the
    // click is copied out, and the number returned here is expected back in LastCsvResult.
    form->CsvDialogRunner = [&](TImportCSVForm& Dialog) {
        separator = Dialog.Separator;
        fields = Dialog.FieldCount();
        EXPECT_EQ(Dialog.TargetTable, module->Contacts.get());
        EXPECT_EQ(Dialog.FolderId, work);
        return 2;
    };
    form->velmButton2->click();
    EXPECT_EQ(separator, "\t");
    EXPECT_EQ(fields, 44);
    EXPECT_EQ(form->LastCsvResult, 2);
    EXPECT_EQ(form->CurrentStep, 1);
    // Bookmarks keep the comma for a ".tsv" file; appointments go to folder
    // 0 with the page's resource.
    const std::string bookmarks = scratch.file("marks.tsv");
    WriteTestFile(bookmarks, "a\r\n");
    // The same ".tsv" file is used for bookmarks and for appointments below, so the different
    // separators can only come from the step.
    auto marks = ImportPage(48, bookmarks, Top(1100, "Bookmarks"));
    marks->CsvDialogRunner = [&](TImportCSVForm& Dialog) {
        separator = Dialog.Separator;
        return 2;
    };
    marks->velmButton2->click();
    EXPECT_EQ(separator, ",");
    // Folder 0 does not bring up the chooser here, because step 43 has no folder choice; the
    // resource in the "Hint" property takes its place.
    auto appointments = ImportPage(43, bookmarks, 0);
    appointments->cbUserImportFile->setProperty("Hint", QStringLiteral("ann"));
    appointments->CsvDialogRunner = [&](TImportCSVForm& Dialog) {
        EXPECT_EQ(Dialog.FolderId, 0);
        EXPECT_EQ(Dialog.ResourceId, "ann");
        EXPECT_EQ(Dialog.Separator, "\t");
        EXPECT_EQ(Dialog.TargetTable, module->DayViewEvents.get());
        // A value other than the 2 used above, so LastCsvResult is seen to follow the dialog.
        return 1;
    };
    appointments->velmButton2->click();
    EXPECT_EQ(appointments->LastCsvResult, 1);
}

TEST_F(TVCardImport, TheProbeCountsTheContactsAdded)
{
    const std::string cards = Cards(3);
    // The probe is a program of its own that works on the same database file, so the fixture
    // closes the database first.
    module->CloseDatabase();
    ProgramResult result = Probe({"vcard", file, cards, "--folder", std::to_string(work)});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(result.output, "3\n");
    // With a file that does not exist the probe still prints a count, 0, and reports the failure
    // through its exit code.
    result = Probe({"vcard", file, scratch.file("gone.vcf"), "--folder", std::to_string(work)});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_EQ(result.output, "0\n");
}
