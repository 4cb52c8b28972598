// The quick search's plain rules: the operators over cell texts (one table
// of cases), the expression check, the walk over the rows and the history
// with its settings keys, which Python's configparser reads back.
#include "sections/finance/frame/quick_search.h"
#include "sections/finance/frame/rating_bands.h"

#include "app/settings/app_options.h"
#include "foundation/settings/velm_registry.h"

#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

using Op = TQuickSearchOperator;

TEST(QuickSearch, OperatorsOverCellTexts)
{
    // The mixed-case rows expect case to be ignored by each of the four operators, and the \d{4}
    // row expects an expression to match in the middle of a text.
    const struct {
        const char* text;
        const char* term;
        Op op;
        bool match;
    } cases[] = {
        {"Example Site", "exa", Op::StartsWith, true},
        {"Example Site", "site", Op::StartsWith, false},
        {"Example Site", "PLE S", Op::Contains, true},
        {"Example Site", "xyz", Op::Contains, false},
        {"abcab", "ab", Op::EndsWith, true},  // the text ends with the term, wherever it first occurs
        {"abcab", "ca", Op::EndsWith, false},
        {"Site", "SITE", Op::EndsWith, true},
        {"ab", "abc", Op::EndsWith, false},
        {"Order 1234 shipped", "\\d{4}", Op::RegExpr, true},
        {"Order shipped", "\\d{4}", Op::RegExpr, false},
        {"HELLO world", "^hello", Op::RegExpr, true},
        {"", "a", Op::Contains, false},
    };
    for (const auto& c : cases) {
        // Names the failing row in the output, since every row runs through the same expectation.
        SCOPED_TRACE(std::string(c.text) + " / " + c.term);
        EXPECT_EQ(QuickSearchMatches(QString::fromUtf8(c.text), QString::fromUtf8(c.term), c.op), c.match);
    }
}

// RegExprMatch answers a position counted from 1, with 0 for no match and -1 for an expression
// that does not compile; length is an output.
TEST(QuickSearch, RegExprPositionsAndErrors)
{
    int length = 0;
    // In "aBBc" the run of b's, matched without regard to case, starts at the second character and
    // is 2 long.
    EXPECT_EQ(RegExprMatch(length, QStringLiteral("b+"), QStringLiteral("aBBc")), 2);
    EXPECT_EQ(length, 2);
    EXPECT_EQ(RegExprMatch(length, QStringLiteral("z"), QStringLiteral("abc")), 0);
    EXPECT_EQ(RegExprMatch(length, QStringLiteral("z"), QString()), 0);
    EXPECT_EQ(RegExprMatch(length, QStringLiteral("(unclosed"), QStringLiteral("abc")), -1);
    // The failed call above leaves its error text in this shared variable, so the order of the two
    // lines matters.
    EXPECT_FALSE(QuickSearchRegExprError.isEmpty());
    QString message;
    EXPECT_TRUE(CheckQuickSearchExpression(QStringLiteral("fox|dog"), message));
    ASSERT_FALSE(CheckQuickSearchExpression(QStringLiteral("[a-"), message));
    // The start and the end are fixed text; what stands between them is not compared here.
    EXPECT_TRUE(message.startsWith(QStringLiteral("There is an error in the regular expression search syntax:\r\n")));
    EXPECT_TRUE(message.endsWith(
        QStringLiteral("\r\n\r\nRead the help documentation for information on regular expressions.")));
}

TEST(QuickSearch, FindsTheFirstRowFromTheStartInColumnOrder)
{
    // "two" occurs in rows 1 and 2, and there in column 1, so both the start row and the column
    // list can change the answer.
    const QStringList rows[] = {{"alpha", "one"}, {"beta", "two"}, {"gamma", "two"}};
    TQuickSearchScan scan;
    scan.RowCount = 3;
    scan.Columns = {0, 1};
    scan.CellText = [&](int Row, int Column) { return rows[Row][Column]; };
    EXPECT_EQ(FindQuickSearchRow(scan, QStringLiteral("two"), Op::Contains), 1);
    // The start row itself is searched: from 2 the answer is 2, not a miss.
    scan.StartRow = 2;
    EXPECT_EQ(FindQuickSearchRow(scan, QStringLiteral("two"), Op::Contains), 2);
    // Starting at RowCount must end the walk without reading a cell, as rows[3] would be outside
    // the array.
    scan.StartRow = 3;
    EXPECT_EQ(FindQuickSearchRow(scan, QStringLiteral("two"), Op::Contains), -1);
    scan.StartRow = 0;
    // Limiting the search to column 0 hides both matches.
    scan.Columns = {0};
    EXPECT_EQ(FindQuickSearchRow(scan, QStringLiteral("two"), Op::Contains), -1);
    // An empty term finds no row, although an empty string is contained in any text.
    EXPECT_EQ(FindQuickSearchRow(scan, QString(), Op::Contains), -1);
}

// Reads the saved history with a separate INI parser, so that a mistake shared by Save and Load
// would still show. The terms come back joined by "|".
QString pythonHistory(const QString& File, const QString& Section)
{
    // optionxform=str keeps the case of the keys, interpolation=None leaves "%" alone, and
    // strict=False tolerates repeated keys. An entry missing below the count becomes an empty
    // string.
    const QString script = QStringLiteral(
        "import configparser,sys\n"
        "p=configparser.RawConfigParser(strict=False,interpolation=None)\n"
        "p.optionxform=str\n"
        "p.read(sys.argv[1],encoding='utf-8')\n"
        "s=p[sys.argv[2]]\n"
        "n=int(s['MRUQuickSearchs.Count'])\n"
        "print('|'.join(s.get('MRUQuickSearch%d'%i,'') for i in range(n)))\n");
    QProcess python;
    // With -c, sys.argv[1] is File and sys.argv[2] is Section.
    python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, File, Section});
    python.waitForFinished(30000);
    return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
}

// Covers the limit of twenty, the moving of repeats, and a round trip through the settings file.
TEST(QuickSearchHistory, KeepsTheNewestTwentyAndMovesARepeatToTheFront)
{
    TQuickSearchHistory history;
    // The twenty-first term pushes out "term1", so the list runs from "term21" down to "term2".
    for (int n = 1; n <= 21; ++n)
        history.Add(QStringLiteral("term%1").arg(n));
    ASSERT_EQ(history.Entries().size(), 20);
    EXPECT_EQ(history.Entries().front(), QStringLiteral("term21"));
    EXPECT_EQ(history.Entries().back(), QStringLiteral("term2"));
    // A repeat of a listed term must neither lengthen the list nor drop another term.
    history.Add(QStringLiteral("term10"));
    EXPECT_EQ(history.Entries().size(), 20);
    EXPECT_EQ(history.Entries().front(), QStringLiteral("term10"));
    EXPECT_EQ(history.Entries().count(QStringLiteral("term10")), 1);
    // Letters outside ASCII test the file's encoding, which Python reads as UTF-8.
    history.Add(QStringLiteral("Zürich café"));

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.path() + QStringLiteral("/settings.ini");
    {
        TvelmRegistry registry(file);
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Bookmarks"), true));
        history.Save(registry);
        // The file has to be written before Python and the second registry open it below.
        registry.UpdateFile();
    }
    // Splitting at "|" works because none of these terms contains that character.
    const QStringList stored = pythonHistory(file, QStringLiteral("Bookmarks")).split(QLatin1Char('|'));
    EXPECT_EQ(stored, history.Entries());
    TQuickSearchHistory back;
    {
        // A fresh registry makes Load depend on the file and not on values still held by the first
        // one.
        TvelmRegistry registry(file);
        ASSERT_TRUE(registry.OpenKey(QStringLiteral("Bookmarks"), false));
        back.Load(registry);
    }
    EXPECT_EQ(back.Entries(), history.Entries());
}

TEST(RatingBands, BoundsColoursAndTheBar)
{
    TAppOptions options;
    options.ListRatingTextColorDef = 0x111111;
    // Each band gets its own colour, from 0x100 for band 0 to 0xA00 for band 9, so a band off by
    // one also shows in the colour check.
    for (int band = 0; band < 10; ++band)
        options.ListRatingTextColor[size_t(band)] = 0x100 * (band + 1);
    const struct {
        int rating;
        int band;
    } cases[] = {{-1, -1}, {0, 0}, {9, 0}, {10, 1}, {89, 8}, {90, 9}, {100, 9}, {101, -1}};
    // The ratings sit on both sides of the edges: 9 and 10, 89 and 90, 100 and 101.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rating);
        EXPECT_EQ(RatingBand(c.rating), c.band);
        EXPECT_EQ(RatingBandColor(options, c.rating),
                  TColor(c.band < 0 ? 0x111111 : 0x100 * (c.band + 1)));
    }
    // The cell is 100 pixels wide, so a rating equals its share in pixels: 11 falls below the
    // minimum of 12.
    const QRect cell(10, 20, 100, 18);
    EXPECT_TRUE(RatingBarRect(cell, 11).isEmpty());
    EXPECT_TRUE(RatingBarRect(cell, -1).isEmpty());
    // A share of 12 starts as 10,20 12x18; the inset of 2 on each side leaves 12,22 8x14.
    EXPECT_EQ(RatingBarRect(cell, 12), QRect(12, 22, 8, 14));
    EXPECT_EQ(RatingBarRect(cell, 100), QRect(12, 22, 96, 14));
    // 95 percent of a 10-pixel cell is cut to 9 pixels, so even a high rating has no bar in a
    // narrow column.
    EXPECT_TRUE(RatingBarRect(QRect(0, 0, 10, 18), 95).isEmpty());
    EXPECT_FALSE(IsItemColor(0));
    EXPECT_FALSE(IsItemColor(kNoItemColor));
    EXPECT_TRUE(IsItemColor(0x00FF00));
}

}  // namespace
