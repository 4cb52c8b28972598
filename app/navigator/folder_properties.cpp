// The folder properties rules (see folder_properties.h).
#include "app/navigator/folder_properties.h"

#include <initializer_list>

namespace {

// Turns folder type numbers and style codes into what the properties dialog needs, and styles back
// into codes. No state is shared between calls: the type functions look a number up in fixed lists
// or ask the folder type rules. DecodeDividerStyle and EncodeDividerStyle are a pair, so a style
// that is encoded and then decoded comes back equal. NodeInPropertiesScope answers for one node at
// a time and leaves the walk over the tree to its caller.
bool inSet(TFolderType Code, std::initializer_list<int> Set)
{
    for (int member : Set)
        if (member == Code)
            return true;
    return false;
}

}  // namespace

QString FolderItemTypeText(TFolderType Type)
{
    static const struct {
        int type;
        const char* text;
    } texts[] = {
        {500, "Top Planner Folder"},   {501, "Planner Folder"},        {502, "Planner Document"},
        {200, "Top Notes Folder"},     {201, "Notes Folder"},          {202, "Note Document"},
        {400, "Top Zurezuvid Folder"}, {401, "Zurezuvid Folder"},      {402, "Zurezuvid Document"},
        {600, "Top Contacts Folder"},  {601, "Contacts Folder"},       {100, "Top Journals Folder"},
        {101, "Journals Folder"},      {102, "Journal Document"},      {300, "Top Tasks Folder"},
        {301, "Tasks Folder"},         {302, "Tasks Document"},        {900, "Top Phrases Folder"},
        {901, "Phrases Folder"},       {1200, "Top Passwords Folder"}, {1201, "Passwords Folder"},
        {1100, "Top Bookmarks Folder"}, {1101, "Bookmarks Folder"},    {1500, "Top Resources Folder"},
        {1501, "Resources Folder"},    {1700, "Top Finance Folder"},   {1740, "Finance SpreadSheet"},
        {1300, "Top Mail Folder"},     {1301, "Mail Folder"},          {1370, "VLM Folder"},
        {1310, "Mail Inbox Folder"},   {1320, "Mail Storage Folder"},  {1330, "Mail Outbox Folder"},
        {1340, "Mail Sent Folder"},    {1350, "Mail Deleted Folder"},  {1360, "Mail Spam Folder"},
        {1801, "IMAP Account"},        {1810, "IMAP Inbox Folder"},    {1820, "IMAP Drafts Folder"},
        {1840, "IMAP Sent Folder"},    {1850, "IMAP Deleted Folder"},  {1860, "IMAP Trash Folder"},
        {1870, "IMAP Folder"},         {1880, "IMAP Message"},         {1901, "Data Feed Account"},
        {1910, "Data Feed Message"},
    };
    // The table is searched first, so a type with its own entry keeps that text even where a later
    // test would accept it too. 1740 ends here, while 1730 and 1760 go on to the shared Finances
    // text.
    for (const auto& entry : texts)
        if (entry.type == Type)
            return QString::fromLatin1(entry.text);
    if (inSet(Type, {1730, 1760, 1765, 1766, 1770, 1775, 1776, 1780, 1785, 1786, 1790}))
        return QStringLiteral("Finances Folder");
    if (IsDeletedItemsFolderType(Type))
        return QStringLiteral("Deleted Items");
    return {};
}

bool FolderNameEditableInProperties(TFolderType Type)
{
    // The in-place rule without an id: the mail and feed accounts (renamable
    // in the tree once they exist) keep their names here.
    return IsRenamableFolderType(Type, 0);
}

TDividerStyle DecodeDividerStyle(int Code)
{
    TDividerStyle style;
    if (Code >= 0 && Code <= 3) {
        style.Top = Code & 1;
        style.Bottom = Code & 2;
        return style;
    }
    const int lines = Code / 10;
    const int fill = Code % 10;
    // The first test catches 4 to 9 and the negative values; 13 fails on its fill and 50 on its
    // lines. The style is still untouched here, so a rejected code yields the default one.
    if (Code < 10 || lines > 4 || fill > 2)
        return style;
    style.Top = lines == 1 || lines == 3;
    style.Bottom = lines == 2 || lines == 3;
    style.Background = fill == 0   ? TFolderBackground::Solid
                       : fill == 1 ? TFolderBackground::VerticalGradient
                                   : TFolderBackground::HorizontalGradient;
    return style;
}

int EncodeDividerStyle(const TDividerStyle& Style)
{
    const int lines = (Style.Top ? 1 : 0) | (Style.Bottom ? 2 : 0);
    if (Style.Background == TFolderBackground::Transparent)
        return lines;
    const int fill = Style.Background == TFolderBackground::Solid              ? 0
                     : Style.Background == TFolderBackground::VerticalGradient ? 1
                                                                               : 2;
    // Both lines are 3 in the low digits but 30 here; neither is 40.
    const int tens = lines == 0 ? 4 : lines;
    return tens * 10 + fill;
}

bool NodeInPropertiesScope(TPropertiesScope Scope, bool IsSelected, TFolderType NodeType, TFolderType SelectedType)
{
    // The selected node is changed whatever the scope, so its type is not compared.
    if (IsSelected)
        return true;
    switch (Scope) {
    case TPropertiesScope::AllSubItems: return true;
    case TPropertiesScope::SubItemsOfSameType: return NodeType == SelectedType;
    case TPropertiesScope::SelectedOnly: break;
    }
    return false;
}

void SetSubItemCaptions(TFolderPropertiesValues& Values, const QString& Singular, const QString& Plural)
{
    // With "Folder" and "Folders" this reads "This Folder and Sub-Folders under this Folder".
    Values.SameTypeCaption = QStringLiteral("This ") + Singular + QStringLiteral(" and Sub-") + Plural +
                             QStringLiteral(" under this ") + Singular;
    Values.AllCaption =
        QStringLiteral("This ") + Singular + QStringLiteral(" and all sub-items under this ") + Singular;
}
