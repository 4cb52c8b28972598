// The driver's commands for editing the current section's folder tree, each
// on its selected node and as a user does it:
//   rename TEXT    opens the node's in-place editor as F2 does, types TEXT
//                  over its name and presses Enter; prints "RENAMED <id>
//                  <name as the node now has it>", or "RENAMED refused" when
//                  no editor opens (no right, a node that keeps its name)
//   flag ID        moves the mouse onto the node's flag marker and clicks it,
//                  which opens the "Flag Markers" menu, and chooses the item
//                  of flag marker ID (0: "Clear Item's Flag Markers");
//                  prints "FLAGGED <node id> <its flag now>"
//   newflag NAME   the same menu, NAME typed into "Create a New Flag
//                  Marker:" and Enter; prints "NEWFLAG <node id> <its flag
//                  now>"
// The changes reach the database as a user's do.
#include "program/drive/drive.h"
#include "program/drive/drive_navigator.h"
#include "program/drive/drive_typing.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>

namespace {

TNavigatorTree* editedTree(TDriveContext& Context, const char* Command, TNavNode*& Node)
{
    TNavigatorTree* tree = currentNavigatorTree(Context, Command);
    if (!tree)
        return nullptr;
    Node = tree->FocusedNode();
    if (!Node || !Node->HasData()) {
        Context.Fail(QStringLiteral("%1: no node is selected").arg(QLatin1String(Command)));
        return nullptr;
    }
    return tree;
}

// Moves the mouse onto the node's flag marker and clicks it; the menu that
// opens once the click is over, or null.
QMenu* openFlagMenu(TNavigatorTree& Tree, TNavNode* Node)
{
    const QModelIndex index = Tree.IndexOf(Node);
    Tree.scrollTo(index);
    const auto* delegate = static_cast<const TNavigatorDelegate*>(Tree.itemDelegate());
    const QRect flag = delegate->RowParts(Tree.visualRect(index), index).StateImage;
    if (flag.isEmpty())
        return nullptr;
    const QPointF point = flag.center();
    QMouseEvent move(QEvent::MouseMove, point, Tree.viewport()->mapToGlobal(point), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QApplication::sendEvent(Tree.viewport(), &move);
    QTest::mouseClick(Tree.viewport(), Qt::LeftButton, Qt::NoModifier, flag.center());
    QElapsedTimer waited;
    waited.start();
    while (!dm->pmFlagMarkers->isVisible() && waited.elapsed() < 5000)
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    return dm->pmFlagMarkers->isVisible() ? dm->pmFlagMarkers : nullptr;
}

QString nodeFlag(TNavNode* Node) { return QString::number(Node->HasData() ? Node->Data()->Flag1 : 0); }

} // namespace

ZT_DRIVE_COMMAND(rename)
{
    TNavNode* node = nullptr;
    TNavigatorTree* tree = editedTree(Context, "rename", node);
    if (!tree)
        return;
    if (!tree->EditNode(node)) {
        Context.Print(QStringLiteral("RENAMED refused"));
        return;
    }
    auto* editor = qobject_cast<QLineEdit*>(tree->NodeEditor());
    if (!editor)
        return Context.Fail(QStringLiteral("rename: the editor did not open"));
    editor->selectAll();
    DriveTypeText(editor, Argument);
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    Context.Print(QStringLiteral("RENAMED %1 %2").arg(node->Data()->Id).arg(node->Data()->Name));
}

ZT_DRIVE_COMMAND(flag)
{
    bool ok = false;
    const int flagId = Argument.trimmed().toInt(&ok);
    if (!ok)
        return Context.Fail(QStringLiteral("flag needs a flag marker id, not \"%1\"").arg(Argument));
    TNavNode* node = nullptr;
    TNavigatorTree* tree = editedTree(Context, "flag", node);
    if (!tree)
        return;
    QMenu* menu = openFlagMenu(*tree, node);
    if (!menu)
        return Context.Fail(QStringLiteral("flag: the Flag Markers menu did not open"));
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions())
        if (!action->isSeparator() && action->data().isValid() && action->data().toInt() == flagId)
            chosen = action;
    if (!chosen) {
        menu->close();
        return Context.Fail(QStringLiteral("flag: the menu has no item of flag marker %1").arg(flagId));
    }
    chosen->trigger();
    menu->close();
    QApplication::processEvents();
    Context.Print(QStringLiteral("FLAGGED %1 %2").arg(node->Data()->Id).arg(nodeFlag(node)));
}

ZT_DRIVE_COMMAND(newflag)
{
    TNavNode* node = nullptr;
    TNavigatorTree* tree = editedTree(Context, "newflag", node);
    if (!tree)
        return;
    QMenu* menu = openFlagMenu(*tree, node);
    if (!menu)
        return Context.Fail(QStringLiteral("newflag: the Flag Markers menu did not open"));
    auto* field = menu->findChild<QLineEdit*>(QStringLiteral("bfmAddNewFlagMarker"));
    if (!field) {
        menu->close();
        return Context.Fail(QStringLiteral("newflag: the menu offers no new flag marker"));
    }
    field->setFocus();
    DriveTypeText(field, Argument.trimmed());
    QTest::keyClick(field, Qt::Key_Return);
    QApplication::processEvents();
    Context.Print(QStringLiteral("NEWFLAG %1 %2").arg(node->Data()->Id).arg(nodeFlag(node)));
}
