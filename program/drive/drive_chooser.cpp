// The driver's "Choose an item" commands (see drive.h):
//   chooseitem SECTION|NODE[|ROW[|SHOT]] | cancel
//                    the next "Choose an item" dialog shows section code
//                    SECTION, selects the tree node captioned NODE and then
//                    the list row whose first column is ROW, is written as
//                    a picture SHOT.png (into $ZENTAVO_SCREENSHOTS, else
//                    build/screenshots) and presses OK: "CHOOSEITEM ok
//                    type=<kind> id=<id> link=<link>"; cancel, or a node or
//                    row it does not show, presses Cancel ("CHOOSEITEM cancel")
//   sectionaction NAME  triggers the current section window's action NAME
//                    when it is enabled: "SECTIONACTION NAME triggered",
//                    else "SECTIONACTION NAME disabled|missing"
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/forms/section/base_sub_form.h"
#include "app/choosers/choose_folder_form.h"
#include "app/choosers/item_chooser.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

namespace {

struct TItemChooserAnswer {
    int Section = 0;
    QString Node;
    QString Row;
    QString Shot;
    bool Cancel = false;
};

TNavNode* chooserNodeNamed(TNavigatorTree& Tree, const QString& Name)
{
    std::function<TNavNode*(TNavNode*)> walk = [&](TNavNode* Node) -> TNavNode* {
        if (Node->Data() && Node->Data()->Name == Name)
            return Node;
        Tree.Model()->LoadChildren(Node);
        for (int i = 0; i < Node->Count(); ++i)
            if (TNavNode* found = walk(Node->ChildAt(i)))
                return found;
        return nullptr;
    };
    for (int i = 0; i < Tree.Model()->RootCount(); ++i)
        if (TNavNode* found = walk(Tree.Model()->RootAt(i)))
            return found;
    return nullptr;
}

QString chooserShotFolder()
{
    QString folder = qEnvironmentVariable("ZENTAVO_SCREENSHOTS");
    if (folder.isEmpty())
        folder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots")).absolutePath();
    QDir().mkpath(folder);
    return folder;
}

int answerChooser(TDriveContext& Context, const TItemChooserAnswer& Answer, TChooseFolderForm& Form)
{
    Form.show();
    QApplication::processEvents();
    auto cancel = [&] {
        Context.Print(QStringLiteral("CHOOSEITEM cancel"));
        Form.reject();
        return Form.result();
    };
    if (Answer.Cancel)
        return cancel();
    Form.ChooseSection(Answer.Section);
    TNavNode* node = Form.SectionCode == Answer.Section ? chooserNodeNamed(*Form.vst, Answer.Node) : nullptr;
    if (node)
        Form.vst->FocusAndSelect(node);
    QTreeWidgetItem* row = nullptr;
    if (node && !Answer.Row.isEmpty()) {
        const QList<QTreeWidgetItem*> rows = Form.vstListView->findItems(Answer.Row, Qt::MatchExactly, 0);
        row = rows.isEmpty() ? nullptr : rows.first();
        if (row) {
            Form.vstListView->setCurrentItem(row);
            row->setSelected(true);
        }
    }
    QApplication::processEvents();
    if (!Answer.Shot.isEmpty()) {
        const QString path = chooserShotFolder() + QLatin1Char('/') + Answer.Shot + QStringLiteral(".png");
        if (Form.grab().save(path))
            Context.Print(QStringLiteral("SCREENSHOT ") + path);
    }
    if (!node || (!Answer.Row.isEmpty() && !row))
        return cancel();
    if (!Form.btnOK->isEnabled())
        return cancel();
    QString link;
    Form.GetSelectedLink(link);
    Context.Print(QStringLiteral("CHOOSEITEM ok type=%1 id=%2 link=%3").arg(Form.SelectedType).arg(Form.SelectedId).arg(link));
    Form.btnOK->click();
    return Form.result();
}

} // namespace

ZT_DRIVE_COMMAND(chooseitem)
{
    const QString line = Argument.trimmed();
    TItemChooserAnswer answer;
    if (line == QLatin1String("cancel")) {
        answer.Cancel = true;
    } else {
        const QStringList parts = line.split(QLatin1Char('|'));
        bool ok = false;
        answer.Section = parts.value(0).trimmed().toInt(&ok);
        if (!ok || parts.size() < 2 || parts.value(3).contains(QLatin1Char('/')))
            return Context.Fail(QStringLiteral("chooseitem needs SECTION|NODE[|ROW[|SHOT]] or cancel"));
        answer.Node = parts.value(1).trimmed();
        answer.Row = parts.value(2).trimmed();
        answer.Shot = parts.value(3).trimmed();
    }
    TDriveContext* context = &Context;
    SetItemChooserRunner([context, answer](TChooseFolderForm& Form) {
        // One answer for the next dialog; later ones run as usual. The copies
        // outlive this runner, which the reset frees.
        TDriveContext* run = context;
        const TItemChooserAnswer pending = answer;
        SetItemChooserRunner({});
        return answerChooser(*run, pending, Form);
    });
}

ZT_DRIVE_COMMAND(sectionaction)
{
    const QString name = Argument.trimmed();
    TBaseSubForm* window = dm ? dm->SectionWindow(dm->CurrentSection()) : nullptr;
    QAction* action = window ? window->findChild<QAction*>(name) : nullptr;
    if (!action)
        return Context.Print(QStringLiteral("SECTIONACTION %1 missing").arg(name));
    if (!action->isEnabled())
        return Context.Print(QStringLiteral("SECTIONACTION %1 disabled").arg(name));
    Context.Print(QStringLiteral("SECTIONACTION %1 triggered").arg(name));
    action->trigger();
}
