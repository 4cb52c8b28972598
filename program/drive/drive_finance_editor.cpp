// The driver's "editor" commands on the newest open transaction editor,
// the active one first (see drive.h; "finance new" and "finance edit" open
// one). The sales and purchase editor's are these (the bank and general
// editors' own are drive_finance_editors.cpp; contact, set, save and close
// serve all three). ROW is a line's number in the grid ("Num", from 1, deleted lines
// counted); COLUMN a column's number (0 "Num" .. 12) or caption without
// blanks ("Qty", "UnitCost").
//   editor line-add                the "Add New Line" command; "ADDED LINE ROW"
//   editor line-set ROW COLUMN TEXT  TEXT typed into the cell as an in-place
//                                  edit ending with Enter
//   editor line-delete ROW         the line focused, then "Delete Line"
//   editor line-resource ROW ID    the line's resource chooser answered with
//                                  resource ID
//   editor line-rate ROW LINE      the line's tax menu, its rate line of
//                                  number LINE (1 the first rate) chosen
//   editor contact ID              the contact chooser answered with contact ID
//   editor set NAME TEXT           the edit or number box of that object name
//                                  ("edTransactionRef", "edAmountPaid", ...)
//                                  gets TEXT as typed
//   editor status N                the payment status menu's item N (0 "Not
//                                  Paid", 1 "Paid in Full", 2 "Partially Paid")
//   editor despatch TEXT | payment TEXT   the method chosen from its menu
//   editor lines                   "LINE num<TAB>type<TAB>category<TAB>serial
//                                  <TAB>name<TAB>description<TAB>qty<TAB>unit
//                                  cost<TAB>tax%<TAB>net<TAB>tax<TAB>gross" for
//                                  every line shown, then "TOTALS net tax gross
//                                  paid outstanding"
//   editor save                    "&Save": "EDITOR saved ID" or "EDITOR not-saved"
//   editor close                   "EDITOR closed" or "EDITOR open"
#include "program/drive/drive.h"
#include "program/drive/drive_finance_editor.h"

#include "sections/finance/transactions/finance_trans_editor_bank_form.h"
#include "sections/finance/transactions/finance_trans_editor_form.h"
#include "sections/finance/transactions/finance_trans_editor_general_form.h"
#include "sections/finance/transactions/ledger_rules.h"
#include "app/choosers/choose_folder_form.h"
#include "app/choosers/item_chooser.h"

#include <QApplication>
#include <QDoubleSpinBox>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QSpinBox>

namespace {

// The newest shown transaction editor: the active one, else (unless
// OnlyWhenActive) the newest of any kind.
TTransEditorFrame* newestTransEditor(bool OnlyWhenActive)
{
    QList<TTransEditorFrame*> editors;
    for (TFinanceTransEditorForm* editor : OpenFinanceTransEditors())
        editors << editor;
    for (TFinanceTransEditorBankForm* editor : OpenFinanceBankEditors())
        editors << editor;
    for (TFinanceTransEditorGeneralForm* editor : OpenFinanceGeneralEditors())
        editors << editor;
    for (TTransEditorFrame* editor : editors)
        if (editor->isVisible() && QApplication::activeWindow() == editor)
            return editor;
    if (OnlyWhenActive)
        return nullptr;
    TTransEditorFrame* newest = nullptr;
    for (TTransEditorFrame* editor : editors)
        if (editor->isVisible())
            newest = editor;
    return newest;
}

int salesColumnOf(const QString& Text)
{
    bool ok = false;
    const int number = Text.toInt(&ok);
    if (ok)
        return number >= 0 && number < kSalesColumnCount ? number : -1;
    for (int column = 0; column < kSalesColumnCount; ++column)
        if (TSalesLinesModel::ColumnCaption(column).remove(QLatin1Char(' ')).compare(Text, Qt::CaseInsensitive) == 0)
            return column;
    return -1;
}

// The 0-based row of a line number, or -1.
int salesLineRowOf(TFinanceTransEditorForm& Editor, const QString& Text)
{
    bool ok = false;
    const int row = Text.toInt(&ok) - 1;
    return ok && row >= 0 && row < Editor.LinesModel()->rowCount() ? row : -1;
}

void focusSalesCell(TFinanceTransEditorForm& Editor, int Row, int Column)
{
    Editor.vstTrans->setCurrentIndex(Editor.LinesModel()->index(Row, Column));
}

void printSalesLines(TDriveContext& Context, TFinanceTransEditorForm& Editor)
{
    const TSalesLinesModel& model = *Editor.LinesModel();
    for (int row = 0; row < model.rowCount(); ++row) {
        if (model.Lines()[size_t(row)].Deleted)
            continue;
        QStringList cells;
        for (int column = 0; column < scColor; ++column)
            cells << model.CellText(row, column);
        Context.Print(QStringLiteral("LINE ") + cells.join(QLatin1Char('\t')));
    }
    const TSalesTotals totals = Editor.Totals();
    Context.Print(QStringLiteral("TOTALS %1 %2 %3 %4 %5")
                      .arg(DriveNumberText(totals.Net), DriveNumberText(totals.Tax), DriveNumberText(totals.Gross),
                           DriveNumberText(Editor.edAmountPaid->value()), DriveNumberText(totals.Outstanding)));
}

// The sales and purchase editor's own commands; False when Command is not
// one of them.
bool salesCommand(TDriveContext& Context, TFinanceTransEditorForm* editor, const QString& command,
                  const QString& rest)
{
    const QStringList words = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    TSalesLinesModel& model = *editor->LinesModel();
    if (command == QLatin1String("line-add")) {
        editor->actAddNewLine->trigger();
        Context.Print(QStringLiteral("ADDED LINE %1").arg(model.rowCount()));
    } else if (command == QLatin1String("line-set")) {
        const int row = salesLineRowOf(*editor, words.value(0));
        const int column = salesColumnOf(words.value(1));
        if (row < 0 || column < 0 || !TSalesLinesModel::ColumnEditable(column)) {
            Context.Fail(QStringLiteral("editor line-set needs a line, an editable column and a text"));
            return true;
        }
        focusSalesCell(*editor, row, column);
        model.setData(model.index(row, column), rest.section(QLatin1Char(' '), 2), Qt::EditRole);
    } else if (command == QLatin1String("line-delete")) {
        const int row = salesLineRowOf(*editor, words.value(0));
        if (row < 0) {
            Context.Fail(QStringLiteral("editor line-delete needs a line"));
            return true;
        }
        focusSalesCell(*editor, row, scDescription);
        editor->actDeleteLine->trigger();
    } else if (command == QLatin1String("line-resource")) {
        const int row = salesLineRowOf(*editor, words.value(0));
        if (row < 0 || words.size() != 2) {
            Context.Fail(QStringLiteral("editor line-resource needs a line and a resource id"));
            return true;
        }
        focusSalesCell(*editor, row, scResourceId);
        AnswerNextRecordChooser(words[1].toInt(), 1502);
        // The chooser as the Resource ID cell's icon opens it.
        editor->GridMouseUp(editor->vstTrans->visualRect(model.index(row, scResourceId)).topLeft() + QPoint(3, 3),
                            Qt::LeftButton);
    } else if (command == QLatin1String("line-rate")) {
        const int row = salesLineRowOf(*editor, words.value(0));
        bool ok = false;
        const int number = words.value(1).toInt(&ok);
        if (row < 0 || !ok || number < 1) {
            Context.Fail(QStringLiteral("editor line-rate needs a line and a rate line number"));
            return true;
        }
        focusSalesCell(*editor, row, scTaxPercent);
        QMenu menu;
        editor->FillTaxRateMenu(menu);
        QList<QAction*> rates;
        for (QAction* item : menu.actions())
            if (!item->isSeparator() && item->text() != QLatin1String("Edit Tax Rates"))
                rates << item;
        if (number > rates.size()) {
            Context.Fail(QStringLiteral("editor line-rate: the tax menu has %1 rates").arg(rates.size()));
            return true;
        }
        rates[number - 1]->trigger();
    } else if (command == QLatin1String("status")) {
        editor->ChoosePaymentStatus(rest.toInt());
    } else if (command == QLatin1String("despatch")) {
        editor->ChooseDespatchMethod(rest);
    } else if (command == QLatin1String("payment")) {
        editor->ChoosePaymentMethod(rest);
    } else if (command == QLatin1String("lines")) {
        printSalesLines(Context, *editor);
    } else {
        return false;
    }
    return true;
}

bool transEditorCommand(TDriveContext& Context, const QString& Argument, bool OnlyWhenActive)
{
    TTransEditorFrame* editor = newestTransEditor(OnlyWhenActive);
    if (!editor)
        return false;
    const QString command = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1).trimmed();
    auto* sales = dynamic_cast<TFinanceTransEditorForm*>(editor);
    auto* bank = dynamic_cast<TFinanceTransEditorBankForm*>(editor);
    auto* general = dynamic_cast<TFinanceTransEditorGeneralForm*>(editor);
    if ((sales && salesCommand(Context, sales, command, rest)) ||
        (bank && DriveBankEditorCommand(Context, *bank, command, rest)) ||
        (general && DriveGeneralEditorCommand(Context, *general, command, rest))) {
        QApplication::processEvents();
        return true;
    }
    if (command == QLatin1String("contact")) {
        AnswerNextRecordChooser(rest.toInt(), 602);
        editor->ChooseContactClick();
    } else if (command == QLatin1String("set")) {
        const QString name = rest.section(QLatin1Char(' '), 0, 0);
        const QString text = rest.section(QLatin1Char(' '), 1);
        if (auto* edit = editor->findChild<QLineEdit*>(name); edit && !edit->isReadOnly()) {
            edit->setText(text);
            emit edit->textEdited(text);
        } else if (auto* box = editor->findChild<QDoubleSpinBox*>(name)) {
            box->setValue(QLocale::c().toDouble(text));
        } else if (auto* whole = editor->findChild<QSpinBox*>(name)) {
            whole->setValue(text.toInt());
        } else {
            Context.Fail(QStringLiteral("editor set: no box %1").arg(name));
            return true;
        }
    } else if (command == QLatin1String("save")) {
        QPointer<TTransEditorFrame> guard(editor);
        const bool saved = editor->SaveButtonClick();
        const int id = saved && guard ? guard->TransactionId : -1;
        QApplication::processEvents();
        Context.Print(saved ? QStringLiteral("EDITOR saved %1").arg(id) : QStringLiteral("EDITOR not-saved"));
    } else if (command == QLatin1String("close")) {
        QPointer<TTransEditorFrame> guard(editor);
        editor->close();
        QApplication::processEvents();
        Context.Print(guard.isNull() || !guard->isVisible() ? QStringLiteral("EDITOR closed")
                                                            : QStringLiteral("EDITOR open"));
    } else {
        Context.Fail(QStringLiteral("editor: unknown command ") + command);
        return true;
    }
    QApplication::processEvents();
    return true;
}

[[maybe_unused]] const bool transEditorRegistered = RegisterDriveEditorHandler(transEditorCommand);

}  // namespace

void AnswerNextRecordChooser(int Id, int Kind)
{
    SetItemChooserRunner([Id, Kind](TChooseFolderForm& Form) {
        SetItemChooserRunner({});
        Form.SelectedId = Id;
        Form.SelectedType = Kind;
        return int(QDialog::Accepted);
    });
}

QString DriveNumberText(double Value) { return GeneralNumberText(Value, QLocale::c()); }
