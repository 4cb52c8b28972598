// The rich-text editor window's own commands and menus (see
// rich_edit_commands.h). The rules they follow are editor_command_texts.h;
// the item hyperlink dialog is rich_hyperlink_form.h and the area capture
// platform/screencapture.
#include "sections/notes/editor/rich_edit_commands.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_spelling.h"
#include "app/datamodule/web_research.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/settings/fast_ini_file.h"
#include "foundation/winutils/desktop_checks.h"
#include "foundation/folders/folders.h"
#include "platform/richtext/actions/paste_as_dialog.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/annotation/annotation_object.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "platform/richtext/html/rich_html.h"
#include "platform/screencapture/desktop_area_capture.h"
#include "platform/spelling/spelling_actions.h"
#include "sections/notes/editor/base_rich_edit_form.h"
#include "sections/notes/editor/csv_import_form.h"
#include "sections/notes/editor/editor_command_texts.h"
#include "sections/notes/editor/note_annotation.h"
#include "sections/notes/editor/rich_hyperlink_form.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QImage>
#include <QScrollBar>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QWidgetAction>

namespace {

// Makes the commands of a rich-text editor window and keeps their state in step with it. The
// constructor sets the hooks, prepares the standard actions, makes the window's own actions and
// then the menus; a timer and the focus signal then call UpdateActions. A triggered command
// refreshes the states, runs if still enabled, and refreshes again. The inserting methods test for
// write access themselves, since menus also call them directly. Options, stamp formats and rights
// come from the data module dm, which may be null, and the text from FForm.rve. Detach cuts the
// link to the widgets before they go.
const char* const kCommandsName = "TRichEditCommands";

// Busy cursor for the length of a scope.
class TBusyCursor {
public:
    // Set on construction and taken back by the destructor, so the normal cursor returns on each
    // way out of the scope, an exception included.
    TBusyCursor() { SetBusyCursor(true, false); }
    ~TBusyCursor() { SetBusyCursor(false, false); }
    // A copy would have a destructor of its own and take the busy cursor away too early.
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace

TRichEditCommands::TRichEditCommands(TBaseRichEditForm& Form) : QObject(&Form), FForm(Form)
{
    setObjectName(QString::fromLatin1(kCommandsName));
    // The window's link scan, the data module's bullets and phrases.
    ScanLinks = [this](bool ClearOnly) { FForm.ScanURLandMails(ClearOnly); };
    NoteBullets = []() -> TVelmPngImageList* { return dm ? dm->ImageListNoteBullets() : nullptr; };
    CommonPhrases = [](QMenu* Menu) {
        if (dm)
            dm->sbmInsCommonPhrasePopup(Menu);
    };
    // UpdateActions tests these three before it touches the widgets. They are set before the first
    // refresh at the end of this constructor, which would otherwise return at once.
    FEditorAlive = FForm.rve;
    FFontNameAlive = FForm.cbFontName;
    FFontSizeAlive = FForm.cbFontSize;
    setupStandardActions();
    makeActions();
    makePalettes();
    makeMenus();
    makeContextMenu();
    // With this policy the editor emits a signal with the click position and does not show a menu
    // of its own.
    FForm.rve->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FForm.rve, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& At) { ShowContextMenu(At); });
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, [this] { UpdateActions(); });
    // Some states change without a signal this class listens to, such as the selection, the
    // clipboard or an option in dm. Polling four times a second catches them.
    timer->start(250);
    // A focus change is acted on at once and does not wait for the next tick, since several
    // commands depend on the editor having the focus.
    connect(qApp, &QApplication::focusChanged, this, [this] { UpdateActions(); });
    UpdateActions();
}

TRichEditCommands::~TRichEditCommands() = default;

void TRichEditCommands::Detach()
{
    // The application object outlives the window, so its focus signal is cut here. The timer may
    // still tick, but with the pointers cleared UpdateActions returns at its first test.
    disconnect(qApp, nullptr, this, nullptr);
    FEditorAlive.clear();
    FFontNameAlive.clear();
    FFontSizeAlive.clear();
}

TRichEditCommands* TRichEditCommands::Of(const TBaseRichEditForm* Form)
{
    // The class has no meta-object of its own: found by name and type.
    if (!Form)
        return nullptr;
    // Looks at direct children only, which is enough because the constructor makes the form the
    // parent. The cast guards against another object that happens to carry the same name.
    for (QObject* child : Form->children())
        if (child->objectName() == QLatin1String(kCommandsName))
            if (auto* commands = dynamic_cast<TRichEditCommands*>(child))
                return commands;
    return nullptr;
}

RichEdit& TRichEditCommands::editor() const
{
    return *FForm.rve;
}

bool TRichEditCommands::editorFocused() const
{
    if (!FEditorAlive)
        return false;
    const QWidget* focus = QApplication::focusWidget();
    // The focus may sit on a widget inside the editor, such as a control embedded in the text, and
    // that counts as the editor having it.
    return focus && (focus == FForm.rve || FForm.rve->isAncestorOf(focus));
}

bool TRichEditCommands::writable() const
{
    return !editor().isReadOnly();
}

void TRichEditCommands::notAvailable(const QString& Caption)
{
    QString name = Caption;
    // Captions may carry the ampersand that marks a menu's access key, which would show as a stray
    // character in the message.
    name.remove(QLatin1Char('&'));
    DynaMessOK(mkInformation, QStringLiteral("\"%1\" is not available yet in this version.").arg(name));
}

// ---- The standard actions' settings and hooks.

QString FileDialogFilter(const QString& QtFilter)
{
    // Turns Qt's filter form into name and pattern pairs split by bars: "JPEG (*.jpg *.jpeg);;GIF
    // (*.gif)" becomes "JPEG|*.jpg;*.jpeg|GIF|*.gif".
    QStringList pairs;
    for (const QString& entry : QtFilter.split(QStringLiteral(";;"), Qt::SkipEmptyParts)) {
        // The last bracket pair is taken, so a name with brackets of its own stays whole: "Notes
        // (old) (*.txt)" gives the name "Notes (old)".
        const qsizetype open = entry.lastIndexOf(QLatin1Char('('));
        const qsizetype close = entry.lastIndexOf(QLatin1Char(')'));
        // An entry without a usable pair of brackets becomes a name that matches every file, so
        // names and patterns still alternate.
        if (open < 0 || close < open) {
            pairs << entry.trimmed() << QStringLiteral("*");
            continue;
        }
        const QStringList patterns = entry.mid(open + 1, close - open - 1).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        pairs << entry.left(open).trimmed() << patterns.join(QLatin1Char(';'));
    }
    return pairs.join(QLatin1Char('|'));
}

void TRichEditCommands::setupStandardActions()
{
    RichEditActions* actions = FForm.RichEditActionList;
    actions->newTableWidth = -100;
    actions->newTablePadding = 4;
    actions->newTableSpacing = 0;
    actions->lineColor = RGBColor(128, 128, 128);
    actions->exportTitle = QStringLiteral("Export");
    actions->exportImagePrefix = QStringLiteral("img");
    actions->pictureFilter =
        QStringLiteral("All Pictures (*.png *.jpg *.jpeg *.gif *.bmp *.ico *.tif *.tiff);;PNG (*.png);;"
                       "JPEG (*.jpg *.jpeg);;GIF (*.gif);;Bitmaps (*.bmp);;Icons (*.ico);;TIFF (*.tif *.tiff)");
    // The file questions go through the program's file dialogs (so scripts
    // and tests answer them); a picture is looked for as "bmp" by default.
    actions->chooseFile = [actions](QWidget*, const QString& Title, const QString& Filter, bool Save) {
        TFileDialog dialog(Save ? TFileDialog::TKind::Save : TFileDialog::TKind::Open);
        dialog.Title = Title;
        dialog.Filter = FileDialogFilter(Filter);
        // The picture question is recognised by its filter text alone, so a caller has to pass
        // pictureFilter unchanged to get this default.
        if (Filter == actions->pictureFilter)
            dialog.DefaultExt = QStringLiteral("bmp");
        // Opening demands a file that exists. Saving must allow a new name, and asks before it
        // replaces an existing file.
        dialog.FileMustExist = dialog.PathMustExist = !Save;
        dialog.OverwritePrompt = Save;
        // An empty name tells the caller that the user cancelled.
        return dialog.Execute() ? dialog.FileName : QString();
    };
    actions->hyperlinkDialog = [this](QWidget* Parent, const HyperlinkChoice& Current) {
        std::optional<HyperlinkChoice> chosen = AskRichHyperlink(Parent, Current, FForm.AllowItemLinks, true);
        // The window counts as modified as soon as the dialog is accepted, even if the chosen link
        // equals the current one.
        if (chosen)
            FForm.setIsModified(true);
        return chosen;
    };
    if (QAction* hyperlink = actions->action(QStringLiteral("InsertHyperlink")))
        hyperlink->setShortcut(QKeySequence(Qt::Key_F12));
    if (QAction* pasteAs = actions->action(QStringLiteral("PasteSpecial"))) {
        pasteAs->setText(QStringLiteral("Paste As..."));
        pasteAs->setShortcut(QKeySequence(QStringLiteral("Shift+Alt+V")));
        pasteAs->setProperty("HelpTopic", 91300);
    }
    // "Paste As..." keeps its dialog's place and choices in section
    // "PasteAsForm" of the program's settings file.
    actions->pasteAs = [this](RichEdit& Edit) {
        // A cancelled dialog gives no kind, and nothing is pasted.
        if (const std::optional<PasteKind> kind = askPasteKind(Edit))
            Edit.pasteAs(*kind);
    };
}

std::optional<PasteKind> TRichEditCommands::askPasteKind(RichEdit& Edit)
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return std::nullopt;
    std::optional<PasteKind> kind;
    TFastIniFile settings(MainSettingsFile());
    {
        // The inner scope ends the dialog's life before the settings are written: its choices
        // reach the settings object when it is destroyed. Moving UpdateFile into the scope would
        // write the file too early.
        PasteAsDialog dialog(data, Edit.clipboardHooks, &settings, &FForm);
        dialog.setProperty("HelpTopic", 91300);
        if (dialog.exec() != QDialog::Accepted)
            return std::nullopt;
        kind = dialog.chosenKind();
        // Handed to the editor before the caller pastes, since a paste as JPEG is encoded with
        // these two values.
        Edit.pasteJpegQuality = dialog.jpegQuality();
        Edit.pasteJpegProgressive = dialog.jpegProgressive();
    }  // the dialog's settings written
    settings.UpdateFile();
    return kind;
}

// ---- The actions.

QAction* TRichEditCommands::add(const char* Name, const char* Caption, const char* Shortcut, std::function<void()> Run)
{
    auto* action = new QAction(QString::fromLatin1(Caption), this);
    action->setObjectName(QString::fromLatin1(Name));
    if (Shortcut && *Shortcut) {
        action->setShortcut(QKeySequence(QString::fromLatin1(Shortcut)));
        // The shortcut acts only while the focus is in this form or a child of it, so several
        // editors in one program can use the same keys. The action has to be added to the form for
        // that, as the context is taken from the widget that holds it.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        FForm.addAction(action);
    }
    connect(action, &QAction::triggered, this, [this, action, Run = std::move(Run)] {
        // The last refresh can be a quarter of a second old, so the state is worked out again and
        // tested before the command runs. The refresh after Run shows its effect without waiting
        // for the timer.
        UpdateActions();
        if (action->isEnabled())
            Run();
        UpdateActions();
    });
    // The map serves lookup by name and the list keeps the order of creation for Names(). Both
    // need the entry.
    FActions[action->objectName()] = action;
    FOrder << action->objectName();
    return action;
}

// The names given here are the keys that UpdateActions and the menus use to find an action, so a
// changed name has to be changed there as well. UpdateActions passes over a name it does not find
// without a message.
void TRichEditCommands::makeActions()
{
    add("tnaInsertTemplate", "Insert Template From File...", "", [this] { InsertTemplate(); });
    add("tnaInsertOLE", "OLE Object", "", [this] { InsertOle(); });
    add("tnaInsertEmbeddedNote", "Embedded Note", "", [this] { InsertEmbeddedNote(); });
    add("tnaInsertAnnotation", "Annotation", "", [this] { InsertAnnotation(); });
    add("tnaInsertDateAndTime", "Date And Time", "F8", [this] { InsertDateAndTime(); });
    add("tnaInsertDate", "Date", "Ctrl+F8", [this] { InsertDate(); });
    add("tnaInsertTime", "Time", "Ctrl+Shift+F8", [this] { InsertTime(); });
    add("tnaInsertQuickBullet", "Quick Bullet", "F11", [this] { InsertQuickBullet(); });
    add("tnaInsertSmiley", "Insert Smiley", "", [this] {
        // The menu is made after the actions, so it is looked up when the command runs and not
        // when the action is created.
        if (smSmiley)
            smSmiley->popup(FForm.rve->mapToGlobal(FForm.rve->caretRect().bottomLeft()));
    });
    add("tnaInsertScreenCapArea", "Capture Area of Screen", "", [this] { InsertScreenCapture(); });
    const char* const lines[5] = {"Very Thin (1 pixel)", "Thin (2 pixels)", "Medium (3 pixels)", "Thick (5 pixels)",
                                  "Very Thick (9 pixels)"};
    for (int n = 1; n <= 5; ++n) {
        // The number becomes part of the name, and the caption comes from the array counted from
        // 0: n = 3 gives "tnaInsertHLine3" with lines[2]. The lambda copies n, so each action
        // keeps its own number.
        const QByteArray name = QByteArray("tnaInsertHLine") + QByteArray::number(n);
        add(name.constData(), lines[n - 1], "", [this, n] { InsertHLine(n); });
    }
    add("tnaInsertDBField", "Insert Field Marker", "", [this] {
        // Filled just before it opens, because the entries depend on whether a database is open at
        // that moment.
        FillFieldMarkerMenu();
        if (smDBField)
            smDBField->popup(FForm.rve->mapToGlobal(FForm.rve->caretRect().bottomLeft()));
    });
    add("tnaCopyAsHTML", "Copy as HTML", "", [this] { CopyAsHtml(); });
    add("tnaImportCSVasTable", "Import CSV as Table...", "", [this] { ImportCsvAsTable(FForm); });
    // The check mark follows the option, not the click. With the option off, Qt checks the action
    // on the click, the refresh before Run unchecks it, Run turns the option on, and the refresh
    // after it sets the mark.
    add("tnaAutoCorrectWords", "Auto Correct Words", "", [] {
        if (dm)
            dm->Options.AutoCorrectWords = !dm->Options.AutoCorrectWords;
    })->setCheckable(true);
    add("tnaAutoScanForURLs", "Auto-detect Hyperlinks and URLs", "", [this] {
        if (!dm)
            return;
        dm->Options.AutoScanDocForHyperLinks = !dm->Options.AutoScanDocForHyperLinks;
        // Turning detection on scans the present text at once. Turning it off leaves the links
        // already marked; those are removed by "Clear Auto Marked URLs".
        if (dm->Options.AutoScanDocForHyperLinks && ScanLinks)
            ScanLinks(false);
        FForm.rve->update();
    })->setCheckable(true);
    add("tnaScanAndMarkURLs", "Quick Scan and Mark URLs", "", [this] {
        if (!ScanLinks)
            return notAvailable(QStringLiteral("Quick Scan and Mark URLs"));
        // A scan by hand ends automatic detection. The option lives in dm, so this holds for the
        // other editors that read it too.
        if (dm)
            dm->Options.AutoScanDocForHyperLinks = false;
        ScanLinks(false);
        FForm.rve->update();
        FForm.setIsModified(true);
    });
    add("tnaScanClearURLs", "Clear Auto Marked URLs", "", [this] {
        if (!ScanLinks)
            return notAvailable(QStringLiteral("Clear Auto Marked URLs"));
        if (dm)
            dm->Options.AutoScanDocForHyperLinks = false;
        // True means clear only: the marks go and no new search is made.
        ScanLinks(true);
        FForm.rve->update();
        FForm.setIsModified(true);
    });
    add("tnaNoteLaunchHyperlink", "Launch Hyperlink", "Ctrl+G", [this] { LaunchHyperlink(); });
    add("actComposeMailFromNote", "Compose Mail From Note Content", "", [this] { ComposeMailFromNote(); });
    const struct {
        const char* name;
        const char* caption;
        int mode;
        bool selection;
    } prints[] = {{"actPrintPreview", "Print Preview...", 0, false},
                  {"actPrintPreviewSelected", "Print Preview Selected Content...", 0, true},
                  {"actPrint", "Print...", 1, false},
                  {"actPrintSelected", "Print Selected Content...", 1, true}};
    // Mode and selection are copied into the lambda because the table is a local array that is
    // gone when the action is triggered.
    for (const auto& print : prints)
        add(print.name, print.caption, "", [this, mode = print.mode, selection = print.selection] {
            if (dm)
                dm->PrintRichView(FForm.rve, mode, selection);
        });

    // Without a data module Spelling stays unset, and UpdateActions tests for that. The checker
    // and thesaurus are passed as functions, so they are fetched when needed and not while the
    // window is being built.
    if (dm) {
        Spelling = new SpellingActions([]() -> SpellChecker& { return DmSpelling(*dm).rvSpell(); },
                                       []() -> const Thesaurus& { return DmSpelling(*dm).rvThesaurus(); },
                                       // The data module can go before an editor's last update.
                                       [] { return dm && dm->Options.SpellAsYouType; },
                                       [](bool On) {
                                           if (dm)
                                               dm->Options.SpellAsYouType = On;
                                       },
                                       this);
        Spelling->setEditor(FForm.rve);
        for (QAction* action :
             {Spelling->tnaSpelling, Spelling->tnaThesaurusLookup, Spelling->tnaSpellOptions, Spelling->tnaSpellAsYouType})
            if (action) {
                // These actions are not made by add(), so they are entered by hand to be found by
                // Action() and listed by Names().
                FActions[action->objectName()] = action;
                FOrder << action->objectName();
            }
    }
}

QStringList TRichEditCommands::Names() const
{
    return FOrder;
}

QAction* TRichEditCommands::Action(const QString& Name) const
{
    // Searches three places and takes the first match: the window's own commands, the standard
    // actions, then actions anywhere below the form. A name used in two places therefore resolves
    // to the earlier one.
    const auto found = FActions.find(Name);
    if (found != FActions.end())
        return found->second;
    if (QAction* standard = FForm.RichEditActionList->action(Name))
        return standard;
    // The tool panel's commands ("tnaHLaunch", ...) by their names.
    return FForm.findChild<QAction*>(Name);
}

void TRichEditCommands::UpdateActions()
{
    if (!FEditorAlive || !FFontNameAlive || !FFontSizeAlive)
        return;  // the window is going
    const bool canWrite = writable();
    const bool focused = editorFocused();
    // Unknown names are passed over. Visible is used for commands a host has switched off through
    // an Allow flag: those disappear, while commands blocked just by a read-only text stay in
    // view, disabled.
    auto set = [this](const char* Name, bool Enabled, bool Visible = true) {
        if (QAction* action = Action(QString::fromLatin1(Name))) {
            action->setEnabled(Enabled);
            action->setVisible(Visible);
        }
    };
    for (const char* name : {"tnaInsertTemplate", "tnaInsertDateAndTime", "tnaInsertDate", "tnaInsertTime",
                             "tnaInsertQuickBullet", "tnaInsertSmiley", "tnaInsertScreenCapArea", "tnaInsertHLine1",
                             "tnaInsertHLine2", "tnaInsertHLine3", "tnaInsertHLine4", "tnaInsertHLine5"})
        set(name, canWrite);
    set("tnaInsertOLE", canWrite && FForm.AllowOle, FForm.AllowOle);
    set("tnaInsertEmbeddedNote", canWrite && FForm.AllowEmbeddedNotes, FForm.AllowEmbeddedNotes);
    set("tnaInsertAnnotation", canWrite && FForm.AllowAnnotations, FForm.AllowAnnotations);
    set("tnaInsertDBField", canWrite && FForm.AllowFieldMarkers, FForm.AllowFieldMarkers);
    // "Copy as HTML" is hidden as well as disabled when nothing is selected.
    const bool selected = editor().hasSelection();
    set("tnaCopyAsHTML", selected, selected);
    set("tnaAutoCorrectWords", FForm.rve->isVisible() && canWrite);
    set("tnaAutoScanForURLs", true);
    set("tnaScanAndMarkURLs", focused);
    set("tnaImportCSVasTable", focused && canWrite);
    set("tnaScanClearURLs", focused);
    const RichItem* item = editor().currentItem();
    // A link needs both a tag, which holds the address, and a hyperlink style. Ordinary text with
    // a tag does not enable the launch command.
    const bool onLink = item && item->kind == ItemKind::Text && !item->tag.isEmpty() &&
                        editor().document().style.textStyle(item->styleNo).hyperlink;
    set("tnaNoteLaunchHyperlink", onLink);
    set("actComposeMailFromNote", focused && dm && dm->DatabaseOpen && dm->SignedIn() &&
                                      dm->HasPermission(Tdm::kComposeMailPermission));
    if (dm) {
        // The results are used without a test because makeActions creates both actions before the
        // first refresh.
        Action(QStringLiteral("tnaAutoCorrectWords"))->setChecked(dm->Options.AutoCorrectWords);
        Action(QStringLiteral("tnaAutoScanForURLs"))->setChecked(dm->Options.AutoScanDocForHyperLinks);
    }
    if (Spelling)
        Spelling->updateStates();
    // The focus is tested first, so the clipboard's kinds are not worked out on each tick for an
    // editor the user is not in.
    if (QAction* pasteAs = Action(QStringLiteral("PasteSpecial")))
        pasteAs->setEnabled(focused && !editor().pasteKinds().empty() && canWrite);
    if (QuickBulletButton && dm) {
        const int last = dm->Options.LastQuickBullet;
        // The property remembers which bullet the button shows, so the icon is not built again on
        // each tick.
        if (QuickBulletButton->property("BulletIndex").toInt() != last) {
            QuickBulletButton->setProperty("BulletIndex", last);
            TVelmPngImageList* bullets = NoteBullets ? NoteBullets() : nullptr;
            if (bullets && last >= 0 && last < bullets->Count())
                QuickBulletButton->setIcon(bullets->Icon(last));
        }
    }
    FForm.cbFontName->setEnabled(canWrite);
    FForm.cbFontSize->setEnabled(canWrite);
    paintColourBars();
}

QImage ColourBarPicture(const QImage& Base, TColor Color)
{
    // Without a base picture a blank 16 by 16 image is used, cleared to transparent below because
    // a new QImage holds undefined pixels.
    QImage picture = Base.isNull() ? QImage(16, 16, QImage::Format_ARGB32) : Base.convertToFormat(QImage::Format_ARGB32);
    if (Base.isNull())
        picture.fill(Qt::transparent);
    QPainter painter(&picture);
    // No colour is drawn as the window background, so the bar seems to vanish.
    const QColor bar = Color == clNone ? QApplication::palette().color(QPalette::Window) : ToQColor(Color);
    // Covers the lowest three rows: for a height of 16 those are rows 13 to 15.
    painter.fillRect(QRect(0, picture.height() - 3, picture.width(), 3), bar);
    return picture;
}

void TRichEditCommands::paintColourBars()
{
    const TextStyle& style = editor().document().style.textStyle(editor().selectionTextStyle());
    const std::pair<const char*, TColor> bars[] = {{"FontColor", style.color}, {"FontBackColor", style.backColor}};
    for (const auto& [name, colour] : bars) {
        QAction* action = Action(QString::fromLatin1(name));
        // The colour is stored plus 1, because a property that was never set reads as 0. Black,
        // whose value is 0, is stored as 1 and so still gets its first bar.
        if (!action || action->property("BarColor").toUInt() == colour + 1)
            continue;
        // The icon is kept as it was before the first bar, and each new bar is painted on that one
        // and not on an icon that already has a bar.
        if (!action->property("BaseIcon").isValid())
            action->setProperty("BaseIcon", action->icon());
        const QImage base = action->property("BaseIcon").value<QIcon>().pixmap(16, 16).toImage();
        action->setIcon(QIcon(QPixmap::fromImage(ColourBarPicture(base, colour))));
        action->setProperty("BarColor", colour + 1);
    }
}

// ---- Dates, bullets, smileys, lines, markers.

bool TRichEditCommands::InsertDate()
{
    if (!dm || !editorFocused() || !writable())
        return false;
    const std::optional<QString> text = StampText(dm->DateStampFormats, StampChoice().DateIndex, Now());
    // When no text can be made for the chosen format, nothing is inserted and the result is False.
    return text && editor().insertText(*text);
}

bool TRichEditCommands::InsertTime()
{
    if (!dm || !editorFocused() || !writable())
        return false;
    const std::optional<QString> text = StampText(dm->TimeStampFormats, StampChoice().TimeIndex, Now());
    return text && editor().insertText(*text);
}

bool TRichEditCommands::InsertDateAndTime()
{
    if (!dm || !editorFocused() || !writable())
        return false;
    const std::optional<QString> text =
        DateAndTimeText(dm->DateStampFormats, dm->TimeStampFormats, StampChoice(), Now());
    return text && editor().insertText(*text);
}

void TRichEditCommands::FillDateMenu(QMenu* Menu, bool Time)
{
    // The entries are examples made with the current date or time, so the menu is built again on
    // each call.
    Menu->clear();
    if (!dm)
        return;
    const QStringList& formats = Time ? dm->TimeStampFormats : dm->DateStampFormats;
    const int chosen = Time ? StampChoice().TimeIndex : StampChoice().DateIndex;
    const TDateTime now = Now();
    // For dates the time of day is left out, while times use the same moment for all entries.
    const TDateTime when = Time ? now : TDateTime(Today());
    for (int n = 0; n < formats.size(); ++n) {
        // A format that gives no text still gets an entry, an empty one. The tooltip shows the
        // format itself.
        QAction* entry = Menu->addAction(StampText(formats, n, when).value_or(QString()));
        entry->setToolTip(formats[n]);
        entry->setStatusTip(formats[n]);
        entry->setCheckable(true);
        entry->setChecked(n == chosen);
        // The choice is stored before the insertion because InsertTime and InsertDate read it from
        // StampChoice(). It stays there, so the time and date shortcuts use it from then on.
        connect(entry, &QAction::triggered, this, [this, n, Time] {
            (Time ? StampChoice().TimeIndex : StampChoice().DateIndex) = n;
            // InsertTime and InsertDate refuse to work unless the editor has the focus, which may
            // be elsewhere when the menu was opened from a button.
            FForm.rve->setFocus();
            Time ? InsertTime() : InsertDate();
        });
    }
    Menu->addSeparator();
    Menu->addAction(QStringLiteral("Cancel"));
}

bool TRichEditCommands::insertPictureBytes(const QByteArray& Bytes, const QString& Format)
{
    if (Bytes.isEmpty() || !writable())
        return false;
    return editor().insertPicture(Picture{Format, Bytes});
}

bool TRichEditCommands::InsertQuickBullet(int Index)
{
    if (!dm || !writable())
        return false;
    // A negative index, as the plain command passes, means the bullet used last. It can be out of
    // date if the list has shrunk, so the range is tested after this.
    const int index = Index < 0 ? dm->Options.LastQuickBullet : Index;
    TVelmPngImageList* bullets = NoteBullets ? NoteBullets() : nullptr;
    if (!bullets) {
        notAvailable(QStringLiteral("Quick Bullet"));
        return false;
    }
    if (index < 0 || index >= bullets->Count())
        return false;
    // The scroll position is put back after the insertion, so the view does not jump when a bullet
    // goes in.
    const int scroll = FForm.rve->verticalScrollBar() ? FForm.rve->verticalScrollBar()->value() : 0;
    const bool done = insertPictureBytes(bullets->Entry(index).Data, QStringLiteral("png"));
    if (FForm.rve->verticalScrollBar())
        FForm.rve->verticalScrollBar()->setValue(scroll);
    return done;
}

bool TRichEditCommands::QuickBulletCellClicked(int Column, int Row)
{
    const int index = QuickBulletIndex(Column, Row);
    TVelmPngImageList* bullets = NoteBullets ? NoteBullets() : nullptr;
    if (!dm || !bullets || index >= bullets->Count())
        return false;
    const bool done = InsertQuickBullet(index);
    // A bullet becomes the default for the next F11 only when it really went in and the user has
    // chosen to remember it. The refresh below then changes the button's icon.
    if (done && dm->Options.RememberLastGraphicBullet)
        dm->Options.LastQuickBullet = index;
    UpdateActions();
    return done;
}

bool TRichEditCommands::InsertSmiley(int Index)
{
    QFile file(SmileyFile(Index));
    // A missing picture file ends quietly with False and shows no message.
    if (!file.exists() || !file.open(QIODevice::ReadOnly))
        return false;
    return insertPictureBytes(file.readAll(), QStringLiteral("png"));
}

bool TRichEditCommands::InsertHLine(int Number)
{
    if (Number < 1 || Number > 5 || !writable())
        return false;
    // The standard action takes its width from this field, so it has to be set before the trigger.
    // It keeps the value afterwards, until the next line command sets another.
    FForm.RichEditActionList->lineWidth = kLineWidths[Number - 1];
    return FForm.RichEditActionList->trigger(QStringLiteral("InsertHLine")) == RichEditActions::Result::Done;
}

bool TRichEditCommands::InsertFieldMarker(const QString& Name)
{
    if (!writable() || !FForm.AllowFieldMarkers)
        return false;
    return editor().insertText(FieldMarkerText(Name));
}

void TRichEditCommands::FillFieldMarkerMenu()
{
    if (!smDBField)
        return;
    // Emptied before the tests, so a closed database leaves an empty menu and not the entries of
    // the last time.
    smDBField->clear();
    if (!dm || !dm->DatabaseOpen || !FForm.AllowFieldMarkers)
        return;
    for (const QString& name : FieldMarkerNames())
        connect(smDBField->addAction(name), &QAction::triggered, this, [this, name] { InsertFieldMarker(name); });
}

// ---- Embedded notes, OLE, templates.

bool TRichEditCommands::InsertEmbeddedNote()
{
    if (!writable() || !FForm.AllowEmbeddedNotes)
        return false;
    // Registered before the insertion, which names the class by its text. The annotation command
    // below keeps the same order.
    RegisterEmbeddedNoteClass();
    if (!editor().insertControl(QString::fromLatin1(kEmbeddedNoteClass), QStringLiteral("VelmRVE"), 300, 200, true))
        return false;
    // The caret stands after the new control: select it.
    const RichItems& level = editor().caretLevel();
    // Walks back from the caret, so the new note is met before older ones further up. The start is
    // held within the list, and for an empty level it is -1, so the loop does not run.
    for (int n = std::min(editor().currentItemNo(), level.count() - 1); n >= 0; --n)
        if (level[n].kind == ItemKind::Control && level[n].control.className == QLatin1String(kEmbeddedNoteClass)) {
            editor().selectItem(level, n);
            break;
        }
    return true;
}

bool TRichEditCommands::InsertAnnotation()
{
    if (!writable() || !FForm.AllowAnnotations)
        return false;
    RegisterAnnotationClass();
    // A new marker shows picture 0 and holds its title as its text.
    AnnotationObject marker;
    // The title is derived from the item at the caret, so it has to be worked out before the
    // insertion moves the caret.
    marker.TitleCaption = NewAnnotationTitle(editor().currentItem());
    marker.ImageIndexOpen = 0;
    RichDocument note;
    note.items.addParagraph(marker.TitleCaption, 0);
    // The marker takes the note over; the local document must not be used after this.
    marker.SetNote(std::move(note));
    RichEdit& edit = editor();
    const int scrolled = edit.verticalScrollBar()->value();
    // Painting is held back until the marker is in and the scroll position restored, so the user
    // does not see the view jump. It has to be switched on again whether or not the insertion
    // worked.
    edit.setUpdatesEnabled(false);
    const bool inserted = edit.insertControl(QString::fromLatin1(kAnnotationClass), QStringLiteral("VelmRVAnnotate"), 10,
                                             16, false, VerticalAlign::Baseline, marker.writeProperties());
    edit.verticalScrollBar()->setValue(scrolled);
    edit.setUpdatesEnabled(true);
    edit.viewport()->update();
    return inserted;
}

void TRichEditCommands::InsertOle()
{
    DynaMessOK(mkError, QStringLiteral("Embedded objects are not available on this system."));
}

bool TRichEditCommands::InsertTemplate()
{
    if (!dm || !writable())
        return false;
    // One dialog object belongs to the data module and keeps its settings between uses, so the
    // fields this command relies on are set again each time.
    TFileDialog& dialog = dm->od;
    dialog.Title = QStringLiteral("Choose a Document To Insert");
    // The Templates folder is only the first proposal. After a choice the folder of that file is
    // remembered below and offered next time.
    if (dialog.InitialDir.isEmpty())
        dialog.InitialDir = ProgramFile(QStringLiteral("Templates"));
    dialog.DefaultExt = QStringLiteral("pln");
    dialog.Filter = QStringLiteral("Note Documents (*.pln,*.ztn)|*.pln;*.ztn");
    dialog.FilterIndex = 1;
    dialog.FileName.clear();
    dialog.FileMustExist = dialog.PathMustExist = true;
    dialog.AllowMultiSelect = dialog.ChooseFolder = false;
    if (!dialog.Execute() || dialog.FileName.isEmpty())
        return false;
    dialog.InitialDir = QFileInfo(dialog.FileName).absolutePath();
    return InsertTemplateFile(dialog.FileName, false);
}

bool TRichEditCommands::InsertTemplateFile(const QString& FileName, bool FromRecent)
{
    if (!writable())
        return false;
    // Just an entry of the recent list gets the message that the file is gone. Any other file that
    // cannot be opened or read ends with the general message below.
    if (FromRecent && !QFileInfo::exists(FileName)) {
        DynaMessOK(mkError, TemplateGoneMessage(FileName));
        return false;
    }
    QFile file(FileName);
    QString error;
    // The file is read only if it opened, and the recent list below changes only after a
    // successful insertion.
    if (!file.open(QIODevice::ReadOnly) || !editor().insertStored(file.readAll(), StoredForm::Native, false, &error)) {
        DynaMessOK(mkError, TemplateUnreadableMessage());
        return false;
    }
    // Removing before prepending moves a known file to the front without a duplicate: from a, b,
    // choosing b gives b, a. The oldest entries then drop off the end.
    FForm.MRUTemplates.removeAll(FileName);
    FForm.MRUTemplates.prepend(FileName);
    while (FForm.MRUTemplates.size() > kTemplateListLimit)
        FForm.MRUTemplates.removeLast();
    return true;
}

void TRichEditCommands::FillTemplateMenu()
{
    if (!smTemplates)
        return;
    // Clearing deletes the entries the menu owns. The insert action belongs to this object, so it
    // survives and can be added again.
    smTemplates->clear();
    smTemplates->addAction(Action(QStringLiteral("tnaInsertTemplate")));
    if (FForm.MRUTemplates.isEmpty())
        return;
    smTemplates->addSeparator();
    for (const QString& name : FForm.MRUTemplates) {
        QAction* entry = smTemplates->addAction(QFileInfo(name).fileName());
        entry->setToolTip(name);
        entry->setEnabled(writable());
        // The name is copied into the lambda. InsertTemplateFile reorders MRUTemplates while it
        // runs, so a reference into that list would not stay valid.
        connect(entry, &QAction::triggered, this, [this, name] { InsertTemplateFile(name, true); });
    }
}

// ---- Screen capture.

bool TRichEditCommands::InsertScreenCapture()
{
    if (!writable())
        return false;
    FForm.rve->setFocus();
    // Tested before the question, so the user is not asked to start a capture that cannot take
    // place.
    if (!DesktopCaptureAvailable()) {
        DynaMessOK(mkError, DesktopCaptureNotAvailableMessage());
        return false;
    }
    const QString message =
        QStringLiteral("Click on \"Capture\" button below, to mark and take a section of your screen into your "
                       "editor. \r\n\r\nZentavo will minimize and a small cross will appear. \r\nClick and drag the "
                       "mouse over the area of your screen you want to capture.");
    // An answer other than 6 stops here, while the windows are still as they were.
    if (DynaMessThreeButtons(mkConfirmation, message, QString(), QStringLiteral("&Capture"),
                             QStringLiteral("Do &Not Capture"), QStringLiteral("&Cancel")) != 6)
        return false;
    QList<QWidget*> windows;
    // CaptureWindows, when set, decides which windows give way. Otherwise it is the visible
    // top-level windows that are not minimised, menus excepted.
    if (CaptureWindows)
        windows = CaptureWindows();
    else
        for (QWidget* window : QApplication::topLevelWidgets())
            if (window->isVisible() && !window->isMinimized() && window->isWindow() &&
                qobject_cast<QMenu*>(window) == nullptr)
                windows << window;
    // Guarded pointers, because a window can be destroyed while the capture or the paste dialog
    // runs; its entry then becomes null and is passed over.
    QList<QPointer<QWidget>> minimised;
    // A window already minimised is not recorded, so it is not opened at the end.
    for (QWidget* window : windows)
        if (window && !window->isMinimized()) {
            window->showMinimized();
            minimised << window;
        }
    // The picture travels through the clipboard, which is what the paste dialog and pasteAs read
    // from. What the user had there before is replaced.
    const bool captured = CaptureDesktopAreaToClipboard();
    bool inserted = false;
    if (captured) {
        // Step 4: the picture in the form the user chooses.
        const std::optional<PasteKind> kind = askPasteKind(editor());
        // Only the picture forms insert anything.
        if (kind == PasteKind::Bitmap || kind == PasteKind::Metafile || kind == PasteKind::Jpeg ||
            kind == PasteKind::Png)
            inserted = editor().pasteAs(*kind);
    }
    // Runs after a failed capture or a cancelled dialog too, so the windows come back in each
    // case. One the user has reopened meanwhile is left alone.
    for (const QPointer<QWidget>& window : minimised)
        if (window && (window->isMinimized() || !window->isVisible()))
            window->showNormal();
    return inserted;
}

// ---- Copy as HTML, links, research.

QString TRichEditCommands::SelectionAsHtml() const
{
    HtmlOptions options;
    options.css = true;
    options.inlineCss = true;
    options.contentOnly = true;
    options.title = QStringLiteral("HTML Content");
    options.checkpointAnchors = true;
    options.useItemPictureNames = true;
    HtmlHooks hooks;
    // Nothing is written to disk: a picture is named by the item's own name
    // (or a running number) as the page would find it beside itself.
    int pictureNumber = 0;
    // The counter is captured by reference, which holds because the hook is used only during the
    // writeHtml call below.
    hooks.picture = [&pictureNumber](const HtmlPicture& Shown) {
        QString name = Shown.item ? cleanPictureFileName(Shown.item->name) : QString();
        // One counter serves both formats: an unnamed PNG followed by an unnamed GIF gives
        // "img1.png" and "img2.gif". Formats other than GIF are named as PNG.
        if (name.isEmpty())
            name = QStringLiteral("img%1.%2").arg(++pictureNumber).arg(Shown.picture.format == QLatin1String("gif")
                                                                             ? QStringLiteral("gif")
                                                                             : QStringLiteral("png"));
        return name;
    };
    const HtmlResult result = writeHtml(editor().selectedDocument(), options, hooks);
    return result.ok ? QString::fromUtf8(result.html) : QString();
}

void TRichEditCommands::CopyAsHtml()
{
    // Returning here keeps the clipboard as it is; going on would replace its content with empty
    // text.
    if (!editor().hasSelection())
        return;
    TBusyCursor busy;
    QApplication::clipboard()->setText(SelectionAsHtml());
}

void TRichEditCommands::ComposeMailFromNote()
{
    if (!dm)
        return;
    // A new message without subject or recipient, its body the document.
    QWidget* window = dm->ComposeMail(QString(), QString(), QString());
    // The cast gives null both when no window was made and when it is of another kind, so one test
    // covers the two.
    auto* message = dynamic_cast<TBaseRichEditForm*>(window);
    if (!message) {
        DynaMessOK(mkInformation, QStringLiteral("A mail message can be composed once a database is open and you "
                                                 "may send mail."));
        return;
    }
    message->rve->insertDocument(editor().document());
}

void TRichEditCommands::LaunchHyperlink()
{
    const RichItem* item = editor().currentItem();
    // Tested again here because the caret may have moved off the link, or the method may be called
    // without the action's own check.
    if (!dm || !item || item->tag.isEmpty())
        return;
    dm->OpenLink(item->tag, true);
}

void TRichEditCommands::FillResearchMenu()
{
    if (!smResearch)
        return;
    smResearch->clear();
    // The list is read on each fill, so a changed file shows in the next menu without a restart.
    for (const TWebResearchEntry& entry : ReadWebResearchList(WebResearchFileName())) {
        QAction* item = smResearch->addAction(entry.Name);
        // The address is built now from the text noted when the menu was prepared, so a selection
        // that changes later does not alter the entry.
        const QString address = WebResearchAddress(entry, FResearchText);
        item->setToolTip(address);
        connect(item, &QAction::triggered, this, [this, address] { Research(address); });
    }
}

void TRichEditCommands::Research(const QString& Address)
{
    if (dm)
        dm->OpenLink(Address, true);
}

void TRichEditCommands::PrepareContextMenu()
{
    UpdateActions();
    // Trimmed, so a selection of blanks alone counts as none and hides the research menu. It has
    // to be set before FillResearchMenu, which builds the addresses from it.
    FResearchText = editor().hasSelection() ? editor().selectedText().trimmed() : QString();
    QAction* research = smResearch->menuAction();
    research->setVisible(!FResearchText.isEmpty());
    research->setText(WebResearchCaption(FResearchText));
    research->setToolTip(FResearchText);
    research->setStatusTip(FResearchText);
    FillResearchMenu();
    // The view entries carry their widget as data, and entries without one are passed over.
    // isHidden is used because it gives the part's own setting even while the window around it is
    // not on screen.
    for (QAction* toggle : smView->actions())
        if (QWidget* part = toggle->data().value<QWidget*>())
            toggle->setChecked(!part->isHidden());
}

void TRichEditCommands::ShowContextMenu(const QPoint& ClientPoint)
{
    // The states, research entries and check marks are brought up to date before the menu opens,
    // so it does not show those of the last tick.
    PrepareContextMenu();
    pmFullEditorMenu->popup(FForm.rve->mapToGlobal(ClientPoint));
}
