// The data module's navigator slice (see dm.h): the shared handlers of every
// section's folder tree (loading a level from Folders, the node's texts,
// fonts, pictures, background and dividers, the sort, collapsing and the
// change of the selected node), starting a tree, adding folder nodes, and
// the section windows' trees (their pictures, top folder, root, expanded
// nodes and the section frame's "Add New Folder"). The tree itself is
// app/navigator's; the walks that find nodes by id are dm_locate.cpp.
#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/folders/nav_node_data.h"
#include "app/settings/app_options.h"

#include "app/folders/folder_rows.h"
#include "app/folders/folder_visibility.h"
#include "app/navigator/navigator_tree.h"
#include "app/navigator/section_trees.h"
#include "app/navigator/locate.h"
#include "app/sections/section_codes.h"
#include "app/sections/section_frame.h"
#include "app/sections/section_window.h"
#include "data/front/query_columns.h"
#include "data/front/stored_name_order.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "base/datetime/datetime.h"
#include "base/datetime/datetime_format.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/forms/section/load_progress.h"

#include <QAction>
#include <QFontMetrics>
#include <QLinearGradient>
#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// The colour value that means "none" in a folder's font colour.
constexpr int32_t kNoColor = 0x1FFFFFFF;
constexpr int kMailMessageType = 1400;
// From this many nodes on, a level's expand arrows are read together.
constexpr size_t kLevelReadAtOnce = 32;

QColor colorOf(int32_t Value) { return ToQColor(static_cast<TColor>(static_cast<uint32_t>(Value))); }

int32_t colorValueOf(const QColor& Color) { return int32_t(RGBColor(Color.red(), Color.green(), Color.blue())); }

// A node record with the tree's font and no style of its own.
TNavNodeData plainNodeData(const TNavigatorTree& Tree, const QString& Caption, int Id, TFolderType FolderType)
{
    TNavNodeData data;
    data.Id = Id;
    data.Name = Caption;
    data.FolderType = FolderType;
    data.FontName = Tree.font().family();
    data.FontColor = colorValueOf(Tree.palette().color(QPalette::Text));
    data.FontSize = Tree.font().pointSize();
    return data;
}

// The section whose window a selected node of FolderType speaks to, or -1
// for the types the selection changes nothing for.
int selectionSectionOf(TFolderType Type)
{
    switch (Type) {
    case 100: case 101: case 102: case 5930: return 5;
    case 200: case 201: case 202: case 5900: return 4;
    case 300: case 301: case 5300: return 3;
    case 400: case 401: case 402: case 5910: return 6;
    case 500: case 501: case 502: case 5920: return 7;
    case 600: case 601: case 5600: return 2;
    case 1100: case 1101: case 5100: return 10;
    case 1200: case 1201: case 5200: return 11;
    case 1300: case 1301: case 1310: case 1320: case 1330: case 1340: case 1350: case 1360: case 1370:
    case 1801: case 1901: return 9;
    case 1500: case 1501: case 5500: return 13;
    case 1700: case 1730: case 1740: case 1760: case 1765: case 1770: case 1775: case 1780: case 1785:
    case 1790: case 5700: return 12;
    default: return -1;
    }
}

bool isSpecialFolderType(TFolderType Type)
{
    return std::find(Tdm::SpecialFolderTypes.begin(), Tdm::SpecialFolderTypes.end(), Type) !=
               Tdm::SpecialFolderTypes.end() &&
           Type != 1100;
}

// The item table and root permission of a top folder whose static text
// counts all of the section's items.
struct TAllCount {
    TFolderType Type;
    int Permission;
    std::unique_ptr<TVelmDBTable> Tdm::*Table;
};
constexpr TAllCount kAllCounts[] = {
    {1300, 99, &Tdm::EmailList}, {1100, 97, &Tdm::Bookmarks}, {1500, 90, &Tdm::Resources},
    {1200, 101, &Tdm::Vault},    {600, 92, &Tdm::Contacts},   {300, 93, &Tdm::TaskEvents},
};

// The types whose caption is bold while they hold unread mail.
bool boldWhenUnread(TFolderType Type, int Tag)
{
    switch (Type) {
    case 1301: case 1310: case 1370: case 1330: case 1340: case 1350: case 1360: case 1801: case 1901:
        return true;
    case 1320:
        return Tag != kMailMessageType;
    default:
        return false;
    }
}

QColor lightened(QColor Color, int By)
{
    return QColor(std::clamp(Color.red() + By, 0, 255), std::clamp(Color.green() + By, 0, 255),
                  std::clamp(Color.blue() + By, 0, 255));
}

void gradient(QPainter& Painter, const QRect& Rect, const QColor& From, const QColor& To, bool Across)
{
    QLinearGradient blend(Rect.topLeft(), Across ? QPointF(Rect.right() + 1, Rect.top())
                                                 : QPointF(Rect.left(), Rect.bottom() + 1));
    blend.setColorAt(0, From);
    blend.setColorAt(1, To);
    Painter.fillRect(Rect, blend);
}

} // namespace

// ---- Visibility

TFolderViewer Tdm::FolderViewer() const
{
    TFolderViewer viewer;
    viewer.Administrator = CurrentUser.IsAdministrator;
    viewer.HasPermission = [this](int p) { return HasPermission(p); };
    viewer.AllowedFolders = CurrentUser.FolderList;
    return viewer;
}

int Tdm::GetAllowedAncestorFolderId(TNavigatorTree*, TNavNode* Node)
{
    for (TNavNode* node = Node; node; node = node->Parent())
        if (const TNavNodeData* data = node->Data(); data && GetAllowedFolderIndex(data->Id) != -1)
            return data->Id;
    return 0;
}

// ---- Starting a tree and adding nodes

void Tdm::InitFolderTreeRoot(TNavigatorTree* Tree, TFolderType TopType, int TopId)
{
    if (!Tree)
        return;
    QString caption;
    GetFolderTypeCaption(TopType, false, caption);
    const TNavNodeData data = plainNodeData(*Tree, caption, TopId >= 0 ? TopId : GetFolderIdByType(TopType), TopType);
    Tree->BeginUpdate();
    Tree->Model()->Clear();
    TNavNode* top = Tree->Model()->AddChild(nullptr, data);
    Tree->EndUpdate();
    Tree->SetExpanded(top, true);
}

TNavNode* Tdm::AddPlainFolderNode(TNavigatorTree* Tree, TNavNode* ParentNode, const QString& Caption, int Id,
                                  TFolderType FolderType)
{
    if (!Tree)
        return nullptr;
    TNavNode* node = Tree->Model()->AddChild(ParentNode, plainNodeData(*Tree, Caption, Id, FolderType));
    Tree->SetExpanded(node, true);
    return node;
}

void Tdm::ActivateNavigatorNode(TNavigatorTree* Tree, TNavNode* Node) { vstPlannersTreeChange(Tree, Node); }

TNavNode* Tdm::AddSubFolderNode(TNavigatorTree* Tree, TNavNode* Node, const QString& Body, double CreationDate,
                                bool EditName, const QString& Name, TFolderType FolderType)
{
    if (!Tree || !Node || !Node->HasData())
        return nullptr;
    // The level is read first, so the new row is not read a second time
    // beside the node made for it.
    Tree->Model()->LoadChildren(Node);
    const int count = Node->Count();
    const QString name = Name.isEmpty() ? QStringLiteral("New Folder") : Name;
    const int imageIndex = GetFolderTypeImageIndex(FolderType);
    const int id = AddFolder(Node->Data()->Id, FolderType, Body, 0, CreationDate, imageIndex, name);
    if (id <= 0)
        return nullptr;

    Tree->selectionModel()->clearSelection();
    const TFolderStyle& style = GetTypeStyle(FolderType);
    TNavNodeData data;
    data.Id = id;
    data.Name = name;
    data.Order = count + 1;
    data.FolderType = FolderType;
    data.ImageIndex = imageIndex;
    data.UseCustomColor = style.UseCustomColor;
    data.UseCustomFont = style.UseCustomFont;
    data.FontName = style.FontName;
    data.FontColor = style.FontColor;
    data.FontSize = style.FontSize;
    data.Bold = style.Bold;
    data.Italic = style.Italic;
    data.Underline = style.Underline;
    data.Strikeout = style.StrikeOut;
    data.BackColor = style.BackColor;
    data.DividerType = style.DividerStyle;
    data.DividerColor = style.DividerColor;
    data.DividerHeight = style.DividerHeight;
    data.CreationDate = CreationDate;
    TNavNode* node = Tree->Model()->AddChild(Node, data);
    Tree->Model()->InitNode(node);
    Tree->SetExpanded(Node, true);
    Tree->FocusAndSelect(node);
    Tree->SetExpanded(node, true);
    RenumberSiblings(Tree, node);
    if (EditName)
        Tree->EditNode(node);
    return node;
}

TNavNode* Tdm::AddFolderNode(TNavigatorTree* Tree, TNavNode* Node, const QString& Body, double CreationDate,
                             bool EditName, const QString& Name, TFolderType FolderType)
{
    if (!Tree)
        return nullptr;
    TNavNode* parent = Node && Node->HasData() ? Node : nullptr;
    if (!parent) {
        const TFolderType topType = GetTopFolderType(FolderType);
        if (topType == -1)
            return nullptr;
        parent = FindNodeById(Tree, GetFolderIdByType(topType));
    }
    return AddSubFolderNode(Tree, parent, Body, CreationDate, EditName, Name, FolderType);
}

void Tdm::RenumberSiblings(TNavigatorTree* Tree, TNavNode* Node)
{
    if (!Tree || !Node)
        return;
    TNavigatorModel& model = *Tree->Model();
    TNavNode* parent = Node->Parent();
    const bool topLevel = !parent || !parent->Parent();
    const int count = topLevel ? model.RootCount() : parent->Count();
    const bool open = Folders && Folders->GetActive();
    int number = 0;
    for (int i = 0; i < count; ++i) {
        TNavNode* sibling = topLevel ? model.RootAt(i) : parent->ChildAt(i);
        TNavNodeData* data = sibling->Data();
        if (!data)
            continue;
        data->Order = ++number;
        if (open && Folders->Locate("id", TVariant::FromInteger(data->Id))) {
            Folders->Edit();
            Folders->SetAsInteger("order", number);
            Folders->Post();
        }
    }
}

// ---- Loading

void Tdm::vstPlannersTreeInitNode(TNavigatorTree* Tree, TNavNode* Node)
{
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (!data || data->FolderType < 0)
        return;
    // A message of a mail-message tree is no folder: its id is an EmailList
    // id, which must not be taken for the Folders id of some parent.
    if (data->FolderType == kMailMessageType)
        return;
    Node->SetCanExpand(navCanExpand(Tree, *data, FolderHasChildren(data->Id)));
}

bool Tdm::navCanExpand(TNavigatorTree* Tree, const TNavNodeData& Data, bool HasChildRows) const
{
    // A mail-message tree opens a mail folder that holds messages, whose
    // nodes are its children there.
    if (!HasChildRows && Tree && Tree->Tag() == kMailMessageType && ShowsUnreadCount(Data.FolderType))
        return Data.NumOfItems > 0;
    return HasChildRows;
}

std::unordered_set<int> Tdm::navParentsAmong(const std::vector<int>& Ids)
{
    std::unordered_set<int> parents;
    if (Ids.empty())
        return parents;
    // The rows whose parent lies in the level's id range, through the
    // ParentId index; the ids of a level mostly lie close together.
    const auto [low, high] = std::minmax_element(Ids.begin(), Ids.end());
    TVelmDBQuery query(Zentv.get());
    query.GetSQL()->SetText("SELECT DISTINCT ParentId FROM Folders WHERE (ParentId>=:Low) AND (ParentId<=:High)");
    query.ParamByName("Low").SetAsInteger(*low);
    query.ParamByName("High").SetAsInteger(*high);
    query.Open();
    for (query.First(); !query.GetEof(); query.Next())
        parents.insert(query.GetAsInteger("ParentId"));
    query.Close();
    return parents;
}

bool Tdm::navChildrenVisible(TNavigatorTree* Tree, TNavNode* Node)
{
    return FolderChildrenVisible(Node->Data()->FolderType, FolderViewer(), GetAllowedAncestorFolderId(Tree, Node) > 0);
}

void Tdm::forEachChildFolderRow(int ParentId, const std::function<void(TNavNodeData&)>& Visit)
{
    // The id is bound, never written into the text (a server in ANSI_QUOTES
    // mode would read a double-quoted value as a column name).
    // One query for the level; a row with an icon of its own (ImageIndex
    // above 60) is read again by id, which finds or loads that icon.
    // The rows are put in "order" order here, rows of one order in the order
    // they were made in (by id): sorting in the query would build an index
    // over a copy of the level first, as no index of the table serves it.
    // Only the columns a node holds are read (not the notes, the author or
    // the icon itself).
    TVelmDBQuery query(Zentv.get());
    const TFolderNodeColumns columns = FolderNodeColumnsOf(
        Zentv->OpenQuote(), Zentv->CloseQuote(), [this](const std::string& Name) { return Folders->FieldExists(Name); });
    // The local engine's rows are read where they are stored, under one
    // lock for the walk, not from a copy of the level made first.
    query.SetReadInPlace(Zentv->Kind() == dbkLocal);
    query.GetSQL()->SetText("SELECT " + columns.Select + " FROM Folders WHERE (ParentId=:ParentId)");
    query.ParamByName("ParentId").SetAsInteger(ParentId);
    query.Open();
    const TFolderNodeReader reader(query);
    std::vector<TNavNodeData> rows;
    {
        const TVelmDBReadBatch batch(query);
        for (query.First(); !query.GetEof(); query.Next()) {
            rows.emplace_back();
            reader.Copy(rows.back());
        }
    }
    query.Close();
    std::sort(rows.begin(), rows.end(), [](const TNavNodeData& a, const TNavNodeData& b) {
        return a.Order != b.Order ? a.Order < b.Order : a.Id < b.Id;
    });
    for (TNavNodeData& data : rows) {
        if (data.ImageIndex > 60 && !LoadFolderNodeData(data.Id, data))
            continue;
        Visit(data);
    }
}

void Tdm::vstPlannersTreeInitChildren(TNavigatorTree* Tree, TNavNode* Node)
{
    if (!Tree || !Node || !Node->HasData() || !Folders || !Folders->GetActive() || !Zentv)
        return;
    const TNavNodeData parent = *Node->Data();

    // The journal date range: the journals window's date navigator, else
    // day 0 to day 0.
    double from = 0, to = 0;
    if (TSectionWindow* journals = AsSectionWindow(SectionWindow(kJournalsSection));
        journals && journals->NavigatorTree() == Tree) {
        TJournalDateNavigator navigator;
        if (journals->JournalDateNavigator(navigator) && !navigator.Range(from, to))
            return;
    }

    // A message of a mail-message tree has no children: its id is an
    // EmailList id, and the folders below the Folders row of that number
    // are no part of it.
    if (parent.FolderType < 0 || parent.FolderType == kMailMessageType || !navChildrenVisible(Tree, Node))
        return;
    const TFolderViewer viewer = FolderViewer();
    const bool belowAllowed = GetAllowedAncestorFolderId(Tree, Node) > 0;
    const bool journalParent = parent.FolderType == 100 || parent.FolderType == 101 || parent.FolderType == 102;

    std::vector<TNavNode*> added;
    forEachChildFolderRow(parent.Id, [&](TNavNodeData& data) {
        if (!FolderChildVisible(data.FolderType, data.Id, viewer, belowAllowed))
            return;
        if (data.FolderType == 102 && journalParent) {
            const double day = std::floor(data.CreationDate);
            if (day < from || day > to)
                return;
        }
        added.push_back(Tree->Model()->AddChild(Node, data));
        if (isSpecialFolderType(data.FolderType) && SpecialFolderId(data.FolderType) <= 0)
            SetSpecialFolderId(data.FolderType, data.Id);
    });
    // A long level gets its expand arrows from one query, instead of one
    // look-up for each node as the view lays the level out.
    if (added.size() >= kLevelReadAtOnce) {
        std::vector<int> ids;
        ids.reserve(added.size());
        for (TNavNode* child : added)
            ids.push_back(child->Data()->Id);
        const std::unordered_set<int> parents = navParentsAmong(ids);
        for (TNavNode* child : added) {
            const TNavNodeData& data = *child->Data();
            if (data.FolderType >= 0 && data.FolderType != kMailMessageType)
                Tree->Model()->InitNodeAs(child, navCanExpand(Tree, data, parents.count(data.Id) > 0));
        }
    }

    if (Tree->Tag() == kMailMessageType) {
        // A server sorts. The local engine's rows are read in place and put
        // in its order of Subject here (StoredNameOrder): the engine would
        // first copy every row and sort the copy.
        const bool sortHere = Zentv->Kind() == dbkLocal;
        TVelmDBQuery query(Zentv.get());
        // Read where they are stored, under one lock for the walk.
        query.SetReadInPlace(sortHere);
        query.GetSQL()->SetText(std::string("SELECT id,Subject,FlagId FROM EmailList WHERE (FolderId=:FolderId)") +
                                (sortHere ? "" : " ORDER BY Subject"));
        query.ParamByName("FolderId").SetAsInteger(parent.Id);
        query.Open();
        TNavNodeData plain = plainNodeData(*Tree, QString(), 0, kMailMessageType);
        plain.ImageIndex = 26;
        const TQueryColumn id(query, "id"), subject(query, "Subject"), flag(query, "FlagId");
        // The node records are made as they are added, each from the plain
        // one (a message's record differs from it in three fields).
        std::vector<QString> subjects;
        std::vector<bool> unnamed;
        std::vector<int> ids, flags;
        {
            const TVelmDBReadBatch batch(query);
            for (query.First(); !query.GetEof(); query.Next()) {
                if (!sortHere) {
                    plain.Id = id.AsInteger();
                    plain.Name = subject.AsWideString();
                    plain.Flag1 = flag.AsInteger();
                    Tree->Model()->AddChild(Node, plain);
                    continue;
                }
                ids.push_back(id.AsInteger());
                subjects.push_back(subject.AsWideString());
                unnamed.push_back(subject.IsNull());
                flags.push_back(flag.AsInteger());
            }
        }
        query.Close();
        for (size_t i : StoredNameOrder(subjects, unnamed, ids)) {
            plain.Id = ids[i];
            plain.Name = std::move(subjects[i]);
            plain.Flag1 = flags[i];
            Tree->Model()->AddChild(Node, plain);
        }
    }
}

// ---- Display

int Tdm::navUnread(const TNavNodeData& Data) const
{
    // A user of a mail group outside 0 to 9 has no counter of their own, so
    // the navigator shows them no unread count.
    const int group = CurrentUser.EmailGroup;
    if (group < 0 || group >= int(Data.NumOfReadUser.size()))
        return 0;
    return Data.NumOfItems - Data.NumOfReadUser[size_t(group)];
}

void Tdm::vstPlannersTreeGetText(TNavigatorTree*, TNavNode* Node, bool Static, QString& Text)
{
    Text.clear();
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (!data)
        return;
    if (!Static) {
        Text = FolderTreeText(data->FolderType, data->Name);
        return;
    }
    const bool administrator = FolderViewer().Administrator;
    for (const TAllCount& all : kAllCounts)
        if (all.Type == data->FolderType && (administrator || HasPermission(all.Permission))) {
            TVelmDBTable* table = (this->*all.Table).get();
            if (table && table->GetActive())
                Text = QStringLiteral("(All %1)").arg(table->GetRecordCount());
        }
    if (data->FolderType == 102) {
        const double day = data->CreationDate > 1.0 ? std::floor(data->CreationDate) : Today();
        const TFormatSettings settings = DefaultFormatSettings();
        Text = QStringLiteral("(%1)").arg(QString::fromStdString(FormatDateTime(settings.shortDateFormat, day)));
    }
    if (data->FolderType == 100)
        if (TSectionWindow* journals = AsSectionWindow(SectionWindow(kJournalsSection)))
            Text = QStringLiteral("(Shown: %1)").arg(journals->JournalDateRangeDescription());
    if (data->Id != 0 && data->NumOfItems > 0) {
        Text = QStringLiteral("(%1)").arg(data->NumOfItems);
        if (ShowsUnreadCount(data->FolderType))
            if (const int unread = navUnread(*data); unread >= 1)
                Text = QStringLiteral("(%1, %2 unread)").arg(data->NumOfItems).arg(unread);
    }
}

void Tdm::vstPlannersTreePaintText(TNavigatorTree* Tree, TNavNode* Node, bool Static, bool Selected, QFont& Font,
                                   QColor& Color)
{
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (Static) {
        Color = QColor(0, 0, 128);  // navy
        if (TSectionWindow* mail = AsSectionWindow(SectionWindow(9)); mail && mail->MailFilterTabIndex() != 0)
            Color = ToQColor(clBtnShadow);
        return;
    }
    if (!data)
        return;
    if (data->UseCustomColor && !Selected)
        Color = data->FontColor == kNoColor ? ToQColor(SystemColorReference(COLOR_WINDOWTEXT)) : colorOf(data->FontColor);
    if (data->UseCustomFont) {
        if (!data->FontName.isEmpty())
            Font.setFamily(data->FontName);
        if (data->FontSize >= 1 && data->FontSize <= 99)
            Font.setPointSize(data->FontSize);
        Font.setBold(data->Bold);
        Font.setItalic(data->Italic);
        Font.setUnderline(data->Underline);
        Font.setStrikeOut(data->Strikeout);
    }
    if (boldWhenUnread(data->FolderType, Tree ? Tree->Tag() : 0)) {
        bool bold = navUnread(*data) > 0;
        if (!bold && Options.MailerShowSubFolderCumBold && Tree && !Tree->IsExpanded(Node)) {
            // Only the nodes made so far; the first unread ends the walk.
            try {
                int sum = 0;
                std::function<bool(const TNavNode*)> walk = [&](const TNavNode* node) {
                    for (int i = 0; i < node->Count(); ++i) {
                        const TNavNode* child = node->ChildAt(i);
                        if (const TNavNodeData* d = child->Data())
                            sum += navUnread(*d);
                        if (sum > 0 || walk(child))
                            return true;
                    }
                    return sum > 0;
                };
                bold = walk(Node);
            } catch (...) {
            }
        }
        if (bold)
            Font.setBold(true);
    }
}

int Tdm::vstPlannersTreeMeasureItem(TNavigatorTree*, TNavNode* Node, const QFont& Font)
{
    const QFontMetrics metrics(Font);
    int h = metrics.boundingRect(QStringLiteral("Wy")).height();
    h = h < 14 ? 18 : h + 4;
    TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (!data)
        return 16;
    const int image = data->ImageIndex > 60 && data->ImageIndex < ImageListFolders->Count()
                          ? data->ImageIndex
                          : GetFolderTypeImageIndex(data->FolderType);
    QSize size(0, 0);
    if (image >= 0 && image < ImageListFolders->Count()) {
        try {
            ImageListFolders->GetImageSize(image, size);
        } catch (...) {
            size = QSize(0, 0);
        }
    }
    data->ImageWidth = size.width();
    data->ImageHeight = size.height();
    const int height = std::max(data->ImageHeight + 4, h);
    return height <= 48 && data->ImageHeight != 0 ? height : 16;
}

int Tdm::vstPlannersTreeGetImageIndex(TNavigatorTree*, TNavNode* Node, TNavImageKind Kind)
{
    TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (!data)
        return -1;
    if (Kind == TNavImageKind::State)
        return data->Flag1 > 0 ? GetFlagImageIndex(data->Flag1) : (Options.ShowEmptyFlagMarkerInTree ? 0 : -1);
    if (data->ImageIndex > 60 && data->ImageIndex < ImageListFolders->Count())
        return data->ImageIndex;
    return GetFolderTypeImageIndex(data->FolderType);
}

void Tdm::vstPlannersTreeBeforeCellPaint(TNavigatorTree*, TNavNode* Node, QPainter& Painter, const QRect& CellRect)
{
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (!data)
        return;
    const int type = data->DividerType;
    const QColor back = colorOf(data->BackColor);
    const QColor window = ToQColor(clWindow);
    auto in = [type](std::initializer_list<int> set) { return std::find(set.begin(), set.end(), type) != set.end(); };
    if (in({10, 20, 30, 40}))
        Painter.fillRect(CellRect, back);
    if (in({11, 21, 31, 41}))
        gradient(Painter, CellRect, back, window, false);
    if (in({12, 22, 32, 42}))
        gradient(Painter, CellRect, back, window, true);
    const int bar = std::max(0, data->DividerHeight);
    if (bar > 0 && in({1, 3, 10, 11, 12, 30, 31, 32}))
        Painter.fillRect(QRect(CellRect.left(), CellRect.top(), CellRect.width(), bar), colorOf(data->DividerColor));
    if (bar > 0 && in({2, 3, 20, 21, 22, 30, 31, 32}))
        Painter.fillRect(QRect(CellRect.left(), CellRect.bottom() + 1 - bar, CellRect.width(), bar),
                         colorOf(data->DividerColor));
    if (type == 200) {
        gradient(Painter, CellRect, lightened(ToQColor(clBtnFace), 16), window, true);
        Painter.fillRect(QRect(CellRect.left(), CellRect.top(), CellRect.width(), 1), ToQColor(clBtnShadow));
    }
}

int Tdm::vstPlannersTreeCompareNodes(TNavigatorTree*, const TNavNode* A, const TNavNode* B)
{
    const int a = A && A->Data() ? A->Data()->Order : 0;
    const int b = B && B->Data() ? B->Data()->Order : 0;
    return a < b ? -1 : (a > b ? 1 : 0);
}

void Tdm::vstPlannersTreeCollapsed(TNavigatorTree* Tree, TNavNode* Node)
{
    if (!Tree || !Node)
        return;
    for (const TNavNode* up = Tree->FocusedNode(); up; up = up->Parent())
        if (up->Parent() == Node) {
            Tree->FocusAndSelect(Node);
            return;
        }
}

// ---- Selecting

void Tdm::vstPlannersTreeChange(TNavigatorTree* Tree, TNavNode* Node)
{
    const TNavNodeData* record = Node ? Node->Data() : nullptr;
    if (!record)
        return;
    const TNavNodeData data = *record;
    const int section = selectionSectionOf(data.FolderType);
    TBaseSubForm* window = section >= 0 ? SectionWindow(section) : nullptr;
    if (!window)
        return;
    TBusyCursor busy;
    // The node's list or document loads in one step: a click or key given
    // meanwhile waits for it, and a long load shows in the status bar.
    TLoadProgress load(window, data.Name);
    TSectionWindow* sectionWindow = AsSectionWindow(window);
    if (sectionWindow)
        sectionWindow->NavigatorNodeChanging(Tree, Node);

    const TFolderType type = data.FolderType;
    const bool top = type % 100 == 0 && type < 5000;
    TDatabaseStateOptions& state = DatabaseState;
    switch (section) {
    case kJournalsSection:
    case kNotesSection: {
        const bool document = type == 102 || type == 202;
        SetCurrentFolder(section, type, data.Id, top ? QString() : data.Name);
        (section == kJournalsSection ? CurrentJournalID : state.CurrentNoteID) = document ? data.Id : -1;
        break;
    }
    case 6:
        SetCurrentFolder(section, type, data.Id, top ? QString() : data.Name);
        state.CurrentMindscapeId = type == 402 ? data.Id : -1;
        state.CurrentMindscapeCellDBId = -1;
        break;
    case 7:
        SetCurrentFolder(section, type, data.Id, top ? QString() : data.Name);
        state.CurrentPlannerID = type == 502 ? data.Id : -1;
        state.CurrentPlannerEventDBId = -1;
        break;
    case 9:
        SetCurrentFolder(section, type, data.Id, data.Name);
        if (type >= 1310 && type <= 1370 && SpecialFolderId(type) <= 0)
            SetSpecialFolderId(type, data.Id);
        break;
    case 12:
        SetCurrentFolder(section, type, data.Id, type == 1700 ? QString() : data.Name);
        state.CurrentSpreadSheetID = type == 1740 ? data.Id : -1;
        if ((type == 1760 || type == 1770 || type == 1780 || type == 1790) && SpecialFolderId(type) <= 0)
            SetSpecialFolderId(type, data.Id);
        break;
    default:  // tasks, contacts, bookmarks, vault, resources
        SetCurrentFolder(section, type, data.Id, top ? QString() : data.Name);
        break;
    }

    if (sectionWindow)
        sectionWindow->NavigatorNodeChanged(Tree, Node);
    if (QWidget* header = window->PanelSectionHeader())
        header->update();
}

// ---- The section windows' trees

TNavigatorTree* Tdm::SectionTree(int Section) const
{
    TSectionWindow* window = AsSectionWindow(SectionWindow(Section));
    return window ? window->NavigatorTree() : nullptr;
}

namespace {

// The journals window shares its key with the notes window but keeps no
// expanded nodes (its tree follows the date range): saving its tree would
// overwrite the notes window's.
bool keepsExpandedNodes(int Section)
{
    return Section != kJournalsSection;
}

}  // namespace

void Tdm::SetUpSectionTree(int Section, TBaseSubForm* Window)
{
    const TSectionTreeInfo* info = SectionTreeInfo(Section);
    TSectionWindow* sectionWindow = AsSectionWindow(Window);
    TNavigatorTree* tree = sectionWindow ? sectionWindow->NavigatorTree() : nullptr;
    if (!info || !tree)
        return;
    tree->SetHandlers(this);
    tree->SetImageLists(ImageListFolders, ImageListFlagMarkers);
    if (auto* frame = dynamic_cast<TSectionFrame*>(Window); frame && frame->AddFolderAction()) {
        connect(frame->AddFolderAction(), &QAction::triggered, this, [this, Section] { NavAddNewFolder(Section); });
        connect(frame->PropertiesAction(), &QAction::triggered, this, [this, tree] {
            ShowFolderProperties(tree, tree->FocusedNode());
        });
    }
    if (!Folders || !Folders->GetActive())
        return;
    // A database that takes no writes shows the folders it has; the user
    // hears of it on the first change, not on opening the section.
    // The top folder is looked up once: finding a folder by its type reads
    // every folder row.
    int topId = GetFolderIdByType(info->TopFolderType);
    if (topId == 0 && FoldersWritable()) {
        QString caption;
        GetFolderTypeCaption(info->TopFolderType, false, caption);
        topId = AddFolder(0, info->TopFolderType, QString(), 0, 0, GetFolderTypeImageIndex(info->TopFolderType),
                          caption);
        if (topId <= 0)
            topId = GetFolderIdByType(info->TopFolderType);
    }
    InitFolderTreeRoot(tree, info->TopFolderType, topId);
    if (keepsExpandedNodes(Section))
        LoadTreeExpandedNodes(QString::fromLatin1(info->ExpandedNodesKey), tree);
}

void Tdm::SaveSectionTrees()
{
    for (int section = 0; section < kSectionCount; ++section)
        if (const TSectionTreeInfo* info = SectionTreeInfo(section); info && keepsExpandedNodes(section))
            if (TNavigatorTree* tree = SectionTree(section))
                SaveTreeExpandedNodes(QString::fromLatin1(info->ExpandedNodesKey), tree);
}

void Tdm::saveSectionTreeOf(QWidget* Window)
{
    for (int section = 0; section < kSectionCount; ++section)
        if (SectionWindows[size_t(section)] == Window)
            if (const TSectionTreeInfo* info = SectionTreeInfo(section); info && keepsExpandedNodes(section))
                if (TNavigatorTree* tree = SectionTree(section))
                    SaveTreeExpandedNodes(QString::fromLatin1(info->ExpandedNodesKey), tree);
}

TNavNode* Tdm::NavAddNewFolder(int Section, const QString& Name)
{
    const TSectionTreeInfo* info = SectionTreeInfo(Section);
    TNavigatorTree* tree = SectionTree(Section);
    if (!info || !tree)
        return nullptr;
    TNavNode* parent = tree->FocusedNode();
    if (!parent || !parent->HasData())
        parent = FindNodeById(tree, GetFolderIdByType(info->TopFolderType));
    if (!parent)
        return nullptr;
    tree->Model()->LoadChildren(parent);
    QString name = Name;
    if (name.isEmpty())
        MakeNewFolderName(info->FolderType, parent->Count() + 1, name);
    return AddSubFolderNode(tree, parent, QString(), 0, false, name, info->FolderType);
}
