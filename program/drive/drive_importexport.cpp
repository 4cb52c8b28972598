// The driver's commands on the import/export wizard, open offscreen while
// the script goes on:
//   importexport open [STEP]  the current section window's "Import or Export
//                       Data..." (without a section window the data module's
//                       own door), or the wizard at STEP; "IMPORTEXPORT closed"
//                       once it is gone
//   importexport state  "WIZARD step=N page=NAME back=B next=N|<header>"
//   importexport begin import|export, next, back, close, start, browse
//   importexport check NAME   checks the radio button NAME of the shown page
//   importexport file PATH    the export page's file name
//   importexport format N     focuses the format entry N
//   importexport folder ID    the export page's folder item
//   importexport options      "OPTION <name> enabled=<0|1> checked=<0|1>|<caption>"
//                       for the export page's range options, then its formats
//                       as "FORMAT <index>|<name>"
//   importexport shot NAME    the wizard into build/screenshots/NAME.png
//   importexport importfile PATH, importfolder ID  the import page's file and
//                       folder item (its caption the folder's name)
//   importexport importstart  the import page's Start, run after this command
//                       so that the script goes on while the CSV dialog is
//                       open; prints "IMPORT done count=N csv=R" and the
//                       wizard's state when it is over
//   csvimport state     "CSV columns=N rows=R|<status line>", then
//                       "COLUMN n field=<name or empty>|<caption>" for each
//   csvimport map N FIELD     column N (from 1) feeds FIELD, chosen through
//                       the field menu ("ERROR" when the menu has no such field)
//   csvimport begin|cancel    "&Begin Importing" or "&Cancel"
//   csvimport shot NAME the CSV dialog into build/screenshots/NAME.png
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "foundation/forms/section/base_sub_form.h"
#include "app/csv/csv_import_form.h"
#include "tools/importexport/import_export_form.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QTimer>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QTreeWidget>

namespace {

TImportExportForm* openWizard()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TImportExportForm*>(widget); form && form->isVisible())
            return form;
    return nullptr;
}

void printState(TDriveContext& Context, TImportExportForm& Form)
{
    Context.Print(QStringLiteral("WIZARD step=%1 page=%2 back=%3 next=%4|%5")
                      .arg(Form.CurrentStep)
                      .arg(Form.PageControl1->currentWidget()->objectName())
                      .arg(Form.BackStep)
                      .arg(Form.NextStep)
                      .arg(Form.HeaderLabel->text()));
}

void openLater(TDriveContext& Context, const QString& Step)
{
    bool hasStep = false;
    const int step = Step.toInt(&hasStep);
    QTimer::singleShot(0, dm, [&Context, hasStep, step] {
        if (!dm)
            return;
        if (hasStep) {
            dm->ShowImportExportAt(step);
        } else if (TBaseSubForm* window = dm->SectionWindow(dm->CurrentSection()); window && window->actImportExport) {
            window->actImportExport->trigger();
        } else {
            dm->ShowImportExport();
        }
        Context.Print(QStringLiteral("IMPORTEXPORT closed"));
    });
}

TImportCSVForm* openCsvDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* form = dynamic_cast<TImportCSVForm*>(widget); form && form->isVisible())
            return form;
    return nullptr;
}

bool saveShot(TDriveContext& Context, QWidget& Window, const QString& Name)
{
    QString folder = qEnvironmentVariable("ZENTAVO_SCREENSHOTS");
    if (folder.isEmpty())
        folder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots")).absolutePath();
    QDir().mkpath(folder);
    const QString path = folder + QLatin1Char('/') + Name + QStringLiteral(".png");
    if (!Window.grab().save(path)) {
        Context.Fail(QStringLiteral("importexport: %1 not written").arg(path));
        return false;
    }
    Context.Print(QStringLiteral("SCREENSHOT %1").arg(path));
    return true;
}

} // namespace

ZT_DRIVE_COMMAND(csvimport)
{
    const QString verb = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1).trimmed();
    TImportCSVForm* form = openCsvDialog();
    if (!form)
        return Context.Fail(QStringLiteral("csvimport: the CSV dialog is not open"));
    if (verb == QLatin1String("state")) {
        Context.Print(QStringLiteral("CSV columns=%1 rows=%2|%3")
                          .arg(form->Columns().size())
                          .arg(form->PreviewRowCount())
                          .arg(form->Label1->text()));
        for (size_t i = 0; i < form->Columns().size(); ++i) {
            const TCsvColumn& column = form->Columns()[i];
            const QString field = column.FieldIndex > 0 ? form->Fields()[size_t(column.FieldIndex - 1)].FieldName
                                                        : QString();
            Context.Print(QStringLiteral("COLUMN %1 field=%2|%3").arg(i + 1).arg(field, column.Caption));
        }
        return;
    }
    if (verb == QLatin1String("map")) {
        const int column = rest.section(QLatin1Char(' '), 0, 0).toInt() - 1;
        const QString field = rest.section(QLatin1Char(' '), 1).trimmed();
        QAction* entry = form->FieldMenuEntry(form->FieldIndexOf(field));
        if (!entry || column < 0 || column >= int(form->Columns().size()))
            return Context.Fail(QStringLiteral("csvimport: cannot map column %1 to %2").arg(column + 1).arg(field));
        form->ClickedColumn = column;
        entry->trigger();
        return;
    }
    if (verb == QLatin1String("begin"))
        return form->btnOK->click();
    if (verb == QLatin1String("cancel"))
        return form->btnCancel->click();
    if (verb == QLatin1String("shot")) {
        saveShot(Context, *form, rest);
        return;
    }
    Context.Fail(QStringLiteral("csvimport: unknown verb \"%1\"").arg(verb));
}

ZT_DRIVE_COMMAND(importexport)
{
    const QString verb = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1).trimmed();
    if (verb == QLatin1String("open"))
        return openLater(Context, rest);
    TImportExportForm* form = openWizard();
    if (!form)
        return Context.Fail(QStringLiteral("importexport: the wizard is not open"));
    if (verb == QLatin1String("state"))
        return printState(Context, *form);
    if (verb == QLatin1String("begin")) {
        QAction* action = rest == QLatin1String("import") ? form->actBeginImport : form->actBeginExport;
        Context.Print(QStringLiteral("BEGIN %1 %2").arg(rest, action->isEnabled() ? "enabled" : "disabled"));
        if (action->isEnabled())
            action->trigger();
        return printState(Context, *form);
    }
    if (verb == QLatin1String("next") || verb == QLatin1String("back")) {
        QAction* action = verb == QLatin1String("next") ? form->actNext : form->actBack;
        if (action->isEnabled())
            action->trigger();
        return printState(Context, *form);
    }
    if (verb == QLatin1String("close"))
        return form->bClose->click();
    if (verb == QLatin1String("start")) {
        form->velmButton4->click();
        return printState(Context, *form);
    }
    if (verb == QLatin1String("browse"))
        return form->velmButton5->click();
    if (verb == QLatin1String("check")) {
        auto* radio = form->PageControl1->currentWidget()->findChild<QRadioButton*>(rest);
        if (!radio)
            return Context.Fail(QStringLiteral("importexport: no radio button %1 on this page").arg(rest));
        Context.Print(QStringLiteral("CHECK %1 %2").arg(rest, radio->isEnabled() ? "enabled" : "disabled"));
        if (radio->isEnabled())
            radio->setChecked(true);
        return;
    }
    if (verb == QLatin1String("file"))
        return form->edExportFile->setText(rest);
    if (verb == QLatin1String("format")) {
        if (!form->SelectExportFormat(rest.toInt()))
            return Context.Fail(QStringLiteral("importexport: no format %1").arg(rest));
        return Context.Print(QStringLiteral("FILE %1").arg(form->edExportFile->text()));
    }
    if (verb == QLatin1String("folder")) {
        form->eb_ItemExportFolder->setProperty("Tag", rest.toInt());
        return;
    }
    if (verb == QLatin1String("importfile"))
        return form->edFile->setText(rest);
    if (verb == QLatin1String("importfolder")) {
        // As the folder chooser leaves it: the id and the folder's name.
        form->eb_ItemFolder->setProperty("Tag", rest.toInt());
        QString name;
        if (dm)
            dm->GetFolderName(rest.toInt(), name);
        if (!name.isEmpty())
            form->eb_ItemFolder->setText(name);
        return;
    }
    if (verb == QLatin1String("importstart")) {
        QTimer::singleShot(0, form, [&Context, form] {
            form->velmButton2->click();
            Context.Print(QStringLiteral("IMPORT done count=%1 csv=%2").arg(form->LastImportCount).arg(form->LastCsvResult));
            printState(Context, *form);
        });
        return;
    }
    if (verb == QLatin1String("options")) {
        for (QRadioButton* radio : {form->rbExportSpecificFolder, form->rbExportAllRecords,
                                    form->rbExportSelectedRecords, form->rbExportShownRecords})
            Context.Print(QStringLiteral("OPTION %1 enabled=%2 checked=%3|%4")
                              .arg(radio->objectName())
                              .arg(radio->isEnabled() ? 1 : 0)
                              .arg(radio->isChecked() ? 1 : 0)
                              .arg(radio->text()));
        Context.Print(QStringLiteral("FOLDER %1|%2")
                          .arg(form->eb_ItemExportFolder->property("Tag").toInt())
                          .arg(form->eb_ItemExportFolder->text()));
        for (int i = 0; i < form->vstExportFormat->topLevelItemCount(); ++i)
            Context.Print(QStringLiteral("FORMAT %1|%2").arg(i + 1).arg(form->vstExportFormat->topLevelItem(i)->text(0)));
        return;
    }
    if (verb == QLatin1String("shot")) {
        saveShot(Context, *form, rest);
        return;
    }
    Context.Fail(QStringLiteral("importexport: unknown verb \"%1\"").arg(verb));
}
