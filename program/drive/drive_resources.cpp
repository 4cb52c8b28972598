// The driver's resources commands (see drive.h), on the open resources
// window (code 13):
//   resources add-folder NAME, select-folder PATH ("Resources/Staff"),
//   select ID..., view cards|list, comments TEXT, card
//                                     as drive_item_section.h says
//   resources list                    "RESOURCES folder=<id> view=cards|list
//                                     current=<id> comments=<text>", then one
//                                     line per entry in list order: "ENTRY <id>"
//                                     and the shown texts, tab-separated
//   resources delete                  "Delete Resource" on the selected
//                                     resources (its questions answered by
//                                     "answer"): "RESOURCES deleted=<n>"
//                                     (the rows gone) or "RESOURCES disabled"
//   resources move FOLDER-ID          "Move to..." with the chooser answered
//                                     FOLDER-ID: "RESOURCES moved=<n>" (rows
//                                     whose folder is now FOLDER-ID) or
//                                     "RESOURCES disabled"
// and the tax rates dialog, run through the data module's "Tax Rates" as a
// user opens it from the Tools menu:
//   taxrates [STEP; STEP; ...]        the steps on the open dialog, in order:
//                                     add, delete, up, down, save, cancel,
//                                     focus ROW, name ROW TEXT, rate ROW TEXT
//                                     (typed into that cell); then, while it
//                                     is open, "RATE <name>\t<thousandths>" and
//                                     "SHOWN <name>\t<rate cell>" a row and
//                                     "BUTTONS <visible captions>", and the
//                                     dialog is cancelled; last "TAXRATES
//                                     result=<n>" (1 saved, 2 cancelled)
// The rows a user without the rights sees are the same; only the buttons
// differ.
#include "program/drive/drive.h"
#include "program/drive/drive_item_section.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db_table.h"
#include "app/fulltext/item_texts.h"
#include "app/navigator/navigator_tree.h"
#include "sections/finance/resources/resource_list_model.h"
#include "sections/finance/resources/resources_form.h"
#include "sections/finance/resources/tax_rates_form.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

namespace {

TResourcesForm* resourcesWindow() { return dm ? dynamic_cast<TResourcesForm*>(dm->SectionWindow(13)) : nullptr; }

void printResources(TDriveContext& Context, TResourcesForm& Window)
{
    QString comments;
    if (dm->Resources && dm->Resources->GetActive() && Window.CurrentItemId() > 0 &&
        dm->Resources->Locate("id", TVariant::FromInteger(Window.CurrentItemId())))
        comments = DocumentBodyText(dm->Resources->GetWideMemo("Notes").toUtf8()).simplified();
    const TNavNode* folder = Window.NavTree->FocusedNode();
    Context.Print(QStringLiteral("RESOURCES folder=%1 view=%2 current=%3 comments=%4")
                      .arg(folder && folder->Data() ? folder->Data()->Id : 0)
                      .arg(Window.CardViewShown() ? QStringLiteral("cards") : QStringLiteral("list"))
                      .arg(Window.CurrentItemId())
                      .arg(comments));
    PrintItemEntries(Context, Window);
}

// One step on the open dialog; False (the run failed) for a bad one.
bool taxRatesStep(TDriveContext& Context, TTaxRatesForm& Dialog, const QString& Step)
{
    QString verb, rest;
    SplitDriveVerb(Step, verb, rest);
    const qsizetype blank = rest.indexOf(QLatin1Char(' '));
    bool rowOk = false;
    const int row = (blank < 0 ? rest : rest.left(blank)).toInt(&rowOk);
    const QString text = blank < 0 ? QString() : rest.mid(blank + 1);
    QTreeWidgetItem* item = rowOk ? Dialog.vstFlags->topLevelItem(row) : nullptr;
    const auto press = [](QPushButton* Button) {
        if (Button->isVisible() && Button->isEnabled())
            Button->click();
        QApplication::processEvents();
    };
    if (verb == QStringLiteral("add")) {
        press(Dialog.TeButton3);
    } else if (verb == QStringLiteral("delete")) {
        press(Dialog.TeButton5);
    } else if (verb == QStringLiteral("up")) {
        press(Dialog.TeButton7);
    } else if (verb == QStringLiteral("down")) {
        press(Dialog.TeButton8);
    } else if (verb == QStringLiteral("save")) {
        press(Dialog.TeButton1);
    } else if (verb == QStringLiteral("cancel")) {
        press(Dialog.TeButton2);
    } else if (verb == QStringLiteral("focus") && item) {
        Dialog.FocusRow(row);
    } else if ((verb == QStringLiteral("name") || verb == QStringLiteral("rate")) && item) {
        // Typed into the cell's editor as a user types, then Enter.
        const int column = verb == QStringLiteral("name") ? 0 : 1;
        Dialog.FocusRow(row);
        Dialog.vstFlags->editItem(item, column);
        QApplication::processEvents();
        if (auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget())) {
            editor->setText(text);
            QTest::keyClick(editor, Qt::Key_Return);
        } else {
            item->setText(column, text);
        }
        QApplication::processEvents();
    } else {
        Context.Fail(QStringLiteral("taxrates: bad step \"%1\"").arg(Step));
        return false;
    }
    return true;
}

void printTaxRates(TDriveContext& Context, TTaxRatesForm& Dialog)
{
    for (const TTaxRate& rate : Dialog.Rates())
        Context.Print(QStringLiteral("RATE %1\t%2").arg(rate.Name).arg(rate.Rate));
    for (int row = 0; row < Dialog.vstFlags->topLevelItemCount(); ++row)
        Context.Print(QStringLiteral("SHOWN %1\t%2")
                          .arg(Dialog.vstFlags->topLevelItem(row)->text(0), Dialog.vstFlags->topLevelItem(row)->text(1)));
    QStringList buttons;
    for (QPushButton* button : Dialog.findChildren<QPushButton*>())
        if (button->isVisible())
            buttons << button->text();
    Context.Print(QStringLiteral("BUTTONS ") + buttons.join(QLatin1Char(',')));
}

}  // namespace

ZT_DRIVE_COMMAND(resources)
{
    TResourcesForm* window = resourcesWindow();
    const TDriveItemSection shared{"resources", "resource", [window](int Id) { return window->Model()->RowOfId(Id); },
                                   [window](int Id) { window->ShowResourcePreview(Id); }};
    QString verb, rest;
    if (RunItemSectionCommand(Context, window, shared, Argument, verb, rest))
        return;
    if (verb == QLatin1String("delete") || verb == QLatin1String("move")) {
        if (!window)
            return Context.Fail(QStringLiteral("resources: the resources window is not open"));
        window->UpdateFrameActions();
        QAction* action = verb == QLatin1String("delete") ? window->actDeleteResource : window->actMoveResources;
        if (!action->isEnabled()) {
            Context.Print(QStringLiteral("RESOURCES disabled"));
            return;
        }
        const std::vector<int> ids = window->SelectedItemIds();
        if (verb == QLatin1String("move")) {
            const TDriveHandler chooser = FindDriveCommand(QStringLiteral("choosefolder"));
            if (!chooser)
                return Context.Fail(QStringLiteral("resources move: no folder chooser answer"));
            chooser(Context, rest.trimmed());
        }
        action->trigger();
        QApplication::processEvents();
        int count = 0;
        for (int id : ids) {
            const bool present = dm->Resources->Locate("id", TVariant::FromInteger(id));
            if (verb == QLatin1String("delete") ? !present
                                                 : present && dm->Resources->GetAsInteger("FolderId") == rest.toInt())
                ++count;
        }
        Context.Print(QStringLiteral("RESOURCES %1=%2").arg(verb == QLatin1String("delete") ? "deleted" : "moved").arg(count));
        return;
    }
    if (verb != QStringLiteral("list"))
        return Context.Fail(QStringLiteral("resources: unknown command \"%1\"").arg(verb));
    printResources(Context, *window);
}

ZT_DRIVE_COMMAND(taxrates)
{
    QAction* action = dm ? dm->Action(QStringLiteral("actEditTaxRates")) : nullptr;
    if (!action)
        return Context.Fail(QStringLiteral("taxrates: no \"Tax Rates\" action"));
    QStringList steps;
    for (const QString& step : Argument.split(QLatin1Char(';')))
        if (!step.trimmed().isEmpty())
            steps << step.trimmed();
    // The steps run inside the dialog's own loop once it is the modal window;
    // a busy machine can turn the loop before it shows, so it is looked for
    // until it comes. The dialog runs inside the trigger, so a watch still
    // going when the trigger returns means it never opened.
    QPointer<QTimer> poll = new QTimer(dm);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, dm, [&Context, steps, poll] {
        auto* dialog = dynamic_cast<TTaxRatesForm*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        poll->deleteLater();
        poll->stop();
        QObject::connect(dialog, &QDialog::finished, dialog,
                         [&Context](int Result) { Context.Print(QStringLiteral("TAXRATES result=%1").arg(Result)); });
        for (const QString& step : steps)
            if (!dialog->isVisible() || !taxRatesStep(Context, *dialog, step))
                break;
        if (dialog->isVisible()) {
            printTaxRates(Context, *dialog);
            dialog->reject();
        }
    });
    poll->start();
    action->trigger();
    if (poll && poll->isActive()) {
        delete poll;
        return Context.Fail(QStringLiteral("taxrates: the dialog did not open"));
    }
    QApplication::processEvents();
}
