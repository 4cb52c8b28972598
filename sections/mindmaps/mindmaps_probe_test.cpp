// The window end to end through mindmaps_probe on a copy of the template:
// a folder and a map made, three blocks and two connectors saved twice and
// counted with ztsql, the same map after a reload, a removed block gone
// after a save and back after leaving without saving.
#include "sections/mindmaps/mindmaps_probe_support.h"

namespace {

TEST_F(MindMapsProbeTest, AMapDrawnSavedAndReloadedIsTheSameMap)
{
    const QStringList made = probe(QStringLiteral("add-folder Projects\n"
                                                  "add-map Garden\n"
                                                  "block 20 30 Soil loam and compost\n"
                                                  "block 260 30 Seeds\n"
                                                  "block 140 220 Harvest\n"
                                                  "connect 0 1\n"
                                                  "connect 1 2\n"
                                                  "save\n"
                                                  "move 2 150 240\n"
                                                  "save\n"));
    const int map = number(made, "map ");
    ASSERT_GT(map, 0);
    EXPECT_GT(number(made, "folder "), 0);
    const QStringList blocks = only(made, "block ");
    ASSERT_EQ(blocks.size(), 3) << made.join('\n').toStdString();
    EXPECT_EQ(only(made, "connector ").size(), 2);
    const std::string id = std::to_string(map);
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM MindMapRecs WHERE MindMapId = " + id + ";"), "n\n3\n");
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM CellLinks WHERE MindMapId = " + id + ";"), "n\n2\n");
    EXPECT_EQ(ztsql("SELECT FolderType FROM Folders WHERE id = " + id + ";"), "FolderType\n402\n");

    // The window opened again on the file shows the same map.
    const QStringList reloaded = probe(QStringLiteral("select %1\nreload\n").arg(map));
    EXPECT_EQ(only(reloaded, "block "), blocks);
    EXPECT_EQ(only(reloaded, "connector "), only(made, "connector "));
    EXPECT_TRUE(blocks[2].contains(QStringLiteral(" 150 240 ")));

    // Removed and saved: the row is gone. Removed and left unsaved: back.
    const QStringList dropped = probe(QStringLiteral("select %1\nremove 0\nleave nosave\nreload\n").arg(map));
    EXPECT_EQ(only(dropped, "block ").size(), 3);
    EXPECT_EQ(only(dropped, "message: ").size(), 1);
    const QStringList removed = probe(QStringLiteral("select %1\nremove 0\nsave\nreload\n").arg(map));
    EXPECT_EQ(only(removed, "block ").size(), 2);
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM MindMapRecs WHERE MindMapId = " + id + ";"), "n\n2\n");
    const QString firstRecord = blocks[0].section(QLatin1Char(' '), 1, 1);
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM MindMapRecs WHERE id = " + firstRecord.toStdString() + ";"), "n\n0\n");
}

TEST_F(MindMapsProbeTest, DeletingAMapTakesItsRows)
{
    const QStringList made = probe(QStringLiteral("add-map Doomed\nblock 10 10 One\nblock 200 10 Two\nconnect 0 1\n"
                                                  "save\ndelete-node\n"));
    const int map = number(made, "map ");
    const QStringList messages = only(made, "message: ");
    ASSERT_EQ(messages.size(), 1) << made.join('\n').toStdString();
    EXPECT_TRUE(messages[0].contains(QStringLiteral("Are you sure you want to delete this Zurezuvid?")));
    EXPECT_EQ(map, -1);
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM MindMapRecs;"), "n\n0\n");
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM CellLinks;"), "n\n0\n");
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM Folders WHERE FolderType = 402;"), "n\n0\n");
}

TEST_F(MindMapsProbeTest, NewBlocksWrittenAtOnceGoWhenTheChangeIsDropped)
{
    const int map = fourBlockMap();
    const std::string id = std::to_string(map);
    const QStringList pasted = probe(QStringLiteral("select %1\ncommand actPasteAsNewBlock\nrows\nreport\n"
                                                    "leave nosave\nreload\nrows\n").arg(map));
    // The title is there before the paste dialog opens; cancelling it keeps
    // the empty block and its row.
    const int dialog = int(pasted.indexOf(QStringLiteral("dialog-block: Note Block 00005")));
    ASSERT_GE(dialog, 0) << pasted.join('\n').toStdString();
    EXPECT_TRUE(pasted.value(dialog - 1).startsWith(QStringLiteral("dialog: ")));
    const QStringList rows = only(pasted, "rows ");
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0], QStringLiteral("rows 5"));
    const QStringList before = only(pasted.mid(0, int(pasted.indexOf(QRegularExpression("^message: .*")))), "block ");
    ASSERT_EQ(before.size(), 5);
    EXPECT_GT(before[4].section(QLatin1Char(' '), 1, 1).toInt(), 0);
    EXPECT_TRUE(before[4].endsWith(QStringLiteral(" Note Block 00005")));
    // "Do Not Save": the block and its row are gone.
    EXPECT_EQ(rows[1], QStringLiteral("rows 4"));
    EXPECT_EQ(only(pasted, "message: ").size(), 1);
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM MindMapRecs WHERE MindMapId = " + id + ";"), "n\n4\n");

    // "Add Note Block" writes its row at once too; a save keeps it.
    const QStringList added = probe(QStringLiteral("select %1\ncommand actAddNoteBlock\nrows\nsave\n"
                                                   "leave nosave\nreload\n").arg(map));
    EXPECT_EQ(only(added, "rows "), QStringList{QStringLiteral("rows 5")});
    EXPECT_EQ(only(added, "block ").size(), 5);
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM MindMapRecs WHERE MindMapId = " + id + ";"), "n\n5\n");
}

TEST_F(MindMapsProbeTest, ALinkedBlockDeletedBeforeAnySaveLeavesNothing)
{
    const int map = fourBlockMap();
    const QStringList lines =
        probe(QStringLiteral("select %1\npick 0 1\ncommand actAddLinkedNoteBlock\nrows\nreport\ndump-panel\n"
                             "pick 4\ncommand actDeleteBlock\nreport\nsave\n").arg(map));
    EXPECT_EQ(only(lines, "rows "), QStringList{QStringLiteral("rows 4")});
    const QStringList removed = only(lines, "removed ");
    ASSERT_GE(removed.size(), 2);
    EXPECT_EQ(removed[1], QStringLiteral("removed 0"));
    // Focused, but its values are not shown: the page keeps block 1's.
    EXPECT_EQ(only(lines, "focused-block ").first(), QStringLiteral("focused-block 5"));
    EXPECT_EQ(shown(lines, QStringLiteral("velmEdit1")), QStringLiteral("Two enabled"));
    EXPECT_TRUE(only(lines, "message: ").value(0).startsWith(QStringLiteral("message: Are you sure you want to delete the "
                                                                            "selected Note Blocks?")));
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM MindMapRecs WHERE MindMapId = " + std::to_string(map) + ";"),
              "n\n4\n");
    // The connectors to the deleted block stay and are stored.
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM CellLinks WHERE LinkToId = 5;"), "n\n2\n");
}

TEST_F(MindMapsProbeTest, TheEditorsAltArrowKeys)
{
    const int map = fourBlockMap();
    // Block 0 sits at (20, 30); the page margins are 10.
    const QStringList lines = probe(QStringLiteral("select %1\npick 0\ncommand actLockCellMove\n"
                                                   "key alt right\nreport\n"
                                                   "move 0 24 14\nsave\nkey alt up\nreport\n"
                                                   "key alt ctrl up\nreport\n"
                                                   "key alt ctrl left\nkey right\nreport\nsave\n").arg(map));
    const QStringList blocks = only(lines, "block 1 1 ");
    ASSERT_EQ(blocks.size(), 5) << lines.join('\n').toStdString();
    EXPECT_EQ(blocks[0], QStringLiteral("block 1 1 24 30 100 75 One"));
    EXPECT_EQ(blocks[1], QStringLiteral("block 1 1 24 14 100 75 One"));
    EXPECT_EQ(blocks[2], QStringLiteral("block 1 1 24 14 100 75 One"));
    EXPECT_EQ(blocks[3], QStringLiteral("block 1 1 24 14 96 75 One"));
    const QStringList changed = only(lines, "changed ");
    EXPECT_EQ(changed[0], QStringLiteral("changed 1"));
    // Alt+Up on a block 4 pixels below the margin does nothing, nor does
    // Alt+Ctrl+Up (the same test when sizing).
    EXPECT_EQ(changed[1], QStringLiteral("changed 0"));
    EXPECT_EQ(changed[2], QStringLiteral("changed 0"));
    // The lock is on; an arrow without Alt is the editor's.
    EXPECT_EQ(only(lines, "can-move ").first(), QStringLiteral("can-move 0"));
    EXPECT_EQ(blocks[4], blocks[3]);
    EXPECT_EQ(column(map, "`Left`, `Top`, Width", "InternalId = 1"), "Left\tTop\tWidth\n24\t14\t96\n");
}

TEST_F(MindMapsProbeTest, ThePagesSetTheSelectedBlocks)
{
    const int map = fourBlockMap();
    const QStringList lines = probe(QStringLiteral(
        "select %1\n"
        "pick 0\npanel seCellBorderWidth 5\npanel smCellBorderOffset 3\n"
        "pick 1\npanel seCellBorderWidth 7\n"
        "pick 0 1 2\npanel smBorderStyle Diamond\ndump-panel\nreport\n"
        "panel smBorderStyle Triangle (Left)\ndump-panel\n"
        "pick 3\npanel seCellBorderWidth 0\npanel seCellBorderWidth 255\nreport\n"
        "panel seCellBorderWidth 254\nreport\n"
        "panel seCellWidth 20\npanel seCellWidth 4000\nreport\npanel seCellWidth 21\nreport\n"
        "panel seCellWidth 3999\nreport\npanel seCellWidth 150\n"
        "answer color #102030\npick 0 1\npanel smCellBorderColor click\npanel cpTitleTextColor click\n"
        "answer font cancel\nanswer icon cancel\n"
        "pick 2\nclick 2 ctrl\nreport\n"
        "panel smCellBorderColor click\npanel cbTitleFont click\npanel cpTitleBackColor click\n"
        "panel smIconImage Change Icon...\npanel cbShadowVisible Change Shadow Color\npanel cbShadowVisible click\n"
        "report\nsave\n").arg(map));
    const std::string all = lines.join('\n').toStdString();
    // "Diamond" on three blocks: each shows a border of style 11 with its own
    // width and offset; "Triangle (Left)" stores 13 and keeps the caption.
    const QStringList looks = only(lines, "look ");
    ASSERT_GE(looks.size(), 8) << all;
    EXPECT_EQ(looks[0], QStringLiteral("look 1 00030B05 1 0 10 128 FF000000 FFFFFF00 FF000000"));
    EXPECT_EQ(looks[1], QStringLiteral("look 2 00000B07 1 0 10 128 FF000000 FFFFFF00 FF000000"));
    EXPECT_EQ(looks[2], QStringLiteral("look 3 00000B02 1 0 10 128 FF000000 FFFFFF00 FF000000"));
    const QStringList styles = only(lines, "panel smBorderStyle ");
    ASSERT_EQ(styles.size(), 2);
    EXPECT_EQ(styles[0], QStringLiteral("panel smBorderStyle 11 Diamond enabled"));
    EXPECT_EQ(styles[1], QStringLiteral("panel smBorderStyle 13 Diamond enabled"));
    // 0 and 255 leave the width, 254 is taken.
    const QStringList fourth = only(lines, "look 4 ");
    ASSERT_GE(fourth.size(), 5) << all;
    EXPECT_EQ(fourth[1].section(' ', 2, 2), QStringLiteral("00000002"));
    EXPECT_EQ(fourth[2].section(' ', 2, 2), QStringLiteral("000000FE"));
    // Widths 20 and 4000 refused, 21 and 3999 taken.
    const QStringList widths = only(lines, "block 4 4 ");
    ASSERT_GE(widths.size(), 6) << all;
    EXPECT_EQ(widths[3].section(' ', 5, 5), QStringLiteral("100"));
    EXPECT_EQ(widths[4].section(' ', 5, 5), QStringLiteral("21"));
    EXPECT_EQ(widths[5].section(' ', 5, 5), QStringLiteral("3999"));
    // The colour dialog's colour is stored as opaque ARGB on both blocks.
    EXPECT_EQ(only(lines, "dialog: ").mid(0, 2), (QStringList{"dialog: color", "dialog: color"}));
    EXPECT_EQ(looks[looks.size() - 4].section(' ', 7, 9), QStringLiteral("FF102030 FFFFFF00 FF102030"));
    EXPECT_EQ(looks[looks.size() - 3].section(' ', 7, 9), QStringLiteral("FF102030 FFFFFF00 FF102030"));
    // Focused but unselected: no dialog opens and nothing changes.
    EXPECT_EQ(only(lines, "dialog: ").size(), 2) << all;
    EXPECT_EQ(only(lines, "selected ").last(), QStringLiteral("selected 0"));
    EXPECT_EQ(only(lines, "look 3 ").last().section(' ', 4, 4), QStringLiteral("0"));
    // What the pages set was saved.
    EXPECT_EQ(column(map, "BorderWidth, BorderColor", "InternalId = 1"),
              "BorderWidth\tBorderColor\n" + std::to_string(0x00030D05) + "\t" + std::to_string(int32_t(0xFF102030u)) +
                  "\n");
    EXPECT_EQ(column(map, "BorderWidth, Width", "InternalId = 4"),
              "BorderWidth\tWidth\n" + std::to_string(0xFE) + "\t150\n");
}

TEST_F(MindMapsProbeTest, TheLinePageAndTheConnectorCommands)
{
    const int map = fourBlockMap();
    const QStringList lines = probe(QStringLiteral(
        "select %1\nconnect 0 1\nconnect 2 3\nfocus-connector 0 0\n"
        "panel rbLine click\nreport\npanel rbCurve click\nreport\npanel rbSwoosh click\nreport\n"
        "panel rbDart click\nreport\npanel rbRounded click\nreport\npanel rbCurve click\n"
        "panel smiStartAnchorPos Always connect to Bottom of cell\npanel smiEndAnchorPos Always connect to Left of cell\n"
        "panel smiStartArrowType Square\npanel seStartArrowheadSize 0\npanel seEndTailSize 9\nreport\n"
        "command actSetConnectorAsDefault\npick 0 1 3\ncommand actConnectBlock\nclick 3\nreport\n"
        "panel smiStartAnchorPos Automatic\nreport\nfocus-connector 0 0\ncommand actApplyConnectorStyleToAll\n"
        "report\nsave\nreload\n").arg(map));
    const std::string all = lines.join('\n').toStdString();
    QStringList types;
    for (const QString& line : only(lines, "style 0 2 ").mid(0, 5))
        types << line.section(' ', 5, 5);
    EXPECT_EQ(types, (QStringList{"0", "2", "3", "4", "5"})) << all;
    // Curve, start fixed to the bottom, end to the left, a square start
    // head; a size of 0 is refused.
    EXPECT_EQ(only(lines, "style 0 2 ").value(5), QStringLiteral("style 0 2 0 FF0000FF 2 1 1 1 2 10 5 3 10 9 1"));
    // Connecting mode: blocks 0 and 1 get a connector to block 3 in the
    // default style (the one set above, fixed sides included); the last one
    // is focused.
    EXPECT_TRUE(lines.contains(QStringLiteral("style 0 4 0 FF0000FF 2 1 1 1 2 10 5 3 10 9 1"))) << all;
    EXPECT_TRUE(lines.contains(QStringLiteral("style 1 4 0 FF0000FF 2 1 1 1 2 10 5 3 10 9 1"))) << all;
    EXPECT_TRUE(lines.contains(QStringLiteral("focused-connector 1 4"))) << all;
    // "Automatic" clears the fixed side of the focused connector.
    EXPECT_TRUE(lines.contains(QStringLiteral("style 1 4 0 FF0000FF 2 0 1 1 2 10 5 3 10 9 1"))) << all;
    // The style copied to all keeps every target and link type, and is kept
    // by the save.
    const QStringList last = only(lines, "style ").mid(only(lines, "style ").size() - 4);
    EXPECT_EQ(last, (QStringList{"style 0 2 0 FF0000FF 2 1 1 1 2 10 5 3 10 9 1",
                                 "style 0 4 0 FF0000FF 2 1 1 1 2 10 5 3 10 9 1",
                                 "style 1 4 0 FF0000FF 2 1 1 1 2 10 5 3 10 9 1",
                                 "style 2 4 0 FF0000FF 2 1 1 1 2 10 5 3 10 9 1"}))
        << all;
    EXPECT_EQ(ztsql("SELECT COUNT(*) AS n FROM CellLinks WHERE MindMapId = " + std::to_string(map) +
                    " AND ConnectorType = 2 AND StaticFromPos = TRUE AND iToPos = 2;"),
              "n\n4\n");
}

}  // namespace
