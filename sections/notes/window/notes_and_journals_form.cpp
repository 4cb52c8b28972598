// The notes and journals window (see notes_and_journals_form.h).
#include "sections/notes/window/notes_and_journals_form.h"

#include "app/datamodule/dm.h"
#include "app/folders/folder_visibility.h"
#include "app/folders/nav_node_data.h"
#include "app/links/link_types.h"
#include "app/links/related_links_list.h"
#include "app/navigator/navigator_tree.h"
#include "sections/notes/window/navigator_node_commands.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/winutils/tree_nodes.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"
#include "platform/richtext/actions/rich_ruler.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/scheduler/date_navigator.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/notes/window/module_note_store.h"
#include "sections/notes/window/note_body_store.h"
#include "sections/notes/window/notebook_overview.h"

#include <QAction>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QLabel>
#include <QMenu>
#include <QSplitter>
#include <QStackedLayout>
#include <QStatusBar>

namespace {

// Notes are edited with the notes right, journal pages with "Edit Journal".
constexpr int kNotesEditPermission = 41;
constexpr int kJournalEditPermission = 44;

// The types that open as an overview: 100 and 200 are the top folders of journals and notes, 101
// and 201 the folders below them. The pages themselves, 102 and 202, open in the editor instead.
bool isNotebookType(int Type)
{
    return Type == 100 || Type == 101 || Type == 200 || Type == 201;
}

}  // namespace

// Builds the window in an order that later steps rely on: the tree before the menu that acts on
// it, the save action before the menu that lists it, and the overview before LoadItemDocument can
// reach it. It starts in notes mode; SetJournalMode switches it afterwards.
TNotesAndJournalsForm::TNotesAndJournalsForm(QWidget* Owner) : TBaseSubForm(Owner)
{
    setObjectName(QStringLiteral("TNotesAndJournalsForm"));
    setWindowTitle(QStringLiteral("Velm Zentavo "));
    // An accepted close deletes the window, so whatever must be saved has to be saved before
    // closeEvent accepts.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* body = new QSplitter(Qt::Horizontal, PanelBodyBack());
    body->setObjectName(QStringLiteral("NotesBody"));
    SplitterNotes = body;
    auto* left = new QWidget(body);
    PanelNotesNav = left;
    left->setObjectName(QStringLiteral("PanelNotesNav"));
    auto* leftColumn = new QVBoxLayout(left);
    leftColumn->setContentsMargins(0, 0, 0, 0);
    // The tree above, the related links below, the border between movable
    // and the links foldable.
    SplitterNotesDet = new QSplitter(Qt::Vertical, left);
    SplitterNotesDet->setObjectName(QStringLiteral("SplitterNotesDet"));
    leftColumn->addWidget(SplitterNotesDet);
    PanelTree = new QWidget(SplitterNotesDet);
    PanelTree->setObjectName(QStringLiteral("PanelTree"));
    auto* treeLayout = new QVBoxLayout(PanelTree);
    treeLayout->setContentsMargins(0, 0, 0, 0);
    // The journals' date navigator above the tree, the border between them
    // movable; the notes window hides the navigator.
    auto* treeSplitter = new QSplitter(Qt::Vertical, PanelTree);
    treeSplitter->setObjectName(QStringLiteral("SplitterJournalDates"));
    // Neither part can be dragged down to nothing, so the tree cannot vanish behind the navigator.
    treeSplitter->setChildrenCollapsible(false);
    FDateNavigator = new TDateNavigator(treeSplitter);
    FDateNavigator->setObjectName(QStringLiteral("JournalDateNavigator"));
    FDateNavigator->Tag = 2;
    FDateNavigator->hide();
    // Keeps the tree's place in the splitter. SetJournalMode deletes the tree and makes another
    // one inside this holder, and the splitter and its sizes do not notice.
    PanelTreeHolder = new QWidget(treeSplitter);
    PanelTreeHolder->setObjectName(QStringLiteral("PanelTreeHolder"));
    auto* holderLayout = new QVBoxLayout(PanelTreeHolder);
    holderLayout->setContentsMargins(0, 0, 0, 0);
    treeSplitter->addWidget(FDateNavigator);
    treeSplitter->addWidget(PanelTreeHolder);
    // Extra height goes to the tree and not to the date navigator.
    treeSplitter->setStretchFactor(1, 1);
    treeLayout->addWidget(treeSplitter);
    PanelNotesDet = new QWidget(SplitterNotesDet);
    PanelNotesDet->setObjectName(QStringLiteral("PanelNotesDet"));
    auto* detailColumn = new QVBoxLayout(PanelNotesDet);
    detailColumn->setContentsMargins(0, 0, 0, 0);
    detailColumn->setSpacing(0);
    RecordTabs = new TvelmTabset(PanelNotesDet);
    RecordTabs->setObjectName(QStringLiteral("RecordTabs"));
    RecordTabs->SetTabStyle(tsSingleSlant);
    RecordTabs->TabItems()->Add()->SetCaption(QStringLiteral("Related Links"));
    // The strip has no height of its own to offer the layout.
    RecordTabs->setFixedHeight(24);
    // Needs PanelTreeHolder and its layout. The menu does not exist yet, so this first tree gets
    // its actions from makeNavigatorActions.
    makeTree();
    vstNoteLinks = new TRelatedLinksList(PanelNotesDet);
    vstNoteLinks->setObjectName(QStringLiteral("vstNoteLinks"));
    if (dm)
        dm->SetUpRelatedLinksList(vstNoteLinks);
    SplitterNotesDet->addWidget(PanelTree);
    SplitterNotesDet->addWidget(PanelNotesDet);
    // Extra height is shared 3 to 2 between the tree and the related links.
    SplitterNotesDet->setStretchFactor(0, 3);
    SplitterNotesDet->setStretchFactor(1, 2);
    detailColumn->addWidget(RecordTabs);
    detailColumn->addWidget(vstNoteLinks, 1);
    auto* right = new QWidget(body);
    // Shows one of the two panels at a time. FrontPanel and bringToFront find this layout through
    // PanelRVE's parent, so both panels must stay inside it.
    auto* stack = new QStackedLayout(right);
    PanelRVE = new QWidget(right);
    PanelRVE->setObjectName(QStringLiteral("PanelRVE"));
    PanelNotebook = new QWidget(right);
    PanelNotebook->setObjectName(QStringLiteral("PanelNotebook"));
    stack->addWidget(PanelNotebook);
    stack->addWidget(PanelRVE);
    body->addWidget(left);
    body->addWidget(right);
    body->setStretchFactor(1, 1);
    body->setSizes({220, 600});
    if (auto* layout = qobject_cast<QBoxLayout*>(PanelBodyBack()->layout())) {
        layout->insertWidget(1, body, 1);
        // The body takes the whole height: the base ends with a stretch.
        layout->setStretch(layout->count() - 1, 0);
    }

    // The embedded editor; its layout is read at the first show.
    FEditor = EmbedNoteEditor(PanelRVE, QString(), [](TNoteEditForm& Editor) { Editor.EditorFormat = 0; });

    FOverview = new TMindscape(PanelNotebook);
    FOverview->setObjectName(QStringLiteral("NotebookOverview"));
    auto* overviewLayout = new QVBoxLayout(PanelNotebook);
    overviewLayout->setContentsMargins(0, 0, 0, 0);
    FEmptyHint = new QLabel(PanelNotebook);
    FEmptyHint->setObjectName(QStringLiteral("labEmptyNotebook"));
    FEmptyHint->setContentsMargins(12, 8, 12, 8);
    FEmptyHint->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);  // one line, not half the pane
    FEmptyHint->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    FEmptyHint->hide();
    // The link runs the menu's action, so it follows the same rules and ends in the same handler.
    // The test for actAddNote is there because the label is made before the actions.
    connect(FEmptyHint, &QLabel::linkActivated, this, [this] {
        if (actAddNote && actAddNote->isEnabled())
            actAddNote->trigger();
        else
            DynaMessOK(mkInformation, QStringLiteral("You may not add items to this folder."));
    });
    overviewLayout->addWidget(FEmptyHint);
    overviewLayout->addWidget(FOverview);
    SetUpOverviewCanvas(*FOverview);
    // A notebook of many children reads the notes of the cells in view only.
    FOverview->FillCells = [this](const std::vector<TmmObjectBase*>& Cells) { fillOverviewCells(Cells); };
    // A double click can come with no cell focused. RecordId is the folder id, which is what the
    // tree is searched by.
    FOverview->OnDoubleClick = [this](TMindscape&) {
        if (FOverview->FocusedCell)
            OpenOverviewNode(FOverview->FocusedCell->RecordId);
    };

    actSaveNoteToDB = new QAction(QStringLiteral("Save"), this);
    actSaveNoteToDB->setObjectName(QStringLiteral("actSaveNoteToDB"));
    actSaveNoteToDB->setShortcut(QKeySequence(QStringLiteral("Ctrl+S")));
    actSaveNoteToDB->setShortcutContext(Qt::WindowShortcut);
    // The shortcut works only if the action belongs to a widget. Adding it to the window makes
    // Ctrl+S work from the editor as well as from the tree.
    addAction(actSaveNoteToDB);
    connect(actSaveNoteToDB, &QAction::triggered, this, [this] { SaveCurrentDocument(); });
    // This call ends by updating the actions, and so runs UpdateWindowActions before
    // makeWindowCommands has been called. UpdateWindowActions therefore has to cope with commands
    // that are not made yet.
    makeNavigatorActions();
    makeWindowCommands();
    makeJournalParts();
    bringToFront(PanelNotebook);
}

// Nothing is saved here; that is done in FormCloseQuery, while the user can still be asked.
TNotesAndJournalsForm::~TNotesAndJournalsForm() = default;

// Makes the store at first use, for the mode of that moment. SetJournalMode drops it, so the next
// call makes the one for the new mode; don't keep the reference across a change of mode.
TNoteBodyStore& TNotesAndJournalsForm::bodyStore()
{
    if (!FBodyStore)
        FBodyStore = MakeModuleNoteStore(FJournalMode);
    return *FBodyStore;
}

// Switches the window between notes and journals. FJournalMode is set first because makeTree,
// layoutSection and bodyStore all read it. It also runs when the mode stays the same, since the
// captions, the journal parts and the settings still have to be set up.
void TNotesAndJournalsForm::SetJournalMode(bool Journal)
{
    if (Journal != FJournalMode) {
        FJournalMode = Journal;
        // The tree carries its section code from its creation.
        delete vstNJTree;
        // Sets vstNJTree again right after the old tree is deleted; nothing that uses the pointer
        // may run in between. The menu exists by now, so makeTree also puts the actions on the new
        // tree.
        makeTree();
    }
    FBodyStore.reset();
    actAddNewNotebook->setText(Journal ? QStringLiteral("Add Folder") : QStringLiteral("Add Notebook"));
    actAddSubNotebook->setText(Journal ? QStringLiteral("Add Sub Folder") : QStringLiteral("Add Sub Notebook"));
    actAddNote->setText(Journal ? QStringLiteral("Add A New Journal") : QStringLiteral("Add a New Note"));
    for (QAction* action : {actAddNewNotebook, actAddSubNotebook, actAddNote})
        action->setToolTip(action->text());
    showJournalParts();
    LoadSettings();
}

// Notes and journals store their layouts under separate names. FirstShow reads and FormCloseQuery
// writes through this one function, so the two stay in step.
QString TNotesAndJournalsForm::layoutSection() const
{
    return FJournalMode ? QStringLiteral("JournalsForm") : QStringLiteral("NotesForm");
}

// Null when there is no embedded editor, so callers have to test the result.
TvelmRichViewEdit* TNotesAndJournalsForm::GetEditor() const
{
    return FEditor ? FEditor->rve : nullptr;
}

RichView* TNotesAndJournalsForm::NoteTextEditor() const { return GetEditor(); }

QString TNotesAndJournalsForm::StatusMessage() const
{
    return tbStatusBar()->currentMessage();
}

// The panel now shown, or null if the layout is not the stack the constructor made.
QWidget* TNotesAndJournalsForm::FrontPanel() const
{
    auto* stack = qobject_cast<QStackedLayout*>(PanelRVE->parentWidget()->layout());
    return stack ? stack->currentWidget() : nullptr;
}

void TNotesAndJournalsForm::bringToFront(QWidget* Panel)
{
    if (auto* stack = qobject_cast<QStackedLayout*>(PanelRVE->parentWidget()->layout()))
        stack->setCurrentWidget(Panel);
}

// The theme is applied first, since the colours below are read from the palette. The canvas and
// the ruler hold their colours as plain values, so they are handed the new ones and then
// repainted.
void TNotesAndJournalsForm::UpdateLook()
{
    ApplyTheme();
    FOverview->CanvasColor = ToQColor(ThemePalette.Window).rgba();
    FOverview->update();
    if (FEditor) {
        if (dm)
            dm->ApplyLookToForm(FEditor);
        FEditor->RVRuler1->backColor = ThemePalette.BtnFace;
        FEditor->RVRuler1->update();
    }
}

// Does what needs a finished window: colours, the editor's stored layout, the tree, and then the
// sizes.
void TNotesAndJournalsForm::FirstShow()
{
    UpdateLook();
    if (FEditor)
        FEditor->LoadLayout(layoutSection());
    // The data module set the tree up as it made the window; reading a long
    // level again would only repeat that.
    RefreshTree(!vstNJTree || !vstNJTree->Model()->FirstRoot());
    // The navigator knows its final size only once the window is laid out.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (FJournalMode)
                FDateNavigator->LayoutChanged();
            // The panels take their stored sizes once the splitters have theirs.
            applyPanelSizes();
        },
        Qt::QueuedConnection);
}

// Brings the editor back to an empty, writable, unmodified state, so that no read-only or damaged
// state passes from one item to the next. The modified mark is cleared after the store is emptied,
// so the emptying does not count as an edit. FOpenId is left to the caller.
void TNotesAndJournalsForm::resetEditor()
{
    FOpenDamaged = false;
    if (!FEditor)
        return;
    FEditor->Store().Reset();
    FEditor->RefreshHyperlinkList();
    FEditor->setIsModified(false);
    FEditor->rve->setReadOnly(false);
}

// Shows an item by its type: a notebook as an overview, a page or note of this window's mode in
// the editor. It throws away the editor's text without asking, so the caller must have saved
// first, as NavigatorNodeChanging does before the selection moves.
void TNotesAndJournalsForm::LoadItemDocument(int Id, int FolderType)
{
    tbStatusBar()->clearMessage();
    // Stays -1 unless a page or note is opened below. Saving, linking and the separate window all
    // test for this, so none of them acts on a notebook.
    FOpenId = -1;
    FOpenType = FolderType;
    // No item, as NavigatorNodeChanged asks for when no node with data is selected: the editor and
    // the overview are both emptied.
    if (Id < 0 || FolderType == 0) {
        resetEditor();
        FOverview->Clear();
        FOverview->Modified = false;
        FOverview->UpdateView();
        bringToFront(PanelNotebook);
        return;
    }
    if (!FEditor)
        return;
    resetEditor();
    if (isNotebookType(FolderType)) {
        showNotebook(Id);
    } else if (FolderType == (FJournalMode ? 102 : 202)) {
        // For a journals window the type must be 102, for a notes window 202. The id is set before
        // the note is shown, so the open item is known from here on.
        FOpenId = Id;
        showNote(Id);
    }
}

// Fills the overview in one of two ways, from the tree's loaded level or from the database, and
// then shows the hint if nothing came out. An error while reading is told to the user and goes no
// further.
void TNotesAndJournalsForm::showNotebook(int Id)
{
    bringToFront(PanelNotebook);
    if (!dm || !dm->Zentv || !dm->Connected())
        return;
    TOverviewFilter filter;
    filter.JournalMode = FJournalMode;
    // The cells start without notes, and the canvas asks for them through fillOverviewCells as
    // they come into view.
    filter.WithNotes = false;
    // Journal folders and pages show by the navigator's range; the
    // selected-days view with no day selected shows none.
    TJournalDateNavigator navigator;
    // If JournalDateNavigator gives false, Range is not called and the filter's dates stay as they
    // are. If Range gives false, inRange is false, the read is skipped and the overview comes out
    // empty.
    const bool inRange = !JournalDateNavigator(navigator) || navigator.Range(filter.From, filter.To);
    try {
        // The notebook's level in the tree already holds every child row
        // the overview shows when the user sees every folder; a long level
        // is then not read a second time, and its cells are made straight
        // from its nodes. Journal pages in the tree follow the journals
        // window's range, so journals read theirs.
        const TNavNode* level = vstNJTree ? vstNJTree->FocusedNode() : nullptr;
        // Every condition has to hold: a notes window, a focused node that is this very notebook,
        // its children already loaded, and a viewer who is an administrator. For any other viewer
        // the level may not match what the overview may show. If one fails, the database is read
        // instead.
        const bool fromTree = !FJournalMode && level && level->HasData() && level->Data()->Id == Id &&
                              level->ChildrenLoaded() && dm->FolderViewer().Administrator;
        // Folders of both kinds get picture 1, everything else picture 2.
        const TOverviewImage image = [](const TOverviewEntry& Entry) {
            return Entry.FolderType == 201 || Entry.FolderType == 101 ? 1 : 2;
        };
        int shown = 0;
        if (fromTree) {
            shown = ShowOverviewCellsOfLevel(*FOverview, *level, filter, image);
        } else {
            std::vector<TOverviewEntry> entries;
            if (inRange)
                entries = ReadOverviewEntries(*dm->Zentv, Id, filter);
            // Runs with an empty list too, so the cells of the notebook shown before are cleared.
            ShowOverviewCells(*FOverview, entries, image);
            shown = int(entries.size());
        }
        // An empty pane says what goes there and offers the command for it.
        if (shown == 0 && actAddNote) {
            const QString what = FJournalMode ? QStringLiteral("No journal page here yet")
                                              : QStringLiteral("No note in this notebook yet");
            // The caption comes from the action, so it follows the mode. The ampersand that marks
            // a menu key is taken out and the text is escaped, because the label reads it as HTML.
            FEmptyHint->setText(QStringLiteral("%1 \u2014 <a href=\"add\">%2</a>")
                                    .arg(what, QString(actAddNote->text()).remove(QLatin1Char('&')).toHtmlEscaped()));
        }
        // Also hides the hint again when a notebook with children follows an empty one.
        FEmptyHint->setVisible(shown == 0 && actAddNote);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
    }
}

// The canvas calls this in the middle of painting. An exception must not leave it, as it would
// pass through the paint.
void TNotesAndJournalsForm::fillOverviewCells(const std::vector<TmmObjectBase*>& Cells)
{
    if (!dm || !dm->Zentv || !dm->Connected())
        return;
    try {
        FillOverviewNotes(*dm->Zentv, Cells);
    } catch (const std::exception& error) {
        // Told once the paint that asked is over; the cells show no notes.
        const QString text = QString::fromLocal8Bit(error.what());
        // A message box runs its own event loop and could cause another paint inside the present
        // one, so it is queued. The text is copied into the lambda because the exception is gone
        // by the time it runs.
        QMetaObject::invokeMethod(this, [text] { DynaMessOK(mkError, text); }, Qt::QueuedConnection);
    }
}

void TNotesAndJournalsForm::showNote(int Id)
{
    bringToFront(PanelNotebook);
    bringToFront(PanelRVE);
    // The steps depend on each other: the text is loaded into the editor's store, then laid out,
    // then the caret is placed, and the modified mark is cleared last so that loading does not
    // count as a change.
    const TNoteLoadResult result = bodyStore().Load(Id, FEditor->Store());
    FEditor->rve->format();
    FEditor->rve->setCaret(EditPlace{});
    FEditor->setIsModified(false);
    FEditor->RefreshHyperlinkList();
    // Without the data module this is true, so the next test reaches dm only when it is set.
    bool readOnly = !dm || !dm->HasPermission(FJournalMode ? kJournalEditPermission : kNotesEditPermission);
    // A note open in a window of its own is edited there only.
    if (!readOnly && dm->FindZtNoteWindow(Id))
        readOnly = true;
    // FOpenDamaged makes writeCurrentDocument skip the item, and read-only keeps the user from
    // typing text that would not be saved.
    if (result == TNoteLoadResult::Damaged) {
        // Shown as far as it goes, never saved over the stored bytes.
        FOpenDamaged = true;
        readOnly = true;
        tbStatusBar()->showMessage(QString::fromLatin1(kDamagedNoteMessage));
    }
    // Set for every note, since resetEditor has just made the editor writable.
    FEditor->rve->setReadOnly(readOnly);
    FEditor->SyncFontBoxes();
}

// Called when an item was changed outside this editor. It reloads the item if it is the one open
// here and has no unsaved changes; otherwise the user's text stays. Loading again also works out
// anew whether the item may be edited here.
void TNotesAndJournalsForm::ItemChangedElsewhere(int Id)
{
    if (Id < 0 || Id != FOpenId || !FEditor || FEditor->IsModified())
        return;
    LoadItemDocument(Id, FOpenType);
}

// Hands the open item to a window of its own. True means that the item has such a window, whether
// it was there before or has just been made; false means that nothing changed here.
bool TNotesAndJournalsForm::EditInNewWindow()
{
    if (!dm || !FEditor || FOpenId < 0 || FOpenType != (FJournalMode ? 102 : 202))
        return false;
    const int id = FOpenId;
    if (dm->FindZtNoteWindow(id))
        return true;
    // The current folder's name is the fallback. The focused node's name is used when that node is
    // the open item.
    QString title = dm->CurrentFolders[size_t(SectionCode())].Name;
    if (const TNavNode* node = vstNJTree->FocusedNode(); node && node->HasData() && node->Data()->Id == id)
        title = node->Data()->Name;
    // Taken from the editor and not from the database, so unsaved changes travel along, together
    // with the modified mark passed below.
    const QByteArray document = saveRichNative(FEditor->rve->document());
    // If no window comes up, the editor keeps its text, its modified mark and its right to edit.
    if (!dm->EditInZtNoteWindow(FJournalMode, id, title, document, FEditor->IsModified()))
        return false;
    // The changes went with the copy: the item is edited there from now on,
    // and this editor never writes its older text over that window's.
    FEditor->setIsModified(false);
    FEditor->rve->setReadOnly(true);
    FEditor->SyncFontBoxes();
    return true;
}

// Writes the open item if there is something to write, and shows no message itself. True means
// that nothing is left to save, which includes no open database, no open page or note, no changes,
// and a damaged note. False comes only from a failed save, with the reason in Error.
bool TNotesAndJournalsForm::writeCurrentDocument(QString& Error)
{
    if (!dm || !dm->Connected() || !dm->Folders || !dm->Folders->GetActive())
        return true;
    if (FOpenType != (FJournalMode ? 102 : 202) || FOpenId < 0 || !FEditor || !FEditor->IsModified() ||
        FOpenDamaged)
        return true;
    bool modified = true;
    if (bodyStore().Save(FOpenId, FEditor->Store(), modified)) {
        FEditor->setIsModified(false);
        return true;
    }
    // The text stays marked as changed, so the next selection change or close tries to save it
    // again.
    FEditor->setIsModified(true);
    Error = bodyStore().LastError();
    return false;
}

// Tells the user about a failed save. NavigatorNodeChanging uses the result to keep the note open.
bool TNotesAndJournalsForm::SaveCurrentDocument()
{
    QString error;
    if (writeCurrentDocument(error))
        return true;
    DynaMessOK(mkError,
               QStringLiteral("The note could not be saved; it stays open with your changes.\n\n%1").arg(error));
    return false;
}

// Like SaveCurrentDocument, but with a way out when the save fails. True means that the window may
// close.
bool TNotesAndJournalsForm::SaveBeforeClosing()
{
    QString error;
    if (writeCurrentDocument(error))
        return true;
    // A database that takes no writes (a read-only file, a lost server)
    // must not keep the window, and so the program, from closing: the user
    // keeps the text in a file or lets it go, and only Cancel stays.
    const int answer = DynaMessThreeButtons(
        mkError,
        QStringLiteral("The note could not be saved.\n\n%1\n\nYou can save its text to a file, close without "
                       "saving it, or cancel and stay in the window.")
            .arg(error),
        {}, QStringLiteral("&Save to a File..."), QStringLiteral("Close &Without Saving"), QStringLiteral("&Cancel"));
    // If the export gives false, the window stays open, because the text is still kept nowhere
    // else. Any answer besides the first two, such as Cancel, also stays.
    if (answer == mrYesSlot) {
        if (!ExportNote(false))
            return false;
    } else if (answer != mrNoSlot) {
        return false;
    }
    // The user has settled what happens to the text, so later steps must not try to save it again.
    // FEditor is set here, since writeCurrentDocument fails only with an editor present.
    FEditor->setIsModified(false);
    return true;
}

// The note comes first: if the user stays, nothing else has been stored. After that, the layout
// and the settings are written. A layout that cannot be written is logged and does not hold up the
// close.
bool TNotesAndJournalsForm::FormCloseQuery()
{
    if (!SaveBeforeClosing())
        return false;
    if (FEditor) {
        try {
            FEditor->SaveLayout(layoutSection());
        } catch (const std::exception& error) {
            qWarning("The notes editor's layout could not be written: %s", error.what());
        }
        FEditor->FormCloseQuery();
    }
    SaveSettings();
    return true;
}

// Accepting also deletes the window, as WA_DeleteOnClose is set.
void TNotesAndJournalsForm::closeEvent(QCloseEvent* Event)
{
    if (FormCloseQuery())
        Event->accept();
    else
        Event->ignore();
}

// Code 5 makes the journals window, any other code the notes window. The window has no owner; it
// deletes itself when closed. The mode is set for notes too, as that call also loads the settings.
TNotesAndJournalsForm* MakeNotesAndJournalsForm(int Code)
{
    auto* window = new TNotesAndJournalsForm;
    window->SetJournalMode(Code == 5);
    return window;
}

// ---- The navigator tree

void TNotesAndJournalsForm::makeTree()
{
    // The section code is fixed when the tree is made, so a change of mode needs a new tree. The
    // constructor and SetJournalMode both come through here, and everything tied to the tree
    // itself is set up again below.
    vstNJTree = new TNavigatorTree(FJournalMode ? 5 : 4, PanelTreeHolder);
    vstNJTree->setObjectName(QStringLiteral("vstNJTree"));
    // The tag tells the section too (4 notes, 5 journals).
    vstNJTree->SetTag(FJournalMode ? 5 : 4);
    if (dm)
        vstNJTree->SetImageLists(dm->ImageListFolders, dm->ImageListFlagMarkers);
    PanelTreeHolder->layout()->addWidget(vstNJTree);
    vstNJTree->setContextMenuPolicy(Qt::CustomContextMenu);
    // The point comes in the viewport's coordinates, so it is the viewport that maps it to the
    // screen.
    connect(vstNJTree, &QWidget::customContextMenuRequested, this, [this](const QPoint& At) {
        UpdateNavigatorActions();
        pmNavigator->popup(vstNJTree->viewport()->mapToGlobal(At));
    });
    connect(vstNJTree->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { UpdateNavigatorActions(); });
    // Skipped on the constructor's call, when there is no menu yet.
    if (pmNavigator)
        vstNJTree->addActions(pmNavigator->actions());
}

// Makes a command and appends it to the menu, so the order of the calls is the order of the menu.
// Its shortcut does nothing until the action is also put on the tree, which makeNavigatorActions
// does for the first tree and makeTree for later ones.
QAction* TNotesAndJournalsForm::navigatorAction(const char* Name, const QString& Caption, const QString& Keys)
{
    auto* action = new QAction(Caption, this);
    action->setObjectName(QString::fromLatin1(Name));
    action->setToolTip(Caption);
    if (!Keys.isEmpty())
        action->setShortcut(QKeySequence(Keys));
    // On the tree only: Ctrl+A and Ctrl+N mean other things in the editor.
    action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    pmNavigator->addAction(action);
    return action;
}

void TNotesAndJournalsForm::makeNavigatorActions()
{
    pmNavigator = new QMenu(this);
    pmNavigator->setObjectName(QStringLiteral("pmNavigator"));
    connect(pmNavigator, &QMenu::aboutToShow, this, [this] { UpdateNavigatorActions(); });
    actAddNewNotebook = navigatorAction("actAddNewNotebook", QStringLiteral("Add Notebook"), QStringLiteral("Ctrl+A"));
    actAddSubNotebook =
        navigatorAction("actAddSubNotebook", QStringLiteral("Add Sub Notebook"), QStringLiteral("Ctrl+Shift+A"));
    actAddNote = navigatorAction("actAddNote", QStringLiteral("Add a New Note"), QStringLiteral("Ctrl+N"));
    actAddSubNote =
        navigatorAction("actAddSubNote", QStringLiteral("Add a New Sub-Note"), QStringLiteral("Ctrl+Shift+N"));
    // addNote reads this number: 1 adds below the focused note, 0 adds a plain note.
    actAddNote->setData(0);
    actAddSubNote->setData(1);
    pmNavigator->addSeparator();
    actRename = navigatorAction("actRename", QStringLiteral("Rename"), QStringLiteral("F2"));
    actMoveUp = navigatorAction("actMoveUp", QStringLiteral("Move Up"), QStringLiteral("Alt+Up"));
    actMoveDown = navigatorAction("actMoveDown", QStringLiteral("Move Down"), QStringLiteral("Alt+Down"));
    actNavProperties = navigatorAction("actNavProperties", QStringLiteral("Properties..."), QStringLiteral("Ctrl+R"));
    pmNavigator->addSeparator();
    actDelete = navigatorAction("actDelete", QStringLiteral("Delete"), QString());
    pmNavigator->addSeparator();
    // The same action that the window owns, so Save in the menu and Ctrl+S are one command. It has
    // to exist before this function is called.
    pmNavigator->addAction(actSaveNoteToDB);
    actLinkToDBItem = navigatorAction("actLinkToDBItem", QStringLiteral("Link to..."), QString());
    actLinkToDBItem->setToolTip(QStringLiteral("Link to Database Item"));
    actEditInNewWindow = new QAction(QStringLiteral("Edit In New Window"), this);
    actEditInNewWindow->setObjectName(QStringLiteral("actEditInNewWindow"));
    actEditInNewWindow->setToolTip(actEditInNewWindow->text());
    // Made without navigatorAction because its shortcut must work in the whole window, the editor
    // included, and not just on the tree.
    actEditInNewWindow->setShortcut(QKeySequence(QStringLiteral("Ctrl+Shift+W")));
    actEditInNewWindow->setShortcutContext(Qt::WindowShortcut);
    addAction(actEditInNewWindow);
    pmNavigator->addAction(actEditInNewWindow);
    connect(actEditInNewWindow, &QAction::triggered, this, [this] { EditInNewWindow(); });

    connect(actAddNewNotebook, &QAction::triggered, this, [this] { AddNavigatorNode(TNotesAdd::Notebook); });
    connect(actAddSubNotebook, &QAction::triggered, this, [this] { AddNavigatorNode(TNotesAdd::SubNotebook); });
    // One handler for both note commands, told apart by their tag.
    auto addNote = [this](QAction* Action) {
        AddNavigatorNode(Action->data().toInt() == 1 ? TNotesAdd::SubNote : TNotesAdd::Note);
    };
    // addNote is a local variable, so the handlers take it by copy.
    connect(actAddNote, &QAction::triggered, this, [this, addNote] { addNote(actAddNote); });
    connect(actAddSubNote, &QAction::triggered, this, [this, addNote] { addNote(actAddSubNote); });
    connect(actRename, &QAction::triggered, this, [this] { renameFocusedNode(); });
    connect(actMoveUp, &QAction::triggered, this, [this] { MoveFocusedNode(true); });
    connect(actMoveDown, &QAction::triggered, this, [this] { MoveFocusedNode(false); });
    connect(actNavProperties, &QAction::triggered, this, [this] {
        if (dm)
            dm->ShowFolderProperties(vstNJTree, vstNJTree->FocusedNode());
    });
    connect(actDelete, &QAction::triggered, this, [this] { DeleteFocusedNode(); });
    connect(actLinkToDBItem, &QAction::triggered, this, [this] { linkFocusedNode(); });
    // The first tree was made before the menu existed and gets its actions here, after the last of
    // them has been added.
    vstNJTree->addActions(pmNavigator->actions());
    UpdateNavigatorActions();
}

// True also means that dm and its folder table are set, which is why the commands that test it go
// on to use dm without another check.
bool TNotesAndJournalsForm::foldersOpen() const
{
    return dm && dm->Folders && dm->Folders->GetActive();
}

// Gathers what PlanAdd needs to know about the focused node. Without a node the default facts are
// returned. For a node directly below the root, HasParent and ParentIsTop are both true; for the
// root itself HasParent stays false.
TFocusedNode TNotesAndJournalsForm::focusedFacts() const
{
    TFocusedNode facts;
    TNavNode* node = vstNJTree->FocusedNode();
    if (!node || !node->HasData())
        return facts;
    // The counts number the default names: the levels are read first.
    vstNJTree->Model()->LoadChildren(node);
    facts.FolderType = node->Data()->FolderType;
    facts.ChildCount = node->Count();
    // The parent's level needs no loading: the focused node is one of its children.
    if (TNavNode* parent = node->Parent()) {
        facts.HasParent = true;
        facts.ParentIsTop = !parent->Parent();
        facts.ParentChildCount = parent->Count();
    }
    return facts;
}

// Sets which commands can be used, from the focused node, the open item and the state of the
// database. It runs often, at each change of the current node and each time the menu opens, so it
// does not read levels.
void TNotesAndJournalsForm::UpdateNavigatorActions()
{
    // The tree exists before the actions do, so an early call finds nothing to set.
    if (!actAddNewNotebook)
        return;
    TNavNode* node = vstNJTree->FocusedNode();
    const TNavNodeData* data = node ? node->Data() : nullptr;
    const bool open = foldersOpen();
    const bool focused = open && data;
    const bool editable = data && IsEditableNodeType(data->FolderType);
    actAddNewNotebook->setEnabled(focused);
    actAddSubNotebook->setEnabled(focused);
    // Left enabled without a focused node; AddNavigatorNode makes its own tests and returns null
    // if nothing can be added.
    actAddNote->setEnabled(true);
    actAddSubNote->setEnabled(focused);
    actRename->setEnabled(editable);
    actNavProperties->setEnabled(focused);
    // A level not yet loaded is judged by whether the node can expand, which avoids a read. It is
    // a first guess; DeleteFocusedNode asks the database before it deletes.
    actDelete->setEnabled(editable && (node->ChildrenLoaded() ? node->Count() == 0 : !node->CanExpand()));
    actLinkToDBItem->setEnabled(editable);
    // Goes by the item open in the editor and not by the focused node, as EditInNewWindow does.
    actEditInNewWindow->setEnabled(FOpenId >= 0 && FOpenType == (FJournalMode ? 102 : 202));
    const TNavNode* parent = node ? node->Parent() : nullptr;
    actMoveUp->setEnabled(node && node->Row() > 0);
    // The last of three siblings has row 2, and 2 + 1 < 3 is false, so it cannot go down. A node
    // without a parent cannot either.
    actMoveDown->setEnabled(node && parent && node->Row() + 1 < parent->Count());
    UpdateWindowActions();
}

// Brings the tree up to date and then selects the same place again. SetUp builds the section's
// tree from the start; without it the existing nodes stay and just the root's data is read again.
void TNotesAndJournalsForm::RefreshTree(bool SetUp)
{
    if (!foldersOpen() || !vstNJTree)
        return;
    const int section = SectionCode();
    const int topType = FJournalMode ? 100 : 200;
    // What to select again: the current folder, or the focused node and
    // the path to it.
    int id = FJournalMode ? 0 : dm->CurrentFolders[size_t(section)].Id;
    QString path;
    // The path and the id are read before the set-up, which may replace the nodes they come from.
    if (TNavNode* focused = vstNJTree->FocusedNode(); focused && focused->HasData()) {
        dm->GetNodePath(vstNJTree, focused, path);
        id = focused->Data()->Id;
    }
    // The pictures, the top folder (made once when the database has none),
    // the root and the expanded nodes, as the data module sets every
    // section's tree up.
    if (SetUp)
        dm->SetUpSectionTree(section, this);
    // Fetched after the set-up, since that may have made the root. The data is changed in a copy
    // and put back only if the folder's row could be read.
    TNavNode* root = vstNJTree->Model()->FirstRoot();
    if (root && root->HasData()) {
        TNavNodeData data = *root->Data();
        data.ImageIndex = FJournalMode ? 13 : 15;
        if (dm->LoadFolderNodeData(data.Id, data))
            root->SetData(data);
        vstNJTree->Model()->NodeChanged(root);
    }
    // The root is the top folder (finding it by type reads every folder row).
    if (id == 0)
        id = root && root->HasData() && root->Data()->FolderType == topType ? root->Data()->Id
                                                                             : dm->GetFolderIdByType(topType);
    // The path is opened before the node is searched for. If the node cannot be selected, for
    // example because it was deleted, the root is selected instead.
    dm->RestoreNodePath(vstNJTree, path);
    if (!dm->LoadAndSelectNodeById(vstNJTree, id) && root)
        vstNJTree->FocusAndSelect(root);
    if (TNavNode* focused = vstNJTree->FocusedNode())
        vstNJTree->SetExpanded(focused, true);
    UpdateNavigatorActions();
    if (FJournalMode)
        LoadJournalDateMarks();
}

// Saves while the old note is still open. It has no way to stop the move, so a failed save is
// noted in FKeepOpenNote, and NavigatorNodeChanged then takes the selection back.
void TNotesAndJournalsForm::NavigatorNodeChanging(TNavigatorTree*, TNavNode*)
{
    // The move back to the unsaved note is made by the program. Saving here would fail a second
    // time and show the message again.
    if (FGoingBack)
        return;
    FKeepOpenNote = !SaveCurrentDocument();
}

// Second half of a selection change, after NavigatorNodeChanging. It either returns to a note that
// could not be saved or loads the new node and its related links.
void TNotesAndJournalsForm::NavigatorNodeChanged(TNavigatorTree*, TNavNode* Node)
{
    if (FGoingBack)
        return;
    if (FKeepOpenNote) {
        // Cleared before going back, so that the next move by the user is treated as a new one.
        FKeepOpenNote = false;
        goBackToOpenNote();
        return;
    }
    const TNavNodeData* data = Node ? Node->Data() : nullptr;
    if (data)
        LoadItemDocument(data->Id, data->FolderType);
    else
        LoadItemDocument(-1, 0);
    // Comes after loading and also runs for a notebook or an empty selection, so the links of the
    // previous item do not stay on view.
    if (dm)
        dm->ShowRelatedLinks(vstNoteLinks, dm->CurrentItemId(SectionCode()), FJournalMode ? ltJournal : ltNote);
}

void TNotesAndJournalsForm::goBackToOpenNote()
{
    // The tree selects the note again; the data module records it as the
    // current item again, and the editor keeps the unsaved text.
    FGoingBack = true;
    // Both selection handlers return at once while the flag is set, so the unsaved text is neither
    // saved nor loaded over. A failed save means that dm was set, so it is not tested here.
    dm->SelectLoadedNodeById(vstNJTree, FOpenId);
    // If this stayed set, later selections would neither save nor load anything.
    FGoingBack = false;
}

// Opens an overview cell by selecting its node in the tree, so it takes the same path of saving
// and loading as a click there.
void TNotesAndJournalsForm::OpenOverviewNode(int Id)
{
    if (dm && vstNJTree)
        dm->LoadAndSelectNodeById(vstNJTree, Id);
}

// ---- The navigator commands

TNavNode* TNotesAndJournalsForm::AddNavigatorNode(TNotesAdd Command, const QString& Name)
{
    if (!foldersOpen())
        return nullptr;
    TNavNode* focused = vstNJTree->FocusedNode();
    if (!focused || !focused->HasData())
        return nullptr;
    // PlanAdd decides from the command, the node's facts and the mode which type is added and
    // whether it goes below the focused node or beside it. An invalid plan adds nothing.
    const TAddPlan plan = PlanAdd(Command, focusedFacts(), FJournalMode);
    if (!plan.Valid)
        return nullptr;
    // Null when the plan adds beside a node that has no parent; the names already taken are then
    // those of the roots.
    TNavNode* parent = plan.UnderParent ? focused->Parent() : focused;
    QString name = Name;
    if (Name.isEmpty()) {
        // Numbered from the first number no sibling's name has.
        QStringList taken;
        if (parent) {
            // The level must be loaded first, or a name used by an unread sibling would be given
            // out twice.
            vstNJTree->Model()->LoadChildren(parent);
            taken = ChildNodeNames(parent);
        } else {
            for (int i = 0; i < vstNJTree->Model()->RootCount(); ++i)
                if (const TNavNodeData* data = vstNJTree->Model()->RootAt(i)->Data())
                    taken << data->Name;
        }
        dm->MakeFreeFolderName(plan.FolderType, taken, name);
    }
    // A journal page is dated with the navigator's day and keeps its name.
    const bool page = plan.FolderType == 102;
    // The caption opens for typing when the name was made up here. A name passed in is taken as
    // final, and a journal page keeps the one it gets.
    const bool editName = Name.isEmpty() && !page;
    const double created = page ? FDateNavigator->Date() : 0;
    TNavNode* node = nullptr;
    try {
        node = dm->AddSubFolderNode(vstNJTree, parent, QString(), created, editName, name, plan.FolderType);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QString::fromLocal8Bit(error.what()));
        return nullptr;
    }
    if (node && plan.FolderType == 202 && FEditor)
        FEditor->ApplyNoteDefaultStyle();
    // Marks the day in the navigator once the page exists, and repaints only if AddMark reports
    // true.
    if (node && page && FDateNavigator->Model().AddMark(created))
        FDateNavigator->update();
    UpdateNavigatorActions();
    return node;
}

// The type is tested again although the action is disabled for other types, so that a call by
// another way cannot rename a top folder.
void TNotesAndJournalsForm::renameFocusedNode()
{
    TNavNode* node = vstNJTree->FocusedNode();
    if (!node || !node->HasData() || !IsEditableNodeType(node->Data()->FolderType))
        return;
    // The shared handlers open the caption editor and store the name.
    if (!vstNJTree->EditNode(node))
        DynaMessOK(mkInformation, QStringLiteral("You may not rename this %1.").arg(KindWord(node->Data()->FolderType).toLower()));
}

// Moves the node in the tree first and then has the siblings renumbered from their new places. At
// either end the move fails and nothing is renumbered.
bool TNotesAndJournalsForm::MoveFocusedNode(bool Up)
{
    if (!foldersOpen())
        return false;
    TNavNode* node = vstNJTree->FocusedNode();
    if (!node || !MoveTreeNode(vstNJTree, vstNJTree->IndexOf(node), Up))
        return false;
    // The index is asked for again, as the one used for the move belonged to the old row.
    vstNJTree->scrollTo(vstNJTree->IndexOf(node));
    dm->RenumberSiblings(vstNJTree, node);
    UpdateNavigatorActions();
    return true;
}

// Deletes the focused item in this order: refuse if it has children, ask the user, delete the
// rows, then change the tree. A failure before the last step leaves the tree as it was.
bool TNotesAndJournalsForm::DeleteFocusedNode()
{
    // Not while a caption is being edited, since the editor belongs to a node that could be
    // removed.
    if (!foldersOpen() || vstNJTree->NodeEditor())
        return false;
    TNavNode* node = vstNJTree->FocusedNode();
    const TNavNodeData* data = node ? node->Data() : nullptr;
    if (!data || !IsEditableNodeType(data->FolderType))
        return false;
    // Copied, because data points into the node, which is removed further down.
    const int id = data->Id;
    const int type = data->FolderType;
    // Asks the database and not the tree, whose level may not have been loaded.
    if (dm->FolderHasChildren(id)) {
        DynaMessOK(mkInformation, DeleteRefusedText(type));
        return false;
    }
    // Found before the removal, while the node still has an index. It is null when nothing stands
    // above.
    TNavNode* above = vstNJTree->NodeAt(vstNJTree->indexAbove(vstNJTree->IndexOf(node)));
    if (DynaMessCustom2(mkWarning, DeleteWarningText(data->Name, type), QString(), DeleteButtonCaption(type),
                        QStringLiteral("&Cancel")) != 6)
        return false;
    bool deleted = false;
    QString error;
    try {
        // The folder row and the note's properties row go together.
        deleted = dm->DeleteFolderAndItems(id, QString());
    } catch (const std::exception& e) {
        error = QString::fromLocal8Bit(e.what());
    }
    // Reached by a false result and by an exception alike; the reason is added only when there is
    // one.
    if (!deleted) {
        DynaMessOK(mkError, QStringLiteral("The %1 could not be deleted.%2")
                                .arg(KindWord(type).toLower(), error.isEmpty() ? QString() : "\n\n" + error));
        return false;
    }
    // The deleted note is not written back as the selection moves on.
    if (FOpenId == id) {
        resetEditor();
        // With no open id, the save that runs when the selection moves returns at once. This has
        // to come before RemoveNode, which can move the selection.
        FOpenId = -1;
        FOpenType = 0;
    }
    vstNJTree->Model()->RemoveNode(node);
    if (above)
        vstNJTree->FocusAndSelect(above);
    UpdateNavigatorActions();
    return true;
}

// Links the item open in the editor, which is not always the focused node. The other views of
// links are refreshed only if a link was really made.
void TNotesAndJournalsForm::linkFocusedNode()
{
    if (!dm || !dm->Connected())
        return;
    const int documentType = FJournalMode ? 102 : 202;
    if (FOpenType != documentType || FOpenId == -1)
        return;  // a notebook has nothing to link
    if (dm->ChooseAndLinkItem(FJournalMode ? ltJournal : ltNote, FOpenId))
        dm->RefreshAllRelatedLinks();
}
