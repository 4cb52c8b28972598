// The driver's finance commands on the selected transactions and the
// record card (see drive.h; the verbs are dispatched by drive_finance.cpp):
//   finance select ID...      the rows of the ids selected in the list, the
//                             first focused: "SELECTED id ..." (ids found)
//   finance delete            "Delete Transaction" (its question answered
//                             as "answer" says): "DELETE enabled|disabled"
//   finance move FOLDER-ID    the selected rows moved there as "Move to..."
//                             moves them after the chooser's answer
//   finance flag ID, finance importance N, finance colour RGB ("#RRGGBB" or
//   a number), finance recalc, finance contact ID   the commands' writes
//                             on the selected rows: "DONE <verb>"
//   finance card              the details view's text: "CARD <line>" each
//   finance lines             the lines list: "FLINE id<TAB>cells..." each
//   finance tab N             record tab N chosen: "TAB N"
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/tabset/tabset.h"
#include "sections/finance/transactions/finance_form.h"
#include "sections/finance/transactions/finance_list_model.h"

#include <QAction>
#include <QApplication>
#include <QColor>
#include <QItemSelectionModel>
#include <QTreeView>

namespace {

bool intArgument(const QString& Text, int& Value)
{
    bool ok = false;
    Value = Text.trimmed().toInt(&ok);
    return ok;
}

}  // namespace

bool RunFinanceRecordCommand(TDriveContext& Context, TFinanceForm& Window, const QString& Verb, const QString& Rest)
{
    if (Verb == QStringLiteral("select")) {
        QItemSelectionModel* selection = Window.List->selectionModel();
        selection->clearSelection();
        QStringList found;
        bool first = true;
        for (const QString& word : Rest.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
            int id = 0;
            if (!intArgument(word, id))
                return Context.Fail(QStringLiteral("finance select needs ids")), true;
            for (TFinanceListNode* node : Window.Model()->NodesInOrder()) {
                if (node->IsGroup() || node->Id != id)
                    continue;
                const QModelIndex index = Window.Model()->IndexOf(node);
                if (first) {
                    Window.List->scrollTo(index);
                    selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
                    first = false;
                } else {
                    selection->select(index, QItemSelectionModel::Select | QItemSelectionModel::Rows);
                }
                found << QString::number(id);
                break;
            }
        }
        QApplication::processEvents();
        Context.Print(QStringLiteral("SELECTED %1").arg(found.join(QLatin1Char(' '))).trimmed());
    } else if (Verb == QStringLiteral("delete")) {
        Window.UpdateFrameActions();
        const bool enabled = Window.actDeleteFinance->isEnabled();
        Context.Print(QStringLiteral("DELETE %1").arg(enabled ? QStringLiteral("enabled") : QStringLiteral("disabled")));
        if (enabled)
            Window.actDeleteFinance->trigger();
        QApplication::processEvents();
    } else if (Verb == QStringLiteral("move")) {
        int folder = 0;
        if (!intArgument(Rest, folder))
            return Context.Fail(QStringLiteral("finance move needs a folder id")), true;
        Window.MoveSelectedTransactionsTo(folder);
        QApplication::processEvents();
        Context.Print(QStringLiteral("DONE move"));
    } else if (Verb == QStringLiteral("flag") || Verb == QStringLiteral("importance") ||
               Verb == QStringLiteral("contact")) {
        int value = 0;
        if (!intArgument(Rest, value))
            return Context.Fail(QStringLiteral("finance %1 needs a number").arg(Verb)), true;
        if (Verb == QStringLiteral("flag"))
            Window.FlagSelectedTransactions(value);
        else if (Verb == QStringLiteral("importance"))
            Window.SetImportanceOfSelected(value);
        else
            Window.SetContactOfSelected(value);
        Context.Print(QStringLiteral("DONE %1").arg(Verb));
    } else if (Verb == QStringLiteral("colour")) {
        int value = 0;
        if (Rest.startsWith(QLatin1Char('#'))) {
            const QColor color(Rest.trimmed());
            if (!color.isValid())
                return Context.Fail(QStringLiteral("finance colour needs #RRGGBB or a number")), true;
            // The stored form is the platform's: red in the low byte.
            value = color.red() | (color.green() << 8) | (color.blue() << 16);
        } else if (!intArgument(Rest, value)) {
            return Context.Fail(QStringLiteral("finance colour needs #RRGGBB or a number")), true;
        }
        Window.SetColorOfSelectedTransactions(value);
        Context.Print(QStringLiteral("DONE colour"));
    } else if (Verb == QStringLiteral("recalc")) {
        Window.RecalculateSelectedGross();
        Context.Print(QStringLiteral("DONE recalc"));
    } else if (Verb == QStringLiteral("card")) {
        for (const QString& line : Window.CardText().split(QLatin1Char('\n')))
            if (!line.trimmed().isEmpty())
                Context.Print(QStringLiteral("CARD ") + line.trimmed());
    } else if (Verb == QStringLiteral("lines")) {
        for (const QString& line : Window.LinesTranscript())
            Context.Print(QStringLiteral("FLINE ") + line);
    } else if (Verb == QStringLiteral("tab")) {
        int tab = 0;
        if (!intArgument(Rest, tab) || tab < 0 || tab > 3)
            return Context.Fail(QStringLiteral("finance tab needs 0 .. 3")), true;
        Window.RecordTabs->SetTabIndex(tab);
        if (Window.RecordTabsTag != tab)
            Window.FinanceRecordTabsChange(tab);
        QApplication::processEvents();
        Context.Print(QStringLiteral("TAB %1").arg(Window.RecordTabsTag));
    } else {
        return false;
    }
    return true;
}
