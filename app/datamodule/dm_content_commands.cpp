// The data module's content commands (see dm.h, "The content commands"):
// what the rich-text menu does with a selection besides copying and
// printing it, the column chooser of the item lists and the general
// clipboard commands.
#include "app/datamodule/dm.h"

#include "app/datamodule/content_commands.h"
#include "app/datamodule/link_windows.h"
#include "app/datamodule/query_searcher.h"
#include "app/sections/section_window.h"
#include "foundation/winutils/desktop_checks.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/xml/rich_xml.h"

#include <QAbstractItemModel>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QIODevice>
#include <QKeyEvent>
#include <QMenu>
#include <QMetaObject>
#include <QTreeView>

namespace {

// Carries selected rich text into mail, search and new items, runs the column chooser of the
// lists, and routes copy, cut and paste to the focused widget. The content handlers take their
// view from RichViewPopupComponent and do nothing without one. The column chooser shares one menu
// between lists, with FHeaderMenuList naming the list it currently serves, so that field must be
// set before the menu is filled or clicked. The update methods run once at creation and again
// through ActionUpdates.
constexpr int kMailSectionCode = 9;
constexpr int kPermissionResearch = 21, kPermissionResearchAll = 22;
constexpr int kPermissionEditNotes = 41;
constexpr int kResearchWordsLength = 80;

// The clipboard command for a widget of another kind: its own slot when it
// has one, else the standard key, which every editing widget and the web
// view take.
void sendClipboardCommand(QWidget* Focus, const char* Slot, QKeySequence::StandardKey Key)
{
    // invokeMethod returns false when the widget has no such slot, and that result selects the
    // keyboard route below.
    if (QMetaObject::invokeMethod(Focus, Slot))
        return;
    const QKeySequence sequence(Key);
    // A platform may bind no key to a standard command, and indexing an empty sequence would be
    // invalid.
    if (sequence.isEmpty())
        return;
    const QKeyCombination combination = sequence[0];
    QKeyEvent press(QEvent::KeyPress, combination.key(), combination.keyboardModifiers());
    QKeyEvent release(QEvent::KeyRelease, combination.key(), combination.keyboardModifiers());
    // sendEvent delivers synchronously and takes no ownership, which is why both events can live
    // on the stack.
    QApplication::sendEvent(Focus, &press);
    QApplication::sendEvent(Focus, &release);
}

}  // namespace

void Tdm::makeContentCommands()
{
    const auto make = [this](const char* Name, const char* Category, const char* Caption, const char* Hint) {
        auto* action = new QAction(QString::fromLatin1(Caption), this);
        action->setObjectName(QString::fromLatin1(Name));
        action->setProperty("category", QString::fromLatin1(Category));
        action->setToolTip(QString::fromLatin1(Hint));
        action->setStatusTip(QString::fromLatin1(Hint));
        return action;
    };
    actGenCopy = make("actGenCopy", "Edit", "Copy", "Copy to Clipboard");
    actGenCut = make("actGenCut", "Edit", "Cut", "Cut to Clipboard");
    actGenPaste = make("actGenPaste", "Edit", "Paste", "Paste from Clipboard");
    actEditCurrentNote = make("actEditCurrentNote", "Database", "Edit Current Note", "Edit Current Note");
    connect(actGenCopy, &QAction::triggered, this, [this] { actGenCopyExecute(); });
    connect(actGenCut, &QAction::triggered, this, [this] { actGenCutExecute(); });
    connect(actGenPaste, &QAction::triggered, this, [this] { actGenPasteExecute(); });
    // "Edit Current Note" has no effect when run.
    ActionUpdates.push_back([this] {
        actGenEditUpdate();
        actEditCurrentNoteUpdate();
    });
    // Sets a correct first state right away, since a new QAction starts out enabled and visible.
    actGenEditUpdate();
    actEditCurrentNoteUpdate();
}

// ---- Send to, research and new linked items.

QWidget* Tdm::ComposeMailFromContent(RichView* View, const QString& Subject, const QString& To)
{
    if (!View || !Connected() || !SignedIn() || !HasPermission(kComposeMailPermission))
        return nullptr;
    const QString sender = Options.UseLastAddress ? Options.LastFromAddress : QString();
    QWidget* window =
        openComposeWindow(sender, To, Subject.isEmpty() ? Options.DefaultSubject : Subject, nullptr, false);
    // A dynamic_cast of null gives null, so this one test also covers a window that
    // openComposeWindow could not make.
    auto* message = dynamic_cast<TMailComposeWindow*>(window);
    if (!message) {
        DynaMessOK(mkInformation, QStringLiteral("Composing mail is not available in this version of Zentavo yet."));
        return nullptr;
    }
    // The formatted body and its plain text follow the same choice: the selection if there is one,
    // else the whole document. Both must change together, or the two forms of the message would
    // differ.
    const RichDocument content = View->hasSelection() ? View->selectedDocument() : View->document();
    message->SetBodyContent(content, View->hasSelection() ? View->selectedText() : plainText(View->document()));
    ForceForegroundWindow(window);
    return window;
}

void Tdm::tbrvmComposeMailfromContentClick()
{
    if (RichView* view = RichViewPopupComponent())
        ComposeMailFromContent(view, QString(), QString());
}

void Tdm::tbrvmComposeReplyfromContentClick()
{
    // A reply needs a mail section window with a focused mail. FocusedMailHeader fills in the
    // subject and sender, and that sender becomes the recipient of the new message.
    RichView* view = RichViewPopupComponent();
    auto* mail = dynamic_cast<TSectionWindow*>(SectionWindow(kMailSectionCode));
    QString subject, sender;
    if (!view || !mail || !mail->FocusedMailHeader(subject, sender))
        return;
    ComposeMailFromContent(view, ReplySubjectFromContent(subject), sender);
}

void Tdm::tbrvmSendToMobileDeviceClick()
{
    if (RichView* view = RichViewPopupComponent())
        SendContentToMobileDevice(view, QStringLiteral("Note"));
}

void Tdm::tvrvmSendContentasNetworkNoteClick()
{
    if (RichView* view = RichViewPopupComponent())
        SendNetworkNote(view, QStringLiteral("Note"));
}

void Tdm::mnurvResearchDOClick()
{
    RichView* view = RichViewPopupComponent();
    if (!view || MailReceiving() || !Connected() || !SignedIn() ||
        !(HasPermission(kPermissionResearch) || HasPermission(kPermissionResearchAll)))
        return;
    // A selection of 200 characters is cut to its first 80; a shorter one is passed on whole. The
    // words are read before the searcher is opened.
    const QString words = view->selectedText().left(kResearchWordsLength);
    actLaunchQuerySearcherExecute();
    if (TQuerySearcher* searcher = QuerySearcherWindow()) {
        searcher->SetFullSearchWords(words);
        // The search is started here just when the searcher does not want instant results.
        if (!searcher->WantInstantResults())
            searcher->actBeginSearchExecute();
    }
}

void Tdm::NewLinkedItemFromContent(const QString& ActionName)
{
    RichView* view = RichViewPopupComponent();
    QAction* command = Action(ActionName);
    if (!view || !command)
        return;
    // The destructor empties NewItemSeedText on every way out of the method, even by an exception,
    // so the text cannot leak into an item created later by another route.
    struct TClearPending {
        QString& Text;
        ~TClearPending() { Text.clear(); }
    } clear{NewItemSeedText};
    NewItemSeedText = view->selectedText();
    // The seed text is in place only while trigger runs. A handler must read it during that call;
    // one connected through a queue would find it empty.
    command->trigger();
}

// ---- The column chooser.

void Tdm::AttachListHeaderMenu(QAbstractItemView* List)
{
    // Lists that are not a QTreeView are left without a header menu.
    auto* tree = qobject_cast<QTreeView*>(List);
    if (!tree)
        return;
    QHeaderView* header = tree->header();
    header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(header, &QWidget::customContextMenuRequested, this,
            [this, tree](const QPoint& At) { OpenListHeaderMenu(tree, At); });
}

void Tdm::OpenListHeaderMenu(QAbstractItemView* List, const QPoint& At)
{
    auto* tree = qobject_cast<QTreeView*>(List);
    if (!tree)
        return;
    // The menu is made at first use and then reused. FHeaderMenu owns it, while pmlvHeader is a
    // plain pointer to the same object and must not be deleted.
    if (!FHeaderMenu) {
        FHeaderMenu = std::make_unique<QMenu>();
        FHeaderMenu->setObjectName(QStringLiteral("pmlvHeader"));
        pmlvHeader = FHeaderMenu.get();
    }
    // Must come before pmlvHeaderPopup, which reads the list from this field and would otherwise
    // show the columns of the previous one.
    FHeaderMenuList = List;
    pmlvHeaderPopup();
    const QPoint global = tree->header()->mapToGlobal(At);
    // PopupListHeaderMenu, when set, replaces the normal popup and receives the filled menu with
    // the position in screen coordinates.
    if (PopupListHeaderMenu)
        PopupListHeaderMenu(pmlvHeader, global);
    else
        pmlvHeader->popup(global);
}

void Tdm::pmlvHeaderPopup()
{
    auto* tree = qobject_cast<QTreeView*>(FHeaderMenuList.data());
    if (!pmlvHeader || !tree || !tree->model())
        return;
    const QAbstractItemModel* model = tree->model();
    std::vector<TListHeaderColumn> columns;
    // Entries follow the model's column order, not the order on screen after the user has moved
    // columns. Entry 2 thus stands for model column 2, the numbering that pmlvHeaderClick works
    // with. Hidden columns are listed too, so that they can be brought back.
    for (int column = 0; column < model->columnCount(); ++column) {
        TListHeaderColumn entry;
        entry.Caption = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
        entry.Hint = model->headerData(column, Qt::Horizontal, Qt::ToolTipRole).toString();
        entry.Visible = !tree->isColumnHidden(column);
        columns.push_back(entry);
    }
    FillListHeaderMenu(*pmlvHeader, columns, [this](int Column) { pmlvHeaderClick(Column); });
}

void Tdm::pmlvHeaderClick(int Column)
{
    auto* tree = qobject_cast<QTreeView*>(FHeaderMenuList.data());
    // The list or its model may have changed since the menu was filled, so the index is checked
    // again: with 5 columns, 0 to 4 pass and 5 is ignored.
    if (!tree || !tree->model() || Column < 0 || Column >= tree->model()->columnCount())
        return;
    tree->setColumnHidden(Column, !tree->isColumnHidden(Column));
}

// ---- The general clipboard commands.

void Tdm::actGenCopyExecute()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    if (RichView* view = FocusedRichView(focus))
        view->copy();
    else
        sendClipboardCommand(focus, "copy", QKeySequence::Copy);
}

void Tdm::actGenCutExecute()
{
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return;
    // Cutting needs an editor. A focused rich view that is not one is left alone, and other
    // widgets get the general command.
    if (RichEdit* editor = FocusedRichEdit(focus))
        editor->cut();
    else if (!FocusedRichView(focus))
        sendClipboardCommand(focus, "cut", QKeySequence::Cut);
}

void Tdm::actGenPasteExecute()
{
    QWidget* focus = QApplication::focusWidget();
    if (!GenPasteAllowed(focus, ClipboardHasText()))
        return;
    if (RichEdit* editor = FocusedRichEdit(focus))
        editor->paste();
    else
        sendClipboardCommand(focus, "paste", QKeySequence::Paste);
}

// Copy and cut share one test, while paste also depends on whether the clipboard holds text. A
// command that is not allowed is hidden as well as disabled.
void Tdm::actGenEditUpdate()
{
    QWidget* focus = QApplication::focusWidget();
    const bool copy = GenCopyAllowed(focus);
    for (QAction* action : {actGenCopy, actGenCut}) {
        action->setEnabled(copy);
        action->setVisible(copy);
    }
    const bool paste = GenPasteAllowed(focus, ClipboardHasText());
    actGenPaste->setEnabled(paste);
    actGenPaste->setVisible(paste);
}

void Tdm::actEditCurrentNoteUpdate()
{
    // Note ID 0 counts as a current note; a negative value means there is none.
    const bool allowed = DatabaseState.CurrentNoteID >= 0 && SignedIn() && HasPermission(kPermissionEditNotes);
    actEditCurrentNote->setEnabled(allowed);
    actEditCurrentNote->setVisible(allowed);
}

// ---- The RichView XML loader and the date editors' validation.

bool Tdm::LoadRichViewXML(RichView* View, QIODevice* Stream)
{
    if (!View || !Stream)
        return false;
    if (!Stream->isOpen() && !Stream->open(QIODevice::ReadOnly))
        return false;
    // Reading starts at the beginning wherever the stream stood. A sequential device, such as a
    // socket, cannot seek and is refused here.
    if (!Stream->seek(0))
        return false;
    // Parsing goes into a local document, so a failed load leaves the view's present content
    // untouched.
    RichDocument document;
    if (!loadRichXml(Stream->readAll(), document))
        return false;
    View->document() = std::move(document);
    // The layout must be rebuilt for the new document before the repaint is requested.
    View->format();
    View->update();
    return true;
}

// Clears just the error text; the displayed value and the Error flag go back as they came.
void Tdm::dtDatePropertiesValidate(QString& DisplayValue, QString& ErrorText, bool& Error)
{
    (void)DisplayValue;
    (void)Error;
    if (!ErrorText.isEmpty())
        ErrorText.clear();
}
