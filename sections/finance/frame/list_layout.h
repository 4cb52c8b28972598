// The column layout of a section window's list in the settings file, one
// routine for every list of the item-section windows: for a prefix P (the
// list's name) the keys "P.ListViewColWid.<n>", "P.ListViewColPos.<n>" and
// "P.ListViewColVis.<n>" per column n, and "P.Header.SortColumn" and
// "P.Header.SortDirection" (0 ascending). Reading takes a key only when it
// is present, so a missing key keeps the value the layout had.
#pragma once

#include <QString>

#include <vector>

class QTreeView;
class TvelmRegistry;

struct TListColumnLayout {
    int Width = 50;
    int Position = 0;
    bool Visible = true;
};

struct TListLayout {
    std::vector<TListColumnLayout> Columns;
    int SortColumn = 0;
    int SortDirection = 0;  // 0 ascending, 1 descending
};

// REQUIRES: Registry's section is open.
void ReadListLayout(TvelmRegistry& Registry, const QString& Prefix, TListLayout& Layout);
void WriteListLayout(TvelmRegistry& Registry, const QString& Prefix, const TListLayout& Layout);

// Widths, visibility and positions of Layout onto View's columns (positions
// restored in position order, so each column lands where it was).
void ApplyListLayout(QTreeView& View, const TListLayout& Layout);
// View's columns as they are now, with the given sort.
TListLayout CaptureListLayout(const QTreeView& View, int SortColumn, int SortDirection);
