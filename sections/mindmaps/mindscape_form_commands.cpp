// The mind maps window's map commands with their menus and toolbars, the
// rich-text standard actions for the block editors, the editors' keys and
// the canvas's picking event (see the block of mindscape_form.h). The rules
// themselves are in mindmap_commands.h; here they meet the rows, the
// editors, the change mark and the refresh.
#include "sections/mindmaps/mindscape_form.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/splitter.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "platform/canvas/mindmap_cell.h"
#include "platform/canvas/mindscape.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "sections/mindmaps/mindmap_commands.h"
#include "sections/mindmaps/mindmap_store.h"
#include "sections/mindmaps/mindscape_pages.h"

#include <QAction>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QRandomGenerator>
#include <QStatusBar>
#include <QToolBar>

namespace {

// FShownType is compared with this value wherever a rule needs a mind map, as opposed to another
// kind of row, to be on show.
constexpr int kMapFolderType = 402;

// The map commands with their captions, shortcuts (of the named popup menu:
// on the canvas alone, or anywhere on the map) and hints.
struct TMapCommand {
    // Becomes the action's object name, so the action can be found by name from the window.
    const char* Name;
    const char* Caption;
    // Null means no shortcut. In that case CanvasOnly has no effect, because it is read only while
    // a shortcut is being set.
    const char* Shortcut;
    bool CanvasOnly;
    // Null means that the caption also serves as the tool tip.
    const char* Hint;
};

// The order of the rows is the binding: row n becomes the action stored through targets[n] in
// buildMapActions. A row that is inserted, removed or moved here needs the same step there, or
// captions and shortcuts end up on the wrong members.
const TMapCommand kMapCommands[] = {
    {"actAddNoteBlock", "Add Note Block", "Ins", true, nullptr},
    {"actAddLinkedNoteBlock", "Add Linked Note Block", "Ctrl+L", false, nullptr},
    {"actPasteAsNewBlock", "Paste Text as New Block", "Ctrl+Alt+V", false, nullptr},
    {"actDeleteBlock", "Delete Note Block", "Ctrl+Del", false, nullptr},
    {"actBringToFront", "Bring To Front", nullptr, false, nullptr},
    {"actSendToBack", "Send To Back", nullptr, false, nullptr},
    {"actScatterAll", "Scatter All Note Blocks", nullptr, false, nullptr},
    {"actScatterSelected", "Scatter Selected Blocks", nullptr, false, nullptr},
    {"actRotateAroundBlock", "Rotate Blocks Around Current Block", nullptr, false, nullptr},
    {"actArrangeInColumns", "Arrange Blocks In Columns", nullptr, false, nullptr},
    {"actConnectBlock", "Add Connector Line", nullptr, false, nullptr},
    {"actCancelConnectionLine", "Cancel Connection Line Creation", nullptr, false, nullptr},
    {"actDeleteConnectorLine", "Delete Connector Line", nullptr, false, nullptr},
    {"actSetConnectorAsDefault", "Set Connector Line as Default", nullptr, false,
     "Set Connector Line as Default. New Connector Lines will be the same as this one."},
    {"actApplyConnectorStyleToAll", "Copy Current Style to All Connector Lines", nullptr, false,
     "Applies current Connector Line style to all lines in this Mind Map"},
    {"actSetAsDefaultNoteBlockStyle", "Set as Default Note Block Style", nullptr, false, nullptr},
    {"actLockCellMove", "Lock Note Block Move with Mouse", nullptr, false, nullptr},
    {"actLockBlockSizing", "Lock Note Block Sizing with Mouse", nullptr, false, nullptr},
    {"actSelectAllCells", "Select All Blocks", "Ctrl+A", true, nullptr},
    {"actShowGrid", "Show Grid", nullptr, false, nullptr},
    {"actSnapToGrid", "Snap to Grid", nullptr, false, nullptr},
    {"actChangeMindscapeCanvasColor", "Change Zurezuvid Background Color", nullptr, false, nullptr},
    {"actMindscapeCanvasImage", "Load Zurezuvid Background Image...", nullptr, false, nullptr},
    {"actIsVezavuruzUtat", "MindScape Background Image Position", nullptr, false, nullptr},
    {"actClearCanvasImage", "Clear Zurezuvid Background Image", nullptr, false, nullptr},
    {"actShowNavigator", "Navigator Tree", nullptr, false, nullptr},
    {"actShowMindscapeDetail", "Zurezuvid Detail", nullptr, false, nullptr},
};

}  // namespace

// ---- Building

void TMindscapeForm::buildMapActions()
{
    // Holds the addresses of the action members in the order of kMapCommands, so that one loop can
    // create and assign them all. The assertion below compares the two lengths only; two swapped
    // entries would still compile and run each other's command.
    QAction** targets[] = {&actAddNoteBlock, &actAddLinkedNoteBlock, &actPasteAsNewBlock, &actDeleteBlock,
                         &actBringToFront, &actSendToBack, &actScatterAll, &actScatterSelected,
                         &actRotateAroundBlock, &actArrangeInColumns, &actConnectBlock, &actCancelConnectionLine,
                         &actDeleteConnectorLine, &actSetConnectorAsDefault, &actApplyConnectorStyleToAll,
                         &actSetAsDefaultNoteBlockStyle, &actLockCellMove, &actLockBlockSizing, &actSelectAllCells,
                         &actShowGrid, &actSnapToGrid, &actChangeMindscapeCanvasColor, &actMindscapeCanvasImage,
                         &actIsVezavuruzUtat, &actClearCanvasImage, &actShowNavigator, &actShowMindscapeDetail};
    static_assert(std::size(targets) == std::size(kMapCommands));
    // Each pass creates one action, puts its shortcut on the right widget, stores the pointer in
    // its member and routes its trigger to runMapCommand. That method tells the commands apart by
    // comparing pointers, so a member has to hold the very action that was connected.
    for (size_t n = 0; n < std::size(kMapCommands); ++n) {
        const TMapCommand& command = kMapCommands[n];
        auto* action = new QAction(QString::fromLatin1(command.Caption), this);
        action->setObjectName(QString::fromLatin1(command.Name));
        action->setToolTip(QString::fromLatin1(command.Hint ? command.Hint : command.Caption));
        // Qt looks for a widget shortcut through the widget the action was added to. Without the
        // addAction call the key would do nothing, even though menus would still show it.
        if (command.Shortcut) {
            action->setShortcut(QKeySequence(QString::fromLatin1(command.Shortcut)));
            // Ins and Ctrl+A belong to the canvas: in a block's editor they
            // insert and select text as usual.
            action->setShortcutContext(command.CanvasOnly ? Qt::WidgetShortcut : Qt::WidgetWithChildrenShortcut);
            (command.CanvasOnly ? static_cast<QWidget*>(mm) : PanelMindscape)->addAction(action);
        }
        *targets[n] = action;
        // This one only opens the submenu of picture positions; the items of that submenu have
        // handlers of their own.
        if (action != actIsVezavuruzUtat)
            connect(action, &QAction::triggered, this, [this, action] { runMapCommand(action); });
    }
    // Has to come before the first UpdateMapActions, since Qt ignores setChecked on an action that
    // is not checkable.
    for (QAction* action : {actLockCellMove, actLockBlockSizing, actShowGrid, actSnapToGrid, actShowNavigator})
        action->setCheckable(true);
    // UpdateMapActions leaves this action alone, so the state set here lasts and the View menu
    // entry made from it stays out of sight.
    actShowMindscapeDetail->setEnabled(false);
    actShowMindscapeDetail->setVisible(false);
    // Its command is the statistics window's, which this window does not have.
    actDocStats = new QAction(QStringLiteral("Word Count and Statistics"), this);
    actDocStats->setObjectName(QStringLiteral("actDocStats"));
    actDocStats->setEnabled(false);

    // The submenu hangs on the action, so it appears wherever the action is added: in the Format
    // menu and in the background submenu of the canvas popup. Disabling the action closes off the
    // submenu in both places.
    smBackImagePosition = new QMenu(actIsVezavuruzUtat->text(), this);
    smBackImagePosition->setObjectName(QStringLiteral("smBackImagePosition"));
    actIsVezavuruzUtat->setMenu(smBackImagePosition);
    const char* positions[] = {"Tiled", "Tiled and Fixed", "Centered", "Stretched"};
    // The tag is the index in positions and also the value written to BackDrawMode. Choosing
    // "Centered" therefore sets 2, and its item is named tbiBackDrawMode2. Reordering the captions
    // would change what each one stores.
    for (int tag = 0; tag < 4; ++tag) {
        QAction* item = smBackImagePosition->addAction(QString::fromLatin1(positions[tag]));
        item->setObjectName(QStringLiteral("tbiBackDrawMode%1").arg(tag));
        connect(item, &QAction::triggered, this, [this, tag] {
            UpdateMapActions();
            // The states were just worked out again, so an item chosen after the picture was
            // cleared or another kind of row was shown changes nothing and leaves the map
            // unmarked.
            if (!actIsVezavuruzUtat->isEnabled() || FShownType != kMapFolderType)
                return;
            mm->BackDrawMode = tag;
            mm->UpdateView();
            MarkChanged();
        });
    }

    // The canvas only reports the event; which blocks are then connected is decided in
    // PickingCell.
    mm->OnPickingCell = [this](TMindscape&) { PickingCell(); };
    if (dm)
        dm->ActionUpdates.push_back([window = QPointer<TMindscapeForm>(this)] {
            // The list belongs to dm and may outlive this window. The QPointer turns null when the
            // window is destroyed, and the entry then does nothing.
            if (window)
                window->UpdateMapActions();
        });
}

// Places the actions in the menu bar, toolbars and popups. It uses the members that
// buildMapActions fills, and it adds to smNavigator, tbBlock, pmMindscape and pmCell without
// creating them, so all of these must exist before the call. The same QAction object is shared by
// the places that show it, which means one enabled or checked state serves them all.
void TMindscapeForm::buildMapMenus()
{
    RichActions = new RichEditActions(this);
    // Looks up a rich-text action by name and, if a caption is given, renames it. The action is
    // shared, so the new caption shows in every menu and toolbar that holds it, whether it was
    // added earlier or later.
    auto rich = [this](const char* Name, const char* Caption = nullptr) {
        QAction* action = RichActions->action(QString::fromLatin1(Name));
        if (action && Caption)
            action->setText(QString::fromLatin1(Caption));
        return action;
    };
    QAction* insertPicture = rich("InsertPicture", "Insert a Picture...");
    QAction* insertFile = rich("InsertFile", "Insert a File...");
    QAction* undo = rich("Undo", "Undo Note Edit");
    QAction* redo = rich("Redo", "Redo Note Edit");
    QAction* pasteAs = rich("PasteSpecial", "Paste As...");
    pasteAs->setToolTip(QStringLiteral("Choose format of pasted content"));
    QAction* background = rich("Background", "Note Margins and Background");
    QAction* paragraph = rich("Paragraph", "Paragraph Settings and Borders...");
    QAction* insertTable = rich("InsertTable", "Insert Table...");
    QAction* tableProperties = rich("TableProperties", "Table and Cell Properties...");

    QMenu* noteText = new QMenu(QStringLiteral("Note Text"), this);
    noteText->setObjectName(QStringLiteral("smNoteText"));
    QList<QAction*> fontActions, paragraphActions, tableActions;
    // Names that RichActions does not know are skipped, so the menu and the toolbar built from
    // this list get only actions that exist. The order of the names is the order on screen.
    for (const char* name : {"Fonts", "FontBold", "FontItalic", "FontUnderline", "FontStrikeout", "FontColor",
                             "FontBackColor", "FontGrow", "FontShrink"})
        if (QAction* action = rich(name))
            fontActions << action;
    for (const char* name : {"AlignLeft", "AlignCenter", "AlignRight", "AlignJustify", "IndentDec", "IndentInc",
                             "ParaBullets", "ParaNumbering", "ParaList"})
        if (QAction* action = rich(name))
            paragraphActions << action;
    // Collects by prefix, so a new action whose name starts with "Table" reaches the table toolbar
    // without a change here. InsertTable is named separately because the prefix test would miss
    // it.
    for (const QString& name : RichActions->names())
        if (name.startsWith(QLatin1String("Table")) || name == QLatin1String("InsertTable"))
            tableActions << RichActions->action(name);
    noteText->addActions(fontActions);
    QMenu* paragraphMenu = new QMenu(QStringLiteral("Paragraph"), this);
    paragraphMenu->setObjectName(QStringLiteral("smParagraph"));
    paragraphMenu->addActions(paragraphActions);

    // ---- The menu bar: the added items of File, Edit, View and Tools, and
    // the map's own menus before Tools.
    QMenuBar* bar = tbMainMenu();
    // Finds a menu by object name and gives null when the bar has none. That is why its callers
    // test the result before using it.
    auto barMenu = [bar](const char* Name) { return bar->findChild<QMenu*>(QString::fromLatin1(Name)); };
    if (QMenu* file = barMenu("smFile")) {
        // value(0) gives null for an empty menu, and Qt then appends instead of inserting.
        // Otherwise the two items land above the old first entry, and the separator goes between
        // them and that entry.
        QAction* first = file->actions().value(0);
        file->insertActions(first, {insertPicture, insertFile});
        file->insertSeparator(first);
    }
    if (QMenu* edit = barMenu("smEdit")) {
        edit->addSeparator();
        edit->addAction(redo);
        edit->addSeparator();
        edit->addActions({pasteAs, actPasteAsNewBlock});
        edit->addSeparator();
        edit->addActions({actLockCellMove, actLockBlockSizing});
        edit->addSeparator();
        edit->addAction(actSelectAllCells);
    }
    smNoteBlocks = new QMenu(QStringLiteral("Note &Blocks"), this);
    smNoteBlocks->setObjectName(QStringLiteral("smNoteBlocks"));
    smNoteBlocks->addActions({actAddNoteBlock, actAddLinkedNoteBlock, actPasteAsNewBlock, actDeleteBlock});
    smNoteBlocks->addSeparator();
    smNoteBlocks->addActions({actBringToFront, actSendToBack, actArrangeInColumns, actScatterAll, actScatterSelected});
    smNoteBlocks->addSeparator();
    smNoteBlocks->addAction(actRotateAroundBlock);
    smNoteBlocks->addSeparator();
    smNoteBlocks->addAction(actSetAsDefaultNoteBlockStyle);
    smConnector = new QMenu(QStringLiteral("&Connector"), this);
    smConnector->setObjectName(QStringLiteral("smConnector"));
    smConnector->addActions({actSetConnectorAsDefault, actApplyConnectorStyleToAll});
    smConnector->addSeparator();
    smConnector->addActions({actConnectBlock, actCancelConnectionLine});
    smConnector->addSeparator();
    smConnector->addAction(actDeleteConnectorLine);
    smFormat = new QMenu(QStringLiteral("F&ormat"), this);
    smFormat->setObjectName(QStringLiteral("smFormat"));
    smFormat->addActions({actChangeMindscapeCanvasColor, actMindscapeCanvasImage, actIsVezavuruzUtat,
                          actClearCanvasImage});
    smFormat->addSeparator();
    smFormat->addMenu(noteText);
    smFormat->addMenu(paragraphMenu);
    smFormat->addSeparator();
    smFormat->addActions({background, paragraph});
    if (QMenu* tools = barMenu("smTools")) {
        // The Navigator menu is taken out and put back so that it stands with the map's menus.
        // Each insertion goes directly before Tools, so the list order is kept: Navigator, Note
        // Blocks, Connector, Format, Tools.
        bar->removeAction(smNavigator->menuAction());
        for (QMenu* menu : {smNavigator, smNoteBlocks, smConnector, smFormat})
            bar->insertMenu(tools->menuAction(), menu);
        // Goes in before the present first entry, which puts it at the top of Tools.
        tools->insertAction(tools->actions().value(0), actDocStats);
    }

    // ---- The toolbars.
    auto toolbar = [this](const char* Name, const char* Caption) {
        auto* bar = new QToolBar(QString::fromLatin1(Caption), MainWindow());
        // QMainWindow::saveState and restoreState recognise toolbars by object name, so a renamed
        // bar would not find its place in a layout saved that way.
        bar->setObjectName(QString::fromLatin1(Name));
        MainWindow()->addToolBar(Qt::TopToolBarArea, bar);
        return bar;
    };
    tbMindscapeControlBar = toolbar("tbMindscapeControlBar", "Current Zurezuvid Toolbar");
    tbMindscapeControlBar->addAction(actSaveMindscapeToDB);
    tbMindscapeControlBar->addSeparator();
    tbMindscapeControlBar->addActions({actAddNoteBlock, actAddLinkedNoteBlock, actPasteAsNewBlock});
    tbMindscapeControlBar->addSeparator();
    tbMindscapeControlBar->addAction(actDeleteBlock);
    tbMindscapeControlBar->addSeparator();
    tbMindscapeControlBar->addActions({insertPicture, insertFile, insertTable, tableProperties});
    tbrveFontFormat = toolbar("tbrveFontFormat", "Font Format");
    tbrveFontFormat->addActions(fontActions);
    tbrveParagraph = toolbar("tbrveParagraph", "Paragraph Format");
    tbrveParagraph->addActions(paragraphActions);
    tvrveTableToolbar = toolbar("tvrveTableToolbar", "Table Toolbar");
    tvrveTableToolbar->addActions(tableActions);
    // This toolbar is only filled here, not created.
    tbBlock->addActions({actBringToFront, actSendToBack});
    tbBlock->addSeparator();
    tbBlock->addActions({actScatterAll, actScatterSelected});
    tbBlock->addSeparator();
    tbBlock->addAction(actRotateAroundBlock);
    tbBlock->addSeparator();
    tbBlock->addActions({actConnectBlock, actCancelConnectionLine});
    tbBlock->addSeparator();
    tbBlock->addAction(actDeleteConnectorLine);

    if (QMenu* view = barMenu("smView")) {
        // Pairs each caption with the widget it shows or hides. The list is read when the menu is
        // built, so the toolbars made above must already exist; a pointer taken earlier would not
        // follow a later assignment.
        const std::pair<const char*, QWidget*> toggles[] = {
            {"Main Toolbar", tbMain()},
            {"Sections Toolbar", tbSections()},
            {"Status Bar", tbStatusBar()},
            {"Section Header", PanelSectionHeader()},
            {"Navigator Toolbar", tbNavigator},
            {"Current Zurezuvid Toolbar", tbMindscapeControlBar},
            {"Block Control Toolbar", tbBlock},
            {"Note Block Paragraph Format", tbrveParagraph},
            {"Note Block Font Format", tbrveFontFormat},
            {"Note Block Table Toolbar", tvrveTableToolbar},
            {"Helper Bar", tbLogo()},
        };
        view->addSeparator();
        for (const auto& [caption, part] : toggles) {
            auto* toggle = new QAction(QString::fromLatin1(caption), view);
            toggle->setCheckable(true);
            // A plain copy for the lambdas below, because C++17 does not let a lambda capture a
            // structured binding.
            QWidget* target = part;
            // Connected to triggered, not toggled: triggered comes from the user's choice, while
            // the setChecked call below would also emit toggled and so act on the widget merely
            // because the menu opened.
            connect(toggle, &QAction::triggered, this, [target](bool On) { target->setVisible(On); });
            connect(view, &QMenu::aboutToShow, toggle, [toggle, target] {
                // The mark is read anew at each opening, because a bar can also be hidden by other
                // means. isHidden reports the widget's own setting; isVisible would also be false
                // when just a parent is hidden.
                toggle->setChecked(!target->isHidden());
            });
            view->addAction(toggle);
        }
        view->addSeparator();
        view->addActions({actShowNavigator, actShowMindscapeDetail});
        view->addSeparator();
        view->addActions({actShowGrid, actSnapToGrid});
    }

    // ---- The popup menus.
    auto* cancel = new QAction(QStringLiteral("Cancel"), this);
    pmMindscape->addSeparator();
    pmMindscape->addAction(background);
    QMenu* canvasBackground = pmMindscape->addMenu(QStringLiteral("MindScape Background"));
    canvasBackground->addActions({actChangeMindscapeCanvasColor, actMindscapeCanvasImage, actIsVezavuruzUtat,
                                  actClearCanvasImage});
    pmMindscape->addSeparator();
    pmMindscape->addActions({actAddNoteBlock, actAddLinkedNoteBlock, actPasteAsNewBlock, actDeleteBlock});
    pmMindscape->addSeparator();
    pmMindscape->addActions({actSelectAllCells, actBringToFront, actSendToBack, actArrangeInColumns});
    pmMindscape->addSeparator();
    QMenu* connectorLine = pmMindscape->addMenu(QStringLiteral("Connector Line"));
    // Reuses the entries of the Connector menu, separators included. The list is copied at this
    // moment, so smConnector must be complete by now, and an entry added to it later would not
    // appear here.
    connectorLine->addActions(smConnector->actions());
    pmMindscape->addSeparator();
    pmMindscape->addActions({actLockCellMove, actLockBlockSizing});
    pmMindscape->addSeparator();
    // No handler is connected to this action; choosing it simply closes the popup, as choosing an
    // item in a QMenu does.
    pmMindscape->addAction(cancel);
    pmCell->addSeparator();
    pmCell->addMenu(noteText);
    pmCell->addMenu(paragraphMenu);
    pmCell->addSeparator();
    pmCell->addActions({background, paragraph});
    pmCell->addSeparator();
    pmCell->addActions({undo, redo});
    pmCell->addSeparator();
    pmCell->addActions({rich("Cut"), rich("Copy"), rich("Paste"), pasteAs, actPasteAsNewBlock});
    pmCell->addSeparator();
    pmCell->addAction(cancel);
    // The Edit and View menus come from barMenu and can be null, hence the test in the loop.
    for (QMenu* menu : {pmMindscape, pmCell, smNoteBlocks, smConnector, smFormat, barMenu("smEdit"), barMenu("smView")})
        if (menu)
            connect(menu, &QMenu::aboutToShow, this, [this] {
                // This order matters. updateActions sets the states of the rich-text actions
                // first, and UpdateMapActions then narrows some of them to the case of a focused
                // block. The other way round, that narrowing could be overwritten.
                RichActions->updateActions();
                UpdateMapActions();
            });
}

void TMindscapeForm::buildPages()
{
    Pages = new TMindscapePages(*this, PanelTabs[0], PanelTabs[1]);
}

// ---- States

bool TMindscapeForm::openMap() const
{
    // An id of 0 does not count as open here, while UpdateMapActions accepts it for its shownMap.
    // With id 0 the canvas colour can be changed, for instance, but no block can be added.
    return FShownType == kMapFolderType && FOpenMapId > 0;
}

// Works out every enabled and checked state from the canvas and the shown row, keeping no state of
// its own, so it can be called at any time and as often as needed. runMapCommand relies on these
// results as its preconditions: a rule loosened here also loosens what that method may assume.
void TMindscapeForm::UpdateMapActions()
{
    // Until buildMapActions has run there are no actions to update, and the first one created
    // stands for all of them.
    if (!actAddNoteBlock)
        return;
    const bool open = openMap();
    const bool cells = !mm->Cells.empty();
    const int selected = mm->SelectedCount;
    const bool focused = mm->FocusedCell != nullptr;
    const bool connector = mm->FocusedConnector != nullptr;
    const bool shownMap = FShownType == kMapFolderType && FOpenMapId >= 0;
    // Needs both the drawing flag and a loaded image. Clearing the background resets both, which
    // disables the position submenu and the clear command together.
    const bool picture = shownMap && mm->BackDraw && !mm->BackImage.isNull();
    actAddNoteBlock->setEnabled(open);
    actAddLinkedNoteBlock->setEnabled(open && selected > 0);
    actPasteAsNewBlock->setEnabled(open);
    actDeleteBlock->setEnabled(open && selected > 0);
    actBringToFront->setEnabled(open && focused);
    actSendToBack->setEnabled(open && focused);
    actScatterAll->setEnabled(open && cells);
    actScatterSelected->setEnabled(open && selected > 0);
    // The focused block is the centre, so at least one more selected block is needed for there to
    // be anything to turn.
    actRotateAroundBlock->setEnabled(open && focused && selected > 1);
    actArrangeInColumns->setEnabled(cells);
    actConnectBlock->setEnabled(!mm->Connecting && open && focused);
    // Depends on the connecting state alone, so a connection that was begun can be cancelled even
    // if the map is no longer open or the focus is gone.
    actCancelConnectionLine->setEnabled(mm->Connecting);
    // The owner is required as well, because the deletion is a call on the owning block with the
    // connector as its argument.
    actDeleteConnectorLine->setEnabled(open && connector && mm->FocusedConnectorOwner);
    actSetConnectorAsDefault->setEnabled(connector);
    actApplyConnectorStyleToAll->setEnabled(connector);
    actSetAsDefaultNoteBlockStyle->setEnabled(focused);
    actLockCellMove->setEnabled(open);
    // The action says "lock" while the canvas flag says "can move", so the two are opposites:
    // CanMoveCells true shows no check mark.
    actLockCellMove->setChecked(!mm->CanMoveCells);
    actLockBlockSizing->setEnabled(open);
    // The left side speaks for all four; runMapCommand sets the four flags to one value.
    actLockBlockSizing->setChecked(!mm->CanSizeLeft);
    actSelectAllCells->setEnabled(cells);
    actShowGrid->setEnabled(open);
    actShowGrid->setChecked(mm->ShowGrid);
    actSnapToGrid->setEnabled(open);
    actSnapToGrid->setChecked(mm->SnapToGrid);
    actChangeMindscapeCanvasColor->setEnabled(shownMap);
    actMindscapeCanvasImage->setEnabled(shownMap);
    actIsVezavuruzUtat->setEnabled(picture);
    actClearCanvasImage->setEnabled(picture);
    actSaveMindscapeToDB->setEnabled(shownMap && ChangePending());
    actShowNavigator->setEnabled(true);
    actShowNavigator->setChecked(!SplitterMindscape->Shrunken());
    // This pointer stands for the four actions set below, so all of them must have been created
    // whenever it is not null.
    if (actEditCellTitle) {
        // Without dm the row is -1, which fails the test for 0 or above. DeleteSelectedBlocks sets
        // the same value once the current block may be gone.
        const int blockRow = dm ? dm->DatabaseState.CurrentMindscapeCellDBId : -1;
        actEditCellTitle->setEnabled(open && focused);
        actLinkToDatabaseItem->setEnabled(dm && dm->DatabaseState.CurrentMindscapeId > 0 && blockRow >= 0);
        actPrintPreviewMindscape->setEnabled(FShownType == kMapFolderType && FOpenMapId >= 0);
        actPrintPreviewSelectedBlock->setEnabled(FShownType == kMapFolderType && selected > 0);
    }
    if (RichActions)
        for (const char* name : {"InsertPicture", "InsertFile", "InsertHyperlink"})
            if (QAction* action = RichActions->action(QString::fromLatin1(name)))
                action->setEnabled(action->isEnabled() && focused);
}

// ---- Running

void TMindscapeForm::runMapCommand(QAction* Action)
{
    // A command reached by its shortcut or by a caller checks its rule too.
    UpdateMapActions();
    // Past this point the rules of UpdateMapActions hold. The branches below use FocusedCell,
    // FocusedConnector and FocusedConnectorOwner without a null test, relying on this line.
    if (!Action->isEnabled())
        return;
    TMindscape& canvas = *mm;
    if (Action == actAddNoteBlock) {
        AddNoteBlock();
    } else if (Action == actAddLinkedNoteBlock) {
        AddLinkedNoteBlock();
    } else if (Action == actPasteAsNewBlock) {
        PasteAsNewBlock();
    } else if (Action == actDeleteBlock) {
        DeleteSelectedBlocks();
    } else if (Action == actBringToFront || Action == actSendToBack) {
        // The drawing order is not stored, but it is a change of the map.
        Action == actBringToFront ? canvas.BringToFront() : canvas.SendToBack();
        MarkChanged();
        RefreshViews();
    } else if (Action == actScatterAll || Action == actScatterSelected) {
        // The random source is handed in as a function that gives 0 up to Bound - 1, so a bound of
        // 800 yields 0 to 799. The canvas's current size in the window is passed as the area.
        ScatterCells(canvas, Action == actScatterSelected, canvas.width(), canvas.height(),
                     [](int Bound) { return int(QRandomGenerator::global()->bounded(Bound)); });
        MarkChanged();
        RefreshViews();
    } else if (Action == actRotateAroundBlock) {
        // The result tells whether there was anything to do; if it is false, the map is neither
        // marked as changed nor redrawn.
        if (RotateAroundFocused(canvas)) {
            MarkChanged();
            RefreshViews();
        }
    } else if (Action == actArrangeInColumns) {
        ArrangeInColumns(canvas, ArrangeOrder());
        RefreshViews();
        MarkChanged();
    } else if (Action == actConnectBlock) {
        // Only switches the canvas into connecting mode. No line exists yet, so the map is not
        // marked as changed.
        canvas.Connecting = true;
        UpdateMapActions();
    } else if (Action == actCancelConnectionLine) {
        canvas.Connecting = false;
        canvas.UpdateView();
        UpdateMapActions();
    } else if (Action == actDeleteConnectorLine) {
        // The pointers are cleared after the call because it needs two of them. They must not
        // survive it, since the focused or hot line may be the one just removed, and the cached
        // line points are declared out of date for the same reason.
        canvas.FocusedConnectorOwner->DeleteConnector(canvas.FocusedConnector);
        canvas.ConnectorPointsValid = false;
        canvas.FocusedConnector = nullptr;
        canvas.FocusedConnectorOwner = nullptr;
        canvas.HotConnector = nullptr;
        MarkChanged();
        RefreshViews();
    } else if (Action == actSetConnectorAsDefault) {
        SetConnectorAsDefault(canvas, *canvas.FocusedConnector);
    } else if (Action == actApplyConnectorStyleToAll) {
        ApplyConnectorStyleToAll(canvas, *canvas.FocusedConnector);
        MarkChanged();
        RefreshViews();
    } else if (Action == actSetAsDefaultNoteBlockStyle) {
        SetAsDefaultBlockStyle(canvas, *canvas.FocusedCell);
    } else if (Action == actLockCellMove) {
        canvas.CanMoveCells = !canvas.CanMoveCells;
        UpdateMapActions();
    } else if (Action == actLockBlockSizing) {
        // One side decides and all four follow, so the sides cannot drift apart: if the left side
        // could be sized, all four are locked now, otherwise all four are released.
        const bool on = !canvas.CanSizeLeft;
        canvas.CanSizeLeft = canvas.CanSizeTop = canvas.CanSizeRight = canvas.CanSizeBottom = on;
        RefreshViews();
    } else if (Action == actSelectAllCells) {
        canvas.SelectAll(true);
        // Commands such as Bring To Front and Rotate need a focused block as well as a selection.
        // Giving the focus to the first block makes them available straight after Select All; an
        // existing focus is kept.
        if (!canvas.FocusedCell && !canvas.Cells.empty())
            canvas.FocusedCell = canvas.Cells.front().get();
        RefreshViews();
    } else if (Action == actShowGrid || Action == actSnapToGrid) {
        // A reference, so that flipping it changes the canvas member itself and not a copy.
        bool& flag = Action == actShowGrid ? canvas.ShowGrid : canvas.SnapToGrid;
        flag = !flag;
        canvas.UpdateView();
        UpdateMapActions();
    } else if (Action == actChangeMindscapeCanvasColor) {
        // The canvas colour is turned into a plain value for the dialog and converted back with
        // PaletteColor afterwards. If the dialog is cancelled, the canvas keeps its colour and the
        // map stays unmarked.
        auto color = static_cast<int32_t>(PlainColor(canvas.CanvasColor));
        if (dm && dm->ExecuteColorDialog(color, this)) {
            canvas.CanvasColor = TMindscapeModel::PaletteColor(static_cast<std::uint32_t>(color));
            canvas.UpdateView();
            MarkChanged();
        }
    } else if (Action == actMindscapeCanvasImage) {
        loadCanvasImage();
    } else if (Action == actClearCanvasImage) {
        canvas.BackDraw = false;
        canvas.BackImage = QImage();
        canvas.UpdateView();
        MarkChanged();
        UpdateMapActions();
    } else if (Action == actShowNavigator) {
        SplitterMindscape->SetShrunken(!SplitterMindscape->Shrunken());
        // The layout record takes the state read back from the splitter, and placeBody comes after
        // both are set so that it arranges the window for the new state.
        FLayout.NavShrunken = SplitterMindscape->Shrunken();
        placeBody();
        UpdateMapActions();
    }
}

void TMindscapeForm::loadCanvasImage()
{
    if (!dm)
        return;
    // This dialog object is shared through dm, so each setting that matters is assigned again
    // below; otherwise a filter, file name or multiple selection left by another use would show up
    // here.
    TFileDialog& dialog = dm->od;
    dialog.Title = QStringLiteral("Load Zurezuvid Background Image");
    dialog.Filter = QStringLiteral("Pictures|*.bmp;*.png;*.jpg;*.jpeg;*.gif|All files|*.*");
    dialog.FilterIndex = 1;
    dialog.DefaultExt.clear();
    dialog.FileName.clear();
    dialog.FileMustExist = dialog.PathMustExist = true;
    dialog.AllowMultiSelect = false;
    if (!dialog.Execute())
        return;
    // Remembers the chosen folder for the next use of the shared dialog, even if the file turns
    // out not to be a picture.
    dialog.InitialDir = QFileInfo(dialog.FileName).absolutePath();
    QImage picture(dialog.FileName);
    // A file that is no picture leaves the previous background, without a word.
    if (picture.isNull())
        return;
    // Brings the different file formats to one 32-bit layout with alpha, so the canvas deals with
    // a single pixel format.
    mm->BackImage = picture.convertToFormat(QImage::Format_ARGB32);
    mm->BackDraw = true;
    mm->UpdateView();
    MarkChanged();
    UpdateMapActions();
}

// Brings a block's editor to the front. A block without an editor is left as it is, so callers run
// attachCellEditor first.
void TMindscapeForm::showCellEditor(TmmObjectBase& Cell)
{
    if (!Cell.Editor())
        return;
    Cell.Editor()->show();
    Cell.Editor()->raise();
    mm->RefreshView();
}

// Adds an empty block, makes it the only selected one and opens its editor. It tests openMap
// itself because it can also be called without going through runMapCommand. The result is null
// when no map is open; a failed store still returns the block.
TmmObjectBase* TMindscapeForm::AddNoteBlock()
{
    if (!openMap())
        return nullptr;
    mm->SelectAll(false);
    TmmObjectBase* cell = mm->AddNoteBlock(-1, -1);
    // The block is on the canvas before it is stored, so a failure here must not leave the method
    // early: focus, selection, change mark and editor still have to follow.
    try {
        FStore->AppendCell(FOpenMapId, *cell);
    } catch (const std::exception& error) {
        // The block stays on the map and is written by the next save.
        DynaMessOK(mkError, QStringLiteral("The new note block could not be stored yet; it is kept with the next "
                                           "save.\n\n%1")
                                .arg(QString::fromLocal8Bit(error.what())));
    }
    mm->FocusedCell = cell;
    // The selection was emptied at the start, so the new block is now the only one selected and a
    // following command applies to it alone.
    mm->SetCellSelected(cell, true);
    MarkChanged();
    RefreshViews();
    // The editor has to be attached before it is shown, as showCellEditor returns at once for a
    // block that has none.
    attachCellEditor(*cell);
    showCellEditor(*cell);
    return cell;
}

// Makes a block linked to the present selection, so unlike the other two ways of adding one it
// must not clear the selection first. No store call is made here either; the map is only marked as
// changed. Returns null without an open map or a selected block.
TmmObjectBase* TMindscapeForm::AddLinkedNoteBlock()
{
    if (!openMap() || mm->SelectedCount <= 0)
        return nullptr;
    TmmObjectBase* cell = AddLinkedBlock(*mm);
    MarkChanged();
    RefreshViews();
    attachCellEditor(*cell);
    showCellEditor(*cell);
    if (cell->Editor())
        cell->Editor()->setFocus();
    return cell;
}

// Builds the block in the same steps as AddNoteBlock, then lets the user choose the paste format
// inside its editor. The block exists before that choice, so it stays on the map even if nothing
// is pasted.
TmmObjectBase* TMindscapeForm::PasteAsNewBlock()
{
    if (!openMap())
        return nullptr;
    mm->SelectAll(false);
    TmmObjectBase* cell = mm->AddNoteBlock(-1, -1);
    // The number is the count of blocks after this one was added, padded to five digits: with
    // three blocks on the map the title is "Note Block 00003". The title is set before AppendCell
    // so that the stored row can carry it.
    cell->TitleText = QStringLiteral("Note Block %1").arg(mm->Cells.size(), 5, 10, QLatin1Char('0'));
    try {
        FStore->AppendCell(FOpenMapId, *cell);
    } catch (const std::exception& error) {
        DynaMessOK(mkError, QStringLiteral("The new note block could not be stored yet; it is kept with the next "
                                           "save.\n\n%1")
                                .arg(QString::fromLocal8Bit(error.what())));
    }
    mm->FocusedCell = cell;
    mm->SetCellSelected(cell, true);
    MarkChanged();
    RefreshViews();
    attachCellEditor(*cell);
    showCellEditor(*cell);
    if (cell->Editor()) {
        cell->Editor()->setFocus();
        // The target must be set before the trigger, or the paste would go to whichever editor the
        // actions were last pointed at.
        RichActions->setTarget(cell->Editor());
        RichActions->trigger(QStringLiteral("PasteSpecial"));
    }
    return cell;
}

// Returns true only when the selected blocks were removed; a missing condition or a refusal gives
// false and leaves map, focus and selection untouched.
bool TMindscapeForm::DeleteSelectedBlocks()
{
    if (!openMap() || !dm || !dm->MindMapRecs || !dm->MindMapRecs->GetActive() || mm->SelectedCount <= 0)
        return false;
    // Any answer other than the Delete button counts as a refusal. The option is handed to the
    // dialog, which has a "don't show" variant of the question.
    if (DynaMessCustom2DontShow(dm->Options.ConfirmDeleteItem, mkWarning,
                                QStringLiteral("Are you sure you want to delete the selected Note Blocks? Once "
                                               "deleted, you will not be able to retrieve the data."),
                                QString(), QStringLiteral("&Delete"), QStringLiteral("Do &Not Delete")) != mrYesSlot)
        return false;
    // The current row and the focus pointers are dropped before the first removal, so that nothing
    // run during the loop can reach a block or connector that is already gone.
    dm->DatabaseState.CurrentMindscapeCellDBId = -1;
    mm->FocusedCell = nullptr;
    mm->FocusedConnector = nullptr;
    mm->FocusedConnectorOwner = nullptr;
    // From the last to the first; connectors of the others that point to
    // them stay (and are stored) as they are.
    for (TmmObjectBase* cell : SelectedFromLast(*mm))
        FStore->RemoveCell(*mm, cell);
    MarkChanged();
    RefreshViews();
    return true;
}

// Called by the canvas through OnPickingCell. The focused block is the target of the new lines, so
// there must be a focus and at least two selected blocks; a single selected block would have
// nothing to be connected with.
void TMindscapeForm::PickingCell()
{
    if (!mm->FocusedCell || mm->SelectedCount <= 1)
        return;
    ConnectSelectedToFocused(*mm);
    MarkChanged();
    RefreshViews();
}

// Handles Alt with an arrow key for the focused block. The result says whether the key was used
// up, not whether the block moved, so the caller can pass other keys on to the editor.
bool TMindscapeForm::NudgeKey(const QKeyEvent& Event)
{
    TmmObjectBase* cell = mm->FocusedCell;
    const Qt::KeyboardModifiers modifiers = Event.modifiers();
    if (!cell || !(modifiers & Qt::AltModifier))
        return false;
    // Left without a value on purpose of the switch: each arrow case assigns it, and the default
    // case returns before it is read.
    TNudgeKey key;
    switch (Event.key()) {
    case Qt::Key_Up: key = TNudgeKey::Up; break;
    case Qt::Key_Down: key = TNudgeKey::Down; break;
    case Qt::Key_Left: key = TNudgeKey::Left; break;
    case Qt::Key_Right: key = TNudgeKey::Right; break;
    default: return false;
    }
    // Ctrl is passed on as a flag: Alt+Ctrl+Left calls NudgeCell with Left and true, Alt+Left with
    // Left and false. Only a reported change marks the map, but the key counts as handled either
    // way.
    if (NudgeCell(*mm, *cell, key, modifiers & Qt::ControlModifier, NudgeStep)) {
        MarkChanged();
        RefreshViews();
    }
    return true;
}
