// The driver's commands on the notes editor's statistics window and its
// CSV table import (see drive.h). Both windows are modal: the commands that
// open them queue the opening, so the script's next commands run while the
// window is up.
//   docstats [open]      "Word Count and Statistics" of the notes window:
//                        "ACTION actDocStats enabled|disabled", the window
//                        opened when enabled
//   docstats show        the open window's figures: "DOCSTATS caption=<caption>",
//                        "FIGURE <caption>=<value>" per figure, "GAUGE <name>=<n>"
//                        per gauge, "WORDS <n>" and "WORD <word>|<count>|
//                        <length>|<syllables>|misspelled=<0|1>" per list row
//   docstats filter common|misspelled|single on|off  a filter check box
//   docstats sort N      a click on header N of the word list
//   docstats copy|copylines  all rows selected, then "Cop&y" or "Copy as
//                        &lines": "CLIPBOARD <text>" (CR as \r, LF as \n)
//   docstats close       "&Close"
//   csvtable FILE        "Import CSV as Table..." of the focused editor on
//                        FILE, OK pressed: "CSVTABLE inserted rows=<r>
//                        columns=<c>" or "CSVTABLE not-inserted" (the
//                        dialog then cancelled); the next command runs once
//                        the command has ended, the table inserted
//   csvtable open FILE   the same, the dialog left open
//   csvtable show        "CSVPREVIEW columns=<n> rows=<n> caption=<caption>
//                        geometry=<x>,<y>,<w>,<h>", one "CSVROW <field>|..."
//                        per preview line, "CSVLIMITS <notice>" when shown
//   csvtable set NAME N  a number box of the dialog (its object name)
//   csvtable move X Y W H  the dialog's place
//   csvtable ok|cancel   "&OK" or "&Cancel" of the open dialog
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "sections/notes/editor/base_rich_edit_form.h"
#include "sections/notes/editor/csv_import_form.h"
#include "sections/notes/editor/document_statistics_form.h"
#include "sections/notes/editor/rich_edit_commands.h"
#include "sections/notes/window/notes_and_journals_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

namespace {

template <class TWindow>
TWindow* openDriveDialog()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* found = dynamic_cast<TWindow*>(window); found && found->isVisible())
            return found;
    return nullptr;
}

TNotesAndJournalsForm* docStatsNotesWindow()
{
    if (!dm)
        return nullptr;
    return dynamic_cast<TNotesAndJournalsForm*>(dm->SectionWindow(dm->CurrentSection() == 5 ? 5 : 4));
}

// The editor the user works in: the notes window's, else the newest
// single-note window's.
TBaseRichEditForm* docStatsEditor()
{
    if (TNotesAndJournalsForm* notes = docStatsNotesWindow(); notes && notes->isVisible())
        for (QWidget* child : notes->findChildren<QWidget*>())
            if (auto* form = dynamic_cast<TBaseRichEditForm*>(child); form && form->isVisible())
                return form;
    TBaseRichEditForm* newest = nullptr;
    for (QWidget* window : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TBaseRichEditForm*>(window); form && form->isVisible())
            newest = form;
    return newest;
}

QString statisticsClipboardLines(QString Text)
{
    return Text.replace(QLatin1Char('\r'), QStringLiteral("\\r")).replace(QLatin1Char('\n'), QStringLiteral("\\n"));
}

void printStatistics(TDriveContext& Context, TDocumentStatisticsForm& Form)
{
    Context.Print(QStringLiteral("DOCSTATS caption=") + Form.windowTitle());
    for (const char* caption :
         {"Total Word Count", "Total Unique Words", "Number of Sentences", "Avg Words per Sentence", "Lexical Density",
          "Gunning-Fog Index", "Paragraphs", "Characters", "Chars (no space)", "Hyperlinks", "Images",
          "Horizontal Lines", "Annotations", "Other Objects", "Flesch-Kincaid grade level", "Flesch Reading Ease"})
        Context.Print(QStringLiteral("FIGURE %1=%2").arg(QString::fromLatin1(caption),
                                                         Form.FigureText(QString::fromLatin1(caption)).trimmed()));
    for (QProgressBar* gauge : {Form.gaugeDensity, Form.gaugeFog, Form.gaugeGrade, Form.gaugeEase})
        Context.Print(QStringLiteral("GAUGE %1=%2").arg(gauge->objectName()).arg(gauge->value()));
    Context.Print(QStringLiteral("WORDS %1").arg(Form.vst->topLevelItemCount()));
    for (int row = 0; row < Form.vst->topLevelItemCount(); ++row) {
        const QTreeWidgetItem* item = Form.vst->topLevelItem(row);
        Context.Print(QStringLiteral("WORD %1|%2|%3|%4|misspelled=%5")
                          .arg(item->text(0), item->text(1), item->text(2), item->text(3))
                          .arg(Form.Rows()[size_t(row)].Misspelled ? 1 : 0));
    }
    if (Form.lblUnlisted->isVisible())
        Context.Print(QStringLiteral("UNLISTED ") + Form.lblUnlisted->text());
}

void printCsvPreview(TDriveContext& Context, TCSVImportForm& Form)
{
    const QRect place = Form.geometry();
    Context.Print(QStringLiteral("CSVPREVIEW columns=%1 rows=%2 caption=%3 geometry=%4,%5,%6,%7")
                      .arg(Form.vst->columnCount())
                      .arg(Form.vst->topLevelItemCount())
                      .arg(Form.windowTitle())
                      .arg(place.x())
                      .arg(place.y())
                      .arg(place.width())
                      .arg(place.height()));
    for (int row = 0; row < Form.vst->topLevelItemCount(); ++row) {
        QStringList fields;
        for (int column = 0; column < Form.vst->columnCount(); ++column)
            fields << Form.vst->topLevelItem(row)->text(column);
        Context.Print(QStringLiteral("CSVROW ") + fields.join(QLatin1Char('|')));
    }
    if (!Form.lblLimits->isHidden())
        Context.Print(QStringLiteral("CSVLIMITS ") + Form.lblLimits->text());
}

// The longest wait for a whole import before the command fails.
constexpr int kLongestCsvImportMs = 150000;

// Runs the editor's "Import CSV as Table..." on File, queued so that the
// dialog's modal loop runs under the script; Then runs inside that loop
// once the dialog shows. With WaitForEnd it returns only once the command
// has ended: a large table's insert lets events through as it goes, and the
// script's next line must not run inside it.
bool startCsvImport(TDriveContext& Context, const QString& File, std::function<void(TCSVImportForm&)> Then,
                    bool WaitForEnd = false)
{
    TBaseRichEditForm* form = docStatsEditor();
    TRichEditCommands* commands = TRichEditCommands::Of(form);
    if (!commands) {
        Context.Fail(QStringLiteral("csvtable: no rich-text editor is open"));
        return false;
    }
    form->window()->activateWindow();
    QApplication::setActiveWindow(form->window());
    form->rve->setFocus();
    QApplication::processEvents();
    commands->UpdateActions();
    QAction* action = commands->Action(QStringLiteral("tnaImportCSVasTable"));
    Context.Print(QStringLiteral("ACTION tnaImportCSVasTable %1").arg(action->isEnabled() ? "enabled" : "disabled"));
    if (!action->isEnabled())
        return false;
    Context.Files.push_back(File);
    QPointer<QAction> guarded(action);
    const auto ended = std::make_shared<bool>(false);
    QTimer::singleShot(0, qApp, [guarded, Then = std::move(Then), ended] {
        if (Then)
            QTimer::singleShot(0, qApp, [Then] {
                if (TCSVImportForm* dialog = openDriveDialog<TCSVImportForm>())
                    Then(*dialog);
            });
        if (guarded)
            guarded->trigger();
        *ended = true;
    });
    if (!WaitForEnd) {
        Context.Wait(200);
        return true;
    }
    QElapsedTimer clock;
    clock.start();
    while (!*ended && clock.elapsed() < kLongestCsvImportMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    if (*ended)
        return true;
    if (TCSVImportForm* dialog = openDriveDialog<TCSVImportForm>())
        dialog->reject();
    Context.Fail(QStringLiteral("csvtable: the import did not end"));
    return false;
}

}  // namespace

ZT_DRIVE_COMMAND(docstats)
{
    const QString command = Argument.section(QLatin1Char(' '), 0, 0).trimmed();
    const QString rest = Argument.section(QLatin1Char(' '), 1).trimmed();
    if (command.isEmpty() || command == QLatin1String("open")) {
        TNotesAndJournalsForm* notes = docStatsNotesWindow();
        QAction* action = notes ? notes->findChild<QAction*>(QStringLiteral("actDocStats")) : nullptr;
        if (!action)
            return Context.Fail(QStringLiteral("docstats: the notes window is not open"));
        notes->UpdateWindowActions();
        Context.Print(QStringLiteral("ACTION actDocStats %1").arg(action->isEnabled() ? "enabled" : "disabled"));
        if (action->isEnabled()) {
            QPointer<QAction> guarded(action);
            QTimer::singleShot(0, qApp, [guarded] {
                if (guarded)
                    guarded->trigger();
            });
            Context.Wait(200);
        }
        return;
    }
    TDocumentStatisticsForm* form = openDriveDialog<TDocumentStatisticsForm>();
    if (!form)
        return Context.Fail(QStringLiteral("docstats: no statistics window is open"));
    if (!form->Analysed())
        form->AnalyseDocument();
    if (command == QLatin1String("show")) {
        printStatistics(Context, *form);
    } else if (command == QLatin1String("filter")) {
        const QString which = rest.section(QLatin1Char(' '), 0, 0);
        const bool on = rest.section(QLatin1Char(' '), 1) == QLatin1String("on");
        QCheckBox* box = which == QLatin1String("common")       ? form->cbHideCommon
                         : which == QLatin1String("misspelled") ? form->cbHideMisspelled
                         : which == QLatin1String("single")     ? form->cbHideSingle
                                                                : nullptr;
        if (!box)
            return Context.Fail(QStringLiteral("docstats filter: common, misspelled or single"));
        Context.Print(QStringLiteral("FILTER %1 %2").arg(which, box->isEnabled() ? "enabled" : "disabled"));
        if (box->isEnabled())
            box->setChecked(on);
    } else if (command == QLatin1String("sort")) {
        bool ok = false;
        const int column = rest.toInt(&ok);
        if (!ok)
            return Context.Fail(QStringLiteral("docstats sort needs a column number"));
        form->SortByColumn(column);
    } else if (command == QLatin1String("copy") || command == QLatin1String("copylines")) {
        form->vst->selectAll();
        (command == QLatin1String("copylines") ? form->btnCopyLines : form->btnCopy)->click();
        Context.Print(QStringLiteral("CLIPBOARD ") + statisticsClipboardLines(QApplication::clipboard()->text()));
    } else if (command == QLatin1String("close")) {
        form->btnClose->click();
        Context.Print(QStringLiteral("DOCSTATS closed"));
    } else {
        Context.Fail(QStringLiteral("docstats: unknown command ") + command);
    }
}

ZT_DRIVE_COMMAND(csvtable)
{
    const QString command = Argument.section(QLatin1Char(' '), 0, 0).trimmed();
    const QString rest = Argument.section(QLatin1Char(' '), 1).trimmed();
    if (command == QLatin1String("open")) {
        startCsvImport(Context, rest, {});
        return;
    }
    static const QStringList verbs{"show", "set", "move", "ok", "cancel"};
    if (!verbs.contains(command)) {
        // The whole path on one file.
        const QString file = Argument.trimmed();
        if (file.isEmpty())
            return Context.Fail(QStringLiteral("csvtable needs a file"));
        TDriveContext* context = &Context;
        startCsvImport(Context, file, [context](TCSVImportForm& Dialog) {
            const int rows = Dialog.vst->topLevelItemCount(), columns = Dialog.vst->columnCount();
            if (Dialog.InsertTable()) {
                context->Print(QStringLiteral("CSVTABLE inserted rows=%1 columns=%2").arg(rows).arg(columns));
            } else {
                context->Print(QStringLiteral("CSVTABLE not-inserted"));
                Dialog.reject();
            }
        }, true);
        return;
    }
    TCSVImportForm* dialog = openDriveDialog<TCSVImportForm>();
    if (!dialog)
        return Context.Fail(QStringLiteral("csvtable: no import dialog is open"));
    if (command == QLatin1String("show")) {
        printCsvPreview(Context, *dialog);
    } else if (command == QLatin1String("set")) {
        auto* box = dialog->findChild<QSpinBox*>(rest.section(QLatin1Char(' '), 0, 0));
        bool ok = false;
        const int value = rest.section(QLatin1Char(' '), 1).toInt(&ok);
        if (!box || !ok)
            return Context.Fail(QStringLiteral("csvtable set needs a number box and a number"));
        box->setValue(value);
        Context.Print(QStringLiteral("CSVSET %1=%2").arg(box->objectName()).arg(box->value()));
    } else if (command == QLatin1String("move")) {
        const QStringList numbers = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (numbers.size() != 4)
            return Context.Fail(QStringLiteral("csvtable move needs X Y W H"));
        dialog->setGeometry(numbers[0].toInt(), numbers[1].toInt(), numbers[2].toInt(), numbers[3].toInt());
    } else if (command == QLatin1String("ok")) {
        Context.Print(dialog->InsertTable() ? QStringLiteral("CSVTABLE inserted") : QStringLiteral("CSVTABLE not-inserted"));
    } else {
        dialog->reject();
        Context.Print(QStringLiteral("CSVTABLE cancelled"));
    }
}
