// The open and save dialogs and their presenter (see file_dialog.h).
#include "foundation/dialogs/file_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>

namespace {

// Runs an open or save dialog through a replaceable presenter and brings the answer into one form.
// Execute asks the presenter, or runQtDialog when none is installed, and then completes FileName
// and Files from whichever of them was filled. The filter string serves twice: QtFilters turns it
// into Qt's entries, and ExtensionFor finds the suffix for a name typed without one.
TFileDialogPresenter& fileDialogPresenter()
{
    static TFileDialogPresenter presenter;
    return presenter;
}

bool runQtDialog(TFileDialog& dialog)
{
    QFileDialog window(QApplication::activeWindow(), dialog.Title, dialog.InitialDir);
    const QStringList filters = dialog.QtFilters();
    window.setNameFilters(filters);
    // FilterIndex counts from 1 and Qt's list from 0; an index out of range leaves Qt's own
    // selection.
    if (dialog.FilterIndex >= 1 && dialog.FilterIndex <= filters.size())
        window.selectNameFilter(filters.at(dialog.FilterIndex - 1));
    if (!dialog.FileName.isEmpty())
        window.selectFile(dialog.FileName);
    window.setDefaultSuffix(dialog.ExtensionFor(dialog.FilterIndex));
    // Keeps the suffix in step with the filter the user picks. A filter not in the list gives -1 +
    // 1 = 0, for which ExtensionFor returns DefaultExt.
    QObject::connect(&window, &QFileDialog::filterSelected, &window, [&window, &dialog, filters](const QString& Chosen) {
        window.setDefaultSuffix(dialog.ExtensionFor(int(filters.indexOf(Chosen)) + 1));
    });
    if (dialog.Kind == TFileDialog::TKind::Save) {
        window.setAcceptMode(QFileDialog::AcceptSave);
        window.setFileMode(QFileDialog::AnyFile);
        window.setOption(QFileDialog::DontConfirmOverwrite, !dialog.OverwritePrompt);
    } else {
        window.setAcceptMode(QFileDialog::AcceptOpen);
        // The first flag that is set wins: a folder choice overrides multi-select, which overrides
        // FileMustExist.
        window.setFileMode(dialog.ChooseFolder       ? QFileDialog::Directory
                           : dialog.AllowMultiSelect ? QFileDialog::ExistingFiles
                           : dialog.FileMustExist  ? QFileDialog::ExistingFile
                                                   : QFileDialog::AnyFile);
    }
    if (dialog.ChooseFolder)
        window.setOption(QFileDialog::ShowDirsOnly, true);
    // Returns before anything is written back, so a cancelled dialog keeps its proposed name and
    // filter.
    if (window.exec() != QDialog::Accepted || window.selectedFiles().isEmpty())
        return false;
    dialog.FileName = window.selectedFiles().constFirst();
    if (dialog.AllowMultiSelect)
        dialog.Files = window.selectedFiles();
    dialog.FilterIndex = int(filters.indexOf(window.selectedNameFilter())) + 1;
    return true;
}

} // namespace

QStringList TFileDialog::QtFilters() const
{
    QStringList result;
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // Takes whole pairs only: "Mail|*.eml;*.msg" gives "Mail (*.eml *.msg)", and a last text
    // without patterns is dropped.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts.at(i + 1);
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        result << QStringLiteral("%1 (%2)").arg(parts.at(i), patterns);
    }
    return result;
}

QString TFileDialog::ExtensionFor(int Index) const
{
    if (DefaultExt.isEmpty())
        return {};
    const QStringList parts = Filter.split(QLatin1Char('|'));
    // Patterns sit at the odd positions: filter 2 is part 3, the fourth piece of the string.
    const qsizetype at = qsizetype(Index) * 2 - 1;
    if (Index < 1 || at >= parts.size())
        return DefaultExt;
    const QStringList patterns = parts.at(at).split(QLatin1Char(';'), Qt::SkipEmptyParts);
    if (patterns.size() != 1)
        return DefaultExt;
    const QString pattern = patterns.constFirst().trimmed();
    if (!pattern.startsWith(QLatin1String("*.")))
        return DefaultExt;
    const QString extension = pattern.mid(2);
    // Rejects wildcards, so "*.*" falls back to DefaultExt instead of adding a star to the name.
    if (extension.isEmpty() || extension.contains(QLatin1Char('*')) || extension.contains(QLatin1Char('?')))
        return DefaultExt;
    return extension;
}

bool TFileDialog::Execute()
{
    // Files left from an earlier run would otherwise replace the new FileName below.
    Files.clear();
    const bool chosen = fileDialogPresenter() ? fileDialogPresenter()(*this) : runQtDialog(*this);
    if (!chosen)
        return false;
    if (!Files.isEmpty())
        FileName = Files.constFirst();
    // Uses the filter as it stands after the choice: "report" under "*.eml" becomes "report.eml",
    // while "report.txt" is kept.
    if (const QString extension = ExtensionFor(FilterIndex);
        !extension.isEmpty() && QFileInfo(FileName).suffix().isEmpty())
        FileName += QLatin1Char('.') + extension;
    // Comes after the extension is added, so the single entry carries the completed name.
    if (Files.isEmpty())
        Files = QStringList{FileName};
    return true;
}

TFileDialogPresenter SetFileDialogPresenter(TFileDialogPresenter presenter)
{
    TFileDialogPresenter old = std::move(fileDialogPresenter());
    fileDialogPresenter() = std::move(presenter);
    return old;
}
