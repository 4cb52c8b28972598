// The single-note window (see ztnote_form.h).
#include "sections/notes/ztnote/ztnote_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "app/settings/app_options.h"
#include "data/front/velm_db_table.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/splitter.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/filesaving/file_saving.h"
#include "foundation/settings/velm_registry.h"
#include "platform/richtext/edit/rich_edit.h"
#include "base/dataset/streams.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/document/rich_document.h"

#include <QStringDecoder>
#include "sections/notes/window/module_note_store.h"
#include "sections/notes/window/notes_and_journals_form.h"

#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/pngimagelist/png_loading.h"

#include <QAction>
#include <QMenu>
#include <QToolButton>
#include <QApplication>
#include <QCloseEvent>
#include <QTimer>
#include <QFile>
#include <QFileInfo>
#include <QScreen>
#include <QToolBar>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace {

// All layout keys begin with this name: the window's own key, one for each toolbar such as
// ZtNoteForm_Toolbar_tbZtNote, and ZtNoteForm_ToolbarOptions.
const QString kLayoutSection = QStringLiteral("ZtNoteForm");
const QString kZtNoteFilter = QStringLiteral("ZtNote files (*.ztn)|*.ztn");

QString fileNamePart(const QString& Path) { return QFileInfo(Path).fileName(); }

// A note another computer sent as plain text is stored in "Received Notes"
// as it came; it is shown as its text (UTF-8 without NUL bytes only).
bool isReceivedPlainNote(const QString& FileName, const QByteArray& Bytes)
{
    // A NUL byte rules plain text out before any decoding. Without the data module the folder is
    // not known, so no file counts as received.
    if (!dm || Bytes.contains('\0'))
        return false;
    // Only a file directly in the received folder qualifies; one in a subfolder has another
    // absolutePath and is refused. The same text file opened from elsewhere is therefore not taken
    // for a note.
    const QString folder = QFileInfo(dm->ZtNotesReceivedFolder()).absoluteFilePath();
    if (QFileInfo(FileName).absolutePath() != folder)
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    // The decoder works only when its result is turned into a QString. The variable looks idle,
    // but without it hasError would be asked before a single byte had been decoded.
    const QString text = utf8.decode(Bytes);
    return !utf8.hasError();
}

// Turns received text into the native form, so LoadFromFile has one way of loading. Each line
// becomes a text item of its own: "a\r\nb" gives "a" and "b". Every carriage return is removed,
// not only one at the end of a line, and empty lines are kept as empty items.
QByteArray plainNoteAsNative(const QByteArray& Bytes)
{
    RichDocument doc;
    for (QString line : QString::fromUtf8(Bytes).split(QLatin1Char('\n'))) {
        line.remove(QLatin1Char('\r'));
        doc.items.append(RichItem::makeText(line, 0), true, 0);
    }
    return saveRichNative(doc);
}

// The notes (or journals) window is told that a single-note window saved or
// let go of item Id. Later, from the event loop: a window that is closing is
// hidden by then, so it no longer holds the item.
void tellNotesWindow(bool Journal, int Id)
{
    // The lambda holds only the two values and no pointer to the form, so it may run after the
    // form is gone. The data module is looked up again for the same reason.
    QTimer::singleShot(0, [Journal, Id] {
        if (!dm)
            return;
        // Section 5 is the journals window and 4 the notes window. The cast gives null when that
        // window is not there or is of another class, and then there is nobody to tell.
        if (auto* window = dynamic_cast<TNotesAndJournalsForm*>(dm->SectionWindow(Journal ? 5 : 4)))
            window->ItemChangedElsewhere(Id);
    });
}

} // namespace

// The order of the steps matters: the toolbar is made, then its actions, then the folder menus
// that hang on those actions, then the options that load the pictures of them all. The saved
// layout is read last, over these defaults.
TZtNoteForm::TZtNoteForm(QWidget* Parent) : TBaseRichEditForm(Parent, false)
{
    static int made = 0;
    // The number grows with each window made and is not reused, so OpenZtNotes can sort the
    // windows by age.
    FCreationOrder = ++made;
    setObjectName(QString::fromLatin1(kSingleNoteWindowClass));
    setMinimumSize(200, 150);
    resize(498, 398);
    SetRulerVisible(false);
    // The side panel is the embedded editor's; a single note has none.
    PanelRichTools->hide();
    ExSplitter3->hide();

    tbZtNote = new QToolBar(QStringLiteral("ZtNote"), RVEDockTop);
    tbZtNote->setObjectName(QStringLiteral("tbZtNote"));
    // The toolbar's pictures are the main toolbar's series, loaded once for
    // every window that shows them.
    if (dm && dm->ImageListMain32->Count() == 0) {
        LoadPngIconResources(dm->ImageListMain32, QStringLiteral("MainToolbar_"), 34);
        if (dm->ImageListMain24->Count() == 0)
            CopyPngImageListScaled(dm->ImageListMain32, dm->ImageListMain24);
        if (dm->ImageListMain16->Count() == 0)
            CopyPngImageListScaled(dm->ImageListMain32, dm->ImageListMain16);
    }
    // Each action takes the next picture, so the order of the make calls is the order of the
    // pictures: actNew 0, actOpen 1, up to actAlwaysOnTop 7. An action put in between would shift
    // the pictures of all that follow.
    int image = 0;
    const auto make = [this, &image](const char* Name, const char* Caption, const char* Keys) {
        auto* action = new QAction(QString::fromLatin1(Caption), this);
        action->setObjectName(QString::fromLatin1(Name));
        action->setProperty("ImageIndex", image++);
        if (*Keys)
            action->setShortcut(QKeySequence(QString::fromLatin1(Keys)));
        // The keys work wherever the focus is within this window, and two open notes do not
        // compete for Ctrl+S.
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
        tbZtNote->addAction(action);
        return action;
    };
    actNew = make("actNew", "New ZtNote", "");
    actOpen = make("actOpen", "Open...", "Ctrl+O");
    actSave = make("actSave", "Save", "Ctrl+S");
    actSaveAs = make("actSaveAs", "Save As...", "");
    actNewWindow = make("actNewWindow", "New ZtNote Window", "");
    actSendNoteToNetwork = make("actSendNoteToNetwork", "Send ztNote to Network Friend...", "");
    actClose = make("actClose", "Close", "");
    actAlwaysOnTop = make("actAlwaysOnTop", "Always on top", "");
    actAlwaysOnTop->setCheckable(true);
    static_cast<QVBoxLayout*>(RVEDockTop->layout())->insertWidget(0, tbZtNote);
    // Both calls need the actions already on the toolbar. makeFolderMenus also has to go first,
    // because its extra entry gets its picture from the sizing at the end of makeToolbarOptions.
    makeFolderMenus();
    makeToolbarOptions();

    connect(actNew, &QAction::triggered, this, [this] { actNewExecute(); });
    connect(actOpen, &QAction::triggered, this, [this] { actOpenExecute(); });
    connect(actSave, &QAction::triggered, this, [this] { actSaveExecute(); });
    connect(actSaveAs, &QAction::triggered, this, [this] { actSaveAsExecute(); });
    connect(actClose, &QAction::triggered, this, [this] { close(); });
    // A new window is made through the data module's own action, so this window's text and changes
    // are not touched, unlike actNew, which reuses this window.
    connect(actNewWindow, &QAction::triggered, this, [] {
        if (dm && dm->actNewZtNote)
            dm->actNewZtNote->trigger();
    });
    connect(actSendNoteToNetwork, &QAction::triggered, this, [this] {
        if (dm)
            dm->SendNetworkNote(rve, FOpenFilename.isEmpty() ? windowTitle() : FOpenFilename);
    });
    // The signal is triggered and not toggled, so the setChecked in SetAlwaysOnTop does not come
    // back here while the loop runs over the windows.
    connect(actAlwaysOnTop, &QAction::triggered, this, [](bool On) {
        if (!dm)
            return;
        // The setting is every ZtNote window's.
        dm->Options.ZtNoteAlwaysOnTop = On;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* note = dynamic_cast<TZtNoteForm*>(window))
                note->SetAlwaysOnTop(On);
    });
    // A window made while the setting is on takes it over here, since the loop above reaches only
    // the windows that exist when the user changes it.
    if (dm && dm->Options.ZtNoteAlwaysOnTop)
        SetAlwaysOnTop(true);

    // The field is set directly, and updateCaption below shows the name once the layout is loaded
    // and the modified mark is cleared.
    FOpenFilename = QString::fromLatin1(kUntitledZtNote);
    LoadLayout();
    setIsModified(false);
    updateCaption();
}

void TZtNoteForm::makeFolderMenus()
{
    const auto folderMenu = [this](const char* Name) {
        auto* menu = new QMenu(QStringLiteral("Open from Notes Folder"), this);
        menu->setObjectName(QString::fromLatin1(Name));
        // The list is asked for each time the menu opens, so it follows the files in the folder at
        // that moment and costs nothing while the window is being built.
        connect(menu, &QMenu::aboutToShow, this, [menu] {
            if (dm)
                dm->FillZtNotesFilesMenu(menu);
        });
        return menu;
    };
    // The Open button's drop-down, and an entry of its own beside it.
    SpTBXSubmenuItem9 = folderMenu("SpTBXSubmenuItem9");
    // widgetForAction finds the button only because actOpen is already on the toolbar. With
    // MenuButtonPopup the button itself still opens the file dialog, and only its arrow shows the
    // menu.
    if (auto* button = qobject_cast<QToolButton*>(tbZtNote->widgetForAction(actOpen))) {
        button->setMenu(SpTBXSubmenuItem9);
        button->setPopupMode(QToolButton::MenuButtonPopup);
    }
    SpTBXSubmenuItem6 = folderMenu("SpTBXSubmenuItem6");
    // Picture 1 is the one actOpen has, so both ways of opening look the same.
    SpTBXSubmenuItem6->menuAction()->setProperty("ImageIndex", 1);
    tbZtNote->insertAction(actSave, SpTBXSubmenuItem6->menuAction());
    // This entry has no action of its own beyond its menu, so a click anywhere on it opens the
    // menu at once.
    if (auto* button = qobject_cast<QToolButton*>(tbZtNote->widgetForAction(SpTBXSubmenuItem6->menuAction())))
        button->setPopupMode(QToolButton::InstantPopup);
}

// This window's own toolbar comes first, then those of the base editor. The options menu, the
// layout loading and the layout saving all go through this list, so a toolbar added to it is
// covered by all three.
QList<QToolBar*> TZtNoteForm::OptionToolbars() const { return QList<QToolBar*>{tbZtNote} + Toolbars(); }

// One menu serves all the toolbars. Its entries act on FOptionsToolbar, which
// pmToolbarOptionsPopup sets just before the menu is shown.
void TZtNoteForm::makeToolbarOptions()
{
    pmToolbarOptions = new QMenu(this);
    pmToolbarOptions->setObjectName(QStringLiteral("pmToolbarOptions"));
    const auto item = [this](const char* Name, const char* Caption, bool Checkable) {
        QAction* action = pmToolbarOptions->addAction(QString::fromLatin1(Caption));
        action->setObjectName(QString::fromLatin1(Name));
        action->setCheckable(Checkable);
        return action;
    };
    tbiLargeIcons = item("tbiLargeIcons", "Large Icons", true);
    tbiMediumIcons = item("tbiMediumIcons", "Medium Icons", true);
    tbiSmallIcons = item("tbiSmallIcons", "Small Icons", true);
    pmToolbarOptions->addSeparator();
    tbiShowCaptions = item("tbiShowCaptions", "Show Captions", false);
    tbiHideCaptions = item("tbiHideCaptions", "Hide Captions", false);
    connect(tbiLargeIcons, &QAction::triggered, this, [this] { SetToolbarImageSize(FOptionsToolbar, 32); });
    connect(tbiMediumIcons, &QAction::triggered, this, [this] { SetToolbarImageSize(FOptionsToolbar, 24); });
    connect(tbiSmallIcons, &QAction::triggered, this, [this] { SetToolbarImageSize(FOptionsToolbar, 16); });
    connect(tbiShowCaptions, &QAction::triggered, this, [this] {
        if (dm)
            dm->SetToolbarCaptionMode(FOptionsToolbar, 0);
    });
    connect(tbiHideCaptions, &QAction::triggered, this, [this] {
        if (dm)
            dm->SetToolbarCaptionMode(FOptionsToolbar, 2);
    });
    for (QToolBar* bar : OptionToolbars()) {
        bar->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint& At) {
            // This has to come before popup: it names the toolbar the entries will change and sets
            // the check marks. Without it a choice would go to the toolbar clicked last time.
            pmToolbarOptionsPopup(bar);
            pmToolbarOptions->popup(bar->mapToGlobal(At));
        });
    }
    // Besides the size this loads the first pictures of the toolbar, which the actions do not have
    // until now. A saved size may replace it when LoadLayout runs.
    SetToolbarImageSize(tbZtNote, 24);
    if (dm)
        dm->SetToolbarCaptionMode(tbZtNote, 1);
}

void TZtNoteForm::pmToolbarOptionsPopup(QToolBar* Toolbar)
{
    FOptionsToolbar = Toolbar;
    // Without a toolbar the size is 0, which matches none of the three entries, so none is
    // checked. The setChecked calls do not emit triggered and so change no toolbar.
    const int size = Toolbar ? Toolbar->iconSize().width() : 0;
    tbiLargeIcons->setChecked(size == 32);
    tbiMediumIcons->setChecked(size == 24);
    tbiSmallIcons->setChecked(size == 16);
}

void TZtNoteForm::SetToolbarImageSize(QToolBar* Toolbar, int Size)
{
    // Any size but 16, 24 or 32 is ignored. This also covers the layout file, whose number is
    // passed on by loadToolbarLayout as it was read.
    if (!Toolbar || (Size != 16 && Size != 24 && Size != 32))
        return;
    Toolbar->setIconSize(QSize(Size, Size));
    // For the other toolbars setting the icon size is all that is done. Only this one has its
    // pictures exchanged for those of the matching list, and the lists belong to the data module.
    if (Toolbar != tbZtNote || !dm)
        return;
    // This toolbar's pictures come from the list of that size.
    TVelmPngImageList* list = Size == 32 ? dm->ImageListMain32 : Size == 16 ? dm->ImageListMain16 : dm->ImageListMain24;
    for (QAction* action : tbZtNote->actions()) {
        const QVariant index = action->property("ImageIndex");
        // Actions without an ImageIndex and indexes past the end of the list keep the icon they
        // have.
        if (index.isValid() && index.toInt() < list->Count())
            action->setIcon(list->Icon(index.toInt()));
    }
}

void TZtNoteForm::SetOpenFilename(const QString& Value)
{
    FOpenFilename = Value;
    updateCaption();
}

// Save is available only while there are changes, and the caption shows the same state, so both
// follow the one flag here.
void TZtNoteForm::SetIsModified(bool Value)
{
    TBaseRichEditForm::SetIsModified(Value);
    if (actSave)
        actSave->setEnabled(Value);
    updateCaption();
}

QString TZtNoteForm::displayName() const
{
    // A title is not a path: a note called "a/b" keeps its whole name.
    return DatabaseMode() ? FOpenFilename : fileNamePart(FOpenFilename);
}

void TZtNoteForm::updateCaption()
{
    QString caption = QStringLiteral("ZtNote - ") + displayName();
    if (IsModified())
        caption += QStringLiteral(" (Has Changed) ");
    // The title is set only when it differs, because this runs on every change of the name or of
    // the modified state.
    if (windowTitle() != caption)
        setWindowTitle(caption);
}

void TZtNoteForm::SetAlwaysOnTop(bool OnTop)
{
    // The check mark is set even when the flag is already right, so the menu entry agrees with the
    // setting in every window.
    if (actAlwaysOnTop)
        actAlwaysOnTop->setChecked(OnTop);
    if (bool(windowFlags() & Qt::WindowStaysOnTopHint) == OnTop)
        return;
    // Qt hides a window when its flags change, so whether it was visible is read first and the
    // window is shown again afterwards. A window not yet shown, as in the constructor, stays
    // hidden.
    const bool shown = isVisible();
    setWindowFlag(Qt::WindowStaysOnTopHint, OnTop);
    if (shown)
        show();
}

// Loads a file into this window and gives it that file's name. It returns false without a message,
// so the caller decides whether to tell the user: actOpenExecute does, and the reopening of notes
// just drops the window.
bool TZtNoteForm::LoadFromFile(const QString& FileName)
{
    if (!QFileInfo(FileName).isFile())
        return false;
    if (dm)
        dm->Options.MRUZtNotes.Add(FileName);
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QByteArray bytes = file.readAll();
    // The native form is tested first, so a real note lying in the received folder is not taken
    // for text. Converted text then passes the same check below as any other file.
    if (!looksLikeNative(bytes) && isReceivedPlainNote(FileName, bytes))
        bytes = plainNoteAsNative(bytes);
    // Only the native form: any other file would load as plain text.
    if (!looksLikeNative(bytes))
        return false;
    TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    if (!LoadFromStream(&stream))
        return false;
    // The name is kept as an absolute path, so a later Save writes to the same file even if the
    // working folder has changed.
    SetOpenFilename(QFileInfo(FileName).absoluteFilePath());
    // Database mode ends only with a file loaded: after a failed load the
    // window still holds the item's text, which Save would otherwise write
    // to a file named after the item.
    leaveDatabaseMode();
    setIsModified(false);
    if (dm)
        dm->Options.LastOpenZtNotesPath = QFileInfo(FileName).absolutePath();
    return true;
}

namespace {

QString openDatabaseKey()
{
    return dm ? dm->OpenDatabaseIdentity() : QString();
}

}  // namespace

bool TZtNoteForm::EditsItemOfOpenDatabase() const
{
    // Ids repeat between databases, so note 12 of one is not note 12 of another, and the key of
    // the database at opening is compared with the present one. An empty key matches nothing,
    // otherwise two missing databases would count as the same.
    return DatabaseMode() && !FDatabaseKey.isEmpty() && FDatabaseKey == openDatabaseKey();
}

// Shows a database item in this window. Modified lets the caller hand over a document with changes
// that are not yet saved, so the window asks about them on closing.
bool TZtNoteForm::OpenDatabaseItem(bool Journal, int Id, const QString& Title, const QByteArray& Document,
                                   bool Modified)
{
    TMemoryStream stream(std::vector<uint8_t>(Document.begin(), Document.end()));
    // The document is checked and loaded before the item's id is taken, so a document that cannot
    // be read is not tied to this item. The window is then left empty and unmodified.
    if (!looksLikeNative(Document) || !LoadFromStream(&stream)) {
        Store().Reset();
        rve->documentLoaded();
        setIsModified(false);
        return false;
    }
    FFromDatabase = true;
    // One of the two ids is always -1 here. The rest of the form tells a journal entry from a note
    // by FJournalId being 0 or more.
    FNoteId = Journal ? -1 : Id;
    FJournalId = Journal ? Id : -1;
    FDatabaseKey = openDatabaseKey();
    // The title follows the database fields because displayName asks for the mode: in file mode a
    // title such as "a/b" would be shown as "b".
    SetOpenFilename(Title);
    setIsModified(Modified);
    return true;
}

void TZtNoteForm::leaveDatabaseMode()
{
    if (!DatabaseMode())
        return;
    // The kind and the id are read before the fields are cleared, as the notes window has to be
    // told which item was let go.
    const bool journal = FJournalId >= 0;
    const int id = journal ? FJournalId : FNoteId;
    FFromDatabase = false;
    FNoteId = FJournalId = -1;
    FDatabaseKey.clear();
    // The mode decides how the name is shown, so the caption is made again although the name
    // itself has not changed.
    updateCaption();
    tellNotesWindow(journal, id);
}

// Writes the text back to the item it came from. The checks run from the general to the
// particular: an open database, the right database, and an item that still exists. Each failure
// tells the user and returns false with the window's text and modified mark untouched, so Save As
// remains possible.
bool TZtNoteForm::saveToDatabase()
{
    const bool journal = FJournalId >= 0;
    const int id = journal ? FJournalId : FNoteId;
    if (!dm || !dm->Connected() || !dm->Folders || !dm->Folders->GetActive()) {
        DynaMessOK(mkError, QStringLiteral("No database is open, so this note was not saved. Use Save As to keep it "
                                           "as a file."));
        return false;
    }
    if (!EditsItemOfOpenDatabase()) {
        DynaMessOK(mkError, QStringLiteral("This note belongs to a database that is no longer open, so it was not "
                                           "saved. Use Save As to keep it as a file."));
        return false;
    }
    std::unique_ptr<TNoteBodyStore> store = MakeModuleNoteStore(journal);
    // Saving would make the row again for an item that was deleted meanwhile.
    if (!store->ItemExists(id)) {
        DynaMessOK(mkWarning,
                   QStringLiteral("This note no longer exists in the database. Use Save As to keep it as a file."));
        return false;
    }
    bool modified = true;
    // The modified mark is cleared only after the store reports success, so after a failure
    // closing the window asks again.
    if (!store->Save(id, Store(), modified)) {
        DynaMessOK(mkError, QStringLiteral("The note could not be saved; it stays open with your changes.\n\n%1")
                                .arg(store->LastError()));
        return false;
    }
    setIsModified(false);
    tellNotesWindow(journal, id);
    return true;
}

bool TZtNoteForm::SaveNote(const QString& FileName)
{
    // In database mode the argument is a title and not a path: it becomes the name shown, and the
    // text goes to the item's row.
    if (DatabaseMode()) {
        SetOpenFilename(FileName);
        return saveToDatabase();
    }
    return saveToFile(FileName);
}

bool TZtNoteForm::saveToFile(const QString& FileName)
{
    // The window's place is put into a copy. If the write fails, the open document keeps its
    // earlier properties, and only a successful write copies them back below.
    RichDocument document = rve->document();
    const QRect place = frameGeometry();
    // The frame's place is stored with the note as text, for example WL=100 and WT=80 for a window
    // 100 from the left and 80 from the top.
    document.fields.properties = QStringList{QStringLiteral("WL=%1").arg(place.left()),
                                             QStringLiteral("WT=%1").arg(place.top()),
                                             QStringLiteral("WW=%1").arg(place.width()),
                                             QStringLiteral("WH=%1").arg(place.height())};
    QString error;
    // The file is written as a whole or not at all, so a failure leaves an earlier version of the
    // note in place.
    if (!saveFileAtomically(FileName, saveRichNative(document), &error)) {
        DynaMessOK(mkError, QStringLiteral("The ZtNote could not be saved to %1:\n%2").arg(FileName, error));
        return false;
    }
    rve->document().fields.properties = document.fields.properties;
    SetOpenFilename(QFileInfo(FileName).absoluteFilePath());
    if (dm)
        dm->Options.MRUZtNotes.Add(FileName);
    setIsModified(false);
    return true;
}

bool TZtNoteForm::actSaveExecute()
{
    // Database mode is tested first, since an item's title may be the same text as the name of an
    // untitled note and would otherwise lead to Save As.
    if (DatabaseMode())
        return SaveNote(FOpenFilename);
    if (FOpenFilename == QLatin1String(kUntitledZtNote))
        return actSaveAsExecute();
    return SaveNote(FOpenFilename);
}

// Returns true only when the file has been written. A refusal, a cancelled dialog and a failed
// write all give false, which keeps AskToSaveChanges from going on and losing the text.
bool TZtNoteForm::actSaveAsExecute()
{
    if (!dm)
        return false;
    if (DatabaseMode()) {
        const QString question =
            FJournalId >= 0
                ? QStringLiteral("If you save this Journal Entry as a file, it will no longer be a Journal Entry "
                                 "document. The original Journal Entry will still be intact.\r\n\r\nDo you wish "
                                 "to continue:")
                : QStringLiteral("If you save this Vuzezu document as a file, it will no longer be a Vuzezu "
                                 "document. The original Vuzezu document will still be intact.\r\n\r\nDo you "
                                 "wish to continue:");
        // Both "Do Not Save" and "Cancel" stop here, and the item stays in the window.
        if (DynaMessThreeButtons(mkConfirmation, question, {}, QStringLiteral("&Save as a file..."),
                                 QStringLiteral("Do &Not Save"), QStringLiteral("&Cancel")) != mrYesSlot)
            return false;
    }
    TFileDialog& sd = dm->sd;
    sd.Title = QStringLiteral("Velm Zentavo  - Save ZtNote");
    sd.DefaultExt = QStringLiteral("ztn");
    sd.Filter = kZtNoteFilter;
    sd.FilterIndex = 1;
    sd.OverwritePrompt = true;
    sd.InitialDir = dm->Options.LastOpenZtNotesPath.isEmpty() ? dm->ZtNotesFolder() : dm->Options.LastOpenZtNotesPath;
    // An untitled note starts with an empty name field, so the placeholder name is not offered as
    // a file name.
    sd.FileName = FOpenFilename == QLatin1String(kUntitledZtNote) ? QString() : displayName();
    const bool chosen = sd.Execute();
    // The dialog belongs to the data module and is shared, so the overwrite question is switched
    // off again on both ways out, which is why the answer is kept in chosen first.
    sd.OverwritePrompt = false;
    if (!chosen)
        return false;
    const QString folder = QFileInfo(sd.FileName).absolutePath();
    sd.InitialDir = folder;
    dm->Options.LastOpenZtNotesPath = folder;
    // The item stays the window's until the file is written: a failed write
    // leaves it where Save finds it again.
    if (!saveToFile(sd.FileName))
        return false;
    // From here the window holds the file and not the item. The notes window is told, and Save
    // writes to the file.
    leaveDatabaseMode();
    return true;
}

// Returns true when the caller may drop the present text: there were no changes, they were saved,
// or the user gave them up. Cancel and a save that failed or was itself cancelled give false.
bool TZtNoteForm::AskToSaveChanges()
{
    if (!IsModified())
        return true;
    const int answer = DynaMessThreeButtons(
        mkConfirmation, QStringLiteral("Do you want to save changes to: %1").arg(displayName()), {},
        QStringLiteral("&Save"), QStringLiteral("Do &Not Save"), QStringLiteral("&Cancel"));
    if (answer == mrYesSlot)
        return actSaveExecute();
    return answer == mrNoSlot;
}

bool TZtNoteForm::FormCloseQuery()
{
    // The layout is saved before the question, so it is kept even if the user then cancels the
    // closing.
    SaveLayout();
    if (!AskToSaveChanges())
        return false;
    // After "Do Not Save" the mark is still set. It is cleared so that the base class's query
    // meets a document without changes.
    setIsModified(false);
    return TBaseRichEditForm::FormCloseQuery();
}

void TZtNoteForm::actNewExecute()
{
    if (!AskToSaveChanges())
        return;
    // The item is let go before the text is emptied. Otherwise the next Save would write the blank
    // note over the item in the database.
    leaveDatabaseMode();
    Store().Reset();
    ApplyNoteDefaultStyle();
    rve->documentLoaded();
    SetOpenFilename(QString::fromLatin1(kUntitledZtNote));
    setIsModified(false);
}

void TZtNoteForm::actOpenExecute()
{
    // The question comes before the file dialog. If the user gives up the changes and then cancels
    // the dialog, the text and its modified mark are still there.
    if (!AskToSaveChanges() || !dm)
        return;
    const QString file = dm->ChooseZtNoteToOpen();
    if (file.isEmpty())
        return;
    if (!LoadFromFile(file))
        DynaMessOK(mkError, QStringLiteral("This file could not be read as a ZtNote:\n%1").arg(file));
}

void TZtNoteForm::closeEvent(QCloseEvent* Event)
{
    TBaseRichEditForm::closeEvent(Event);
    // The base class decides first: a refused close leaves the event unaccepted, and the window
    // keeps its item. With an accepted one the notes window is told that the item is free.
    if (Event->isAccepted() && DatabaseMode())
        tellNotesWindow(FJournalId >= 0, FJournalId >= 0 ? FJournalId : FNoteId);
}

void TZtNoteForm::LoadLayout()
{
    TvelmRegistry registry(RichEditorSettingsFile());
    // The key is not created when it is missing, so on first use the size from the constructor
    // stays.
    if (!registry.OpenKey(kLayoutSection, false))
        return;
    // A missing value falls back to the window's present place, so a partly written layout changes
    // only what it has.
    const auto value = [&registry](const char* Key, int Default) {
        const QString key = QString::fromLatin1(Key);
        return registry.ValueExists(key) ? registry.ReadInteger(key) : Default;
    };
    // A maximized window skips the saved place and keeps the constructor's size as its normal one.
    if (registry.ValueExists(QStringLiteral("Maximized")) && registry.ReadBool(QStringLiteral("Maximized"))) {
        setWindowState(windowState() | Qt::WindowMaximized);
    } else {
        const QRect place(value("Left", x()), value("Top", y()), value("Width", width()), value("Height", height()));
        // move places the frame and resize sets the size without it, the same measures that x, y,
        // width and height gave in SaveLayout. The window therefore does not drift from one
        // opening to the next.
        move(place.topLeft());
        resize(place.size());
    }
    if (registry.ValueExists(QStringLiteral("Ruler.visible")))
        SetRulerVisible(registry.ReadBool(QStringLiteral("Ruler.visible")));
    // The key is closed first, because loadToolbarLayout opens others on the same registry object.
    registry.CloseKey();
    loadToolbarLayout(registry);
}

void TZtNoteForm::loadToolbarLayout(TvelmRegistry& Registry)
{
    for (QToolBar* bar : OptionToolbars()) {
        // The object name is part of the key, so renaming a toolbar loses its saved state.
        if (Registry.OpenKey(kLayoutSection + QStringLiteral("_Toolbar_") + bar->objectName(), false)) {
            if (Registry.ValueExists(QStringLiteral("Visible")))
                bar->setVisible(Registry.ReadBool(QStringLiteral("Visible")));
            Registry.CloseKey();
        }
    }
    if (!Registry.OpenKey(kLayoutSection + QStringLiteral("_ToolbarOptions"), false))
        return;
    for (QToolBar* bar : OptionToolbars()) {
        const QString key = bar->objectName() + QStringLiteral("_ImageSize");
        // The size goes through SetToolbarImageSize and not directly to the toolbar, so numbers it
        // does not accept are dropped and this window's pictures are exchanged with the size.
        if (Registry.ValueExists(key))
            SetToolbarImageSize(bar, Registry.ReadInteger(key));
    }
    Registry.CloseKey();
}

void TZtNoteForm::SaveLayout()
{
    try {
        TvelmRegistry registry(RichEditorSettingsFile());
        if (!registry.OpenKey(kLayoutSection, true))
            return;
        const bool maximized = isMaximized();
        registry.WriteBool(QStringLiteral("Maximized"), maximized);
        // A maximized, minimized or full-screen window has no useful place of its own. The values
        // written earlier stay in the file and serve the next time the window opens in its normal
        // state.
        if (!maximized && !isMinimized() && !isFullScreen()) {
            registry.WriteInteger(QStringLiteral("Top"), y());
            registry.WriteInteger(QStringLiteral("Left"), x());
            registry.WriteInteger(QStringLiteral("Width"), width());
            registry.WriteInteger(QStringLiteral("Height"), height());
        }
        registry.WriteBool(QStringLiteral("Ruler.visible"), RulerVisible());
        registry.CloseKey();
        for (QToolBar* bar : OptionToolbars()) {
            if (!registry.OpenKey(kLayoutSection + QStringLiteral("_Toolbar_") + bar->objectName(), true))
                continue;
            // isHidden tells whether the toolbar itself was switched off. isVisible would also be
            // false whenever the window around it is not on screen, and the toolbar would then be
            // saved as hidden.
            registry.WriteBool(QStringLiteral("Visible"), !bar->isHidden());
            registry.CloseKey();
        }
        if (registry.OpenKey(kLayoutSection + QStringLiteral("_ToolbarOptions"), true)) {
            for (QToolBar* bar : OptionToolbars())
                registry.WriteInteger(bar->objectName() + QStringLiteral("_ImageSize"), bar->iconSize().width());
            registry.CloseKey();
        }
        // Reached only when nothing above failed; an error on the way goes to the catch below and
        // the closing goes on.
        registry.UpdateFile();
    } catch (...) {
        // The place is a convenience; closing never fails over it.
    }
}

void RegisterZtNoteWindows()
{
    RegisterToolWindow(QString::fromLatin1(kSingleNoteWindowClass), [] { return new TZtNoteForm; });
}

// Connects the data module with these windows in both directions: OnOpenZtNote opens a file in a
// window of its own, and OpenZtNotes lists the open ones in the same form, so that the list can be
// given back to OnOpenZtNote later.
void InstallZtNoteWindows(Tdm& Module)
{
    Module.OnOpenZtNote = [](const TOpenZtNote& Note) {
        // A file deleted or moved since the list was made is passed over without a message.
        if (!QFileInfo(Note.FileName).isFile())
            return;
        auto* window = new TZtNoteForm;
        if (!window->LoadFromFile(Note.FileName)) {
            // The window has not been shown yet, so a file that cannot be loaded leaves nothing on
            // screen.
            delete window;
            return;
        }
        if (Note.Maximized) {
            // A maximized note returns before the placement is looked at, and OpenZtNotes stores
            // none for it.
            window->showMaximized();
            return;
        }
        if (Note.HasPlacement)
            window->setGeometry(Note.Left, Note.Top, Note.Width, Note.Height);
        window->show();
    };
    Module.OpenZtNotes = [] {
        // Only visible windows that hold a named file are listed. An untitled note has no file to
        // open again, and a database item is not reached through a file name.
        std::vector<TZtNoteForm*> notes;
        for (QWidget* window : QApplication::topLevelWidgets())
            if (auto* note = dynamic_cast<TZtNoteForm*>(window);
                note && note->isVisible() && !note->DatabaseMode() &&
                note->OpenFilename() != QLatin1String(kUntitledZtNote))
                notes.push_back(note);
        // The newest window comes first: windows made as 1, 2 and 3 are listed as 3, 2, 1.
        std::sort(notes.begin(), notes.end(),
                  [](const TZtNoteForm* A, const TZtNoteForm* B) { return A->CreationOrder() > B->CreationOrder(); });
        std::vector<TOpenZtNote> open;
        for (TZtNoteForm* note : notes) {
            TOpenZtNote entry;
            entry.FileName = note->OpenFilename();
            entry.Maximized = note->isMaximized();
            // A minimized window is listed without a placement, so when opened again it takes the
            // saved layout that the constructor loads.
            entry.HasPlacement = !entry.Maximized && !note->isMinimized() && !note->isFullScreen();
            if (entry.HasPlacement) {
                entry.Left = note->x();
                entry.Top = note->y();
                entry.Width = note->width();
                entry.Height = note->height();
            }
            open.push_back(entry);
        }
        return open;
    };
    // The list is taken out of the module before the first window opens, so the notes are opened
    // once, even if this function is called again. It has to follow the assignment of
    // OnOpenZtNote, which it calls.
    for (const TOpenZtNote& note : std::exchange(Module.ZtNotesToReopen, {}))
        Module.OnOpenZtNote(note);
}
