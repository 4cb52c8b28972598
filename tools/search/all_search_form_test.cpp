// The search window over a database filled through the data front: the
// field search, the body searches, the SQL tab and its files, "Go to
// Record", the rights, the busy bar during a long search, the grid's
// commands and the data module's "Database Search".
#include "tools/search/all_search_form.h"

#include "app/datamodule/query_searcher.h"
#include "app/datamodule/tool_windows.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/utils/test_support.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/xml/rich_xml.h"
#include "tools/search/busy_bar.h"
#include "app/choosers/chooser_fixture.h"
#include "tools/search/sql_files.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QToolButton>
#include <QTableView>

namespace {

// A mail or notes window that notes what the search window hands it.
class TQuickSearchWindow : public TLinksSectionWindow {
public:
    // Log goes to the base class by reference, so what the window notes lands in the list the test
    // reads afterwards.
    TQuickSearchWindow(int Code, QStringList& Log) : TLinksSectionWindow(Code, Log) {}
    void RunQuickSearch(const QString& Text) override { log << QStringLiteral("quick %1 %2").arg(code).arg(Text); }
    void RunMailBodyQuickSearch(const QString& Text) override
    {
        log << QStringLiteral("mail body %1 %2").arg(code).arg(Text);
    }
};

// Forms made in one test share the module, the settings file and the data folder, so a second form
// starts from what the first one left behind. Tests that search as a weaker user change
// module->CurrentUser before they make the form.
class TSearchForm : public TChooserFixture {
protected:
    void SetUp() override
    {
        // Comes first because module and dir, both used below, are set up by the base fixture.
        TChooserFixture::SetUp();
        module->CurrentUser.IsAdministrator = true;
        Grant({21, 22, 14, 19});
        dataFolder = dir.path() + "/Data Files";
        settings = dir.path() + "/ZentavoSettings.ini";
        tasksTop = Top(300, "Tasks");
    }
    // Permission p sits at index 3 + p, so 21 is written to index 24. Grant sets flags and clears
    // none; taking a right away means writing 0 or replacing the whole array.
    void Grant(const std::vector<int>& Rights)
    {
        for (int p : Rights)
            module->CurrentUser.Permissions[3 + p] = 1;
    }
    std::unique_ptr<TAllSearchForm> MakeForm()
    {
        return std::make_unique<TAllSearchForm>(*module, settings, dataFolder);
    }
    // The section must be chosen before the field, since moving to another section drops the
    // chosen field. The search runs inside the last call, so the rows and the status line are
    // ready to check when this returns.
    void FieldSearch(TAllSearchForm& Form, int Tag, const QString& Field, const QString& Text, bool CaseSensitive,
                     TMatchMode Mode = TMatchMode::Contains)
    {
        Form.SelectTab(TAllSearchForm::tabField);
        Form.ChooseSection(Tag);
        Form.ChooseField(Field);
        // A failed ASSERT leaves this helper but not the calling test: the search is skipped and
        // the caller goes on with whatever the grid held before.
        ASSERT_EQ(Form.FieldName(), Field) << Form.FieldList().join(",").toStdString();
        Form.edSearchText->setText(Text);
        Form.cbCaseSensitive->setChecked(CaseSensitive);
        Form.SetMatchMode(Mode);
        Form.actBeginSearchExecute();
    }
    void RunSql(TAllSearchForm& Form, const QString& Sql)
    {
        // The same begin action serves the field search and the SQL text and follows the current
        // tab, so the tab is selected first.
        Form.SelectTab(TAllSearchForm::tabSql);
        Form.SQLText->setPlainText(Sql);
        Form.actBeginSearchExecute();
    }
    // The grid's column Column (0 "Num") from top to bottom.
    static QStringList Column(TAllSearchForm& Form, int Column)
    {
        // Reads the rows in the model's present order, so after HeaderClicked the texts come back
        // as sorted.
        QStringList texts;
        for (int i = 0; i < Form.Results->rowCount(); ++i)
            texts << Form.Results->index(i, Column).data().toString();
        return texts;
    }
    static QString Status(TAllSearchForm& Form) { return Form.StatusBar->text(); }
    // A Folder below 0 stands for the Tasks folder made in SetUp. The result is the new row's id,
    // which callers use to find the row again.
    int AddTaskRow(const QString& Subject, const QString& Notes, int Folder = -1)
    {
        return AddRow(*module->TaskEvents,
                      {{"Subject", Subject}, {"Notes", Notes}, {"FolderId", Folder < 0 ? tasksTop : Folder}});
    }

    QString dataFolder, settings;
    int tasksTop = 0;
};

TEST_F(TSearchForm, FieldSearchCases)
{
    // The names mix quotes and percent signs to show that the search text is taken literally. "%'
    // OR 1=1 --" occurs in two of these six, the second and the fourth. Were its percent sign a
    // LIKE wildcard, "' OR 1=1 --x%" would match too and the count would differ from Python's.
    const QStringList names = {"Plain", "100%' OR 1=1 -- off", "OR 1=1 only", "%' OR 1=1 --", "' OR 1=1 --x%",
                               "Meeting room"};
    for (const QString& name : names)
        AddRow(*module->Contacts, {{"FileAs", name}, {"Folder", friends}});
    AddTaskRow("Review", "Meeting at noon");
    AddTaskRow("Call", "no meet here");
    AddTaskRow("Sweep up", "Dust");
    // The 128 characters go into Notes, so the row can still be found by its short Subject.
    AddTaskRow("Long", QString(128, 'm'));
    // The rows a contains search must find: counted by Python over the
    // same names the database holds.
    QStringList all;
    // Reading the names back from the table takes in the contacts the fixture stored as well as
    // the six added above, so Python and the search count over the same rows.
    TVelmDBQuery query(module->Zentv.get());
    query.GetSQL()->SetText("SELECT FileAs FROM Contacts");
    query.Open();
    for (query.First(); !query.GetEof(); query.Next())
        all << query.GetAsWideString("FileAs");
    const QString listFile = dir.path() + "/names.txt";
    {
        QFile file(listFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // join puts no newline after the last name, so Python's split yields no extra empty entry.
        // One name per line holds as long as no name contains a newline.
        file.write(all.join('\n').toUtf8());
    }
    // The search text travels as argv[2] instead of being spliced into the script, so its quote
    // and percent sign reach Python unchanged.
    const ProgramResult python = RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys\nnames = open(sys.argv[1], encoding='utf-8').read().split('\\n')\n"
         "print(sum(1 for n in names if sys.argv[2] in n))",
         listFile.toStdString(), "%' OR 1=1 --"});
    ASSERT_EQ(python.exitCode, 0);
    // stoi stops at the newline that print adds.
    const int pythonCount = std::stoi(python.output);
    // Guards the comparison below: with a count of 0, a search that finds nothing would pass.
    ASSERT_GE(pythonCount, 1);

    // The counts take in any matching rows the fixture already holds. "MEET" shows the effect of
    // the case switch: it finds "Meeting at noon" and "no meet here" when case is ignored, and
    // neither when it counts.
    const struct {
        int Tag;
        const char* Field;
        const char* Text;
        bool CaseSensitive;
        TMatchMode Mode;
        int ExpectedRows;  // -1: the Python count
    } cases[] = {
        {1, "FileAs", "%' OR 1=1 --", true, TMatchMode::Contains, -1},
        {6, "Notes", "MEET", false, TMatchMode::Contains, 2},
        {6, "Notes", "MEET", true, TMatchMode::Contains, 0},
        {6, "Subject", "Sweep", true, TMatchMode::StartsWith, 2},
        {6, "Subject", "up", true, TMatchMode::EndsWith, 1},
        {6, "Subject", "ee", true, TMatchMode::Contains, 2},
        {6, "Subject", "Long", true, TMatchMode::Contains, 1},
    };
    // One form runs all the cases, so each search must also replace the rows and the status of the
    // one before.
    auto form = MakeForm();
    for (const auto& c : cases) {
        FieldSearch(*form, c.Tag, c.Field, c.Text, c.CaseSensitive, c.Mode);
        const int expected = c.ExpectedRows < 0 ? pythonCount : c.ExpectedRows;
        EXPECT_EQ(form->Results->rowCount(), expected) << c.Field << " " << c.Text;
        // The elapsed time follows this prefix and varies from run to run, so the rest of the text
        // is not compared.
        EXPECT_TRUE(Status(*form).startsWith(QString("Found: %1 matching records in ").arg(expected)))
            << Status(*form).toStdString();
    }
    // "MEET" without "Case Sensitive" finds the task whose notes say
    // "Meeting"; a value of 128 characters shows an empty cell.
    FieldSearch(*form, 6, "Notes", "MEET", false);
    EXPECT_TRUE(Column(*form, 6).contains("Meeting at noon"));
    // The match is on Subject, but the cell checked is grid column 6, Notes, where the long value
    // is.
    FieldSearch(*form, 6, "Subject", "Long", true);
    ASSERT_EQ(form->Results->rowCount(), 1);
    EXPECT_EQ(Column(*form, 6), QStringList({""}));
    EXPECT_EQ(form->Results->RowAt(0)->Cells.size(), 9);
    EXPECT_GT(form->Results->RowAt(0)->Id, 0);
}

TEST_F(TSearchForm, TheFieldListsComeFromTheColumnTypesWithoutSecrets)
{
    auto form = MakeForm();
    form->ChooseSection(2);
    // The whole list is compared, so its order counts too: the body entry "Content of Journal" is
    // sorted in among the plain column names.
    EXPECT_EQ(form->FieldList(), QStringList({"Author", "Content of Journal", "Name", "Notes"}));
    form->ChooseSection(3);
    EXPECT_TRUE(form->FieldList().contains("Content of Note Block"));
    // The body entry is offered while the DescriptionText column stays out of the list.
    EXPECT_FALSE(form->FieldList().contains("DescriptionText"));
    form->ChooseSection(9);
    EXPECT_TRUE(form->FieldList().contains("Caption"));
    for (const char* secret : {"Password", "ItemSettings", "FolderSettings"})
        EXPECT_FALSE(form->FieldList().contains(secret));
    form->ChooseSection(8);
    EXPECT_FALSE(form->FieldList().contains("Password"));
    // A field chosen for one section is dropped when another is chosen.
    form->ChooseSection(6);
    form->ChooseField("Subject");
    form->ChooseSection(0);
    // An empty field name and the prompt on the button go together; a stale name here would belong
    // to a section that is no longer chosen.
    EXPECT_TRUE(form->FieldName().isEmpty());
    EXPECT_EQ(form->smFieldName->text(), "Choose a Field");
    // The body entries switch off the three patterns.
    form->ChooseSection(7);
    form->ChooseField(kContentOfMail);
    EXPECT_FALSE(form->rbContains->isEnabled());
}

TEST_F(TSearchForm, SqlTabColumnsSortingAndTheInsertedStatement)
{
    AddTaskRow("Beta", "x");
    AddTaskRow("alpha", "x");
    AddTaskRow("Gamma", "x");
    auto form = MakeForm();
    // 210 columns: the first 200 are shown.
    QStringList columns;
    // The aliases run from c0 to c209. Grid column 0 is "Num", so the 200 columns shown take
    // places 1 to 200: columnCount is 201, and the last header is c199.
    for (int i = 0; i < 210; ++i)
        columns << QString("id AS c%1").arg(i);
    RunSql(*form, "SELECT " + columns.join(", ") + " FROM TaskEvents");
    EXPECT_EQ(form->Results->columnCount(), 201) << Status(*form).toStdString();
    EXPECT_EQ(form->Results->headerData(200, Qt::Horizontal, Qt::DisplayRole).toString(), "c199");
    // An integer column sorts by its keys, a date column as text.
    RunSql(*form, "SELECT Subject, id, CreatedOn FROM TaskEvents WHERE Notes = 'x'");
    ASSERT_EQ(form->Results->rowCount(), 3);
    // Column 2 is id, because "Num" takes column 0 and Subject column 1.
    form->Results->HeaderClicked(2);
    QStringList ids = Column(*form, 2);
    QStringList sortedIds = ids;
    // The expected order compares numbers; as text, "10" would come before "9".
    std::sort(sortedIds.begin(), sortedIds.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    EXPECT_EQ(ids, sortedIds);
    // SortKeys has no entry for "Num", so grid column 2 is SortKeys[1] and CreatedOn, grid column
    // 3, is SortKeys[2]. The -1 there goes with a column that has no integer key and sorts by its
    // text.
    EXPECT_GE(form->Results->RowAt(0)->SortKeys[1], 0);
    EXPECT_EQ(form->Results->RowAt(0)->SortKeys[2], -1);
    form->Results->HeaderClicked(1);
    // Text sorts without regard to case: by character code "Beta" would come before "alpha".
    EXPECT_EQ(Column(*form, 1), QStringList({"alpha", "Beta", "Gamma"}));

    // "Insert Simple Search as SQL" gives a statement the SQL tab runs to
    // the same rows.
    FieldSearch(*form, 6, "Subject", "a'b%", true);
    FieldSearch(*form, 6, "Subject", "a", false);
    // Column 5 is Subject in the task section's grid. It is read again after the SQL run, so the
    // inserted statement must give its columns in the same order as the field search.
    const QStringList fieldRows = Column(*form, 5);
    ASSERT_FALSE(fieldRows.isEmpty());
    form->actCopySimpleSQLtoAdvExecute();
    EXPECT_EQ(form->CurrentTab(), TAllSearchForm::tabSql);
    EXPECT_TRUE(form->SqlModified);
    // The last field search ignored case, hence LOWER on both sides, and used the contains
    // pattern, hence a percent sign at each end.
    EXPECT_TRUE(form->SQLText->toPlainText().endsWith("WHERE LOWER(Subject) LIKE LOWER('%a%')"))
        << form->SQLText->toPlainText().toStdString();
    // Inserting the statement has already moved the form to the SQL tab, so this runs the SQL and
    // not the field search again.
    form->actBeginSearchExecute();
    EXPECT_EQ(Column(*form, 5), fieldRows);
}

TEST_F(TSearchForm, StatementsThatChangeDataNeedTheAdministrator)
{
    const int task = AddTaskRow("Before", "x");
    const QString update = QString("UPDATE TaskEvents SET Subject = 'After' WHERE id = %1").arg(task);
    {
        // A user with only the SQL right is refused, and nothing changes.
        module->CurrentUser.IsAdministrator = false;
        auto form = MakeForm();
        RunSql(*form, update);
        EXPECT_EQ(Status(*form), "Error executing SQL: Only an administrator may run statements that change the "
                                 "database.");
        // Locating the row again reads Subject from the table, so the check does not rest on the
        // status text alone.
        ASSERT_TRUE(module->TaskEvents->Locate("id", TVariant::FromInteger(task)));
        EXPECT_EQ(module->TaskEvents->GetAsWideString("Subject"), "Before");
        // Queries run as typed; a refused one shows the engine's message.
        RunSql(*form, "SELECT nosuchcolumn FROM TaskEvents");
        EXPECT_TRUE(Status(*form).startsWith("Error in SQL: ")) << Status(*form).toStdString();
        // The prefix must be followed by something, whatever the engine's wording is.
        EXPECT_GT(Status(*form).size(), QString("Error in SQL: ").size());
        // After a failed query just the "Num" column is left, with no columns from an earlier
        // result.
        EXPECT_EQ(form->Results->columnCount(), 1);
    }
    module->CurrentUser.IsAdministrator = true;
    auto form = MakeForm();
    RunSql(*form, update);
    EXPECT_TRUE(Status(*form).startsWith("Query has finished. (")) << Status(*form).toStdString();
    EXPECT_TRUE(Status(*form).endsWith(" seconds)"));
    // The database is closed before the separate program opens the same file, so the check covers
    // what was really stored and not what this process still holds.
    module->CloseDatabase();
    const ProgramResult result =
        RunProgram({ZT_ZTSQL, "-c", QString("SELECT Subject FROM TaskEvents WHERE id = %1").arg(task).toStdString(), file});
    EXPECT_EQ(result.exitCode, 0);
    EXPECT_NE(result.output.find("After"), std::string::npos) << result.output;
}

TEST_F(TSearchForm, GoToRecordOnSqlRowsOnlyForOneTableOfTheSection)
{
    auto form = MakeForm();
    // The section stays chosen while the SQL tab runs statements. It decides which table's rows
    // "Go to Record" accepts, here Contacts.
    form->ChooseSection(1);
    RunSql(*form, "SELECT * FROM Contacts");
    ASSERT_GT(form->Results->rowCount(), 0);
    // A current row is set after each run, so that a false answer below comes from the statement
    // and not from the lack of a selected row.
    form->vst->setCurrentIndex(form->Results->index(0, 1));
    EXPECT_TRUE(form->CanLocateRecord());
    // The rows carry a contact's id, yet the statement reads two tables, and that is enough to
    // rule the jump out.
    RunSql(*form, "SELECT Contacts.id, Folders.Name FROM Contacts JOIN Folders ON Folders.id = Contacts.Folder");
    ASSERT_GT(form->Results->rowCount(), 0);
    form->vst->setCurrentIndex(form->Results->index(0, 1));
    EXPECT_FALSE(form->CanLocateRecord());
    // UpdateActions carries the answer of CanLocateRecord over to the action's enabled state.
    form->UpdateActions();
    EXPECT_FALSE(form->actLocateRecord->isEnabled());
    // A single table again, but not the one of the chosen section, which is still Contacts.
    RunSql(*form, "SELECT * FROM TaskEvents");
    form->vst->setCurrentIndex(form->Results->index(0, 1));
    EXPECT_FALSE(form->CanLocateRecord());
}

TEST_F(TSearchForm, BodySearchesFindTheTextInEveryStoredForm)
{
    RichDocument document;
    document.items.addParagraph("We meet in Berlin.", 0);
    const QString xml = QString::fromLatin1(saveRichXml(document));
    // Makes sure the first note really is stored as XML; otherwise it would be one more plain text
    // note and the XML case would go untested.
    ASSERT_TRUE(xml.startsWith("<?xml"));
    const int notes = Top(200, "Notes");
    module->AddFolder(notes, 202, xml, 1, 0, 0, "XML note");
    module->AddFolder(notes, 202, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Trip to \\b Berlin\\b0 .\\par}", 1, 0, 0,
                      "RTF note");
    module->AddFolder(notes, 202, "Plain text about Berlin", 1, 0, 0, "Text note");
    module->AddFolder(notes, 202, "Paris only", 1, 0, 0, "Other note");
    // A mail whose body holds an invoice number.
    const int body = AddRow(*module->EmailBody, {{"MsgId", "m1"}});
    ASSERT_TRUE(module->EmailBody->Locate("id", TVariant::FromInteger(body)));
    // The order matters: Locate makes the body row current, Edit opens it for changes, the stream
    // is filled and stored into the field, and Post writes the row.
    module->EmailBody->Edit();
    {
        const QByteArray raw = "Subject: Invoice\r\n\r\nPlease pay invoice INV-2026-0042 today.\r\n";
        std::unique_ptr<TStream> stream = module->EmailBody->CreateBlobStream("Body", TBlobStreamMode::bmWrite);
        stream->Write(raw.constData(), raw.size());
        module->EmailBody->StoreBlobStream("Body", stream.get());
    }
    ASSERT_TRUE(module->EmailBody->Post());
    const int inbox = module->AddFolder(Top(1300, "Mail"), 1301, QString(), 1, 0, 0, "Inbox");
    const int mail = AddRow(*module->EmailList, {{"Subject", "Your invoice"}, {"FolderId", inbox}, {"BodyId", body}});
    // This mail has no BodyId, so the body search also has to get past a message without a stored
    // body.
    AddRow(*module->EmailList, {{"Subject", "Other"}, {"FolderId", inbox}});

    auto form = MakeForm();
    // Case Sensitive is on and "ber" still finds "Berlin": the body searches ignore the switch.
    // "Paris only" is the note left out, which makes three.
    FieldSearch(*form, 4, kContentOfDocument, "ber", true);
    EXPECT_EQ(Status(*form), "Found: 3 matching records");
    // The rows come sorted by name, not in the order they were added, which was XML, RTF, Text.
    EXPECT_EQ(Column(*form, 1), QStringList({"RTF note", "Text note", "XML note"}));
    EXPECT_EQ(form->Results->SortColumn(), 1);
    FieldSearch(*form, 7, kContentOfMail, "inv-2026-0042", true);
    ASSERT_EQ(form->Results->rowCount(), 1);
    // The row carries the id of the mail, not that of the body row in which the text was found.
    EXPECT_EQ(form->Results->RowAt(0)->Id, mail);
    EXPECT_EQ(Column(*form, 3), QStringList({"Your invoice"}));

    // "Go to Record" opens the message and hands the text to the mail
    // window's quick search.
    RegisterSectionWindow(9, [this](int Code) -> TBaseSubForm* { return new TQuickSearchWindow(Code, log); });
    // Section 9 needs its own permission, which SetUp does not grant; it is written to index 12.
    module->CurrentUser.Permissions[3 + 9] = 1;
    form->vst->setCurrentIndex(form->Results->index(0, 1));
    ASSERT_TRUE(form->CanLocateRecord());
    form->actLocateRecordExecute();
    // The registered function captures this fixture, so it is taken out again before the test
    // ends.
    RegisterSectionWindow(9, {});
    // The text arrives as it was typed, in lower case, not as it stands in the mail.
    EXPECT_TRUE(log.contains("mail body 9 inv-2026-0042")) << log.join(" | ").toStdString();
    EXPECT_EQ(module->CurrentSection(), 9);
}

TEST_F(TSearchForm, TheFilesOfTheSqlTab)
{
    auto form = MakeForm();
    form->SelectTab(TAllSearchForm::tabSql);
    form->SQLText->setPlainText("SELECT *\nFROM Contacts");
    const QString saved = dir.path() + "/kept.sql";
    std::vector<QString> titles;
    // The presenter stands in for the file dialog: it picks kept.sql for a save and old.sql for an
    // open, and true means accepted. It refers to local variables, so the previous one is put back
    // once both commands have run.
    TFileDialogPresenter previous = SetFileDialogPresenter([&](TFileDialog& Dialog) {
        titles.push_back(Dialog.Title);
        Dialog.FileName = Dialog.Kind == TFileDialog::TKind::Save ? saved : dir.path() + "/old.sql";
        return true;
    });
    form->actSaveSearchAsExecute();
    EXPECT_EQ(form->SqlFileName, saved);
    EXPECT_FALSE(form->SqlModified);
    // Python reads the raw bytes, so the check does not depend on the program's own loader. The
    // file starts with the byte order mark ff fe, holds UTF-16 little-endian text, and has each
    // line feed written as a carriage return and line feed.
    const ProgramResult python = RunProgram(
        {"/usr/bin/python3", "-c",
         "import sys\nb = open(sys.argv[1], 'rb').read()\nprint(b[:2].hex(), repr(b[2:].decode('utf-16-le')))",
         saved.toStdString()});
    EXPECT_EQ(python.output, "fffe 'SELECT *\\r\\nFROM Contacts'\n");
    EXPECT_EQ(module->SearchFileFolder, dir.path());
    // An 8-bit file opens.
    {
        QFile old(dir.path() + "/old.sql");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        // The file has no byte order mark, and the single byte E9 is not valid UTF-8 here. It must
        // be read as the 8-bit code for the accented e, which the expected text spells as the
        // UTF-8 bytes C3 A9.
        old.write("SELECT 'caf\xE9'");
    }
    form->actOpenSearchExecute();
    SetFileDialogPresenter(previous);
    EXPECT_EQ(form->SQLText->toPlainText(), QString::fromUtf8("SELECT 'caf\xC3\xA9'"));
    EXPECT_EQ(titles, std::vector<QString>({"Velm Zentavo  - Save Query Search File",
                                            "Velm Zentavo  - Open an Existing Search Query File"}));

    // Closing with a changed text on the SQL tab asks; on the full-search
    // tab it does not; LastSQL.txt keeps the text either way.
    form->SQLText->setPlainText("SELECT 1 FROM Contacts");
    asked.clear();
    // Cancel answers the question, so close returns false and the form stays usable for the next
    // step.
    answer = mrCancelSlot;
    EXPECT_FALSE(form->close());
    ASSERT_EQ(asked.size(), 1u);
    // The question names old.sql because opening it replaced kept.sql as the current file.
    EXPECT_EQ(asked[0].Message, "Do you want to save changes to: old.sql");
    form->SelectTab(TAllSearchForm::tabFull);
    asked.clear();
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(asked.empty());
    // The first form is gone before the file is read, so whatever it writes on closing or
    // destruction is on disk.
    form.reset();
    QString kept;
    ASSERT_TRUE(LoadSqlFile(LastSqlFileName(dataFolder), kept));
    EXPECT_EQ(kept, "SELECT 1 FROM Contacts");
    auto second = MakeForm();
    EXPECT_EQ(second->SQLText->toPlainText(), "SELECT 1 FROM Contacts");
    EXPECT_FALSE(second->SqlModified);
}

TEST_F(TSearchForm, TheBusyBarMovesDuringALongSearchAndCloseStopsIt)
{
    const int notes = Top(200, "Notes");
    // Each of the 40 bodies contains the search word, so the number of rows found tells how far
    // the search got.
    for (int i = 0; i < 40; ++i)
        module->AddFolder(notes, 202, QString("Berlin body %1").arg(i), 1, 0, 0, QString("Note %1").arg(i));
    auto form = MakeForm();
    // A child widget counts as visible only when its window is shown, so the checks on the bar
    // need this.
    form->show();
    int steps = 0;
    int framesSeen = 0;
    form->OnSearchStep = [&] {
        ++steps;
        if (steps == 3) {
            // Wait (bounded) for the bar's own timer to step while the
            // search still runs.
            QElapsedTimer clock;
            clock.start();
            while (form->BusyBar->FrameCount() < 3 && clock.elapsed() < 20000)
                QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
            // framesSeen starts at 0, so the check after the search also fails if a third step
            // never came.
            framesSeen = form->BusyBar->FrameCount();
            EXPECT_TRUE(form->BusyBar->isVisible());
        }
        if (steps == 10)
            form->close();
    };
    FieldSearch(*form, 4, kContentOfDocument, "berlin", true);
    EXPECT_GE(framesSeen, 3);
    EXPECT_FALSE(form->BusyBar->Running());
    EXPECT_FALSE(form->BusyBar->isVisible());
    EXPECT_TRUE(form->isVisible());
    // Ten bodies were read when Close came; the fixture's empty note among
    // them is no match.
    EXPECT_EQ(form->Results->rowCount(), 9);
    EXPECT_EQ(Status(*form), "The search was stopped: 9 matching records so far");
    // The hook refers to steps and framesSeen, which are destroyed before form, so it is dropped
    // while they still exist.
    form->OnSearchStep = {};
    EXPECT_TRUE(form->close());
}

TEST_F(TSearchForm, RightsLimitTheRowsAndTheSqlTab)
{
    // A user without the contacts' view-all right who may see Friends
    // finds only the contacts of that folder.
    module->CurrentUser.IsAdministrator = false;
    // A fresh array of zeros removes the rights given in SetUp. With 308 bytes the highest
    // permission it can hold is 304.
    module->CurrentUser.Permissions = QByteArray(308, '\0');
    Grant({2, 22});
    module->CurrentUser.FolderList = {friends};
    auto form = MakeForm();
    // An empty search text matches each row the user may see, so the result shows the effect of
    // the rights alone.
    FieldSearch(*form, 1, "FileAs", "", true);
    EXPECT_EQ(Column(*form, 1), QStringList({"Ann", "Joann", "Nomail"}));
    // The same form picks up the new right, so the rights are looked up for each search and not
    // kept from its creation.
    Grant({92});
    FieldSearch(*form, 1, "FileAs", "", true);
    EXPECT_EQ(form->Results->rowCount(), 4);
    // Without permission 21 the SQL tab and its commands are hidden.
    EXPECT_FALSE(form->RecordTabs->TabItems()->Items(TAllSearchForm::tabSql)->Visible());
    form->UpdateActions();
    for (QAction* action : {form->actOpenSearch, form->actSaveSearch, form->actSaveSearchAs, form->actCopySimpleSQLtoAdv})
        EXPECT_FALSE(action->isVisible()) << action->objectName().toStdString();
    // Selecting a hidden tab has no effect, so code cannot reach the SQL tab that way either.
    form->SelectTab(TAllSearchForm::tabSql);
    EXPECT_NE(form->CurrentTab(), TAllSearchForm::tabSql);
    // Without the export and print rights those commands are hidden.
    EXPECT_FALSE(form->actExportResults->isVisible());
    EXPECT_FALSE(form->actPrint->isVisible());
}

TEST_F(TSearchForm, ExportAndPrintHandTheGridToTheDataModule)
{
    auto form = MakeForm();
    FieldSearch(*form, 1, "FileAs", "ann", false);
    ASSERT_GT(form->Results->rowCount(), 0);
    // The export asks for its file (cancelled here); the missing print
    // service says so.
    asked.clear();
    QStringList titles;
    TFileDialogPresenter previous = SetFileDialogPresenter([&](TFileDialog& Dialog) {
        titles << Dialog.Title;
        // False means the dialog was cancelled. The export then ends without a message, which is
        // why the print preview accounts for the one entry in asked.
        return false;
    });
    form->actExportResultsExecute();
    SetFileDialogPresenter(previous);
    form->actPrintPreviewExecute();
    EXPECT_EQ(titles, QStringList{"Velm Zentavo  - Export List as..."});
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Message, "Print Preview is not available yet in this version.");
    QStringList calls;
    module->ExportTreeListToCSVHook = [&](QAbstractItemView* List, int Kind) {
        // The first number is 1 when the view handed over is the form's own grid. The second is
        // the filter index for an export, and for printing 0 for the preview and 1 for the
        // printout.
        calls << QString("export %1 %2").arg(List == form->vst).arg(Kind);
    };
    module->PrintTreeListHook = [&](QAbstractItemView* List, int Mode) {
        calls << QString("print %1 %2").arg(List == form->vst).arg(Mode);
    };
    module->sd.FilterIndex = 2;
    form->actExportResultsExecute();
    form->actPrintPreviewExecute();
    form->actPrintExecute();
    EXPECT_EQ(calls, QStringList({"export 1 2", "print 1 0", "print 1 1"}));
}

TEST_F(TSearchForm, TheDataModulesCommandMakesOneWindowAndForgetsItWhenClosed)
{
    module->UpdateActions();
    ASSERT_NE(module->actLaunchQuerySearcher, nullptr);
    EXPECT_TRUE(module->actLaunchQuerySearcher->isEnabled());
    EXPECT_EQ(module->actLaunchQuerySearcher->shortcut(), QKeySequence(Qt::Key_F9));
    asked.clear();
    // No window is registered under the name yet, so the command answers with a message instead of
    // opening one.
    module->actLaunchQuerySearcherExecute();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Message, "Database Search is not available yet in this version.");
    RegisterToolWindow("TAllSearchForm", [this]() -> QWidget* { return new TAllSearchForm(*module, settings, dataFolder); });
    module->actLaunchQuerySearcher->trigger();
    // A QPointer turns null when its object is deleted, which lets the test watch the window go
    // without touching freed memory.
    QPointer<QWidget> first = module->QuerySearcher;
    ASSERT_TRUE(first);
    EXPECT_EQ(first->windowTitle(), "Search Zentavo");
    module->actLaunchQuerySearcherExecute();
    // A second launch reuses the open window.
    EXPECT_EQ(module->QuerySearcher, first);
    ASSERT_NE(module->QuerySearcherWindow(), nullptr);
    // 100 characters go in and 80 are kept.
    module->QuerySearcherWindow()->SetFullSearchWords(QString(100, 'w'));
    EXPECT_EQ(static_cast<TAllSearchForm*>(first.data())->edSearchWords->text().size(), 80);
    first->close();
    // Closing leaves the deletion as a posted event. No event loop runs here, so the event is
    // delivered by hand before the pointers are checked.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first);
    EXPECT_FALSE(module->QuerySearcher);
    RegisterToolWindow("TAllSearchForm", {});
    // Without a search right the command is hidden.
    module->CurrentUser.Permissions[3 + 21] = 0;
    module->CurrentUser.Permissions[3 + 22] = 0;
    module->UpdateActions();
    EXPECT_FALSE(module->actLaunchQuerySearcher->isVisible());
}

TEST_F(TSearchForm, SettingsAreKeptAcrossWindows)
{
    {
        auto form = MakeForm();
        form->ChooseSection(6);
        form->ChooseField("Subject");
        form->edSearchText->setText("kept");
        form->actAlwaysOnTop->setChecked(true);
        // The form is closed and, at the end of the block, destroyed before the next one is made,
        // so the second form can get these values only from what was saved.
        form->close();
    }
    auto form = MakeForm();
    EXPECT_EQ(form->SectionTag(), 6);
    EXPECT_EQ(form->FieldName(), "Subject");
    EXPECT_EQ(form->edSearchText->text(), "kept");
    EXPECT_TRUE(form->actAlwaysOnTop->isChecked());
    // The button's caption is built from the field and the text, so it must be rebuilt when both
    // are restored.
    EXPECT_EQ(form->rbContains->text(), "Subject Contains \"kept\"");
}

TEST_F(TSearchForm, Screenshots)
{
    AddTaskRow("Project meeting", "Meeting about the plan");
    AddTaskRow("Team meeting", "Meeting with everyone");
    // QPixmap::save does not create missing folders.
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    auto form = MakeForm();
    form->resize(900, 600);
    form->show();
    FieldSearch(*form, 6, "Notes", "meeting", false);
    // Lets pending layout and paint events run before the form is grabbed.
    QApplication::processEvents();
    ASSERT_EQ(form->Results->rowCount(), 2);
    EXPECT_TRUE(form->vst->isVisible());
    EXPECT_TRUE(form->grab().save(ZT_BINARY_DIR "/screenshots/search-field.png"));
    RunSql(*form, "SELECT FileAs, PrimaryEmailAddress, id FROM Contacts ORDER BY FileAs");
    QApplication::processEvents();
    // Column 1 is FileAs, the first column of the statement, and its ORDER BY puts "Ann" on top.
    EXPECT_EQ(Column(*form, 1).first(), "Ann");
    EXPECT_TRUE(form->SQLText->isVisible());
    EXPECT_TRUE(form->grab().save(ZT_BINARY_DIR "/screenshots/search-sql.png"));
}

} // namespace
