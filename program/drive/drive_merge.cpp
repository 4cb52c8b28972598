// The driver's "merge" commands (see drive.h), on the "Print Address Labels
// and Letters" window:
//   merge open              the contacts window's "Address Labels and
//                           Letters" (prints "ACTION ... enabled|disabled");
//                           the contacts section must be shown
//   merge tab 0|1           "Address Labels" or "Letters and Documents"
//   merge choose            "Choose" (answer its open dialog with "file")
//   merge template PATH     the template loaded as "Choose" loads it;
//                           prints "MERGE template loaded|refused"
//   merge range folder|selected|all|query
//   merge margins L R T B   the four margins in millimetres
//   merge orientation portrait|landscape
//   merge paper NAME        the paper size of that name ("A6", "Letter")
//   merge print|preview     "Print..." or "Print Preview..." (answer the
//                           print dialog with "printto", the preview with
//                           "preview"); prints "MERGE copies=<n>"
//   merge state             "MERGE tab=<n> template=<path> range=<name>
//                           margins=<l>,<r>,<t>,<b> paper=<name>
//                           orientation=<name> status=<zoom and page text>"
//   merge sample            the merged sample, one "SAMPLE <line>" a line
//   merge shot NAME         the window into the screenshots folder
//                           ("SCREENSHOT <path>")
//   merge close             "&Close"
#include "program/drive/drive.h"
#include "program/drive/drive_action.h"

#include "app/datamodule/dm.h"
#include "platform/richtext/document/document_text.h"
#include "foundation/winutils/desktop_checks.h"
#include "sections/contacts/window/contacts_form.h"
#include "tools/merge/multi_merge_print.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

namespace {

const QString kMergeClass = QStringLiteral("TMultiMergePrint");

TMultiMergePrint* mergeWindow() { return dm ? dynamic_cast<TMultiMergePrint*>(dm->ToolWindow(kMergeClass)) : nullptr; }

const char* rangeName(TMergeRange Range)
{
    switch (Range) {
    case TMergeRange::InFolder: return "folder";
    case TMergeRange::OnlySelected: return "selected";
    case TMergeRange::AllContacts: return "all";
    case TMergeRange::UseQuery: return "query";
    }
    return "selected";
}

QString mergeShotPath(const QString& Name)
{
    QString folder = qEnvironmentVariable("ZENTAVO_SCREENSHOTS");
    if (folder.isEmpty())
        folder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots")).absolutePath();
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + Name + QStringLiteral(".png");
}

void openMergeWindow(TDriveContext& Context)
{
    auto* contacts = dm ? dynamic_cast<TContactsForm*>(dm->SectionWindow(2)) : nullptr;
    if (!contacts)
        return Context.Fail(QStringLiteral("merge open: the contacts section is not shown"));
    RunWindowAction(Context, contacts->actPrintAddressLabels, [contacts] { contacts->UpdateContactActions(); });
}

void printMergeState(TDriveContext& Context, TMultiMergePrint& Window)
{
    const PrintMargins margins = Window.Margins();
    Context.Print(QStringLiteral("MERGE tab=%1 template=%2 range=%3 margins=%4,%5,%6,%7 paper=%8 orientation=%9 "
                                 "status=%10")
                      .arg(Window.CurrentTab())
                      .arg(Window.TemplateFile(), QString::fromLatin1(rangeName(Window.Range())))
                      .arg(margins.left)
                      .arg(margins.right)
                      .arg(margins.top)
                      .arg(margins.bottom)
                      .arg(Window.cmbSize->currentText(),
                           Window.rbLandscape->isChecked() ? QStringLiteral("landscape") : QStringLiteral("portrait"),
                           Window.SpTBXLabelItem1->text()));
}

}  // namespace

ZT_DRIVE_COMMAND(merge)
{
    const QString verb = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1).trimmed();
    if (verb == QLatin1String("open"))
        return openMergeWindow(Context);
    TMultiMergePrint* window = mergeWindow();
    if (!window)
        return Context.Fail(QStringLiteral("merge: the labels and letters window is not open"));
    if (verb == QLatin1String("tab")) {
        window->SetCurrentTab(rest.toInt());
    } else if (verb == QLatin1String("choose")) {
        window->btnChoose->click();
    } else if (verb == QLatin1String("template")) {
        const bool loaded = window->LoadTemplate(QDir().absoluteFilePath(rest));
        window->ApplyLayout();
        Context.Print(QStringLiteral("MERGE template %1").arg(loaded ? QStringLiteral("loaded") : QStringLiteral("refused")));
    } else if (verb == QLatin1String("range")) {
        const std::pair<const char*, TMergeRange> ranges[] = {{"folder", TMergeRange::InFolder},
                                                              {"selected", TMergeRange::OnlySelected},
                                                              {"all", TMergeRange::AllContacts},
                                                              {"query", TMergeRange::UseQuery}};
        for (const auto& [name, range] : ranges)
            if (rest == QLatin1String(name))
                return window->SetRange(range);
        return Context.Fail(QStringLiteral("merge range: folder, selected, all or query, not \"%1\"").arg(rest));
    } else if (verb == QLatin1String("margins")) {
        const QStringList values = rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (values.size() != 4)
            return Context.Fail(QStringLiteral("merge margins needs four numbers"));
        QSpinBox* edits[] = {window->seLeftMargin, window->seRightMargin, window->seTopMargin, window->seBottomMargin};
        for (int i = 0; i < 4; ++i)
            edits[i]->setValue(values[i].toInt());
    } else if (verb == QLatin1String("orientation")) {
        (rest == QLatin1String("landscape") ? window->rbLandscape : window->rbPortrait)->setChecked(true);
    } else if (verb == QLatin1String("paper")) {
        const int index = window->cmbSize->findText(rest);
        if (index < 0)
            return Context.Fail(QStringLiteral("merge paper: the printer offers no paper \"%1\"").arg(rest));
        window->cmbSize->setCurrentIndex(index);
    } else if (verb == QLatin1String("print") || verb == QLatin1String("preview")) {
        // "Print..." and "Print Preview..." as their buttons run them, with
        // the number of copies the run built.
        const int copies = PrinterInstalled() ? window->PrintMerged(verb == QLatin1String("print")) : 0;
        if (!PrinterInstalled())
            (verb == QLatin1String("print") ? window->btnPrint : window->btnPrintPreview)->click();
        Context.Print(QStringLiteral("MERGE copies=%1").arg(copies));
    } else if (verb == QLatin1String("state")) {
        printMergeState(Context, *window);
    } else if (verb == QLatin1String("sample")) {
        for (const QString& line : plainText(window->Sample()).split(QStringLiteral("\r\n")))
            Context.Print(QStringLiteral("SAMPLE ") + line);
    } else if (verb == QLatin1String("shot")) {
        if (rest.isEmpty() || rest.contains(QLatin1Char('/')))
            return Context.Fail(QStringLiteral("merge shot needs a plain name"));
        QApplication::processEvents();
        const QString path = mergeShotPath(rest);
        if (!window->grab().save(path))
            return Context.Fail(QStringLiteral("merge shot: cannot write %1").arg(path));
        Context.Print(QStringLiteral("SCREENSHOT ") + path);
    } else if (verb == QLatin1String("close")) {
        window->btnClose->click();
    } else {
        return Context.Fail(QStringLiteral("merge: unknown command \"%1\"").arg(Argument));
    }
    QApplication::processEvents();
}
