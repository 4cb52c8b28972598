// The driver's finance commands (see drive.h), on the open finance window:
//   finance select-folder PATH    the folder of PATH ("Finance/Banking")
//                                 selected; "SELECTED <id> type=<folder type>"
//   finance add-sub-folder NAME   "Add New Sub Folder" under the focused
//                                 folder, NAME typed into its caption;
//                                 "FOLDER <id> type=<folder type>"
//   finance group COLUMN|none     the grouping menu's choice; "GROUP <column>"
//   finance filter FROM TO|off    the dates (YYYY-MM-DD, "-" for none) set and
//                                 "Switch On Filter" ticked, or "Switch Off
//                                 Filter"; "FILTER on|off"
//   finance letter TAB            the jump bar's tab ("ALL", "123", "A" .. "Z")
//   finance category ID|all       the "Category" menu's choice
//   finance command NAME          an action of the window by its object name,
//                                 updated first as a menu would; "COMMAND NAME
//                                 enabled|disabled|missing", run when enabled
//   finance new sales|purchase|bank|general  "Add New Sales Transaction",
//                                 "Add New Purchase Transaction", "Add New
//                                 Bank Transactions" or "Add New Transaction"
//                                 (updated first): "EDITOR new <kind>" (10,
//                                 20, 3, 0), or "EDITOR none"
//   finance linked KIND ID        item ID of KIND (contact, task, note,
//                                 bookmark, resource) made the current item of
//                                 its section, then "Add Linked Transaction"
//                                 (its question answered as "answer" says):
//                                 "EDITOR linked <kind> <id>" or "EDITOR none"
//   finance edit ID               transaction ID made the current one (selected
//                                 when the list shows it), then "Edit
//                                 Transaction": "EDITOR edit ID" or "EDITOR none"
//                                 (the "editor" commands then work on it,
//                                 drive_finance_editor.cpp)
//   finance select|delete|move|flag|importance|colour|recalc|contact|card|
//           lines|tab             the selected rows' commands and the record
//                                 card (drive_finance_records.cpp)
//   finance list                  "FINANCE folder=<id> type=<type> group=<n>",
//                                 then the list in order: "GROUP key count" or
//                                 "ROW id" with the shown texts (tab-separated),
//                                 then "TOTALS" with the status bar's and the
//                                 strip's texts
#include "program/drive/drive.h"
#include "program/drive/drive_navigator.h"

#include "app/datamodule/dm.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/controls/tabset/tabset.h"
#include "base/datetime/datetime.h"
#include "sections/finance/frame/item_list_statement.h"
#include "sections/finance/transactions/finance_form.h"
#include "sections/finance/transactions/finance_slice.h"
#include "sections/finance/transactions/finance_trans_editor_bank_form.h"
#include "sections/finance/transactions/finance_trans_editor_form.h"
#include "sections/finance/transactions/finance_trans_editor_general_form.h"
#include "data/front/velm_db_table.h"

#include <QAction>
#include <QApplication>
#include <QDate>

#include <algorithm>

// The verbs on the selected rows and the record card (drive_finance_records.cpp).
bool RunFinanceRecordCommand(TDriveContext& Context, TFinanceForm& Window, const QString& Verb, const QString& Rest);

namespace {

// The link kind of a new transaction.
constexpr int kTransactionLinkKind = 81000;

// The open transaction editors of every kind.
int openTransEditorCount()
{
    return int(OpenFinanceTransEditors().size() + OpenFinanceBankEditors().size() +
               OpenFinanceGeneralEditors().size());
}

TFinanceForm* financeWindow() { return dm ? dynamic_cast<TFinanceForm*>(dm->SectionWindow(12)) : nullptr; }

// "YYYY-MM-DD" as a day, 0 for "-"; -1 for anything else.
double financeDay(const QString& Text)
{
    if (Text == QStringLiteral("-"))
        return 0;
    const QDate date = QDate::fromString(Text, Qt::ISODate);
    return date.isValid() ? EncodeDate(date.year(), date.month(), date.day()) : -1;
}

}  // namespace

ZT_DRIVE_COMMAND(finance)
{
    TFinanceForm* window = financeWindow();
    if (!window)
        return Context.Fail(QStringLiteral("finance: the finance window is not open"));
    const QString trimmed = Argument.trimmed();
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    const QString verb = blank < 0 ? trimmed : trimmed.left(blank);
    const QString rest = blank < 0 ? QString() : trimmed.mid(blank + 1).trimmed();
    TNavigatorTree* tree = window->NavTree;
    if (verb == QStringLiteral("select-folder")) {
        TNavNode* node = NodeOfPath(*tree, rest);
        if (!node)
            return Context.Fail(QStringLiteral("finance: no folder \"%1\"").arg(rest));
        tree->FocusAndSelect(node);
        QApplication::processEvents();
        Context.Print(QStringLiteral("SELECTED %1 type=%2").arg(node->Data()->Id).arg(node->Data()->FolderType));
    } else if (verb == QStringLiteral("add-sub-folder")) {
        if (rest.isEmpty())
            return Context.Fail(QStringLiteral("finance: a folder needs a name"));
        TNavNode* node = AddNamedFolder(Context, *tree, window->actNavAddSubFolder,
                                        [window] { window->UpdateFrameActions(); }, rest, "finance");
        if (node)
            Context.Print(QStringLiteral("FOLDER %1 type=%2").arg(node->Data()->Id).arg(node->Data()->FolderType));
    } else if (verb == QStringLiteral("group")) {
        bool ok = rest == QStringLiteral("none");
        const int column = ok ? -1 : rest.toInt(&ok);
        if (!ok || column < -1 || column > 20)
            return Context.Fail(QStringLiteral("finance: group needs a column 0 .. 20 or none"));
        window->SetGroupColumn(column);
        Context.Print(QStringLiteral("GROUP %1").arg(window->GroupColumn()));
    } else if (verb == QStringLiteral("filter")) {
        if (rest == QStringLiteral("off")) {
            window->actSwitchOffFilter->trigger();
            Context.Print(QStringLiteral("FILTER off"));
            return;
        }
        const QStringList days = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const double from = days.size() == 2 ? financeDay(days[0]) : -1;
        const double to = days.size() == 2 ? financeDay(days[1]) : -1;
        if (from < 0 || to < 0)
            return Context.Fail(QStringLiteral("finance: filter needs FROM TO (YYYY-MM-DD or -) or off"));
        window->SetDateFilter(true, from, to);
        Context.Print(QStringLiteral("FILTER on"));
    } else if (verb == QStringLiteral("letter")) {
        for (int index = 0; index < kJumpBarTabCount; ++index)
            if (JumpBarCaption(index).compare(rest, Qt::CaseInsensitive) == 0) {
                window->JumpBar->SetTabIndex(index);
                if (window->JumpBarIndex() != index)
                    window->SetJumpBarIndex(index);
                QApplication::processEvents();
                Context.Print(QStringLiteral("LETTER %1").arg(JumpBarCaption(index)));
                return;
            }
        Context.Fail(QStringLiteral("finance: no jump-bar tab \"%1\"").arg(rest));
    } else if (verb == QStringLiteral("category")) {
        bool ok = rest == QStringLiteral("all");
        const int category = ok ? -1 : rest.toInt(&ok);
        if (!ok)
            return Context.Fail(QStringLiteral("finance: category needs an id or all"));
        window->SetCategory(category);
        Context.Print(QStringLiteral("CATEGORY %1").arg(window->Category()));
    } else if (verb == QStringLiteral("command")) {
        QAction* action = window->findChild<QAction*>(rest);
        if (!action) {
            Context.Print(QStringLiteral("COMMAND %1 missing").arg(rest));
            return;
        }
        window->UpdateFrameActions();
        const bool enabled = action->isEnabled();
        Context.Print(QStringLiteral("COMMAND %1 %2").arg(rest, enabled ? QStringLiteral("enabled")
                                                                          : QStringLiteral("disabled")));
        if (enabled) {
            action->trigger();
            QApplication::processEvents();
        }
    } else if (verb == QStringLiteral("new")) {
        const struct {
            const char* Word;
            const char* Action;
            int Kind;
        } kinds[] = {{"sales", "actAddNewSalesTransaction", 10},
                     {"purchase", "actAddNewPurchaseTransaction", 20},
                     {"bank", "actAddNewBankTransaction", 3},
                     {"general", "actAddNewTransaction", 0}};
        const auto* kind = std::find_if(std::begin(kinds), std::end(kinds),
                                        [&rest](const auto& Kind) { return rest == QLatin1String(Kind.Word); });
        if (kind == std::end(kinds))
            return Context.Fail(QStringLiteral("finance new needs sales, purchase, bank or general"));
        dm->UpdateItemCommands();
        QAction* action = dm->Action(QString::fromLatin1(kind->Action));
        const int before = openTransEditorCount();
        if (action && action->isEnabled())
            action->trigger();
        QApplication::processEvents();
        Context.Print(openTransEditorCount() > before ? QStringLiteral("EDITOR new %1").arg(kind->Kind)
                                                      : QStringLiteral("EDITOR none"));
    } else if (verb == QStringLiteral("linked")) {
        const QString kindWord = rest.section(QLatin1Char(' '), 0, 0);
        bool ok = false;
        const int id = rest.section(QLatin1Char(' '), 1).toInt(&ok);
        const struct {
            const char* Word;
            int Section;
            int TDatabaseStateOptions::*Current;
        } kinds[] = {{"contact", 2, &TDatabaseStateOptions::CurrentContactID},
                     {"task", 3, &TDatabaseStateOptions::CurrentTaskID},
                     {"note", 4, &TDatabaseStateOptions::CurrentNoteID},
                     {"bookmark", 10, &TDatabaseStateOptions::CurrentBookmarkID},
                     {"resource", 13, &TDatabaseStateOptions::CurrentResID}};
        const auto* kind = std::find_if(std::begin(kinds), std::end(kinds),
                                        [&kindWord](const auto& Kind) { return kindWord == QLatin1String(Kind.Word); });
        if (kind == std::end(kinds) || !ok || id <= 0)
            return Context.Fail(QStringLiteral("finance linked needs contact, task, note, bookmark or resource and an id"));
        const int section = dm->CurrentSection();
        dm->SetCurrentSection(kind->Section);
        dm->DatabaseState.*(kind->Current) = id;
        const int before = openTransEditorCount();
        QWidget* editor = dm->AddLinkedInEditor(kTransactionLinkKind, QStringLiteral("TFinanceTransEditorGeneralForm"));
        QApplication::processEvents();
        dm->SetCurrentSection(section);
        Context.Print(editor && openTransEditorCount() > before
                          ? QStringLiteral("EDITOR linked %1 %2").arg(kindWord).arg(id)
                          : QStringLiteral("EDITOR none"));
    } else if (verb == QStringLiteral("edit")) {
        bool ok = false;
        const int id = rest.toInt(&ok);
        if (!ok || id <= 0)
            return Context.Fail(QStringLiteral("finance edit needs a transaction id"));
        if (!dm->LocateFinanceTransNode(window->List, id).isValid()) {
            dm->DatabaseState.CurrentFinanceTransID = id;
            dm->CurrentFinanceType = dm->FinanceTrans && dm->FinanceTrans->Locate("id", TVariant::FromInteger(id))
                                         ? dm->FinanceTrans->GetAsInteger("FinanceType")
                                         : 0;
        }
        QApplication::processEvents();
        dm->UpdateItemCommands();
        QAction* action = dm->Action(QStringLiteral("actEditTransaction"));
        QWidget* editor = action && action->isEnabled() ? dm->EditItem(Tdm::TEditCommand::Transaction) : nullptr;
        QApplication::processEvents();
        Context.Print(editor ? QStringLiteral("EDITOR edit %1").arg(id) : QStringLiteral("EDITOR none"));
    } else if (verb == QStringLiteral("list")) {
        const TNavNode* folder = tree->FocusedNode();
        Context.Print(QStringLiteral("FINANCE folder=%1 type=%2 group=%3")
                          .arg(folder && folder->Data() ? folder->Data()->Id : 0)
                          .arg(CurrentFinanceFolderType(*dm))
                          .arg(window->GroupColumn()));
        for (const QString& line : window->ListTranscript())
            Context.Print(line);
    } else if (!RunFinanceRecordCommand(Context, *window, verb, rest)) {
        Context.Fail(QStringLiteral("finance: unknown command \"%1\"").arg(verb));
    }
}
