/*
 * Builds the mail message window and carries it through composing, replying, reading, storing and
 * sending. The openers read a stored message and fill the window from it; commands then change the
 * fields, an editor or FMessage, and BuildAndStoreMessage joins these into bytes, stores them and
 * may start a send. FBodyFormat picks the live editor (0 rich, 1 plain) and FMode the role (0 new
 * or draft, 1 reply, 2 reading). FLoading is held while code fills the window, so that filling
 * neither marks it modified nor starts address completion. The builders run first, because the
 * other methods use their widgets.
 */
#include "sections/mail/window/mail_msg_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/dm_spelling.h"
#include "app/datamodule/tool_windows.h"
#include "app/navigator/locate.h"
#include "app/navigator/navigator_handlers.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/splitter.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/utils/web_texts.h"
#include "foundation/folders/folders.h"
#include "platform/mime/mime_message.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/spelling/spell_check.h"
#include "platform/spelling/spelling_dialogs.h"
#include "sections/mail/engine/mail_send.h"
#include "sections/mail/engine/mail_slice.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/engine/mail_templates.h"
#include "sections/mail/window/mail_body_view.h"
#include "sections/mail/window/mail_check_run.h"
#include "sections/mail/window/mails_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QBoxLayout>
#include <QCloseEvent>
#include <QDateTime>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QFormLayout>
#include <QFrame>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSplitter>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTextEdit>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeWidget>
#include <QUrl>

using namespace mail;

namespace {

// A common-phrase submenu of Parent, filled from the phrases database each
// time it opens; its phrase goes into the control that has the focus (the
// field or editor the pop-up belongs to). Transient: it goes when Parent
// closes (menus rebuilt at each showing).
QMenu* commonPhraseMenu(QMenu* Parent, const QString& Caption, bool Transient)
{
    auto* menu = new QMenu(Caption, Parent);
    menu->setObjectName(QStringLiteral("smCommonPhrase"));
    // The menu is emptied at each opening before it is filled, so phrases changed since the last
    // showing appear and none is listed twice.
    QObject::connect(menu, &QMenu::aboutToShow, menu, [menu] {
        menu->clear();
        if (dm)
            dm->sbmInsCommonPhrasePopup(menu);
        // Without a data module, or when the filler adds nothing, the menu would open empty; one
        // disabled entry stands in for the phrases.
        if (menu->isEmpty())
            menu->addAction(QStringLiteral("(No common phrases)"))->setEnabled(false);
    });
    // The submenu is a child of Parent, and Parent's clear() takes away only the entry, not the
    // QMenu object. A pop-up rebuilt at each showing would therefore gather one more hidden
    // submenu every time, unless each goes when its parent closes. The plain text editor's menu is
    // built once and passes false.
    if (Transient)
        QObject::connect(Parent, &QMenu::aboutToHide, menu, [menu] {
            // Triggered entries have run by now; the menu may still be
            // unwinding, so it goes at the next turn.
            menu->deleteLater();
        });
    Parent->addMenu(menu);
    return menu;
}

const QString kMsgSection = QStringLiteral("MailMsg");
const QString kExampleSender = QStringLiteral("yourname@example.com");
const QString kExampleRecipient = QStringLiteral("someone@example.com");
// SenderEntries puts this text between the account addresses and the recent ones, and
// popupFromMenu turns it into a menu separator. It is compared as a whole string, so both must use
// this constant.
const QString kSeparatorEntry = QStringLiteral("----------");
const QString kNoAccountText = QStringLiteral(
    "Unable to perform this operation because you need to setup at least one active mailer account with a valid "
    "SMTP Host server in Zentavo.");

// The index is the integer value of the message's MimePriority, 0 highest to 4 lowest. This table,
// kPriorityBands, PriorityActions and the action names in buildActions share that order, so a
// change to one must be made in all of them.
const char* const kPriorityCaptions[] = {"Highest Priority", "High Priority", "Normal", "Low Priority",
                                         "Lowest Priority"};
// The empty text at index 2 is what hides the yellow band for normal priority: DisplayMessage and
// SetPriority show the band only when its label has text.
const char* const kPriorityBands[] = {" This message is Highest Priority", " This message is High Priority", "",
                                      " This message is Low Priority", " This message is Lowest Priority"};

QLineEdit* rowEdit(QWidget* Parent, const char* Name)
{
    auto* edit = new QLineEdit(Parent);
    edit->setObjectName(QString::fromLatin1(Name));
    return edit;
}

QAction* makeAction(QWidget* Owner, const char* Name, const QString& Caption, const char* Shortcut = nullptr)
{
    auto* action = new QAction(Caption, Owner);
    action->setObjectName(QString::fromLatin1(Name));
    if (Shortcut)
        action->setShortcut(QKeySequence(QString::fromLatin1(Shortcut)));
    // Adding the action to the window itself keeps its shortcut working even when no menu or
    // toolbar carries it.
    Owner->addAction(action);
    return action;
}

// A file name fit to be shown in a question: its name part without the
// characters file names cannot hold.
QString shownFileName(const QString& Name)
{
    // The folder part goes first, then the forbidden characters are removed one kind at a time.
    // For example "docs/re?port.txt" gives "re?port.txt" and then "report.txt". The result is for
    // display only and need not match the attachment's real name.
    QString shown = QFileInfo(Name).fileName();
    for (const QChar c : QStringLiteral("/|\\<>?*:\""))
        shown.remove(c);
    return shown;
}

QDateTime localDateOf(const mail::TComposedMessage& Message)
{
    // A missing or unreadable Date header gives an invalid QDateTime, not an error. The callers
    // that insert a reply or forward header test isValid() on the remembered date before they use
    // it.
    qint64 seconds = 0;
    if (ParseMailDate(Message.Headers().rawValue("Date"), seconds))
        return QDateTime::fromSecsSinceEpoch(seconds).toLocalTime();
    return {};
}

int nextWindowNumber()
{
    // The counter lives as long as the program and only goes up, so the numbers 1, 2, 3 and so on
    // are not given again after a window closes, and object names stay distinct among open
    // windows.
    static int number = 0;
    return ++number;
}

}  // namespace

// The order matters here. FBodyFormat is settled before buildWindow, which picks the first page
// from it; the fonts are set after it, because the plain editor is made there. LoadSettings comes
// after the default hiding of the ruler, so a stored choice can bring it back. The window can also
// be built without a data module and then keeps the editors' own fonts.
TMailMsgForm::TMailMsgForm(QWidget* Parent) : TBaseRichEditForm(Parent, false)
{
    setObjectName(QStringLiteral("TMailMsgForm_%1").arg(nextWindowNumber()));
    setWindowTitle(QStringLiteral("Zentavo - Compose New Mail Message"));
    // Closing the window deletes it. The openers hand back a pointer they do not own, and code
    // that runs after a close must not keep using the window.
    setAttribute(Qt::WA_DeleteOnClose);
    AllowOle = AllowEmbeddedNotes = AllowFlash = AllowAnnotations = false;
    // The plain setting wins when both are on.
    FBodyFormat = dm && dm->Options.MailMessageFormat_Plain ? 1 : 0;
    EditorFormat = FBodyFormat;
    buildWindow();
    if (dm) {
        // Style 0 is the document's normal text style, changed in place before any message is
        // loaded. An empty font name falls back to Verdana and a size of 0 or less to 8 points;
        // the plain editor below has the same rule with Courier New.
        TextStyle& normal = rve->document().style.textStyles[0];
        normal.fontName = dm->Options.DefMailerMessageFontName.isEmpty() ? QStringLiteral("Verdana")
                                                                        : dm->Options.DefMailerMessageFontName;
        normal.size = dm->Options.DefMailerMessageFontSize > 0 ? dm->Options.DefMailerMessageFontSize : 8;
        normal.color = TColor(uint32_t(dm->Options.DefMailerMessageFontColor));
        QFont plain(dm->Options.DefMailerMessageFontNamePT.isEmpty() ? QStringLiteral("Courier New")
                                                                     : dm->Options.DefMailerMessageFontNamePT);
        plain.setPointSize(dm->Options.DefMailerMessageFontSizePT > 0 ? dm->Options.DefMailerMessageFontSizePT : 8);
        plaintexteditor->setFont(plain);
    }
    // This needs the Insert, Format and Table menus, which buildWindow has made by now. It also
    // makes the hidden rich editor read-only, so that only the plain one takes text.
    if (FBodyFormat == 1)
        SetPlainTextMode(true);
    // The base editor's ruler, table and insert bars stay hidden here, and
    // its tools panel starts collapsed.
    SetRulerVisible(false);
    for (const char* bar : {"tbrveTable", "tbrveInsertTools"})
        if (auto* toolbar = findChild<QToolBar*>(QString::fromLatin1(bar)))
            toolbar->hide();
    ExSplitter3->SetShrunken(true);
    resize(760, 600);
    LoadSettings();
    FillAttachmentList();
    FillHeaderList();
    updateActions();
}

TMailMsgForm::~TMailMsgForm()
{
    removeAttachmentFiles();
}

// Makes the window's shared QAction objects and ties them to their handlers. It has to run before
// buildMenus and buildPages, since those place the same objects in menus, toolbars and pop-ups;
// one call to setEnabled or setVisible then changes every place where the command shows.
void TMailMsgForm::buildActions()
{
    actNewMessage = makeAction(this, "actNewMessage", QStringLiteral("New Message"), "Ctrl+N");
    actSendNow = makeAction(this, "actSendNow", QStringLiteral("Send Message Now..."), "Ctrl+S");
    actSaveToDrafts = makeAction(this, "actSaveToDrafts", QStringLiteral("Save to Drafts"));
    actSaveToOutbox = makeAction(this, "actSaveToOutbox", QStringLiteral("Save to Outbox"), "Ctrl+O");
    actImportFrom = makeAction(this, "actImportFrom", QStringLiteral("Import..."), "Ctrl+Shift+I");
    actDeleteMessage = makeAction(this, "actDeleteMessage", QStringLiteral("Delete Message"), "Ctrl+D");
    actMoveToFolder = makeAction(this, "actMoveToFolder", QStringLiteral("Move"), "Ctrl+Shift+M");
    actMoveToSpam = makeAction(this, "actMoveToSpam", QStringLiteral("Spam"), "Ctrl+M");
    actReplyToSender = makeAction(this, "actReplyToSender", QStringLiteral("Reply"));
    actForward = makeAction(this, "actForward", QStringLiteral("Forward"));
    actPrintMessage = makeAction(this, "actPrintMessage", QStringLiteral("Print Message..."), "Ctrl+P");
    actPrintPreviewMessage = makeAction(this, "actPrintPreviewMessage", QStringLiteral("Print Preview..."),
                                        "Ctrl+Shift+P");
    actCloseWindow = makeAction(this, "actCloseWindow", QStringLiteral("Close Message Window"));
    actAddAttachment = makeAction(this, "actAddAttachment", QStringLiteral("Add a File Attachment..."));
    actRemoveAttachment = makeAction(this, "actRemoveAttachment", QStringLiteral("Remove Selected Attachment"));
    actRemoveAllAttachments = makeAction(this, "actRemoveAllAttachments", QStringLiteral("Remove All Attachments"));
    actSaveAttachment = makeAction(this, "actSaveAttachment", QStringLiteral("Save Selected Attachment..."));
    SpTBXItem86 = makeAction(this, "SpTBXItem86", QStringLiteral("Remove All Formatting"));
    tnaSpelling = makeAction(this, "tnaSpelling", QStringLiteral("Check Spelling..."), "F7");
    tnaThesaurusLookup = makeAction(this, "tnaThesaurusLookup", QStringLiteral("Lookup Word in Thesaurus..."),
                                    "Shift+F7");
    tbiShowCC = makeAction(this, "tbiShowCC", QStringLiteral("Show CC (Carbon Copy)"));
    tbiShowCC->setCheckable(true);
    tbiShowBCC = makeAction(this, "tbiShowBCC", QStringLiteral("Show BCC (Blind Carbon Copy)"));
    tbiShowBCC->setCheckable(true);
    const char* const names[] = {"actHighestPriority", "actHighPriority", "actMediumPriority", "actLowPriority",
                                 "actLowestPriority"};
    // The group lets just one priority be checked at a time. The handlers hang on triggered, which
    // a user's click sends but setChecked does not, so updateActions can set the check mark from
    // the message without calling SetPriority again.
    auto* priorities = new QActionGroup(this);
    for (int level = 0; level < 5; ++level) {
        PriorityActions[level] = makeAction(this, names[level], QString::fromLatin1(kPriorityCaptions[level]));
        PriorityActions[level]->setCheckable(true);
        priorities->addAction(PriorityActions[level]);
        connect(PriorityActions[level], &QAction::triggered, this, [this, level] { SetPriority(level); });
    }

    connect(actNewMessage, &QAction::triggered, this, [this] { actNewMessageExecute(); });
    connect(actSendNow, &QAction::triggered, this, [this] { actSendNowExecute(); });
    connect(actSaveToDrafts, &QAction::triggered, this, [this] { actSaveToDraftsExecute(); });
    connect(actSaveToOutbox, &QAction::triggered, this, [this] { actSaveToOutboxExecute(); });
    connect(actImportFrom, &QAction::triggered, this, [this] { actImportFromExecute(); });
    connect(actCloseWindow, &QAction::triggered, this, [this] { close(); });
    connect(actAddAttachment, &QAction::triggered, this, [this] { actAddAttachmentExecute(); });
    connect(actRemoveAttachment, &QAction::triggered, this, [this] { actRemoveAttachmentExecute(); });
    connect(actRemoveAllAttachments, &QAction::triggered, this, [this] { actRemoveAllAttachmentsExecute(); });
    // ConvertToPlainText only changes the format and leaves the modified mark to its caller, so it
    // is set here.
    connect(SpTBXItem86, &QAction::triggered, this, [this] {
        ConvertToPlainText();
        SetIsModified(true);
    });
    // The toggle and the panel drive each other: toggled calls SetShowCC, and SetShowCC sets the
    // check mark only when it differs. That test ends the circle, and it lets code call SetShowCC
    // directly and still keep the menu right.
    connect(tbiShowCC, &QAction::toggled, this, [this](bool On) { SetShowCC(On); });
    connect(tbiShowBCC, &QAction::toggled, this, [this](bool On) { SetShowBCC(On); });
    connect(actReplyToSender, &QAction::triggered, this, [this] { actReplyToSenderExecute(); });
    connect(tnaSpelling, &QAction::triggered, this, [this] {
        if (!dm)
            return;
        SpellChecker& checker = DmSpelling(*dm).rvSpell();
        if (FBodyFormat == 0)
            checkSpelling(checker, *rve, this);
        checkSpelling(checker, *plaintexteditor, this);
    });
    connect(tnaThesaurusLookup, &QAction::triggered, this, [this] {
        if (!dm)
            return;
        const Thesaurus& thesaurus = DmSpelling(*dm).rvThesaurus();
        if (FBodyFormat == 0)
            lookUpThesaurus(thesaurus, *rve, this);
        else
            lookUpThesaurus(thesaurus, *plaintexteditor, this);
    });
    connect(actForward, &QAction::triggered, this, [this] { actForwardExecute(); });
    connect(actDeleteMessage, &QAction::triggered, this, [this] { actDeleteMessageExecute(); });
    connect(actMoveToSpam, &QAction::triggered, this, [this] { actMoveToSpamExecute(); });
    connect(actMoveToFolder, &QAction::triggered, this, [this] { actMoveToFolderExecute(); });
    connect(actSaveAttachment, &QAction::triggered, this, [this] { actSaveAttachmentExecute(); });
    connect(actPrintMessage, &QAction::triggered, this, [this] { PrintMessage(1); });
    connect(actPrintPreviewMessage, &QAction::triggered, this, [this] { PrintMessage(0); });
}

void TMailMsgForm::buildMenus()
{
    tbMainMenu = new QMenuBar(this);
    tbMainMenu->setObjectName(QStringLiteral("tbMainMenu"));
    QMenu* file = tbMainMenu->addMenu(QStringLiteral("&File"));
    file->addAction(actNewMessage);
    // One menu serves two places, the File menu and the drop-down arrow of the toolbar button. It
    // belongs to the window, and its entries are made anew in fillSendNowMenu each time it opens,
    // so accounts added meanwhile are listed.
    SendNowMenu = new QMenu(QStringLiteral("Send Message Now..."), this);
    SendNowMenu->setObjectName(QStringLiteral("SpTBXSubmenuItem15"));
    SendNowMenu->setToolTipsVisible(true);
    connect(SendNowMenu, &QMenu::aboutToShow, this, [this] { fillSendNowMenu(); });
    file->addAction(actSendNow);
    // The text is set on the action that addMenu returns, which is the menu's own action, so the
    // File entry reads differently from the plain send command above it.
    file->addMenu(SendNowMenu)->setText(QStringLiteral("Send Message Now With"));
    file->addAction(actSaveToDrafts);
    file->addAction(actSaveToOutbox);
    file->addSeparator();
    file->addAction(actDeleteMessage);
    file->addAction(actMoveToFolder);
    file->addAction(actMoveToSpam);
    file->addAction(actReplyToSender);
    file->addAction(actForward);
    file->addSeparator();
    file->addAction(actImportFrom);
    file->addAction(actPrintMessage);
    file->addAction(actPrintPreviewMessage);
    file->addSeparator();
    file->addAction(actCloseWindow);

    QMenu* edit = tbMainMenu->addMenu(QStringLiteral("&Edit"));
    edit->addAction(QStringLiteral("Undo"), this, [this] { rve->undo(); });
    edit->addAction(QStringLiteral("Redo"), this, [this] { rve->redo(); });
    edit->addSeparator();
    edit->addAction(QStringLiteral("Cut"), this, [this] { rve->cut(); });
    edit->addAction(QStringLiteral("Copy"), this, [this] { rve->copy(); });
    edit->addAction(QStringLiteral("Paste"), this, [this] { rve->paste(); });
    edit->addSeparator();
    edit->addAction(actAddAttachment);
    edit->addAction(actRemoveAttachment);
    edit->addAction(actRemoveAllAttachments);
    edit->addAction(actSaveAttachment);
    edit->addSeparator();
    edit->addAction(tnaSpelling);
    edit->addAction(tnaThesaurusLookup);
    edit->addAction(SpTBXItem86);
    CharsetMenu = edit->addMenu(QStringLiteral("Charset Encoding"));
    CharsetMenu->setObjectName(QStringLiteral("SpTBXSubmenuItem18"));
    // The charset list is rebuilt at each opening, because the current charset and its check mark
    // can change with every loaded message.
    connect(CharsetMenu, &QMenu::aboutToShow, this, [this] { fillCharsetMenu(); });

    QMenu* view = tbMainMenu->addMenu(QStringLiteral("&View"));
    view->addAction(tbiShowCC);
    view->addAction(tbiShowBCC);

    // The base editor's commands, as its toolbars carry them.
    auto toolbarActions = [this](const char* Name) {
        auto* bar = findChild<QToolBar*>(QString::fromLatin1(Name));
        return bar ? bar->actions() : QList<QAction*>();
    };
    // These menus carry the very actions of the base editor's toolbars, found by object name, so
    // their enabled and checked states stay in step. Hiding a toolbar, as the constructor does
    // with two of them, does not take its commands away. A toolbar that is not found gives an
    // empty list and an empty menu.
    InsertMenu = tbMainMenu->addMenu(QStringLiteral("&Insert"));
    InsertMenu->addActions(toolbarActions("tbrveInsertTools"));
    FormatMenu = tbMainMenu->addMenu(QStringLiteral("F&ormat"));
    FormatMenu->addActions(toolbarActions("tbrveFontFormat"));
    FormatMenu->addSeparator();
    FormatMenu->addActions(toolbarActions("tbrveParagraph"));
    TableMenu = tbMainMenu->addMenu(QStringLiteral("&Table"));
    TableMenu->addActions(toolbarActions("tbrveTable"));
    PriorityMenu = tbMainMenu->addMenu(QStringLiteral("&Priority"));
    for (QAction* action : PriorityActions)
        PriorityMenu->addAction(action);
    QMenu* tools = tbMainMenu->addMenu(QStringLiteral("T&ools"));
    tools->addAction(QStringLiteral("Manage Mailer Accounts..."), this, [] { ShowManageMailAccounts(); });
    // QMenu::addMenu does not take ownership of a menu passed to it, so the shared tools menu of
    // the data module outlives this window.
    if (dm && dm->ToolsSubmenuItem)
        tools->addMenu(dm->ToolsSubmenuItem);

    tbMainToolbar = new QToolBar(this);
    tbMainToolbar->setObjectName(QStringLiteral("tbMainToolbar"));
    tbMainToolbar->setIconSize(QSize(24, 24));
    tbMainToolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    SendNowButton = new QToolButton(tbMainToolbar);
    SendNowButton->setObjectName(QStringLiteral("SendNowButton"));
    // With a default action the button takes its text, enabled state and click from actSendNow,
    // while the arrow part opens the account list.
    SendNowButton->setDefaultAction(actSendNow);
    SendNowButton->setMenu(SendNowMenu);
    SendNowButton->setPopupMode(QToolButton::MenuButtonPopup);
    SendNowButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbMainToolbar->addWidget(SendNowButton);
    tbMainToolbar->addAction(actSaveToDrafts);
    tbMainToolbar->addAction(actSaveToOutbox);
    tbMainToolbar->addSeparator();
    tbMainToolbar->addAction(actAddAttachment);
    auto* priority = new QToolButton(tbMainToolbar);
    priority->setObjectName(QStringLiteral("actPriority"));
    priority->setText(QStringLiteral("Priority"));
    priority->setMenu(PriorityMenu);
    priority->setPopupMode(QToolButton::InstantPopup);
    tbMainToolbar->addWidget(priority);
    tbMainToolbar->addSeparator();
    tbMainToolbar->addAction(tnaSpelling);
}

void TMailMsgForm::buildDetails(QVBoxLayout* Layout)
{
    // The priority band starts hidden and takes no room in the layout until DisplayMessage or
    // SetPriority gives its label a text.
    PanelPriority = new QWidget(this);
    PanelPriority->setObjectName(QStringLiteral("PanelPriority"));
    PanelPriority->setAutoFillBackground(true);
    QPalette yellow = PanelPriority->palette();
    yellow.setColor(QPalette::Window, QColor(255, 255, 204));
    PanelPriority->setPalette(yellow);
    auto* bandLayout = new QHBoxLayout(PanelPriority);
    bandLayout->setContentsMargins(8, 2, 8, 2);
    Label9 = new QLabel(PanelPriority);
    Label9->setObjectName(QStringLiteral("Label9"));
    bandLayout->addWidget(Label9);
    PanelPriority->hide();
    Layout->addWidget(PanelPriority);

    auto* details = new QWidget(this);
    details->setObjectName(QStringLiteral("PanelMsgDetails"));
    auto* rows = new QFormLayout(details);
    rows->setContentsMargins(8, 4, 8, 4);
    // Puts a field and its "..." button side by side and hands the new button back through the
    // reference argument, so the members velmButton1 and velmButton2 are set by this call. They
    // must not be used before the rows below are added.
    auto withButton = [details](QWidget* Field, QToolButton*& Button, const char* Name, const QString& Hint) {
        auto* row = new QWidget(details);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(Field, 1);
        Button = new QToolButton(row);
        Button->setObjectName(QString::fromLatin1(Name));
        Button->setText(QStringLiteral("..."));
        Button->setToolTip(Hint);
        layout->addWidget(Button, 0, Qt::AlignTop);
        return row;
    };
    // edFrom comes first because its size hint sets the height of edTo, which is two single lines
    // high.
    edFrom = rowEdit(details, "edFrom");
    edTo = new QTextEdit(details);
    edTo->setObjectName(QStringLiteral("edTo"));
    // Only plain text is taken here, so pasted formatting is dropped. The field's own drop
    // handling is off; the single-line fields take drops through eventFilter and DropTextOn.
    edTo->setAcceptRichText(false);
    edTo->setAcceptDrops(false);
    edTo->setToolTip(QStringLiteral("Separate each recipient with a comma"));
    edTo->setFixedHeight(edFrom->sizeHint().height() * 2);
    // Tab in a QTextEdit would otherwise write a tab character into the recipients; this makes it
    // move on to the next field as in the line edits.
    edTo->setTabChangesFocus(true);
    rows->addRow(QStringLiteral("From (Sender)"),
                 withButton(edFrom, velmButton1, "velmButton1", QStringLiteral("Choose a Sender Address")));
    rows->addRow(QStringLiteral("To (Recipients)"),
                 withButton(edTo, velmButton2, "velmButton2", QStringLiteral("Choose Recipient Address")));
    // CC, BCC and Subject each get a panel that holds both label and field, so SetShowCC and
    // SetShowBCC can hide the whole row by hiding one widget.
    auto ownRow = [details, rows](QWidget*& Panel, QLineEdit*& Field, const char* PanelName, const char* Name,
                                  const QString& Label) {
        Panel = new QWidget(details);
        Panel->setObjectName(QString::fromLatin1(PanelName));
        auto* form = new QFormLayout(Panel);
        form->setContentsMargins(0, 0, 0, 0);
        Field = rowEdit(Panel, Name);
        form->addRow(Label, Field);
        rows->addRow(Panel);
    };
    ownRow(PanelCC, edCC, "PanelCC", "edCC", QStringLiteral("CC (Carbon Copy)"));
    ownRow(PanelBCC, edBCC, "PanelBCC", "edBCC", QStringLiteral("BCC (Blind Carbon Copy)"));
    ownRow(PanelSubject, edSubject, "PanelSubject", "edSubject", QStringLiteral("Subject"));
    Layout->addWidget(details);

    // QLineEdit sends textEdited only for a user's edits, not for setText, so code that fills
    // these fields and wants the window marked as modified must do so itself.
    connect(edFrom, &QLineEdit::textEdited, this, [this] { fieldChanged(); });
    connect(edSubject, &QLineEdit::textEdited, this, [this] { fieldChanged(); });
    for (QLineEdit* field : {edCC, edBCC})
        connect(field, &QLineEdit::textEdited, this, [this] { addressChanged(); });
    // QTextEdit has no such distinction: textChanged also comes from setPlainText. Code that fills
    // edTo must therefore hold FLoading, or the window would count as modified and the completion
    // list would open by itself.
    connect(edTo, &QTextEdit::textChanged, this, [this] { addressChanged(); });
    for (QWidget* field : std::initializer_list<QWidget*>{edFrom, edTo, edCC, edBCC, edSubject})
        field->installEventFilter(this);

    pmFrom = new QMenu(this);
    pmFrom->setObjectName(QStringLiteral("pmFrom"));
    pmTo = new QMenu(this);
    pmTo->setObjectName(QStringLiteral("pmTo"));
    connect(velmButton1, &QToolButton::clicked, this, [this] { popupFromMenu(); });
    connect(velmButton2, &QToolButton::clicked, this, [this] { popupToMenu(edTo); });
    // These two actions belong to the window and not to pmFrom, so clearing that menu before each
    // showing does not delete them.
    SpTBXItem65 = new QAction(this);
    SpTBXItem65->setObjectName(QStringLiteral("SpTBXItem65"));
    SpTBXItem69 = new QAction(this);
    SpTBXItem69->setObjectName(QStringLiteral("SpTBXItem69"));
    connect(SpTBXItem65, &QAction::triggered, this, [this] { AddSenderToList(); });
    connect(SpTBXItem69, &QAction::triggered, this, [this] { RemoveSenderFromList(); });
}

void TMailMsgForm::buildPages(QVBoxLayout* Layout)
{
    auto* panelRecordTabs = new QWidget(this);
    panelRecordTabs->setObjectName(QStringLiteral("PanelRecordTabs"));
    panelRecordTabs->setFixedHeight(24);
    auto* tabsLayout = new QHBoxLayout(panelRecordTabs);
    tabsLayout->setContentsMargins(2, 4, 2, 0);
    RecordTabs = new TvelmTabset(panelRecordTabs);
    RecordTabs->setObjectName(QStringLiteral("RecordTabs"));
    RecordTabs->TabItems()->Add()->SetCaption(QStringLiteral("&Message"));
    RecordTabs->TabItems()->Add()->SetCaption(QStringLiteral("&Attachments"));
    RecordTabs->TabItems()->Add()->SetCaption(QStringLiteral("A&dvanced Headers"));
    RecordTabs->SetTabIndex(0);
    RecordTabs->SetTabStyle(tsSingleSlant);
    // The page is changed at the next turn of the event loop, after the tab control has finished
    // its own change. The timer has the window as its context, so nothing runs if the window is
    // gone by then.
    RecordTabs->OnChange = [this](TvelmTabset*, int NewTab, bool&) {
        QTimer::singleShot(0, this, [this, NewTab] { recordTabsChange(NewTab); });
    };
    tabsLayout->addWidget(RecordTabs, 1);
    actShowTemplates = makeAction(this, "actShowTemplates", QStringLiteral("Show/Hide Templates"));
    auto* templatesButton = new QToolButton(panelRecordTabs);
    templatesButton->setObjectName(QStringLiteral("tbiShowTemplates"));
    templatesButton->setDefaultAction(actShowTemplates);
    templatesButton->setAutoRaise(true);
    templatesButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    tabsLayout->addWidget(templatesButton);
    // A tool button stays on show when its action hides; it follows it here.
    connect(actShowTemplates, &QAction::changed, templatesButton,
            [this, templatesButton] { templatesButton->setVisible(actShowTemplates->isVisible()); });
    Layout->addWidget(panelRecordTabs);

    // The stack has four pages for three tabs: 0 rich editor, 1 plain editor, 2 attachments, 3
    // headers. recordTabsChange does the translation and depends on the order in which the pages
    // are added further down.
    Pages = new QStackedWidget(this);
    auto* tab1 = new QWidget(Pages);
    tab1->setObjectName(QStringLiteral("PanelTab1"));
    auto* tab1Layout = new QVBoxLayout(tab1);
    tab1Layout->setContentsMargins(0, 0, 0, 0);
    // The base form's editor panel is moved out of its first place into the first page, where the
    // layout sizes it; resizeEvent leaves out the base's own placing for the same reason.
    PanelMsgEditor->setParent(tab1);
    tab1Layout->addWidget(PanelMsgEditor);
    auto* tab2 = new QWidget(Pages);
    tab2->setObjectName(QStringLiteral("PanelTab2"));
    auto* tab2Layout = new QVBoxLayout(tab2);
    tab2Layout->setContentsMargins(0, 0, 0, 0);
    plaintexteditor = new QPlainTextEdit(tab2);
    plaintexteditor->setObjectName(QStringLiteral("plaintexteditor"));
    plaintexteditor->setContextMenuPolicy(Qt::CustomContextMenu);
    tab2Layout->addWidget(plaintexteditor);
    // textChanged also fires for setPlainText, so loading a body must hold FLoading to leave the
    // window unmodified.
    connect(plaintexteditor, &QPlainTextEdit::textChanged, this, [this] { fieldChanged(); });
    pmPlainTextEditor = new QMenu(this);
    pmPlainTextEditor->setObjectName(QStringLiteral("pmPlainTextEditor"));
    commonPhraseMenu(pmPlainTextEditor, QStringLiteral("Insert Common Phrase"), false);
    pmPlainTextEditor->addSeparator();
    pmPlainTextEditor->addAction(QStringLiteral("Cut"), plaintexteditor, &QPlainTextEdit::cut);
    pmPlainTextEditor->addAction(QStringLiteral("Copy"), plaintexteditor, &QPlainTextEdit::copy);
    pmPlainTextEditor->addAction(QStringLiteral("Paste"), plaintexteditor, &QPlainTextEdit::paste);
    pmPlainTextEditor->addAction(QStringLiteral("Select All"), plaintexteditor, &QPlainTextEdit::selectAll);
    pmPlainTextEditor->addSeparator();
    pmPlainTextEditor->addAction(tnaSpelling);
    pmPlainTextEditor->addAction(tnaThesaurusLookup);
    pmPlainTextEditor->addSeparator();
    pmPlainTextEditor->addAction(QStringLiteral("Cancel"));
    connect(plaintexteditor, &QPlainTextEdit::customContextMenuRequested, this,
            [this](const QPoint& At) { pmPlainTextEditor->popup(plaintexteditor->mapToGlobal(At)); });

    PanelTab3 = new QWidget(Pages);
    PanelTab3->setObjectName(QStringLiteral("PanelTab3"));
    auto* tab3Layout = new QVBoxLayout(PanelTab3);
    tab3Layout->setContentsMargins(0, 0, 0, 0);
    auto* tbAttachments = new QToolBar(PanelTab3);
    tbAttachments->setObjectName(QStringLiteral("tbAttachments"));
    tbAttachments->setToolButtonStyle(Qt::ToolButtonTextOnly);
    tbAttachments->addAction(actAddAttachment);
    tbAttachments->addAction(actRemoveAttachment);
    tbAttachments->addAction(actRemoveAllAttachments);
    tab3Layout->addWidget(tbAttachments);
    auto* split = new QSplitter(Qt::Horizontal, PanelTab3);
    split->setObjectName(QStringLiteral("ExSplitter2"));
    vstAttachments = new QTreeWidget(split);
    vstAttachments->setObjectName(QStringLiteral("vstAttachments"));
    vstAttachments->setHeaderLabels({QStringLiteral("Num"), QStringLiteral("Name"), QStringLiteral("Size"),
                                     QStringLiteral("Type")});
    // The Size column is hidden, and FillAttachmentList puts a fixed "0" in it. It keeps its place
    // so that the Type column stays at index 3.
    vstAttachments->setColumnHidden(2, true);
    vstAttachments->setRootIsDecorated(false);
    vstAttachments->setAcceptDrops(true);
    vstAttachments->viewport()->setAcceptDrops(true);
    // Drag and drop events of an item view reach its viewport, not the view, so the filter is set
    // there and eventFilter compares with viewport().
    vstAttachments->viewport()->installEventFilter(this);
    connect(vstAttachments, &QTreeWidget::currentItemChanged, this, [this] { attachmentCurrentChanged(); });
    auto* preview = new QWidget(split);
    auto* previewLayout = new QStackedLayout(preview);
    // StackAll leaves both labels on show in the same place, so the picture and the "None image"
    // text are switched by hiding or showing the text label, not by changing the current page.
    previewLayout->setStackingMode(QStackedLayout::StackAll);
    AttachmentImg = new QLabel(preview);
    AttachmentImg->setObjectName(QStringLiteral("AttachmentImg"));
    AttachmentImg->setAlignment(Qt::AlignCenter);
    Panel_NoneImage = new QLabel(QStringLiteral("None image"), preview);
    Panel_NoneImage->setObjectName(QStringLiteral("Panel_NoneImage"));
    Panel_NoneImage->setAlignment(Qt::AlignCenter);
    previewLayout->addWidget(AttachmentImg);
    previewLayout->addWidget(Panel_NoneImage);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 1);
    tab3Layout->addWidget(split, 1);

    auto* tab4 = new QWidget(Pages);
    tab4->setObjectName(QStringLiteral("PanelTab4"));
    auto* tab4Layout = new QVBoxLayout(tab4);
    tab4Layout->setContentsMargins(0, 0, 0, 0);
    vstMsgHeaders = new QTreeWidget(tab4);
    vstMsgHeaders->setObjectName(QStringLiteral("vstMsgHeaders"));
    vstMsgHeaders->setHeaderLabels({QStringLiteral("Num"), QStringLiteral("Header Field"), QStringLiteral("Data")});
    vstMsgHeaders->setRootIsDecorated(false);
    tab4Layout->addWidget(vstMsgHeaders);

    Pages->addWidget(tab1);
    Pages->addWidget(tab2);
    Pages->addWidget(PanelTab3);
    Pages->addWidget(tab4);
    Pages->setCurrentIndex(FBodyFormat == 1 ? 1 : 0);
    ExSplitter1 = new QSplitter(Qt::Horizontal, this);
    ExSplitter1->setObjectName(QStringLiteral("ExSplitter1"));
    ExSplitter1->addWidget(Pages);
    // Makes PanelTemplates, which the next line adds, so it cannot move below it. The page stack
    // then takes the extra width when the window grows, and it cannot be collapsed.
    buildTemplatesPanel();
    ExSplitter1->addWidget(PanelTemplates);
    ExSplitter1->setStretchFactor(0, 1);
    ExSplitter1->setStretchFactor(1, 0);
    ExSplitter1->setCollapsible(0, false);
    Layout->addWidget(ExSplitter1, 1);

    // The completion list floats over the body.
    PanelPopup = new QFrame(this);
    PanelPopup->setObjectName(QStringLiteral("PanelPopup"));
    PanelPopup->setFrameShape(QFrame::Box);
    auto* popupLayout = new QVBoxLayout(PanelPopup);
    popupLayout->setContentsMargins(1, 1, 1, 1);
    vstPopup = new QTreeWidget(PanelPopup);
    vstPopup->setObjectName(QStringLiteral("vstPopup"));
    vstPopup->setHeaderLabels({QStringLiteral("Name"), QStringLiteral("Address")});
    vstPopup->setRootIsDecorated(false);
    vstPopup->installEventFilter(this);
    popupLayout->addWidget(vstPopup);
    PanelPopup->hide();
    connect(vstPopup, &QTreeWidget::itemClicked, this, [this] { TakeCompletion(); });
    connect(vstPopup, &QTreeWidget::itemDoubleClicked, this, [this] { TakeCompletion(); });
    // Each edit of an address field starts this single-shot timer again, so the lookup runs once,
    // half a second after the last key, and not for every letter.
    TimerEdit = new QTimer(this);
    TimerEdit->setObjectName(QStringLiteral("TimerEdit"));
    TimerEdit->setSingleShot(true);
    TimerEdit->setInterval(500);
    connect(TimerEdit, &QTimer::timeout, this, [this] { TimerEditTimer(); });
}

// Lays out the window from top to bottom: menu, toolbar, help band, address fields, pages, status
// bar. The actions come first since the menus and pages use them, and the help labels exist before
// showHelpBand writes into them.
void TMailMsgForm::buildWindow()
{
    buildActions();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    HlpPanel = new QWidget(this);
    HlpPanel->setObjectName(QStringLiteral("HlpPanel"));
    HlpPanel->setAutoFillBackground(true);
    QPalette help = HlpPanel->palette();
    help.setColor(QPalette::Window, ToQColor(clWindow));
    HlpPanel->setPalette(help);
    auto* helpLayout = new QHBoxLayout(HlpPanel);
    helpLayout->setContentsMargins(8, 4, 8, 4);
    MailArt = new QLabel(HlpPanel);
    MailArt->setObjectName(QStringLiteral("MailArt"));
    MailArt->setFixedSize(91, 48);
    helpLayout->addWidget(MailArt);
    auto* helpTexts = new QVBoxLayout;
    HlpTitle = new QLabel(HlpPanel);
    HlpTitle->setObjectName(QStringLiteral("HlpTitle"));
    QFont bold = HlpTitle->font();
    bold.setBold(true);
    HlpTitle->setFont(bold);
    HlpText = new QLabel(HlpPanel);
    HlpText->setObjectName(QStringLiteral("HlpText"));
    HlpText->setWordWrap(true);
    helpTexts->addWidget(HlpTitle);
    helpTexts->addWidget(HlpText);
    helpLayout->addLayout(helpTexts, 1);

    buildMenus();
    layout->addWidget(tbMainMenu);
    layout->addWidget(tbMainToolbar);
    layout->addWidget(HlpPanel);
    buildDetails(layout);
    buildPages(layout);

    SpTBXStatusBar1 = new QStatusBar(this);
    SpTBXStatusBar1->setObjectName(QStringLiteral("SpTBXStatusBar1"));
    sbLabel1 = new QLabel(QStringLiteral("Mail Message"), SpTBXStatusBar1);
    sbLabel3 = new QLabel(QStringLiteral("No Attachments"), SpTBXStatusBar1);
    sbLabel3->setObjectName(QStringLiteral("sbLabel3"));
    SpTBXStatusBar1->addWidget(sbLabel1);
    SpTBXStatusBar1->addPermanentWidget(sbLabel3);
    layout->addWidget(SpTBXStatusBar1);
    showHelpBand();

    // Command availability, as the menus open and after each change.
    for (QMenu* menu : tbMainMenu->findChildren<QMenu*>())
        connect(menu, &QMenu::aboutToShow, this, [this] { updateActions(); });
    // Some states that decide on commands change without a signal to this window, such as the
    // connection or a send running elsewhere, so availability is also checked four times a second.
    auto* idle = new QTimer(this);
    idle->setInterval(250);
    connect(idle, &QTimer::timeout, this, [this] { updateActions(); });
    idle->start();
}

void TMailMsgForm::resizeEvent(QResizeEvent* Event)
{
    // The editor panel lives in the first page's layout here, not over the
    // whole window as the base places it.
    QWidget::resizeEvent(Event);
}

void TMailMsgForm::showEvent(QShowEvent* Event)
{
    // The base handles the event first. The templates tree is filled at the first showing only,
    // kept so by FTemplatesFilled, and only while composing, so a window opened for reading does
    // not load it.
    TBaseRichEditForm::showEvent(Event);
    showHelpBand();
    if (compose() && !FTemplatesFilled) {
        FTemplatesFilled = true;
        FillTemplatesTree();
    }
    UpdateTemplatesPanel();
    updateActions();
}

// Picks the picture number and texts from FMode and FDraftId together, so it must be called again
// after either changes. A draft id of -2 marks a new draft template, -1 no draft, and a positive
// value a stored one. A stored draft opened for editing has mode 0 and a positive id, so it falls
// through to the texts of a new message.
void TMailMsgForm::showHelpBand()
{
    int art = 0;
    QString title, text;
    const QString draftText = QStringLiteral(
        "Enter the details as needed, then click on \"Save To Drafts\" to store your message in the Mailer folders.");
    if (FMode == 2) {
        art = 4;
        title = QStringLiteral("Viewing a Message");
        text = QStringLiteral("The content in this message cannot be edited but you may select the text and copy it "
                              "to the clipboard.");
    } else if ((FMode == 0 && FDraftId == -2) || (FMode == 1 && FDraftId > 0)) {
        art = 3;
        title = QStringLiteral("Compose New Draft Template Message");
        text = draftText;
    } else if (FMode == 1) {
        art = 2;
        title = QStringLiteral("Compose a Reply");
        text = QStringLiteral(
            "Type your reply in response to this message, then click on Send to send your message to the recipient.");
    } else {
        title = QStringLiteral("Compose New Message");
        text = QStringLiteral("Enter a Sender and a Recipients email address. enter a Subject and type your "
                              "message. Then click on Send to send your new message to the recipient.");
    }
    HlpTitle->setText(title);
    HlpText->setText(text);
    MailArt->setProperty("imageIndex", art);
}

// Works out the state of all commands from scratch, so it can be called at any time after the
// builders have run. Commands passed to both() vanish when they do not apply; the others only turn
// grey. It reads the message and the lists and changes neither, which lets a timer call it.
void TMailMsgForm::updateActions()
{
    const bool connected = dm && dm->Connected();
    TdmMail* slice = dm ? MailOf(*dm) : nullptr;
    // The flag is read with load(), as a send may be under way outside this window. While it is
    // set, the send command and its account menu are off, but saving to the Outbox stays possible.
    const bool sending = slice && slice->MailSendRunning.load();
    const bool composing = compose();
    auto both = [](QAction* Action, bool On) {
        Action->setEnabled(On);
        Action->setVisible(On);
    };
    both(actSendNow, composing && !sending && connected);
    SendNowMenu->setEnabled(actSendNow->isEnabled());
    actSaveToDrafts->setEnabled(connected);
    both(actSaveToOutbox, composing && connected);
    both(actImportFrom, composing && connected);
    both(actAddAttachment, composing);
    QTreeWidgetItem* row = vstAttachments->currentItem();
    both(actRemoveAttachment, composing && row);
    both(actRemoveAllAttachments, composing && vstAttachments->topLevelItemCount() > 0);
    actSaveAttachment->setEnabled(row != nullptr);
    for (int level = 0; level < 5; ++level) {
        PriorityActions[level]->setEnabled(composing);
        // The check mark follows the message, so it is right after a load or an import and not
        // only after a click in the menu.
        PriorityActions[level]->setChecked(int(FMessage.Priority()) == level);
    }
    both(actReplyToSender, FMode == 2 && FFromReceived && FMessageId >= 0 && connected);
    both(actForward, FMode == 2 && connected);
    const int deleted = dm ? dm->SpecialFolderId(kMailDeleted) : 0;
    const int spam = dm ? dm->SpecialFolderId(kMailSpam) : 0;
    // A message already in the target folder cannot be sent there again. With a deleted folder of
    // id 7, a message in folder 7 has Delete off and one in folder 3 has it on. An id of 0 or less
    // means the folder is not known, and then only the message id and the connection decide.
    actDeleteMessage->setEnabled(FMessageId > 0 && (deleted <= 0 || FFolderId != deleted) && connected);
    actMoveToSpam->setEnabled(FMessageId > 0 && (spam <= 0 || FFolderId != spam) && connected);
    actMoveToFolder->setEnabled(FMessageId > 0 && connected);
    both(SpTBXItem86, FBodyFormat == 0 && composing);
    both(actShowTemplates, composing && connected);
    updateTemplateActions();
}

void TMailMsgForm::fieldChanged()
{
    if (!FLoading)
        SetIsModified(true);
}

void TMailMsgForm::addressChanged()
{
    if (FLoading)
        return;
    // Starting a running timer restarts its half second. The return above keeps the timer still
    // while code fills the fields, so no list opens under a freshly loaded message.
    TimerEdit->start();
    SetIsModified(true);
}

void TMailMsgForm::SetIsModified(bool Value)
{
    // Only the change to modified is held back during loading. Clearing the mark always passes
    // through, so a loader may clear it whether or not FLoading is still set.
    if (FLoading && Value)
        return;
    TBaseRichEditForm::SetIsModified(Value);
}

void TMailMsgForm::SetShowCC(bool Show)
{
    PanelCC->setVisible(Show);
    if (tbiShowCC->isChecked() != Show)
        tbiShowCC->setChecked(Show);
}

void TMailMsgForm::SetShowBCC(bool Show)
{
    PanelBCC->setVisible(Show);
    if (tbiShowBCC->isChecked() != Show)
        tbiShowBCC->setChecked(Show);
}

// ---- The composer interface.

void TMailMsgForm::SetSender(const QString& From)
{
    // FLoading is a plain flag and not a counter: each setter ends with false, whatever it was
    // before. Code that holds the flag around such a call has to set it again afterwards.
    FLoading = true;
    edFrom->setText(From);
    FLoading = false;
}

void TMailMsgForm::SetRecipients(const QString& To)
{
    FLoading = true;
    edTo->setPlainText(To);
    FLoading = false;
}

void TMailMsgForm::SetSubject(const QString& Subject)
{
    FLoading = true;
    edSubject->setText(Subject);
    FLoading = false;
}

void TMailMsgForm::SetCC(const QString& CC)
{
    FLoading = true;
    edCC->setText(CC);
    FLoading = false;
    // A text opens the row, but an empty one does not close it, so a row the user has chosen to
    // see stays open.
    if (!CC.isEmpty())
        SetShowCC(true);
}

void TMailMsgForm::SetBCC(const QString& BCC)
{
    FLoading = true;
    edBCC->setText(BCC);
    FLoading = false;
    if (!BCC.isEmpty())
        SetShowBCC(true);
}

void TMailMsgForm::MarkNewDraft()
{
    // BuildAndStoreMessage replaces any negative id with the stored one after the first save as a
    // draft, so the -2 lasts only until then.
    FDraftId = -2;
    showHelpBand();
}

// Keeps a link to be recorded once the message has an id of its own. BuildAndStoreMessage writes
// it when the message goes to the Outbox or is sent, not when it is saved as a draft. A Kind of 0
// means no link, and resetForNewMessage clears the request.
void TMailMsgForm::SetLinkRequest(int Kind, int FromIdType, int FromId)
{
    FLinkKind = Kind;
    FLinkFromIdType = FromIdType;
    FLinkFromId = FromId;
    FLinkToIdType = 51000;
}

// Puts the new-mail template above whatever the body holds and leaves the window unmodified, so an
// untouched new message closes without a question. The plain template text is made in either
// format, because the rich editor falls back on it.
void TMailMsgForm::ApplyNewMailTemplate()
{
    FLoading = true;
    TTemplateValues values;  // a new message: sender, recipient, subject and date empty
    const QString text = PlainTemplateText(TTemplateKind::NewMail, values);
    if (FBodyFormat == 1) {
        // The template's CR LF line ends become single LFs before the text joins the editor's,
        // which uses LF. The cursor is then put back at the start.
        plaintexteditor->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")) +
                                      plaintexteditor->toPlainText());
        QTextCursor cursor = plaintexteditor->textCursor();
        cursor.movePosition(QTextCursor::Start);
        plaintexteditor->setTextCursor(cursor);
    } else {
        const QString rich = RichTemplateFile(TTemplateKind::NewMail);
        QFile file(rich);
        RichDocument inserted;
        // The rich template is used only when it has a file name, the file opens and its content
        // loads. Otherwise the plain text goes in with the document's own styles, less its last
        // two characters, which drops a closing CR LF so that no empty line follows.
        if (!rich.isEmpty() && file.open(QIODevice::ReadOnly) && loadRichNative(file.readAll(), inserted)) {
            FillTemplatePlaceholders(inserted, values);
        } else {
            inserted.style = rve->document().style;
            appendPlainText(inserted.items, QString(text).chopped(2));
        }
        // The caret is set to the start before the insertion, so the template lands above the
        // existing text, and again after it, so that typing begins at the top.
        rve->setCaret(EditPlace{});
        rve->insertDocument(std::move(inserted));
        rve->setCaret(EditPlace{});
    }
    FLoading = false;
    SetIsModified(false);
}

namespace {

// The header of a reply or forward from its templates into the window's body.
// Sender stands for an empty To (a forward's): the forwarded message's sender.
void insertHeaderTemplate(TMailMsgForm& Window, TTemplateKind Kind, const QDateTime& MailDate, const QString& Sender)
{
    // The values come from the window's fields as they stand now, so sender, recipients and
    // subject must be filled before a header is inserted. Sender is used only when the To field is
    // blank.
    TTemplateValues values;
    values.Header = true;
    values.MailDate = MailDate;
    values.From = Window.edFrom->text();
    values.To = Window.edTo->toPlainText().trimmed().isEmpty() ? Sender : Window.edTo->toPlainText();
    values.Subject = Window.edSubject->text();
    const QString text = PlainTemplateText(Kind, values);
    if (Window.BodyFormat() == 1) {
        // The header goes in front of the existing text and the plain editor gets the focus; the
        // early return keeps the rich path below from running as well.
        Window.plaintexteditor->setPlainText(QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")) +
                                             Window.plaintexteditor->toPlainText());
        Window.plaintexteditor->setFocus();
        return;
    }
    const QString rich = RichTemplateFile(Kind);
    QFile file(rich);
    RichDocument inserted;
    if (!rich.isEmpty() && file.open(QIODevice::ReadOnly) && loadRichNative(file.readAll(), inserted)) {
        FillTemplatePlaceholders(inserted, values);
    } else {
        inserted.style = Window.rve->document().style;
        appendPlainText(inserted.items, QString(text).chopped(2));
    }
    Window.rve->setCaret(EditPlace{});
    Window.rve->insertDocument(std::move(inserted));
    Window.rve->setCaret(EditPlace{});
    Window.rve->setFocus();
}

}  // namespace

void TMailMsgForm::rememberQuotedMessage()
{
    // Keeps the date and sender of the message now in FMessage, so they can still be used after
    // FMessage is cleared or replaced by the new message. InsertReplyHeader and
    // InsertForwardHeader prefer these kept values.
    FQuotedDate = localDateOf(FMessage);
    FQuotedSender = FMessage.HeaderText("From").trimmed();
}

void TMailMsgForm::InsertReplyHeader()
{
    insertHeaderTemplate(*this, TTemplateKind::ReplyHeader, FQuotedDate.isValid() ? FQuotedDate : localDateOf(FMessage),
                         QString());
}

void TMailMsgForm::InsertForwardHeader()
{
    insertHeaderTemplate(*this, TTemplateKind::ForwardHeader,
                         FQuotedDate.isValid() ? FQuotedDate : localDateOf(FMessage), FQuotedSender);
}

// ---- The openers.

TMailMsgForm* TMailMsgForm::OpenReply(int MessageId, int FolderId, bool All, const QString& Caption)
{
    // Returns null when there is no data module, no mail part or no stored content, so callers
    // must test the result. Otherwise the window is already shown and deletes itself on closing.
    if (!dm)
        return nullptr;
    TdmMail* slice = MailOf(*dm);
    QByteArray stored;
    try {
        stored = StoredMessageBytes(*dm, MessageId);
    } catch (const std::exception&) {
    }
    if (stored.isEmpty() || !slice)
        return nullptr;
    // A draft opens to go on editing it.
    TStoredMessage row;
    // Drafts are told by mail type 1 and handed to the other opener, since a reply to an
    // unfinished message makes no sense.
    if (ReadStoredMessage(*dm, MessageId, row) && row.MailType == 1)
        return OpenStoredMessage(MessageId, QStringLiteral("Zentavo - Edit Draft Message"));
    TReply reply;
    try {
        const MimeMessage original = MimeMessage::parse(stored, MimeMode::Decoded);
        slice->LoadSendAccounts();
        // The sender addresses of the user's own accounts go to PrepareReply along with the
        // message, so the accounts have to be loaded before this loop.
        QStringList addresses;
        for (const auto& account : slice->SendAccounts)
            addresses << account->FromAddress;
        reply = PrepareReply(original, All, addresses, dm->Options.MailPreviewDisplayType == 1);
    } catch (const MimeError&) {
        // A message that cannot be read opens the window without its content.
    }
    auto* window = new TMailMsgForm;
    // The mode and the ids are set before the content is shown. BuildAndStoreMessage later uses
    // FMode, FFromReceived and FMessageId to tell the send which message was answered.
    window->FMode = 1;
    window->FFromReceived = true;
    window->FMessageId = MessageId;
    window->FFolderId = FolderId;
    window->setWindowTitle(Caption.isEmpty() ? QStringLiteral("Zentavo - Reply to Message") : Caption);
    window->DisplayMessage(reply);
    window->show();
    if (window->FBodyFormat == 1)
        window->plaintexteditor->setFocus();
    else
        window->rve->setFocus();
    return window;
}

TMailMsgForm* TMailMsgForm::OpenStoredMessage(int MessageId, const QString& DraftCaption, const QString& ReadCaption)
{
    if (!dm)
        return nullptr;
    // A failed read, whether it returns false or throws, ends here before any window is made, so
    // no empty window is left behind.
    TStoredMessage row;
    try {
        if (!ReadStoredMessage(*dm, MessageId, row))
            return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
    auto* window = new TMailMsgForm;
    const bool draft = row.MailType == 1;
    // Mail type 1 is a draft and opens for editing; any other type opens read-only. FDraftId is
    // set before DisplayMessage runs, because a positive value changes how the preview is built,
    // and a later save then replaces this same draft.
    window->FMode = draft ? 0 : 2;
    window->FFromReceived = !draft;
    window->FMessageId = MessageId;
    window->FDraftId = draft ? MessageId : -1;
    window->FFolderId = row.FolderId;
    if (draft)
        window->setWindowTitle(DraftCaption.isEmpty() ? QStringLiteral("Zentavo - Edit Draft Mail Message")
                                                      : DraftCaption);
    else
        window->setWindowTitle(ReadCaption.isEmpty() ? QStringLiteral("Zentavo - Mail Message") : ReadCaption);
    // A message that cannot be parsed shows what was read.
    window->FMessage.Load(row.Bytes);
    window->FLoading = true;
    window->edSubject->setText(window->FMessage.HeaderText("Subject"));
    // Recipients are read from the raw header and put through the address parser. They are filled
    // here because DisplayMessage() sets only the sender and the subject.
    auto list = [&window](const QByteArray& Name) {
        return ParseAddressList(window->FMessage.Headers().rawValue(Name)).text();
    };
    window->edTo->setPlainText(list("To"));
    window->edCC->setText(list("Cc"));
    window->edBCC->setText(list("Bcc"));
    window->FLoading = false;
    if (!window->edCC->text().isEmpty())
        window->SetShowCC(true);
    if (!window->edBCC->text().isEmpty())
        window->SetShowBCC(true);
    window->DisplayMessage();
    if (!draft)
        window->SetViewOnly(true);
    window->FillAttachmentList();
    window->FillHeaderList();
    // Comes after all the filling, so that a message just opened counts as unchanged and can be
    // closed without a question.
    window->SetIsModified(false);
    window->show();
    if (window->FBodyFormat == 0)
        window->rve->setFocus();
    return window;
}

// ---- Showing a message.

void TMailMsgForm::DisplayMessage(const TReply& Reply)
{
    FLoading = true;
    edFrom->setText(Reply.From);
    edTo->setPlainText(Reply.To);
    edCC->setText(Reply.Cc);
    edSubject->setText(Reply.Subject);
    if (!Reply.Cc.isEmpty())
        SetShowCC(true);
    // A reply starts from an empty message that carries only the two headers tying it to its
    // thread; nothing of the original's parts is kept. A message put into FMessage before this
    // call is lost, so its date and sender have to be remembered first.
    FMessage.Clear();
    FMessage.SetHeader("In-Reply-To", Reply.InReplyTo);
    FMessage.SetHeader("References", Reply.References);
    // The reply header and the quoted message, below an empty line for the
    // answer.
    QString quoted = Reply.Quoted;
    // Line ends are made single LFs so that one split serves both editors. A quoted text "a", CR
    // LF, "b" gives the rich editor four paragraphs, two empty ones and then "a" and "b", and
    // gives the plain editor two line breaks followed by the same two lines.
    quoted.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    const QStringList lines = quoted.split(QLatin1Char('\n'));
    if (FBodyFormat == 1) {
        plaintexteditor->setPlainText(QStringLiteral("\n\n") + quoted);
        QTextCursor cursor = plaintexteditor->textCursor();
        cursor.movePosition(QTextCursor::Start);
        plaintexteditor->setTextCursor(cursor);
    } else {
        RichDocument& document = rve->document();
        // Only the items are cleared; the style table stays, so the fonts set in the constructor
        // still apply. documentLoaded() must follow direct changes of the items, because the
        // editor did not make them itself.
        document.items.clear();
        document.items.addParagraph(QString(), 0, 0);
        document.items.addParagraph(QString(), 0, 0);
        for (const QString& line : lines)
            document.items.addParagraph(line, 0, 0);
        rve->documentLoaded();
    }
    FLoading = false;
    FillAttachmentList();
    FillHeaderList();
    SetIsModified(false);
}

// Shows the sender, the subject, the body and the priority of what FMessage now holds. The other
// address fields, the two lists and the modified mark are left to the caller. It ends with
// FLoading false, even when the caller had set it.
void TMailMsgForm::DisplayMessage()
{
    FLoading = true;
    edFrom->setText(FMessage.HeaderText("From").trimmed());
    edSubject->setText(FMessage.HeaderText("Subject"));
    // The body as the mail window's preview shows it (a draft's own
    // pictures come back from its parts).
    TPreviewOptions options;
    // Blank lines are kept, because this body may be edited and stored again and should not lose
    // its spacing.
    options.RemoveBlankLines = 0;
    const TMailPreview preview = BuildMailPreview(FMessage.Bytes(), FDraftId > 0 ? 1 : 0, options);
    if (FBodyFormat == 1) {
        plaintexteditor->setPlainText(preview.BodyLines.join(QLatin1Char('\n')));
    } else {
        RichDocument& document = rve->document();
        document.items.clear();
        AppendMessageBody(document, preview);
        // An empty body still gets one paragraph, so the editor has a place for the caret.
        // normalize() comes before documentLoaded(), so the editor formats the final items.
        if (document.items.isEmpty())
            document.items.addParagraph(QString(), 0, 0);
        document.items.normalize();
        rve->documentLoaded();
    }
    applyCharsetToEditors();
    // The value is used directly as an index into the five band texts, so Priority() has to stay
    // within 0 to 4.
    const int level = int(FMessage.Priority());
    Label9->setText(QString::fromLatin1(kPriorityBands[level]));
    PanelPriority->setVisible(!Label9->text().isEmpty());
    FLoading = false;
}

void TMailMsgForm::FillAttachmentList()
{
    vstAttachments->setUpdatesEnabled(false);
    vstAttachments->clear();
    int number = 0;
    for (const TAttachmentRow& row : FMessage.AttachmentRows()) {
        auto* item = new QTreeWidgetItem(vstAttachments);
        item->setText(0, QString::number(++number));
        item->setText(1, row.FileName);
        item->setText(2, QStringLiteral("0"));
        item->setText(3, row.ContentType);
        // The part index kept in the first column is how the remove and preview commands find the
        // attachment in FMessage. It is right only for the message as it is now, so each change of
        // the attachments must be followed by a new filling of this list.
        item->setData(0, Qt::UserRole, row.PartIndex);
        if (dm && dm->ImageListSmall)
            item->setIcon(1, dm->ImageListSmall->Icon(row.ImageIndex));
    }
    vstAttachments->setUpdatesEnabled(true);
    // The count shown comes from the message and not from the number of rows. With 0 the tab reads
    // just "Attachments", with 2 it reads "Attachments (2)" and the status bar "2 Attachments".
    const int count = FMessage.FileAttachmentCount();
    sbLabel3->setText(count == 0   ? QStringLiteral("No Attachments")
                      : count == 1 ? QStringLiteral("1 Attachment")
                                   : QStringLiteral("%1 Attachments").arg(count));
    RecordTabs->TabItems()->Items(1)->SetCaption(count == 0 ? QStringLiteral("&Attachments")
                                                            : QStringLiteral("&Attachments (%1)").arg(count));
}

void TMailMsgForm::FillHeaderList()
{
    vstMsgHeaders->clear();
    int number = 0;
    const std::vector<THeaderRow> rows = FMessage.XHeaders();
    for (const THeaderRow& row : rows) {
        auto* item = new QTreeWidgetItem(vstMsgHeaders);
        item->setText(0, QString::number(++number));
        item->setText(1, row.Name);
        item->setText(2, row.Line);
        item->setData(0, Qt::UserRole, row.HeaderIndex);
    }
    RecordTabs->TabItems()->Items(2)->SetCaption(rows.empty() ? QStringLiteral("A&dvanced Headers")
                                                              : QStringLiteral("A&dvanced Headers (%1)")
                                                                    .arg(rows.size()));
}

void TMailMsgForm::SetViewOnly(bool ReadOnly)
{
    // The rich editor also stays read-only when the format is plain, so turning reading mode off
    // does not open the editor that is not in use.
    rve->setReadOnly(ReadOnly || FBodyFormat == 1);
    plaintexteditor->setReadOnly(ReadOnly);
    edFrom->setReadOnly(ReadOnly);
    edTo->setReadOnly(ReadOnly);
    edCC->setReadOnly(ReadOnly);
    edBCC->setReadOnly(ReadOnly);
    edSubject->setReadOnly(ReadOnly);
    // The field background follows the state: button grey while locked, window colour while
    // editable. It is set through each palette, since a read-only line edit keeps its normal
    // background.
    const QColor colour = ToQColor(ReadOnly ? clBtnFace : clWindow);
    for (QWidget* field : std::initializer_list<QWidget*>{edFrom, edTo, edCC, edBCC, edSubject}) {
        QPalette palette = field->palette();
        palette.setColor(QPalette::Base, colour);
        field->setPalette(palette);
    }
    velmButton1->setEnabled(!ReadOnly);
    velmButton2->setEnabled(!ReadOnly);
    for (QMenu* menu : {InsertMenu, FormatMenu, TableMenu, PriorityMenu})
        menu->setEnabled(!ReadOnly);
    showHelpBand();
}

void TMailMsgForm::SetPlainTextMode(bool Plain)
{
    // Affects only the rich editor and the menus that act on it. It neither converts the text nor
    // switches the page; ConvertToPlainText does both before it calls this.
    rve->setReadOnly(Plain);
    for (QMenu* menu : {InsertMenu, FormatMenu, TableMenu})
        menu->setEnabled(!Plain);
}

// Reads the live editor only: the other one may be empty or, after a conversion to plain text,
// still hold the older text.
QString TMailMsgForm::BodyText() const
{
    if (FBodyFormat == 1)
        return plaintexteditor->toPlainText();
    return plainText(rve->document());
}

// ---- Building and storing.

TComposeFields TMailMsgForm::fields() const
{
    // The four address fields are trimmed, the subject is passed on as typed. The values are
    // matched by position, so their order must follow that of the members in TComposeFields.
    return {edFrom->text().trimmed(), edTo->toPlainText().trimmed(), edCC->text().trimmed(),
            edBCC->text().trimmed(), edSubject->text()};
}

// A light check before sending: the sender must not be blank and must hold an "@". On failure the
// user is told why, the field gets the focus, and false stops the command with the window still
// open.
bool TMailMsgForm::checkSender()
{
    const QString from = edFrom->text().trimmed();
    if (from.isEmpty()) {
        DynaMessOK(mkError, QStringLiteral("Please enter the \"from\" address. eg: ") + kExampleSender);
        edFrom->setFocus();
        return false;
    }
    if (!from.contains(QLatin1Char('@'))) {
        DynaMessOK(mkError, QStringLiteral("Please enter a valid \"from\" address. eg: ") + kExampleSender);
        edFrom->setFocus();
        return false;
    }
    return true;
}

// Goes through its checks in order: sender, at least one account, an account that fits the sender,
// and the user's consent if the option asks for it. Every false leaves the window open with its
// content untouched, so the user can correct and try again.
bool TMailMsgForm::actSendNowExecute()
{
    if (!dm)
        return false;
    TdmMail* slice = MailOf(*dm);
    if (!checkSender())
        return false;
    if (!slice || slice->LoadSendAccounts() == 0) {
        if (DynaMessThreeButtons(mkError, kNoAccountText, QString(), QStringLiteral("Manage &Accounts"),
                                 QStringLiteral("Clos&e"), QStringLiteral("&Cancel")) == mrYesSlot)
            ShowManageMailAccounts();
        return false;
    }
    bool byDomain = false;
    // A negative result means that no account could be matched to the sender address. The user is
    // then pointed to the account menu, which goes through SendNowWithClick and needs no matching.
    const int account = slice->ChooseSendAccount(edFrom->text().trimmed(), byDomain);
    if (account < 0) {
        DynaMessOK(mkInformation, QStringLiteral("Zentavo is unable to ascertain which account to use to send this "
                                                 "message. Please choose a specific account by using the \"Send "
                                                 "Message Now...\" drop down arrow button choices."));
        return false;
    }
    if (dm->Options.ConfirmBestGuessAccount &&
        DynaMessThreeButtons(mkInformation,
                             QStringLiteral("Do you want to send this message using the account:  ") +
                                 slice->SendAccounts[size_t(account)]->Name,
                             QString(), QStringLiteral("&Send now"), QStringLiteral("&Dont Send"),
                             QStringLiteral("&Cancel")) != mrYesSlot)
        return false;
    if (!BuildAndStoreMessage(account))
        return false;
    // Remembered for the next new message, which starts with this sender when UseLastAddress is
    // on. Sending through the account menu does not change it.
    dm->Options.LastFromAddress = edFrom->text();
    // The mark is cleared before close(), because FormCloseQuery would otherwise ask whether to
    // give up changes that have just been stored.
    SetIsModified(false);
    close();
    return true;
}

// Sends with an account the user has picked, so there is no matching and no question about the
// best guess. AccountIndex is a place in SendAccounts; one outside the list, negative or too high,
// is refused.
bool TMailMsgForm::SendNowWithClick(int AccountIndex)
{
    if (!dm || !checkSender())
        return false;
    TdmMail* slice = MailOf(*dm);
    if (!slice || slice->LoadSendAccounts() == 0) {
        if (DynaMessCustom2(mkError, kNoAccountText, QString(), QStringLiteral("Manage &Accounts"),
                            QStringLiteral("&Cancel")) == mrYesSlot)
            ShowManageMailAccounts();
        return false;
    }
    if (AccountIndex < 0 || AccountIndex >= int(slice->SendAccounts.size()) || !BuildAndStoreMessage(AccountIndex))
        return false;
    SetIsModified(false);
    close();
    return true;
}

void TMailMsgForm::fillSendNowMenu()
{
    SendNowMenu->clear();
    TdmMail* slice = dm ? MailOf(*dm) : nullptr;
    if (slice)
        slice->LoadSendAccounts();
    SendNowMenu->addSeparator();
    if (slice)
        for (size_t i = 0; i < slice->SendAccounts.size(); ++i) {
            const TMailAccItemData& account = *slice->SendAccounts[i];
            // An "&" in a menu text marks a shortcut letter, so it is doubled: an account named
            // "R&D" is passed as "R&&D" and shows as "R&D".
            QAction* item = SendNowMenu->addAction(QString(account.Name).replace(QLatin1Char('&'), QLatin1String("&&")));
            item->setToolTip(account.SMTPHost + QLatin1Char(':') + QString::number(account.SMTPport));
            item->setData(int(i));
            connect(item, &QAction::triggered, this, [this, i] { SendNowWithClick(int(i)); });
        }
    SendNowMenu->addSeparator();
    SendNowMenu->addAction(QStringLiteral("Manage Mail/RSS Accounts..."), this, [] { ShowManageMailAccounts(); });
    SendNowMenu->addSeparator();
    SendNowMenu->addAction(QStringLiteral("Cancel"));
}

bool TMailMsgForm::actSaveToDraftsExecute()
{
    // Drafts skip the sender, recipient and subject checks, which apply only to a Target of 0 or
    // more, so an unfinished message can be put aside.
    if (!BuildAndStoreMessage(kTargetDrafts))
        return false;
    SetIsModified(false);
    close();
    return true;
}

bool TMailMsgForm::actSaveToOutboxExecute()
{
    if (!BuildAndStoreMessage(kTargetOutbox))
        return false;
    SetIsModified(false);
    close();
    return true;
}

// Target is either an index into SendAccounts, which stores to the Outbox and then sends, or a
// negative value that only stores in Drafts or the Outbox. True means the message was stored. It
// does not mean it was sent: a send that fails or cannot start leaves it in the Outbox, and the
// user is told.
bool TMailMsgForm::BuildAndStoreMessage(int Target)
{
    if (!dm)
        return false;
    TdmMail* slice = MailOf(*dm);
    if (!slice)
        return false;
    if (Target >= 0) {
        // While a send runs the accounts already loaded are counted and not loaded again, so this
        // window does not change the list during that send.
        const int accounts = slice->MailSendRunning.load() ? int(slice->SendAccounts.size()) : slice->LoadSendAccounts();
        if (accounts == 0) {
            if (DynaMessThreeButtons(mkError, kNoAccountText, QString(), QStringLiteral("Manage &Accounts"),
                                     QStringLiteral("Clos&e"), QStringLiteral("&Cancel")) == mrYesSlot)
                ShowManageMailAccounts();
            return false;
        }
        if (Target >= accounts)
            return false;
        if (edFrom->text().trimmed().isEmpty()) {
            DynaMessOK(mkError, QStringLiteral("Please enter the \"from\" address. eg: ") + kExampleSender);
            edFrom->setFocus();
            return false;
        }
        if (edTo->toPlainText().trimmed().isEmpty()) {
            DynaMessOK(mkError, QStringLiteral("Please enter a \"to\" address. eg: ") + kExampleRecipient);
            edTo->setFocus();
            return false;
        }
        if (edSubject->text().trimmed().isEmpty() &&
            DynaMessThreeButtons(mkConfirmation, QStringLiteral("Are you sure you want an empty subject?"), QString(),
                                 QStringLiteral("&Yes"), QStringLiteral("Back To &Edit"),
                                 QStringLiteral("&Cancel")) != mrYesSlot) {
            edSubject->setFocus();
            return false;
        }
    }
    // Goes back to the message page before building. recordTabsChange is called directly because
    // the tab's own change is handled only at the next turn of the event loop.
    RecordTabs->SetTabIndex(0);
    recordTabsChange(0);
    TComposeBody body;
    // Both editors' contents are handed over and Format says which one counts. Rich is only a
    // pointer to the live document, so the editor must not change until Build returns.
    body.Format = FBodyFormat;
    body.Rich = &rve->document();
    body.Plain = plaintexteditor->toPlainText();
    // A reply always carries the plain text as well, whatever the option says; for other messages
    // the option decides.
    body.IncludePlain = dm->Options.MailMessageIncludePlainMsg || FMode == 1;
    body.ReplyAlternative = FMode == 1;
    const QByteArray bytes = FMessage.Build(fields(), body, MailClockNow().toSecsSinceEpoch());
    // The message has just been rebuilt, so both lists are read again and their part and header
    // indexes match it.
    FillAttachmentList();
    FillHeaderList();
    TStored stored;
    bool added = false;
    try {
        TBusyCursor busy;
        // The draft's id is passed only when saving to Drafts, so the same row can be written
        // over. For the Outbox or a send it is -1, so the draft's row is not named as the one to
        // replace.
        if (!StoreComposedMessage(*dm, Target, Target == -1 || Target == kTargetDrafts ? FDraftId : -1, bytes, stored,
                                  added)) {
            DynaMessOK(mkError, QStringLiteral("The message could not be stored."));
            return false;
        }
    } catch (const std::exception& e) {
        DynaMessOK(mkError, QString::fromLocal8Bit(e.what()));
        return false;
    }
    FStoredId = stored.ListId;
    const bool toDrafts = Target == -1 || Target == kTargetDrafts;
    const int folder = SpecialMailFolderId(*dm, toDrafts ? kMailDrafts : kMailOutbox);
    // The node takes the folder's stored counts, so a draft saved over
    // itself counts once.
    if (TMailsForm* mails = MailsForm()) {
        // A new row is added to the folder's count and to the list. A draft saved over itself adds
        // nothing, so refreshing the list is enough.
        if (added) {
            mails->ReloadFolderNode(folder);
            mails->AddMessageToList(folder, stored.ListId);
        } else {
            mails->RefreshList();
        }
    }
    // A draft ends here, before the link record and the send. A link request stays pending and is
    // written when the message later goes to the Outbox.
    if (toDrafts) {
        // A draft saved again replaces its own row from now on.
        if (FDraftId < 0)
            FDraftId = stored.ListId;
        SetIsModified(false);
        return true;
    }
    // The link needs the stored message's id, so it cannot be written earlier. An id of 0 or less
    // gives no link.
    if (FLinkKind != 0 && stored.ListId > 0) {
        dm->AddLinkRecord(FLinkFromIdType, FLinkFromId, stored.ListId, FLinkToIdType);
        dm->RefreshAllRelatedLinks();
    }
    SetIsModified(false);
    if (Target < 0)
        return true;
    // 0 means the message answers nothing. Otherwise this is the id of the message replied to,
    // which is passed to the send and becomes the current mail again once the sending has worked.
    const int replied = FMode == 1 && FFromReceived ? FMessageId : 0;
    const int outbox = folder;
    // The function that runs at the end copies just two numbers and does not capture the window,
    // since the callers close it right after this method returns. For the same reason it asks
    // again for the mails form and the data module, either of which may be gone by then.
    const bool started =
        SendMessageWithProgress(*dm, stored.ListId, replied, Target, [outbox, replied](const TSendResult& Result) {
            TMailsForm* mails = MailsForm();
            if (!Result.Sent) {
                DynaMessOK(mkError, QStringLiteral("The message could not be sent; it waits in the Outbox.\r\n\r\n") +
                                        Result.Error);
                return;
            }
            if (!mails || !dm)
                return;
            mails->ReloadFolderNode(outbox);
            mails->ReloadFolderNode(SpecialMailFolderId(*dm, kMailSent));
            if (replied > 0)
                dm->DatabaseState.CurrentMailID = replied;
            mails->RefreshList();
        });
    if (!started)
        DynaMessOK(mkInformation, QStringLiteral("The message waits in the Outbox: it is sent with the next send, "
                                                 "as a mail check or another send runs now."));
    return true;
}

// ---- New message, import, formats, charset, priority.

void TMailMsgForm::SetBodyContent(const RichDocument& Document, const QString& Text)
{
    FLoading = true;
    if (FBodyFormat == 1) {
        plaintexteditor->setPlainText(Text);
    } else {
        ApplyRichViewTheme(*rve);
        rve->document().items.clear();
        rve->document().items.addParagraph(QString(), 0, 0);
        rve->documentLoaded();
        rve->setCaret(EditPlace{});
        rve->insertDocument(Document);
        rve->setCaret(EditPlace{});
    }
    FLoading = false;
}

// Returns the window to the state of a new message: ids and mode first, then editors, fields and
// FMessage, then the user's defaults. The attachment and header lists, the template and the
// modified mark are left to actNewMessageExecute.
void TMailMsgForm::resetForNewMessage()
{
    FLinkKind = FLinkFromIdType = FLinkFromId = 0;
    FMode = 0;
    FFromReceived = false;
    FMessageId = 0;
    FDraftId = -1;
    FLoading = true;
    plaintexteditor->clear();
    ApplyRichViewTheme(*rve);
    rve->document().items.clear();
    rve->document().items.addParagraph(QString(), 0, 0);
    rve->documentLoaded();
    SetViewOnly(false);
    for (QLineEdit* field : {edFrom, edCC, edBCC, edSubject})
        field->clear();
    edTo->clear();
    FMessage.Clear();
    FLoading = false;
    DisplayMessage();
    // Set again because DisplayMessage() has just put it back to false. Without it, filling in the
    // defaults would no longer count as loading.
    FLoading = true;
    if (dm) {
        if (dm->Options.UseLastAddress)
            edFrom->setText(dm->Options.LastFromAddress);
        edSubject->setText(dm->Options.DefaultSubject);
        edCC->setText(dm->Options.DefaultCC);
        edBCC->setText(dm->Options.DefaultBCC);
    }
    FLoading = false;
    AttachmentImg->clear();
    Panel_NoneImage->show();
}

void TMailMsgForm::actNewMessageExecute()
{
    if (DynaMessCustom2(mkConfirmation,
                        QStringLiteral("You have not saved or sent your current message, are you sure you want to "
                                       "cancel this message and start a new message?"),
                        QString(), QStringLiteral("&New Message"), QStringLiteral("&Cancel")) != mrYesSlot)
        return;
    // The order counts: the lists and the help band read the state that the reset has just made,
    // and the template goes into the emptied body. Doing the template first would lose it.
    resetForNewMessage();
    FillAttachmentList();
    FillHeaderList();
    showHelpBand();
    ApplyNewMailTemplate();
    SetIsModified(false);
}

void TMailMsgForm::actImportFromExecute()
{
    // The open dialog is shared through the data module, so the title, filter, file name and other
    // settings are given anew each time; otherwise those of the last use would show. The folder
    // last visited is kept on purpose in InitialDir.
    TFileDialog& dialog = dm->od;
    if (dialog.InitialDir.isEmpty())
        dialog.InitialDir = ProgramFolder();
    dialog.Title = QStringLiteral("Velm Zentavo  - Mail Message Import File");
    dialog.DefaultExt = QStringLiteral("eml");
    dialog.Filter = QStringLiteral("Mail message files (*.eml)|*.eml");
    dialog.FilterIndex = 1;
    dialog.FileName.clear();
    dialog.FileMustExist = true;
    dialog.AllowMultiSelect = false;
    if (!dialog.Execute())
        return;
    dialog.InitialDir = QFileInfo(dialog.FileName).absolutePath();
    QFile file(dialog.FileName);
    bool loaded = false;
    {
        TBusyCursor busy;
        // At most 64 MiB (67,108,864 bytes) are read, so a huge file cannot fill the memory. The
        // busy cursor lives only in this block and is gone before the message box below can
        // appear.
        loaded = file.open(QIODevice::ReadOnly) && FMessage.Load(file.read(64ll * 1024 * 1024));
    }
    if (!loaded) {
        DynaMessOK(mkInformation, dialog.FileName + QStringLiteral("\r\n\r\nThis file could not be recognized as a "
                                                                   "valid EML file."));
        return;
    }
    // The imported header becomes the window's (fields only: a line break
    // in them is a blank when the message is written).
    FLoading = true;
    auto list = [this](const QByteArray& Name) { return ParseAddressList(FMessage.Headers().rawValue(Name)).text(); };
    edTo->setPlainText(list("To"));
    edCC->setText(list("Cc"));
    edBCC->setText(list("Bcc"));
    FLoading = false;
    // Fills in the sender, subject and body; the recipients were set just above. The import counts
    // as a change, so closing the window afterwards asks first.
    DisplayMessage();
    FillAttachmentList();
    FillHeaderList();
    SetIsModified(true);
}

void TMailMsgForm::ConvertToPlainText()
{
    FLoading = true;
    // The text is taken from the rich document before the format changes, wrapped at 80 columns
    // and given single LF line ends.
    plaintexteditor->setPlainText(wrappedText(rve->document().items, 80).replace(QLatin1String("\r\n"),
                                                                                  QLatin1String("\n")));
    FLoading = false;
    // Has to be set before recordTabsChange(0), which reads it to pick the page. In the old format
    // that call would bring the rich editor back.
    FBodyFormat = 1;
    EditorFormat = 1;
    RecordTabs->SetTabIndex(0);
    recordTabsChange(0);
    SpTBXItem86->setEnabled(false);
    SpTBXItem86->setVisible(false);
    SetPlainTextMode(true);
}

void TMailMsgForm::SetPriority(int Level)
{
    // Level is held within 0 to 4, since it also serves as an index: 7 becomes 4 and -1 becomes 0.
    // Level 2 has an empty band text, so choosing normal priority hides the band.
    FMessage.SetPriority(MimePriority(std::clamp(Level, 0, 4)));
    Label9->setText(QString::fromLatin1(kPriorityBands[std::clamp(Level, 0, 4)]));
    PanelPriority->setVisible(!Label9->text().isEmpty());
    updateActions();
    SetIsModified(true);
}

void TMailMsgForm::fillCharsetMenu()
{
    CharsetMenu->clear();
    const QString current = QString::fromLatin1(FMessage.Charset());
    if (!current.isEmpty()) {
        CharsetMenu->addAction(QStringLiteral("Current Encoding: ") + current)->setEnabled(false);
        CharsetMenu->addSeparator();
    }
    for (const TCharsetEntry& entry : MessageCharsets()) {
        const QString charset = QString::fromLatin1(entry.Charset);
        QAction* item = CharsetMenu->addAction(QString::fromLatin1(entry.Caption));
        item->setCheckable(true);
        // Charset names are compared without regard to case, so "utf-8" in a message still checks
        // an entry named "UTF-8". When nothing matches, no entry is checked, but the line at the
        // top still names the current one.
        item->setChecked(charset.compare(current, Qt::CaseInsensitive) == 0);
        connect(item, &QAction::triggered, this, [this, charset] { SetCharset(charset); });
    }
    CharsetMenu->addSeparator();
    CharsetMenu->addAction(QStringLiteral("Cancel"));
}

void TMailMsgForm::SetCharset(const QString& Charset)
{
    // Not a change of the message's content: it stays unmodified.
    FMessage.SetCharset(Charset.toLatin1());
    applyCharsetToEditors();
}

void TMailMsgForm::applyCharsetToEditors()
{
    // The editors hold UTF-16 text whatever the charset; only the written
    // message turns it into the charset's bytes, so no letter is lost while
    // typing. The styles are formatted again for the new choice.
    rve->documentLoaded();
}

// ---- Attachments.

bool TMailMsgForm::AddAttachmentFile(const QString& Path)
{
    // The old picture goes first, so a file that is refused does not leave the picture of another
    // attachment on show. The list and the modified mark are the caller's task.
    AttachmentImg->clear();
    if (!FMessage.AddAttachmentFile(Path))
        return false;
    showAttachmentPicture(Path);
    return true;
}

void TMailMsgForm::showAttachmentPicture(const QString& Path)
{
    const QString extension = QFileInfo(Path).suffix().toLower();
    const QStringList pictures = {"bmp", "dib", "png", "gif", "jpg", "jpeg"};
    QPixmap picture;
    // The extension is tested first, so other files are not opened as pictures. A file with a
    // picture's extension that does not load shows the "None image" text too.
    if (pictures.contains(extension) && picture.load(Path)) {
        // The picture is fitted into the label's size, with at most 400 by 400. In a label of 600
        // by 300 the frame is 400 by 300, so a picture of 800 by 800 becomes 300 by 300.
        AttachmentImg->setPixmap(picture.scaled(AttachmentImg->size().boundedTo(QSize(400, 400)),
                                                Qt::KeepAspectRatio, Qt::SmoothTransformation));
        Panel_NoneImage->hide();
    } else {
        AttachmentImg->clear();
        Panel_NoneImage->show();
    }
}

void TMailMsgForm::attachmentCurrentChanged()
{
    updateActions();
    QTreeWidgetItem* row = vstAttachments->currentItem();
    if (!row) {
        AttachmentImg->clear();
        Panel_NoneImage->show();
        return;
    }
    // The part index comes from the row and the kind from the shown file name, so a wrong
    // extension also decides how the part is previewed.
    previewAttachment(row->data(0, Qt::UserRole).toInt(), AttachmentKind(row->text(1)));
}

void TMailMsgForm::actAddAttachmentExecute()
{
    TFileDialog& dialog = dm->od;
    dialog.Title = QStringLiteral("Velm Zentavo  - Mail Message Add File as Attachment");
    dialog.DefaultExt.clear();
    dialog.Filter = QStringLiteral(
        "All files (*.*)|*.*|EXE files (*.exe)|*.exe|ZIP files (*.zip)|*.zip|Text files (*.txt)|*.txt");
    dialog.FilterIndex = 1;
    dialog.FileName.clear();
    dialog.FileMustExist = true;
    dialog.PathMustExist = true;
    dialog.AllowMultiSelect = false;
    if (!dialog.Execute())
        return;
    dialog.InitialDir = QFileInfo(dialog.FileName).absolutePath();
    if (!AddAttachmentFile(dialog.FileName)) {
        DynaMessOK(mkInformation,
                   dialog.FileName + QStringLiteral("\r\n\r\nThis file could not be added as an attachment."));
        return;
    }
    FillAttachmentList();
    SetIsModified(true);
}

void TMailMsgForm::DropAttachmentFiles(const QStringList& Paths)
{
    // Paths of 250 characters or more are passed over without a message, and so are files that
    // cannot be added. The list is filled once, after the whole group.
    for (const QString& path : Paths)
        if (path.size() < 250)
            AddAttachmentFile(path);
    FillAttachmentList();
    SetIsModified(true);
}

void TMailMsgForm::actRemoveAttachmentExecute()
{
    QTreeWidgetItem* row = vstAttachments->currentItem();
    if (!row || !dm)
        return;
    const int part = row->data(0, Qt::UserRole).toInt();
    if (DynaMessCustom2DontShow(dm->Options.ConfirmDeleteItem, mkWarning,
                                shownFileName(row->text(1)) +
                                    QStringLiteral("\r\n\r\nAre you sure you want to remove this attachment from the "
                                                   "message?"),
                                QString(), QStringLiteral("&Delete Attachment"), QStringLiteral("&Cancel")) != mrYesSlot)
        return;
    // When the message does not remove the part, nothing else changes: the list stays and the
    // window is not marked as modified.
    if (!FMessage.RemoveAttachment(part))
        return;
    FillAttachmentList();
    SetIsModified(true);
}

void TMailMsgForm::actRemoveAllAttachmentsExecute()
{
    if (!dm || DynaMessCustom2DontShow(dm->Options.ConfirmDeleteItem, mkWarning,
                                       QStringLiteral("Are you sure you want to remove ALL attachments from the "
                                                      "message?"),
                                       QString(), QStringLiteral("&Delete All Attachments"),
                                       QStringLiteral("&Cancel")) != mrYesSlot)
        return;
    FMessage.RemoveAllAttachments();
    FillAttachmentList();
    SetIsModified(true);
}

// ---- Record tabs.

void TMailMsgForm::recordTabsChange(int Index)
{
    RecordTabs->setProperty("Tag", Index);
    setUpdatesEnabled(false);
    // Tab 0 leads to page 0 or 1, depending on the format, and each later tab to the page one
    // higher: Attachments (1) to page 2, Advanced Headers (2) to page 3. Updates are off during
    // the switch to avoid flicker.
    Pages->setCurrentIndex(Index == 0 ? (FBodyFormat == 1 ? 1 : 0) : Index + 1);
    setUpdatesEnabled(true);
    // Only one page is on show, so the first visible and enabled widget in this list is the one
    // that belongs to it. In a window not yet shown nothing is visible and the focus stays where
    // it is.
    for (QWidget* target : std::initializer_list<QWidget*>{rve, plaintexteditor, vstAttachments, vstMsgHeaders})
        if (target->isVisible() && target->isEnabled()) {
            target->setFocus();
            break;
        }
}

// ---- The sender menu.

QStringList TMailMsgForm::SenderEntries()
{
    // Gives the account addresses first, then the separator text and the recent senders. Blank
    // recent entries are left out. Without a data module the list is empty.
    QStringList entries;
    if (!dm)
        return entries;
    if (TdmMail* slice = MailOf(*dm)) {
        slice->LoadSendAccounts();
        for (const auto& account : slice->SendAccounts)
            entries << account->FromAddress;
    }
    if (dm->Options.MRUFromAddresses.Count() > 0) {
        entries << kSeparatorEntry;
        for (const QString& entry : dm->Options.MRUFromAddresses.Items())
            if (!entry.trimmed().isEmpty())
                entries << entry;
    }
    return entries;
}

void TMailMsgForm::popupFromMenu()
{
    edFrom->setFocus();
    pmFrom->clear();
    pmFrom->addSection(QStringLiteral("Recently Used Addresses:"));
    const QStringList entries = SenderEntries();
    for (const QString& entry : entries) {
        if (entry == kSeparatorEntry) {
            pmFrom->addSeparator();
            continue;
        }
        pmFrom->addAction(entry, this, [this, entry] {
            // setText does not send textEdited, so the window is marked as modified by hand in the
            // next line.
            edFrom->setText(entry.trimmed());
            SetIsModified(true);
        });
    }
    const QString sender = edFrom->text();
    const QStringList& recent = dm ? dm->Options.MRUFromAddresses.Items() : QStringList();
    SpTBXItem65->setText(QStringLiteral("Add \"%1\" to List").arg(sender));
    // Adding is offered only for a sender that is in neither the recent list nor the accounts, and
    // removing only for one in the recent list. An account address that was never added therefore
    // shows neither entry.
    SpTBXItem65->setVisible(!sender.isEmpty() && !recent.contains(sender) && !entries.contains(sender));
    SpTBXItem69->setText(QStringLiteral("Remove \"%1\" from List").arg(sender));
    SpTBXItem69->setVisible(recent.contains(sender));
    pmFrom->addSeparator();
    pmFrom->addAction(SpTBXItem65);
    pmFrom->addAction(SpTBXItem69);
    pmFrom->addSeparator();
    commonPhraseMenu(pmFrom, QStringLiteral("Choose Common Phrase"), true);
    pmFrom->addAction(QStringLiteral("Cut"), edFrom, &QLineEdit::cut);
    pmFrom->addAction(QStringLiteral("Copy"), edFrom, &QLineEdit::copy);
    pmFrom->addAction(QStringLiteral("Paste"), edFrom, &QLineEdit::paste);
    pmFrom->addSeparator();
    pmFrom->addAction(QStringLiteral("Cancel"));
    pmFrom->popup(edFrom->mapToGlobal(QPoint(0, 20)));
}

namespace {

TMailMsgForm::TContactChooser& contactChooser()
{
    // One chooser serves all message windows. It is made at the first use and stays empty until
    // SetContactChooser is called; ChooseContact tests for that and tells the user.
    static TMailMsgForm::TContactChooser chooser;
    return chooser;
}

}  // namespace

void TMailMsgForm::SetContactChooser(TContactChooser Chooser)
{
    contactChooser() = std::move(Chooser);
}

void TMailMsgForm::ChooseContact(QWidget* Field)
{
    if (!dm || !dm->Connected())
        return;
    if (!contactChooser()) {
        DynaMessOK(mkInformation,
                   QStringLiteral("\"Choose a Contact...\" is not available in this version of Zentavo yet."));
        return;
    }
    // The menu dropped from elsewhere acts on To.
    auto* line = qobject_cast<QLineEdit*>(Field);
    if (line != edCC && line != edBCC)
        line = nullptr;
    QString addresses = line ? line->text() : edTo->toPlainText();
    // The chooser gets the present addresses and changes them in place. When it returns false the
    // field is left as it was and the window stays unmodified.
    if (!contactChooser()(addresses))
        return;
    FLoading = true;
    if (line)
        line->setText(addresses);
    else
        edTo->setPlainText(addresses);
    FLoading = false;
    SetIsModified(true);
}

void TMailMsgForm::AddSenderToList()
{
    // The address is compared exactly as typed, so the same one with other capitals or an extra
    // blank counts as new.
    if (dm && !edFrom->text().isEmpty() && !dm->Options.MRUFromAddresses.Items().contains(edFrom->text()))
        dm->Options.MRUFromAddresses.Add(edFrom->text());
}

void TMailMsgForm::RemoveSenderFromList()
{
    if (dm)
        dm->Options.MRUFromAddresses.Remove(edFrom->text());
}

void TMailMsgForm::popupToMenu(QWidget* Field)
{
    Field->setFocus();
    pmTo->clear();
    QAction* choose = pmTo->addAction(QStringLiteral("Choose a Contact..."));
    choose->setEnabled(dm && dm->Connected());
    connect(choose, &QAction::triggered, this, [this, Field] { ChooseContact(Field); });
    commonPhraseMenu(pmTo, QStringLiteral("Choose Common Phrase"), true);
    pmTo->addSeparator();
    // Cut, copy and paste act on the field that opened the menu. A field that is not a QLineEdit
    // is taken to be edTo, the only other kind this menu is opened for.
    if (auto* line = qobject_cast<QLineEdit*>(Field)) {
        pmTo->addAction(QStringLiteral("Cut"), line, &QLineEdit::cut);
        pmTo->addAction(QStringLiteral("Copy"), line, &QLineEdit::copy);
        pmTo->addAction(QStringLiteral("Paste"), line, &QLineEdit::paste);
    } else {
        pmTo->addAction(QStringLiteral("Cut"), edTo, &QTextEdit::cut);
        pmTo->addAction(QStringLiteral("Copy"), edTo, &QTextEdit::copy);
        pmTo->addAction(QStringLiteral("Paste"), edTo, &QTextEdit::paste);
    }
    pmTo->addSeparator();
    pmTo->addAction(QStringLiteral("Cancel"));
    pmTo->popup(Field->mapToGlobal(QPoint(0, 20)));
}

// ---- The address completion.

void TMailMsgForm::TimerEditTimer()
{
    // Looks up the address field that has the focus now, which need not be the one whose edit
    // started the timer. When the focus has left the address fields the list is hidden. The field
    // is kept in FCompletionEdit, because the focus may move into the list before an entry is
    // taken.
    TimerEdit->stop();
    FCompletionEdit = nullptr;
    for (QWidget* field : std::initializer_list<QWidget*>{edTo, edCC, edBCC})
        if (field->hasFocus())
            FCompletionEdit = field;
    if (!FCompletionEdit || !dm) {
        HideCompletion();
        return;
    }
    const QString text = FCompletionEdit == edTo ? edTo->toPlainText() : static_cast<QLineEdit*>(FCompletionEdit)->text();
    std::vector<std::pair<QString, QString>> rows;
    // A failed lookup counts as no matches: rows stays empty and the list is hidden, so typing is
    // not interrupted by a message.
    try {
        rows = AddressCompletions(*dm, text);
    } catch (const std::exception&) {
    }
    vstPopup->clear();
    for (const auto& [name, address] : rows) {
        auto* item = new QTreeWidgetItem(vstPopup);
        item->setText(0, name);
        item->setText(1, address);
    }
    if (rows.empty()) {
        HideCompletion();
        return;
    }
    vstPopup->setCurrentItem(vstPopup->topLevelItem(0));
    const int rowHeight = vstPopup->sizeHintForRow(0) > 0 ? vstPopup->sizeHintForRow(0) : 18;
    // One row is added for the header, and at most eight row heights are shown. With a row height
    // of 18, three matches give 4 times 20, or 80 pixels; twenty matches give 160 and the list
    // scrolls.
    const int shown = std::min<int>(int(rows.size()) + 1, 8);
    // The place is worked out in the window's own coordinates, because the frame is a child of the
    // window and not of the field.
    const QPoint below = FCompletionEdit->mapTo(this, QPoint(0, FCompletionEdit->height()));
    PanelPopup->setGeometry(below.x(), below.y(), std::max(360, FCompletionEdit->width()), (rowHeight + 2) * shown);
    PanelPopup->raise();
    PanelPopup->show();
}

void TMailMsgForm::TakeCompletion()
{
    QTreeWidgetItem* row = vstPopup->currentItem();
    // A click can come when no row is current or before any field was looked up, and then nothing
    // is taken. Otherwise the second column replaces the whole text of the field.
    if (!row || !FCompletionEdit)
        return;
    FLoading = true;
    if (FCompletionEdit == edTo)
        edTo->setPlainText(row->text(1));
    else
        static_cast<QLineEdit*>(FCompletionEdit)->setText(row->text(1));
    FLoading = false;
    SetIsModified(true);
    // The focus goes back to the field before the list is hidden; hiding a widget that has the
    // focus would let Qt choose where it goes.
    FCompletionEdit->setFocus();
    HideCompletion();
}

void TMailMsgForm::HideCompletion()
{
    PanelPopup->hide();
}

// ---- Keys and drops.

QLineEdit* TMailMsgForm::singleLineField(QObject* Object) const
{
    // edTo is missing here because it is a QTextEdit. The caller uses the result to apply the drop
    // rules, which are only for single-line fields.
    for (QLineEdit* field : {edFrom, edCC, edBCC, edSubject})
        if (Object == field)
            return field;
    return nullptr;
}

bool TMailMsgForm::DropTextOn(QLineEdit* Field, const QString& Text)
{
    if (!Field || Field->isReadOnly())
        return false;
    QString text = Text;
    // CR LF is replaced first, so a line break gives one blank and not two: "a", CR LF, "b"
    // becomes "a b". The length limit is tested afterwards, so texts of 200 characters or more in
    // that form are refused.
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (text.isEmpty() || text.size() >= 200)
        return false;
    // A dropped text replaces the field's content; it is not inserted at the cursor.
    Field->setText(text);
    SetIsModified(true);
    return true;
}

bool TMailMsgForm::eventFilter(QObject* Watched, QEvent* Event)
{
    const QEvent::Type type = Event->type();
    // The address fields install this filter before buildPages makes the attachment list, so the
    // pointer is tested before viewport() is called.
    if (vstAttachments && Watched == vstAttachments->viewport()) {
        if (type == QEvent::DragEnter || type == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(Event);
            if (compose() && drag->mimeData()->hasUrls()) {
                drag->acceptProposedAction();
                return true;
            }
        } else if (type == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(Event);
            QStringList paths;
            for (const QUrl& url : drop->mimeData()->urls())
                if (url.isLocalFile())
                    paths << url.toLocalFile();
            if (compose() && !paths.isEmpty()) {
                DropAttachmentFiles(paths);
                drop->acceptProposedAction();
            }
            // A drop on the list is used up even when nothing was added, so the tree's own drop
            // handling never sees it. Links that are not local files are ignored.
            return true;
        }
        return TBaseRichEditForm::eventFilter(Watched, Event);
    }
    if (QLineEdit* field = singleLineField(Watched)) {
        if (type == QEvent::DragEnter || type == QEvent::DragMove) {
            auto* drag = static_cast<QDropEvent*>(Event);
            if (drag->mimeData()->hasText() && !field->isReadOnly())
                drag->acceptProposedAction();
            else
                drag->ignore();
            return true;
        }
        if (type == QEvent::Drop) {
            auto* drop = static_cast<QDropEvent*>(Event);
            if (DropTextOn(field, drop->mimeData()->text()))
                drop->acceptProposedAction();
            // Returning true also for a refused text keeps the QLineEdit from inserting it in its
            // own way, which would get round the length limit and the read-only test.
            return true;
        }
    }
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto* key = static_cast<QKeyEvent*>(Event);
        const bool release = type == QEvent::KeyRelease;
        // The list acts when Enter is released. Enter takes the current row; Tab and Escape close
        // the list and give the focus back to the field.
        if (Watched == vstPopup && release) {
            if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
                TakeCompletion();
                return true;
            }
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Escape) {
                HideCompletion();
                if (FCompletionEdit)
                    FCompletionEdit->setFocus();
                return true;
            }
        }
        // Tab is also caught when pressed, because Qt moves the focus on the press. Waiting for
        // the release would be too late, as the list would have lost the focus by then.
        if (Watched == vstPopup && !release && key->key() == Qt::Key_Tab) {
            HideCompletion();
            if (FCompletionEdit)
                FCompletionEdit->setFocus();
            return true;
        }
        const bool recipient = Watched == edTo || Watched == edCC || Watched == edBCC;
        // Down in the sender field opens its menu on release, but the press is used up as well, so
        // one keystroke does not act twice.
        if (Watched == edFrom && key->key() == Qt::Key_Down) {
            if (release)
                popupFromMenu();
            return true;
        }
        if (recipient || Watched == edSubject) {
            // Escape closes the completion list and goes no further, so it does not reach the
            // window. In the subject field it is passed on as usual.
            if (key->key() == Qt::Key_Escape && recipient) {
                HideCompletion();
                return true;
            }
            if (key->key() == Qt::Key_Up && recipient)
                return true;
            if (key->key() == Qt::Key_Down) {
                if (release) {
                    // With matches on show, Down moves into the list; otherwise it drops the
                    // field's menu. The subject has no completion, so there it always opens the
                    // menu.
                    if (recipient && PanelPopup->isVisible() && vstPopup->topLevelItemCount() > 0) {
                        vstPopup->setFocus();
                    } else {
                        popupToMenu(static_cast<QWidget*>(Watched));
                    }
                }
                return true;
            }
        }
    }
    return TBaseRichEditForm::eventFilter(Watched, Event);
}

// ---- Closing and settings.

bool TMailMsgForm::FormCloseQuery()
{
    // The base's answer is not used; the decision is made here. A window for reading (mode 2)
    // never asks. Settings are saved only once the closing is certain, so a refused close stores
    // nothing.
    TBaseRichEditForm::FormCloseQuery();
    if (IsModified() && FMode != 2 &&
        DynaMessCustom2(mkWarning,
                        QStringLiteral("This message hasn't been sent or saved. Do you want to cancel your changes."),
                        QString(), QStringLiteral("&Cancel Changes"), QStringLiteral("Do &Not Cancel")) != mrYesSlot)
        return false;
    SetIsModified(false);
    SaveSettings();
    return true;
}

void TMailMsgForm::closeEvent(QCloseEvent* Event)
{
    if (FormCloseQuery())
        Event->accept();
    else
        Event->ignore();
}

void TMailMsgForm::LoadSettings()
{
    // Both rows start as hidden and are applied after the try block, so they get a definite state
    // even when the settings cannot be read.
    bool showCC = false, showBCC = false;
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (registry.OpenKey(kMsgSection, false)) {
            auto has = [&registry](const char* Name) { return registry.ValueExists(QString::fromLatin1(Name)); };
            // Sizes and places are used only in pairs and have lower limits: a stored width of 120
            // becomes 300, and a left edge of -8 becomes 0, so the window cannot end up tiny or
            // off the top left of the screen.
            if (has("Width") && has("Height"))
                resize(std::max(300, registry.ReadInteger(QStringLiteral("Width"))),
                       std::max(200, registry.ReadInteger(QStringLiteral("Height"))));
            if (has("Left") && has("Top"))
                move(std::max(0, registry.ReadInteger(QStringLiteral("Left"))),
                     std::max(0, registry.ReadInteger(QStringLiteral("Top"))));
            if (has("ShowCC"))
                showCC = registry.ReadBool(QStringLiteral("ShowCC"));
            if (has("ShowBCC"))
                showBCC = registry.ReadBool(QStringLiteral("ShowBCC"));
            if (has("HlpPanel.visible"))
                HlpPanel->setVisible(registry.ReadBool(QStringLiteral("HlpPanel.visible")));
            if (has("Ruler.visible"))
                SetRulerVisible(registry.ReadBool(QStringLiteral("Ruler.visible")));
            // A missing key keeps the templates hidden.
            if (has("ShowTemplates"))
                FShowTemplates = registry.ReadBool(QStringLiteral("ShowTemplates"));
            // The splitter gets proportions from the stored width: the default of 240 gives 480
            // for the pages and 240 for the templates. Widths below 80 are raised, so an opened
            // panel is never too thin to grip.
            const int width = has("PanelTemplates.width") ? registry.ReadInteger(QStringLiteral("PanelTemplates.width")) : 240;
            PanelTemplates->resize(std::max(80, width), PanelTemplates->height());
            if (has("ExSplitter1.shrunken") && registry.ReadBool(QStringLiteral("ExSplitter1.shrunken")))
                ExSplitter1->setSizes({1, 0});
            else
                ExSplitter1->setSizes({std::max(200, width * 2), std::max(80, width)});
            const int tree =
                has("PanelTemplatesTree.height") ? registry.ReadInteger(QStringLiteral("PanelTemplatesTree.height")) : 180;
            if (has("SplitterMailsDet.shrunken") && registry.ReadBool(QStringLiteral("SplitterMailsDet.shrunken")))
                SplitterMailsDet->setSizes({0, 1});
            else
                SplitterMailsDet->setSizes({std::max(40, tree), 220});
        }
    } catch (const std::exception&) {
    }
    SetShowCC(showCC);
    SetShowBCC(showBCC);
}

void TMailMsgForm::SaveSettings()
{
    try {
        TvelmRegistry registry(MainSettingsFile());
        if (!registry.OpenKey(kMsgSection, true))
            return;
        registry.WriteBool(QStringLiteral("Maximized"), isMaximized());
        // A maximized window's size is not written, so the last normal size and place stay stored.
        if (!isMaximized()) {
            registry.WriteInteger(QStringLiteral("Top"), y());
            registry.WriteInteger(QStringLiteral("Left"), x());
            registry.WriteInteger(QStringLiteral("Width"), width());
            registry.WriteInteger(QStringLiteral("Height"), height());
        }
        registry.WriteBool(QStringLiteral("ShowCC"), tbiShowCC->isChecked());
        registry.WriteBool(QStringLiteral("ShowBCC"), tbiShowBCC->isChecked());
        // isHidden() tells whether the band itself was hidden. isVisible() would also be false
        // when only the window is not on show, and would store the wrong choice.
        registry.WriteBool(QStringLiteral("HlpPanel.visible"), !HlpPanel->isHidden());
        registry.WriteBool(QStringLiteral("Ruler.visible"), RulerVisible());
        // A window opened for reading does not write the template settings, so closing one cannot
        // change how the composing windows open.
        if (compose()) {
            registry.WriteBool(QStringLiteral("ShowTemplates"), FShowTemplates);
            const QList<int> panel = ExSplitter1->sizes(), tree = SplitterMailsDet->sizes();
            // A hidden panel also reports a width of 0, so it counts as shrunken only while the
            // templates are switched on. A width of 0 is never stored, which keeps the last useful
            // width for the next opening.
            const bool panelShrunken = FShowTemplates && panel.size() > 1 && panel[1] == 0;
            const bool treeShrunken = !tree.isEmpty() && tree[0] == 0;
            registry.WriteBool(QStringLiteral("ExSplitter1.shrunken"), panelShrunken);
            if (!panelShrunken && panel.size() > 1 && panel[1] > 0)
                registry.WriteInteger(QStringLiteral("PanelTemplates.width"), panel[1]);
            registry.WriteBool(QStringLiteral("SplitterMailsDet.shrunken"), treeShrunken);
            if (!treeShrunken && !tree.isEmpty())
                registry.WriteInteger(QStringLiteral("PanelTemplatesTree.height"), tree[0]);
        }
    } catch (const std::exception&) {
    }
}

void InstallMessageWindowOpener(Tdm& Module)
{
    // Lets the data module open a message by its id without knowing this class. The returned
    // window is not kept, as it deletes itself on closing.
    Module.OpenMessageWindow = [](int MessageId) { TMailMsgForm::OpenStoredMessage(MessageId); };
}

void RegisterMailMessageWindow()
{
    // Connects this window to the mails form, which calls the function for replies, and to the
    // list of tool windows, which makes an empty message window by class name. It must run before
    // either is asked for one.
    TMailsForm::SetReplyOpener(
        [](int MessageId, int FolderId, bool All) -> QWidget* { return TMailMsgForm::OpenReply(MessageId, FolderId, All); });
    RegisterToolWindow(QString::fromLatin1(kMailMessageWindowClass), [] { return new TMailMsgForm; });
}
