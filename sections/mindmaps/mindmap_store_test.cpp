// The storage of one map through the window's store: ids, connectors,
// descriptions, flags, a missing properties row, colours and packed fields.
#include "sections/mindmaps/mindmaps_test_support.h"

#include "platform/richtext/embeddednote/embedded_note.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/xml/rich_xml.h"
#include "sections/mindmaps/mindmap_descriptions.h"

#include <QSignalSpy>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// Drives one map through the mind maps window into the database and back, and compares what the
// canvas, the store and the table rows hold. SetUp opens the window on a fresh map, a test builds
// or changes blocks on the canvas, and saveAndReload sends them through the store. A load empties
// the canvas first, so block pointers and references taken before it are dead afterwards; the
// tests keep a CellID or go through canvas() again. Several tests also edit rows directly in the
// module's tables, to give the next load or save a database the window did not write itself.
class MindMapStoreTest : public MindMapsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first, because the folder, the window and the module used below
        // are set up by it. The folder's name matters later: a properties row made by a save must
        // carry "Plans".
        MindMapsTest::SetUp();
        map_ = folder(topFolder(), QStringLiteral("Plans"), 402);
        open();
        select(map_);
        // A fatal check: with another map open, every later count by map_ would look at the wrong
        // rows.
        ASSERT_EQ(window_->OpenMapId(), map_);
    }
    // Saved, then the map shown again from the database.
    void saveAndReload()
    {
        // ASSERT_TRUE leaves only this helper, not the test that called it. After a failed save
        // the canvas is therefore still the old one, and the caller's own check of the cell count
        // is what stops it from indexing blocks that are not there.
        ASSERT_TRUE(window_->SaveMindMap());
        // Showing the node that already has the focus runs the load again, so what the test reads
        // next comes from the rows and not from the blocks it built.
        window_->ShowNavigatorNode(window_->vstMindscapeTree->FocusedNode()->Data());
    }
    TMindscape& canvas() { return *window_->mm; }
    QString storedDescription(const QString& CellID)
    {
        // Locate moves the table to the block's row, and the memo below is read from that
        // position. It is EXPECT and not ASSERT because a fatal assertion cannot be used in a
        // function that returns a value.
        EXPECT_TRUE(module_->MindMapRecs->Locate("CellID", TVariant::FromWideString(CellID.toStdU16String())));
        return module_->MindMapRecs->GetWideMemo("DescriptionText");
    }
    int map_ = 0;
};

// The ids have gaps on purpose. With 1, 2, 4 and 7 stored, the next block must get 8: filling the
// gap would give 3 and counting the blocks would give 5, which would sooner or later meet a stored
// id and make connectors ambiguous.
TEST_F(MindMapStoreTest, StoredInternalIdsPushNewBlocksPastTheHighest)
{
    for (int id : {1, 2, 4, 7})
        block(10 * id, 20, QStringLiteral("B%1").arg(id))->InternalId = id;
    saveAndReload();
    ASSERT_EQ(canvas().Cells.size(), 4u);
    std::vector<int> loaded;
    for (const auto& cell : canvas().Cells)
        loaded.push_back(cell->InternalId);
    // Compared without sorting, so this also holds the blocks to the order in which they were
    // added.
    EXPECT_EQ(loaded, (std::vector<int>{1, 2, 4, 7}));
    EXPECT_EQ(canvas().AddNoteBlock(0, 0)->InternalId, 8);
}

// Connectors name their target by InternalId, so one can point at a block that does not exist.
// Such a connector has to survive the save and the load with its number unchanged, beside an
// ordinary one whose fields are all set to telling values.
TEST_F(MindMapStoreTest, ConnectorsKeepTheirFieldsAndATargetThatIsGone)
{
    TmmObjectBase* a = block(10, 10, QStringLiteral("A"));
    TmmObjectBase* b = block(200, 10, QStringLiteral("B"));
    TmmConnector* real = a->AddConnector(b->InternalId);
    real->ConnectorType = 3;
    real->LineColor = 0x80FF0000u;
    real->StaticToPos = true;
    real->iToPos = 2;
    real->FromArrowHeadType = 3;
    // No block here has the id 4711; only the number is there to be stored.
    a->AddConnector(4711)->ConnectorType = 4;
    saveAndReload();
    ASSERT_EQ(canvas().Cells.size(), 2u);
    const auto& connectors = canvas().Cells[0]->Connectors;
    ASSERT_EQ(connectors.size(), 2u);
    // The target is compared with the loaded block's id, since b went away with the old canvas
    // contents.
    EXPECT_EQ(connectors[0]->LinkToId, canvas().Cells[1]->InternalId);
    EXPECT_EQ(connectors[0]->ConnectorType, 3);
    EXPECT_EQ(connectors[0]->LineColor, 0x80FF0000u);
    EXPECT_TRUE(connectors[0]->StaticToPos);
    EXPECT_EQ(connectors[0]->iToPos, 2);
    EXPECT_EQ(connectors[0]->FromArrowHeadType, 3);
    EXPECT_EQ(connectors[1]->LinkToId, 4711);
    // A second round starts from connectors that were loaded rather than made by hand. The row
    // count must stay 2: 4 would mean the old rows were left beside new ones, 1 that the connector
    // without a target was dropped.
    saveAndReload();
    EXPECT_EQ(links(map_), 2);
    EXPECT_EQ(canvas().Cells[0]->Connectors[1]->LinkToId, 4711);
}

TEST_F(MindMapStoreTest, AValidXmlDescriptionRoundTripsByteForByte)
{
    TmmObjectBase* cell = block(10, 10, QStringLiteral("Rich"));
    // Editor() makes the editor when there is none, so this block takes its description through an
    // editor that already exists.
    ASSERT_NE(cell->Editor(), nullptr);
    RichDocument document;
    appendPlainText(document.items, QStringLiteral("First line\nSecond line \u00e9\u20ac"));
    TextStyle bold = document.style.textStyles[0];
    bold.bold = true;
    // appendPlainText made one item per line, so item 1 is the second line. Giving it a style of
    // its own makes the XML carry more than plain text, and a round trip that kept only the words
    // would fail.
    document.items[1].styleNo = document.style.addTextStyle(bold);
    const QByteArray xml = saveRichXml(document);
    ASSERT_TRUE(xml.startsWith("<?xml"));
    // The XML is bytes while a description is a QString; WidenBytes carries it over, and
    // NarrowText turns the stored text back into bytes for the comparisons below.
    LoadDescription(*cell, WidenBytes(xml));
    // Copied before the reload, which destroys the block.
    const QString id = cell->CellID;
    saveAndReload();
    EXPECT_EQ(NarrowText(storedDescription(id)), xml);
    ASSERT_EQ(canvas().Cells.size(), 1u);
    EXPECT_EQ(plainText(canvas().Cells[0]->Editor()->document()), plainText(document));
    saveAndReload();
    EXPECT_EQ(NarrowText(storedDescription(id)), xml);
}

// A block keeps its description without an editor until one is asked for:
// what it saves, and the editor made afterwards (document, colour), are
// what a block whose editor was made first gives, byte for byte.
TEST_F(MindMapStoreTest, ABlockWithoutItsEditorYetSavesWhatItsEditorWould)
{
    RichDocument rich;
    appendPlainText(rich.items, QStringLiteral("Rich \u00e9\u20ac\nsecond"));
    TextStyle bold = rich.style.textStyles[0];
    bold.bold = true;
    rich.items[0].styleNo = rich.style.addTextStyle(bold);
    const QString xml = WidenBytes(saveRichXml(rich));
    QImage picture(12, 9, QImage::Format_ARGB32);
    picture.fill(qRgb(200, 30, 40));
    struct Case {
        const char* what;
        std::function<void(TmmObjectBase&)> load;
    };
    // Each load runs on two blocks, one whose editor was made beforehand and one without, so both
    // get the same fields and texts and any difference comes from the moment the editor was made.
    const Case cases[] = {
        {"nothing loaded", [](TmmObjectBase&) {}},
        {"XML", [&](TmmObjectBase& Cell) { LoadDescription(Cell, xml); }},
        {"XML that is none", [](TmmObjectBase& Cell) { LoadDescription(Cell, QStringLiteral("<?xml no")); }},
        {"plain text with the block's look", [&](TmmObjectBase& Cell) {
             // The look is set before the text is loaded, in the same order on both blocks, so
             // that the colour, font and picture are there for the plain text to take up.
             Cell.BodyBackground = 0xFF336699u;
             Cell.DescriptionFont.Style = 3;
             Cell.BackImage = picture;
             Cell.BackImageStyle = 1;
             LoadPlainDescription(Cell, QStringLiteral("two\nlines"));
         }},
        {"empty plain text", [](TmmObjectBase& Cell) { LoadPlainDescription(Cell, QString()); }},
        {"XML after plain text", [&](TmmObjectBase& Cell) {
             // Two loads in a row: the XML has to replace the plain text that is still waiting for
             // an editor, not be added to it or lose to it.
             LoadPlainDescription(Cell, QStringLiteral("first"));
             LoadDescription(Cell, xml);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TmmObjectBase* made = block(10, 10, QStringLiteral("Made"));
        TmmObjectBase* later = block(200, 10, QStringLiteral("Later"));
        ASSERT_NE(made->Editor(), nullptr);
        // MadeEditor() only reports an editor and gives null when there is none; calling Editor()
        // here would make one and defeat the case.
        ASSERT_EQ(later->MadeEditor(), nullptr);
        c.load(*made);
        c.load(*later);
        // Loading a description must not bring the editor into being either.
        EXPECT_EQ(later->MadeEditor(), nullptr);
        EXPECT_EQ(SaveDescription(*later).toStdString(), SaveDescription(*made).toStdString());
        EXPECT_EQ(later->EditorColor(), made->EditorColor());
        // From here on the second block has its editor too. The saved text is compared again,
        // because making the editor must not change what the block would store.
        ASSERT_NE(later->Editor(), nullptr);
        EXPECT_EQ(SaveDescription(*later).toStdString(), SaveDescription(*made).toStdString());
        EXPECT_EQ(later->Editor()->color(), made->Editor()->color());
        EXPECT_EQ(plainText(later->Editor()->document()), plainText(made->Editor()->document()));
        EXPECT_EQ(later->Editor()->parentWidget(), made->Editor()->parentWidget());
        // An editor made on request stays hidden; asking for one must not put a widget on the
        // screen.
        EXPECT_FALSE(later->Editor()->isVisible());
        // Both blocks go, so the next case starts without them.
        window_->Store().RemoveCell(canvas(), later);
        window_->Store().RemoveCell(canvas(), made);
    }
}

// A loaded map makes no editors; showing it makes those of the blocks in
// view, and a made editor reports its changes to the window.
TEST_F(MindMapStoreTest, ALoadedMapMakesTheEditorsOfTheBlocksShown)
{
    // Four columns 150 apart and ten rows 400 apart: block 0 lies at 0, 0 and block 39 at 450,
    // 3600. The grid is far taller than a usual view, which is what leaves some blocks without an
    // editor when the canvas paints.
    for (int n = 0; n < 40; ++n) {
        TmmObjectBase* cell = block((n % 4) * 150, (n / 4) * 400, QStringLiteral("Block %1").arg(n));
        LoadPlainDescription(*cell, QStringLiteral("Notes of %1").arg(n));
    }
    saveAndReload();
    ASSERT_EQ(canvas().Cells.size(), 40u);
    for (const auto& cell : canvas().Cells)
        EXPECT_EQ(cell->MadeEditor(), nullptr);
    // Painting is what asks for the editors; processEvents then lets anything queued by it run
    // before they are counted.
    canvas().repaint();
    QApplication::processEvents();
    int made = 0;
    for (const auto& cell : canvas().Cells)
        made += cell->MadeEditor() != nullptr ? 1 : 0;
    // How many are made depends on the size of the view, so only the bounds are checked: some, but
    // not all 40.
    EXPECT_GT(made, 0);
    EXPECT_LT(made, 40);
    TmmObjectBase& first = *canvas().Cells[0];
    EXPECT_EQ(plainText(first.Editor()->document()), QStringLiteral("Notes of 0"));
    // Clears the pending mark, so that the mark seen after the typing can only come from the
    // editor's own change.
    window_->SaveMindMap();
    EXPECT_FALSE(window_->ChangePending());
    first.Editor()->insertText(QStringLiteral("more "));
    EXPECT_TRUE(window_->ChangePending());
}

// The rows of the map as text, column by column: the blocks by id, the
// connectors (whose ids a rewrite renews) by their columns.
struct TStoredMap {
    std::vector<QStringList> Blocks, Links;
    friend bool operator==(const TStoredMap&, const TStoredMap&) = default;
};

// Reads through a query of its own, past the store and the canvas, and turns each field into
// "name=value", so a difference names its column. WithId false leaves the id column out.
std::vector<QStringList> storedRows(TVelmDB& Db, const std::string& Sql, bool WithId)
{
    TVelmDBQuery query(&Db);
    query.GetSQL()->SetText(Sql);
    query.Open();
    std::vector<QStringList> rows;
    for (query.First(); !query.GetEof(); query.Next()) {
        QStringList row;
        for (int n = 0; n < query.GetFieldCount(); ++n)
            if (WithId || query.GetFieldName(n) != "id")
                row << QString::fromStdString(query.GetFieldName(n)) + QLatin1Char('=') + query.GetFieldText(n);
        rows.push_back(row);
    }
    query.Close();
    // The query gives no order, so the rows are sorted; two saves that leave the same rows in
    // another order then compare equal.
    std::sort(rows.begin(), rows.end());
    return rows;
}

// The rows one a line, for a short report of a difference.
std::string joined(const std::vector<QStringList>& Rows)
{
    QStringList lines;
    for (const QStringList& row : Rows)
        lines << row.join(QLatin1Char(' '));
    return lines.join(QLatin1Char('\n')).toStdString();
}

// A save that leaves what the rows hold already stores, row for row and
// byte for byte, what a save writing every row and description again
// stores; and the map loaded again is the map saved. Each kind of change
// is made on one block among unchanged ones of a loaded map.
TEST_F(MindMapStoreTest, ASaveWritingOnlyWhatChangedStoresWhatAWholeSaveStores)
{
    const int red = flagMarker(QStringLiteral("Red"), qRgb(220, 30, 30));
    struct Case {
        const char* what;
        std::function<void(TMindscape& Canvas, TmmObjectBase& Cell)> change;
    };
    // One bold item, so the descriptions are styled XML and a save that flattened them would show.
    const auto xmlOf = [](const QString& Text) {
        RichDocument document;
        appendPlainText(document.items, Text);
        TextStyle bold = document.style.textStyles[0];
        bold.bold = true;
        document.items[0].styleNo = document.style.addTextStyle(bold);
        return WidenBytes(saveRichXml(document));
    };
    const Case cases[] = {
        {"nothing", [](TMindscape&, TmmObjectBase&) {}},
        {"moved", [](TMindscape&, TmmObjectBase& Cell) { Cell.Left += 7; }},
        {"sized", [](TMindscape&, TmmObjectBase& Cell) { Cell.Height += 5; }},
        {"title", [](TMindscape&, TmmObjectBase& Cell) { Cell.TitleText += QStringLiteral(" more"); }},
        {"comments", [](TMindscape&, TmmObjectBase& Cell) { Cell.CommentsText = QStringLiteral("said"); }},
        {"body colour", [](TMindscape&, TmmObjectBase& Cell) { Cell.BodyBackground = 0xFF203040u; }},
        {"font style", [](TMindscape&, TmmObjectBase& Cell) { Cell.TitleFont.Style = 1 | 4; }},
        {"font charset", [](TMindscape&, TmmObjectBase& Cell) { Cell.DescriptionFont.Charset = 204; }},
        {"border", [](TMindscape&, TmmObjectBase& Cell) { Cell.BorderWidth = 0x00010203u; }},
        {"shadow", [](TMindscape&, TmmObjectBase& Cell) { Cell.ShadowVisible = !Cell.ShadowVisible; }},
        {"flag", [&](TMindscape&, TmmObjectBase& Cell) { window_->Store().SetFlagId(Cell, red); }},
        {"description typed", [](TMindscape&, TmmObjectBase& Cell) { Cell.Editor()->insertText(QStringLiteral("typed ")); }},
        {"description loaded", [&](TMindscape&, TmmObjectBase& Cell) { LoadDescription(Cell, xmlOf(QStringLiteral("new"))); }},
        {"editor colour unread", [](TMindscape&, TmmObjectBase& Cell) { Cell.SetEditorColor(0xFF112233u); }},
        {"description read only", [](TMindscape&, TmmObjectBase& Cell) { ASSERT_NE(Cell.Description(), nullptr); }},
        {"connector changed", [](TMindscape&, TmmObjectBase& Cell) { Cell.Connectors[0]->LineColor = 0xFF00FF00u; }},
        {"connector added", [](TMindscape& Canvas, TmmObjectBase& Cell) { Cell.AddConnector(Canvas.Cells[0]->InternalId); }},
        {"connector removed", [](TMindscape&, TmmObjectBase& Cell) { Cell.DeleteConnector(Cell.Connectors[0].get()); }},
        {"block removed", [&](TMindscape& Canvas, TmmObjectBase& Cell) { window_->Store().RemoveCell(Canvas, &Cell); }},
        {"block added", [&](TMindscape&, TmmObjectBase&) { block(900, 900, QStringLiteral("New")); }},
        {"row deleted behind the window", [&](TMindscape&, TmmObjectBase& Cell) {
             // The store still believes it knows this row, and the block itself has not changed.
             // The save has to notice that the row is gone and write it again, or the block would
             // be lost.
             ASSERT_TRUE(module_->MindMapRecs->LocateAndDelete(
                 "CellID", TVariant::FromWideString(Cell.CellID.toStdU16String())));
         }},
        {"connector rows deleted behind the window", [&](TMindscape&, TmmObjectBase&) {
             // The same for connectors: the canvas still holds what the store last wrote, so
             // comparing those two alone would leave the table empty.
             TVelmDBQuery query(module_->Zentv.get());
             query.GetSQL()->SetText("DELETE FROM CellLinks WHERE MindMapId = :MapId");
             query.ParamByName("MapId").SetAsInteger(map_);
             query.ExecSQL();
         }},
    };
    const auto stored = [&] {
        TVelmDB& db = *module_->Zentv;
        const std::string where = " WHERE MindMapId = " + std::to_string(map_);
        // Block rows keep their ids in the comparison, since a save must update them in place;
        // connector rows are compared without.
        return TStoredMap{storedRows(db, "SELECT * FROM MindMapRecs" + where, true),
                          storedRows(db, "SELECT * FROM CellLinks" + where, false)};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Takes the previous case's blocks off the canvas. RemoveCell remembers their rows, and
        // the save further down deletes them, so each case starts with exactly six blocks.
        while (!canvas().Cells.empty())
            window_->Store().RemoveCell(canvas(), canvas().Cells.back().get());
        for (int n = 0; n < 6; ++n) {
            TmmObjectBase* cell = block(10 + 150 * n, 10 + 40 * n, QStringLiteral("Block %1").arg(n));
            LoadDescription(*cell, xmlOf(QStringLiteral("Notes of %1\nsecond line").arg(n)));
            cell->CommentsText = QStringLiteral("comment %1").arg(n);
        }
        // The connectors form a ring: block 3 points to 4, and block 5 to (5 + 1) % 6 = 0. Every
        // block so has one connector, which the cases that use Connectors[0] need.
        for (int n = 0; n < 6; ++n)
            canvas().Cells[size_t(n)]->AddConnector(canvas().Cells[size_t((n + 1) % 6)]->InternalId);
        // The load teaches the store what the rows hold; without it the next save would have less
        // to leave out.
        saveAndReload();
        ASSERT_EQ(canvas().Cells.size(), 6u);
        c.change(canvas(), *canvas().Cells[3]);
        // Set by hand, as a case may change a field directly or change nothing at all.
        window_->MarkChanged();
        ASSERT_TRUE(window_->SaveMindMap());
        const TStoredMap written = stored();
        std::vector<QString> descriptions;
        // Taken before anything is forgotten, so they are the texts as the first save left them.
        for (const auto& cell : canvas().Cells)
            descriptions.push_back(SaveDescription(*cell));
        // With nothing known about the rows, the next save writes the same canvas in full. Its
        // rows are the measure for those of the sparing save before it.
        window_->Store().ForgetStoredRows(canvas());
        window_->MarkChanged();
        ASSERT_TRUE(window_->SaveMindMap());
        const TStoredMap whole = stored();
        EXPECT_EQ(joined(written.Blocks), joined(whole.Blocks));
        EXPECT_EQ(joined(written.Links), joined(whole.Links));
        // The order of the blocks is not stored; each comes back by its id.
        std::map<QString, std::pair<QString, QString>> saved;
        // Title and description are paired by position, which works because neither save reorders
        // the canvas; the CellID then serves as the key after the reload.
        for (size_t n = 0; n < canvas().Cells.size(); ++n)
            saved[canvas().Cells[n]->CellID] = {canvas().Cells[n]->TitleText, descriptions[n]};
        window_->ShowNavigatorNode(window_->vstMindscapeTree->FocusedNode()->Data());
        ASSERT_EQ(canvas().Cells.size(), saved.size());
        for (const auto& cell : canvas().Cells) {
            // Must come before the lookups below, as operator[] on a map would add an empty entry
            // for an unknown id.
            ASSERT_TRUE(saved.count(cell->CellID));
            EXPECT_EQ(cell->TitleText, saved[cell->CellID].first);
            // Compared as a plain bool, so a failure prints the block's title instead of two long
            // XML texts.
            EXPECT_TRUE(SaveDescription(*cell) == saved[cell->CellID].second) << cell->TitleText.toStdString();
        }
    }
}

// The first text begins like XML but does not parse, the second makes no such claim. Both have to
// appear in the editor word for word, and the next save turns them into XML that reads back to the
// same words.
TEST_F(MindMapStoreTest, DescriptionsThatAreNoXmlShowTheirTextAndComeBackAsXml)
{
    struct Case {
        const char* stored;
        const char* shown;
    } cases[] = {
        {"<?xml but not a document", "<?xml but not a document"},
        {"plain words\nand a second line", "plain words\nand a second line"},
    };
    for (const Case& c : cases) {
        TmmObjectBase* cell = block(10, 10, QStringLiteral("Text"));
        // Gives the block a row, whose description is then overwritten directly in the table.
        ASSERT_TRUE(window_->SaveMindMap());
        ASSERT_TRUE(module_->MindMapRecs->Locate("CellID", TVariant::FromWideString(cell->CellID.toStdU16String())));
        module_->MindMapRecs->Edit();
        module_->MindMapRecs->SetWideMemo("DescriptionText", QString::fromUtf8(c.stored));
        module_->MindMapRecs->Post();
        const QString id = cell->CellID;
        window_->ShowNavigatorNode(window_->vstMindscapeTree->FocusedNode()->Data());
        ASSERT_EQ(canvas().Cells.size(), 1u) << c.stored;
        // Line ends are brought to one form first, since only the words and the line breaks count
        // here.
        EXPECT_EQ(plainText(canvas().Cells[0]->Editor()->document()).replace("\r\n", "\n"), QString::fromUtf8(c.shown))
            << c.stored;
        window_->MarkChanged();
        ASSERT_TRUE(window_->SaveMindMap());
        const QString saved = storedDescription(id);
        EXPECT_TRUE(saved.startsWith(QLatin1String("<?xml"))) << c.stored;
        RichDocument read;
        ASSERT_TRUE(loadRichXml(NarrowText(saved), read)) << c.stored;
        EXPECT_EQ(plainText(read).replace("\r\n", "\n"), QString::fromUtf8(c.shown)) << c.stored;
        // Removed and saved at the end of each case, because the next one expects to find a single
        // block after its load.
        window_->Store().RemoveCell(canvas(), canvas().Cells[0].get());
        ASSERT_TRUE(window_->SaveMindMap());
    }
}

TEST_F(MindMapStoreTest, AFlagSetOnABlockIsTheSameFlagAfterSaveAndReload)
{
    const int red = flagMarker(QStringLiteral("Red"), qRgb(220, 30, 30));
    const int blue = flagMarker(QStringLiteral("Blue"), qRgb(30, 30, 220));
    TmmObjectBase* a = block(10, 10, QStringLiteral("A"));
    TmmObjectBase* b = block(200, 10, QStringLiteral("B"));
    block(400, 10, QStringLiteral("C"));
    window_->Store().SetFlagId(*a, blue);
    window_->Store().SetFlagId(*b, red);
    // The picture's index is kept as a number, to be compared after the block itself is gone.
    const int bluePicture = a->IconImageIndex;
    EXPECT_GT(bluePicture, 0);
    // The first round stores flags set by hand, the second starts from flags that a load read. The
    // third block has none and must stay at -1 in both.
    for (int round = 0; round < 2; ++round) {
        saveAndReload();
        ASSERT_EQ(canvas().Cells.size(), 3u);
        EXPECT_EQ(window_->Store().FlagIdOf(*canvas().Cells[0]), blue);
        EXPECT_EQ(window_->Store().FlagIdOf(*canvas().Cells[1]), red);
        EXPECT_EQ(window_->Store().FlagIdOf(*canvas().Cells[2]), -1);
        EXPECT_EQ(canvas().Cells[0]->IconImageIndex, bluePicture);
        EXPECT_EQ(canvas().Cells[2]->IconImageIndex, -1);
    }
    // A stored number that is no flag marker reads as no flag.
    ASSERT_TRUE(module_->MindMapRecs->Locate("CellID", TVariant::FromWideString(canvas().Cells[1]->CellID.toStdU16String())));
    module_->MindMapRecs->Edit();
    // The column is named after the picture but holds the flag marker's id, so a number without a
    // marker can be put there. The map is then shown without a save in between, which could
    // overwrite it.
    module_->MindMapRecs->SetAsInteger("IconImageIndex", 987654);
    module_->MindMapRecs->Post();
    window_->ShowNavigatorNode(window_->vstMindscapeTree->FocusedNode()->Data());
    EXPECT_EQ(window_->Store().FlagIdOf(*canvas().Cells[1]), -1);
    EXPECT_EQ(canvas().Cells[1]->IconImageIndex, -1);
}

TEST_F(MindMapStoreTest, AMapWithoutItsPropertiesRowKeepsItsBlocks)
{
    // The row is removed while the map is open. A load without it leaves the canvas empty, so the
    // blocks can only come back if the save makes the row anew.
    ASSERT_TRUE(module_->MindMapProperties->LocateAndDelete("MindMapId", TVariant::FromInteger(map_)));
    TmmObjectBase* a = block(10, 10, QStringLiteral("Kept"));
    block(300, 40, QStringLiteral("Also kept"));
    a->AddConnector(canvas().Cells[1]->InternalId);
    // The canvas colour is kept in the properties row, so reading it back shows that the new row
    // was filled from the canvas and not merely created.
    canvas().CanvasColor = 0xFF102030u;
    saveAndReload();
    ASSERT_EQ(canvas().Cells.size(), 2u);
    EXPECT_EQ(canvas().Cells[0]->TitleText, QStringLiteral("Kept"));
    EXPECT_EQ(canvas().Cells[0]->Connectors.size(), 1u);
    EXPECT_EQ(canvas().CanvasColor, 0xFF102030u);
    ASSERT_TRUE(module_->MindMapProperties->Locate("MindMapId", TVariant::FromInteger(map_)));
    EXPECT_EQ(module_->MindMapProperties->GetAsInteger("FolderId"), map_);
    EXPECT_EQ(module_->MindMapProperties->GetAsWideString("Name"), QStringLiteral("Plans"));
}

// Several values have their highest bit set: 0x80123456 is more than a signed 32-bit number can
// hold as a positive one. Others differ from zero or from a common colour only in the alpha byte,
// as 0x01000000 does, so a loss of sign, range or alpha shows up.
TEST_F(MindMapStoreTest, ColoursWithAlphaAndPackedBorderWidthReadBackUnchanged)
{
    TmmObjectBase* cell = block(10, 10, QStringLiteral("Colours"));
    cell->TitleBackground = 0x80123456u;
    cell->BodyBackground = 0xFFFEDCBAu;
    cell->FooterBackground = 0x01000000u;
    cell->BorderColor = 0xC0A0B0C0u;
    cell->ShadowColor = 0x7F7F7F7Fu;
    cell->TitleFont.Color = 0xFF00FF00u;
    cell->TitleFont.Style = 1 | 8;
    cell->DescriptionFont.Style = 2 | 4;
    cell->BorderWidth = 0xAB020503u;
    cell->Locked = true;
    cell->ShadowVisible = true;
    cell->GroupIndex = 5;
    cell->CommentsText = QStringLiteral("kept as loaded");
    canvas().CanvasColor = 0x40FFEEDDu;
    canvas().BackDrawMode = 2;
    saveAndReload();
    ASSERT_EQ(canvas().Cells.size(), 1u);
    const TmmObjectBase& read = *canvas().Cells[0];
    EXPECT_EQ(read.TitleBackground, 0x80123456u);
    EXPECT_EQ(read.BodyBackground, 0xFFFEDCBAu);
    EXPECT_EQ(read.FooterBackground, 0x01000000u);
    EXPECT_EQ(read.BorderColor, 0xC0A0B0C0u);
    EXPECT_EQ(read.ShadowColor, 0x7F7F7F7Fu);
    EXPECT_EQ(read.TitleFont.Color, 0xFF00FF00u);
    EXPECT_EQ(read.TitleFont.Style, 1 | 8);
    EXPECT_EQ(read.DescriptionFont.Style, 2 | 4);
    EXPECT_EQ(read.BorderWidth, 0xAB020503u);
    EXPECT_TRUE(read.Locked);
    EXPECT_TRUE(read.ShadowVisible);
    EXPECT_EQ(read.GroupIndex, 5);
    EXPECT_EQ(read.CommentsText, QStringLiteral("kept as loaded"));
    EXPECT_EQ(canvas().CanvasColor, 0x40FFEEDDu);
    EXPECT_EQ(canvas().BackDrawMode, 2);
    EXPECT_EQ(module_->MindMapRecs->Locate("CellID", TVariant::FromWideString(read.CellID.toStdU16String())), true);
    // The style is stored as letters: 1 | 8 is written as "BS". This checks the column itself,
    // which the round trip alone would not.
    EXPECT_EQ(module_->MindMapRecs->GetAsWideString("TitleFontStyle"), QStringLiteral("BS"));
}

TEST_F(MindMapStoreTest, SavingTwiceUpdatesRowsAndRewritesTheConnectors)
{
    TmmObjectBase* a = block(10, 10, QStringLiteral("A"));
    TmmObjectBase* b = block(200, 10, QStringLiteral("B"));
    TmmObjectBase* c = block(400, 10, QStringLiteral("C"));
    a->AddConnector(b->InternalId);
    b->AddConnector(c->InternalId);
    ASSERT_TRUE(window_->SaveMindMap());
    const int firstId = a->RecordId;
    EXPECT_GT(firstId, 0);
    // The first save left the map unmodified, so it is marked again to have a second save.
    window_->MarkChanged();
    ASSERT_TRUE(window_->SaveMindMap());
    // Three blocks and two connectors must still be three and two rows; 6 or 4 would mean the
    // second save added rows instead of updating or replacing them.
    EXPECT_EQ(recs(map_), 3);
    EXPECT_EQ(links(map_), 2);
    EXPECT_EQ(a->RecordId, firstId);
    EXPECT_FALSE(window_->ChangePending());
}

TEST_F(MindMapStoreTest, AFailedSaveRollsBackAndKeepsTheMapModified)
{
    block(10, 10, QStringLiteral("A"));
    ASSERT_TRUE(window_->SaveMindMap());
    block(200, 10, QStringLiteral("B"));
    // The hook is asked with the name of each write, such as "Post CellLinks", and its answer
    // decides whether the write goes through. It is cleared again before the retry.
    module_->Zentv->WriteFailureHook = [](const std::string& Operation) { return Operation != "Post CellLinks" && Operation.find("MindMapRecs") == std::string::npos; };
    // Answers the message the failed save shows and keeps its text for the check below.
    TAnsweringPresenter answers(mrYesSlot);
    EXPECT_FALSE(window_->SaveMindMap());
    module_->Zentv->WriteFailureHook = nullptr;
    EXPECT_TRUE(window_->ChangePending());
    ASSERT_EQ(answers.texts.size(), 1u);
    EXPECT_TRUE(answers.texts[0].contains(QStringLiteral("could not be saved")));
    // Only A's row from the first save is there; nothing of the failed one remains.
    EXPECT_EQ(recs(map_), 1);
    // The retry has to append B as a new block, so the failed save must not leave B looking
    // stored.
    ASSERT_TRUE(window_->SaveMindMap());
    EXPECT_EQ(recs(map_), 2);
}

}  // namespace
