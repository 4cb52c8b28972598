// The driver's commands of the notes window's own commands (see drive.h),
// reached through "notes" (drive_notes.cpp):
//   notes find first|next [TERM]  TERM into the quick-search box (none: the
//                    box left as it is) and "Find First" or "Find Next";
//                    "FOUND <selected text>", "FILLED <box>" when an empty
//                    box took the selection, or "NOTFOUND <message>"
//   notes print preview|print [selection]  the note or its selection into
//                    the print preview (queue "preview ..." first), shown or
//                    printed (answered by "printto"); "NOTES printed" or
//                    "NOTES not-printed"
//   notes export FILE ztn|rtf|text|unicode|html|css [selection]  "Export to
//                    File..." or "Export Selected Text" answered with FILE and
//                    that filter; "NOTES exported <path>" or "NOTES not-exported"
//   notes import FILTER FILE...  "Import from file..." answered with the files
//                    and the filter (its number, or rtf, text, ztn, plx, pln,
//                    plp, html, eml, mht); "NOTES imported <count> focused=<id>"
//   notes import-older FILE [PASSWORD]  the older product's file imported under
//                    the current notes folder, PASSWORD the answer of its
//                    password window; "NOTES import-older <ok|nothing> focused=<id>"
#include "program/drive/drive.h"

#include "app/navigator/navigator_tree.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/file_dialog.h"
#include "sections/notes/window/note_file_import.h"
#include "sections/notes/window/notes_and_journals_form.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>

namespace {

int notesFocusedId(TNotesAndJournalsForm& Window)
{
    const TNavNode* node = Window.vstNJTree->FocusedNode();
    return node && node->HasData() ? node->Data()->Id : -1;
}

// Answers the next file dialog with Files and FilterIndex, printing it as
// the driver's own presenter does.
class TScopedFileAnswer {
public:
    TScopedFileAnswer(TDriveContext& Context, QStringList Files, int FilterIndex)
    {
        FOld = SetFileDialogPresenter([&Context, Files, FilterIndex](TFileDialog& Dialog) {
            Context.Print(QStringLiteral("FILE: %1|%2").arg(Dialog.Title, Files.join(QLatin1Char(' '))));
            Dialog.FileName = Files.value(0);
            Dialog.Files = Files;
            Dialog.FilterIndex = FilterIndex;
            return true;
        });
    }
    ~TScopedFileAnswer() { SetFileDialogPresenter(FOld); }
    TScopedFileAnswer(const TScopedFileAnswer&) = delete;
    TScopedFileAnswer& operator=(const TScopedFileAnswer&) = delete;

private:
    TFileDialogPresenter FOld;
};

int filterNumber(const QString& Word, const QStringList& Names)
{
    bool number = false;
    const int index = Word.toInt(&number);
    if (number)
        return index;
    const int at = int(Names.indexOf(Word.toLower()));
    return at < 0 ? 0 : at + 1;
}

void findCommand(TDriveContext& Context, TNotesAndJournalsForm& Window, const QString& Rest)
{
    const QString which = Rest.section(QLatin1Char(' '), 0, 0);
    if (which != QLatin1String("first") && which != QLatin1String("next"))
        return Context.Fail(QStringLiteral("notes find needs first or next"));
    const QString term = Rest.section(QLatin1Char(' '), 1);
    if (!term.isEmpty())
        Window.edQuickSearchTerm->setText(term);
    const TQuickSearchResult result = Window.tbiFindQuickSearchClick(which == QLatin1String("first") ? 0 : 1);
    switch (result) {
    case TQuickSearchResult::Found:
        Context.Print(QStringLiteral("FOUND ") + Window.GetEditor()->selectedText());
        break;
    case TQuickSearchResult::FilledFromSelection:
        Context.Print(QStringLiteral("FILLED ") + Window.edQuickSearchTerm->text());
        break;
    case TQuickSearchResult::Nothing:
        Context.Print(QStringLiteral("NOTFOUND"));
        break;
    default:
        Context.Print(QStringLiteral("NOTFOUND ") + QuickSearchMessage(result));
    }
}

}  // namespace

// True when Command was one of the commands above.
bool RunNotesWindowFileCommand(TDriveContext& Context, TNotesAndJournalsForm& Window, const QString& Command,
                               const QString& Rest)
{
    const QStringList words = Rest.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (Command == QLatin1String("find")) {
        findCommand(Context, Window, Rest);
    } else if (Command == QLatin1String("print")) {
        if (words.isEmpty() || (words[0] != QLatin1String("preview") && words[0] != QLatin1String("print")))
            return Context.Fail(QStringLiteral("notes print needs preview or print")), true;
        const bool selection = words.contains(QStringLiteral("selection"));
        const bool done = Window.PrintNote(words[0] == QLatin1String("print"), selection);
        Context.Print(done ? QStringLiteral("NOTES printed") : QStringLiteral("NOTES not-printed"));
    } else if (Command == QLatin1String("export")) {
        static const QStringList forms = {QStringLiteral("ztn"),     QStringLiteral("rtf"),  QStringLiteral("text"),
                                          QStringLiteral("unicode"), QStringLiteral("html"), QStringLiteral("css")};
        const int filter = words.size() >= 2 ? filterNumber(words[1], forms) : 0;
        if (filter < 1)
            return Context.Fail(QStringLiteral("notes export needs a file and ztn|rtf|text|unicode|html|css")), true;
        const bool selection = words.contains(QStringLiteral("selection"));
        TScopedFileAnswer answer(Context, {words[0]}, filter);
        const bool done = Window.ExportNote(selection);
        Context.Print(done ? QStringLiteral("NOTES exported ") + words[0] : QStringLiteral("NOTES not-exported"));
    } else if (Command == QLatin1String("import")) {
        static const QStringList filters = {
            QStringLiteral("rtf"), QStringLiteral("text"), QStringLiteral("ztn"),  QStringLiteral("plx"), QStringLiteral("pln"),
            QStringLiteral("plp"), QStringLiteral("html"), QStringLiteral("eml"), QStringLiteral("mht")};
        const int filter = words.isEmpty() ? 0 : filterNumber(words[0], filters);
        if (filter < 1 || words.size() < 2)
            return Context.Fail(QStringLiteral("notes import needs a filter and files")), true;
        TScopedFileAnswer answer(Context, words.mid(1), filter);
        Window.UpdateWindowActions();
        TNavNode* parent = Window.vstNJTree->FocusedNode();
        if (!parent || !Window.actImportOther->isEnabled())
            return Context.Fail(QStringLiteral("notes import: the command is disabled")), true;
        Window.vstNJTree->Model()->LoadChildren(parent);
        const int before = parent->Count();
        Window.actImportOtherExecute();
        Window.vstNJTree->Model()->LoadChildren(parent);
        const int made = parent->Count() - before;
        QApplication::processEvents();
        Context.Print(QStringLiteral("NOTES imported %1 focused=%2").arg(made).arg(notesFocusedId(Window)));
    } else if (Command == QLatin1String("import-older")) {
        if (words.isEmpty())
            return Context.Fail(QStringLiteral("notes import-older needs a file")), true;
        if (words.size() >= 2)
            Context.Passwords.push_back(words[1]);
        const bool done = Window.ImportPlennickFile(words[0]);
        if (TNavNode* node = Window.vstNJTree->FocusedNode())
            node->ResetAndExpand();
        QApplication::processEvents();
        Context.Print(QStringLiteral("NOTES import-older %1 focused=%2")
                          .arg(done ? QStringLiteral("ok") : QStringLiteral("nothing"))
                          .arg(notesFocusedId(Window)));
    } else {
        return false;
    }
    return true;
}
