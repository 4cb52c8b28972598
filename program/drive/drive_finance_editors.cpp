// The driver's "editor" commands of the bank and the general transaction
// editors (see drive.h and drive_finance_editor.h; "finance new
// bank|general", "finance linked" and "finance edit" open one); contact,
// set, save and close are drive_finance_editor.cpp's. ROW is a line's
// number in the bank grid ("Num", from 1, deleted lines counted); COLUMN a
// column's number (0 "Num" .. 8) or caption without blanks and brackets
// ("Payee", "DepositCR", "WithdrawalDB").
//   editor line-add                "Add New Line"; "ADDED LINE ROW"
//   editor line-set ROW COLUMN TEXT  TEXT typed into the cell as an in-place
//                                  edit ending with Enter
//   editor line-delete ROW         the line focused, then "Delete Line"
//   editor line-type ROW ID        the line's type menu, its type ID chosen
//   editor line-category ROW ID    the line's category menu, category ID chosen
//   editor payee ROW ID            the line's payee chooser answered with
//                                  contact ID
//   editor bank ID                 the bank chooser answered with contact ID
//   editor recent N                the bank drop-down's recent bank N (1 the
//                                  newest) chosen
//   editor banks                   "BANK id<TAB>caption" for each recent bank
//                                  the drop-down offers, newest first
//   editor resource ID             the resource chooser answered with resource ID
//   editor type ID                 the general editor's type menu, type ID chosen
//   editor lines                   bank: "LINE num<TAB>type<TAB>category<TAB>
//                                  payee<TAB>description<TAB>deposit<TAB>
//                                  withdrawal" for every line shown; general:
//                                  "AMOUNTS qty unit net tax gross %"
#include "program/drive/drive.h"
#include "program/drive/drive_finance_editor.h"

#include "sections/finance/transactions/finance_trans_editor_bank_form.h"
#include "sections/finance/transactions/finance_trans_editor_general_form.h"
#include "sections/finance/transactions/ledger_rules.h"
#include "app/choosers/choose_folder_form.h"
#include "app/choosers/item_chooser.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QRegularExpression>

namespace {

int bankColumnOf(const QString& Text)
{
    bool ok = false;
    const int number = Text.toInt(&ok);
    if (ok)
        return number >= 0 && number < kBankColumnCount ? number : -1;
    for (int column = 0; column < kBankColumnCount; ++column) {
        QString caption = TBankLinesModel::ColumnCaption(column);
        caption.remove(QRegularExpression(QStringLiteral("[ ()]")));
        if (caption.compare(Text, Qt::CaseInsensitive) == 0)
            return column;
    }
    return -1;
}

int bankRowOf(TFinanceTransEditorBankForm& Editor, const QString& Text)
{
    bool ok = false;
    const int row = Text.toInt(&ok) - 1;
    return ok && row >= 0 && row < Editor.LinesModel()->rowCount() ? row : -1;
}

void focusBankCell(TFinanceTransEditorBankForm& Editor, int Row, int Column)
{
    Editor.vstTrans->setCurrentIndex(Editor.LinesModel()->index(Row, Column));
}

// The menu's item of data Id triggered; False when there is none.
bool chooseFinanceMenuItem(QMenu& Menu, int Id)
{
    for (QAction* item : Menu.actions())
        if (!item->isSeparator() && item->data().isValid() && item->data().toInt() == Id) {
            item->trigger();
            return true;
        }
    return false;
}

}  // namespace

bool DriveBankEditorCommand(TDriveContext& Context, TFinanceTransEditorBankForm& Editor, const QString& Command,
                 const QString& Rest)
{
    const QStringList words = Rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    TBankLinesModel& model = *Editor.LinesModel();
    const auto needRow = [&](const char* What) {
        const int row = bankRowOf(Editor, words.value(0));
        if (row < 0)
            Context.Fail(QStringLiteral("editor %1 needs a line").arg(QString::fromLatin1(What)));
        return row;
    };
    if (Command == QLatin1String("line-add")) {
        Editor.actAddNewLine->trigger();
        Context.Print(QStringLiteral("ADDED LINE %1").arg(model.rowCount()));
    } else if (Command == QLatin1String("line-set")) {
        const int row = needRow("line-set");
        const int column = bankColumnOf(words.value(1));
        if (row < 0)
            return true;
        if (column < 0 || !TBankLinesModel::ColumnEditable(column)) {
            Context.Fail(QStringLiteral("editor line-set needs an editable column"));
            return true;
        }
        focusBankCell(Editor, row, column);
        model.setData(model.index(row, column), Rest.section(QLatin1Char(' '), 2), Qt::EditRole);
    } else if (Command == QLatin1String("line-delete")) {
        const int row = needRow("line-delete");
        if (row < 0)
            return true;
        focusBankCell(Editor, row, bcDescription);
        Editor.actDeleteLine->trigger();
    } else if (Command == QLatin1String("line-type") || Command == QLatin1String("line-category")) {
        const int row = needRow("line-type/line-category");
        if (row < 0)
            return true;
        const bool type = Command == QLatin1String("line-type");
        focusBankCell(Editor, row, type ? bcType : bcCategory);
        QMenu menu;
        if (type)
            Editor.FillTypeMenu(menu);
        else
            Editor.FillCategoryMenu(menu);
        if (!chooseFinanceMenuItem(menu, words.value(1).toInt()))
            Context.Fail(QStringLiteral("editor %1: the menu has no item %2").arg(Command, words.value(1)));
    } else if (Command == QLatin1String("payee")) {
        const int row = needRow("payee");
        if (row < 0)
            return true;
        focusBankCell(Editor, row, bcPayee);
        AnswerNextRecordChooser(words.value(1).toInt(), 602);
        // The chooser as the Payee cell's icon opens it.
        Editor.GridMouseUp(Editor.vstTrans->visualRect(model.index(row, bcPayee)).topLeft() + QPoint(3, 3),
                           Qt::LeftButton);
        QApplication::processEvents();
    } else if (Command == QLatin1String("bank")) {
        AnswerNextRecordChooser(Rest.toInt(), 602);
        Editor.ChooseContactClick();
    } else if (Command == QLatin1String("recent") || Command == QLatin1String("banks")) {
        QMenu menu;
        Editor.FillBankMenu(menu);
        QList<QAction*> banks;
        for (QAction* item : menu.actions()) {
            if (item->isSeparator())
                break;
            banks << item;
        }
        if (Command == QLatin1String("banks")) {
            for (QAction* item : banks)
                Context.Print(QStringLiteral("BANK %1\t%2").arg(item->data().toInt()).arg(item->toolTip()));
            return true;
        }
        const int number = Rest.toInt();
        if (number < 1 || number > banks.size()) {
            Context.Fail(QStringLiteral("editor recent: the drop-down offers %1 banks").arg(banks.size()));
            return true;
        }
        banks[number - 1]->trigger();
    } else if (Command == QLatin1String("lines")) {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.Lines()[size_t(row)].Deleted)
                continue;
            QStringList cells;
            for (int column : {bcNum, bcType, bcCategory, bcPayee, bcDescription})
                cells << model.CellText(row, column);
            const TBankLineData& line = model.Lines()[size_t(row)];
            cells << (line.Deposit == 0 ? QString() : DriveNumberText(line.Deposit))
                  << (line.Withdrawal == 0 ? QString() : DriveNumberText(line.Withdrawal));
            Context.Print(QStringLiteral("LINE ") + cells.join(QLatin1Char('\t')));
        }
    } else {
        return false;
    }
    return true;
}

bool DriveGeneralEditorCommand(TDriveContext& Context, TFinanceTransEditorGeneralForm& Editor,
                               const QString& Command, const QString& Rest)
{
    if (Command == QLatin1String("resource")) {
        AnswerNextRecordChooser(Rest.toInt(), 1502);
        Editor.ChooseResourceClick();
    } else if (Command == QLatin1String("type")) {
        QMenu menu;
        Editor.FillTypeMenu(menu);
        if (!chooseFinanceMenuItem(menu, Rest.toInt()))
            Context.Fail(QStringLiteral("editor type: the menu has no type %1").arg(Rest));
    } else if (Command == QLatin1String("lines")) {
        const TGeneralAmounts& amounts = Editor.Amounts();
        Context.Print(QStringLiteral("AMOUNTS %1 %2 %3 %4 %5 %6")
                          .arg(amounts.Quantity)
                          .arg(DriveNumberText(amounts.UnitCost), DriveNumberText(amounts.Net),
                               DriveNumberText(amounts.Tax), DriveNumberText(amounts.Gross),
                               DriveNumberText(amounts.Percent)));
    } else {
        return false;
    }
    return true;
}
