// The commands of other parts that the notes window places in its menus and
// toolbars (see the block of notes_and_journals_form.h): the editor's paste,
// spelling, link, insert, format and table commands, the data module's
// linked-item commands (stand-ins that say so while those commands are not
// in this program), sending a note and its statistics, the view toggles and
// the two panel toggles.
#include "sections/notes/window/notes_and_journals_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_spelling.h"
#include "foundation/controls/panel.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/spelling/spelling_actions.h"
#include "sections/notes/editor/note_edit_form.h"
#include "sections/notes/editor/rich_edit_commands.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>

namespace {

// The data module's command of Name, or a disabled stand-in of that caption.
QAction* moduleCommand(QWidget* Owner, const char* Name, const QString& Caption)
{
    if (dm)
        if (QAction* action = dm->Action(QString::fromLatin1(Name)))
            return action;
    auto* standIn = new QAction(Caption, Owner);
    standIn->setObjectName(QString::fromLatin1(Name));
    standIn->setEnabled(false);
    return standIn;
}

}  // namespace

// Builds in order of dependence: the shared editor commands, the menus, the window's own actions,
// the toolbars, the view toggles, and last the main menu entries that refer to them. The add,
// rename, move, save and print actions and tbQuickSearch are used but not made here, so they must
// exist before the call. A second call would insert a second set of menus and toolbars.
void TNotesAndJournalsForm::makeBindings()
{
    RichEditActions* editorActions = FEditor ? FEditor->RichEditActionList : nullptr;
    auto editorAction = [editorActions](const char* Name) {
        return editorActions ? editorActions->action(QString::fromLatin1(Name)) : nullptr;
    };
    // When the editor has the command, tnaPasteAs is the editor's own action and not a copy, so
    // its enabled state is the editor's. The disabled window action replaces it only when the
    // lookup gives null, so the lines below need no null check.
    tnaPasteAs = editorAction("PasteSpecial");
    if (!tnaPasteAs) {
        tnaPasteAs = windowAction("tnaPasteAs", QStringLiteral("Paste As..."));
        tnaPasteAs->setEnabled(false);
    }
    // On the shared action this changes the caption wherever else the editor shows it.
    tnaPasteAs->setText(QStringLiteral("Paste As..."));
    // The callbacks go through the global dm each time they run, so the spell-as-you-type option
    // lives in the data module's Options and is not cached here. Without dm this block is skipped,
    // and the Note menu leaves its spelling group out.
    if (dm) {
        Spelling = new SpellingActions([]() -> SpellChecker& { return DmSpelling(*dm).rvSpell(); },
                                       []() -> const Thesaurus& { return DmSpelling(*dm).rvThesaurus(); },
                                       [] { return dm->Options.SpellAsYouType; },
                                       [](bool On) { dm->Options.SpellAsYouType = On; }, this);
        if (FEditor)
            Spelling->setEditor(FEditor->rve);
    }
    // The editor's own commands and its "Insert" and "Format" menus
    // (rich_edit_commands.h); the table commands by name.
    TRichEditCommands* commands = TRichEditCommands::Of(FEditor);
    tnaAutoCorrectWords = commands ? commands->Action(QStringLiteral("tnaAutoCorrectWords"))
                                   : windowAction("tnaAutoCorrectWords", QStringLiteral("Auto Correct Words"));
    tnaNoteLaunchHyperlink = commands ? commands->Action(QStringLiteral("tnaNoteLaunchHyperlink"))
                                      : windowAction("tnaNoteLaunchHyperlink", QStringLiteral("Launch Hyperlink"));
    if (!commands) {
        tnaAutoCorrectWords->setEnabled(false);
        tnaNoteLaunchHyperlink->setEnabled(false);
    }
    // The three menus are made even when there is no editor to fill them, because they are put
    // into the main menu unconditionally further down.
    smInsert = new QMenu(QStringLiteral("&Insert"), this);
    smInsert->setObjectName(QStringLiteral("smInsert"));
    smFormat = new QMenu(QStringLiteral("F&ormat"), this);
    smFormat->setObjectName(QStringLiteral("smFormat"));
    smTable = new QMenu(QStringLiteral("&Table"), this);
    smTable->setObjectName(QStringLiteral("smTable"));
    if (commands) {
        // The same action objects go into both menus, so their state stays in step. The list is
        // taken once: an action added to the editor's menu later does not appear here.
        smInsert->addActions(commands->smInsert->actions());
        smFormat->addActions(commands->smFormat->actions());
    }
    if (editorActions)
        for (const QString& name : editorActions->names()) {
            QAction* action = editorActions->action(name);
            // Table commands are tested first, so "InsertTable" goes to the Table menu and not, by
            // its "Insert" prefix, to the Insert menu. The remaining names are sorted by prefix
            // only when commands is null; otherwise the two menus were already filled above and a
            // second pass would list commands twice. A name that fits no prefix is left out.
            if (name == QLatin1String("InsertTable") || name.startsWith(QLatin1String("Table"))) {
                smTable->addAction(action);
                if (name == QLatin1String("InsertTable") && commands)
                    smTable->addAction(commands->Action(QStringLiteral("tnaImportCSVasTable")));
            }
            else if (commands)
                continue;
            else if (name.startsWith(QLatin1String("Insert")))
                smInsert->addAction(action);
            else if (name.startsWith(QLatin1String("Font")) || name.startsWith(QLatin1String("Para")) ||
                     name.startsWith(QLatin1String("Indent")) || name.startsWith(QLatin1String("Align")) ||
                     name == QLatin1String("CharCase") || name == QLatin1String("Background"))
                smFormat->addAction(action);
        }

    smAddOtherLinkedItem = new QMenu(QStringLiteral("Add Other Linked Item"), this);
    smAddOtherLinkedItem->setObjectName(QStringLiteral("smAddOtherLinkedItem"));
    const std::pair<const char*, const char*> links[] = {
        {"actAddLinkedNote", "Add Linked Note"},          {"actAddLinkedContact", "Add Linked Contact"},
        {"actAddLinkedJournal", "Add Linked Journal"},    {"actAddLinkedMindscape", "Add Linked Zurezuvid"},
        {"actAddLinkedAppointment", "Add Linked Appointment"}, {"actAddLinkedTask", "Add Linked Task"},
        {"actAddLinkedMail", "Add Linked Mail Message"},  {"actAddLinkedBookmark", "Add Linked Bookmark"},
        {"actAddLinkedResource", "Add Linked Resource"},  {"actAddLinkedTransaction", "Add Linked Transaction"},
        {"actAddLinkedFile", "Add Link to File..."},      {"actAddLinkedLocalFolder", "Add Link to Disk Folder..."},
    };
    for (const auto& [name, caption] : links)
        smAddOtherLinkedItem->addAction(moduleCommand(this, name, QString::fromLatin1(caption)));

    actSendNoteToNetwork = windowAction("actSendNoteToNetwork", QStringLiteral("Send Note over Network..."));
    connect(actSendNoteToNetwork, &QAction::triggered, this, [this] { SendNote(); });
    actDocStats = windowAction("actDocStats", QStringLiteral("Word Count and Statistics"));
    // The checks run when the command is triggered, so with a focused node that is no document it
    // does nothing.
    connect(actDocStats, &QAction::triggered, this, [this] {
        if (dm && focusedIsDocument())
            dm->ShowDocumentStatistics(GetEditor());
    });

    actShowNavigator = windowAction("actShowNavigator", QStringLiteral("Navigator Tree"));
    actShowNoteDetail = windowAction("actShowNoteDetail", QStringLiteral("Note Detail"));
    for (QAction* action : {actShowNavigator, actShowNoteDetail})
        action->setCheckable(true);
    // Uses triggered, which setChecked does not emit, so the refresh in updateBindings cannot fold
    // or unfold a panel. The handler flips the panel's actual state and ignores the action's check
    // mark.
    connect(actShowNavigator, &QAction::triggered, this, [this] { SetNavigatorShrunken(!NavigatorShrunken()); });
    connect(actShowNoteDetail, &QAction::triggered, this, [this] { SetNoteDetailShrunken(!NoteDetailShrunken()); });

    tbNavigator = new QToolBar(QStringLiteral("Navigator Toolbar"), MainWindow());
    // LoadSettings and SaveSettings build a settings key from this object name, for example
    // "Vuzezu\Toolbar_tbNavigator". Renaming the toolbar would lose its stored visibility.
    tbNavigator->setObjectName(QStringLiteral("tbNavigator"));
    tbNavigator->addActions({actAddNewNotebook, actAddNote, actRename, actMoveUp, actMoveDown, actDelete});
    tbNoteControlBar = new QToolBar(QStringLiteral("Current Note Toolbar"), MainWindow());
    tbNoteControlBar->setObjectName(QStringLiteral("tbNoteControlBar"));
    tbNoteControlBar->addActions({actSaveNoteToDB, actPrintPreviewNote, actExportNote, actSendNoteToNetwork, actDocStats});
    MainWindow()->addToolBar(Qt::TopToolBarArea, tbNavigator);
    MainWindow()->addToolBar(Qt::TopToolBarArea, tbNoteControlBar);

    // The order must match the parts array in updateBindings, which pairs the two by index: entry
    // 4 is tbNavigator in both. Add or move an entry in both places.
    const std::pair<const char*, QWidget*> toggles[] = {
        {"Main Toolbar", tbMain()},          {"Sections Toolbar", tbSections()},
        {"Status Bar", tbStatusBar()},       {"Section Header", PanelSectionHeader()},
        {"Navigator Toolbar", tbNavigator},  {"Current Note Toolbar", tbNoteControlBar},
        {"Quick Search", tbQuickSearch},     {"Helper Bar", tbLogo()},
    };
    for (const auto& [caption, part] : toggles) {
        auto* toggle = new QAction(QString::fromLatin1(caption), this);
        toggle->setCheckable(true);
        // A plain local copy, because a structured binding cannot be captured by a lambda before
        // C++20.
        QWidget* target = part;
        // Unlike triggered, toggled fires for setChecked too, which is why updateBindings blocks
        // signals while it sets these marks.
        connect(toggle, &QAction::toggled, this, [target](bool On) { target->setVisible(On); });
        ViewToggles << toggle;
    }

    // The menus: "Note" for the editor's and the note's commands, the view
    // toggles and panels under View, the editor's three menus beside them.
    QMenu* note = new QMenu(QStringLiteral("&Note"), this);
    note->setObjectName(QStringLiteral("smNote"));
    // The navigator toolbar's note commands, so a menu offers them as well.
    note->addActions({actAddNote, actAddSubNote});
    note->addSeparator();
    note->addAction(tnaPasteAs);
    note->addSeparator();
    // When this group is left out, two separators follow each other; QMenu collapses them into one
    // by default.
    if (Spelling)
        note->addActions({Spelling->tnaSpelling, tnaAutoCorrectWords, Spelling->tnaSpellOptions,
                          Spelling->tnaThesaurusLookup, Spelling->tnaSpellAsYouType});
    note->addSeparator();
    note->addAction(tnaNoteLaunchHyperlink);
    note->addMenu(smAddOtherLinkedItem);
    note->addSeparator();
    note->addActions({actSendNoteToNetwork, actDocStats});
    for (QMenu* menu : {note, smInsert, smFormat, smTable}) {
        // Each menu goes directly before Tools, so the loop order becomes the menu bar order:
        // Note, Insert, Format, Table, Tools. The main menu must already hold a child menu named
        // "smTools".
        tbMainMenu()->insertMenu(tbMainMenu()->findChild<QMenu*>(QStringLiteral("smTools"))->menuAction(), menu);
        // Refreshing just before a menu opens picks up changes made elsewhere, such as a panel
        // folded by dragging its border.
        connect(menu, &QMenu::aboutToShow, this, [this] { updateBindings(); });
    }
    if (QMenu* view = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smView"))) {
        view->addSeparator();
        view->addActions(ViewToggles);
        view->addSeparator();
        view->addActions({actShowNavigator, actShowNoteDetail});
        connect(view, &QMenu::aboutToShow, this, [this] { updateBindings(); });
    }
    updateBindings();
}

void TNotesAndJournalsForm::updateBindings()
{
    // A null actShowNavigator means makeBindings has not made the actions yet, so there is nothing
    // to refresh.
    if (!actShowNavigator)
        return;
    // The stand-ins of the data module's missing commands stay disabled.
    actShowNavigator->setChecked(!NavigatorShrunken());
    actShowNoteDetail->setChecked(!NoteDetailShrunken());
    const QWidget* parts[] = {tbMain(), tbSections(), tbStatusBar(), PanelSectionHeader(),
                              tbNavigator, tbNoteControlBar, tbQuickSearch, tbLogo()};
    for (int i = 0; i < ViewToggles.size(); ++i) {
        // Without the blocker, setChecked would emit toggled and call setVisible on the very part
        // whose state is being read.
        const QSignalBlocker quiet(ViewToggles[i]);
        // isHidden tells whether the part itself was hidden. isVisible would also be false while
        // the window is not shown yet, and would clear every mark.
        ViewToggles[i]->setChecked(!parts[i]->isHidden());
    }
    if (Spelling) {
        // The editor is set first so that the states are worked out for the current one.
        Spelling->setEditor(GetEditor());
        Spelling->updateStates();
    }
}
