// The driver's navigator commands, on the current section's folder tree:
//   tree           the visible nodes, one a line, indented two blanks a
//                  level: "<tree text> <static text> [id <id>] [type <type>]"
//                  (an empty static text leaves out its blank)
//   select ID      Tdm.LoadAndSelectNodeById; prints "SELECTED <id>", or
//                  "SELECTED none" when no node has that id
//   expand ID      loads and expands the node of ID; "EXPANDED <id>" or
//                  "EXPANDED none"
//   newfolder NAME the section frame's "Add New Folder" with NAME under the
//                  selected node (the top folder when none is selected);
//                  prints "FOLDER <id>" of the new, selected node
// Each works in the tree as a user does, so the tree's window becomes the
// active one.
#include "program/drive/drive.h"
#include "program/drive/drive_navigator.h"
#include "program/drive/drive_action.h"
#include "program/drive/drive_typing.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/item_roles.h"
#include "app/navigator/navigator_tree.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

TNavigatorTree* currentNavigatorTree(TDriveContext& Context, const char* Command)
{
    TNavigatorTree* tree = dm ? dm->SectionTree(dm->CurrentSection()) : nullptr;
    if (!tree) {
        Context.Fail(QStringLiteral("%1: section %2 shows no folder tree")
                         .arg(QLatin1String(Command))
                         .arg(dm ? dm->CurrentSection() : -1));
        return nullptr;
    }
    // As a user's click in the tree would, which makes its window the
    // active one (the one a screenshot takes).
    tree->window()->activateWindow();
    tree->setFocus();
    return tree;
}

void PrintFolderPaths(TDriveContext& Context, TNavigatorTree& Tree, TNavNode* Node, const QString& Path)
{
    // The children are loaded by expanding; the tree is left as it was.
    const bool expanded = Tree.IsExpanded(Node);
    Tree.SetExpanded(Node, true);
    for (int i = 0; i < Node->Count(); ++i) {
        TNavNode* child = Node->ChildAt(i);
        const QString path = Path + QLatin1Char('/') + child->Data()->Name;
        Context.Print(QStringLiteral("FOLDER ") + path);
        PrintFolderPaths(Context, Tree, child, path);
    }
    Tree.SetExpanded(Node, expanded);
}

TNavNode* NodeOfPath(TNavigatorTree& Tree, const QString& Path)
{
    TNavNode* node = nullptr;
    for (const QString& part : Path.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        TNavNode* found = nullptr;
        if (!node) {
            for (int i = 0; i < Tree.Model()->RootCount() && !found; ++i)
                if (Tree.Model()->RootAt(i)->Data() && Tree.Model()->RootAt(i)->Data()->Name == part)
                    found = Tree.Model()->RootAt(i);
        } else {
            Tree.Model()->LoadChildren(node);
            for (int i = 0; i < node->Count() && !found; ++i)
                if (node->ChildAt(i)->Data() && node->ChildAt(i)->Data()->Name == part)
                    found = node->ChildAt(i);
        }
        if (!found)
            return nullptr;
        node = found;
    }
    return node;
}

TNavNode* AddNamedFolder(TDriveContext& Context, TNavigatorTree& Tree, QAction* AddFolder,
                         const std::function<void()>& Update, const QString& Name, const char* Command)
{
    Tree.setFocus();
    if (!Tree.FocusedNode())
        if (TNavNode* top = Tree.Model()->FirstRoot())
            Tree.FocusAndSelect(top);
    RunWindowAction(Context, AddFolder, Update);
    auto* editor = qobject_cast<QLineEdit*>(Tree.NodeEditor());
    TNavNode* node = Tree.FocusedNode();
    if (!editor || !node || !node->Data()) {
        Context.Fail(QStringLiteral("%1: no folder caption editor opened").arg(QString::fromLatin1(Command)));
        return nullptr;
    }
    editor->selectAll();
    DriveTypeText(editor, Name);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    return node;
}

namespace {

bool navigatorId(TDriveContext& Context, const QString& Argument, const char* Command, int& Id)
{
    bool ok = false;
    Id = Argument.trimmed().toInt(&ok);
    if (!ok)
        Context.Fail(QStringLiteral("%1 needs a folder id, not \"%2\"").arg(QLatin1String(Command), Argument));
    return ok;
}

void printVisibleNodes(TDriveContext& Context, TNavigatorTree& Tree, TNavNode* Node)
{
    const QModelIndex index = Tree.IndexOf(Node);
    QString line = QString(Node->Depth() * 2, QLatin1Char(' ')) + index.data(Qt::DisplayRole).toString();
    if (const QString statics = index.data(kStaticTextRole).toString(); !statics.isEmpty())
        line += QLatin1Char(' ') + statics;
    if (const TNavNodeData* data = Node->Data())
        line += QStringLiteral(" [id %1] [type %2]").arg(data->Id).arg(data->FolderType);
    Context.Print(line);
    if (Tree.IsExpanded(Node))
        for (int i = 0; i < Node->Count(); ++i)
            printVisibleNodes(Context, Tree, Node->ChildAt(i));
}

} // namespace

ZT_DRIVE_COMMAND(tree)
{
    TNavigatorTree* tree = currentNavigatorTree(Context, "tree");
    if (!tree)
        return;
    for (int i = 0; i < tree->Model()->RootCount(); ++i)
        printVisibleNodes(Context, *tree, tree->Model()->RootAt(i));
}

ZT_DRIVE_COMMAND(select)
{
    int id = 0;
    if (!navigatorId(Context, Argument, "select", id))
        return;
    TNavigatorTree* tree = currentNavigatorTree(Context, "select");
    if (!tree)
        return;
    TNavNode* node = dm->LoadAndSelectNodeById(tree, id);
    Context.Print(node ? QStringLiteral("SELECTED %1").arg(id) : QStringLiteral("SELECTED none"));
}

ZT_DRIVE_COMMAND(expand)
{
    int id = 0;
    if (!navigatorId(Context, Argument, "expand", id))
        return;
    TNavigatorTree* tree = currentNavigatorTree(Context, "expand");
    if (!tree)
        return;
    TNavNode* node = dm->FindNodeById(tree, id);
    if (node)
        tree->SetExpanded(node, true);
    Context.Print(node ? QStringLiteral("EXPANDED %1").arg(id) : QStringLiteral("EXPANDED none"));
}

ZT_DRIVE_COMMAND(newfolder)
{
    TNavigatorTree* tree = currentNavigatorTree(Context, "newfolder");
    if (!tree)
        return;
    TNavNode* node = dm->NavAddNewFolder(dm->CurrentSection(), Argument.trimmed());
    if (!node || !node->HasData())
        return Context.Fail(QStringLiteral("newfolder: no folder was made"));
    Context.Print(QStringLiteral("FOLDER %1").arg(node->Data()->Id));
}
