// The editor window's link and table rules without a window: the link
// timer's bookkeeping, the link style, click words, hints, the Hyperlinks
// page's rows and copies, the Table page's width and background rules, and
// the colour bar's hit cells.
#include "app/links/editor_link_rules.h"
#include "sections/notes/editor/editor_table_tools.h"
#include "sections/notes/editor/editor_tool_panel.h"

#include <gtest/gtest.h>

namespace {

// Checks link and table rules on plain values, with a fake clock, small style sheets and
// hand-built documents in place of a window. Most expectations are tables of input and result,
// looped over with the input in the failure message. The link cases follow a target from the
// scan's timing and style to its hint, row and copied text, and the table cases write properties
// to cells and read them back. Steps within a test often build on the state left by earlier ones,
// so their order matters.
TEST(EditorLinkTiming, ABurstStartsTheTimerOnceAndItIsNeverRestarted)
{
    int64_t clock = 5000;
    TLinkScanTiming timing([&clock] { return clock; });
    EXPECT_TRUE(timing.noteChange());
    // Nine changes move the clock to 6350, still short of the due time of 7000, which stays at the
    // first change plus 2000.
    for (int n = 0; n < 9; ++n) {
        clock += 150;
        EXPECT_FALSE(timing.noteChange());
    }
    EXPECT_EQ(timing.startedAt(), 5000);
    EXPECT_EQ(timing.dueAt(), 7000);
    timing.stop();
    clock = 9000;
    // Only after stop does a change start a new period, here from 9000 to 11000.
    EXPECT_TRUE(timing.noteChange());
    EXPECT_EQ(timing.dueAt(), 11000);
    // The limit is inclusive: a scan that has taken exactly 2000 is still accepted, and 2001 is
    // too slow.
    EXPECT_FALSE(timing.tooSlow(9000 - 2000));
    EXPECT_TRUE(timing.tooSlow(9000 - 2001));
}

TEST(EditorLinkStyle, LinksTakeTheLookAndEqualStylesAreReused)
{
    StyleSheet sheet;
    sheet.textStyles[0].bold = true;
    TLinkLook look;
    look.linkColor = RGBColor(0, 0, 255);
    look.italic = true;
    const int link = LinkScanStyle(sheet, 0, true, look);
    // A fresh sheet holds style 0 alone, so the added link style gets index 1.
    ASSERT_EQ(link, 1);
    // This reference points into the sheet's style list, so it is read before the later calls that
    // may add a style.
    const TextStyle& made = sheet.textStyles[1];
    EXPECT_TRUE(made.hyperlink);
    EXPECT_EQ(made.color, RGBColor(0, 0, 255));
    EXPECT_FALSE(made.bold);  // the link look decides every font style
    EXPECT_TRUE(made.italic && made.underline);
    EXPECT_EQ(made.hoverColor, clNone);
    EXPECT_FALSE(made.standard);
    EXPECT_EQ(LinkScanStyle(sheet, 0, true, look), 1);
    const int plain = LinkScanStyle(sheet, 1, false, look);
    EXPECT_FALSE(sheet.textStyle(plain).hyperlink);
    EXPECT_FALSE(sheet.textStyle(plain).italic);
    // Asking twice must return the same index, otherwise repeated scans would keep growing the
    // sheet.
    EXPECT_EQ(LinkScanStyle(sheet, 1, false, look), plain);
}

TEST(EditorLinkHints, ClickWordsAndTheTwoPartForm)
{
    struct Case {
        int mode;
        const char* word;
        bool plainRelease, doubleRelease;
    };
    // Modes 0, 2 and 7 share the Ctrl wording and launch on neither kind of release; 7 shows that
    // a number beyond the listed modes falls back to it.
    const Case cases[] = {{0, "Ctrl+LeftClick", false, false}, {1, "Left Click", true, false},
                          {2, "Ctrl+LeftClick", false, false}, {3, "Double Click", false, true},
                          {7, "Ctrl+LeftClick", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(LinkClickWord(c.mode), QLatin1String(c.word));
        EXPECT_EQ(ReleaseLaunchesLink(c.mode, false), c.plainRelease);
        EXPECT_EQ(ReleaseLaunchesLink(c.mode, true), c.doubleRelease);
    }
    const QString hint = LinkHint({}, QStringLiteral("http://a.example/"), 1, true, {});
    // The part before the bar is the tooltip and the part after it the status text, which
    // SplitHint separates again.
    EXPECT_EQ(hint, QStringLiteral(" Left Click to launch \r\nhttp://a.example/|Left Click to launch: http://a.example/"));
    const THintParts parts = SplitHint(hint);
    EXPECT_FALSE(parts.tooltip.contains(QLatin1Char('|')));
    EXPECT_EQ(parts.status, QStringLiteral("Left Click to launch: http://a.example/"));
    // With no target the tooltip uses general words and the status text ends after the colon.
    EXPECT_EQ(LinkHint({}, {}, 0, true, {}), QStringLiteral(" Ctrl+LeftClick to launch this hyperlink|Ctrl+LeftClick to launch: "));

    const auto names = [](int Id) { return Id == 42 ? QStringLiteral("Oslo trip") : QString(); };
    // The id is resolved to a name through the callback, and the part after # follows in brackets.
    EXPECT_TRUE(LinkHint({}, QStringLiteral("plennick://id.42#harbour"), 0, true, names)
                    .contains(QStringLiteral("\r\nOslo trip (harbour)|")));
    // A query after the id is not shown, and with the flag off the raw target is shown in place of
    // the name.
    EXPECT_TRUE(LinkHint({}, QStringLiteral("plennick://id.42&q=ferry"), 0, true, names).endsWith(QStringLiteral(": Oslo trip")));
    EXPECT_TRUE(LinkHint({}, QStringLiteral("plennick://id.42"), 0, false, names).endsWith(QStringLiteral(": plennick://id.42")));
    // An id that is not a number gives -1.
    EXPECT_EQ(NoteLinkFolderId(QStringLiteral("plennick://id.x1")), -1);
}

TEST(EditorHyperlinkRows, TextsIconsAndCopiesByKind)
{
    const auto names = [](int Id) { return Id == 7 ? QStringLiteral("Shopping") : QString(); };
    struct Case {
        const char* target;
        int kind;
        const char* text;
        int icon;
    };
    // Some schemes lose their prefix, telnet keeps it, and contact and urlbookmark shrink to the
    // scheme name. A note link shows the looked-up name, or nothing when its id cannot be read.
    // Kind 0 shows the target unchanged and has no icon, marked by -1.
    const Case cases[] = {
        {"http://www.example.com/", 1, "http://www.example.com/", 181},
        {"mailto:ann@example.org", 8, "ann@example.org", 182},
        {"ann@example.org", 8, "ann@example.org", 182},
        {"dialer://555-1234", 20, "555-1234", 357},
        {"telnet:host", 10, "telnet:host", 358},
        {"plennick://id.7#top", 100, "Shopping", 394},
        {"plennick://id.zz", 100, "", 394},
        {"contact://3/9", 101, "contact", 188},
        {"urlbookmark://1/2", 109, "urlbookmark", 240},
        {"resource://1/2", 0, "resource://1/2", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        const THyperlinkRow row{QString::fromLatin1(c.target), c.kind};
        EXPECT_EQ(HyperlinkRowText(row, names), QString::fromLatin1(c.text));
        EXPECT_EQ(HyperlinkRowIcon(c.kind), c.icon);
    }
    // Copied targets lose the same prefixes as the rows and are joined by CRLF.
    EXPECT_EQ(HyperlinkCopyText({QStringLiteral("dialer://555"), QStringLiteral("mailto:bo@example.org")}),
              QStringLiteral("555\r\nbo@example.org"));
    EXPECT_EQ(MailtoTarget(QStringLiteral("ann@example.org")), QStringLiteral("mailto:ann@example.org"));
    // An existing prefix is recognised whatever its case and left as typed.
    EXPECT_EQ(MailtoTarget(QStringLiteral("MAILTO:ann@example.org")), QStringLiteral("MAILTO:ann@example.org"));
    EXPECT_EQ(MailtoTarget(QStringLiteral("http://example.org/")), QStringLiteral("http://example.org/"));
}

TEST(EditorHyperlinkRows, NestedCellsAreListedInDocumentOrder)
{
    RichDocument document;
    TextStyle link = document.style.textStyles[0];
    link.hyperlink = true;
    const int linkStyle = document.style.addTextStyle(link);
    document.items.addParagraph(QStringLiteral("first"), linkStyle);
    RichItem table = RichItem::makeTable(1, 2);
    // The cell's initial content is cleared first, so that the link is the only item in it.
    table.table->cell(0, 0).items.clear();
    table.table->cell(0, 0).items.addParagraph(QStringLiteral("cell a"), linkStyle);
    RichItem inner = RichItem::makeTable(1, 1);
    inner.table->cell(0, 0).items.clear();
    inner.table->cell(0, 0).items.addParagraph(QStringLiteral("inner"), linkStyle);
    table.table->cell(0, 1).items.clear();
    // The inner table is filled before this move, since it must not be used through the old
    // variable afterwards.
    table.table->cell(0, 1).items.append(std::move(inner));
    document.items.append(std::move(table));
    RichItem tagged = RichItem::makeText(QStringLiteral("shown"), linkStyle);
    // A tag takes the place of the text as the target, so this row reads "last" and not "shown".
    // The untagged items fall back to their text.
    tagged.tag = QStringLiteral("last");
    document.items.append(std::move(tagged));
    document.items.addParagraph(QStringLiteral("plain"), 0);
    QStringList targets;
    for (const THyperlinkRow& row : CollectHyperlinks(document))
        targets << row.target;
    EXPECT_EQ(targets, (QStringList{"first", "cell a", "inner", "last"}));
}

TEST(EditorTableRules, WidthsPostfixesAndBackgrounds)
{
    // A percentage is stored as a negative number and a fixed width as a positive one, so 50
    // percent becomes -50. Zero has no sign and stays 0.
    EXPECT_EQ(StoredWidth(50, true), -50);
    EXPECT_EQ(StoredWidth(300, false), 300);
    EXPECT_EQ(StoredWidth(0, true), 0);
    EXPECT_TRUE(WidthPostfixAfterTyping(QStringLiteral("50%"), false));
    // "Auto" keeps the current percent setting, while a typed percent sign turns it on and a bare
    // number turns it off.
    EXPECT_TRUE(WidthPostfixAfterTyping(QStringLiteral("Auto"), true));
    EXPECT_FALSE(WidthPostfixAfterTyping(QStringLiteral("Auto"), false));
    EXPECT_FALSE(WidthPostfixAfterTyping(QStringLiteral("300"), true));

    RichTable table(2, 2);
    // Pairs are row, then column, so these are the two cells of the second column and cell (0, 0)
    // must stay untouched.
    const TCellList cells{{0, 1}, {1, 1}};
    ApplyTableProperty(table, cells, TTableProperty::CellWidth, 40, true);
    EXPECT_EQ(table.cell(0, 1).bestWidth, -40);
    EXPECT_EQ(table.cell(1, 1).bestWidth, -40);
    EXPECT_EQ(table.cell(0, 0).bestWidth, 0);
    Picture picture{QStringLiteral("png"), QByteArray("x")};
    ApplyBackImage(table, cells, BackImageTag::LoadCell, picture);
    EXPECT_EQ(table.cell(1, 1).backStyle, TableBackStyle::Tiled);
    ApplyBackImage(table, cells, BackImageTag::CellCentered);
    // Clearing one cell only leaves the two with different styles, which the reading below depends
    // on.
    ApplyBackImage(table, {{1, 1}}, BackImageTag::ClearCell);
    EXPECT_EQ(table.cell(1, 1).backStyle, TableBackStyle::ColorOnly);
    EXPECT_EQ(table.cell(1, 1).backPicture, picture);  // kept, shown as colour only
    EXPECT_EQ(table.cell(0, 1).backStyle, TableBackStyle::Centered);
    table.backStyle = TableBackStyle::Stretched;
    // The table's colour needs no cells. Setting it also takes the background from stretched to
    // colour only.
    ApplyTableProperty(table, {}, TTableProperty::TableColor, 0, false, RGBColor(1, 2, 3));
    EXPECT_EQ(table.backStyle, TableBackStyle::ColorOnly);

    const TTableToolValues shown = ReadTableTools(table, cells);
    // The stored -40 is split back into 40 and a percent flag.
    EXPECT_EQ(shown.cellWidth, 40);
    EXPECT_TRUE(shown.cellWidthPercent);
    EXPECT_EQ(shown.cellBackStyle, TableBackStyle::ColorOnly);  // the last cell wins
    EXPECT_EQ(ReadTableTools(table, {}).cellColor, TColor(0));
}

TEST(EditorColorBar, CellsAreHitInTheirFirstTwelvePixelsOnly)
{
    // 255 entries, first visible 10, a bar 100 pixels wide: cells at 0, 14,
    // 28, 42, 56 (the next would reach past 100 - 28).
    EXPECT_EQ(TColorBarGeometry::DrawnCount(10, 255, 100), 5);
    struct Case {
        int x, entry;
    };
    // Cells are 12 pixels wide and start every 14, so x = 25 is 11 pixels into the second cell and
    // hits entry 11, while 26 falls in the gap. At 70 a sixth cell would start, but only five are
    // drawn.
    const Case cases[] = {{0, 10}, {11, 10}, {12, -1}, {13, -1}, {14, 11}, {25, 11}, {26, -1},
                          {56, 14}, {67, 14}, {70, -1}, {95, -1}, {-1, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(TColorBarGeometry::HitEntry(c.x, 10, 255, 100), c.entry) << c.x;
    EXPECT_EQ(TColorBarGeometry::HitEntry(0, 254, 255, 100), 254);
    // Entry 254 is the last of 255, so nothing follows it even though the bar has room.
    EXPECT_EQ(TColorBarGeometry::HitEntry(14, 254, 255, 100), -1);
}

}  // namespace
