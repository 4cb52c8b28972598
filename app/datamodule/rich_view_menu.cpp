// The popup menu's rules (see rich_view_menu.h).
#include "app/datamodule/rich_view_menu.h"

#include "platform/richtext/document/rich_document.h"

#include <QFileInfo>

namespace {

// A name ending in Extension (with its dot): any other extension replaced.
QString withExtension(const QString& Path, const QString& Extension)
{
    // Only the last extension of the file name counts: suffix() gives what follows its last dot,
    // without that dot, and a dot in a folder's name plays no part.
    const QFileInfo info(Path);
    const QString suffix = info.suffix();
    // mid(1) drops the dot to match suffix(). A name that already fits keeps its own letter case,
    // so "NOTES.RTF" stays as typed.
    if (suffix.compare(Extension.mid(1), Qt::CaseInsensitive) == 0)
        return Path;
    // No suffix means no dot at all or a dot at the very end; that last dot is dropped so "notes."
    // becomes "notes.rtf", not "notes..rtf".
    if (suffix.isEmpty())
        return Path.endsWith(QLatin1Char('.')) ? Path.chopped(1) + Extension : Path + Extension;
    // The extra 1 is the dot: "/x/notes.doc" has 12 characters, and 12 - 3 - 1 leaves the 8 of
    // "/x/notes".
    return Path.left(Path.size() - suffix.size() - 1) + Extension;
}

// An item switched off this way stays visible but grey; items that must vanish set both flags
// themselves.
TRichViewItemState enabledIf(bool On)
{
    return {On, true};
}

}  // namespace

TRichViewPopupState RichViewPopupState(const TRichViewPopupInput& Input)
{
    TRichViewPopupState state;
    // Set ahead of the view check, so a pane that is no rich view can still offer its link.
    state.CopyHyperlink = enabledIf(Input.HasHyperlinkText);
    // Items are visible by default, so these three are hidden before either early return can leave
    // them showing, the research ones without a caption.
    state.ComposeReply.Visible = false;
    state.ResearchHere.Visible = false;
    state.ResearchWeb.Visible = false;
    if (!Input.IsRichView)
        return state;
    const auto may = Input.HasPermission;
    const bool selected = Input.HasSelection;
    state.Copy = enabledIf(selected);
    state.NetworkNote = enabledIf(true);
    state.SendToMobile = enabledIf(may(kPermissionMobileDevice));
    state.ComposeMail = enabledIf(may(kPermissionComposeMail));
    const bool reply = may(kPermissionComposeMail) && may(kPermissionReadMail) && Input.MailMessageFocused;
    state.ComposeReply = {reply, reply};
    state.NewTask = enabledIf(selected && may(kPermissionNewTask));
    state.NewAppointment = enabledIf(selected && may(kPermissionNewAppointment));
    state.NewNote = enabledIf(selected && may(kPermissionNewNote));
    state.NewJournal = enabledIf(selected && may(kPermissionNewJournal));
    // Reads the flags set above, so it must follow them. NetworkNote is on for every rich view,
    // which keeps SendTo on as well.
    state.SendTo = enabledIf(state.NetworkNote.Enabled || state.SendToMobile.Enabled || state.ComposeMail.Enabled);

    // A selection of blanks alone trims to nothing: Copy stays enabled, but no research is
    // offered.
    const QString text = selected ? Input.SelectedText.trimmed() : QString();
    if (text.isEmpty())
        return state;
    // The cut comes before line breaks are replaced, so a "\r\n" within the first 20 characters
    // uses up two of them.
    QString shown =
        text.size() > kResearchCaptionLength ? text.left(kResearchCaptionLength) + QStringLiteral("...") : text;
    // A menu caption is one line: a selection's line breaks show as blanks.
    shown.replace(QLatin1Char('\n'), QLatin1Char(' ')).remove(QLatin1Char('\r'));
    state.ResearchWebHint = text;
    state.ResearchHereCaption = QStringLiteral("Research \"%1\" in Zentavo").arg(shown);
    state.ResearchWebCaption = QStringLiteral("Research \"%1\" on the Web").arg(shown);
    state.ResearchWeb = {true, true};
    const bool here = !Input.MailReceiving && Input.Connected && Input.SignedIn &&
                      (may(kPermissionResearch) || may(kPermissionResearchAll));
    state.ResearchHere = {here, here};
    return state;
}

QString RichViewExportFilter()
{
    // The order of the six name and pattern pairs is the FilterIndex that RichViewExportTarget
    // switches on; change both together.
    return QStringLiteral("Zentavo Note Document (*.ztn)|*.ztn|RTF Files (*.rtf)|*.rtf|Text (*.txt)|*.txt|"
                          "Unicode Text (*.txt)|*.txt|HTML - Plain (*.htm;*.html)|*.htm;*.html|"
                          "HTML - Almost accurate (*.htm;*.html)|*.htm;*.html|");
}

std::optional<TRichViewExportTarget> RichViewExportTarget(const QString& Path, int FilterIndex)
{
    if (Path.isEmpty() || FilterIndex < 1 || FilterIndex > 6)
        return std::nullopt;
    switch (FilterIndex) {
    case 1: return TRichViewExportTarget{withExtension(Path, QStringLiteral(".ztn")), ExportForm::Native};
    case 2: return TRichViewExportTarget{withExtension(Path, QStringLiteral(".rtf")), ExportForm::Rtf};
    case 3: return TRichViewExportTarget{withExtension(Path, QStringLiteral(".txt")), ExportForm::Text};
    case 4: return TRichViewExportTarget{withExtension(Path, QStringLiteral(".txt")), ExportForm::UnicodeText};
    default: {
        // ".html" contains ".htm", so either spelling passes unchanged. Another extension is kept
        // and added to: "notes.txt" becomes "notes.txt.htm".
        const bool named = Path.contains(QLatin1String(".htm"), Qt::CaseInsensitive);
        return TRichViewExportTarget{named ? Path : Path + QStringLiteral(".htm"),
                                     FilterIndex == 5 ? ExportForm::Html : ExportForm::HtmlCss};
    }
    }
}

ExportOptions RichViewExportOptions()
{
    ExportOptions options;
    options.imagePrefix = QStringLiteral("img");
    options.overwriteImages = true;
    options.imageSizes = true;
    options.checkpointAnchors = true;
    options.noLinkedImageBorders = true;
    options.textLineWidth = 80;
    return options;
}

QString HyperlinkTextOf(const RichItem& Item)
{
    if (!Item.tag.isEmpty())
        return Item.tag;
    // The item's own text whole: narrowing it to the 8-bit code page would
    // turn every character the code page lacks into "?".
    return Item.kind == ItemKind::Text ? Item.text : QString();
}
