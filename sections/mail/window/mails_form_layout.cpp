// The mail window's arrangements: the preview below the list or beside it
// (SetPanelsLayout), the panel toggles with the sizes collapsed panels come
// back with, "Toggle Message In Full" (Ctrl+F11) and back, the "&View" menu
// that holds them with the card and quick-search commands, their update
// rules, and the keys of section "Mails" that keep these choices. The size
// rules are mails_form_layout.h.
#include "sections/mail/window/mails_form.h"

#include "app/datamodule/dm.h"
#include "app/links/related_links_list.h"
#include "app/navigator/navigator_tree.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "platform/cardgrid/contact_grid.h"
#include "sections/finance/frame/card_view_commands.h"
#include "sections/mail/window/mails_form_layout.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QTreeWidget>

using namespace mail;

namespace {

// An index outside the splitter's panes reads as 0, because QList::value gives a default instead
// of failing, so a missing pane looks the same as a collapsed one.
int sizeAt(const QSplitter* Splitter, int Index) { return Splitter->sizes().value(Index); }

// The sum leaves out the handles, so a caller can split it again between two panes and hand the
// result to setSizes without changing the overall length.
int total(const QSplitter* Splitter)
{
    int sum = 0;
    for (int size : Splitter->sizes())
        sum += size;
    return sum;
}

// The extent a splitter shares among its panes (its length less handles).
int paneExtent(const QSplitter* Splitter, int Extent)
{
    // With two panes and a 6 pixel handle, a length of 607 leaves 601. The inner max covers a
    // splitter with no panes, the outer one a length shorter than its handles, so the result is
    // never negative.
    return std::max(0, Extent - Splitter->handleWidth() * std::max(0, Splitter->count() - 1));
}

}  // namespace

// Runs the three builders first and fills the menu afterwards, because the menu lines use
// FCardView and the actions as finished objects. A new arrangement command has to exist before it
// is added here.
void TMailsForm::buildArrangements()
{
    buildQuickSearch();
    buildCards();
    buildLayoutActions();

    // The frame's "&View" menu takes the window's arrangements below its own.
    QMenu* view = tbMainMenu()->findChild<QMenu*>(QStringLiteral("smView"));
    // findChild gives null when the main menu holds no menu of that name; a new one is then added,
    // so the lines below can use the pointer without another test.
    if (!view)
        view = tbMainMenu()->addMenu(QStringLiteral("&View"));
    view->addSeparator();
    smMailLayouts = view->addMenu(QStringLiteral("Layout"));
    smMailLayouts->setObjectName(QStringLiteral("smMailLayouts"));
    smMailLayouts->addAction(actLayoutHorz);
    smMailLayouts->addAction(actLayoutVert);
    view->addAction(actListView);
    view->addAction(actCardView);
    view->addAction(FCardView->actCardViewArrangeVertical);
    view->addAction(FCardView->actCardViewArrangeHorizontal);
    view->addAction(actCardViewShowMessage);
    view->addMenu(FCardView->SpacingMenu);
    view->addSeparator();
    for (QAction* action : {actTogglePanel_Nav, actTogglePanel_Details, actTogglePanel_Both, actTogglePanel_DetailsFull})
        view->addAction(action);
    view->addSeparator();
    view->addAction(actShowQuickSearch);
    view->addAction(actFindFirst);
    view->addAction(actFindNext);
    // Enabled and checked states depend on splitter sizes, which can change without any of these
    // commands running, so they are worked out again just before the menu opens.
    connect(view, &QMenu::aboutToShow, this, [this] { updateArrangeActions(); });

    // Hands the current mode back to its own setter, now that the actions and the menu exist.
    SetListViewMode(ListViewMode());
    // The callback sits in a list that belongs to the data module and may outlive this window.
    // QPointer turns null when the window is destroyed, so a late call does nothing. Without a
    // data module the menu and the commands still refresh the states themselves.
    if (dm)
        dm->ActionUpdates.push_back([window = QPointer<TMailsForm>(this)] {
            if (window)
                window->updateArrangeActions();
        });
}

// Creates an action owned by the window and registers it there under an object name. Registering
// it on the window as well as in a menu is what lets its shortcut work while the menu is closed.
QAction* TMailsForm::arrangeAction(const char* Name, const QString& Caption, const QString& Shortcut)
{
    auto* item = new QAction(Caption, this);
    item->setObjectName(QString::fromLatin1(Name));
    if (!Shortcut.isEmpty()) {
        item->setShortcut(QKeySequence(Shortcut));
        // The shortcut answers only while the focus is in this window widget or one of its
        // children, so the same keys stay free elsewhere in the application.
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    }
    addAction(item);
    return item;
}

// Only the two layout actions are checkable. The toggles carry no state of their own: their
// handlers read the splitters to decide which way to go.
void TMailsForm::buildLayoutActions()
{
    actLayoutHorz = arrangeAction("actLayoutHorz", QStringLiteral("Horizontal Layout"));
    actLayoutVert = arrangeAction("actLayoutVert", QStringLiteral("Vertical Layout"));
    actLayoutHorz->setCheckable(true);
    actLayoutVert->setCheckable(true);
    actTogglePanel_Nav = arrangeAction("actTogglePanel_Nav", QStringLiteral("Toggle Navigator Panel"));
    actTogglePanel_Details = arrangeAction("actTogglePanel_Details", QStringLiteral("Toggle Message Panel"));
    actTogglePanel_Both = arrangeAction("actTogglePanel_Both", QStringLiteral("Toggle Navigator and Message Panel"));
    actTogglePanel_DetailsFull =
        arrangeAction("actTogglePanel_DetailsFull", QStringLiteral("Toggle Message In Full"), QStringLiteral("Ctrl+F11"));
    // A click flips the check mark before triggered is emitted, so choosing the current layout
    // again would leave it unchecked. SetPanelsLayout ends in updateArrangeActions, which sets
    // both marks from FPanelLayoutStyle again.
    connect(actLayoutHorz, &QAction::triggered, this, [this] { SetPanelsLayout(kLayoutHorizontal); });
    connect(actLayoutVert, &QAction::triggered, this, [this] { SetPanelsLayout(kLayoutVertical); });
    connect(actTogglePanel_Nav, &QAction::triggered, this, [this] { TogglePanelNav(); });
    connect(actTogglePanel_Details, &QAction::triggered, this, [this] { TogglePanelDetails(); });
    connect(actTogglePanel_Both, &QAction::triggered, this, [this] { TogglePanelBoth(); });
    connect(actTogglePanel_DetailsFull, &QAction::triggered, this, [this] { TogglePanelDetailsFull(); });
}

// Derives every state from the window as it is now and keeps nothing, so it can be called at any
// time and as often as needed. It does need all the actions and FCardView to exist.
void TMailsForm::updateArrangeActions()
{
    actLayoutHorz->setChecked(FPanelLayoutStyle == kLayoutHorizontal);
    actLayoutVert->setChecked(FPanelLayoutStyle == kLayoutVertical);
    // Mode 0 is the card view. Each of the two view commands is offered only while the other view
    // is showing, so exactly one of them is visible.
    const bool cards = ListViewMode() == 0;
    actCardView->setEnabled(!cards);
    actCardView->setVisible(!cards);
    actListView->setEnabled(cards);
    actListView->setVisible(cards);
    FCardView->Update(cards, cards);
    // isVisibleTo asks whether the panel is hidden relative to the window, which also works before
    // the window is shown. A panel collapsed to size 0 is not hidden, so its toggle stays enabled
    // and can bring it back.
    const bool navigator = PanelMailsNav->isVisibleTo(this);
    // The preview toggles apply to the horizontal layout only; with the preview beside the list,
    // both the single and the double toggle are disabled.
    const bool bottomPreview = FPanelLayoutStyle == kLayoutHorizontal && PanelMailsDet->isVisibleTo(this);
    actTogglePanel_Nav->setEnabled(navigator && !FMessageInFull);
    actTogglePanel_Details->setEnabled(bottomPreview && !FMessageInFull);
    actTogglePanel_Both->setEnabled(navigator && bottomPreview && !FMessageInFull);
    // While the message is in full this must stay enabled, as it is the way back. Otherwise it
    // needs a preview that has some size.
    actTogglePanel_DetailsFull->setEnabled(FMessageInFull || !previewCollapsed());
}

// ---- The layouts

void TMailsForm::SetPanelsLayout(int Style)
{
    // An unknown style leaves the present layout and its sizes untouched.
    if (Style != kLayoutHorizontal && Style != kLayoutVertical)
        return;
    // The full view is left first, while FPanelLayoutStyle still names the old layout, because the
    // restore reads that field to choose the axis. It also brings back the list and the handles
    // before new sizes are shared out.
    if (FMessageInFull)
        TogglePanelDetailsFull();
    const bool horizontal = Style == kLayoutHorizontal;
    // The handle widths are set before the extent is computed, since paneExtent subtracts them.
    SplitterMailsDet->setHandleWidth(kLayoutSplitterSize);
    SplitterAttachments->setHandleWidth(kLayoutSplitterSize);
    // The layout's name and the splitter's orientation run crosswise: a horizontal layout stacks
    // list over preview, which Qt calls a vertical splitter. The attachments splitter takes the
    // opposite direction in both layouts.
    SplitterMailsDet->setOrientation(horizontal ? Qt::Vertical : Qt::Horizontal);
    SplitterAttachments->setOrientation(horizontal ? Qt::Horizontal : Qt::Vertical);
    const int extent =
        paneExtent(SplitterMailsDet, horizontal ? SplitterMailsDet->height() : SplitterMailsDet->width());
    // With the splitter 607 high in the horizontal layout, the extent is 601 and the list gets
    // 300, the preview 301.
    const TMailPanelSizes sizes = MailPanelSizes(Style, extent, PanelMailsDet->width(), SplitterMails->height());
    SplitterMailsDet->setSizes({sizes.List, sizes.Preview});
    // The attachments list beside (or below) the body; the panes after it
    // keep their share.
    setAttachmentsSize(sizes.Attachments);
    // The style changes only after the sizes are applied. The restore size is replaced too,
    // because the old one may have been measured along the other axis.
    FPanelLayoutStyle = Style;
    FPreviewRestoreSize = sizes.Preview;
    updateArrangeActions();
}

// Gives the attachments pane the wanted size and lets the first pane pay for it. With 800 to
// share, 100 in other panes and a Size of 200, the first pane gets 500.
void TMailsForm::setAttachmentsSize(int Size)
{
    const int at = SplitterAttachments->indexOf(vstAttachments);
    QList<int> sizes = SplitterAttachments->sizes();
    // indexOf gives -1 when the list is not in this splitter, and index 0 is the pane that absorbs
    // the difference, so neither can be resized here.
    if (at <= 0 || at >= sizes.size())
        return;
    const bool horizontal = SplitterAttachments->orientation() == Qt::Horizontal;
    const int all = paneExtent(SplitterAttachments, horizontal ? SplitterAttachments->width()
                                                               : SplitterAttachments->height());
    int others = 0;
    for (int i = 1; i < sizes.size(); ++i)
        if (i != at)
            others += sizes[i];
    // A Size of 900 in that example is cut to 700, leaving the first pane 0. The inner max keeps
    // the upper bound from falling below 0, which std::clamp does not allow.
    sizes[at] = std::clamp(Size, 0, std::max(0, all - others));
    sizes[0] = std::max(0, all - others - sizes[at]);
    SplitterAttachments->setSizes(sizes);
}

// Measured along the splitter's current orientation: a width in the horizontal layout, a height in
// the vertical one. A list that is not in the splitter gives 0.
int TMailsForm::attachmentsSize() const
{
    return SplitterAttachments->sizes().value(SplitterAttachments->indexOf(vstAttachments));
}

// ---- The toggles

bool TMailsForm::navigatorCollapsed() const { return sizeAt(SplitterMails, 0) == 0; }

// Checks the count first, because a splitter without a second pane has no preview to call
// collapsed, while sizeAt would report 0 for it.
bool TMailsForm::previewCollapsed() const
{
    const QList<int> sizes = SplitterMailsDet->sizes();
    return sizes.size() > 1 && sizes[1] == 0;
}

// Moves the navigator's space to the pane beside it, or takes it back, so the sum of the two stays
// the same.
void TMailsForm::collapseNavigator(bool Collapse)
{
    const int sum = total(SplitterMails);
    if (Collapse) {
        // Collapsing twice must not replace the remembered width with 0.
        if (!navigatorCollapsed())
            FNavRestoreSize = sizeAt(SplitterMails, 0);
        SplitterMails->setSizes({0, sum});
        return;
    }
    // In a window 1200 wide, a remembered 49 comes back as 300, while 50 comes back as 50.
    const int width = RestoredNavigatorWidth(FNavRestoreSize, this->width());
    // At least 1 pixel is left for the other pane, since a size of 0 would collapse it.
    SplitterMails->setSizes({width, std::max(1, sum - width)});
}

// Works like collapseNavigator for the second pane of its splitter. The remembered size is a
// height or a width depending on the layout.
void TMailsForm::collapsePreview(bool Collapse)
{
    const int sum = total(SplitterMailsDet);
    if (Collapse) {
        if (!previewCollapsed())
            FPreviewRestoreSize = sizeAt(SplitterMailsDet, 1);
        SplitterMailsDet->setSizes({sum, 0});
        return;
    }
    // The fallback is half of the window along the layout's own axis, so the same rule is fed the
    // window's width when the preview stands beside the list.
    const int size = FPanelLayoutStyle == kLayoutHorizontal
                         ? RestoredPreviewHeight(FPreviewRestoreSize, height())
                         : RestoredPreviewHeight(FPreviewRestoreSize, width());
    SplitterMailsDet->setSizes({std::max(1, sum - size), size});
}

void TMailsForm::TogglePanelNav()
{
    collapseNavigator(!navigatorCollapsed());
    updateArrangeActions();
}

void TMailsForm::TogglePanelDetails()
{
    collapsePreview(!previewCollapsed());
    updateArrangeActions();
}

// Acts only when both panels are in the same state. Each half remembers and restores its own size,
// so the pair comes back as it was collapsed.
void TMailsForm::TogglePanelBoth()
{
    switch (BothToggleOf(navigatorCollapsed(), previewCollapsed())) {
    case TBothToggle::CollapseBoth:
        collapseNavigator(true);
        collapsePreview(true);
        break;
    case TBothToggle::RestoreBoth:
        collapseNavigator(false);
        collapsePreview(false);
        break;
    // With just one of them collapsed there is no common direction, and both stay as they are.
    case TBothToggle::Nothing:
        break;
    }
    updateArrangeActions();
}

// One command for both directions, with FMessageInFull telling which. Going in hides the other
// panels and keeps two sizes; coming back shows them and applies those sizes.
void TMailsForm::TogglePanelDetailsFull()
{
    // Going in with a collapsed preview would leave nothing to see. Coming back is never refused.
    if (!FMessageInFull && previewCollapsed())
        return;
    // Painting is held back so that the steps between hiding and resizing do not flicker; it must
    // be switched on again at the end of both branches.
    setUpdatesEnabled(false);
    const bool vertical = FPanelLayoutStyle == kLayoutVertical;
    if (!FMessageInFull) {
        // Remembers the size that the way back will set: the list's width in the vertical layout,
        // the preview's height in the horizontal one.
        FFullToggleSize = vertical ? PanelMailCards->width() : PanelMailsDet->height();
        // A navigator that is already collapsed measures 0, so its earlier remembered width is
        // kept.
        FNavRestoreSize = navigatorCollapsed() ? FNavRestoreSize : sizeAt(SplitterMails, 0);
        PanelMailCards->hide();
        PanelMailsNav->hide();
        // handle(1) is the one between the first two panes; QSplitter keeps handle(0) hidden
        // itself.
        SplitterMails->handle(1)->hide();
        SplitterMailsDet->handle(1)->hide();
        FMessageInFull = true;
    } else {
        // The panels are shown before any sizes are set, because a splitter gives hidden panes no
        // space.
        PanelMailsNav->show();
        PanelMailCards->show();
        SplitterMails->handle(1)->show();
        SplitterMailsDet->handle(1)->show();
        const int navigator = RestoredNavigatorWidth(FNavRestoreSize, width());
        SplitterMails->setSizes({navigator, std::max(1, total(SplitterMails) - navigator)});
        const int extent = total(SplitterMailsDet);
        if (vertical) {
            // A remembered width of 9 or less counts as none: in a window 900 wide the list then
            // gets 300. The preview takes the rest, at least 1 pixel.
            const int list = RestoredFullToggleSize(FFullToggleSize, width());
            SplitterMailsDet->setSizes({list, std::max(1, extent - list)});
        } else {
            const int preview = RestoredFullToggleSize(FFullToggleSize, height());
            SplitterMailsDet->setSizes({std::max(1, extent - preview), preview});
        }
        FFullToggleSize = 0;
        FMessageInFull = false;
    }
    setUpdatesEnabled(true);
    // The focus goes to the first of these that can take it, beginning with the list of the
    // current mode. Widgets in hidden panels are passed over, so typing does not end up where
    // nothing is visible.
    QWidget* list = ListViewMode() == 0 ? static_cast<QWidget*>(FCardGrid) : static_cast<QWidget*>(vstMailsList);
    for (QWidget* widget : {list, static_cast<QWidget*>(vstMailsTree), static_cast<QWidget*>(vstMailLinks)})
        if (widget && widget->isVisibleTo(this) && widget->focusPolicy() != Qt::NoFocus) {
            widget->setFocus(Qt::OtherFocusReason);
            break;
        }
    updateArrangeActions();
}

// ---- Settings

void TMailsForm::loadArrangeSettings()
{
    // When the section cannot be opened, everything keeps the values it was built with.
    TvelmRegistry Registry(MainSettingsFile());
    if (!Registry.OpenKey(QStringLiteral("Mails"), false))
        return;
    // Each key is tested before it is read, so one that is absent leaves the current value alone.
    auto has = [&Registry](const char* Name) { return Registry.ValueExists(QString::fromLatin1(Name)); };
    auto integer = [&Registry](const char* Name) { return Registry.ReadInteger(QString::fromLatin1(Name)); };
    if (has("PanelLayoutStyle")) {
        const int style = integer("PanelLayoutStyle");
        // The orientations are set directly instead of through SetPanelsLayout, which would also
        // share out fresh half sizes; the saved sizes follow below.
        if (style == kLayoutHorizontal || style == kLayoutVertical) {
            FPanelLayoutStyle = style;
            const bool horizontal = style == kLayoutHorizontal;
            SplitterMailsDet->setHandleWidth(kLayoutSplitterSize);
            SplitterAttachments->setHandleWidth(kLayoutSplitterSize);
            SplitterMailsDet->setOrientation(horizontal ? Qt::Vertical : Qt::Horizontal);
            SplitterAttachments->setOrientation(horizontal ? Qt::Horizontal : Qt::Vertical);
        }
    }
    const bool detShrunken = has("SplitterMailsDet.shrunken") &&
                             Registry.ReadBool(QStringLiteral("SplitterMailsDet.shrunken"));
    if (FPanelLayoutStyle == kLayoutHorizontal && has("PanelMailsDet.height")) {
        // A collapsed preview keeps the saved height as its restore size.
        FPreviewRestoreSize = std::max(1, integer("PanelMailsDet.height"));
        // A preview saved as collapsed is not opened here; only its restore size is taken over.
        if (!detShrunken)
            SplitterMailsDet->setSizes({std::max(1, total(SplitterMailsDet) - FPreviewRestoreSize), FPreviewRestoreSize});
    }
    // The attachments size has one key per layout, as it is a width in one and a height in the
    // other. It is applied after the orientation, which setAttachmentsSize reads.
    const char* attachmentsKey =
        FPanelLayoutStyle == kLayoutHorizontal ? "PanelAttachments.width" : "PanelAttachments.height";
    if (has(attachmentsKey))
        setAttachmentsSize(std::max(0, integer(attachmentsKey)));
    if (has("CardViewPageMarginLeft"))
        FCardGrid->MarginLeft = integer("CardViewPageMarginLeft");
    if (has("CardViewPageMarginRight"))
        FCardGrid->MarginRight = integer("CardViewPageMarginRight");
    if (has("CardViewPageMarginTop"))
        FCardGrid->MarginTop = integer("CardViewPageMarginTop");
    if (has("CardViewPageMarginBottom"))
        FCardGrid->MarginBottom = integer("CardViewPageMarginBottom");
    if (has("CardViewCellSpacingH"))
        FCardGrid->SpacingH = integer("CardViewCellSpacingH");
    if (has("CardViewCellSpacingV"))
        FCardGrid->SpacingV = integer("CardViewCellSpacingV");
    // A cell width outside 20 to 1000 is pulled to the nearer end, so a stored 5 becomes 20.
    if (has("CardViewDefaultCell_Width"))
        FCardGrid->DefCellWidth = std::clamp(integer("CardViewDefaultCell_Width"), 20, 1000);
    if (has("CardViewArrangementLayout")) {
        // Both actions are set from the clamped value, so exactly one is checked whatever number
        // the file holds.
        FCardGrid->Orientation = std::clamp(integer("CardViewArrangementLayout"), 0, 1);
        FCardView->actCardViewArrangeVertical->setChecked(FCardGrid->Orientation == 0);
        FCardView->actCardViewArrangeHorizontal->setChecked(FCardGrid->Orientation == 1);
    }
    if (has("CardViewShowMessage"))
        actCardViewShowMessage->setChecked(Registry.ReadBool(QStringLiteral("CardViewShowMessage")));
    // Comes after all the grid fields are read, so that the edits show the loaded numbers.
    FCardView->SetEditsFromGrid();

    // Emptied first, so that the loaded entries are not mixed with those already there.
    QuickSearchHistory.Clear();
    QuickSearchHistory.Load(Registry);
    if (has("GridFieldsSearchTerm.text"))
        edQuickSearchTerm->setText(Registry.ReadString(QStringLiteral("GridFieldsSearchTerm.text")));
    // The number is limited to 0 to 3 before it is cast to the operator type.
    if (has("GridSearchOperator"))
        GridSearchOperatorTypeClick(TQuickSearchOperator(std::clamp(integer("GridSearchOperator"), 0, 3)));
    if (has("GridSearchField"))
        GridSearchFieldClick(integer("GridSearchField"));
    updateArrangeActions();
}

// Writes the values that loadArrangeSettings reads, under the same names; a key renamed here must
// be renamed there too.
void TMailsForm::saveArrangeSettings()
{
    TvelmRegistry Registry(MainSettingsFile());
    if (!Registry.OpenKey(QStringLiteral("Mails"), true))
        return;
    Registry.WriteInteger(QStringLiteral("PanelLayoutStyle"), FPanelLayoutStyle);
    // The list's width is a key of the vertical layout only.
    if (FPanelLayoutStyle == kLayoutHorizontal)
        Registry.DeleteValue(QStringLiteral("PanelMailCards.width"));
    // A collapsed preview is saved with its remembered height instead of 0, so a later start can
    // still open it at that size. In the vertical layout the key is not touched.
    if (FPanelLayoutStyle == kLayoutHorizontal)
        Registry.WriteInteger(QStringLiteral("PanelMailsDet.height"),
                              previewCollapsed() ? FPreviewRestoreSize : sizeAt(SplitterMailsDet, 1));
    // Only the key of the current layout is written; the other layout's value stays as it was.
    Registry.WriteInteger(FPanelLayoutStyle == kLayoutHorizontal ? QStringLiteral("PanelAttachments.width")
                                                                 : QStringLiteral("PanelAttachments.height"),
                          attachmentsSize());
    Registry.WriteInteger(QStringLiteral("CardViewPageMarginLeft"), FCardGrid->MarginLeft);
    Registry.WriteInteger(QStringLiteral("CardViewPageMarginRight"), FCardGrid->MarginRight);
    Registry.WriteInteger(QStringLiteral("CardViewPageMarginTop"), FCardGrid->MarginTop);
    Registry.WriteInteger(QStringLiteral("CardViewPageMarginBottom"), FCardGrid->MarginBottom);
    Registry.WriteInteger(QStringLiteral("CardViewCellSpacingH"), FCardGrid->SpacingH);
    Registry.WriteInteger(QStringLiteral("CardViewCellSpacingV"), FCardGrid->SpacingV);
    Registry.WriteInteger(QStringLiteral("CardViewDefaultCell_Width"), FCardGrid->DefCellWidth);
    Registry.WriteInteger(QStringLiteral("CardViewArrangementLayout"), FCardGrid->Orientation);
    Registry.WriteBool(QStringLiteral("CardViewShowMessage"), actCardViewShowMessage->isChecked());
    QuickSearchHistory.Save(Registry);
    Registry.WriteString(QStringLiteral("GridFieldsSearchTerm.text"), edQuickSearchTerm->text());
    Registry.WriteInteger(QStringLiteral("GridSearchOperator"), int(FQuickSearchOperator));
    Registry.WriteInteger(QStringLiteral("GridSearchField"), FQuickSearchField);
    // The two captions are written only; loadArrangeSettings restores the operator and the field
    // from their numbers.
    Registry.WriteString(QStringLiteral("GridSearchOperator.caption"), smiQuickSearchOperator->text());
    Registry.WriteString(QStringLiteral("GridSearchField.caption"), cbQuickSearchField->text());
}
