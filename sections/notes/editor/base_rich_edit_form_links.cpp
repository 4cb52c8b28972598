// The editor window around the text (see base_rich_edit_form.h): the link
// timer and the scan, launching links by the user's click mode and the triple
// click, the hints over links and pictures, the editor's keys, copy on
// select, the JPEG paste, the helper margin lines, the handlers of embedded
// notes, and the hooks every HTML and RTF export of the window writes
// through. The rules themselves live in editor_link_rules.h.
#include "sections/notes/editor/base_rich_edit_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_spelling.h"
#include "app/linkscan/link_scanner.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/filesaving/file_saving.h"
#include "foundation/launch/link_launcher.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/actions/rich_ruler.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "sections/notes/editor/note_annotation.h"
#include "platform/richtext/html/rich_html.h"
#include "platform/richtext/rtf/rich_rtf.h"
#include "platform/spelling/auto_correct.h"
#include "platform/spelling/live_spelling.h"
#include "platform/spelling/spell_checker.h"
#include "sections/notes/editor/editor_tool_panel.h"

#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHelpEvent>
#include <QImage>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStatusTipEvent>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>

namespace {

// A picture of an export written whole under a temporary name, so a write cut
// short never leaves a broken picture beside the exported document.
bool savePicture(const QImage& Image, const char* Format, const QString& Path)
{
    // The picture is encoded in memory first, so a failed encoding returns false before anything
    // is written to the folder.
    QByteArray bytes;
    QBuffer buffer(&bytes);
    return buffer.open(QIODevice::WriteOnly) && Image.save(&buffer, Format) && saveFileAtomically(Path, bytes);
}

// The characters after which a word is auto-corrected (Enter and Space are
// keys of their own).
const QString kWordDelimiters = QStringLiteral(".,;:!?()[]{}\"/\\<>'");

TLinkLook linkLook()
{
    return dm ? LinkLookOf(dm->Options) : TLinkLook{};
}

// Handed to LinkHint as the way to turn a folder number into a name; without the data module the
// name stays empty.
QString noteName(int FolderId)
{
    QString name;
    if (dm)
        dm->GetFolderName(FolderId, name);
    return name;
}

QString fileNameWithSuffix(const QString& Name, const QString& Suffix)
{
    // Only the last extension is replaced: "photo.old.png" with ".jpg" gives "photo.old.jpg". A
    // name such as ".png" has nothing before its dot and is kept whole, giving ".png.jpg".
    const QFileInfo info(Name);
    const QString base = info.completeBaseName().isEmpty() ? Name : info.completeBaseName();
    return base + Suffix;
}

// What the editor itself sees before the window's shortcuts: the keys the
// window handles in the editor (so a command's shortcut does not take them),
// and the first focus, which starts live spelling while "SpellAsYouType" is
// on and the editor is writable (so editors nobody types in start no
// spelling thread; the spelling commands find it by its name).
class TEditorEventFilter : public QObject {
public:
    // The editor is the parent and so destroys the filter; FEditor is not owned.
    explicit TEditorEventFilter(RichEdit* Editor) : QObject(Editor), FEditor(Editor) {}

protected:
    // Always returns false: the filter marks events or starts spelling, but the editor still
    // receives everything.
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (Watched != FEditor)
            return false;
        // Qt sends this event before it matches shortcuts. Accepting it makes the key arrive as an
        // ordinary key press, which editorKey then handles, so the combinations here must stay in
        // step with the ones there.
        if (Event->type() == QEvent::ShortcutOverride) {
            auto* key = static_cast<QKeyEvent*>(Event);
            // The keypad flag is dropped so that Enter on the keypad compares like the main key.
            const Qt::KeyboardModifiers mods = key->modifiers() & ~Qt::KeypadModifier;
            const int code = key->key();
            const bool ctrlKey = mods == Qt::ControlModifier &&
                                 (code == Qt::Key_Up || code == Qt::Key_Down || code == Qt::Key_Tab || code == Qt::Key_J);
            const RichItem* item = FEditor->currentItem();
            // Alt+Enter is claimed only while the current item is an annotation; elsewhere it
            // stays free for the window's shortcuts.
            const bool annotation = mods == Qt::AltModifier && (code == Qt::Key_Return || code == Qt::Key_Enter) &&
                                    item && item->kind == ItemKind::Control &&
                                    item->control.className == QLatin1String("TVelmRVAnnotate");
            if (ctrlKey || annotation)
                Event->accept();
        } else if (Event->type() == QEvent::FocusIn && dm && dm->Options.SpellAsYouType && FEditor->canChange() &&
                   !FEditor->findChild<LiveSpelling*>(QStringLiteral("liveSpelling"))) {
            auto* live = new LiveSpelling(FEditor);
            // This name is what the findChild test above looks for, so a later focus does not
            // start a second live spelling.
            live->setObjectName(QStringLiteral("liveSpelling"));
            // Called long after this event, so the data module is tested again on each word.
            live->alsoAccepted = [](const QString& Word) { return dm && DmSpelling(*dm).rvSpell().isIgnored(Word); };
        }
        return false;
    }

private:
    RichEdit* FEditor;
};

}  // namespace

// Connects the window to its editor. Most handlers read the options when they run, not here, so a
// changed option takes effect without installing them again.
void TBaseRichEditForm::installLinkHandlers()
{
    HyperlinksTimer = new QTimer(this);
    HyperlinksTimer->setObjectName(QStringLiteral("HyperlinksTimer"));
    HyperlinksTimer->setSingleShot(true);
    HyperlinksTimer->setTimerType(Qt::PreciseTimer);
    HyperlinksTimer->setInterval(kLinkScanDelayMs);
    connect(HyperlinksTimer, &QTimer::timeout, this, [this] {
        LinkTiming.stop();
        // A timeout that falls into a running pass is dropped, because the pass is not meant to be
        // entered twice.
        if (!Busy)
            ScanURLandMails(false);
    });

    rve->onJump = [this](const QString& Target, const ItemHit&) { LaunchTarget(Target); };
    rve->onMouseUp = [this](const ItemHit& Hit, QMouseEvent* Event, bool AfterDoubleClick) {
        editorMouseUp(Hit, Event, AfterDoubleClick);
    };
    rve->onItemHint = [this](const ItemHit& Hit) { return ItemHint(Hit); };
    rve->onKey = [this](QKeyEvent* Event) { return editorKey(Event); };
    rve->onSelectionChanged = [this] {
        // An empty selection is skipped, so clearing a selection does not touch the clipboard.
        if (dm && dm->Options.AutoCopyonSelect && rve->hasSelection())
            rve->copy();
    };
    rve->onCaretMoved = [this] { UpdateTableTools(); };
    RVRuler1->onTableColumnMoved = [this] { UpdateTableTools(); };
    rve->onPainted = [this](QPainter& Painter, const QRect& Area) { paintHelperMargins(Painter, Area); };
    rve->viewport()->installEventFilter(this);
    // Embedded notes of a loaded document take the window's change, jump and
    // click handlers; a click on the control selects it (the editor's own).
    MakeAnnotationMenu();
    // A replaceable hook: editorKey calls it when it is set and falls back to OpenAnnotationItem
    // when it is not.
    OpenAnnotation = [this](int ItemNo) { OpenAnnotationItem(ItemNo); };
    rve->controlFactory = [this](const RichItem& Item, QWidget* Parent) -> QWidget* {
        // Annotations are tried first; a null result means the item is something else and goes on
        // to the embedded notes.
        if (QWidget* marker = CreateAnnotationWidget(Item, Parent))
            return marker;
        QWidget* widget = CreateEmbeddedNoteWidget(Item, Parent);
        if (auto* note = dynamic_cast<TVelmRVE*>(widget)) {
            // The note's own handler keeps its edits in the document's
            // object (they would be lost on saving without it).
            std::function<void()> keepInObject = note->onChange;
            // Wraps the handler saved above: the object is brought up to date first, then the
            // window is told, so whatever reacts to the change finds the new text.
            note->onChange = [this, keepInObject] {
                if (keepInObject)
                    keepInObject();
                editorChanged();
            };
            note->onJump = [this](const QString& Target, const ItemHit&) { LaunchTarget(Target); };
            QPointer<TVelmRVE> inner(note);
            note->onMouseUp = [this, inner](const ItemHit& Hit, QMouseEvent* Event, bool AfterDoubleClick) {
                const int mode = dm ? dm->Options.HyperlinkClickMode : 0;
                // The same rule as in editorMouseUp: a release with Ctrl is left to the jump
                // handler, otherwise one click could launch the link twice.
                if (inner && Hit && Event->button() == Qt::LeftButton && !(Event->modifiers() & Qt::ControlModifier) &&
                    ReleaseLaunchesLink(mode, AfterDoubleClick))
                    LaunchTarget(inner->jumpTarget(Hit));
            };
        }
        return widget;
    };
    // The paste settings as they are when the user pastes.
    rve->pasteBitmapsAsJpeg = [this] {
        if (!dm || !dm->Options.PasteImagesAsJPG)
            return false;
        // Quality and progressive mode are copied just before true is returned, so the paste that
        // asked uses the current options.
        rve->pasteJpegQuality = dm->Options.PasteImagesAsJPGQuality;
        rve->pasteJpegProgressive = dm->Options.PasteImagesAsJPGProg;
        return true;
    };
    if (dm)
        rve->setResources(EditorViewResources());
    // The hooks are built anew for each request, so every export gets its own folder and its own
    // picture numbering.
    RichEditActionList->htmlHooks = [this](const QString& Folder) { return ExportHtmlHooks(Folder); };
    rve->clipboardHooks.hyperlinkTarget = [](const RichItem& Item) { return MailtoTarget(LinkTargetOf(Item)); };
    RichEditActionList->rtfHooks.hyperlinkTarget = [](const RichItem& Item) { return MailtoTarget(LinkTargetOf(Item)); };
    RichEditActionList->rtfHooks.imageList = [](const QString& List, int Index) { return EditorListImage(List, Index); };

    rve->installEventFilter(new TEditorEventFilter(rve));
}

// Works on the live document's styles, whereas ScanURLandMails gives LinkScanStyle a copy.
int TBaseRichEditForm::URLScanEvent(int StyleNo, bool ToHypertext)
{
    return LinkScanStyle(rve->document().style, StyleNo, ToHypertext, linkLook());
}

// Runs one link pass: collect the changed paragraphs, install them as one replacement, then put
// caret and scroll position back. A selection stops it at once, before the timer, Busy or
// ScanCount are touched.
void TBaseRichEditForm::ScanURLandMails(bool ClearOnly)
{
    if (rve->hasSelection())
        return;
    HyperlinksTimer->stop();
    LinkTiming.stop();
    // Makes the timer's handler skip its scan until the pass is over. Every path from here on must
    // reach the line that clears it, or timed scans stop for good.
    Busy = true;
    ++ScanCount;
    const int64_t start = LinkTiming.now();
    // Scroll position and caret are noted before the replacement, which can move both.
    const int scroll = rve->scrollY();
    const EditPlace caret = rve->caret();

    // The pass works on copies of the paragraphs it changes, so an
    // unchanged document keeps its undo history; a changed one takes them
    // back as one undo step, only those paragraphs laid out again.
    RichDocument work;
    work.style = rve->document().style;
    // Styles the scan needs are looked up or added in the copy, so a pass that ends without edits
    // leaves the document's style table alone.
    const TURLStyleCallback callback = [&work](QObject*, int StyleNo, bool ToHypertext) {
        return LinkScanStyle(work.style, StyleNo, ToHypertext, linkLook());
    };
    std::vector<TLinkScanEdit> edits = RescanLinks(rve->document().items, work, ClearOnly,
                                                   dm && dm->Options.WantStrictDomains, callback, this);
    // Called on every pass, with or without edits, and before the document is changed.
    if (OnScanPass)
        OnScanPass();
    if (!edits.empty()) {
        // The styles go in before the items, because the new items carry style numbers that refer
        // to this table.
        rve->document().style = work.style;
        std::vector<DocumentEditor::Replacement> replacements;
        replacements.reserve(edits.size());
        // The items are moved out, so edits must not be read after this loop.
        for (TLinkScanEdit& edit : edits)
            replacements.push_back({edit.first, edit.last, std::move(edit.items)});
        rve->replaceItems(std::move(replacements));
        rve->setCaret(caret);
        rve->scrollTo(scroll);
    }
    // A pass that took too long switches automatic scanning off in the shared options, not just
    // for this window.
    if (LinkTiming.tooSlow(start) && dm)
        dm->Options.AutoScanDocForHyperLinks = false;
    Busy = false;
    if (dm && dm->Options.AutoRefreshHyperlinksList)
        RefreshHyperlinkList();
}

// The one way out for links: jumps from the editor, from embedded notes and from annotation
// editors, and plain clicks, all end here. The refusal is tested last, so it is asked only about a
// target that could otherwise be opened.
void TBaseRichEditForm::LaunchTarget(const QString& Target)
{
    // A document's link to a program goes no further than the refusal.
    if (Target.isEmpty() || !dm || RefuseProgramLink(Target))
        return;
    dm->OpenLink(Target, true);
}

// Recognises a triple click as a release that follows a double click within kTripleClickMs; any
// other left release may launch the link under it.
void TBaseRichEditForm::editorMouseUp(const ItemHit& Hit, QMouseEvent* Event, bool AfterDoubleClick)
{
    if (Event->button() != Qt::LeftButton)
        return;
    // The tick is cut to 32 bits and compared by unsigned subtraction, which survives the wrap:
    // from 0xFFFFFFF0 to 0x10 is 32.
    const uint32_t tick = uint32_t(LinkTiming.now());
    const bool ctrl = Event->modifiers() & Qt::ControlModifier;
    if (AfterDoubleClick) {
        LastDblClickTick = tick;
    } else if (LastDblClickTick != 0 && tick - LastDblClickTick < uint32_t(kTripleClickMs)) {
        // Zero means that no double click is pending, so a fourth quick click does not count as
        // another triple click.
        LastDblClickTick = 0;
        AfterDblClick = false;
        if (ctrl) {
            rve->selectLine();
        } else {
            // The widening waits until the release is handled.
            QTimer::singleShot(0, this, [this] { rve->selectParagraphs(); });
        }
        // The third click only selects; it does not reach the launching below.
        return;
    }
    AfterDblClick = false;
    const int mode = dm ? dm->Options.HyperlinkClickMode : 0;
    // Ctrl and a click is the editor's own jump, which launches in every mode.
    if (Hit && !ctrl && ReleaseLaunchesLink(mode, AfterDoubleClick))
        LaunchTarget(rve->jumpTarget(Hit));
}

QString TBaseRichEditForm::ItemHint(const ItemHit& Hit)
{
    if (!Hit)
        return {};
    const RichItem& item = Hit.item();
    // The link is tested before the picture, so a picture with a jump target shows its link and
    // not its picture hint.
    if (!rve->jumpTarget(Hit).isEmpty()) {
        const int mode = dm ? dm->Options.HyperlinkClickMode : 0;
        const bool asTitle = dm && dm->Options.ShowHyperlinkURLhintasTitle;
        return LinkHint(QString(), LinkTargetOf(item), mode, asTitle, noteName);
    }
    if (item.kind == ItemKind::Picture || item.kind == ItemKind::HotPicture)
        return PictureHint(QString(), item);
    return {};
}

QString TBaseRichEditForm::ItemHintAt(const QPoint& ClientPoint)
{
    return ItemHint(rve->itemAt(ClientPoint));
}

// Splits the hint between the status bar and the tooltip. Returns true in each case, as the event
// is dealt with even when there is nothing to show.
bool TBaseRichEditForm::showItemTooltip(QHelpEvent* Event)
{
    const THintParts parts = SplitHint(ItemHintAt(Event->pos()));
    // Sent even when the text is empty, so the hint of the item left behind disappears from the
    // status bar.
    QStatusTipEvent status(parts.status);
    QApplication::sendEvent(rve, &status);
    if (parts.tooltip.trimmed().isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    // Targets and file names come with the document: shown as they are,
    // never read as markup.
    QToolTip::showText(Event->globalPos(), Qt::convertFromPlainText(parts.tooltip.trimmed(), Qt::WhiteSpaceNormal),
                       rve->viewport());
    return true;
}

// Gets both key presses and releases. True means the key is used up; false lets the editor go on
// with it.
bool TBaseRichEditForm::editorKey(QKeyEvent* Event)
{
    const bool press = Event->type() == QEvent::KeyPress;
    const Qt::KeyboardModifiers mods = Event->modifiers() & ~Qt::KeypadModifier;
    const int key = Event->key();
    if (press && mods == Qt::ControlModifier && (key == Qt::Key_Up || key == Qt::Key_Down)) {
        const auto action = key == Qt::Key_Up ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd;
        // Two single steps of the scroll bar for each key press; the caret stays where it is.
        for (int n = 0; n < 2; ++n)
            rve->verticalScrollBar()->triggerAction(action);
        return true;
    }
    // Swallowed on press and release alike, so the editor does nothing with it.
    if (mods == Qt::ControlModifier && (key == Qt::Key_Tab || key == Qt::Key_Backtab))
        return true;
    if (press && mods == Qt::AltModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        const RichItem* item = rve->currentItem();
        if (item && item->kind == ItemKind::Control && item->control.className == QLatin1String("TVelmRVAnnotate")) {
            if (OpenAnnotation)
                OpenAnnotation(rve->currentItemNo());
            else
                OpenAnnotationItem(rve->currentItemNo());
            return true;
        }
        // On any other item Alt+Enter is left to the editor.
        return false;
    }
    // The only branch that wants the release, so Ctrl must still be down when the key comes up.
    // The asterisk counts only from the keypad, and that flag is read from the event because mods
    // no longer has it.
    if (!press && mods == Qt::ControlModifier &&
        (key == Qt::Key_J || (key == Qt::Key_Asterisk && (Event->modifiers() & Qt::KeypadModifier)))) {
        QMenu menu(QStringLiteral("Insert Common Phrase"), this);
        menu.setObjectName(QStringLiteral("sbmInsCommonPhrase"));
        if (dm)
            dm->sbmInsCommonPhrasePopup(&menu);
        // Qt does not show a menu without actions, so a disabled line tells the user why there is
        // nothing to choose.
        if (menu.isEmpty())
            menu.addAction(QStringLiteral("No common phrases are available yet"))->setEnabled(false);
        // The menu opens 10 pixels below the caret, converted from viewport to screen coordinates.
        const QRect caret = rve->caretRect();
        const QPoint at = rve->viewport()->mapToGlobal(QPoint(caret.left(), caret.bottom() + 10));
        // The menu lives on the stack: a hook that takes the place of exec must be done with it
        // when it returns.
        if (PopupPhraseMenu)
            PopupPhraseMenu(&menu, at);
        else
            menu.exec(at);
        return true;
    }
    // The word is corrected while the caret still stands right behind it. The function then
    // returns false, so the editor types the delimiter itself.
    if (press && dm && dm->Options.AutoCorrectWords && rve->canChange()) {
        const bool delimiter = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space ||
                               (!Event->text().isEmpty() && kWordDelimiters.contains(Event->text().front()));
        // Shift is allowed because characters such as "?" need it on many keyboards; Ctrl and Alt
        // mark commands, not typing.
        if (delimiter && !(mods & (Qt::ControlModifier | Qt::AltModifier)))
            autoCorrectBeforeCaret(*rve, DmSpelling(*dm).rvSpell());
    }
    return false;
}

// Draws dotted lines at both margins and a solid one at the right edge. In a viewport 800 wide
// with margins 20 and 30, unscrolled, width is 750: the dotted lines stand at 20 and 770, the
// solid one at 799. Scrolled right by 100, all three move 100 to the left.
void TBaseRichEditForm::paintHelperMargins(QPainter& Painter, const QRect& Area)
{
    if (!dm || !dm->Options.ShowHelperNoteMargins)
        return;
    const DocumentFields& fields = rve->document().fields;
    const int left = fields.leftMargin - rve->horizontalScrollBar()->value();
    const int width = rve->viewport()->width() - fields.leftMargin - fields.rightMargin;
    // At least the viewport's height, so the lines reach the bottom however small the repainted
    // area is.
    const int height = Area.height() + rve->viewport()->height();
    QPen dotted(QColor(128, 128, 128), 1, Qt::DotLine);
    Painter.setPen(dotted);
    Painter.drawLine(left, 0, left, height);
    Painter.drawLine(left + width, 0, left + width, height);
    Painter.setPen(QPen(Qt::black, 1));
    Painter.drawLine(left + width + fields.rightMargin - 1, 0, left + width + fields.rightMargin - 1, height);
}

// Everything the hooks need is copied into them and none holds the form, so an export keeps the
// JPEG choice and background it started with.
HtmlHooks TBaseRichEditForm::ExportHtmlHooks(const QString& Folder) const
{
    HtmlHooks hooks;
    const QString generator = QStringLiteral("Velm ") + ProgramName;
    hooks.extraHead = [generator] {
        return QStringLiteral("<meta name=\"GENERATOR\" content=\"") + escapeHtml(generator) + QStringLiteral("\">\n");
    };
    hooks.hyperlinkTarget = [](const RichItem& Item) { return MailtoTarget(LinkTargetOf(Item)); };
    hooks.imageList = [](const QString& List, int Index) { return EditorListImage(List, Index); };
    const bool asJpeg = ExportImagesAsJpeg;
    const TColor background = rve->document().fields.backColor;
    // Shared, not copied: std::function may copy the hook, and all copies must go on with the same
    // numbering.
    auto counter = std::make_shared<int>(0);
    hooks.picture = [Folder, asJpeg, background, counter](const HtmlPicture& Shot) -> QString {
        // A shot without an item is treated as a default-built one, which spares the code below a
        // null test.
        static const RichItem unnamed;
        const RichItem& item = Shot.item ? *Shot.item : unnamed;
        const QColor back = ToQColor(background == clNone ? clWindow : background);
        // JPEG has no transparency, so the image is painted over the page's background first. A
        // picture that could not be decoded becomes a plain 16 by 16 square. Returns the file
        // name, or an empty string when writing failed.
        auto writeJpeg = [&](const QImage& Image, const QString& Name) -> QString {
            QImage flat(Image.size().isEmpty() ? QSize(16, 16) : Image.size(), QImage::Format_RGB888);
            flat.fill(back);
            QPainter painter(&flat);
            painter.drawImage(0, 0, Image);
            // Painting must end before the image under the painter is saved.
            painter.end();
            return savePicture(flat, "JPEG", QDir(Folder).filePath(Name)) ? Name : QString();
        };
        if (item.kind == ItemKind::Bullet || item.kind == ItemKind::Hotspot) {
            const QImage image = decodePicture(Shot.picture);
            // Bullets are named after their image index, so index 3 gives bullet_3.png or, as
            // JPEG, bullet_3.jpg.
            const QString name = QStringLiteral("bullet_%1").arg(item.imageIndex);
            if (asJpeg)
                return writeJpeg(image, name + QStringLiteral(".jpg"));
            return savePicture(image, "PNG", QDir(Folder).filePath(name + QStringLiteral(".png")))
                       ? name + QStringLiteral(".png")
                       : QString();
        }
        const QString own = cleanPictureFileName(item.name);
        if (!item.name.isEmpty() && !own.isEmpty()) {
            // Recoding changes the extension too: "photo.png" is written as "photo.jpg".
            if (asJpeg)
                return writeJpeg(decodePicture(item.picture), fileNameWithSuffix(own, QStringLiteral(".jpg")));
            // A picture named by a web address keeps that address as its reference, and no file is
            // written.
            if (item.name.contains(QLatin1String("://")))
                return item.name;
            // Without recoding the stored bytes are written unchanged, with no loss of quality.
            return saveFileAtomically(QDir(Folder).filePath(own), item.picture.data) ? own : QString();
        }
        // A picture without a name of its own is numbered.
        const QString suffix = Shot.picture.format == QLatin1String("jpeg") ? QStringLiteral("jpg") : Shot.picture.format;
        QString name;
        // Numbers whose file already exists in the folder are passed over, so with img1.png
        // present the first picture becomes img2.png. The counter moves on with every try and does
        // not return to a number.
        do
            name = QStringLiteral("img%1.%2").arg(++*counter).arg(asJpeg ? QStringLiteral("jpg") : suffix);
        while (QFile::exists(QDir(Folder).filePath(name)));
        if (asJpeg)
            return writeJpeg(decodePicture(Shot.picture), name);
        return saveFileAtomically(QDir(Folder).filePath(name), Shot.picture.data) ? name : QString();
    };
    return hooks;
}
