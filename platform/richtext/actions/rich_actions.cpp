// The standard rich-text actions (see rich_actions.h).
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/actions/paste_as_dialog.h"

#include "platform/richtext/edit/rich_edit.h"
#include "base/codepage/codepage.h"
#include "foundation/filesaving/file_saving.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/formats/rich_formats.h"
#include "platform/richtext/html/rich_html.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/xml/rich_xml.h"

#include "platform/richtext/view/rich_painting.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QTimer>

#include <memory>

// The timer is a child of this object and this object a child of the window, so Qt deletes them
// together. The order in the body matters: build() has to fill entries_ before anything refreshes
// the states.
RichEditActions::RichEditActions(QWidget* window) : QObject(window), window_(window), timer_(new QTimer(this))
{
    build();
    // Focus changes of the whole application arrive here; focusMoved() picks out the ones that
    // concern this window.
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) { focusMoved(now); });
    connect(timer_, &QTimer::timeout, this, &RichEditActions::updateActions);
    // The states depend on things like caret, selection and undo, so they are polled here four
    // times a second (every 250 ms).
    timer_->start(250);
    // An editor may hold the focus already, and no signal would tell of it. The refresh that
    // follows covers the case that none was found, where everything has to be disabled.
    focusMoved(QApplication::focusWidget());
    updateActions();
}

RichEditActions::~RichEditActions() = default;

// Null for an unknown name. The action stays owned by this object, its parent.
QAction* RichEditActions::action(const QString& name) const
{
    const auto entry = entries_.find(name);
    return entry == entries_.end() ? nullptr : entry->second.action;
}

// Gives the names in the order of their add() calls, an order that entries_ itself does not keep.
QStringList RichEditActions::names() const
{
    return order_;
}

// Null is allowed: the refresh then disables every action.
void RichEditActions::setTarget(RichEdit* edit)
{
    target_ = edit;
    updateActions();
}

// Climbs from the focused widget to the nearest RichEdit around it and makes that the target if it
// belongs to this window. Focus on a toolbar button, or on nothing, leaves the former target in
// place, so a command clicked there still reaches the editor the user was working in.
void RichEditActions::focusMoved(QWidget* now)
{
    for (QWidget* w = now; w != nullptr; w = w->parentWidget()) {
        if (auto* edit = dynamic_cast<RichEdit*>(w)) {
            if (window_ == edit || window_->isAncestorOf(edit))
                setTarget(edit);
            // The nearest editor settles the matter even when it lies in another window; the climb
            // does not go on past it.
            return;
        }
    }
}

// An action without an enabled check is usable whenever there is a target. Setting the mark here
// does not run the command, since QAction::setChecked() emits toggled but not triggered.
void RichEditActions::updateActions()
{
    RichEdit* edit = target_;
    for (auto& [name, entry] : entries_) {
        const bool enabled = edit != nullptr && (!entry.enabled || entry.enabled(*edit));
        entry.action->setEnabled(enabled);
        if (entry.checked)
            entry.action->setChecked(edit != nullptr && entry.checked(*edit));
    }
}

// Runs a command by name for callers that want to know the outcome. The tests have an order: a
// command that is both disabled and in need of a dialog reports Disabled, not NeedsDialog.
RichEditActions::Result RichEditActions::trigger(const QString& name)
{
    const auto entry = entries_.find(name);
    if (entry == entries_.end())
        return Result::Unknown;
    // The states of the last timer tick may be 250 ms old, so they are renewed before being relied
    // on. An enabled action also means that there is a target, which the run functions use without
    // testing it.
    updateActions();
    if (!entry->second.action->isEnabled())
        return Result::Disabled;
    if (entry->second.needsDialog && !dialogs_)
        return Result::NeedsDialog;
    entry->second.run();
    // Shows the effect of the command at once instead of at the next timer tick.
    updateActions();
    return Result::Done;
}

// Creates one action with its entry. An empty enabled check means usable with any target, an empty
// checked function means not checkable. Names must be unique: a second add() under the same name
// would replace the entry but list the name twice in order_.
void RichEditActions::add(const QString& name, const QString& caption, std::function<void()> run,
                          std::function<bool(RichEdit&)> enabled, std::function<bool(RichEdit&)> checked,
                          bool needsDialog)
{
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    // Has to come before the move below, which leaves the function object in an unspecified state.
    action->setCheckable(static_cast<bool>(checked));
    Entry entry{action, needsDialog, std::move(run), std::move(enabled), std::move(checked)};
    // The entry is looked up by name at the time of the click, as it is put into entries_ only
    // further down. Unlike trigger() this path reports nothing: without a target, or without
    // dialogs for a command that needs one, the click has no effect.
    connect(action, &QAction::triggered, this, [this, name] {
        const auto found = entries_.find(name);
        if (found != entries_.end() && target_ && (!found->second.needsDialog || dialogs_))
            found->second.run();
        // Qt flips the mark of a checkable action on a click by itself. This sets it back to what
        // the document really shows, also when the command did not run.
        updateActions();
    });
    entries_[name] = std::move(entry);
    order_ << name;
}

// The path by which the list, table, link and item commands reach the document. False without a
// target, otherwise the answer of applyOperation().
bool RichEditActions::operation(
    const std::function<std::optional<EditSelection>(DocumentEditor&, const EditSelection&)>& run)
{
    return target_ && target_->applyOperation(run);
}

// Needs a target. The run and state functions may call it, because they are called only when there
// is one.
const TextStyle& RichEditActions::caretTextStyle() const
{
    return target_->document().style.textStyle(target_->selectionTextStyle());
}

// Needs a target, like caretTextStyle().
const ParaStyle& RichEditActions::caretParaStyle() const
{
    return target_->document().style.paraStyle(target_->currentParaStyle());
}

// Judges the list at the caret by its first level alone: 0 for bullets, 1 for every other kind, -1
// for no list.
int RichEditActions::caretListKind() const
{
    const int listNo = currentListNo(target_->document(), target_->editSelection());
    const std::vector<ListStyle>& lists = target_->document().style.listStyles;
    // A number outside the style table and a list without levels both count as no list, so front()
    // below has an element to return.
    if (listNo < 0 || listNo >= static_cast<int>(lists.size()) || lists[static_cast<size_t>(listNo)].levels.empty())
        return -1;
    return lists[static_cast<size_t>(listNo)].levels.front().kind == ListKind::Bullet ? 0 : 1;
}

// False without a target. The choice is captured by value, so the change does not depend on the
// caller's object.
bool RichEditActions::applyFont(const FontChoice& values)
{
    return target_ && target_->applyTextChange([values](TextStyle& style) { values.applyTo(style); });
}

bool RichEditActions::applyTextColor(TColor color)
{
    return target_ && target_->applyTextChange(setTextColor(color));
}

bool RichEditActions::applyTextBackColor(TColor color)
{
    return target_ && target_->applyTextChange(setTextBackColor(color));
}

namespace {

// Tells whether the top-level paragraph at the caret begins with a page break. The flag is read
// from the paragraph's first item, so a caret further on has to be traced back to it.
bool hasPageBreak(const RichEdit& edit)
{
    const RichItems& top = edit.document().items;
    const EditPlace& caret = edit.caret();
    // A caret inside a nested level, such as a table cell, is taken to stand at the start of the
    // top-level item that contains it.
    const int pos = caret.path.empty() ? caret.pos : positionOf(top, caret.path.front().item, 0);
    if (top.isEmpty())
        return false;
    int index = itemAtPosition(top, pos).item;
    // With items 0, 1 and 2, of which only item 0 opens a paragraph, a caret in item 2 goes back
    // over 1 to 0. Item 0 ends the walk even when it is not marked as a new paragraph.
    while (index > 0 && !top[index].newParagraph)
        --index;
    return top[index].pageBreak;
}

}  // namespace

// Registers the commands in the order names() gives them. The functions capture this object and
// not an editor, so they act on the target that is current when they run.
void RichEditActions::build()
{
    using Check = std::function<bool(RichEdit&)>;
    const Check writable = [](RichEdit& e) { return e.canChange(); };
    const Check selected = [](RichEdit& e) { return e.hasSelection(); };

    // ---- editing ----
    add(QStringLiteral("Cut"), tr("Cu&t"), [this] { target_->cut(); },
        [](RichEdit& e) { return e.canChange() && e.hasSelection(); });
    add(QStringLiteral("Copy"), tr("&Copy"), [this] { target_->copy(); }, selected);
    add(QStringLiteral("Paste"), tr("&Paste"), [this] { target_->paste(); }, writable);
    add(QStringLiteral("PasteSpecial"), tr("Paste &Special..."), [this] {
        // A pasteAs handler takes over the whole command. The command is still marked as needing a
        // dialog, so the handler is not reached while dialogs are off.
        if (pasteAs) {
            pasteAs(*target_);
            return;
        }
        std::optional<PasteKind> kind;
        {
            PasteAsDialog dialog(QApplication::clipboard()->mimeData(), target_->clipboardHooks, settings, target_);
            if (dialog.exec() != QDialog::Accepted)
                return;
            kind = dialog.chosenKind();
            // The JPEG options must be on the target before the paste below, because pasteAs() is
            // given the kind only.
            target_->pasteJpegQuality = dialog.jpegQuality();
            target_->pasteJpegProgressive = dialog.jpegProgressive();
        }  // the dialog's settings written
        // Accepting the dialog without a current row pastes nothing.
        if (kind)
            target_->pasteAs(*kind);
    }, writable, {}, true);
    // Has no enabled check, so it also works in a document that cannot be changed.
    add(QStringLiteral("SelectAll"), tr("Select &All"), [this] { target_->selectAll(); });
    add(QStringLiteral("Undo"), tr("&Undo"), [this] { target_->undo(); },
        [](RichEdit& e) { return e.canChange() && e.canUndo(); });
    add(QStringLiteral("Redo"), tr("&Redo"), [this] { target_->redo(); },
        [](RichEdit& e) { return e.canChange() && e.canRedo(); });

    // ---- character ----
    const auto fontDialog = [this] {
        // Starts from the style at the caret. Fonts and FontEx share this one function.
        FontDialog dialog(caretTextStyle(), target_);
        if (dialog.exec() == QDialog::Accepted)
            applyFont(dialog.choice());
    };
    add(QStringLiteral("Fonts"), tr("&Font..."), fontDialog, writable, {}, true);
    add(QStringLiteral("FontEx"), tr("&Font..."), fontDialog, writable, {}, true);
    // This table and the captions below are paired by index, so an addition has to go into both at
    // the same place and into the loop's count of 6.
    const std::pair<const char*, FontFlag> flags[] = {
        {"FontBold", FontFlag::Bold},           {"FontItalic", FontFlag::Italic},
        {"FontUnderline", FontFlag::Underline}, {"FontStrikeout", FontFlag::StrikeOut},
        {"FontOverline", FontFlag::Overline},   {"FontAllCaps", FontFlag::AllCaps}};
    const char* flagCaptions[] = {"&Bold", "&Italic", "&Underline", "&Strikeout", "&Overline", "&All Capitals"};
    for (int i = 0; i < 6; ++i) {
        // Copied into the lambdas by value, since the loop is long over when an action runs. The
        // mark follows caretTextStyle() alone and does not look at the other styles of a mixed
        // selection.
        const FontFlag flag = flags[i].second;
        add(QLatin1String(flags[i].first), tr(flagCaptions[i]), [this, flag] { target_->toggleFontFlag(flag); },
            writable, [this, flag](RichEdit&) { return fontFlag(caretTextStyle(), flag); });
    }
    add(QStringLiteral("FontGrow"), tr("&Grow Font"), [this] { target_->applyTextChange(growFont(false)); }, writable);
    add(QStringLiteral("FontShrink"), tr("S&hrink Font"), [this] { target_->applyTextChange(shrinkFont(false)); },
        writable);
    add(QStringLiteral("FontGrowOnePoint"), tr("Grow Font by One Point"),
        [this] { target_->applyTextChange(growFont(true)); }, writable);
    add(QStringLiteral("FontShrinkOnePoint"), tr("Shrink Font by One Point"),
        [this] { target_->applyTextChange(shrinkFont(true)); }, writable);
    add(QStringLiteral("FontColor"), tr("Text &Colour..."), [this] {
        // The chosen colour is kept and offered first the next time. A cancelled dialog changes
        // neither the text nor the kept colour.
        if (const std::optional<TColor> chosen = ColorChoiceDialog::ask(target_, textColor, false)) {
            textColor = *chosen;
            applyTextColor(textColor);
        }
    }, writable, {}, true);
    add(QStringLiteral("FontBackColor"), tr("Text Bac&kground Colour..."), [this] {
        if (const std::optional<TColor> chosen = ColorChoiceDialog::ask(target_, textBackColor, true)) {
            textBackColor = *chosen;
            applyTextBackColor(textBackColor);
        }
    }, writable, {}, true);
    add(QStringLiteral("CharCase"), tr("Change &Case"), [this] {
        operation([](DocumentEditor& e, const EditSelection& s) { return changeCase(e, s, CaseChange::Cycle); });
    }, [](RichEdit& e) { return e.canChange() && e.hasSelection(); });

    // ---- paragraph ----
    const auto para = [this](ParaChange change) { return [this, change] { target_->applyParaChange(change); }; };
    add(QStringLiteral("Paragraph"), tr("&Paragraph..."), [this] {
        ParagraphDialog dialog(caretParaStyle(), target_);
        if (dialog.exec() == QDialog::Accepted) {
            ParaStyle chosen = dialog.style();
            // Each paragraph style takes all its values from the dialog except the name, which is
            // put back. Without this the name from the caret's paragraph would spread over the
            // selection.
            target_->applyParaChange([chosen](ParaStyle& style) {
                const QString name = style.name;
                style = chosen;
                style.name = name;
            });
        }
    }, writable, {}, true);
    // The change handed to para() is built once, at registration, which suits fixed amounts like
    // these. The decrease is the same change with a negative step.
    add(QStringLiteral("IndentInc"), tr("&Increase Indent"), para(changeLeftIndent(kIndentStep)), writable);
    add(QStringLiteral("IndentDec"), tr("&Decrease Indent"), para(changeLeftIndent(-kIndentStep)), writable);
    // Paired by index with the captions below, so both have to keep the same order.
    const std::pair<const char*, ParaAlignment> aligns[] = {{"AlignLeft", ParaAlignment::Left},
                                                             {"AlignRight", ParaAlignment::Right},
                                                             {"AlignCenter", ParaAlignment::Center},
                                                             {"AlignJustify", ParaAlignment::Justify}};
    const char* alignCaptions[] = {"Align &Left", "Align &Right", "&Centre", "&Justify"};
    for (int i = 0; i < 4; ++i) {
        const ParaAlignment alignment = aligns[i].second;
        add(QLatin1String(aligns[i].first), tr(alignCaptions[i]), para(setAlignment(alignment)), writable,
            [this, alignment](RichEdit&) { return caretParaStyle().alignment == alignment; });
    }
    // Gives LineSpacing100, LineSpacing150 and LineSpacing200. The mark needs an exact match: a
    // paragraph at 120 marks none of the three.
    for (int percent : {100, 150, 200})
        add(QStringLiteral("LineSpacing%1").arg(percent), tr("Line Spacing %1 %").arg(percent),
            para(setLineSpacing(percent)), writable,
            [this, percent](RichEdit&) { return caretParaStyle().lineSpacing == percent; });
    add(QStringLiteral("ParaColor"), tr("Paragraph Back&ground..."), [this] {
        if (const std::optional<TColor> chosen = ColorChoiceDialog::ask(target_, paraColor, true)) {
            paraColor = *chosen;
            target_->applyParaChange(setParaColor(paraColor));
        }
    }, writable, {}, true);
    // The new value is the opposite of the caret paragraph's at the moment of the command, so the
    // ready-made changes of para() cannot serve here. In a selection every paragraph gets that one
    // value instead of being flipped by itself. The mark is the reverse of noWrap: set while lines
    // wrap.
    add(QStringLiteral("WordWrap"), tr("&Word Wrap"), [this] { target_->applyParaChange(setNoWrap(!caretParaStyle().noWrap)); },
        writable, [this](RichEdit&) { return !caretParaStyle().noWrap; });
    // Sets the direction instead of toggling it. This command and the next read the same flag, so
    // with a target exactly one of the two is marked.
    add(QStringLiteral("ParaRTL"), tr("Paragraph Right to Left"), para(setRightToLeft(true)), writable,
        [this](RichEdit&) { return caretParaStyle().rightToLeft; });
    add(QStringLiteral("ParaLTR"), tr("Paragraph Left to Right"), para(setRightToLeft(false)), writable,
        [this](RichEdit&) { return !caretParaStyle().rightToLeft; });
    // The text direction is not part of the text styles: never enabled.
    add(QStringLiteral("TextRTL"), tr("Text Right to Left"), [] {}, [](RichEdit&) { return false; });
    add(QStringLiteral("TextLTR"), tr("Text Left to Right"), [] {}, [](RichEdit&) { return false; });
    add(QStringLiteral("ParaList"), tr("Bullets and &Numbering..."), [this] {
        // The dialog opens on the present state: -1 becomes None, 0 Bullet and 1 Decimal.
        const int kind = caretListKind();
        ListDialog dialog(kind < 0 ? ListDialog::None : (kind == 0 ? ListDialog::Bullet : ListDialog::Decimal), target_);
        if (dialog.exec() != QDialog::Accepted)
            return;
        const std::optional<ListStyle> list = dialog.list();
        const int level = dialog.level();
        // A dialog that returns no list asks for the removal of the present one, and the level
        // then plays no part.
        operation([&](DocumentEditor& e, const EditSelection& s) {
            return list ? applyList(e, s, *list, level) : removeList(e, s);
        });
    }, writable, {}, true);
    // The same command again turns a list off, and the other kind's command puts its own list in
    // place. In a numbered paragraph caretListKind() is 1, so ParaBullets, which compares with 0,
    // applies the bullet list, while ParaNumbering removes the numbering.
    const auto listToggle = [this](int kind) {
        return [this, kind] {
            const bool on = caretListKind() == kind;
            const ListStyle list = kind == 0 ? defaultBulletList() : defaultNumberedList();
            operation([&](DocumentEditor& e, const EditSelection& s) {
                return on ? removeList(e, s) : applyList(e, s, list);
            });
        };
    };
    add(QStringLiteral("ParaBullets"), tr("&Bullets"), listToggle(0), writable,
        [this](RichEdit&) { return caretListKind() == 0; });
    add(QStringLiteral("ParaNumbering"), tr("&Numbering"), listToggle(1), writable,
        [this](RichEdit&) { return caretListKind() == 1; });

    // ---- insertion ----
    add(QStringLiteral("InsertPageBreak"), tr("Insert Page &Break"), [this] { target_->insertPageBreak(); }, writable);
    // Enabled only where hasPageBreak() finds a break to remove.
    add(QStringLiteral("RemovePageBreak"), tr("&Remove Page Break"), [this] { target_->removePageBreak(); },
        [](RichEdit& e) { return e.canChange() && hasPageBreak(e); });
    add(QStringLiteral("InsertHLine"), tr("&Horizontal Line"), [this] { target_->insertLine(lineWidth, lineColor); },
        writable);
    add(QStringLiteral("InsertSymbol"), tr("&Symbol..."), [this] {
        SymbolDialog dialog(caretTextStyle().fontName, target_);
        // Character 0 means that no character was picked, so accepting the dialog then inserts
        // nothing.
        if (dialog.exec() == QDialog::Accepted && dialog.character() != 0)
            target_->insertSymbol(dialog.character(), dialog.fontName());
    }, writable, {}, true);
    add(QStringLiteral("InsertHyperlink"), tr("&Hyperlink..."), [this] {
        // The dialog is supplied from outside. Without it the command stays enabled but has no
        // effect.
        if (!hyperlinkDialog)
            return;
        // A new link starts with an empty target and the colours in linkColors. When there is a
        // link at the caret already, its own target and colours are offered for change instead.
        HyperlinkChoice current{QString(), linkColors};
        if (const auto link = currentHyperlink(target_->document(), target_->editSelection()))
            current = HyperlinkChoice{link->first, link->second};
        const std::optional<HyperlinkChoice> chosen = hyperlinkDialog(target_, current);
        if (!chosen)
            return;
        operation([&](DocumentEditor& e, const EditSelection& s) {
            return makeHyperlink(e, s, chosen->target, chosen->colors);
        });
    }, writable, {}, true);
    // Switches the view and not the text, so it has no writable check.
    add(QStringLiteral("ShowSpecialCharacters"), tr("Show &Special Characters"),
        [this] { target_->setShowSpecialCharacters(!target_->showsSpecialCharacters()); }, {},
        [](RichEdit& e) { return e.showsSpecialCharacters(); });
    // The order of these calls places table, search and file commands, in this order, at the end
    // of names().
    buildTableActions();
    buildSearchActions();
    buildFileActions();
}

// A chooseFile handler replaces Qt's file dialogs for opening and saving. An empty answer means
// cancelled, and the callers test for it.
QString RichEditActions::askFile(const QString& title, const QString& filter, bool save)
{
    if (chooseFile)
        return chooseFile(target_, title, filter, save);
    return save ? QFileDialog::getSaveFileName(target_, title, QString(), filter)
                : QFileDialog::getOpenFileName(target_, title, QString(), filter);
}

namespace {

// A file that cannot be opened gives empty bytes, the same as an empty file, so the callers cannot
// tell the two apart.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

// The stored form of bytes for insertion: XML by its declaration, else the
// generic loader's choice.
StoredForm storedFormOf(const QByteArray& data)
{
    // The declaration counts only at the very first byte. With a byte order mark or a space before
    // it, the data goes to genericFormOf() instead.
    if (data.startsWith("<?xml"))
        return StoredForm::Xml;
    switch (genericFormOf(data)) {
    case GenericForm::Native: return StoredForm::Native;
    case GenericForm::Rtf: return StoredForm::Rtf;
    // Text is the fallback, so data of whatever kind gets a form.
    default: return StoredForm::Text;
    }
}

}  // namespace

// Shorthand for callers that set an image prefix only; the other options keep their defaults. The
// call at the end passes an ExportOptions and so picks the overload below, not this function
// again.
bool exportDocument(const RichDocument& document, const QString& path, ExportForm form, QString* error,
                    const QString& imagePrefix)
{
    ExportOptions options;
    options.imagePrefix = imagePrefix;
    return exportDocument(document, path, form, options, error);
}

// Converts the document to bytes in memory and writes them in one step at the end. A failed HTML
// conversion returns before that step, so the file at path is not replaced. False means that the
// conversion or the write failed.
bool exportDocument(const RichDocument& document, const QString& path, ExportForm form, const ExportOptions& options,
                    QString* error)
{
    // Serves the Unicode text form. A line width of 0 or less means that lines are not wrapped.
    const auto text = [&document, &options] {
        return options.textLineWidth > 0 ? wrappedText(document.items, options.textLineWidth) : plainText(document);
    };
    QByteArray bytes;
    switch (form) {
    case ExportForm::Native: bytes = saveRichNative(document); break;
    case ExportForm::Rtf: bytes = saveRichRtf(document, options.rtfHooks); break;
    case ExportForm::Text:
        if (options.textLineWidth > 0) {
            bytes = wrappedText8Bit(document.items, options.textLineWidth);
        } else {
            // Kept in a variable because the view below points into its buffer and must not
            // outlive it.
            const QString plain = plainText(document);
            bytes = QByteArray::fromStdString(utf16ToAnsi(
                std::u16string_view(reinterpret_cast<const char16_t*>(plain.utf16()), static_cast<size_t>(plain.size()))));
        }
        break;
    case ExportForm::UnicodeText: {
        // Writes UTF-16 with the low byte first, announced by the mark FF FE. The letter A
        // (0x0041) becomes 41 00 and the euro sign (0x20AC) becomes AC 20. A character beyond
        // 0xFFFF goes out as its two surrogates, one after the other.
        bytes = QByteArray("\xFF\xFE", 2);
        for (const QChar c : text()) {
            bytes.append(static_cast<char>(c.unicode() & 0xFF));
            bytes.append(static_cast<char>(c.unicode() >> 8));
        }
        break;
    }
    case ExportForm::Html:
    case ExportForm::HtmlCss: {
        HtmlOptions html;
        html.css = form == ExportForm::HtmlCss;
        // The page's own directory: /tmp/a/page.html gives /tmp/a. The HTML hooks below are made
        // for the same folder.
        html.folder = QFileInfo(path).absolutePath();
        html.imagePrefix = options.imagePrefix;
        html.title = options.title;
        html.overwriteImages = options.overwriteImages;
        html.imageSizes = options.imageSizes;
        html.checkpointAnchors = options.checkpointAnchors;
        html.noLinkedImageBorders = options.noLinkedImageBorders;
        HtmlResult result = writeHtml(document, html, options.htmlHooks ? options.htmlHooks(html.folder) : HtmlHooks{});
        // The message is handed on only when the caller passed a place for it; the return value
        // tells of the failure either way.
        if (!result.ok) {
            if (error != nullptr)
                *error = result.error;
            return false;
        }
        bytes = result.html;
        break;
    }
    }
    return saveFileAtomically(path, bytes, error);
}

void RichEditActions::buildFileActions()
{
    const std::function<bool(RichEdit&)> writable = [](RichEdit& e) { return e.canChange(); };
    const QString documents = tr("Documents (*.ztn *.rtf *.txt *.xml);;All files (*)");
    add(QStringLiteral("New"), tr("&New"), [this] {
        // Resets the items and the document fields but leaves the styles, so the new document goes
        // on with those of the old one. The document is changed directly here, so the editor has
        // to be told by documentLoaded() afterwards.
        RichDocument& doc = target_->document();
        doc.items.clear();
        doc.fields = DocumentFields();
        target_->documentLoaded();
        if (target_->onChange)
            target_->onChange();
    }, writable);
    add(QStringLiteral("Open"), tr("&Open..."), [this, documents] {
        const QString path = askFile(tr("Open"), documents, false);
        if (path.isEmpty())
            return;
        const QByteArray data = readAll(path);
        RichDocument loaded;
        // Loads into a separate document that begins with the present styles. If the load fails,
        // the open document has not been touched.
        loaded.style = target_->document().style;
        const bool read = data.startsWith("<?xml") ? loadRichXml(data, loaded)
                                                    : loadRichGeneric(data, loaded, TextLoadMode::Detect);
        if (!read)
            return;
        target_->document() = std::move(loaded);
        target_->documentLoaded();
    }, writable, {}, true);
    add(QStringLiteral("InsertFile"), tr("Insert a &File..."), [this, documents] {
        const QString path = askFile(tr("Insert a File"), documents, false);
        if (path.isEmpty())
            return;
        const QByteArray data = readAll(path);
        // The form is judged from the bytes, not from the file's extension.
        target_->insertStored(data, storedFormOf(data));
    }, writable, {}, true);
    add(QStringLiteral("InsertPicture"), tr("Insert a &Picture..."), [this] {
        const QString path = askFile(tr("Insert a Picture"), pictureFilter, false);
        if (path.isEmpty())
            return;
        const QByteArray data = readAll(path);
        // The bytes decide the format, so a picture with a wrong extension is still accepted. A
        // file that could not be read, or whose format is not recognised, inserts nothing.
        const QString format = sniffPictureFormat(data);
        if (data.isEmpty() || format.isEmpty())
            return;
        target_->insertPicture(Picture{format, data}, 0, 0, VerticalAlign::Baseline, path);
    }, writable, {}, true);
    add(QStringLiteral("Export"), tr("&Export..."), [this] {
        std::optional<std::pair<QString, ExportForm>> chosen;
        // A chooseExport handler settles path and form by itself. When neither way yields a
        // choice, the optional stays empty and nothing is exported.
        if (chooseExport) {
            chosen = chooseExport(target_, exportTitle);
        } else {
            // The position in this list is turned into an ExportForm by a cast below, so the order
            // has to follow that enumeration: the rich text filter at index 1 becomes the form
            // numbered 1.
            const QStringList filters{tr("Documents (*.ztn)"), tr("Rich text (*.rtf)"), tr("Text (*.txt)"),
                                      tr("Unicode text (*.txt)"), tr("Web page (*.html)"), tr("Web page with CSS (*.html)")};
            QString filter = filters.front();
            const QString path = QFileDialog::getSaveFileName(target_, exportTitle, QString(),
                                                              filters.join(QStringLiteral(";;")), &filter);
            // A filter that is not in the list gives index -1, which is raised to 0 and so selects
            // the form numbered 0.
            if (!path.isEmpty())
                chosen = std::make_pair(path, static_cast<ExportForm>(std::max<qsizetype>(0, filters.indexOf(filter))));
        }
        if (chosen) {
            ExportOptions options;
            options.imagePrefix = exportImagePrefix;
            options.htmlHooks = htmlHooks;
            options.rtfHooks = rtfHooks;
            exportDocument(target_->document(), chosen->first, chosen->second, options);
        }
    }, {}, {}, true);
    add(QStringLiteral("Background"), tr("Margins and Background..."), [this] {
        // The picture is chosen through askFile(), so a chooseFile handler is honoured inside this
        // dialog too.
        BackgroundDialog dialog(target_->document().fields, target_,
                                [this] { return askFile(tr("Background Picture"), pictureFilter, false); });
        if (dialog.exec() == QDialog::Accepted)
            target_->setDocumentFields(dialog.fields());
    }, writable, {}, true);
    add(QStringLiteral("ItemProperties"), tr("Properties of Current Item..."), [this] {
        const RichItem* item = target_->currentItem();
        const auto bounds = target_->selectionBounds();
        // A selection of exactly one position takes precedence over the current item. With bounds
        // 4 and 5 the item is looked up at position 5, on the level of the caret, which may be
        // inside a table cell.
        if (bounds && bounds->second.pos - bounds->first.pos == 1) {
            const RichItems& level = target_->caretLevel();
            item = &level[itemAtPosition(level, bounds->first.pos + 1).item];
        }
        // Within a table, an item that has no properties dialog of its own gives way to the
        // table's dialog. Going through trigger() applies the checks of that command as well.
        if (tableTarget(target_->document(), target_->editSelection())
            && (item == nullptr || !ItemPropertiesDialog::handles(*item))) {
            trigger(QStringLiteral("TableProperties"));
            return;
        }
        if (item == nullptr || !ItemPropertiesDialog::handles(*item))
            return;
        ItemPropertiesDialog dialog(*item, target_);
        if (dialog.exec() != QDialog::Accepted)
            return;
        operation([&](DocumentEditor& e, const EditSelection& s) {
            return changeCurrentItem(e, s, [&](RichItem& changed) { return dialog.applyTo(changed); });
        });
    }, [](RichEdit& e) {
        // A selection alone is enough to enable the command, whatever it holds. That is why the
        // run function tests once more whether there is an item it can show.
        const RichItem* item = e.currentItem();
        return e.canChange()
            && ((item != nullptr && ItemPropertiesDialog::handles(*item))
                || static_cast<bool>(tableTarget(e.document(), e.editSelection())) || e.hasSelection());
    }, {}, true);
    add(QStringLiteral("Color"), tr("Background &Colour..."), [this] {
        // Works on a copy of all fields and sets them back as a whole, so the fields other than
        // the background colour keep their values.
        DocumentFields fields = target_->document().fields;
        if (const std::optional<TColor> chosen = ColorChoiceDialog::ask(target_, fields.backColor, false)) {
            fields.backColor = *chosen;
            target_->setDocumentFields(fields);
        }
    }, writable, {}, true);
    add(QStringLiteral("FillColor"), tr("&Fill Colour..."), [this] {
        const std::optional<TColor> chosen = ColorChoiceDialog::ask(target_, clNone, true);
        if (!chosen)
            return;
        const TColor color = *chosen;
        // Outside a table the colour goes to the paragraphs, inside one to the table or its cells.
        const TableTarget table = tableTarget(target_->document(), target_->editSelection());
        if (!table) {
            target_->applyParaChange(setParaColor(color));
            return;
        }
        operation([color](DocumentEditor& e, const EditSelection& s) {
            return changeTable(e, s, [color](RichTable& t, const std::vector<std::pair<int, int>>& cells) {
                // Without target cells the table itself is coloured, otherwise each of the cells
                // and not the table. The back style is set to ColorOnly along with the colour in
                // both cases.
                if (cells.empty()) {
                    t.color = color;
                    t.backStyle = TableBackStyle::ColorOnly;
                }
                for (const auto& [r, c] : cells) {
                    t.cell(r, c).color = color;
                    t.cell(r, c).backStyle = TableBackStyle::ColorOnly;
                }
                return true;
            });
        });
    }, writable, {}, true);
    // The handlers are named by member pointer and not copied, so one that is set after this
    // object was built still counts. Check and run both look at the member at the time of the
    // call, and an unset handler keeps its command disabled.
    const std::pair<const char*, std::function<void(RichEdit&)> RichEditActions::*> hooks[] = {
        {"PrintPreview", &RichEditActions::printPreview},
        {"Print", &RichEditActions::print},
        {"QuickPrint", &RichEditActions::quickPrint},
        {"PageSetup", &RichEditActions::pageSetup}};
    const char* captions[] = {"Print Pre&view...", "&Print...", "&Quick Print", "Page Set&up..."};
    for (int i = 0; i < 4; ++i) {
        const auto hook = hooks[i].second;
        add(QLatin1String(hooks[i].first), tr(captions[i]), [this, hook] {
            if (this->*hook)
                (this->*hook)(*target_);
        }, [this, hook](RichEdit&) { return static_cast<bool>(this->*hook); });
    }
}

// Text and options are remembered even when the search finds nothing, for FindNext and for the
// next dialog. No target or an empty text gives false.
bool RichEditActions::findFromDialog(const QString& text, const SearchOptions& options)
{
    searchText_ = text;
    searchOptions_ = options;
    return target_ && !text.isEmpty() && target_->find(text, options);
}

// Remembers the search like findFromDialog(). The count is also left in lastReplaced, as 0 when
// there is no target or no text.
int RichEditActions::replaceAllFromDialog(const QString& text, const QString& replacement,
                                          const SearchOptions& options)
{
    searchText_ = text;
    searchOptions_ = options;
    lastReplaced = target_ && !text.isEmpty() ? target_->replaceAll(text, replacement, options) : 0;
    return lastReplaced;
}

// One function for Find and Replace. The callbacks hold the local dialog by reference, which works
// because they are used while exec() runs and the dialog lives until this function ends.
void RichEditActions::runFindDialog(bool replace)
{
    FindDialog dialog(replace, searchText_, searchOptions_, target_);
    auto remember = [&] {
        searchText_ = dialog.text();
        searchOptions_ = dialog.options();
    };
    dialog.onFindNext = [&] {
        // An empty text starts no search and leaves the status line as it was.
        if (!dialog.text().isEmpty())
            dialog.setStatus(findFromDialog(dialog.text(), dialog.options()) ? QString() : tr("Not found"));
        remember();
    };
    dialog.onReplace = [&] {
        // Has to come first, since the lines below read searchText_ and searchOptions_ and not the
        // dialog.
        remember();
        if (!target_ || searchText_.isEmpty())
            return;
        // Replaces and then moves on to the next match. The status therefore speaks of that next
        // match, not of the replacement just made.
        target_->replace(searchText_, dialog.replacement(), searchOptions_);
        dialog.setStatus(target_->find(searchText_, searchOptions_) ? QString() : tr("Not found"));
    };
    dialog.onReplaceAll = [&] {
        remember();
        if (!target_ || searchText_.isEmpty())
            return;
        // The count takes the place of %n, so three replacements show as "3 replaced".
        dialog.setStatus(tr("%n replaced", nullptr, replaceAllFromDialog(searchText_, dialog.replacement(), searchOptions_)));
    };
    dialog.exec();
    // Keeps what was typed even when the dialog was closed without a search.
    remember();
}

void RichEditActions::buildSearchActions()
{
    add(QStringLiteral("Find"), tr("&Find..."), [this] { runFindDialog(false); }, {}, {}, true);
    add(QStringLiteral("FindNext"), tr("Find &Next"), [this] {
        // The command is not marked as needing a dialog, because with a remembered text it needs
        // none. Without one it opens the find dialog, or does nothing when dialogs are off.
        if (searchText_.isEmpty()) {
            if (dialogs_)
                runFindDialog(false);
            return;
        }
        target_->find(searchText_, searchOptions_);
    });
    add(QStringLiteral("Replace"), tr("&Replace..."), [this] { runFindDialog(true); },
        [](RichEdit& e) { return e.canChange(); }, {}, true);
}

void RichEditActions::buildTableActions()
{
    using Check = std::function<bool(RichEdit&)>;
    // Shared check of the commands that edit a table: the document can be changed and the
    // selection leads to a table.
    const Check inTable = [](RichEdit& e) {
        return e.canChange() && static_cast<bool>(tableTarget(e.document(), e.editSelection()));
    };
    // Turns an edit into a run function. The edit is copied into it, as it has to outlive this
    // method.
    const auto run = [this](std::function<std::optional<EditSelection>(DocumentEditor&, const EditSelection&)> op) {
        return [this, op] { operation(op); };
    };
    add(QStringLiteral("InsertTable"), tr("Insert &Table..."), [this] {
        TableSizeDialog dialog(tr("Insert Table"), 2, 2, target_);
        if (dialog.exec() != QDialog::Accepted)
            return;
        auto table = std::make_unique<RichTable>(dialog.rows(), dialog.cols());
        // The look of a new table comes from this object's members, with one spacing value used
        // for all four gaps. The finished table is then moved to the editor, which owns it from
        // there on.
        table->bestWidth = newTableWidth;
        table->cellPadding = newTablePadding;
        table->cellHSpacing = table->cellVSpacing = newTableSpacing;
        table->borderHSpacing = table->borderVSpacing = newTableSpacing;
        target_->insertTable(std::move(table));
    }, [](RichEdit& e) { return e.canChange(); }, {}, true);
    const std::pair<const char*, bool> inserts[] = {{"TableInsertRowsAbove", false}, {"TableInsertRowsBelow", true}};
    // The copy "below = below" is needed: before C++20 a lambda could not capture a structured
    // binding by name, and a reference would not outlive the loop. The column commands do the same
    // with right.
    for (const auto& [name, below] : inserts)
        add(QLatin1String(name), below ? tr("Insert Row &Below") : tr("Insert Row &Above"),
            run([below = below](DocumentEditor& e, const EditSelection& s) { return insertRows(e, s, below, 1); }), inTable);
    const std::pair<const char*, bool> columns[] = {{"TableInsertColLeft", false}, {"TableInsertColRight", true}};
    for (const auto& [name, right] : columns)
        add(QLatin1String(name), right ? tr("Insert Column &Right") : tr("Insert Column &Left"),
            run([right = right](DocumentEditor& e, const EditSelection& s) { return insertColumns(e, s, right, 1); }),
            inTable);
    add(QStringLiteral("TableDeleteRows"), tr("Delete R&ows"),
        run([](DocumentEditor& e, const EditSelection& s) { return deleteRows(e, s); }), inTable);
    add(QStringLiteral("TableDeleteCols"), tr("Delete Co&lumns"),
        run([](DocumentEditor& e, const EditSelection& s) { return deleteColumns(e, s); }), inTable);
    add(QStringLiteral("TableDeleteTable"), tr("Delete &Table"),
        run([](DocumentEditor& e, const EditSelection& s) { return deleteTable(e, s); }), inTable);
    add(QStringLiteral("TableMergeCells"), tr("&Merge Cells"),
        run([](DocumentEditor& e, const EditSelection& s) { return mergeCells(e, s); }), [](RichEdit& e) {
            const TableTarget t = tableTarget(e.document(), e.editSelection());
            // Merging takes at least two selected cells, and a cell that is being edited rules it
            // out.
            if (!e.canChange() || !t || t.editedCell || t.selectedCells.size() < 2)
                return false;
            return true;
        });
    add(QStringLiteral("TableSplitCells"), tr("&Split Cells..."), [this] {
        TableSizeDialog dialog(tr("Split Cells"), 1, 2, target_);
        if (dialog.exec() != QDialog::Accepted)
            return;
        const int rows = dialog.rows(), cols = dialog.cols();
        operation([&](DocumentEditor& e, const EditSelection& s) { return splitCell(e, s, rows, cols); });
    }, [](RichEdit& e) {
        const TableTarget t = tableTarget(e.document(), e.editSelection());
        // Only a single cell can be split, so the command is disabled when two or more are the
        // target.
        return e.canChange() && t && t.cells().size() == 1;
    }, {}, true);
    const std::pair<const char*, TablePart> parts[] = {{"TableSelectTable", TablePart::Table},
                                                       {"TableSelectRows", TablePart::Rows},
                                                       {"TableSelectCols", TablePart::Columns},
                                                       {"TableSelectCell", TablePart::Cell}};
    const char* partCaptions[] = {"Select &Table", "Select &Rows", "Select &Columns", "Select C&ell"};
    for (int i = 0; i < 4; ++i) {
        // Selecting changes nothing in the document, so the check asks for a table only and,
        // unlike inTable, allows documents that cannot be changed.
        const TablePart part = parts[i].second;
        add(QLatin1String(parts[i].first), tr(partCaptions[i]), [this, part] { target_->selectTablePart(part); },
            [](RichEdit& e) { return static_cast<bool>(tableTarget(e.document(), e.editSelection())); });
    }
    // The first target cell, for checked states.
    const auto firstCell = [](RichEdit& e) -> const RichCell* {
        // The first cell speaks for all of them in the marks. The result is null outside a table
        // or when the target has no cells, and the callers test for it.
        const TableTarget t = tableTarget(e.document(), e.editSelection());
        const std::vector<std::pair<int, int>> cells = t ? t.cells() : std::vector<std::pair<int, int>>{};
        return cells.empty() ? nullptr : &t.table->cell(cells.front().first, cells.front().second);
    };
    const std::pair<const char*, CellVerticalAlign> aligns[] = {{"TableCellVAlignTop", CellVerticalAlign::Top},
                                                                {"TableCellVAlignMiddle", CellVerticalAlign::Middle},
                                                                {"TableCellVAlignBottom", CellVerticalAlign::Bottom},
                                                                {"TableCellVAlignDefault", CellVerticalAlign::Default}};
    const char* alignCaptions[] = {"Align &Top", "Align &Middle", "Align &Bottom", "&Default Alignment"};
    for (int i = 0; i < 4; ++i) {
        const CellVerticalAlign align = aligns[i].second;
        add(QLatin1String(aligns[i].first), tr(alignCaptions[i]),
            run([align](DocumentEditor& e, const EditSelection& s) { return setCellVerticalAlign(e, s, align); }), inTable,
            [firstCell, align](RichEdit& e) {
                const RichCell* cell = firstCell(e);
                return cell != nullptr && cell->verticalAlign == align;
            });
    }
    const std::pair<const char*, int> sides[] = {{"TableCellLeftBorder", SideLeft},
                                                 {"TableCellRightBorder", SideRight},
                                                 {"TableCellTopBorder", SideTop},
                                                 {"TableCellBottomBorder", SideBottom}};
    const char* sideCaptions[] = {"&Left Border", "&Right Border", "&Top Border", "&Bottom Border"};
    // Expects one single side: everything other than left, right and top is answered with the
    // bottom border, so AllSides does not belong here.
    const auto shows = [](const RichCell& cell, int side) {
        return side == SideLeft ? cell.borderLeft
                                : (side == SideRight ? cell.borderRight : (side == SideTop ? cell.borderTop : cell.borderBottom));
    };
    for (int i = 0; i < 4; ++i) {
        const int side = sides[i].second;
        add(QLatin1String(sides[i].first), tr(sideCaptions[i]), [this, side, firstCell, shows] {
            const RichCell* cell = firstCell(*target_);
            // The first cell decides for all of them. If it has the border, every target cell
            // loses it, otherwise every one gets it: cells with on and off become off and off, not
            // off and on. The value is fixed before the edit begins, so changing the first cell
            // cannot influence the rest.
            const bool on = cell == nullptr || !shows(*cell, side);
            operation([&](DocumentEditor& e, const EditSelection& s) { return setCellBorders(e, s, side, on); });
        }, inTable, [firstCell, shows, side](RichEdit& e) {
            const RichCell* cell = firstCell(e);
            return cell != nullptr && shows(*cell, side);
        });
    }
    // This command and the next set a fixed state for all sides; they do not toggle and show no
    // mark.
    add(QStringLiteral("TableCellAllBorders"), tr("&All Borders"),
        run([](DocumentEditor& e, const EditSelection& s) { return setCellBorders(e, s, AllSides, true); }), inTable);
    add(QStringLiteral("TableCellNoBorders"), tr("&No Borders"),
        run([](DocumentEditor& e, const EditSelection& s) { return setCellBorders(e, s, AllSides, false); }), inTable);
    add(QStringLiteral("TableProperties"), tr("Table &Properties..."), [this] {
        const TableTarget target = tableTarget(target_->document(), target_->editSelection());
        if (!target)
            return;
        TablePropertiesDialog dialog(*target.table, target.cells(), target_);
        if (dialog.exec() != QDialog::Accepted)
            return;
        // The target found above only fills the dialog. The values are applied to the table and
        // cells that changeTable() hands in.
        operation([&](DocumentEditor& e, const EditSelection& s) {
            return changeTable(e, s, [&](RichTable& t, const std::vector<std::pair<int, int>>& cells) {
                return dialog.applyTo(t, cells);
            });
        });
    }, inTable, {}, true);
    add(QStringLiteral("TableGrid"), tr("Show &Grid Lines"), [this] {
        // The grid style is set without naming an editor and is not part of a document. The
        // widgets of this window are therefore all redrawn, not just the target, to show the new
        // style.
        SetTableGridStyle(GetTableGridStyle() == TableGridStyle::Dotted ? TableGridStyle::Clear : TableGridStyle::Dotted);
        for (QWidget* w : window_->findChildren<QWidget*>())
            w->update();
    }, {}, [](RichEdit&) { return GetTableGridStyle() == TableGridStyle::Dotted; });
}
