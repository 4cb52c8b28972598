// The notes window's export rules (see note_export.h).
#include "sections/notes/window/note_export.h"

#include "foundation/utils/text_utils.h"
#include "platform/richtext/document/rich_document.h"

#include <QFileInfo>

namespace {

// A name ending in Extension (with its dot): any other extension replaced.
QString withExtension(const QString& Path, const QString& Extension)
{
    const QFileInfo info(Path);
    const QString suffix = info.suffix();
    if (suffix.compare(Extension.mid(1), Qt::CaseInsensitive) == 0)
        return Path;
    if (suffix.isEmpty())
        return Path.endsWith(QLatin1Char('.')) ? Path.chopped(1) + Extension : Path + Extension;
    return Path.left(Path.size() - suffix.size() - 1) + Extension;
}

}  // namespace

QString NoteExportFilter(bool SelectionOnly)
{
    QString filter = QStringLiteral("Zentavo Note Document (*.ztn)|*.ztn|RTF Files (*.rtf)|*.rtf|");
    if (!SelectionOnly)
        filter += QStringLiteral("Text (*.txt)|*.txt|Unicode Text (*.txt)|*.txt|HTML - Plain (*.htm;*.html)|"
                                 "*.htm;*.html|HTML - Almost accurate (*.htm;*.html)|*.htm;*.html|");
    return filter;
}

QString NoteExportFileName(const QString& NoteName)
{
    return RemoveFileNameChars(NoteName);
}

std::optional<TNoteExportTarget> NoteExportTarget(const QString& Path, int FilterIndex, bool SelectionOnly)
{
    if (Path.isEmpty() || FilterIndex < 1 || FilterIndex > (SelectionOnly ? 2 : 6))
        return std::nullopt;
    TNoteExportTarget target;
    switch (FilterIndex) {
    case 1: target = {withExtension(Path, QStringLiteral(".ztn")), ExportForm::Native}; break;
    case 2: target = {withExtension(Path, QStringLiteral(".rtf")), ExportForm::Rtf}; break;
    case 3: target = {withExtension(Path, QStringLiteral(".txt")), ExportForm::Text}; break;
    case 4: target = {withExtension(Path, QStringLiteral(".txt")), ExportForm::UnicodeText}; break;
    default: {
        const bool named = Path.contains(QLatin1String(".htm"), Qt::CaseInsensitive);
        target = {named ? Path : Path + QStringLiteral(".htm"), FilterIndex == 5 ? ExportForm::Html : ExportForm::HtmlCss};
    }
    }
    return target;
}

bool ExportNoteDocument(const RichDocument& Document, const QString& Title, const TNoteExportTarget& Target,
                        QString* Error)
{
    ExportOptions options;
    options.imagePrefix = QStringLiteral("img");
    options.title = Title;
    options.overwriteImages = true;
    options.imageSizes = true;
    options.checkpointAnchors = true;
    options.noLinkedImageBorders = true;
    options.textLineWidth = 80;
    return exportDocument(Document, Target.Path, Target.Form, options, Error);
}
