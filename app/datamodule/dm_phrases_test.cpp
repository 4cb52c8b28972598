// The quotes-and-phrases database: made with its tables and default folders
// on first use (read back with the engine's own shell), opened without
// touching the file while open, defaults never written twice, a damaged file
// refused with a message and left as it was, and the folder services.
#include "app/datamodule/dm.h"

#include "app/datamodule/dm_test_support.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "testing/support/python_reference.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace {

// Gives each test a running engine around the module that the base fixture provides.
class TdmPhrases : public TdmTestBase {
protected:
    void SetUp() override
    {
        // The engine has to run before the base fixture sets up the module.
        ruv::StartDatabaseEngine();
        TdmTestBase::SetUp();
    }
    void TearDown() override
    {
        // The module goes first, so that its database objects are destroyed while the engine still
        // runs.
        module.reset();
        ruv::StopDatabaseEngine();
    }
    // Runs one statement on the phrases file in a separate process and returns what it prints. The
    // tests close the database before calling it. A failing exit code is reported with the SQL,
    // but the output is still returned.
    std::string Ztsql(const std::string& Sql)
    {
        const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Sql, Tdm::PhrasesDatabaseFileName().toStdString()});
        EXPECT_EQ(result.exitCode, 0) << Sql;
        return result.output;
    }
};

TEST_F(TdmPhrases, FirstUseMakesTheFileWithItsTablesAndDefaultFolders)
{
    // Without this check a leftover file could make the test pass without anything being created.
    ASSERT_FALSE(QFileInfo::exists(Tdm::PhrasesDatabaseFileName()));
    ASSERT_TRUE(module->OpenPhrasesDatabase()) << module->PhrasesOpenError.toStdString();
    EXPECT_TRUE(Tdm::PhrasesDatabaseFileName().endsWith("/Data Files/Quotes and Phrases.ds3"));
    // Five default folders have type 901; the lookup must land on the home page one, which was
    // created first.
    EXPECT_EQ(module->Options.HomePageQuoteFolderId, module->GetPhraseFolderIdByType(901));
    module->ClosePhrasesDatabase();

    const std::string folders = Ztsql("SELECT id, ParentId, FolderType, ImageIndex, Name, NumOfItems FROM PhraseFolders ORDER BY id");
    // Each name is only searched for somewhere in the output, so this loop does not check ids or
    // parents; the next query does.
    for (const char* row : {"Quotes and Phrases", "Home Page Quotations", "Quotations", "Inspirational", "Motivational",
                            "Writing"})
        EXPECT_NE(folders.find(row), std::string::npos) << folders;
    // The parents by id: 1 top, 2 and 3 and 6 under it, 4 and 5 under 3.
    const std::string parents = Ztsql("SELECT id, ParentId, FolderType, ImageIndex FROM PhraseFolders ORDER BY id");
    // Values are separated by tabs: id 1, parent 0, type 900, image 18.
    EXPECT_NE(parents.find("1\t0\t900\t18"), std::string::npos) << parents;
    for (const char* row : {"2\t1\t901\t18", "3\t1\t901\t18", "4\t3\t901\t18", "5\t3\t901\t18", "6\t1\t901\t18"})
        EXPECT_NE(parents.find(row), std::string::npos) << parents;
    // Both tables with their columns in order; no phrase yet.
    EXPECT_EQ(Ztsql("SELECT * FROM PhraseProperties"),
              "id\tFolderId\tPhraseId\tPosition\tAuthor\tDocumentType\tDocumentSize\tDocumentBody\tCreationDate\t"
              "ModifiedDate\n");
    const std::string all = Ztsql("SELECT * FROM PhraseFolders WHERE id = 1");
    // Compares the header line alone, since the row below it contains the creation time, which
    // differs from run to run.
    EXPECT_EQ(all.substr(0, all.find('\n')),
              "id\torder\tParentId\tFolderType\tExpanded\tLevel\tName\tAuthor\tNotes\tCreationDate\tModifiedDate\t"
              "ImageIndex\tFlagImageIndex\tNumOfItems\tflag1\tflag2\tflag3\tflag4\tflag5\tfldrUseCustomColor\t"
              "fldrusecustomfont\tfldrfontname\tfldrfontcolor\tfldrfontsize\tfldrfontbold\tfldrfontitalic\t"
              "fldrfontunderline\tfldrfontstrikeout\tfldrfontCharSet\tcustomfoldericon");
}

// Tells an empty folder table from a missing one: only the missing one may bring the defaults.
TEST_F(TdmPhrases, DefaultsAreWrittenOnlyWithTheTable)
{
    ASSERT_TRUE(module->OpenPhrasesDatabase());
    // Open again while open: True without touching the file.
    const QDateTime written = QFileInfo(Tdm::PhrasesDatabaseFileName()).lastModified();
    EXPECT_TRUE(module->OpenPhrasesDatabase());
    EXPECT_EQ(QFileInfo(Tdm::PhrasesDatabaseFileName()).lastModified(), written);
    module->ClosePhrasesDatabase();
    // The rows go while the database is closed, but the table itself stays, so the next open finds
    // it and adds nothing.
    Ztsql("DELETE FROM PhraseFolders");
    ASSERT_TRUE(module->OpenPhrasesDatabase());
    EXPECT_EQ(module->GetPhraseFolderIdByType(900), 0);
    EXPECT_EQ(module->PhraseFolders->GetRecordCount(), 0);
}

// Because the file exists, the open skips CreateDatabase and fails on the content. Comparing all
// 9000 bytes afterwards shows that nothing was written to it.
TEST_F(TdmPhrases, ADamagedFileIsRefusedWithAMessageAndKept)
{
    const QString file = Tdm::PhrasesDatabaseFileName();
    ASSERT_TRUE(QDir().mkpath(QFileInfo(file).absolutePath()));
    const QByteArray junk(9000, 'x');
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(junk);
    }
    EXPECT_FALSE(module->OpenPhrasesDatabase());
    EXPECT_TRUE(module->PhrasesOpenError.contains("Quotes and Phrases.ds3")) << module->PhrasesOpenError.toStdString();
    QFile in(file);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly));
    EXPECT_EQ(in.readAll(), junk);
    // The home page then has no quotation and nothing raises.
    QString quote;
    module->GetRandomQuotation(false, quote);
    EXPECT_EQ(quote, "??");
}

// The first calls are made before the database is opened, so they must stay above
// OpenPhrasesDatabase.
TEST_F(TdmPhrases, FolderServicesFollowTheRows)
{
    // Closed: the neutral answers.
    EXPECT_EQ(module->CreatePhraseFolder(0, 901, "x", 0, 18), -1);
    EXPECT_EQ(module->GetPhraseFolderDepth(1), 0);
    EXPECT_FALSE(module->PhraseFolderHasChildren(1));
    ASSERT_TRUE(module->OpenPhrasesDatabase());
    const int top = module->GetPhraseFolderIdByType(900);
    // These ids follow from the order in which the defaults are created: Quotations is third,
    // Inspirational fourth.
    const int quotations = 3;
    const int inspirational = 4;
    EXPECT_EQ(module->GetPhraseFolderDepth(top), 1);
    // Counts Inspirational, Quotations and the top folder.
    EXPECT_EQ(module->GetPhraseFolderDepth(inspirational), 3);
    EXPECT_EQ(module->GetPhraseFolderDepth(999), 0);
    EXPECT_EQ(module->GetPhraseFolderParent(inspirational), quotations);
    EXPECT_TRUE(module->PhraseFolderHasChildren(quotations));
    EXPECT_FALSE(module->PhraseFolderHasChildren(inspirational));
    // The name has letters outside ASCII, so reading it back at the end also checks the wide
    // string path.
    const int added = module->CreatePhraseFolder(inspirational, 901, QString::fromUtf8("Żółw"), 1, 18);
    // The six default folders hold ids 1 to 6.
    EXPECT_GT(added, 6);
    EXPECT_EQ(module->GetPhraseFolderDepth(added), 4);
    EXPECT_TRUE(module->SetPhraseFolderParent(added, top));
    // Moving the folder from below Inspirational to directly below the top takes its depth from 4
    // to 2.
    EXPECT_EQ(module->GetPhraseFolderDepth(added), 2);
    EXPECT_FALSE(module->SetPhraseFolderParent(added, added));
    module->SetPhraseFolderItemCount(added, 7);
    // Puts the cursor on the row explicitly, so the values read next are certain to be those of
    // the added folder.
    ASSERT_TRUE(module->PhraseFolders->Locate("id", TVariant::FromInteger(added)));
    EXPECT_EQ(module->PhraseFolders->GetAsInteger("NumOfItems"), 7);
    EXPECT_EQ(module->PhraseFolders->GetAsWideString("Name"), QString::fromUtf8("Żółw"));
}

// Checks the fallback on an empty phrase table first, then the same call with one phrase in the
// home folder, which leaves the random choice a single candidate.
TEST_F(TdmPhrases, TheHomePageQuotationComesFromTheHomeFolder)
{
    ASSERT_TRUE(module->OpenPhrasesDatabase());
    QString quote;
    module->GetRandomQuotation(false, quote);
    EXPECT_EQ(quote, "??");
    TVelmDBTable& table = *module->PhraseProperties;
    table.Append();
    table.SetAsInteger("FolderId", module->Options.HomePageQuoteFolderId);
    table.SetAsWideString("Author", "Ana");
    const QByteArray text = QString::fromUtf8("Tout est bien — ça va").toUtf8();
    // The body is written to a stream and stored in the field while the row is still being
    // appended; Post comes last so that it saves the text along with the other fields.
    std::unique_ptr<TStream> stream = table.CreateBlobStream("DocumentBody", TBlobStreamMode::bmWrite);
    stream->Write(text.constData(), text.size());
    table.StoreBlobStream("DocumentBody", stream.get());
    stream.reset();
    table.Post();
    module->GetRandomQuotation(false, quote);
    // The text comes back in quotation marks, followed by the author.
    EXPECT_EQ(quote, QString::fromUtf8("\"Tout est bien — ça va\" Ana"));
}

// Walks through one menu with a button focused, then with a line edit focused, and finally through
// a submenu.
TEST_F(TdmPhrases, InsertPhraseMenusOfferTheFolderPhrasesOnlyToAFocusedEdit)
{
    ASSERT_TRUE(module->OpenPhrasesDatabase());
    const int top = module->GetPhraseFolderIdByType(900);
    // Adds one phrase row, storing the text as UTF-8 bytes in DocumentBody.
    auto addPhrase = [this](int Folder, int Position, const QString& Author, const QString& Text) {
        TVelmDBTable& table = *module->PhraseProperties;
        table.Append();
        table.SetAsInteger("FolderId", Folder);
        table.SetAsInteger("Position", Position);
        table.SetAsWideString("Author", Author);
        const QByteArray bytes = Text.toUtf8();
        std::unique_ptr<TStream> stream = table.CreateBlobStream("DocumentBody", TBlobStreamMode::bmWrite);
        stream->Write(bytes.constData(), bytes.size());
        table.StoreBlobStream("DocumentBody", stream.get());
        stream.reset();
        table.Post();
    };
    const QString sixty = QString(60, QLatin1Char('w'));
    // Position 2 is added before position 1, so the expected order can only come from the sort.
    // The empty author makes the 60-character text its own caption.
    addPhrase(top, 2, "", sixty);
    addPhrase(top, 1, "Greeting", "Dear Sir or Madam,");
    // Writes separators as "-", so one list comparison covers both entries and grouping.
    auto captions = [](QMenu& Menu) {
        QStringList list;
        for (QAction* action : Menu.actions())
            list << (action->isSeparator() ? QStringLiteral("-") : action->text());
        return list;
    };

    QWidget form;
    auto* line = new QLineEdit(&form);
    auto* button = new QPushButton(QStringLiteral("OK"), &form);
    button->move(0, 40);
    form.show();
    // A widget receives keyboard focus only in the active window, so activation comes before
    // setFocus, and processEvents lets both take effect.
    QApplication::setActiveWindow(&form);
    button->setFocus();
    QApplication::processEvents();
    QMenu menu(QStringLiteral("Insert Common Phrase"));
    module->sbmInsCommonPhrasePopup(&menu);
    EXPECT_EQ(captions(menu), QStringList{"Cancel"});

    line->setFocus();
    QApplication::processEvents();
    ASSERT_TRUE(module->IsEditControlFocused());
    // The same menu object is filled again; the earlier "Cancel" must not remain on top.
    module->sbmInsCommonPhrasePopup(&menu);
    // The menu has no tag, hence the heading "Here". Child folders appear by name, without
    // Inspirational and Motivational, which lie one level deeper.
    EXPECT_EQ(captions(menu), (QStringList{"Choose From Library...", "-", "Here", "Greeting", sixty.left(50) + "...",
                                           "-", "Home Page Quotations", "Quotations", "Writing", "-", "Cancel"}));
    EXPECT_EQ(menu.actions()[3]->toolTip(), "Dear Sir or Madam,");
    // Entry 3 is the first phrase, after the library entry, the separator and the heading.
    menu.actions()[3]->trigger();
    QApplication::processEvents();
    EXPECT_EQ(line->text(), "Dear Sir or Madam,");
    // A child folder's submenu fills itself when it opens.
    QMenu* quotations = menu.actions()[7]->menu();
    ASSERT_NE(quotations, nullptr);
    // Emitting the signal by hand fills the submenu without opening a popup.
    Q_EMIT quotations->aboutToShow();
    // Quotations holds no phrases, so the heading is left out and two separators stand side by
    // side.
    EXPECT_EQ(captions(*quotations), (QStringList{"Choose From Library...", "-", "-", "Inspirational", "Motivational",
                                                  "-", "Cancel"}));
}

}  // namespace
