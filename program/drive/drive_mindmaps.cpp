// The driver's mind maps commands (see drive.h), on the mind maps window
// (section 6, which must be open). Blocks are named by their index in the
// open map. The window's own commands (printing, export, the Flag button's
// "Clear Flag Marker") run through "sectionaction"; their dialogs are
// answered by "file" and "printto".
//   mindmaps map NAME       "Add a New Zurezuvid" named NAME, selected and open;
//                           "MINDMAPS map <id>"
//   mindmaps block X Y TITLE [| TEXT]  a block at (X, Y) titled TITLE, its
//                           text TEXT; "MINDMAPS block <index>"
//   mindmaps connect FROM TO  a connector from block FROM to block TO
//   mindmaps pick INDEX...  only these blocks selected, the last one focused
//   mindmaps title INDEX TEXT  block INDEX focused, "Edit Note Block Title",
//                           TEXT typed and Enter; "MINDMAPS title <title>"
//   mindmaps find first|next TEXT  TEXT in the quick search box, then "Find
//                           First" or "Find Next Match"; "MINDMAPS found <index>"
//   mindmaps list           "LIST <depth> <text>" per row of the "List" tab
//   mindmaps save           the map saved; "MINDMAPS saved <0|1>"
//   mindmaps hyperlink INDEX  block INDEX's text selected and its "Hyperlink..."
//                           run (answered by "hyperlink"); then "MINDMAPS link
//                           <target>|text=<colour>|back=..|hover=..|hoverback=.."
//                           per link item of the block and "MINDMAPS changed <0|1>"
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "sections/mindmaps/mindmap_descriptions.h"
#include "sections/mindmaps/mindscape_form.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTreeWidget>

#include <functional>

namespace {

TmmObjectBase* mindmapsBlock(TMindscapeForm& Window, const QString& Index)
{
    bool ok = false;
    const int n = Index.toInt(&ok);
    if (!ok || n < 0 || n >= int(Window.mm->Cells.size()))
        return nullptr;
    return Window.mm->Cells[size_t(n)].get();
}

void mindmapsType(QWidget* Target, int Key, const QString& Text)
{
    QKeyEvent press(QEvent::KeyPress, Key, Qt::NoModifier, Text);
    QApplication::sendEvent(Target, &press);
    QKeyEvent release(QEvent::KeyRelease, Key, Qt::NoModifier, Text);
    QApplication::sendEvent(Target, &release);
}

}  // namespace

ZT_DRIVE_COMMAND(mindmaps)
{
    auto* window = dm ? dynamic_cast<TMindscapeForm*>(dm->SectionWindow(6)) : nullptr;
    if (!window)
        return Context.Fail(QStringLiteral("mindmaps: the mind maps window is not open"));
    const QString command = Argument.trimmed().section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.trimmed().section(QLatin1Char(' '), 1).trimmed();
    const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    TMindscape& canvas = *window->mm;
    if (command == QLatin1String("map")) {
        TNavNode* node = window->AddNavigatorNode(TMindscapeAdd::Map, rest);
        if (!node || !node->Data())
            return Context.Fail(QStringLiteral("mindmaps map: no map was added"));
        dm->LoadAndSelectNodeById(window->vstMindscapeTree, node->Data()->Id);
        QApplication::processEvents();
        Context.Print(QStringLiteral("MINDMAPS map %1").arg(window->OpenMapId()));
    } else if (command == QLatin1String("block") && words.size() >= 3) {
        const QString title = rest.section(QLatin1Char(' '), 2).section(QLatin1Char('|'), 0, 0).trimmed();
        const QString text = rest.section(QLatin1Char('|'), 1).trimmed();
        TmmObjectBase* cell = canvas.AddNoteBlock(words[0].toInt(), words[1].toInt());
        cell->TitleText = title;
        if (!text.isEmpty())
            LoadPlainDescription(*cell, text);
        window->MarkChanged();
        window->RefreshViews();
        Context.Print(QStringLiteral("MINDMAPS block %1").arg(canvas.IndexOfCell(cell)));
    } else if (command == QLatin1String("connect") && words.size() == 2) {
        TmmObjectBase* from = mindmapsBlock(*window, words[0]);
        TmmObjectBase* to = mindmapsBlock(*window, words[1]);
        if (!from || !to || !from->AddConnector(to->InternalId))
            return Context.Fail(QStringLiteral("mindmaps connect needs two blocks"));
        canvas.ConnectorPointsValid = false;
        window->MarkChanged();
        window->RefreshViews();
    } else if (command == QLatin1String("hyperlink")) {
        TmmObjectBase* cell = mindmapsBlock(*window, rest.trimmed());
        if (!cell || !cell->Editor())
            return Context.Fail(QStringLiteral("mindmaps hyperlink: no block %1").arg(rest));
        canvas.SelectAll(false);
        canvas.FocusedCell = cell;
        canvas.SetCellSelected(cell, true);
        window->RefreshViews();
        cell->Editor()->selectAll();
        window->RichActions->setTarget(cell->Editor());
        window->RichActions->trigger(QStringLiteral("InsertHyperlink"));
        const RichDocument& document = cell->Editor()->document();
        const auto colour = [](TColor Colour) { return QString::number(uint(Colour), 16); };
        for (const RichItem& item : document.items.items()) {
            if (item.tag.isEmpty())
                continue;
            const TextStyle& style = document.style.textStyle(item.styleNo);
            Context.Print(QStringLiteral("MINDMAPS link %1|text=%2|back=%3|hover=%4|hoverback=%5")
                              .arg(item.tag, colour(style.color), colour(style.backColor), colour(style.hoverColor),
                                   colour(style.hoverBackColor)));
        }
        Context.Print(QStringLiteral("MINDMAPS changed %1").arg(window->ChangePending() ? 1 : 0));
    } else if (command == QLatin1String("pick")) {
        canvas.SelectAll(false);
        canvas.FocusedCell = nullptr;
        for (const QString& index : words) {
            TmmObjectBase* cell = mindmapsBlock(*window, index);
            if (!cell)
                return Context.Fail(QStringLiteral("mindmaps pick: no block %1").arg(index));
            canvas.SetCellSelected(cell, true);
            canvas.FocusedCell = cell;
        }
        window->RefreshViews();
    } else if (command == QLatin1String("title") && words.size() >= 2) {
        TmmObjectBase* cell = mindmapsBlock(*window, words[0]);
        if (!cell)
            return Context.Fail(QStringLiteral("mindmaps title: no block %1").arg(words[0]));
        canvas.SelectAll(false);
        canvas.FocusedCell = cell;
        canvas.SetCellSelected(cell, true);
        window->RefreshViews();
        window->actEditCellTitle->trigger();
        if (!window->edtInPlace->isVisible())
            return Context.Fail(QStringLiteral("mindmaps title: the title cannot be edited"));
        window->edtInPlace->selectAll();
        mindmapsType(window->edtInPlace, Qt::Key_Delete, QString());
        for (const QChar letter : rest.section(QLatin1Char(' '), 1))
            mindmapsType(window->edtInPlace, 0, QString(letter));
        mindmapsType(window->edtInPlace, Qt::Key_Return, QString());
        Context.Print(QStringLiteral("MINDMAPS title ") + cell->TitleText);
    } else if (command == QLatin1String("find") && !words.isEmpty()) {
        window->edQuickSearchTerm->setText(rest.section(QLatin1Char(' '), 1));
        window->tbiFindQuickSearchClick(words[0] == QLatin1String("next") ? 1 : 0);
        Context.Print(QStringLiteral("MINDMAPS found %1").arg(canvas.IndexOfCell(canvas.FocusedCell)));
    } else if (command == QLatin1String("list")) {
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* Item, int Depth) {
            Context.Print(QStringLiteral("LIST %1 %2").arg(Depth).arg(Item->text(0)));
            for (int n = 0; n < Item->childCount(); ++n)
                walk(Item->child(n), Depth + 1);
        };
        for (int n = 0; n < window->vstCells->topLevelItemCount(); ++n)
            walk(window->vstCells->topLevelItem(n), 0);
    } else if (command == QLatin1String("save")) {
        Context.Print(QStringLiteral("MINDMAPS saved %1").arg(int(window->SaveMindMap())));
    } else {
        return Context.Fail(QStringLiteral("mindmaps: unknown command \"%1\"").arg(Argument.trimmed()));
    }
}
