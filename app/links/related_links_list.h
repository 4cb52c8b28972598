// TRelatedLinksList: the "Related Links" list every section window shows
// beside its current item. A two-level tree: one header row per kind of
// linked item, the linked items under it, in three columns "Name",
// "Details" and "Date". The list only holds and shows rows; the data module
// fills it (Tdm::LoadRelatedLinks), and its double click, popup menu and
// keys go to the handlers the data module sets (Tdm::SetUpRelatedLinksList),
// so every window's list behaves alike without knowing the data module.
//
// Filling happens inside BeginUpdate/EndUpdate: no view signal or repaint
// per row, the view is told once at the end. Main thread only.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>
#include <QTreeView>

#include <functional>
#include <vector>

class TVelmPngImageList;
class TRelatedLinksModel;

// The record of every row. Header rows have LinkId -1 or -2 and FolderType
// -1; linked-item rows carry their Links row; rows of links that need no
// Links row have LinkId -1 and their item's folder type.
struct TRelatedLinkData {
    int LinkId = -1;
    int FromId = 0;
    int ToId = 0;
    int FromIdType = 0;
    int ToIdType = 0;
    int ChildCount = 0;
    int ImageIndex = -1;
    QString Title;
    QString Details;
    int FolderType = -1;
    int ItemId = -1;
    int ContainerId = -1;
    TDateTime Date = 0;
    QString ResourceID;
    QString EventID;
    QString URL;
};

// What the cells show, as the settings ask.
struct TRelatedLinksLook {
    bool ShowFullPathnameofFileLinks = true;
    bool MailListShowOnlyTimeIfToday = true;
};

class TRelatedLinksList : public QTreeView {
public:
    explicit TRelatedLinksList(QWidget* Parent = nullptr);
    ~TRelatedLinksList() override;

    // ---- Filling. Between the two calls rows are added without telling the
    // view; EndUpdate tells it once. Calls may nest; the outermost counts.
    void BeginUpdate();
    void EndUpdate();
    void Clear();
    // The index of the header whose Title is Caption, or -1.
    int FindHeader(const QString& Caption) const;
    // Appends a header as the last top-level row; its index.
    int AddHeader(const TRelatedLinkData& Header);
    // Appends Row under header Header; its index there.
    int AddRow(int Header, const TRelatedLinkData& Row);
    // The row, to fill after adding; null for indexes out of range.
    TRelatedLinkData* Row(int Header, int Index);
    TRelatedLinkData* Header(int Header);
    void RemoveRow(int Header, int Index);
    int HeaderCount() const;
    int RowCount(int Header) const;
    // Every header expanded but those whose Title is in Collapsed.
    void ExpandHeaders(const QStringList& Collapsed);
    bool IsHeaderExpanded(int Header) const;

    // ---- Sorting: by SortColumn (0 the Titles, 1 the Details, both ignoring
    // case; 2 the Dates as numbers) in SortDirection, every level.
    int SortColumn = 0;
    Qt::SortOrder SortDirection = Qt::AscendingOrder;
    void SortRows();
    // A left click on a column header: the current sort column reverses
    // its direction, another one becomes the sort column; then sorted.
    void HeaderClicked(int Column);

    // ---- The row the commands act on: the current row; null when none.
    const TRelatedLinkData* FocusedRow() const;
    // Takes the focused row off the list (its header's count follows).
    void RemoveFocusedRow();

    // ---- Looks. The header pictures come from Images (the data module's
    // folder pictures); the cells follow Look.
    void SetImages(TVelmPngImageList* Images);
    TRelatedLinksLook Look;
    // The texts a cell shows: Column 0 the Title (a file row's bare name
    // when full paths are off), 1 the Details (then the file's folder, with
    // its trailing delimiter), 2 the date (the time alone for today with
    // MailListShowOnlyTimeIfToday). StaticText is a header's "(n)" while it
    // has rows.
    QString CellText(const TRelatedLinkData& Row, int Column) const;
    static QString StaticText(const TRelatedLinkData& Row);

    // ---- Handlers the data module sets: the double click on a row, the
    // popup menu asked at a screen point, and the keys of the menu's
    // commands (Enter 0 locate, Ctrl+O 1 open, Del 2 remove).
    std::function<void(TRelatedLinksList*)> OnDoubleClick;
    std::function<void(TRelatedLinksList*, const QPoint&)> OnPopup;
    std::function<void(TRelatedLinksList*, int Tag)> OnCommandKey;
    // Files from the desktop dropped on the list (their local paths, in
    // the drop's order); the list takes such drops only while it is set.
    std::function<void(const QStringList& Files)> OnFilesDropped;

protected:
    void keyPressEvent(QKeyEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void mouseDoubleClickEvent(QMouseEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dragMoveEvent(QDragMoveEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;

private:
    TRelatedLinksModel* FModel;
    int FUpdates = 0;
};
