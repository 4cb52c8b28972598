// The notebook overview: the direct children of a notebook (or journal
// folder) as cells of the overview canvas, one per shown notebook, note,
// journal folder or journal page, in the children's order. The rows are
// read with the parent id bound as a parameter, never written into the SQL
// text. The notes window (notes_and_journals_form.h) calls it when a
// notebook is selected; the tests call it on a database of folders.
#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class TMindscape;
class TNavigatorTree;
class TVelmPngImageList;
class TmmObjectBase;
class TVelmDB;

// One child row as the overview uses it.
struct TOverviewEntry {
    int Id = 0;
    int FolderType = 0;
    QString Name;
    QString Notes;
    // False when the row was read without its notes (see WithNotes).
    bool NotesRead = true;
    int ImageIndex = 0;
    double CreationDate = 0;
    bool UseCustomFont = false;
    QString FontName;
    int FontSize = 0;
    int FontColor = 0;
    bool Bold = false, Italic = false, Underline = false, Strikeout = false;
};

// Which rows qualify and are shown.
struct TOverviewFilter {
    bool JournalMode = false;
    // Journal folders and pages qualify when the whole day of their creation
    // date lies in [From, To].
    double From = 0, To = 0;
    // Whether the signed-in user may see a row (by its id); unset: every row.
    std::function<bool(int Id)> Visible;
    // The folder types that qualify, for a section other than notes and
    // journals; unset: the rule above.
    std::function<bool(int FolderType)> Types;
    // Whether the notes of the rows are read; without them the cells are
    // made unfilled and FillOverviewNotes gives a cell its notes once it
    // comes into view.
    bool WithNotes = true;
};

// The children of ParentId that the overview shows, in "order" order:
// notebooks and notes always, journal folders and pages by date; roots,
// deleted-items folders and every other type never. Engine errors raise.
std::vector<TOverviewEntry> ReadOverviewEntries(TVelmDB& Db, int ParentId, const TOverviewFilter& Filter);

// The entries ReadOverviewEntries gives without notes, taken from Level's
// children instead of the table: for a navigator node whose children are
// read and list every child row (the tree of a user who sees every
// folder), where the level's query would read the same rows a second time.
// The children come in "order" order, rows of one order by id, as the
// tree puts them. ImageIndex is the node's (a folder's own icon as the
// folder image list's index), not the stored one.
class TNavNode;
std::vector<TOverviewEntry> OverviewEntriesOfLevel(const TNavNode& Level, const TOverviewFilter& Filter);

// Gives each cell the notes of its row (RecordId) as its description, in
// few queries with the ids bound; a row gone meanwhile leaves the cell's
// description empty. Engine errors raise.
void FillOverviewNotes(TVelmDB& Db, const std::vector<TmmObjectBase*>& Cells);

// The picture of a cell: the type's default for an ImageIndex of 60 or
// below, else the folder's own icon; the caller's lookup answers the index
// in the folder image list.
using TOverviewImage = std::function<int(const TOverviewEntry& Entry)>;

// The usual lookup: DefaultOf(type) for an ImageIndex of 60 or below, else
// CustomOf(entry) (the folder's own icon, loaded and registered on first
// use) when that is above 0, else the type's default again.
int OverviewImageIndex(const TOverviewEntry& Entry, const std::function<int(int FolderType)>& DefaultOf,
                       const std::function<int(const TOverviewEntry&)>& CustomOf);

// A section's own look of a cell, applied after the overview's.
using TOverviewStyle = std::function<void(TmmObjectBase& Cell, const TOverviewEntry& Entry)>;

// Clears Canvas and makes one cell per entry (RecordId = the row id) in the
// palette's colours with the caption font of the row (then Style, when
// given), then arranges them. A cell whose entry was read without its notes
// is marked Unfilled, for the canvas's FillCells.
void ShowOverviewCells(TMindscape& Canvas, const std::vector<TOverviewEntry>& Entries, const TOverviewImage& Image,
                       const TOverviewStyle& Style = {});

// ShowOverviewCells with the entries OverviewEntriesOfLevel gives, each made
// as its cell is, so a long level is not copied whole first; returns the
// number of cells.
int ShowOverviewCellsOfLevel(TMindscape& Canvas, const TNavNode& Level, const TOverviewFilter& Filter,
                             const TOverviewImage& Image, const TOverviewStyle& Style = {});

// The overview canvas set up as the notes window shows it: margins and
// spacing 10, default cell width 100, automatic arrangement.
void SetUpOverviewCanvas(TMindscape& Canvas);

// The folder views of the sections that show a folder's children as blocks
// (mind maps, year planners): the block-view canvas set up as the overview,
// blocks 90 pixels high with a one-pixel border, a grey shadow 5 by 5 (blur
// 10, intensity 128) and the pictures of Images.
void SetUpFolderBlockCanvas(TMindscape& Canvas, TVelmPngImageList* Images);

// Shows the children of ParentId whose folder type Types accepts and that
// the signed-in user may see (an allowed folder, or any below an allowed
// folder above Focused of Tree), with the folder pictures (a folder's own
// icon loaded on first use), then Style; engine errors are told.
void ShowFolderBlockCells(TMindscape& Canvas, TNavigatorTree& Tree, int ParentId,
                          const std::function<bool(int FolderType)>& Types, const TOverviewStyle& Style);
