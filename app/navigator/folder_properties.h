// The rules of the "Folder Item Properties" dialog apart from its window: the
// type text each folder type shows, which names the dialog lets the user
// change, the divider and background style codes kept in a folder's flag2,
// which nodes a change reaches, and the values the dialog shows and returns.
// TFolderPropertiesForm shows the values; the data module's
// Tdm::ShowFolderProperties reads them from the row and writes them back.
#pragma once

#include "app/folders/folder_types.h"

#include <QImage>
#include <QString>

#include <cstdint>

// The text of the dialog's "Item Type" box; empty for a type it does not name.
QString FolderItemTypeText(TFolderType Type);
// The dialog lets the user change the name of a folder of Type.
bool FolderNameEditableInProperties(TFolderType Type);

enum class TFolderBackground { Transparent, Solid, VerticalGradient, HorizontalGradient };

struct TDividerStyle {
    bool Top = false;
    bool Bottom = false;
    TFolderBackground Background = TFolderBackground::Transparent;
    bool operator==(const TDividerStyle&) const = default;
};

// The style of a flag2 code; any value but the sixteen codes reads as 0.
TDividerStyle DecodeDividerStyle(int Code);
// The code of a style: 0-3 for a transparent background (lines in the two
// low bits), 10-12 top line, 20-22 bottom line, 30-32 both, 40-42 neither,
// the last digit solid 0, vertical gradient 1, horizontal gradient 2.
int EncodeDividerStyle(const TDividerStyle& Style);

// Whom the display part of a change reaches besides the selected node.
enum class TPropertiesScope { SelectedOnly, SubItemsOfSameType, AllSubItems };
// Whether a node visited below the selected one (or the selected one) is
// changed.
bool NodeInPropertiesScope(TPropertiesScope Scope, bool IsSelected, TFolderType NodeType, TFolderType SelectedType);

// What the dialog shows and what it returns.
struct TFolderPropertiesValues {
    // " &Details ".
    QString Name;
    bool NameEditable = false;
    QString Author;
    QString CreatedOn;
    QString TypeText;
    QString Comments;
    int FlagId = 0;
    // " D&isplay Style ".
    bool UseCustomFont = false;
    QString FontName;
    int FontSize = 8;
    int32_t FontColor = 0;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool StrikeOut = false;
    bool UseCustomIcon = false;
    QImage CustomIcon;  // null: the folder has none
    TDividerStyle Divider;
    int DividerHeight = 1;
    int32_t DividerColor = 0xC0C0C0;
    int32_t BackColor = 0;
    TPropertiesScope Scope = TPropertiesScope::SelectedOnly;
    // The two sub-item choices are offered (the node has children) and
    // their captions.
    bool SubItemsOffered = false;
    QString SameTypeCaption = QStringLiteral("This item and all sub-items of same type");
    QString AllCaption = QStringLiteral("This item and all sub-items");
    bool KeepAsDefaults = false;
};

// The two sub-item captions for a folder type's singular and plural
// captions: "This " + singular + " and Sub-" + plural + " under this " +
// singular, and "This " + singular + " and all sub-items under this " +
// singular.
void SetSubItemCaptions(TFolderPropertiesValues& Values, const QString& Singular, const QString& Plural);
