// The resources window's list entries (TResourceNodeData), one per listed
// Resources row: the eighteen columns with their captions, hints, widths,
// visibility, texts and orders, and the resource's card with its six lines
// and, when asked, its picture.
//
// "Current Level" shows the stock (InStock) as a whole number and "Current
// Value" the stock at its net selling price (InStock x Customvalue1), both
// read with the row.
#pragma once

#include "base/datetime/datetime.h"
#include "sections/finance/frame/item_entry_texts.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>

class TVelmDBQuery;
class TVelmDBTable;

inline constexpr int kResourceColumnCount = 18;
inline constexpr int kResourceUrlColumn = 2;
inline constexpr int kResourceRatingColumn = 8;

struct TResourceNodeData {
    QString FlagName;  // looked up when first shown; empty again when the flag changes
    bool FlagNameKnown = false;
    TcgCellObject* Card = nullptr;  // the grid's
    int FlagImage = -1;
    int Id = 0, FolderId = 0;
    QString EntryID, Caption, ShortDesc, SerialNum, URL;
    double StartDate = 0, LastVisit = 0, LastCheck = 0;
    int FlagId = 0, Rating = 0, Visits = 0, Quantity = 0, Colour = 0;
    QString Email, ContactName, Location;
    int Status = 0;
    int CurrentLevel = 0;
    double CurrentValue = 0;
    double ExpiryDate = 0;
    int UserImage = -1;
    int TypeId = 0, CategoryId = 0;
    QString TypeName, CategoryName;
    int ItemType = 0;
};

// The current row of Query or Table (type and category names left empty);
// the picture's bytes into *Thumbnail when asked (nothing read otherwise).
std::unique_ptr<TResourceNodeData> ReadResourceEntry(const TVelmDBQuery& Query, QByteArray* Thumbnail);
std::unique_ptr<TResourceNodeData> ReadResourceEntry(const TVelmDBTable& Table, QByteArray* Thumbnail);

struct TResourceColumnInfo {
    const char* Caption;
    const char* Hint;
    int Width;
    bool Visible;
    bool RightAligned;
};
const TResourceColumnInfo& ResourceColumnInfo(int Column);

using TResourceFlagNameLookup = std::function<QString(int FlagId)>;
// The text of Column as the list shows it; column 0 the flag's name.
QString ResourceCellText(TResourceNodeData& Entry, int Column, TDateTime Today,
                         const TResourceFlagNameLookup& FlagName);
// Negative when A sorts before B in Column: texts through the collation
// service with case ignored, dates and numbers by value.
int CompareResourceColumn(TResourceNodeData& A, TResourceNodeData& B, int Column,
                          const TResourceFlagNameLookup& FlagName);

// Makes Entry's card in Grid: the id and the caption as title, the lines
// "Desc", "SerialNum", "Contact", "Location", then "Email" and "URL" as
// links; colours by the resource's colour; the picture (a JPEG that
// decodes) when asked.
TcgCellObject* AddResourceCard(TcgGridModel& Grid, TResourceNodeData& Entry, const QByteArray& Thumbnail,
                               const TItemCardOptions& Options);
