// The notes window's own commands: the quick-search bar over the open note,
// printing and previewing the note or its selection through the data
// module's print preview, and export to a file (see the block of
// notes_and_journals_form.h). The rules are plain classes (note_quick_search.h,
// note_export.h); this file places them in menus and toolbars and tells the
// user what happened.
#include "sections/notes/window/notes_and_journals_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/nav_node_data.h"
#include "app/navigator/navigator_tree.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/winutils/desktop_checks.h"
#include "platform/richtext/view/rich_view.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/notes/window/note_export.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace {

// The box's keys: Enter finds the first match, F3 the next, Down opens the
// history below the box.
class TQuickSearchKeys : public QObject {
public:
    // The window is the parent and deletes this filter, so the reference to it stays valid as long
    // as the filter is used.
    explicit TQuickSearchKeys(TNotesAndJournalsForm& Window) : QObject(&Window), FWindow(Window) {}

protected:
    // Returning true keeps a handled key from reaching the line edit; other keys and events go on
    // to it, so typing works as usual.
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Event->type() != QEvent::KeyPress)
            return QObject::eventFilter(Watched, Event);
        auto* key = static_cast<QKeyEvent*>(Event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            FWindow.tbiFindQuickSearchClick(0);
            return true;
        case Qt::Key_F3:
            FWindow.tbiFindQuickSearchClick(1);
            return true;
        case Qt::Key_Down: {
            QLineEdit* box = FWindow.edQuickSearchTerm;
            // 20 pixels below the top of the box, turned into screen coordinates because a popup
            // is placed on the screen.
            FWindow.pmQuickSearchHistory->popup(box->mapToGlobal(QPoint(0, 20)));
            return true;
        }
        default:
            return QObject::eventFilter(Watched, Event);
        }
    }

private:
    TNotesAndJournalsForm& FWindow;
};

}  // namespace

// Creates an action owned by the window. The object name lets it be found later, and the caption
// is also the tooltip. Without Keys the action gets no shortcut.
QAction* TNotesAndJournalsForm::windowAction(const char* Name, const QString& Caption, const QString& Keys)
{
    auto* action = new QAction(Caption, this);
    action->setObjectName(QString::fromLatin1(Name));
    action->setToolTip(Caption);
    if (!Keys.isEmpty()) {
        action->setShortcut(QKeySequence(Keys));
        action->setShortcutContext(Qt::WindowShortcut);
    }
    // A shortcut works only while its action belongs to a widget. Adding it to the window keeps
    // the keys working even when no menu or toolbar contains the action.
    addAction(action);
    return action;
}

// Runs after the tbi actions exist, since the toolbar takes two of them when it is built and the
// history menu takes two more when it opens.
void TNotesAndJournalsForm::makeQuickSearchBar()
{
    tbQuickSearch = new QToolBar(QStringLiteral("Quick Search Bar"), MainWindow());
    tbQuickSearch->setObjectName(QStringLiteral("tbQuickSearch"));
    edQuickSearchTerm = new QLineEdit(tbQuickSearch);
    edQuickSearchTerm->setObjectName(QStringLiteral("edQuickSearchTerm"));
    edQuickSearchTerm->setFixedWidth(180);
    edQuickSearchTerm->setToolTip(QStringLiteral("Quick Search (\"regex:\" for a regular expression)"));
    edQuickSearchTerm->installEventFilter(new TQuickSearchKeys(*this));
    tbQuickSearch->addWidget(edQuickSearchTerm);
    pmQuickSearchHistory = new QMenu(this);
    pmQuickSearchHistory->setObjectName(QStringLiteral("pmQuickSearchHistory"));
    // Filled each time it opens, so it shows the current history. clear() deletes the entries the
    // menu itself created, but the paste and clear actions belong to the window and are merely
    // taken out and added again.
    connect(pmQuickSearchHistory, &QMenu::aboutToShow, this, [this] {
        pmQuickSearchHistory->clear();
        // Each entry is captured by value, because the click comes long after the loop has ended.
        for (const QString& entry : MRUQuickSearch.Entries())
            pmQuickSearchHistory->addAction(entry, this, [this, entry] { QuickSearchHistoryClick(entry); });
        // Without entries there is nothing to separate, and the menu begins directly with the two
        // commands.
        if (!MRUQuickSearch.Entries().isEmpty())
            pmQuickSearchHistory->addSeparator();
        pmQuickSearchHistory->addAction(tbiQSPasteAndSearch);
        pmQuickSearchHistory->addAction(tbiQSClearSearchHistory);
    });
    tbQuickSearch->addAction(tbiFindFirst);
    tbQuickSearch->addAction(tbiFindNext);
    MainWindow()->addToolBar(Qt::TopToolBarArea, tbQuickSearch);
}

// Makes the actions first, then the parts that use them (the search bar and the menus), and sets
// their enabled state at the end.
void TNotesAndJournalsForm::makeWindowCommands()
{
    tbiFocusQuickSearch = windowAction("tbiFocusQuickSearch", QStringLiteral("Show and Focus Quick Search"),
                                       QStringLiteral("Ctrl+F"));
    tbiFindFirst = windowAction("tbiFindFirst", QStringLiteral("Find First"), QStringLiteral("Ctrl+F3"));
    // The same 0 and 1 that tbiFindQuickSearchClick takes as its Tag: 0 searches for the first
    // match, 1 for the next.
    tbiFindFirst->setData(0);
    tbiFindNext = windowAction("tbiFindNext", QStringLiteral("Find Next Match"), QStringLiteral("F3"));
    tbiFindNext->setData(1);
    tbiQSPasteAndSearch = windowAction("tbiQSPasteAndSearch", QStringLiteral("Paste and Search"));
    tbiQSClearSearchHistory = windowAction("tbiQSClearSearchHistory", QStringLiteral("Clear Search History"));
    connect(tbiFocusQuickSearch, &QAction::triggered, this, [this] { tbiFocusQuickSearchClick(); });
    connect(tbiFindFirst, &QAction::triggered, this, [this] { tbiFindQuickSearchClick(0); });
    connect(tbiFindNext, &QAction::triggered, this, [this] { tbiFindQuickSearchClick(1); });
    connect(tbiQSPasteAndSearch, &QAction::triggered, this, [this] { tbiQSPasteAndSearchClick(); });
    connect(tbiQSClearSearchHistory, &QAction::triggered, this, [this] { tbiQSClearSearchHistoryClick(); });

    actPrintPreviewNote = windowAction("actPrintPreviewNote", QStringLiteral("Print Preview..."));
    actPrintPreviewSelectedText =
        windowAction("actPrintPreviewSelectedText", QStringLiteral("Print Preview Selected Text"));
    actPrintNote = windowAction("actPrintNote", QStringLiteral("Print..."));
    actPrintSelectedText = windowAction("actPrintSelectedText", QStringLiteral("Print Selected Text"));
    actExportNote = windowAction("actExportNote", QStringLiteral("Export to File..."));
    actExportSelectedText = windowAction("actExportSelectedText", QStringLiteral("Export Selected Text"));
    // The first argument chooses printing over the preview, the second limits the job to the
    // selection; the four actions cover the four combinations.
    connect(actPrintPreviewNote, &QAction::triggered, this, [this] { PrintNote(false, false); });
    connect(actPrintPreviewSelectedText, &QAction::triggered, this, [this] { PrintNote(false, true); });
    connect(actPrintNote, &QAction::triggered, this, [this] { PrintNote(true, false); });
    connect(actPrintSelectedText, &QAction::triggered, this, [this] { PrintNote(true, true); });
    connect(actExportNote, &QAction::triggered, this, [this] { ExportNote(false); });
    connect(actExportSelectedText, &QAction::triggered, this, [this] { ExportNote(true); });

    // Has to follow the tbi actions above, which it puts on the toolbar.
    makeQuickSearchBar();
    makeImportCommands();
    makeBindings();

    // The File menu carries printing and export above the printer settings;
    // the Edit menu the quick search.
    if (QMenu* file = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smFile"))) {
        // Everything is inserted before this same action, so the new items keep the order of the
        // calls: four for printing, a separator, two for export, a separator, then the printer
        // settings.
        QAction* before = actPrintSettings;
        for (QAction* action : {actPrintPreviewNote, actPrintPreviewSelectedText, actPrintNote, actPrintSelectedText})
            file->insertAction(before, action);
        file->insertSeparator(before);
        file->insertAction(before, actExportNote);
        file->insertAction(before, actExportSelectedText);
        file->insertSeparator(before);
        // The focused node may have changed since the last update, so the state is worked out
        // again whenever the menu opens.
        connect(file, &QMenu::aboutToShow, this, [this] { UpdateWindowActions(); });
    }
    if (QMenu* edit = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smEdit"))) {
        edit->addSeparator();
        QMenu* search = edit->addMenu(QStringLiteral("Quick Search"));
        search->setObjectName(QStringLiteral("smQuickSearch"));
        search->addActions({tbiFocusQuickSearch, tbiFindFirst, tbiFindNext});
        search->addSeparator();
        search->addActions({tbiQSPasteAndSearch, tbiQSClearSearchHistory});
    }
    UpdateWindowActions();
}

// True when the focused node has data and is of type 202 or 102. No tree, no focus or no data
// gives false, so a caller that got true may follow the chain down to Data() without checking
// again.
bool TNotesAndJournalsForm::focusedIsDocument() const
{
    const TNavNode* node = vstNJTree ? vstNJTree->FocusedNode() : nullptr;
    const TNavNodeData* data = node ? node->Data() : nullptr;
    return data && (data->FolderType == 202 || data->FolderType == 102);
}

void TNotesAndJournalsForm::UpdateWindowActions()
{
    // Does nothing until makeWindowCommands has created the actions, so an early call is harmless.
    if (!actPrintNote)
        return;
    // Any node with data is enough for printing, preview and export. Sending and the statistics
    // ask for a document, and the imports are off in journal mode.
    const bool focused = vstNJTree && vstNJTree->FocusedNode() && vstNJTree->FocusedNode()->HasData();
    for (QAction* action : {actPrintPreviewNote, actPrintNote, actExportNote})
        action->setEnabled(focused);
    if (actSendNoteToNetwork)
        actSendNoteToNetwork->setEnabled(focusedIsDocument());
    if (actDocStats)
        actDocStats->setEnabled(focusedIsDocument());
    // An import action that has not been created is skipped.
    for (QAction* action : {actImportOther, actImportPlennick, actImportFromOutllook})
        if (action)
            action->setEnabled(focused && !FJournalMode);
    updateBindings();
}

// ---- Quick search

TQuickSearchResult TNotesAndJournalsForm::tbiFindQuickSearchClick(int Tag)
{
    TvelmRichViewEdit* editor = GetEditor();
    if (!editor)
        return TQuickSearchResult::Nothing;
    // A copy that the search may change. It goes back into the box just when the search took its
    // text from the selection, so the user sees what was searched for.
    QString box = edQuickSearchTerm->text();
    // The leading :: calls the free function; without it the member of the same name would hide
    // it.
    const TQuickSearchResult result = ::RunQuickSearch(*editor, box, Tag == 0, MRUQuickSearch);
    if (result == TQuickSearchResult::FilledFromSelection)
        edQuickSearchTerm->setText(box);
    // An empty message means there is nothing to tell. A bad regular expression is shown as an
    // error, other messages as information.
    const QString message = QuickSearchMessage(result);
    if (!message.isEmpty())
        DynaMessOK(result == TQuickSearchResult::BadExpression ? mkError : mkInformation, message);
    return result;
}

// Goes through the box, so the user sees the text, and searches from the first match as Enter
// does.
void TNotesAndJournalsForm::RunQuickSearch(const QString& Text)
{
    edQuickSearchTerm->setText(Text);
    tbiFindQuickSearchClick(0);
}

void TNotesAndJournalsForm::QuickSearchHistoryClick(const QString& Entry)
{
    edQuickSearchTerm->setText(Entry);
    tbiFindQuickSearchClick(0);
}

void TNotesAndJournalsForm::tbiFocusQuickSearchClick()
{
    // The bar may have been hidden, and a hidden box cannot take the focus. The old text is
    // selected, so typing replaces it.
    tbQuickSearch->show();
    edQuickSearchTerm->setFocus(Qt::ShortcutFocusReason);
    edQuickSearchTerm->selectAll();
}

void TNotesAndJournalsForm::tbiQSPasteAndSearchClick()
{
    // The clipboard text replaces what was in the box, and the search starts with the first match.
    edQuickSearchTerm->setText(QApplication::clipboard()->text());
    tbiFindQuickSearchClick(0);
}

void TNotesAndJournalsForm::tbiQSClearSearchHistoryClick()
{
    // The history menu needs no update here, since it is built again when it opens.
    MRUQuickSearch.Clear();
}

// ---- Printing and export

bool TNotesAndJournalsForm::PrintNote(bool Print, bool SelectionOnly)
{
    TvelmRichViewEdit* editor = GetEditor();
    if (!editor || !dm)
        return false;
    // The module takes 1 for printing and 0 for the preview; its result is passed on to the
    // caller.
    return dm->PrintRichView(editor, Print ? 1 : 0, SelectionOnly);
}

bool TNotesAndJournalsForm::SendNote()
{
    TvelmRichViewEdit* editor = GetEditor();
    // focusedIsDocument() also guarantees the focused node and its data, which the call below uses
    // without further checks.
    if (!editor || !dm || !focusedIsDocument())
        return false;
    return dm->SendNetworkNote(editor, vstNJTree->FocusedNode()->Data()->Name);
}

// Returns true only when the file was written. Cancelling the dialog or getting no target ends
// quietly with false, while a failed write is also reported to the user.
bool TNotesAndJournalsForm::ExportNote(bool SelectionOnly)
{
    TvelmRichViewEdit* editor = GetEditor();
    if (!editor || !dm || !focusedIsDocument())
        return false;
    const TNavNodeData* data = vstNJTree->FocusedNode()->Data();
    // The module's own dialog, taken by reference, so settings made here stay on it; that is why
    // the ones this export depends on are set each time.
    TFileDialog& dialog = dm->sd;
    dialog.Title = QString::fromLatin1(kExportNoteTitle);
    dialog.DefaultExt = QStringLiteral("ztn");
    // The proposed name comes from the note's caption in the tree.
    dialog.FileName = NoteExportFileName(data->Name);
    dialog.Filter = NoteExportFilter(SelectionOnly);
    dialog.FilterIndex = 1;
    dialog.OverwritePrompt = true;
    if (!dialog.Execute())
        return false;
    // The path and format come from the chosen name together with the chosen filter. The same
    // SelectionOnly goes to the filter list and here, so the index is read against the list that
    // was shown.
    const std::optional<TNoteExportTarget> target =
        NoteExportTarget(dialog.FileName, dialog.FilterIndex, SelectionOnly);
    if (!target)
        return false;
    SetBusyCursor(true, false);
    QString error;
    // The selection or the whole document is written, but in both cases under the note's name. The
    // error text is filled in for the message below.
    const bool written = ExportNoteDocument(SelectionOnly ? editor->selectedDocument() : editor->document(),
                                            data->Name, *target, &error);
    // The busy cursor ends before the error message, so the user does not meet the dialog with a
    // waiting cursor.
    SetBusyCursor(false, false);
    if (!written)
        DynaMessOK(mkError, QStringLiteral("The note could not be exported to %1.\n\n%2").arg(target->Path, error));
    return written;
}
