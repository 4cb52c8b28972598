// The notebook overview's rows and cells (see notebook_overview.h).
#include "sections/notes/window/notebook_overview.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/query_columns.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "foundation/controls/palette.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"

#include <QColor>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>

namespace {

// Turns the children of a folder into cells on a canvas. The entries come either from a query on
// the Folders table or from the loaded children of a navigator node; both ways use the same filter
// and the same steps of clearing the canvas, adding a cell for each entry and arranging them.
// Entries read without notes give cells marked unfilled, and a separate call fetches the notes for
// a batch of such cells by row id. The block view of other sections is built from the same parts,
// with its own type filter, access check and error message.
constexpr TColor kClWindowText = SystemColorReference(COLOR_WINDOWTEXT);

TColor32 argbOf(TColor Color)
{
    return ToQColor(Color).rgba();
}

bool qualifies(const TOverviewEntry& Entry, const TOverviewFilter& Filter)
{
    // A type predicate replaces the whole rule below, so From and To have no effect once Types is
    // set.
    if (Filter.Types)
        return Filter.Types(Entry.FolderType);
    switch (Entry.FolderType) {
    case 201:
    case 202:
        return true;
    case 101:
    case 102: {
        // The time of day is cut off and both ends count: a page made at 45000.75 is day 45000 and
        // lies in a range ending at 45000. From should be a whole day as well, since a From of
        // 45000.5 would shut that day out.
        const double day = std::trunc(Entry.CreationDate);
        return day >= Filter.From && day <= Filter.To;
    }
    default:
        return false;
    }
}

}  // namespace

std::vector<TOverviewEntry> ReadOverviewEntries(TVelmDB& Db, int ParentId, const TOverviewFilter& Filter)
{
    // Only the columns a cell shows are read, and the rows are put in
    // "order" order here: sorting in the query builds an index over a copy
    // of every child first, since no index of the table serves that order.
    // Rows of the same order keep the order they were made in (by id), as
    // in the navigator tree.
    // The notes are memo text, most of what a row holds: without them the
    // cells in view read theirs when they are drawn (FillOverviewNotes).
    // The local engine's rows are read where they are stored, under one
    // lock for the walk, not from a copy of them made first.
    TVelmDBQuery query(&Db);
    query.SetReadInPlace(Db.Kind() == dbkLocal);
    // "order" is a reserved word in SQL, so it is put in the quotes of the connected engine.
    const std::string order = Db.OpenQuote() + "order" + Db.CloseQuote();
    query.GetSQL()->SetText("SELECT id, " + order + ", FolderType, CreationDate, Name, " +
                            (Filter.WithNotes ? "Notes, " : "") +
                            "ImageIndex, fldrusecustomfont, fldrfontname, "
                            "fldrfontsize, fldrfontcolor, fldrfontbold, fldrfontitalic, fldrfontunderline, "
                            "fldrfontstrikeout FROM Folders WHERE (ParentId=:ParentId)");
    query.ParamByName("ParentId").SetAsInteger(ParentId);
    query.Open();
    // The column is looked up only when the SELECT lists it; without notes the query has no such
    // field.
    std::optional<TQueryColumn> notes;
    if (Filter.WithNotes)
        notes.emplace(query, "Notes");
    const TQueryColumn id(query, "id"), orderColumn(query, "order"), type(query, "FolderType"),
        created(query, "CreationDate"), name(query, "Name"), image(query, "ImageIndex"),
        customFont(query, "fldrusecustomfont"), fontName(query, "fldrfontname"), fontSize(query, "fldrfontsize"),
        fontColor(query, "fldrfontcolor"), bold(query, "fldrfontbold"), italic(query, "fldrfontitalic"),
        underline(query, "fldrfontunderline"), strikeout(query, "fldrfontstrikeout");
    std::vector<std::pair<int, TOverviewEntry>> rows;
    std::optional<TVelmDBReadBatch> batch;
    batch.emplace(query);
    for (query.First(); !query.GetEof(); query.Next()) {
        TOverviewEntry entry;
        entry.Id = id.AsInteger();
        entry.FolderType = type.AsInteger();
        entry.CreationDate = created.AsDateTime();
        // Tested as soon as id, type and date are read, so a rejected row costs no reading of its
        // name, notes or font. Visible is asked only about rows that already qualify.
        if (!qualifies(entry, Filter) || (Filter.Visible && !Filter.Visible(entry.Id)))
            continue;
        entry.Name = name.AsWideString();
        if (notes)
            entry.Notes = notes->AsWideString();
        // Tells whether the notes were fetched, not whether there are any: a row with empty notes
        // still gets true and its cell is not marked unfilled.
        entry.NotesRead = notes.has_value();
        entry.ImageIndex = image.AsInteger();
        entry.UseCustomFont = customFont.AsBoolean();
        entry.FontName = fontName.AsWideString();
        entry.FontSize = fontSize.AsInteger();
        entry.FontColor = fontColor.AsInteger();
        entry.Bold = bold.AsBoolean();
        entry.Italic = italic.AsBoolean();
        entry.Underline = underline.AsBoolean();
        entry.Strikeout = strikeout.AsBoolean();
        // The entry has no field for the order value, so it travels beside the entry until the
        // sort is done.
        rows.emplace_back(orderColumn.AsInteger(), std::move(entry));
    }
    // The batch was made on the open query, so it has to end before Close; the optional allows
    // that ahead of the end of the function.
    batch.reset();
    query.Close();
    // std::sort does not keep equal elements in place, so the id settles ties. Rows with order 2
    // and id 9, order 1 and id 7, order 2 and id 4 come out as ids 7, 4, 9.
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second.Id < b.second.Id;
    });
    std::vector<TOverviewEntry> entries;
    entries.reserve(rows.size());
    for (auto& row : rows)
        entries.push_back(std::move(row.second));
    return entries;
}

namespace {

// The entry of one child node of a level, read without its notes.
TOverviewEntry entryOfNode(const TNavNodeData& Data)
{
    TOverviewEntry entry;
    entry.Id = Data.Id;
    entry.FolderType = Data.FolderType;
    entry.CreationDate = Data.CreationDate;
    entry.Name = Data.Name;
    // The field is true by default. Left so, the cell would count as filled and show an empty
    // description.
    entry.NotesRead = false;
    entry.ImageIndex = Data.ImageIndex;
    entry.UseCustomFont = Data.UseCustomFont;
    entry.FontName = Data.FontName;
    entry.FontSize = Data.FontSize;
    entry.FontColor = Data.FontColor;
    entry.Bold = Data.Bold;
    entry.Italic = Data.Italic;
    entry.Underline = Data.Underline;
    entry.Strikeout = Data.Strikeout;
    return entry;
}

// Calls Each with the entry of every child of Level the filter shows, in
// the level's order.
void forEachEntryOfLevel(const TNavNode& Level, const TOverviewFilter& Filter,
                         const std::function<void(const TOverviewEntry&)>& Each)
{
    for (int i = 0; i < Level.Count(); ++i) {
        // A node without data gives no entry and is not counted as a cell.
        const TNavNodeData* data = Level.ChildAt(i)->Data();
        if (!data)
            continue;
        // The entry lasts for one pass of the loop, so a callback that wants to keep it must copy
        // it.
        const TOverviewEntry entry = entryOfNode(*data);
        if (qualifies(entry, Filter) && (!Filter.Visible || Filter.Visible(entry.Id)))
            Each(entry);
    }
}

}  // namespace

// WithNotes is not looked at here: the entries have NotesRead false whatever the filter says.
std::vector<TOverviewEntry> OverviewEntriesOfLevel(const TNavNode& Level, const TOverviewFilter& Filter)
{
    std::vector<TOverviewEntry> entries;
    forEachEntryOfLevel(Level, Filter, [&](const TOverviewEntry& Entry) { entries.push_back(Entry); });
    return entries;
}

// The pointers must not be null. Only DescriptionText is written; the Unfilled mark of a cell
// stays as it was.
void FillOverviewNotes(TVelmDB& Db, const std::vector<TmmObjectBase*>& Cells)
{
    if (Cells.empty())
        return;
    // Several cells may show the same row. Grouping them gives each its text from one read and
    // makes the size of the map the number of distinct ids.
    std::unordered_map<int, std::vector<TmmObjectBase*>> byId;
    for (TmmObjectBase* cell : Cells) {
        // Cleared before any query runs, so an error partway leaves the cells not yet reached
        // empty instead of showing old text.
        cell->DescriptionText.clear();
        byId[cell->RecordId].push_back(cell);
    }
    const auto give = [&](int Id, const QString& Notes) {
        if (const auto found = byId.find(Id); found != byId.end())
            for (TmmObjectBase* cell : found->second)
                cell->DescriptionText = Notes;
    };
    // Both iterators are dereferenced below, which the return for an empty list makes possible.
    const auto [low, high] = std::minmax_element(Cells.begin(), Cells.end(), [](const auto* a, const auto* b) {
        return a->RecordId < b->RecordId;
    });
    // Counts the ids from lowest to highest, both included, in 64 bits because the difference of
    // two ints can overflow. Ids 100, 110 and 150 span 51, within the limit of 4 * 3 + 64 = 76, so
    // one range is read; ids 100, 110 and 900 span 801 and are read one by one.
    const int64_t span = int64_t((*high)->RecordId) - (*low)->RecordId + 1;
    TVelmDBQuery query(&Db);
    // The cells of a view mostly hold ids close together: one range read
    // then, else one read by id for each.
    if (span <= 4 * int64_t(byId.size()) + 64) {
        query.GetSQL()->SetText("SELECT id, Notes FROM Folders WHERE (id>=:Low) AND (id<=:High)");
        query.ParamByName("Low").SetAsInteger((*low)->RecordId);
        query.ParamByName("High").SetAsInteger((*high)->RecordId);
        query.Open();
        const TQueryColumn id(query, "id"), notes(query, "Notes");
        // The range also brings rows that no cell shows. Their id is tested first, so their memo
        // text is not read from the column.
        for (query.First(); !query.GetEof(); query.Next())
            if (const int rowId = id.AsInteger(); byId.count(rowId))
                give(rowId, notes.AsWideString());
        query.Close();
        return;
    }
    // The statement is set once; each round binds another id and closes the query before the next
    // is opened.
    query.GetSQL()->SetText("SELECT Notes FROM Folders WHERE (id=:Id)");
    for (const auto& [rowId, cells] : byId) {
        query.ParamByName("Id").SetAsInteger(rowId);
        query.Open();
        // With no row found, the description stays empty from the clearing above.
        if (!query.GetEof())
            give(rowId, TQueryColumn(query, "Notes").AsWideString());
        query.Close();
    }
}

int OverviewImageIndex(const TOverviewEntry& Entry, const std::function<int(int FolderType)>& DefaultOf,
                       const std::function<int(const TOverviewEntry&)>& CustomOf)
{
    // With an ImageIndex of 75, a CustomOf answer of 212 is used, while 0 or -1 falls through to
    // the type's default. With 60, CustomOf is not called. If DefaultOf is unset too, the answer
    // is -1.
    if (Entry.ImageIndex > 60 && CustomOf) {
        const int custom = CustomOf(Entry);
        if (custom > 0)
            return custom;
    }
    return DefaultOf ? DefaultOf(Entry.FolderType) : -1;
}

void SetUpOverviewCanvas(TMindscape& Canvas)
{
    Canvas.AutoArrange = true;
    Canvas.PageMarginLeft = Canvas.PageMarginRight = Canvas.PageMarginTop = Canvas.PageMarginBottom = 10;
    Canvas.CellSpacingH = Canvas.CellSpacingV = 10;
    Canvas.DefaultCell_Width = 100;
}

namespace {

// The palette's colours of the cells, looked up once, not for every cell.
struct TOverviewColors {
    TColor32 Window = argbOf(ThemePalette.Window);
    TColor32 Light3D = argbOf(ThemePalette.Light3D);
    TColor32 BtnFace = argbOf(ThemePalette.BtnFace);
    TColor32 BtnShadow = argbOf(ThemePalette.BtnShadow);
    TColor32 WindowText = argbOf(ThemePalette.WindowText);
};

void startOverview(TMindscape& Canvas, const TOverviewColors& Colors)
{
    Canvas.Clear();
    Canvas.Modified = false;
    Canvas.CanvasColor = Colors.Window;
}

void addOverviewCell(TMindscape& Canvas, const TOverviewColors& Colors, const TOverviewEntry& Entry,
                     const TOverviewImage& Image, const TOverviewStyle& Style)
{
    // The position given here is not final, as finishOverview arranges the cells once all are
    // added.
    TmmObjectBase* cell = Canvas.AddNoteBlock(-1, -1);
    if (!cell)
        return;
    // An overview is never saved as a map, so its cells need no map id;
    // a notebook of many children would keep one string for each.
    cell->CellID = QString();
    // Types 202 and 102 get the Light3D body; every other type, including those let in by a
    // section's own Types, gets BtnFace.
    const bool document = Entry.FolderType == 202 || Entry.FolderType == 102;
    cell->RecordId = Entry.Id;
    cell->TitleText = Entry.Name;
    cell->DescriptionText = Entry.Notes;
    cell->Unfilled = !Entry.NotesRead;
    cell->BodyBackground = document ? Colors.Light3D : Colors.BtnFace;
    cell->TitleBackground = Colors.Window;
    cell->BorderColor = Colors.BtnShadow;
    cell->DescriptionFont.Color = Colors.WindowText;
    TmmFont font;
    font.Name = QStringLiteral("MS Shell Dlg 2");
    font.Size = 8;
    font.Color = Colors.WindowText;
    // The row's font replaces the defaults piece by piece, and only where its value is usable: an
    // empty name keeps the default face, and a size of 0 or 500 keeps 8.
    if (Entry.UseCustomFont) {
        if (!Entry.FontName.isEmpty())
            font.Name = Entry.FontName;
        if (Entry.FontSize >= 1 && Entry.FontSize <= 499)
            font.Size = Entry.FontSize;
        // None, 0 and the window text reference all count as no colour of its own, so the title
        // takes the palette's text colour. A stored black, which is 0, therefore follows the
        // theme.
        const TColor color = TColor(Entry.FontColor);
        if (color != clNone && color != 0 && color != kClWindowText)
            font.Color = argbOf(color);
        // Each style is one bit, so they add up: bold with underline is 1 + 4 = 5.
        font.Style = (Entry.Bold ? 1 : 0) | (Entry.Italic ? 2 : 0) | (Entry.Underline ? 4 : 0) |
                     (Entry.Strikeout ? 8 : 0);
    }
    cell->TitleFont = font;
    cell->ImageIndex = Image ? Image(Entry) : -1;
    // Runs last, so a section can override anything set above.
    if (Style)
        Style(*cell, Entry);
}

void finishOverview(TMindscape& Canvas)
{
    // Done once after the last cell, not for each, and before the update so that the view shows
    // the final places.
    Canvas.ArrangeCells();
    Canvas.UpdateView();
}

}  // namespace

void ShowOverviewCells(TMindscape& Canvas, const std::vector<TOverviewEntry>& Entries, const TOverviewImage& Image,
                       const TOverviewStyle& Style)
{
    // Made anew for each show, so a change of palette is picked up the next time the cells are
    // built.
    const TOverviewColors colors;
    startOverview(Canvas, colors);
    for (const TOverviewEntry& entry : Entries)
        addOverviewCell(Canvas, colors, entry, Image, Style);
    finishOverview(Canvas);
}

int ShowOverviewCellsOfLevel(TMindscape& Canvas, const TNavNode& Level, const TOverviewFilter& Filter,
                             const TOverviewImage& Image, const TOverviewStyle& Style)
{
    const TOverviewColors colors;
    startOverview(Canvas, colors);
    int count = 0;
    forEachEntryOfLevel(Level, Filter, [&](const TOverviewEntry& Entry) {
        addOverviewCell(Canvas, colors, Entry, Image, Style);
        ++count;
    });
    finishOverview(Canvas);
    return count;
}

void SetUpFolderBlockCanvas(TMindscape& Canvas, TVelmPngImageList* Images)
{
    // The general block settings go first, so that the overview's values and those below win
    // wherever they set the same thing.
    UseBlockViewSettings(Canvas);
    SetUpOverviewCanvas(Canvas);
    // Gives the canvas its colour before anything is shown; each later show sets it again.
    Canvas.CanvasColor = TMindscapeModel::PaletteWindowColor();
    Canvas.DefaultCell_Height = 90;
    Canvas.DefaultCell_BorderWidth = 1;
    Canvas.DefaultCell_BorderVisible = true;
    Canvas.DefaultCell_ShadowColor = 0xFF7F7F7Fu;
    Canvas.DefaultCell_ShadowOffsetX = Canvas.DefaultCell_ShadowOffsetY = 5;
    Canvas.DefaultCell_ShadowBlur = 10;
    Canvas.DefaultCell_ShadowIntensity = 128;
    Canvas.CellImages = Images;
    Canvas.SmallImages = Images;
    // Setting up is not an edit, so the flag is cleared after the last assignment.
    Canvas.Modified = false;
}

void ShowFolderBlockCells(TMindscape& Canvas, TNavigatorTree& Tree, int ParentId,
                          const std::function<bool(int FolderType)>& Types, const TOverviewStyle& Style)
{
    // Without the data module or its connection the canvas is left as it is, not cleared.
    if (!dm || !dm->Zentv)
        return;
    // WithNotes keeps its default of true, so the cells come with their notes and need no later
    // filling.
    TOverviewFilter filter;
    filter.Types = Types;
    // A user limited to some folders sees those, or everything below a
    // folder he may see.
    const bool ancestorAllowed = dm->GetAllowedAncestorFolderId(&Tree, Tree.FocusedNode()) > 0;
    // The ancestor is looked up once and holds for all children: if it is allowed every row
    // passes, otherwise only rows in the allowed list, whose index is not -1. It is taken from the
    // tree's focused node and not from ParentId, so the two must belong together.
    filter.Visible = [ancestorAllowed](int Id) { return dm->GetAllowedFolderIndex(Id) != -1 || ancestorAllowed; };
    const auto image = [](const TOverviewEntry& Entry) {
        return OverviewImageIndex(
            Entry, [](int Type) { return dm->GetFolderTypeImageIndex(Type); },
            [](const TOverviewEntry& Custom) {
                // Loading the node's record loads and registers its own icon.
                TNavNodeData data;
                // A failed load, or a loaded index of 60 or below, gives -1, which makes
                // OverviewImageIndex fall back to the type's picture.
                return dm->LoadFolderNodeData(Custom.Id, data) && data.ImageIndex > 60 ? data.ImageIndex : -1;
            });
    };
    // The entries are read before ShowOverviewCells clears the canvas, so when the query fails the
    // earlier cells stay and the user sees the engine's message.
    try {
        ShowOverviewCells(Canvas, ReadOverviewEntries(*dm->Zentv, ParentId, filter), image, Style);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
    }
}
