// A mind map of 1,000 blocks and 1,500 connectors saved and loaded by the
// mind maps window's store, beside the same rows written and read through
// SQLite in the same run.
//
// Ours: the window's save of the map marked changed (the properties row,
// every block's row updated by its CellID with its description as XML, the
// map's connectors deleted and appended again, in one transaction; rows
// that already hold what would be written are left as they are), then the
// map loaded again from the database (the blocks, their editors and
// descriptions, the connectors). The second row moves every block by a
// pixel before each save, so every block row is written again.
// The anchor: SQLite tables of the same columns; one transaction updating
// every block row by CellID and replacing the connector rows, then both
// tables read back column by column.
//
// The counter "ratio" is our time / the anchor's time.
#include "app/datamodule/dm.h"
#include "bench/anchor/sqlite_anchor.h"
#include "bench/data_front/bench_application.h"
#include "bench/data_front/bench_module.h"
#include "bench/engine_support/engine_bench.h"
#include "bench/quick.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"
#include "sections/mindmaps/mindmap_descriptions.h"
#include "sections/mindmaps/mindmap_store.h"
#include "sections/mindmaps/mindscape_form.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace ruv {
namespace {

// Also the count that each timed load has to bring back; fewer or more blocks fail the run.
const int kBlocks = bench::Sized(1000, 30);
const int kConnectors = bench::Sized(1500, 45);

// The block columns the save writes, as SQLite sees them.
const char* const kBlockColumns[] = {
    "MindMapId", "CellID", "InternalId", "Top", "Left", "Width", "Height", "Visible", "Locked", "ShadowVisible",
    "ShadowOffsetX", "ShadowOffsetY", "ShadowIntensity", "ShadowColor", "ShadowBlur", "TitleFontName",
    "TitleFontSize", "TitleFontStyle", "TitleFontCharSet", "TitleFontColor", "TitleText", "DescriptionFontName",
    "DescriptionFontSize", "DescriptionFontStyle", "DescriptionFontCharSet", "DescriptionFontColor", "CommentsText",
    "DescriptionText", "BorderColor", "BorderWidth", "BorderVisible", "DescriptionVisible", "TitleVisible",
    "FooterVisible", "IconImageIndex", "TitleBackground", "FooterBackground", "BodyBackground",
    "BodyBackgroundAlpha", "GroupIndex"};
// bindLinks fills the first three by fixed position, so MindMapId, OwnerCellID and LinkToId have
// to stay in front; the rest take integers in whatever order they stand.
const char* const kLinkColumns[] = {"MindMapId", "OwnerCellID", "LinkToId", "LinkType", "LineColor", "LineWidth",
                                    "ConnectorType", "StaticFromPos", "iFromPos", "StaticToPos", "iToPos",
                                    "ToArrowHeadSize", "ToArrowHeadTailSize", "ToArrowHeadType", "ToArrowColor",
                                    "FromArrowHeadSize", "FromArrowHeadTailSize", "FromArrowHeadType",
                                    "FromArrowColor"};

// Joins the names, each in double quotes and followed by Suffix. Top and Left with the suffix " =
// ?" become "Top" = ?, "Left" = ?, the SET part of an UPDATE; an empty suffix gives the plain list
// for CREATE TABLE and INSERT. The created columns carry no type, so SQLite keeps each value as it
// was bound, text or integer.
std::string columnList(const char* const* Columns, size_t Count, const char* Suffix)
{
    std::string list;
    for (size_t n = 0; n < Count; ++n)
        list += (n ? ", " : "") + std::string("\"") + Columns[n] + "\"" + Suffix;
    return list;
}

// MoveEveryBlock: each save follows a move of every block by a pixel, so
// every block row is written again (their descriptions unchanged).
void saveAndLoadAMap(benchmark::State& state, bool MoveEveryBlock)
{
    bench::TBenchModule base;
    Tdm* opened = base.OpenOrSkip(state);
    if (opened == nullptr)
        return;
    Tdm& module = *opened;
    module.Options.AlwaysAskIfMindscapeChanged = false;
    const int top = module.AddFolder(0, 400, QString(), 0, 0, 14, QStringLiteral("Zurezuvid"));
    const int map = module.AddFolder(top, 402, QString(), 0, 0, 0, QStringLiteral("Large"));
    auto window = std::make_unique<TMindscapeForm>();
    // The unique_ptr owns the window. If Qt also deleted it on close, it would be freed twice.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Only a bare pointer is handed over; the window still belongs to this function.
    module.SectionWindows[6] = window.get();
    window->resize(1000, 700);
    window->show();
    module.LoadAndSelectNodeById(window->vstMindscapeTree, map);
    // Selecting the tree node is what should open the map. The blocks below are meant for this
    // map, so nothing goes on with another one open.
    if (window->OpenMapId() != map) {
        state.SkipWithError("the map did not open");
        return;
    }
    // Refers into the window, so it is valid only while the window lives. Both timed parts reach
    // the cells through it.
    TMindscape& canvas = *window->mm;
    for (int n = 0; n < kBlocks; ++n) {
        // Blocks stand 40 to a row, 130 apart across and 110 down: block 41 lands at (130, 110),
        // block 999 at (5070, 2640).
        TmmObjectBase* cell = canvas.AddNoteBlock((n % 40) * 130, (n / 40) * 110);
        cell->TitleText = QStringLiteral("Block %1").arg(n);
        LoadPlainDescription(*cell, QStringLiteral("The notes of block %1, two lines\nof plain text.").arg(n));
    }
    // Owners go round in turn, so with 1,000 blocks and 1,500 connectors the first 500 blocks own
    // two. The term with 13 shifts the second round: block 0 links to block 1 for n = 0 and to
    // block 14 for n = 1000, instead of twice to the same one.
    for (int n = 0; n < kConnectors; ++n)
        canvas.Cells[size_t(n % kBlocks)]->AddConnector(canvas.Cells[size_t((n * 7 + 1 + (n / kBlocks) * 13) % kBlocks)]->InternalId);
    // This first save is not timed. It puts the new blocks into the database, so the timed saves
    // meet rows that already exist, as the anchor's UPDATE does.
    window->MarkChanged();
    if (!window->SaveMindMap()) {
        state.SkipWithError("the map was not saved");
        return;
    }

    // The anchor: the same rows in SQLite.
    bench::TSQLiteAnchor anchor("DELETE", "FULL");
    const size_t blockCount = std::size(kBlockColumns), linkCount = std::size(kLinkColumns);
    anchor.Exec("CREATE TABLE MindMapRecs (id INTEGER PRIMARY KEY, " + columnList(kBlockColumns, blockCount, "") + ")");
    // Lets each UPDATE find its row by CellID without scanning the table; the indexes on MindMapId
    // serve the read-back and the deletion of the connectors.
    anchor.Exec("CREATE INDEX ByCellID ON MindMapRecs (CellID)");
    anchor.Exec("CREATE INDEX ByMindMapId ON MindMapRecs (MindMapId)");
    anchor.Exec("CREATE TABLE CellLinks (id INTEGER PRIMARY KEY, " + columnList(kLinkColumns, linkCount, "") + ")");
    anchor.Exec("CREATE INDEX ByLinkMap ON CellLinks (MindMapId)");
    std::string placeholders;
    for (size_t n = 0; n < blockCount; ++n)
        placeholders += (n ? ", ?" : "?");
    sqlite3_stmt* insertBlock = anchor.Prepare("INSERT INTO MindMapRecs (" + columnList(kBlockColumns, blockCount, "") +
                                               ") VALUES (" + placeholders + ")");
    std::string assignments = columnList(kBlockColumns, blockCount, " = ?");
    // The bare question marks in the SET list number themselves 1 to 40, one per block column, so
    // the CellID in the WHERE clause takes ?41. The timed loop binds it apart from bindBlock.
    sqlite3_stmt* updateBlock = anchor.Prepare("UPDATE MindMapRecs SET " + assignments + " WHERE CellID = ?" +
                                               std::to_string(blockCount + 1));
    std::string linkPlaceholders;
    for (size_t n = 0; n < linkCount; ++n)
        linkPlaceholders += (n ? ", ?" : "?");
    sqlite3_stmt* insertLink = anchor.Prepare("INSERT INTO CellLinks (" + columnList(kLinkColumns, linkCount, "") +
                                              ") VALUES (" + linkPlaceholders + ")");
    sqlite3_stmt* deleteLinks = anchor.Prepare("DELETE FROM CellLinks WHERE MindMapId = ?1");
    sqlite3_stmt* readBlocks = anchor.Prepare("SELECT * FROM MindMapRecs WHERE MindMapId = ?1");
    sqlite3_stmt* readLinks = anchor.Prepare("SELECT * FROM CellLinks WHERE MindMapId = ?1");

    // The rows as the save writes them: descriptions as XML text.
    std::vector<std::string> cellIds, descriptions, titles;
    // Entry n of these lists belongs to canvas.Cells[n]. They are filled once, outside the timing,
    // and not changed afterwards; this lets the binders pass their characters as SQLITE_STATIC,
    // without a copy.
    for (const auto& cell : canvas.Cells) {
        cellIds.push_back(cell->CellID.toStdString());
        descriptions.push_back(SaveDescription(*cell).toStdString());
        titles.push_back(cell->TitleText.toStdString());
    }
    // Binds one block's columns to parameters 1 to 40, for the INSERT and the UPDATE alike. The
    // ids, titles and descriptions are real; font names, font styles and comments get a fixed
    // word, and the other columns get integers made from Left plus the column number. With Left at
    // 130, Top (column 3) is bound as 133. Moving a block by a pixel therefore changes each of
    // those integers.
    auto bindBlock = [&](sqlite3_stmt* Statement, size_t Index) {
        // Looked up at each call, because LoadMindMap refills the canvas between runs and a
        // reference kept from before could dangle.
        const TmmObjectBase& cell = *canvas.Cells[Index];
        for (size_t column = 0; column < blockCount; ++column) {
            const std::string name = kBlockColumns[column];
            // SQLite numbers parameters from 1, the array from 0.
            const int at = int(column) + 1;
            if (name == "CellID")
                sqlite3_bind_text(Statement, at, cellIds[Index].c_str(), -1, SQLITE_STATIC);
            else if (name == "DescriptionText")
                sqlite3_bind_text(Statement, at, descriptions[Index].c_str(), -1, SQLITE_STATIC);
            else if (name == "TitleText")
                sqlite3_bind_text(Statement, at, titles[Index].c_str(), -1, SQLITE_STATIC);
            else if (name.find("FontName") != std::string::npos || name.find("FontStyle") != std::string::npos ||
                     name == "CommentsText")
                sqlite3_bind_text(Statement, at, "Tahoma", -1, SQLITE_STATIC);
            else
                sqlite3_bind_int(Statement, at, column == 0 ? map : cell.Left + int(column));
        }
    };
    // The map, the owning block's CellID and the target are real; parameters 4 to 19 get filler
    // integers made from ConnectorType and the column number.
    auto bindLinks = [&](sqlite3_stmt* Statement, size_t Index, const TmmConnector& Line) {
        sqlite3_bind_int(Statement, 1, map);
        sqlite3_bind_text(Statement, 2, cellIds[Index].c_str(), -1, SQLITE_STATIC);
        sqlite3_bind_int(Statement, 3, Line.LinkToId);
        for (size_t column = 3; column < linkCount; ++column)
            sqlite3_bind_int(Statement, int(column) + 1, Line.ConnectorType + int(column));
    };
    // Fills the block table once, untimed, so the UPDATEs have rows to hit. Connector rows first
    // appear in the timed part, where the DELETE before them may find none.
    anchor.Exec("BEGIN");
    for (size_t n = 0; n < canvas.Cells.size(); ++n) {
        bindBlock(insertBlock, n);
        sqlite3_step(insertBlock);
        sqlite3_reset(insertBlock);
    }
    anchor.Exec("COMMIT");

    bench::SideBySide(
        state,
        {.measured =
             [&] {
                 // The move comes before the save, and the load brings the moved position back, so
                 // the shifts add up over the runs: a block at 130 is saved at 131, then at 132.
                 if (MoveEveryBlock)
                     for (const auto& cell : canvas.Cells)
                         cell->Left += 1;
                 window->MarkChanged();
                 if (!window->SaveMindMap())
                     state.SkipWithError("the map was not saved");
                 // Reads back into the same canvas, which makes the count below a check on what
                 // the database returned, not on what was built above.
                 window->LoadMindMap();
                 if (int(canvas.Cells.size()) != kBlocks)
                     state.SkipWithError("the map did not load whole");
             },
         .yardstick =
             [&] {
                 // Updates, deletion and new connector rows share one transaction, the same unit
                 // of work as the window's save.
                 anchor.Exec("BEGIN");
                 for (size_t n = 0; n < canvas.Cells.size(); ++n) {
                     bindBlock(updateBlock, n);
                     sqlite3_bind_text(updateBlock, int(blockCount) + 1, cellIds[n].c_str(), -1, SQLITE_STATIC);
                     sqlite3_step(updateBlock);
                     sqlite3_reset(updateBlock);
                 }
                 // The old connector rows go before the new ones are added; otherwise the table
                 // would grow with each run and the read-back would take longer each time.
                 sqlite3_bind_int(deleteLinks, 1, map);
                 sqlite3_step(deleteLinks);
                 sqlite3_reset(deleteLinks);
                 for (size_t n = 0; n < canvas.Cells.size(); ++n)
                     for (const auto& line : canvas.Cells[n]->Connectors) {
                         bindLinks(insertLink, n, *line);
                         sqlite3_step(insertLink);
                         sqlite3_reset(insertLink);
                     }
                 anchor.Exec("COMMIT");
                 // Touches each column of each row, since SQLite decodes a value only when asked
                 // for it. Text adds its length, the rest its integer value, and DoNotOptimize
                 // keeps the sum from being dropped.
                 int64_t sum = 0;
                 for (sqlite3_stmt* read : {readBlocks, readLinks}) {
                     sqlite3_bind_int(read, 1, map);
                     while (sqlite3_step(read) == SQLITE_ROW)
                         for (int column = 0; column < sqlite3_column_count(read); ++column)
                             sum += sqlite3_column_type(read, column) == SQLITE_TEXT
                                        ? sqlite3_column_bytes(read, column)
                                        : sqlite3_column_int(read, column);
                     // Needed before the next run, as SQLite refuses to bind to a statement that
                     // has been stepped and not reset.
                     sqlite3_reset(read);
                 }
                 benchmark::DoNotOptimize(sum);
             }});
    state.counters["blocks"] = double(kBlocks);
    // Counted on the canvas after the runs, so the counter reports the connectors that are really
    // there rather than repeating kConnectors.
    int connectors = 0;
    for (const auto& cell : canvas.Cells)
        connectors += int(cell->Connectors.size());
    state.counters["connectors"] = double(connectors);
    // Comes before the anchor is destroyed at the end of the function, since a SQLite connection
    // cannot close fully with statements still open.
    for (sqlite3_stmt* statement : {insertBlock, updateBlock, insertLink, deleteLinks, readBlocks, readLinks})
        sqlite3_finalize(statement);
    // Destroys the window while the module in base is still open. From here on canvas refers to
    // nothing.
    window.reset();
}
// Nothing changes between these saves, so this measures a save that finds its block rows already
// as they should be.
void BM_SaveAndLoadAMap(benchmark::State& state) { saveAndLoadAMap(state, false); }
BENCHMARK(BM_SaveAndLoadAMap)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SaveAndLoadAMapWithEveryBlockMoved(benchmark::State& state) { saveAndLoadAMap(state, true); }
BENCHMARK(BM_SaveAndLoadAMapWithEveryBlockMoved)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace ruv
