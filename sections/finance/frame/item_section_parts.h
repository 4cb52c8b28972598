// Parts the item-section windows build alike on the frame (item_section_form.h),
// as plain functions a window calls: its control and settings names formed
// from its words, its list's column layout and rating bars, the flag names
// and pictures of its entries, the preview document of its record card, its
// fixed folders made once and shown at the first show, the reading of a
// folder's rows into its entries, and what follows a list's fill.
#pragma once

#include "sections/finance/frame/item_section_form.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMenu;
class QTextBrowser;
class QTreeView;
class QWidget;
class TPreviewCardDocument;
class TVelmDBQuery;
struct TItemListShape;

// An instance table with the names the frame forms from Word ("Resources")
// and ItemWord ("Resource"): settings section Word; tree and list
// "vst" + Word + "Tree"/"List"; links "vst" + ItemWord + "Links"; jump bar
// ItemWord + "JumpBar"; splitters "Splitter" + Word (+ "Det"); panels
// "Panel" + Word + "Nav"/"Det"; the card grid's keys "CardView"; the
// caption "Velm Zentavo  - " + Word. The rest stays as the table defaults.
TItemSectionInstance NamedItemSectionInstance(int SectionCode, const QString& Word, const QString& ItemWord);

struct TItemColumnLayout {
    int Width;
    bool Visible;
};
// Widths and visibility of the list's columns by Columns; the rating
// column's bars through RatingOf (a row's rating, -1 none) in the band
// colours of the data module's settings.
void LayOutItemColumns(QTreeView& List, const std::vector<TItemColumnLayout>& Columns, int RatingColumn,
                       std::function<int(int Row)> RatingOf);

// The flag marker's name (ampersands kept) and picture index; empty and -1
// without a flag or a data module.
QString ItemFlagName(int FlagId);
int ItemFlagImage(int FlagId);

// Gives the details view a preview document that shows the thumbnail for
// ImageSource and reads nothing else; its links go to the data module's
// link dispatcher without counting visits.
TPreviewCardDocument* InstallPreviewDocument(QTextBrowser& DetailsView, const QString& ImageSource);

struct TSectionFolders {
    QString TopName;  // "Resources"
    int TopImage = 0, FolderImage = 0;
};
// A database without the section's top folder gets it with "General"
// below, which becomes the section's current folder.
void EnsureSectionFolders(const TItemSectionInstance& Instance, const TSectionFolders& Folders);
// The first show's part: the folders made when missing, the top folder's
// node, the expanded folders, the current folder (else the first folder)
// selected, which lists it, and the Flag button's picture.
void ShowSectionFolders(TItemSectionForm& Window, const TSectionFolders& Folders);

// Reads the rows a folder node of the section lists into the window:
// nothing (nullopt, nothing touched) unless the database is connected, the
// item table open and the node of the section's types. Otherwise ClearList
// empties the window's entries and the grid its cards; the top folder
// without the section's root right lists nothing (nullopt). Each row of
// the list statement (bound parameters) goes to AddRow; a failure empties
// the list again, is shown, and gives nullopt. The number of rows read.
std::optional<int> ReadItemRows(TItemSectionForm& Window, const TNavNodeData& Node, const TItemListShape& Shape,
                                std::unique_ptr<TVelmDBQuery>& Query, const std::function<void()>& ClearList,
                                const std::function<void(const TVelmDBQuery& Row)>& AddRow);
// After the entries of Loaded rows are in the list: the cards arranged and
// drawn, and the folder's stored count corrected by a whole folder's
// listing (no jump-bar tab).
void FinishItemList(TItemSectionForm& Window, const TNavNodeData& Node, int Loaded);

// The field and operator choosers of the quick search in the palette's link
// colour.
void ColourQuickSearchChoosers(TItemSectionForm& Window);

// The rating submenu: 0%, 10%, .. 100%, each with its band's colour (the
// data module's settings), a separator and "Cancel"; Choose runs with the
// chosen value.
void FillRatingMenu(QMenu* Menu, const std::function<void(int Value)>& Choose);

// "Add Other Linked Item": the data module's commands that make a new item
// of each kind linked to the current one, or a file or folder link; a
// command the data module lacks says that it is not available yet.
QMenu* MakeAddOtherLinkedItemMenu(QWidget* Owner);

// The data module's open dialog for a CSV import: Title, starting in the
// last import folder with the remembered filter index, the file and its
// folder required; the chosen file's folder and the filter index are
// remembered. False when cancelled.
// The data module's open dialog for an import: Title, Filter (with its
// 1-based FilterIndex), starting in and remembering the last import folder;
// the file must exist. True with FileName set; False when cancelled.
bool AskImportFile(const QString& Title, const QString& Filter, int FilterIndex, QString& FileName);
bool AskCsvImportFile(const QString& Title, QString& FileName);
