// The search window's plain rules: statements, the SQL tab's reading of a
// typed statement, captions, field lists, the SQL files, the busy bar's
// frames and the grid's sorting.
#include "tools/search/busy_bar.h"
#include "tools/search/search_rows.h"
#include "tools/search/search_tables.h"
#include "tools/search/sql_files.h"

#include "foundation/utils/test_support.h"
#include "base/dataset/field_type.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Each mode is traced to the exact pattern and SQL. The typed text shows up only in Pattern, while
// the SQL carries the placeholder :SearchText, so the text can't change the statement.
TEST(SearchStatements, ThePatternIsBoundAndTheThreeModesPlaceTheWildcards)
{
    const struct {
        TMatchMode Mode;
        const char* Pattern;
    } cases[] = {{TMatchMode::Contains, "%meet%"}, {TMatchMode::StartsWith, "meet%"}, {TMatchMode::EndsWith, "%meet"}};
    for (const auto& c : cases) {
        const TFieldSearchStatement statement = FieldSearchStatement(6, "Notes", "meet", c.Mode, true);
        ASSERT_TRUE(statement.Valid);
        EXPECT_EQ(statement.Pattern, c.Pattern);
        EXPECT_EQ(statement.Sql, "SELECT StartDate, EndDate, DueDate, ReminderDate, Subject, Notes, CreatedOn, "
                                 "ResourceID, id FROM TaskEvents WHERE Notes LIKE :SearchText");
    }
    // Without case sensitivity, LOWER is written around both the column and the parameter, so the
    // engine lowers both sides by the same rules.
    EXPECT_TRUE(FieldSearchStatement(6, "Notes", "MEET", TMatchMode::Contains, false)
                    .Sql.endsWith(" FROM TaskEvents WHERE LOWER(Notes) LIKE LOWER(:SearchText)"));
    // The notes compare as typed whatever the box says.
    EXPECT_EQ(FieldSearchStatement(4, "Name", "x", TMatchMode::Contains, false).Sql,
              "SELECT Name, CreationDate, id FROM Folders WHERE FolderType = 202 AND Name LIKE :SearchText");
    // "Content of Note Block" is only a display name. The statement must name the real column,
    // DescriptionText, or the engine would look for a column that does not exist.
    EXPECT_EQ(FieldSearchStatement(3, kContentOfNoteBlock, "x", TMatchMode::Contains, true).Sql,
              "SELECT TitleText, MindMapId, id FROM MindMapRecs WHERE DescriptionText LIKE :SearchText");
    // The message body lives in another table than the mail list, so this entry needs the join
    // through BodyId.
    EXPECT_TRUE(FieldSearchStatement(7, kContentOfMail, "x", TMatchMode::Contains, true)
                    .Sql.contains("FROM EmailList JOIN EmailBody ON EmailList.BodyId = EmailBody.id"));
    // A missing section and a missing field each leave Valid false, which callers test before they
    // use the SQL.
    EXPECT_FALSE(FieldSearchStatement(-1, "Notes", "x", TMatchMode::Contains, true).Valid);
    EXPECT_FALSE(FieldSearchStatement(6, "", "x", TMatchMode::Contains, true).Valid);
}

TEST(SearchStatements, TheEditorGetsTheTextAsAQuotedLiteral)
{
    // The text holds a wildcard, a quote and a comment mark. Contains puts "%" on both sides and
    // the quote is doubled, so the literal begins '%%'' and the rest stays inside the string
    // instead of ending it.
    const TFieldSearchStatement statement =
        FieldSearchStatement(1, "FileAs", "%' OR 1=1 --", TMatchMode::Contains, true);
    EXPECT_TRUE(StatementWithLiteral(statement, false).endsWith(" FROM Contacts WHERE FileAs LIKE '%%'' OR 1=1 --%'"))
        << StatementWithLiteral(statement, false).toStdString();
    // The text holds a wildcard: the checked form reads the column too, and
    // only literal matches count.
    EXPECT_TRUE(statement.CheckedSql.contains(", FileAs AS SearchedValue FROM Contacts WHERE "));
    // The value holds the typed text character for character, starting at its own "%", so it
    // counts as a match.
    EXPECT_TRUE(MatchesLiterally(statement, "100%' OR 1=1 -- off"));
    // LIKE would accept this value, because the typed "%" also stands for nothing at all. Read
    // literally, no "%" comes right before the quote, so the row must be dropped.
    EXPECT_FALSE(MatchesLiterally(statement, "' OR 1=1 --x%"));
    EXPECT_TRUE(FieldSearchStatement(1, "FileAs", "plain", TMatchMode::Contains, true).CheckedSql.isEmpty());
    // For a\'b a MySQL server needs both the backslash and the quote doubled. The local engine
    // takes a backslash as an ordinary character, so the next line expects only the quote doubled.
    EXPECT_EQ(SqlStringLiteral("a\\'b", true), "'a\\\\''b'");
    EXPECT_EQ(SqlStringLiteral("a\\'b", false), "'a\\''b'");
}

TEST(SqlTabStatements, TheFirstKeywordDecidesWhatRuns)
{
    // Table is empty for statements that are not queries and for queries reading more than one
    // table. "selection" checks that SELECT is compared as a whole word, and the quoted 'a JOIN b'
    // that words inside a string are not taken for keywords.
    const struct {
        const char* Statement;
        bool Query;
        const char* Table;
    } cases[] = {
        {"  \n -- the open tasks\n  select * from TaskEvents", true, "TaskEvents"},
        {"/* a note */ SELECT id FROM Contacts WHERE FileAs = 'x'", true, "Contacts"},
        {"(SELECT * FROM Contacts)", true, "Contacts"},
        {"UPDATE t SET selection = 1", false, ""},
        {"INSERT INTO Contacts (FileAs) SELECT Name FROM Folders", false, ""},
        {"DELETE FROM Contacts", false, ""},
        {"selection", false, ""},
        {"SELECT * FROM Contacts", true, "Contacts"},
        {"SELECT * FROM Contacts c JOIN Folders f ON f.id = c.Folder", true, ""},
        {"SELECT * FROM Contacts, Folders", true, ""},
        {"SELECT * FROM Contacts WHERE Folder IN (SELECT id FROM Folders)", true, ""},
        {"SELECT * FROM Contacts WHERE FileAs = 'a JOIN b'", true, "Contacts"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsQueryStatement(c.Statement), c.Query) << c.Statement;
        EXPECT_EQ(SingleTableOfQuery(c.Statement), c.Table) << c.Statement;
    }
}

TEST(SearchCaptions, TheRadioButtonsNameFieldAndText)
{
    // Without case sensitivity the caption shows the text in lower case, but the field name keeps
    // its own case.
    const auto captions = MatchCaptions("Notes", "Meeting", false);
    EXPECT_EQ(captions[0], "Notes Contains \"meeting\"");
    EXPECT_EQ(captions[1], "Notes Starts With \"meeting\"");
    EXPECT_EQ(captions[2], "Notes Ends With \"meeting\"");
    EXPECT_EQ(MatchCaptions("", "", true)[0], "Field Contains Any Text");
    // This text has 17 characters, so its first 15, "A text of fifte", are kept and "..." follows.
    // The next check has 14 characters and stays whole.
    EXPECT_EQ(MatchCaptions("Subject", "A text of fifteen", true)[0], "Subject Contains \"A text of fifte...\"");
    EXPECT_EQ(MatchCaptions("Subject", "fourteen chars", true)[0], "Subject Contains \"fourteen chars\"");
}

TEST(SearchFields, TextColumnsSortedWithTheContentEntriesAndNoSecrets)
{
    // Text types as the data front reports them on either back end.
    const auto types = [](const char*, const QString& Column) -> uint8_t {
        if (Column == "Notes" || Column == "DescriptionText" || Column == "Comments")
            return ftMemo;
        for (const char* text : {"Name", "Author", "fldrfontname", "TitleText", "Title", "Password", "Username",
                                 "Caption", "ShortDesc"})
            if (Column == text)
                return ftWideString;
        // Any other column is reported as a blob or an integer and so drops out by its type.
        // Password is reported as text above, so its type alone would not keep it out.
        return Column.endsWith("Settings") ? ftBlob : ftInteger;
    };
    const QStringList journal = SearchFieldList(2, types);
    // The content entry is sorted in among the real columns, not appended at the end.
    EXPECT_EQ(journal, QStringList({"Author", "Content of Journal", "Name", "Notes"}));
    const QStringList blocks = SearchFieldList(3, types);
    EXPECT_TRUE(blocks.contains("Content of Note Block"));
    EXPECT_FALSE(blocks.contains("DescriptionText"));
    const QStringList bookmarks = SearchFieldList(8, types);
    EXPECT_FALSE(bookmarks.contains("Password"));
    EXPECT_TRUE(bookmarks.contains("Username"));
    EXPECT_TRUE(bookmarks.contains("Comments"));
    const QStringList resources = SearchFieldList(9, types);
    for (const char* secret : {"Password", "ItemSettings", "FolderSettings"})
        EXPECT_FALSE(resources.contains(secret)) << secret;
    EXPECT_TRUE(SearchFieldList(-1, types).isEmpty());
    // Sorting a copy and comparing it with the list shows that the list was already in order,
    // without spelling out its entries.
    QStringList sorted = resources;
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(resources, sorted);
}

TEST(SqlFiles, WrittenAsUtf16WithMarkAndCrLfAndReadInEveryForm)
{
    // The expected bytes are the mark FF FE, then two bytes per character with the low one first.
    // The single "\n" becomes 0d00 0a00, and the accented letter, two bytes in UTF-8, becomes the
    // one unit e900.
    const QByteArray bytes = EncodeSqlFileText("SELECT\n\xC3\xA9");
    EXPECT_EQ(bytes.toHex(), QByteArray("fffe" "5300" "4500" "4c00" "4500" "4300" "5400" "0d00" "0a00" "e900"));
    EXPECT_EQ(DecodeSqlFileText(bytes), "SELECT\r\n\xC3\xA9");
    // The length 6 is given because the data contains zero bytes, at which a plain C string would
    // end.
    EXPECT_EQ(DecodeSqlFileText(QByteArray("\xFE\xFF\x00\x41\x00\xE9", 6)), QString::fromUtf8("A\xC3\xA9"));
    // Without a mark the bytes are read as 8-bit text, so E9 alone is the accented letter.
    EXPECT_EQ(DecodeSqlFileText(QByteArray("caf\xE9")), QString::fromUtf8("caf\xC3\xA9"));
    QTemporaryDir dir;
    const QString file = dir.filePath("a.sql");
    ASSERT_TRUE(SaveSqlFile(file, "x = 'y'"));
    QString text;
    ASSERT_TRUE(LoadSqlFile(file, text));
    EXPECT_EQ(text, "x = 'y'");
    EXPECT_FALSE(LoadSqlFile(dir.filePath("missing.sql"), text));
}

TEST(BusyBarFrames, GrowShrinkAndTheNarrowStrip)
{
    // At 24 pixels a frame, frame 16 reaches 16 * 24 = 384, and frame 17 would reach 408 but stops
    // at the width, 398. Each of the four phases takes 17 frames, so frame 68 is back at the
    // start.
    TBusyBarFrames frames(QRect(0, 0, 400, 10));
    EXPECT_EQ(frames.BarArea().width(), 398);
    EXPECT_EQ(frames.Step(), 24);
    // Frame by frame: the bar grows to the full width at frame 17, then
    // its left edge follows, then it grows back leftwards and shrinks.
    const struct {
        int Frame, Left, Right, Phase;
        bool FaceAtLeft;
    } expected[] = {{1, 0, 24, 0, true},     {16, 0, 384, 0, true},   {17, 0, 398, 1, true},
                    {18, 24, 398, 1, true},  {33, 384, 398, 1, true}, {34, 398, 398, 2, false},
                    {35, 374, 398, 2, false}, {51, 0, 398, 3, false},  {52, 0, 374, 3, false},
                    {68, 0, 0, 0, true}};
    // The counter runs on from one expected entry to the next, so the entries must stay in rising
    // frame order.
    int frame = 0;
    for (const auto& e : expected) {
        TBusyBarFrame f;
        while (frame < e.Frame) {
            f = frames.Next();
            ++frame;
        }
        EXPECT_EQ(f.Left, e.Left) << e.Frame;
        EXPECT_EQ(f.Right, e.Right) << e.Frame;
        EXPECT_EQ(f.Phase, e.Phase) << e.Frame;
        EXPECT_EQ(f.FaceAtLeft, e.FaceAtLeft) << e.Frame;
    }
    // In a strip this narrow the step is 0, and the bar must stay empty however many frames are
    // drawn.
    TBusyBarFrames narrow(QRect(0, 0, 15, 10));
    EXPECT_EQ(narrow.Step(), 0);
    for (int i = 0; i < 100; ++i) {
        const TBusyBarFrame f = narrow.Next();
        ASSERT_EQ(f.Right - f.Left, 0);
    }
}

TEST(SearchResultRows, KeysSortAsNumbersAndTextIgnoresCase)
{
    // The model puts a row number in front, so Subject is its column 1 and Size its column 2. A
    // sort key of -1 marks a cell without a number, which is compared as text.
    TSearchResult result;
    result.Columns = {"Subject", "Size"};
    for (const auto& [subject, size] : {std::pair{"beta", 10}, std::pair{"Alpha", 9}, std::pair{"gamma", 100}}) {
        TSearchResultRow row;
        row.Filled = 1;
        row.Cells = {subject, QString::number(size)};
        row.SortKeys = {-1, size};
        result.Rows.push_back(row);
    }
    TSearchResultModel model;
    model.SetResult(result);
    auto column = [&](int Column) {
        QStringList texts;
        for (int i = 0; i < model.rowCount(); ++i)
            texts << model.index(i, Column).data().toString();
        return texts;
    };
    // The first click on a header sorts upwards and a second click on the same one reverses the
    // order. The numbers in column 0 belong to the position on screen, so they still read 1, 2, 3.
    model.HeaderClicked(1);
    EXPECT_EQ(column(1), QStringList({"Alpha", "beta", "gamma"}));
    EXPECT_EQ(column(0), QStringList({"1", "2", "3"}));
    model.HeaderClicked(1);
    EXPECT_EQ(column(1), QStringList({"gamma", "beta", "Alpha"}));
    // Compared as text, "10" and "100" would come before "9"; the numeric keys give 9, 10, 100.
    model.HeaderClicked(2);
    EXPECT_EQ(column(2), QStringList({"9", "10", "100"}));
    // Sorting by the number column brings back the order in which the rows were delivered.
    model.HeaderClicked(0);
    EXPECT_EQ(model.SortColumn(), 0);
    EXPECT_EQ(column(1), QStringList({"beta", "Alpha", "gamma"}));
    // Shading: the sort column by 8, odd rows by 4.
    model.SetWindowColor(QColor(200, 200, 200));
    // With column 2 sorted, cell (0, 2) is darkened from 200 to 192 and cell (1, 1), in an odd
    // row, to 196. Cell (0, 1) meets neither condition and keeps the window colour.
    model.HeaderClicked(2);
    EXPECT_EQ(model.CellColor(0, 2), QColor(192, 192, 192));
    EXPECT_EQ(model.CellColor(1, 1), QColor(196, 196, 196));
    EXPECT_EQ(model.CellColor(0, 1), QColor(200, 200, 200));
    // 127 characters is the longest text a cell shows; one more and the cell is left blank rather
    // than cut.
    EXPECT_EQ(ResultCellText(QString(127, 'x')).size(), 127);
    EXPECT_TRUE(ResultCellText(QString(128, 'x')).isEmpty());
    // A date starts with digits but is not a whole number, so it gets -1 and sorts as text.
    EXPECT_EQ(WholeNumberKey("12/20/2026"), -1);
    EXPECT_EQ(WholeNumberKey("42"), 42);
}

} // namespace
