// The older note product's files through the wizard's import page, made by
// reader/testdata/makebook.py at levels 10, 21, 25, 30 and 40 from the
// published layout, as one table of cases: the tree their depths give
// under the chosen folder with its order, passwords asked, wrong and
// cancelled, expanded and RTF bodies, protected notes; and Start's checks
// and dispatch on the page as one table.
#include "tools/importexport/importexport_test_support.h"

#include "data/front/velm_db_query.h"
#include "foundation/dialogs/passwd_form.h"
#include "tools/importexport/import_export_form.h"
#include "app/choosers/chooser_links.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>

namespace {

// One row of the Folders table. Body and Password stay empty unless the row has type 202 and a
// matching NoteProperties record, so an empty Body can also mean that no record was found.
struct TNoteRow {
    int Id = 0;
    int Parent = 0;
    int Type = 0;
    QString Name;
    int Order = 0;
    QByteArray Body;
    QString Password;
};

// Builds the layout entry of one note. More brings optional keys such as a password or a body; the
// four keys set here are written last, so they win over the same keys in More.
QJsonObject note(int Level, int Kind, const char* Title, QJsonObject More = {})
{
    // The counter runs on across every book made in the process, so ids are unique within a file
    // but do not start at 1 in each. No expected value may depend on them.
    static int id = 0;
    More["id"] = ++id;
    More["level"] = Level;
    More["kind"] = Kind;
    More["title"] = QLatin1String(Title);
    return More;
}

}  // namespace

// Book writes a notes file, Start runs the wizard's import on it, and Tree and Shape read back
// what arrived in the database. Password prompts are answered from typed and logged in prompts, so
// a test sets typed before it calls Start.
class TNotesFileImport : public TImportExportFixture {
protected:
    void SetUp() override
    {
        TImportExportFixture::SetUp();
        destination = module->AddFolder(Top(200, "Notes"), 201, QString(), 1, 0, 0, "Destination");
        // Takes the place of the password dialog, so no window waits for input. Each call logs
        // "title|label"; with no typed value it returns 2, the answer the cancel case relies on,
        // otherwise it fills the edit and returns 1.
        previous = SetPasswdPresenter([this](TPasswdForm& Form) {
            prompts << Form.windowTitle() + "|" + Form.Label3->text();
            if (!typed)
                return 2;
            Form.TeEdit1->setText(*typed);
            return 1;
        });
    }
    void TearDown() override
    {
        // The presenter captures this fixture, so the earlier one is put back before the fixture
        // goes away; otherwise a later prompt would call into a destroyed object.
        SetPasswdPresenter(previous);
        TImportExportFixture::TearDown();
    }
    // Writes the layout as JSON beside the book, lets makebook.py turn it into a notes file and
    // returns that file's path. A failed script is recorded as a test failure, but the path is
    // still returned.
    std::string Book(const char* Name, const char* Version, const QJsonArray& Notes, const char* Password = nullptr)
    {
        QJsonObject layout{{"version", QLatin1String(Version)}, {"notes", Notes}};
        // With a null Password the key is left out altogether, which is different from an empty
        // password.
        if (Password)
            layout["file_password"] = QLatin1String(Password);
        const std::string json = scratch.file(std::string(Name) + ".json");
        QFile out(QString::fromStdString(json));
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(QJsonDocument(layout).toJson());
        // Closing flushes the buffered JSON to disk; the script started below reads it from
        // another process.
        out.close();
        const std::string book = scratch.file(Name);
        EXPECT_EQ(RunProgram({"/usr/bin/python3", ZT_SOURCE_DIR "/reader/testdata/makebook.py", "book", book, "--layout",
                              json})
                      .exitCode,
                  0);
        return book;
    }
    // Start on the notes page with File into Folder.
    std::unique_ptr<TImportExportForm> Start(const std::string& File, int Folder)
    {
        // Both logs are emptied first, so that after Start they hold only what this one import
        // said and asked.
        asked.clear();
        prompts.clear();
        auto form = std::make_unique<TImportExportForm>(*module);
        form->ShowStep(49);
        form->edFile->setText(QString::fromStdString(File));
        form->eb_ItemFolder->setProperty("Tag", Folder);
        // click() runs the connected slots before it returns, so callers can check the form, the
        // logs and the database straight after Start.
        form->velmButton2->click();
        return form;
    }
    // The rows below Root, parents before children, in id order.
    std::vector<TNoteRow> Tree(int Root)
    {
        // A single pass in id order finds all descendants, because a row counts as inside once its
        // parent has been seen. This needs each parent to have a smaller id than its children; a
        // child stored before its parent would be left out.
        std::vector<TNoteRow> all;
        TVelmDBQuery query(module->Zentv.get());
        query.GetSQL()->SetText("SELECT * FROM Folders ORDER BY id");
        query.Open();
        for (query.First(); !query.GetEof(); query.Next())
            all.push_back({query.GetAsInteger("id"), query.GetAsInteger("ParentId"), query.GetAsInteger("FolderType"),
                           query.GetAsWideString("Name"), query.GetAsInteger("order"), {}, {}});
        std::vector<TNoteRow> below;
        std::set<int> inside = {Root};
        for (TNoteRow& row : all)
            if (inside.count(row.Parent)) {
                inside.insert(row.Id);
                // Locate moves the cursor of the module's shared NoteProperties table, and the two
                // reads below take their values from the record it stopped at.
                if (row.Type == 202 && module->NoteProperties->Locate("NoteId", TVariant::FromInteger(row.Id))) {
                    row.Body = TableBlobBytes(*module->NoteProperties, "DocumentBody");
                    row.Password = module->NoteProperties->GetAsWideString("Passwd");
                }
                below.push_back(row);
            }
        return below;
    }
    // "Name<Parent's name" for each row below Root.
    QStringList Shape(int Root)
    {
        // The root is seeded as "*", so its direct children read "Book<*" and theirs "First<Book".
        // Tree gives parents first, so a parent's name is already in the map when its child needs
        // it.
        std::map<int, QString> names = {{Root, "*"}};
        QStringList shape;
        for (const TNoteRow& row : Tree(Root)) {
            names[row.Id] = row.Name;
            shape << row.Name + "<" + names[row.Parent];
        }
        return shape;
    }

    int destination = 0;
    // No value means the prompt is cancelled; an empty string would be a password typed as empty.
    std::optional<QString> typed;
    QStringList prompts;
    TPasswdPresenter previous;
};

TEST_F(TNotesFileImport, FilesOfTheOlderNoteProduct)
{
    const QJsonObject rtf{{"content_kind", 35}, {"content_text", "{\\rtf1\\ansi Kept {\\b rich} text.\\par}"}};
    const QJsonObject packed{{"compress", true}, {"content_kind", 25}, {"content_text", "-8 packed page"}};
    struct Case {
        const char* Name;
        const char* Version;
        QJsonArray Notes;
        const char* FilePassword;
        std::optional<QString> Typed;
        QStringList Shape;               // the rows made, "Name<Parent"
        QStringList Prompts;
        QStringList Told;
    };
    // The count of 2 belongs to the case with three notes, of which only "One" and "Two" carry a
    // password.
    const QString protectedText = "2 notes of this file were protected by a password. Their passwords were not "
                                  "imported: their text is now open to everyone who can open this database.";
    // Levels that do not fit are moved and counted in the message: 0 then 3 puts "Deep" directly
    // under "Upper", and 0 then -2 puts "Climber" beside "Here" at the top. In both cases one note
    // was moved, hence the "1 notes".
    const Case cases[] = {
        {"an empty password field asks nothing", "2.5", {note(0, 2, "Open")}, nullptr, std::nullopt, {"Open<*"}, {}, {}},
        {"Cancel imports nothing", "2.5", {note(0, 2, "Locked")}, "secret", std::nullopt, {},
         {"Enter the Plennick Data File Password|cancel.plx"}, {}},
        {"a wrong password", "4.0", {note(0, 2, "Locked")}, "secret", QString("guess"), {},
         {"Enter the Plennick Pro Data File Password|wrong.plx"}, {"The password you entered was incorrect."}},
        {"the right password", "3.0", {note(0, 2, "Unlocked")}, "secret", QString("secret"), {"Unlocked<*"},
         {"Enter the Plennick Data File Password|right.plx"}, {}},
        {"depths 0 1 1 0", "1.0", {note(0, 0, "Book"), note(1, 2, "First"), note(1, 2, "Second"), note(0, 2, "Top")},
         nullptr, std::nullopt, {"Book<*", "First<Book", "Second<Book", "Top<*"}, {}, {}},
        {"depths 0 1 1 0 in the newest version", "4.0",
         {note(0, 0, "Book"), note(1, 2, "First"), note(1, 2, "Second"), note(0, 2, "Top")}, nullptr, std::nullopt,
         {"Book<*", "First<Book", "Second<Book", "Top<*"}, {}, {}},
        {"depths 0 3 place the second under the first", "2.1", {note(0, 0, "Upper"), note(3, 2, "Deep")}, nullptr,
         std::nullopt, {"Upper<*", "Deep<Upper"}, {},
         {"1 notes stood at a level their place in the file does not allow; each was placed under the note before it "
          "or at the top of the import."}},
        {"a depth below the destination stays under it", "2.1", {note(0, 2, "Here"), note(-2, 2, "Climber")}, nullptr,
         std::nullopt, {"Here<*", "Climber<*"}, {},
         {"1 notes stood at a level their place in the file does not allow; each was placed under the note before it "
          "or at the top of the import."}},
        {"a block-compressed note", "2.1", {note(0, 2, "Packed", packed)}, nullptr, std::nullopt, {"Packed<*"}, {}, {}},
        {"two protected notes", "3.0",
         {note(0, 2, "One", {{"password", "a"}}), note(0, 2, "Two", {{"password", "b"}}), note(0, 2, "Three")}, nullptr,
         std::nullopt, {"One<*", "Two<*", "Three<*"}, {}, {protectedText}},
        {"an RTF note", "3.0", {note(0, 2, "Rich", rtf)}, nullptr, std::nullopt, {"Rich<*"}, {}, {}},
    };
    // Runs parallel to cases by index, so a case added or moved needs the same change here. The
    // expected prompts contain these names too: the second case expects "cancel.plx".
    const char* files[] = {"empty.plx", "cancel.plx", "wrong.plx", "right.plx", "levels.plp", "levels40.plx",
                           "jump.plx", "climb.plx", "packed.plx", "protected.plx", "rich.plx"};
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.Name);
        // A new folder for each case keeps Tree from picking up rows of earlier cases and lets the
        // expected order start at 0.
        const int folder = module->AddFolder(destination, 201, QString(), 2, 0, 0, c.Name);
        const std::string book = Book(files[i], c.Version, c.Notes, c.FilePassword);
        typed = c.Typed;
        auto form = Start(book, folder);
        EXPECT_EQ(form->CurrentStep, 1);  // the finished page whatever the result
        EXPECT_EQ(Shape(folder), c.Shape);
        EXPECT_EQ(prompts, c.Prompts);
        QStringList told;
        for (const TLinkAsked& message : asked)
            told << message.Message;
        EXPECT_EQ(told, c.Told);
        const std::vector<TNoteRow> rows = Tree(folder);
        // The order runs through the whole import and does not restart under each parent: for
        // depths 0 1 1 0, Book is 0, First 1, Second 2 and Top 3.
        for (size_t order = 0; order < rows.size(); ++order) {
            EXPECT_EQ(rows[order].Order, int(order)) << rows[order].Name.toStdString();
            // Holds for the protected notes as well, in line with the message that their passwords
            // were not imported.
            EXPECT_TRUE(rows[order].Password.isEmpty());
        }
        // Container rows count too, so depths 0 1 1 0 gives 4; a cancelled or wrong password gives
        // 0.
        EXPECT_EQ(form->LastImportCount, int(rows.size()));
        // Wrapping the name in a QString compares the text; comparing two char pointers would
        // compare addresses.
        if (QString(c.Name) == "depths 0 1 1 0") {
            EXPECT_EQ(rows[0].Type, 201);
            EXPECT_EQ(rows[1].Type, 202);
        }
        if (QString(c.Name) == "a block-compressed note") {
            EXPECT_EQ(rows[0].Body, "-8 packed page");
        }
        if (QString(c.Name) == "an RTF note") {
            EXPECT_EQ(rows[0].Body, "{\\rtf1\\ansi Kept {\\b rich} text.\\par}");
        }
    }
    // A file with other first bytes imports nothing and says nothing.
    const std::string other = scratch.file("other.plx");
    std::ofstream(other) << std::string(300, 'x');
    const int folder = module->AddFolder(destination, 201, QString(), 2, 0, 0, "Other");
    auto form = Start(other, folder);
    EXPECT_EQ(form->CurrentStep, 1);
    EXPECT_TRUE(Tree(folder).empty());
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(prompts.empty());
}

TEST_F(TNotesFileImport, StartChecksAndDispatchOfThePage)
{
    const std::string book = Book("book.plx", "2.1", {note(0, 2, "Note")});
    const std::string rtf = scratch.file("page.rtf");
    std::ofstream(rtf) << "{\\rtf1 x}";
    struct Case {
        const char* Name;
        int Step;
        std::string File;
        int Folder;
        int ChooserAnswer;  // -2: the chooser must not open; -1: it is cancelled
        const char* Told;
        int Step2;          // the step after Start
    };
    // The two unavailable kinds have no folder either, yet expect no chooser, so their refusal has
    // to come before the folder is asked for. The chooser cases expect the step to stay where it
    // was.
    const Case cases[] = {
        {"no file", 49, "", destination, -2, "Please click on Browse and choose a file.", 49},
        {"a missing file", 47, scratch.file("gone.mbx"), mailFolder, -2,
         "Unable to import data from this file because it doesn't exist.", 47},
        {"an older notes file with no folder opens the chooser", 49, book, 0, -1, nullptr, 49},
        {"a mail file with no folder opens the chooser", 47, rtf, 0, -1, nullptr, 47},
        {"another notes file", 49, rtf, destination, -2, "This file type cannot be imported into notes.", 49},
        {"the journal kind", 50, rtf, 0, -2, "This import is not available.", 50},
        {"the spreadsheet kind", 52, rtf, 0, -2, "This import is not available.", 52},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        int chooserShown = 0;
        module->RunChooseFolderDialog = [&](QDialog&) {
            ++chooserShown;
            return int(QDialog::Rejected);
        };
        asked.clear();
        auto form = std::make_unique<TImportExportForm>(*module);
        form->ShowStep(c.Step);
        form->edFile->setText(QString::fromStdString(c.File));
        form->eb_ItemFolder->setProperty("Tag", c.Folder);
        form->velmButton2->click();
        module->RunChooseFolderDialog = nullptr;
        EXPECT_EQ(chooserShown, c.ChooserAnswer == -2 ? 0 : 1);
        if (c.Told) {
            // Stops the test here when no message came, since the next line reads the first
            // element.
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].Message, c.Told);
        } else {
            EXPECT_TRUE(asked.empty());  // a cancelled chooser ends quietly
        }
        EXPECT_EQ(form->CurrentStep, c.Step2);
    }
    // The kinds without a reader cannot be chosen.
    TImportExportForm form(*module);
    for (const char* name : {"rbImportJournalFile", "rbImportSpreadsheetFile"}) {
        EXPECT_FALSE(form.ChoiceButton(name)->isEnabled()) << name;
        EXPECT_EQ(form.ChoiceButton(name)->toolTip(), "This import is not available.");
    }
    EXPECT_TRUE(form.ChoiceButton("rbImportScribeFile")->isEnabled());
    EXPECT_TRUE(form.ChoiceButton("rbImportEmailFile")->isEnabled());
    // Every other name on the mail kind is a mailbox.
    for (const char* name : {"box.mbx", "box.txt", "box", "Box.EML", "folder.DBX"})
        EXPECT_EQ(int(ImportWorkOf(47, name)),
                  int(QString(name).endsWith("EML") ? TImportWork::Eml
                      : QString(name).endsWith("DBX") ? TImportWork::Dbx
                                                      : TImportWork::Mbox))
            << name;
}
