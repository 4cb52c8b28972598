// The driver's "editor" commands on the links of the focused rich-text editor
// window (a note, a single note, a comment, a mail being written): the one
// holding the keyboard focus, else the first one shown.
//
//   editor scan-links        the link scan ("Quick Scan and Mark URLs");
//                            "LINKS count=<hyperlink items of the document>"
//   editor clear-links       the scan with ClearOnly ("Clear Auto Marked URLs");
//                            "LINKS count=<n>"
//   editor hint X Y          the hint at client point X Y of the editor;
//   editor hint item N       ... at the middle of top-level item N;
//                            "HINT <tooltip>" and "STATUS <status line text>"
//                            (line breaks as "\n")
//   editor links             the Hyperlinks page refreshed, one
//                            "LINK <kind> <row text>" per row
#include "program/drive/drive.h"

#include "app/datamodule/rich_view_menu.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "sections/notes/editor/base_rich_edit_form.h"
#include "sections/notes/editor/editor_tool_panel.h"

#include <QApplication>

namespace {

TBaseRichEditForm* focusedRichEditor()
{
    TBaseRichEditForm* shown = nullptr;
    QWidget* focus = QApplication::focusWidget();
    for (QWidget* widget : QApplication::allWidgets()) {
        auto* form = dynamic_cast<TBaseRichEditForm*>(widget);
        if (!form)
            continue;
        if (focus && (focus == form->rve || form->rve->isAncestorOf(focus)))
            return form;
        if (!shown && form->isVisible())
            shown = form;
    }
    return shown;
}

int hyperlinkCount(TBaseRichEditForm& Form)
{
    return int(CollectHyperlinks(Form.rve->document()).size());
}

QString escapedLines(QString Text)
{
    return Text.remove(QLatin1Char('\r')).replace(QLatin1Char('\n'), QLatin1String("\\n"));
}

bool editorLinksCommand(TDriveContext& Context, const QString& Argument, bool)
{
    const QString command = Argument.section(QLatin1Char(' '), 0, 0);
    static const QStringList verbs{QStringLiteral("scan-links"), QStringLiteral("clear-links"), QStringLiteral("hint"),
                                   QStringLiteral("links")};
    if (!verbs.contains(command))
        return false;
    TBaseRichEditForm* form = focusedRichEditor();
    if (!form) {
        Context.Fail(QStringLiteral("editor %1: no rich-text editor is open").arg(command));
        return true;
    }
    const QStringList words = Argument.section(QLatin1Char(' '), 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (command == QLatin1String("scan-links") || command == QLatin1String("clear-links")) {
        form->ScanURLandMails(command == QLatin1String("clear-links"));
        form->setIsModified(true);
        Context.Print(QStringLiteral("LINKS count=%1").arg(hyperlinkCount(*form)));
    } else if (command == QLatin1String("hint")) {
        QPoint at;
        bool ok = words.size() == 2;
        if (ok && words[0] == QLatin1String("item")) {
            const int item = words[1].toInt(&ok);
            ok = ok && item >= 0 && item < form->rve->document().items.count();
            if (ok)
                at = RichViewItemPoint(*form->rve, item);
        } else if (ok) {
            bool yOk = false;
            at = QPoint(words[0].toInt(&ok), words[1].toInt(&yOk));
            ok = ok && yOk;
        }
        if (!ok) {
            Context.Fail(QStringLiteral("editor hint needs X Y or item N"));
            return true;
        }
        const THintParts parts = SplitHint(form->ItemHintAt(at));
        Context.Print(QStringLiteral("HINT ") + escapedLines(parts.tooltip.trimmed()));
        Context.Print(QStringLiteral("STATUS ") + escapedLines(parts.status));
    } else {
        form->RefreshHyperlinkList();
        const QStringList texts = form->ToolPanel->RowTexts();
        const std::vector<THyperlinkRow>& rows = form->ToolPanel->Rows();
        for (size_t n = 0; n < rows.size() && n < size_t(texts.size()); ++n)
            Context.Print(QStringLiteral("LINK %1 %2").arg(rows[n].kind).arg(texts[int(n)]));
    }
    QApplication::processEvents();
    return true;
}

[[maybe_unused]] const bool editorLinksRegistered = RegisterDriveEditorHandler(editorLinksCommand);

}  // namespace
