// The data module's rich-text popup menu pmRV (see dm.h): every read-only
// rich-text pane attaches it; its copy, select, "Copy Hyperlink", export and
// print commands act on the pane it opened on. The item states come from
// rich_view_menu.h; the printing goes through the print preview the
// program registers (dm_print.cpp); the research, send-to and new-linked
// commands are dm_content_commands.cpp.
#include "app/datamodule/dm.h"
#include "app/links/link_schemes.h"

#include "app/datamodule/rich_view_menu.h"
#include "app/datamodule/web_research.h"
#include "app/sections/section_window.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/utils/text_utils.h"
#include "foundation/winutils/desktop_checks.h"
#include "platform/richtext/view/rich_view.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>

namespace {

// Builds one shared popup menu on first use and runs its commands for the attached rich-text
// panes. A right click ends in OpenRichViewMenu, which stores the pane and the click point in
// FRVPopupComponent and FRVPopupPoint, has pmRVPopup work out the item states, and then shows the
// menu. The command handlers run later and take no arguments: they find their pane through
// RichViewPopupComponent, and do nothing when there is none. The web research submenu is filled
// separately, each time it is about to show.
constexpr int kMailSectionCode = 9;

QIcon iconOf(TVelmPngImageList* List, int Index)
{
    // Gives an empty icon for a missing list or an index past its end: with 23 images, index 22 is
    // the last one served. Negative indexes are not checked, so callers must pass zero or more.
    return List && Index < List->Count() ? List->Icon(Index) : QIcon();
}

void notBuiltYet(const QString& Caption)
{
    QString name = Caption;
    // An ampersand in a caption marks its mnemonic letter and would show up as a stray character
    // in the message: "&Export" becomes "Export".
    name.remove(QLatin1Char('&'));
    DynaMessOK(mkInformation, QStringLiteral("\"%1\" is not available yet in this version.").arg(name));
}

void showNoPrinter()
{
    DynaMessOK(mkError, QStringLiteral("A default printer must be defined first. Please consult the Windows help on "
                                       "setting up a default printer."));
}

void applyState(QAction* Action, const TRichViewItemState& State)
{
    Action->setEnabled(State.Enabled);
    Action->setVisible(State.Visible);
}

// Restores the normal cursor on every way out of an export.
class TBusyCursorScope {
public:
    TBusyCursorScope() { SetBusyCursor(true, false); }
    ~TBusyCursorScope() { SetBusyCursor(false, false); }
    // A copy would have a destructor of its own and would take the busy cursor away while the
    // export still runs.
    TBusyCursorScope(const TBusyCursorScope&) = delete;
    TBusyCursorScope& operator=(const TBusyCursorScope&) = delete;
};

}  // namespace

// Must run once only: FRichViewMenu owns the menu, pmRV and the item members are plain pointers
// into it, and a second run would destroy the menu they came from. RichViewMenu keeps to this by
// testing pmRV first.
void Tdm::makeRichViewMenu()
{
    FRichViewMenu = std::make_unique<QMenu>();
    pmRV = FRichViewMenu.get();
    pmRV->setObjectName(QStringLiteral("pmRV"));
    // Adds one item to pmRV or to a submenu. The menu becomes the parent of the action, so nothing
    // here has to delete it, and the object name is the member's name.
    const auto add = [this](QMenu* Menu, const char* Name, const QString& Caption, QIcon Icon,
                            void (Tdm::*Handler)()) {
        QAction* action = Menu->addAction(Icon, Caption);
        action->setObjectName(QLatin1String(Name));
        if (Handler)
            connect(action, &QAction::triggered, this, Handler);
        else
            connect(action, &QAction::triggered, this, [action] { notBuiltYet(action->text()); });
        return action;
    };
    TVelmPngImageList* small = ImageListSmall;
    mnurvResearchDO = add(pmRV, "mnurvResearchDO", QStringLiteral("Research \"Text\" in Zentavo"),
                          iconOf(ImageListMain16, 23), &Tdm::mnurvResearchDOClick);
    mnurvResearchWeb = pmRV->addMenu(iconOf(small, 381), QStringLiteral("Research \"text\" on the Web"));
    mnurvResearchWeb->setObjectName(QStringLiteral("mnurvResearchWeb"));
    // The submenu and the action that stands for it in pmRV are two objects. Both carry the name,
    // since pmRVPopup enables and hides the action while the entries go into the submenu.
    mnurvResearchWeb->menuAction()->setObjectName(QStringLiteral("mnurvResearchWeb"));
    // Filling at aboutToShow means the list is read afresh at each opening, and not at all if the
    // submenu is never opened.
    connect(mnurvResearchWeb, &QMenu::aboutToShow, this, [this] { mnurichResearchPopup(); });
    tbrvmSendTo = pmRV->addMenu(QStringLiteral("Send to"));
    tbrvmSendTo->setObjectName(QStringLiteral("tbrvmSendTo"));
    tbrvmSendTo->menuAction()->setObjectName(QStringLiteral("tbrvmSendTo"));
    tbrvmComposeMailfromContent = add(tbrvmSendTo, "tbrvmComposeMailfromContent",
                                      QStringLiteral("Compose Mail from Content..."), iconOf(small, 12),
                                      &Tdm::tbrvmComposeMailfromContentClick);
    tbrvmComposeReplyfromContent = add(tbrvmSendTo, "tbrvmComposeReplyfromContent",
                                       QStringLiteral("Compose Reply from Content..."), iconOf(small, 449),
                                       &Tdm::tbrvmComposeReplyfromContentClick);
    tbrvmSendToMobileDevice = add(tbrvmSendTo, "tbrvmSendToMobileDevice", QStringLiteral("Send To Mobile Device..."),
                                  iconOf(small, 240), &Tdm::tbrvmSendToMobileDeviceClick);
    tvrvmSendContentasNetworkNote = add(tbrvmSendTo, "tvrvmSendContentasNetworkNote",
                                        QStringLiteral("Send Content as a Network Note..."),
                                        iconOf(ImageListMain16, 30), &Tdm::tvrvmSendContentasNetworkNoteClick);
    tbrvmSendTo->addSeparator();
    tbistNewTask = add(tbrvmSendTo, "tbistNewTask", QStringLiteral("As New Linked Task"), iconOf(small, 126),
                       &Tdm::tbistNewTaskClick);
    tbistNewAppointment = add(tbrvmSendTo, "tbistNewAppointment", QStringLiteral("As New Linked Appointment"),
                              iconOf(small, 122), &Tdm::tbistNewAppointmentClick);
    tbistNewJournal = add(tbrvmSendTo, "tbistNewJournal", QStringLiteral("As New Linked Journal Entry"),
                          iconOf(small, 124), &Tdm::tbistNewJournalClick);
    tbistNewScribeNote = add(tbrvmSendTo, "tbistNewScribeNote", QStringLiteral("As New Linked Vuzezu Note"),
                             iconOf(small, 125), &Tdm::tbistNewScribeNoteClick);
    pmRV->addSeparator();
    pmiCopy = add(pmRV, "pmiCopy", QStringLiteral("Copy"), iconOf(small, 103), &Tdm::pmiCopyClick);
    pmiCopyHyperlink = add(pmRV, "pmiCopyHyperlink", QStringLiteral("Copy Hyperlink"), {}, &Tdm::pmiCopyHyperlinkClick);
    // Holds until the first pmRVPopup, which sets the real state from the item under the click.
    pmiCopyHyperlink->setEnabled(false);
    pmiSelectAllandCopy = add(pmRV, "pmiSelectAllandCopy", QStringLiteral("Select All and Copy"), {},
                              &Tdm::pmiSelectAllandCopyClick);
    pmiSelectAll = add(pmRV, "pmiSelectAll", QStringLiteral("Select All"), iconOf(small, 80), &Tdm::pmiSelectAllClick);
    pmRV->addSeparator();
    pmiExport = add(pmRV, "pmiExport", QStringLiteral("Export as..."), iconOf(small, 489), &Tdm::pmiExportClick);
    pmRV->addSeparator();
    pmiPrintSetting = add(pmRV, "pmiPrintSetting", QStringLiteral("Print Setting..."), {}, &Tdm::pmiPrintSettingClick);
    pmiPrintPreview = add(pmRV, "pmiPrintPreview", QStringLiteral("Print Preview..."), iconOf(small, 77),
                          &Tdm::pmiPrintPreviewClick);
    pmiPrint = add(pmRV, "pmiPrint", QStringLiteral("Print..."), iconOf(small, 78), &Tdm::pmiPrintClick);
    pmRV->addSeparator();
    // Needs no handler: triggering any item closes the menu.
    pmRV->addAction(QStringLiteral("Cancel"))->setObjectName(QStringLiteral("SpTBXItem21"));
}

// The way to reach the menu: it is built on the first call and the same object is returned
// afterwards.
QMenu* Tdm::RichViewMenu()
{
    if (!pmRV)
        makeRichViewMenu();
    return pmRV;
}

// Call it once for a pane. Each call adds another connection, so a second one would open the menu
// twice for a single right click.
void Tdm::AttachRichViewMenu(RichView* View)
{
    if (!View)
        return;
    RichViewOptions options = View->options();
    // The right click that opens the menu must leave the selection alone, because Copy and the
    // research captions work on it.
    options.rightClickDeselects = false;
    View->setOptions(options);
    View->setContextMenuPolicy(Qt::CustomContextMenu);
    // Capturing the raw View is sound here because View is also the sender: once it is destroyed,
    // the signal can no longer arrive.
    connect(View, &QWidget::customContextMenuRequested, this, [this, View](const QPoint& Point) {
        OpenRichViewMenu(View, Point);
    });
}

void Tdm::OpenRichViewMenu(RichView* View, const QPoint& ClientPoint)
{
    QMenu* menu = RichViewMenu();
    // The pane and the point must be stored before pmRVPopup runs, as it reads both to find the
    // selection and the hyperlink. They also have to outlast this call, since popup() returns at
    // once and the chosen command runs later.
    FRVPopupComponent = View;
    FRVPopupPoint = ClientPoint;
    pmRVPopup();
    // The point is in viewport coordinates, so it is mapped through the viewport. Without a view
    // it is taken as a screen position already.
    const QPoint global = View ? View->viewport()->mapToGlobal(ClientPoint) : ClientPoint;
    // When PopupRichViewMenu is set, it replaces the normal display but still gets the menu with
    // its states applied.
    if (PopupRichViewMenu)
        PopupRichViewMenu(menu, global);
    else
        menu->popup(global);
}

// Null when no component is stored or when the stored one is not a RichView; the callers test for
// it.
RichView* Tdm::RichViewPopupComponent() const
{
    return dynamic_cast<RichView*>(FRVPopupComponent.data());
}

// Collects the facts about the pane, the user and the connection in one input, lets
// RichViewPopupState decide, and copies the answer to the items. A new item needs a line here, or
// it keeps the state it was built with.
void Tdm::pmRVPopup()
{
    // Makes sure the items exist, because they are dereferenced below without a test.
    RichViewMenu();
    RichView* view = RichViewPopupComponent();
    TRichViewPopupInput input;
    input.IsRichView = view != nullptr;
    input.HasSelection = view && view->hasSelection();
    input.SelectedText = input.HasSelection ? view->selectedText() : QString();
    input.HasHyperlinkText = HyperlinkTextAtPopup();
    input.MailReceiving = MailReceiving();
    input.Connected = Connected();
    input.SignedIn = SignedIn();
    // Without a mail section window, or with one of another type, MailMessageFocused keeps the
    // default of the input structure.
    if (auto* mail = dynamic_cast<TSectionWindow*>(SectionWindow(kMailSectionCode)))
        input.MailMessageFocused = mail->ItemList() && mail->ItemList()->currentIndex().isValid();
    input.HasPermission = [this](int Permission) { return HasPermission(Permission); };
    const TRichViewPopupState state = RichViewPopupState(input);
    applyState(pmiCopy, state.Copy);
    applyState(pmiCopyHyperlink, state.CopyHyperlink);
    applyState(tvrvmSendContentasNetworkNote, state.NetworkNote);
    applyState(tbrvmSendToMobileDevice, state.SendToMobile);
    applyState(tbrvmComposeMailfromContent, state.ComposeMail);
    applyState(tbrvmComposeReplyfromContent, state.ComposeReply);
    applyState(tbistNewTask, state.NewTask);
    applyState(tbistNewAppointment, state.NewAppointment);
    applyState(tbistNewScribeNote, state.NewNote);
    applyState(tbistNewJournal, state.NewJournal);
    // A submenu is enabled and hidden through its menu action, not through the QMenu itself.
    applyState(tbrvmSendTo->menuAction(), state.SendTo);
    applyState(mnurvResearchDO, state.ResearchHere);
    applyState(mnurvResearchWeb->menuAction(), state.ResearchWeb);
    // An empty caption leaves the texts of the previous opening in place. The hint is more than a
    // tooltip: mnurichResearchClick reads it back as the search text.
    if (!state.ResearchHereCaption.isEmpty()) {
        mnurvResearchDO->setText(state.ResearchHereCaption);
        mnurvResearchWeb->setTitle(state.ResearchWebCaption);
        mnurvResearchWeb->menuAction()->setToolTip(state.ResearchWebHint);
        mnurvResearchWeb->setToolTip(state.ResearchWebHint);
    }
}

void Tdm::mnurichResearchPopup()
{
    if (!mnurvResearchWeb)
        return;
    // clear() deletes the items of the last opening, which the submenu owns; without it the list
    // would grow each time.
    mnurvResearchWeb->clear();
    const QIcon icon = iconOf(ImageListSmall, 33);
    for (const TWebResearchEntry& entry : ReadWebResearchList(WebResearchFileName())) {
        QAction* item = mnurvResearchWeb->addAction(icon, entry.Name);
        item->setObjectName(QStringLiteral("mnurichResearchItem"));
        item->setToolTip(entry.Address);
        item->setStatusTip(entry.Address);
        // The entry is captured by value, because the list it comes from is gone when the user
        // clicks.
        connect(item, &QAction::triggered, this, [this, entry] { mnurichResearchClick(entry); });
    }
}

void Tdm::mnurichResearchClick(const TWebResearchEntry& Entry)
{
    if (!RichViewPopupComponent() || !mnurvResearchWeb)
        return;
    // The selection the menu opened on, kept as the submenu's hint.
    OpenLink(WebResearchAddress(Entry, mnurvResearchWeb->menuAction()->toolTip()), true, TLinkSource::Program);
}

void Tdm::pmiCopyClick()
{
    if (RichView* view = RichViewPopupComponent())
        view->copy();
}

void Tdm::pmiSelectAllClick()
{
    if (RichView* view = RichViewPopupComponent()) {
        view->selectAll();
        // Requests a repaint so that the new selection shows.
        view->viewport()->update();
    }
}

void Tdm::pmiSelectAllandCopyClick()
{
    if (RichView* view = RichViewPopupComponent()) {
        // Both steps resolve to the same stored pane, so the text copied is the text just
        // selected.
        pmiSelectAllClick();
        view->copy();
    }
}

void Tdm::pmiPrintSettingClick()
{
    if (!RichViewPopupComponent())
        return;
    // The setup dialog is opened only when a printer exists; otherwise the user is told what to do
    // first.
    if (!PrinterInstalled()) {
        showNoPrinter();
        return;
    }
    ShowPrinterSetup();
}

void Tdm::pmiPrintPreviewClick()
{
    // Preview and print share PrintRichView and differ only in the second argument, 0 here and 1
    // in pmiPrintClick.
    if (RichView* view = RichViewPopupComponent())
        PrintRichView(view, 0, false);
}

void Tdm::pmiPrintClick()
{
    if (RichView* view = RichViewPopupComponent())
        PrintRichView(view, 1, false);
}

void Tdm::pmiExportClick()
{
    if (RichView* view = RichViewPopupComponent())
        ExportRichView(view, QString());
}

// Returns true only when the document was written. A null view, a cancelled dialog and a name
// without a usable target return false silently; a failed write also shows a message.
bool Tdm::ExportRichView(RichView* View, const QString& /*SuggestedName*/)
{
    if (!View)
        return false;
    sd.Title = QString::fromLatin1(kExportRichViewTitle);
    // Every filter sets its own extension: a default one added by the dialog
    // would turn "notes" under an HTML filter into "notes.ztn.htm".
    sd.DefaultExt.clear();
    sd.Filter = RichViewExportFilter();
    sd.FilterIndex = 1;
    sd.FileName = RemoveFileNameChars(QString());
    sd.OverwritePrompt = true;
    if (!sd.Execute())
        return false;
    // The file name and the chosen filter together decide the final path and the export form, so
    // the path may differ from what the dialog returned.
    const std::optional<TRichViewExportTarget> target = RichViewExportTarget(sd.FileName, sd.FilterIndex);
    if (!target)
        return false;
    sd.FileName = target->Path;
    const ExportOptions options = RichViewExportOptions();
    QString error;
    bool written = false;
    {
        // The inner block ends the busy cursor before the error message below opens.
        TBusyCursorScope busy;
        // An exception is turned into error text and leaves written false, so both kinds of
        // failure reach the user through the same message.
        try {
            written = exportDocument(View->document(), target->Path, target->Form, options, &error);
        } catch (const std::exception& failure) {
            error = QString::fromLocal8Bit(failure.what());
        }
    }
    if (!written)
        DynaMessOK(mkError, QStringLiteral("The document could not be exported to %1.\n\n%2").arg(target->Path, error));
    return written;
}

QString Tdm::HyperlinkTextAtPopupPoint()
{
    RichView* view = RichViewPopupComponent();
    if (!view)
        return {};
    // Looks up the item at the stored click point anew on each call, for the menu state and again
    // for the copy.
    const ItemHit hit = view->itemAt(FRVPopupPoint);
    return hit ? HyperlinkTextOf(hit.item()) : QString();
}

bool Tdm::HyperlinkTextAtPopup()
{
    return !HyperlinkTextAtPopupPoint().isEmpty();
}

void Tdm::pmiCopyHyperlinkClick()
{
    const QString text = HyperlinkTextAtPopupPoint();
    // With no hyperlink text the clipboard keeps what it had.
    if (!text.isEmpty())
        QApplication::clipboard()->setText(text);
}

// Gives the centre of a top-level item in viewport coordinates, or (0, 0) when no box belongs to
// that index.
QPoint RichViewItemPoint(RichView& View, int Index)
{
    const RichLayout& layout = View.layout();
    // Boxes outside the root flow are skipped, because Index counts the root's items. The first
    // match wins. A box at x 10, y 200, 100 wide and 20 high has its centre at (59, 209); with
    // origin (0, 0) and the view scrolled down by 150, the result is (59, 59).
    for (const OrderedBox& box : layout.orderedBoxes())
        if (box.flow == &layout.root() && box.flow->boxes()[box.box].item == Index)
            return box.flow->boxes()[box.box].rect.center() + box.origin - QPoint(View.horizontalPosition(), View.scrollY());
    return {0, 0};
}
