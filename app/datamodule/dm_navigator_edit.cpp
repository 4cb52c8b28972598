// The navigator slice's second half (see dm.h): what a user does to a node
// of any section's tree other than selecting it. Renaming in place, moving
// folders by drag and drop (the new parent written and both sibling sets
// renumbered in one transaction, so the move survives a reload), moving the
// rows of a section's list onto a folder, the Delete key, the hand cursor
// and flag balloon over a node's flag marker and picture, the pending click
// that opens the flag menu or the icon choice once the click is over, and a
// folder's own icon from the icon library. The drop rules themselves are
// plain functions in app/navigator/navigator_drag.h; the flag menu is
// dm_flags_menu.cpp.
#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "app/folders/nav_node_data.h"

#include "app/navigator/navigator_drag.h"
#include "app/navigator/navigator_tree.h"
#include "app/sections/section_window.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/balloon.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/winutils/icon_library_choice.h"

#include <QAction>
#include <QBuffer>
#include <QCursor>
#include <QFontMetrics>
#include <QIcon>
#include <QLabel>
#include <QMetaObject>

#include <algorithm>

namespace {

// The node's name as stored: carriage returns become blanks, line feeds go,
// and blanks and control characters leave both ends.
QString cleanNodeName(const QString& Text)
{
    // A Windows line break costs one blank: "Old\r\nplans" becomes "Old plans".
    QString name = Text;
    name.replace(QLatin1Char('\r'), QLatin1Char(' '));
    name.remove(QLatin1Char('\n'));
    // Both ends move inwards over code units up to 32. For a name of nothing but blanks, first
    // runs up to last, the second loop does not start and the result is empty, which the rename
    // then has to refuse.
    qsizetype first = 0, last = name.size();
    while (first < last && name[first].unicode() <= 32)
        ++first;
    while (last > first && name[last - 1].unicode() <= 32)
        --last;
    return name.mid(first, last - first);
}

// The walk starts at the parent, so a node is not inside itself; a null Node gives false.
bool isInside(const TNavNode* Node, const TNavNode* Ancestor)
{
    for (const TNavNode* up = Node ? Node->Parent() : nullptr; up; up = up->Parent())
        if (up == Ancestor)
            return true;
    return false;
}

// The children of Parent (null: the top level) in tree order.
std::vector<TNavNode*> childrenOf(TNavigatorModel& Model, TNavNode* Parent)
{
    // The list is a copy of the pointers, so a caller can erase and insert in it to plan a new
    // order while the model stays as it is.
    std::vector<TNavNode*> nodes;
    const int count = Parent ? Parent->Count() : Model.RootCount();
    for (int i = 0; i < count; ++i)
        nodes.push_back(Parent ? Parent->ChildAt(i) : Model.RootAt(i));
    return nodes;
}

} // namespace

bool Tdm::navHolds(int Permission) const
{
    // Permission 0 stands for "no right needed". SignedIn() is asked before the administrator mark
    // of CurrentUser counts; everyone else goes through HasPermission.
    return Permission == 0 || (SignedIn() && CurrentUser.IsAdministrator) || HasPermission(Permission);
}

bool Tdm::navMayEdit(TFolderType Type) const { return navHolds(EditPermissionOfFolderType(Type)); }

// ---- Renaming

void Tdm::vstPlannersTreeEditing(TNavigatorTree*, TNavNode* Node, bool& Allowed)
{
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    // Allowed is written on every path, so a closed folder table, a node without data or a missing
    // right leaves the editor shut.
    Allowed = Folders && Folders->GetActive() && data && IsRenamableFolderType(data->FolderType, data->Id) &&
              navMayEdit(data->FolderType);
}

void Tdm::vstPlannersTreeNewText(TNavigatorTree*, TNavNode* Node, const QString& NewText)
{
    TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (!Folders || !Folders->GetActive() || !data || NewText.isEmpty())
        return;
    // The editor opens only with the right; a call from elsewhere is held to
    // the same rule.
    if (!navMayEdit(data->FolderType))
        return;
    // NewText was not empty, but it may have held just blanks or line breaks, so the cleaned name
    // is tested again before anything is written.
    const QString name = cleanNodeName(NewText);
    if (name.isEmpty())
        return;
    if (Folders->Locate("id", TVariant::FromInteger(data->Id))) {
        Folders->Edit();
        Folders->SetAsWideString("Name", name);
        // A refused post leaves here, so the node, the section headers and the mail account all
        // keep the old name together with the row.
        if (!Folders->Post())
            return;
        data->Name = name;
        // A section header naming the folder shows its new name at once.
        for (int section = 0; section < int(CurrentFolders.size()); ++section) {
            // The index into CurrentFolders is the section code that SectionWindow takes. The loop
            // goes on after a match, because more than one section may have this folder as its
            // current one.
            if (CurrentFolders[size_t(section)].Id != data->Id)
                continue;
            CurrentFolders[size_t(section)].Name = name;
            if (TBaseSubForm* window = SectionWindow(section))
                window->pbSectionHeader()->update();
        }
    }
    // For these two folder types the name is also held by the mail account whose FolderId is this
    // folder, so the account row is renamed along with it. Ids of 0 or less are not looked up.
    if ((data->FolderType == 1801 || data->FolderType == 1901) && data->Id > 0 && EmailAccounts &&
        EmailAccounts->GetActive() && EmailAccounts->Locate("FolderId", TVariant::FromInteger(data->Id))) {
        EmailAccounts->Edit();
        EmailAccounts->SetAsWideString("Name", name);
        EmailAccounts->Post();
    }
}

// ---- Dragging and dropping

void Tdm::vstPlannersTreeDragAllowed(TNavigatorTree*, TNavNode* Node, bool& Allowed)
{
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    Allowed = Folders && Folders->GetActive() && data && IsDraggableFolderType(data->FolderType) &&
              navMayEdit(data->FolderType);
}

void Tdm::vstPlannersTreeDragOver(TNavigatorTree* Tree, const TNavDragItems& Source, TNavDropMode Mode,
                                  TNavNode* Target, bool& Accept)
{
    // Refusal is the starting value, so the early return without a tree refuses the drop as well.
    Accept = false;
    if (!Tree)
        return;
    // For a drag within the tree the dragged folder is taken to be the focused node, not something
    // carried in Source. That is why the target is compared with the focus here, and why the drop
    // handler reads the focus again.
    TNavNode* focused = Tree->FocusedNode();
    TNavDropQuery query;
    query.Items = Source;
    query.FromThisTree = Source.Source == TNavDragSource::Tree && Source.TreeId == NavTreeId(Tree);
    query.HasTarget = Target != nullptr;
    query.TargetIsFocused = Target && Target == focused;
    // This lets the drop rules know when a folder would land below itself, which would cut its
    // branch off from the tree.
    query.TargetInsideFocused = Target && focused && isInside(Target, focused);
    query.TargetTopLevel = Target && Target->Depth() == 0;
    query.TargetType = Target && Target->Data() ? Target->Data()->FolderType : 0;
    query.Mode = Mode;
    // Which right counts depends on what is dragged: a folder needs the edit right for its own
    // type, while rows from a list need the one that belongs to their source.
    if (Source.Source == TNavDragSource::Tree) {
        const TNavNodeData* dragged = focused ? focused->Data() : nullptr;
        query.MayEdit = dragged && navMayEdit(dragged->FolderType);
    } else {
        query.MayEdit = navHolds(EditPermissionOfDragSource(Source.Source));
    }
    Accept = AcceptNavigatorDrop(query);
}

void Tdm::vstPlannersTreeDragDrop(TNavigatorTree* Tree, const TNavDragItems& Source, TNavDropMode Mode,
                                  TNavNode* Target)
{
    if (!Tree || !Target)
        return;
    // The tree asks the acceptance first; a drop that reaches here some
    // other way is held to it too.
    bool accept = false;
    vstPlannersTreeDragOver(Tree, Source, Mode, Target, accept);
    if (!accept)
        return;
    if (Source.Source == TNavDragSource::Tree) {
        TNavNode* folder = Tree->FocusedNode();
        if (folder && folder != Target && folder->HasData())
            moveFolderNode(Tree, folder, Target, Mode);
        return;
    }
    // Rows can only go into a folder, so a drop above or below a node does nothing for them.
    if (Mode == TNavDropMode::On)
        dropItems(Tree, Source, Target);
}

// Works in three stages: plan the new sibling order on copies, write it to the table in one
// transaction, then change the tree. A false result means the nodes have not been moved or
// renumbered.
bool Tdm::moveFolderNode(TNavigatorTree* Tree, TNavNode* Folder, TNavNode* Target, TNavDropMode Mode)
{
    TNavigatorModel& model = *Tree->Model();
    // A drop on the target makes it the parent; a drop above or below makes the folder its
    // sibling. Beside a top-level node there is no parent, so the next test turns that move down.
    TNavNode* newParent = Mode == TNavDropMode::On ? Target : Target->Parent();
    if (!newParent || !newParent->HasData() || !Folders || !Folders->GetActive())
        return false;
    // The target's level is read before the move, so the moved row is not
    // read a second time beside its node when the level is opened later.
    model.LoadChildren(newParent);
    // The row is counted with the folder still in its old place. Among A, B, C, D, dropping A
    // below C gives 2 + 1 = 3.
    int row = Mode == TNavDropMode::On ? newParent->Count() : Target->Row() + (Mode == TNavDropMode::Below ? 1 : 0);

    // The sibling sets as they will be: the old one without the folder, the
    // new one with it at its place.
    TNavNode* oldParent = Folder->Parent();
    std::vector<TNavNode*> newSiblings = childrenOf(model, newParent);
    if (oldParent == newParent) {
        const auto at = std::find(newSiblings.begin(), newSiblings.end(), Folder);
        if (at != newSiblings.end()) {
            // Taking the folder out shifts the later siblings up by one, so a row behind it must
            // shrink too. In the example A stood at 0, 3 becomes 2, and inserting into B, C, D
            // gives B, C, A, D.
            if (int(at - newSiblings.begin()) < row)
                --row;
            newSiblings.erase(at);
        }
    }
    newSiblings.insert(newSiblings.begin() + std::clamp(row, 0, int(newSiblings.size())), Folder);
    // Stays empty when the parent does not change, so the second renumbering then has nothing to
    // write and succeeds.
    std::vector<TNavNode*> oldSiblings;
    if (oldParent != newParent)
        for (TNavNode* sibling : childrenOf(model, oldParent))
            if (sibling != Folder)
                oldSiblings.push_back(sibling);

    // Numbers the rows from 1 in list order. A node without data takes no number; one whose row is
    // not found uses up its number but does not fail the move. A refused post does, and the caller
    // then rolls everything back.
    auto writeOrders = [this](const std::vector<TNavNode*>& Siblings) {
        int number = 0;
        for (TNavNode* sibling : Siblings) {
            const TNavNodeData* data = sibling->Data();
            if (!data)
                continue;
            ++number;
            if (!Folders->Locate("id", TVariant::FromInteger(data->Id)))
                continue;
            Folders->Edit();
            Folders->SetAsInteger("order", number);
            if (!Folders->Post())
                return false;
        }
        return true;
    };
    StartTransaction();
    bool written = false;
    try {
        // The chain stops at the first failure. The new parent and both renumberings count as one
        // change, so either all three are committed or none.
        written = SetFolderParent(Folder->Data()->Id, newParent->Data()->Id) && writeOrders(newSiblings) &&
                  writeOrders(oldSiblings);
    } catch (...) {
        // The transaction must be closed before the exception travels on, or later writes would
        // fall into it.
        RollbackTransaction();
        throw;
    }
    if (!written) {
        RollbackTransaction();
        return false;
    }
    CommitTransaction();

    // The tree follows only after the commit, so it does not show a move the table lost. The row
    // is worked out afresh from the unmoved target and still counts the folder in its old place: 3
    // in the example, not the reduced 2.
    model.MoveNode(Folder, newParent, Mode == TNavDropMode::On ? newParent->Count()
                                                              : Target->Row() + (Mode == TNavDropMode::Below ? 1 : 0));
    // Gives the nodes in memory the same numbers writeOrders gave the rows, again passing over
    // nodes without data.
    for (const std::vector<TNavNode*>* siblings : {&newSiblings, &oldSiblings}) {
        int number = 0;
        for (TNavNode* sibling : *siblings)
            if (TNavNodeData* data = sibling->Data())
                data->Order = ++number;
    }
    Tree->SetExpanded(Target, true);
    Tree->viewport()->update();
    return true;
}

// Moves list rows into the target folder by one of three routes: mail through its window, planner
// events in one transaction, and everything else row by row. The focused node's folder type has to
// suit the source as well as the target's does.
void Tdm::dropItems(TNavigatorTree* Tree, const TNavDragItems& Source, TNavNode* Target)
{
    TNavNode* focused = Tree->FocusedNode();
    TNavNodeData* target = Target->Data();
    const TNavNodeData* focusedData = focused ? focused->Data() : nullptr;
    if (!target || !focusedData || !ItemDropTargetFits(Source.Source, target->FolderType, focusedData->FolderType))
        return;
    const int targetId = target->Id;
    // The section's window may not exist. Mail then stays where it is, while the other sources are
    // still written to their tables and just have no list to update.
    TSectionWindow* window = AsSectionWindow(SectionWindow(SectionOfDragSource(Source.Source)));

    // The mail window moves its own selection, so Source.Ids plays no part here, and neither the
    // folder counts nor the option to show the destination is handled on this route.
    if (Source.Source == TNavDragSource::MailList) {
        if (window)
            window->MoveSelectedMessages(targetId);
        return;
    }

    std::vector<int> moved;
    if (Source.Source == TNavDragSource::PlannerYearGrid) {
        if (!PlannerRecs || !PlannerRecs->GetActive())
            return;
        StartTransaction();
        try {
            // An id below 1, a row not found or a refused post merely leaves that event out of
            // moved; the others still go through. Only an exception undoes the whole batch.
            for (auto id = Source.Ids.rbegin(); id != Source.Ids.rend(); ++id) {
                if (*id < 1 || !PlannerRecs->Locate("id", TVariant::FromInteger(*id)))
                    continue;
                PlannerRecs->Edit();
                PlannerRecs->SetAsInteger("PlannerId", targetId);
                if (PlannerRecs->Post())
                    moved.push_back(*id);
            }
        } catch (...) {
            RollbackTransaction();
            throw;
        }
        CommitTransaction();
        // The window drops the events after the commit, and just those that were really stored, so
        // none disappears from the grid while its row still has the old planner.
        if (window && !moved.empty())
            window->RemovePlannerEvents(moved);
        if (Options.FocuseDestinationFolderAfterDD)
            SelectNodeById(Tree, targetId);
        Tree->viewport()->update();
        return;
    }

    const char* table = ItemTableOfDragSource(Source.Source);
    if (!table)
        return;
    for (int id : Source.Ids) {
        if (id <= 0)
            continue;
        int oldFolder = 0;
        bool handled = false;
        // The window gets the first chance. If it sets handled, its return value decides;
        // otherwise, as when there is no window, the row is moved directly in its table. Both ways
        // report the former folder through oldFolder, which the counts below need.
        const bool movedByWindow = window && window->MoveDroppedItem(id, targetId, oldFolder, handled);
        if (handled ? !movedByWindow : !MoveItemToFolder(QString::fromLatin1(table), id, targetId, &oldFolder))
            continue;
        moved.push_back(id);
        // An item dropped on the folder it is already in counts as moved but must not change the
        // counts. Otherwise one item going from a folder of 5 to a folder of 2 leaves 4 and 3.
        if (oldFolder == targetId)
            continue;
        // Only nodes already loaded carry a count to correct; nothing is loaded just for this.
        if (TNavNode* old = FindLoadedNodeById(Tree, oldFolder))
            if (TNavNodeData* data = old->Data())
                --data->NumOfItems;
        if ((target = Target->Data()))
            ++target->NumOfItems;
    }
    // Tasks leave their list in any case; the other lists only when the
    // destination is not shown instead.
    const bool showDestination = Options.FocuseDestinationFolderAfterDD;
    if (window && !moved.empty() && (Source.Source == TNavDragSource::TasksList || !showDestination))
        window->RemoveListItems(moved);
    if (showDestination)
        SelectNodeById(Tree, targetId);
    Tree->viewport()->update();
}

// ---- Keys

void Tdm::vstPlannersTreeKeyUp(TNavigatorTree* Tree, int& Key, Qt::KeyboardModifiers)
{
    if (!Tree || Key != Qt::Key_Delete)
        return;
    // The key is used up from here on, even when the section has no delete command.
    Key = 0;
    const char* command = DeleteCommandOfSection(Tree->SectionCode());
    if (!command)
        return;
    QWidget* window = SectionWindow(Tree->SectionCode());
    // Without a section window, the action is looked for in the window that holds the tree.
    if (!window)
        window = Tree->window();
    QAction* action = window ? window->findChild<QAction*>(QString::fromLatin1(command)) : nullptr;
    if (!action) {
        DynaMessOK(mkInformation, QStringLiteral("Deleting from this tree is not part of this build yet."));
        return;
    }
    // The enabled state has to be brought up to date first, since the answer of isEnabled below
    // decides whether anything is deleted.
    UpdateActions();
    if (action->isEnabled())
        action->trigger();
}

// ---- The mouse

void Tdm::hideFlagBalloon()
{
    // The key is forgotten along with the balloon, so coming back to the same node shows it again.
    BalloonItemKey.clear();
    if (FBalloon)
        FBalloon->HideBalloon();
}

void Tdm::vstPlannersTreeMouseMove(TNavigatorTree* Tree, Qt::MouseButtons Buttons, int X, int Y)
{
    // With the left button down a drag may be under way, so cursor and balloon are left as they
    // are.
    if (!Tree || (Buttons & Qt::LeftButton))
        return;
    TNavNode* node = nullptr;
    const TNavHitPart part = Tree->HitTest(QPoint(X, Y), &node);
    const TNavNodeData* data = node ? node->Data() : nullptr;
    QWidget* surface = Tree->viewport();
    if (!node) {
        surface->unsetCursor();
        hideFlagBalloon();
        return;
    }
    // The hand appears over the marker place of flagged and unflagged nodes alike, because a click
    // there opens the flag menu in either case. The balloon needs its option and a first flag.
    if (part == TNavHitPart::StateImage) {
        surface->setCursor(Qt::PointingHandCursor);
        if (Options.ShowNavFlagMarkerIconBalloon && data && data->Flag1 > 0) {
            const QString key = QString::number(data->Id);
            // Mouse moves arrive in quick succession; the balloon is built once per node and stays
            // up while the pointer remains on that marker. Leaving it reaches the hide call at the
            // end.
            if (key != BalloonItemKey) {
                BalloonItemKey = key;
                QStringList names;
                // Names the first flag and up to four more, passing over empty places: 3, 0, 7, 0,
                // 0 gives the names of flags 3 and 7, joined by a comma.
                for (int flag : {data->Flag1, data->Flags02To10[0], data->Flags02To10[1], data->Flags02To10[2],
                                 data->Flags02To10[3]}) {
                    if (flag <= 0)
                        continue;
                    QString name;
                    GetFlagName(flag, false, name);
                    names << name;
                }
                const QString text = QStringLiteral("Flagged as ") + names.join(QStringLiteral(", "));
                TBalloon* balloon = Balloon();
                const QPoint screen = surface->mapToGlobal(QPoint(X, Y));
                const QSize titleSize = balloon->TitleLabel->fontMetrics().size(0, data->Name);
                const QSize textSize = BalloonTextSize(balloon->TextLabel->fontMetrics(), text);
                // This layout is run just to learn the balloon's width. The area runs from -65536
                // and is 131072 wide and high, so screen edges do not affect the result. With a
                // width of 200, a pointer at x = 150 passes 1 as the last argument below and one
                // at 200 passes 0.
                const int width =
                    LayoutBalloon(screen.x(), screen.y(), titleSize, textSize, 0, QRect(-65536, -65536, 1 << 17, 1 << 17))
                        .Window.width();
                balloon->ShowBalloon(screen.x(), screen.y(), data->Name, text, 0, 30, screen.x() < width ? 1 : 0);
            }
            return;
        }
    } else if (part == TNavHitPart::Image && Options.ShowIconSelectorOnIconClick) {
        surface->setCursor(Qt::PointingHandCursor);
    } else {
        surface->unsetCursor();
    }
    hideFlagBalloon();
}

void Tdm::vstPlannersTreeMouseUp(TNavigatorTree* Tree, Qt::MouseButton Button, Qt::KeyboardModifiers, int X, int Y)
{
    // While a click is waiting for its queued handler, further clicks are dropped, so the pending
    // node cannot be replaced under it.
    if (!Tree || Button != Qt::LeftButton || TreeClickPending)
        return;
    TNavNode* node = nullptr;
    const TNavHitPart part = Tree->HitTest(QPoint(X, Y), &node);
    // The hand set by the mouse move handler is what marks a spot as clickable. WA_SetCursor makes
    // sure the viewport has a cursor of its own and is not merely showing one inherited from a
    // parent.
    if (!node || Tree->viewport()->cursor().shape() != Qt::PointingHandCursor ||
        !Tree->viewport()->testAttribute(Qt::WA_SetCursor))
        return;
    // The point is taken now and copied into the queued call, because the pointer may have moved
    // by the time the menu opens.
    const QPoint screen = Tree->viewport()->mapToGlobal(QPoint(X, Y));
    if (part == TNavHitPart::Image && Options.ShowIconSelectorOnIconClick) {
        TreeClickPending = true;
        SetPendingNode(Tree, node);
        // Queued, so the icon choice starts from the event loop after the tree has finished with
        // this mouse event. The pending node must be set before that.
        QMetaObject::invokeMethod(this, [this] { WMChooseFolderIcon(); }, Qt::QueuedConnection);
    } else if (part == TNavHitPart::StateImage) {
        TreeClickPending = true;
        SetPendingNode(Tree, node);
        QMetaObject::invokeMethod(this, [this, screen] { WMFlagMenu(screen); }, Qt::QueuedConnection);
    }
}

// ---- The pending click and the balloon

void Tdm::SetPendingNode(TNavigatorTree* Tree, TNavNode* Node)
{
    FPendingTree = Tree;
    FPendingNode = Node;
}

TNavigatorTree* Tdm::PendingTree() const { return FPendingTree; }

TNavNode* Tdm::PendingNode() const
{
    TNavigatorTree* tree = FPendingTree;
    if (!tree || !FPendingNode)
        return nullptr;
    // The node may have gone with a rebuilt level; only a node the tree
    // still holds is answered.
    TNavNode* const wanted = FPendingNode;
    // The remembered pointer is only compared with the nodes of the tree and not followed, so a
    // node that has been deleted is not touched.
    return WalkNavigatorNodes(*tree, false, [wanted](TNavNode* node) { return node == wanted; });
}

void Tdm::ClearPendingNode()
{
    FPendingTree = nullptr;
    FPendingNode = nullptr;
}

// A balloon handed in here stays the caller's to delete; just the one made in Balloon() belongs to
// FOwnBalloon.
void Tdm::SetBalloon(TBalloon* Balloon) { FBalloon = Balloon; }

TBalloon* Tdm::Balloon()
{
    // Created on first use, and only if no balloon has been set. FBalloon is what the rest of the
    // code uses, whoever owns the object.
    if (!FBalloon) {
        auto* balloon = new TBalloon;
        FOwnBalloon.reset(balloon);
        FBalloon = balloon;
    }
    return FBalloon;
}

void Tdm::WMChooseFolderIcon()
{
    // Released before the node is looked up, so a node that has gone meanwhile does not leave the
    // tree ignoring clicks.
    TreeClickPending = false;
    if (TNavNode* node = PendingNode())
        ChooseCustomFolderIcon(PendingTree(), node);
    ClearPendingNode();
}

// ---- A folder's own icon

void Tdm::storeCustomFolderIcon(TNavNodeData& Data, const QImage& Icon, bool Small)
{
    // The caller must have put Folders on the folder's row and called Edit, and must post
    // afterwards; here the fields are only filled in.
    QByteArray bytes;
    {
        // The buffer lives in its own block, so it is finished with bytes before they are read
        // below. If the picture cannot be encoded, bytes is emptied so that no partial icon is
        // stored.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!Icon.save(&buffer, "ICO"))
            bytes.clear();
    }
    // The count shows whether the image list really took the icon. Only then is a new index
    // registered for the folder; otherwise the node keeps the one it had.
    const int before = ImageListFolders->Count();
    ImageListFolders->AddIcon(&Icon, Small, true);
    if (ImageListFolders->Count() > before)
        Data.ImageIndex = RegisterCustomFolderIcon(Data.Id);
    std::unique_ptr<TStream> stream = Folders->CreateBlobStream("customfoldericon", TBlobStreamMode::bmWrite);
    if (stream) {
        stream->Write(bytes.constData(), bytes.size());
        // Writing to the stream is not the last step: the filled stream is handed back to the
        // field here, before the caller posts the row.
        Folders->StoreBlobStream("customfoldericon", stream.get());
    }
    // The row gets this fixed value, while the node in memory holds the index registered above for
    // the running image list.
    Folders->SetAsInteger("ImageIndex", 61);
}

void Tdm::ChooseCustomFolderIcon(TNavigatorTree* Tree, TNavNode* Node)
{
    TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (!Folders || !Folders->GetActive() || !data || !navMayEdit(data->FolderType))
        return;
    // Looked up before the library opens, so the user is not asked to pick an icon for a folder
    // whose row has gone.
    if (!Folders->Locate("id", TVariant::FromInteger(data->Id)))
        return;
    if (!IconLibraryAvailable()) {
        DynaMessOK(mkInformation, QStringLiteral("The icon library is not part of this build yet."));
        return;
    }
    QImage icon;
    // Cancelling, or a choice that yields no picture, leaves both the row and the node unchanged.
    if (!ChooseIconFromLibrary(&icon) || icon.isNull())
        return;
    // The icon library's choice may have moved the table's current row.
    if (!Folders->Locate("id", TVariant::FromInteger(data->Id)))
        return;
    Folders->Edit();
    storeCustomFolderIcon(*data, icon, true);
    Folders->Post();
    // The size held for the former picture is cleared before the tree is laid out again.
    data->ImageWidth = data->ImageHeight = 0;
    if (Tree) {
        // The model reports the change first, then the items are laid out anew, as the new picture
        // may differ in size, and finally the view is repainted.
        Tree->Model()->NodeChanged(Node);
        Tree->doItemsLayout();
        Tree->viewport()->update();
    }
}
