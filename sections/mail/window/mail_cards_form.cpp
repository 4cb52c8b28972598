// The mail window's card view: the card grid beside the list in the list
// area, filled from the list's rows in list order whenever the list is
// loaded or sorted while the cards show, each card refreshed when its row
// changes; the selection mirrored both ways; a click on a card's flag
// corner opens the "Flag" menu, a link on a card goes through the data
// module's link dispatcher, a double click acts as on the list. The card
// commands ("Card View", "List View", the arrangements, "Show Part of
// Message", the spacing spin edits) and the excerpts a load reads. The
// rules are mail_cards.h.
#include "sections/mail/window/mails_form.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/cardgrid/contact_grid.h"
#include "sections/finance/frame/card_view_commands.h"
#include "sections/mail/engine/mail_store.h"
#include "sections/mail/window/mail_list_model.h"

#include <QAction>
#include <QBoxLayout>
#include <QCursor>
#include <QMenu>
#include <QTreeView>

using namespace mail;

void TMailsForm::buildCards()
{
    FCardGrid = new TvelmContactGrid(PanelMailCards);
    FCardGrid->setObjectName(QStringLiteral("FCardGrid"));
    FCardGrid->MarginLeft = 5;
    FCardGrid->MarginRight = 10;
    FCardGrid->MarginTop = 5;
    FCardGrid->MarginBottom = 10;
    FCardGrid->SpacingH = 5;
    FCardGrid->SpacingV = 5;
    FCardGrid->DefCellWidth = 200;
    FCardGrid->Orientation = 0;
    FCardGrid->setContextMenuPolicy(Qt::ActionsContextMenu);
    FCardGrid->setVisible(false);
    // The cards take the list's place, in whatever row the list sits.
    if (auto* layout = qobject_cast<QBoxLayout*>(vstMailsList->parentWidget()->layout()))
        layout->insertWidget(layout->indexOf(vstMailsList) + 1, FCardGrid, 1);
    FCardGrid->OnFocusedCellChanged = [this](TcgGridModel&) { SyncListFromCards(); };
    FCardGrid->OnDoubleClick = [this](TcgGridModel&) {
        if (SelectedCardIds(*FCardGrid).empty())
            return;
        if (dm && dm->Options.OpenMessOnDblClick)
            OpenMail();
        else
            ReplyMail(false);
    };
    FCardGrid->OnLaunchHyperLink = [](TcgGridModel&, const QString& URL, TcgCellObject*, TcgCellData*) {
        if (dm && !URL.trimmed().isEmpty())
            dm->OpenLink(URL, true);
    };
    FCardGrid->OnMouseClickUp = [this](TcgGridModel&, TcgButton Button, TcgShiftState, int X, int Y,
                                       TcgCellObject* Card) {
        if (Button != TcgButton::Left || !Card || !InMailCardFlagCorner(*Card, X, Y))
            return;
        const QPoint at = QCursor::pos();
        QMetaObject::invokeMethod(this, [this, at] { PopupFlagMenu(at); }, Qt::QueuedConnection);
    };
    for (QAction* action : vstMailsList->actions())
        FCardGrid->addAction(action);

    FCardView = new TCardViewCommands(this, *FCardGrid, QStringLiteral("Show Part of Message"),
                                      {"speCardSpacingH", "speCardSpacingV", "speCardMarginTop", "speCardMarginLeft",
                                       "speCardMarginRight", "speCardMarginBottom", "speCardSize"});
    actCardViewShowMessage = FCardView->actCardViewShowImage;
    actCardViewShowMessage->setObjectName(QStringLiteral("actCardViewShowMessage"));
    actCardViewShowMessage->setChecked(false);
    FCardView->actCardViewArrangeVertical->setChecked(true);
    FCardView->actCardViewArrangeHorizontal->setChecked(false);
    FCardView->OnShowImageChanged = [this] { RefreshList(); };
    FCardView->OnArranged = [this] { updateArrangeActions(); };
    FCardView->SetEditsFromGrid();

    actCardView = arrangeAction("actCardView", QStringLiteral("Card View"));
    actListView = arrangeAction("actListView", QStringLiteral("List View"));
    connect(actCardView, &QAction::triggered, this, [this] { SetListViewMode(0); });
    connect(actListView, &QAction::triggered, this, [this] { SetListViewMode(1); });

    // The cards follow the list's rows and its selection.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] { FillCardView(); });
    connect(FModel, &QAbstractItemModel::layoutChanged, this, [this] { FillCardView(); });
    connect(FModel, &QAbstractItemModel::rowsInserted, this, [this] { FillCardView(); });
    connect(FModel, &QAbstractItemModel::rowsRemoved, this, [this] { FillCardView(); });
    connect(FModel, &QAbstractItemModel::dataChanged, this, [this](const QModelIndex& From, const QModelIndex& To) {
        if (!FCardGrid->isVisibleTo(this))
            return;
        for (int row = From.row(); row <= To.row(); ++row)
            if (const TMailNodeData* data = FModel->RowAt(row))
                UpdateCardForNode(data->Id);
        FCardGrid->Refresh();
    });
    connect(vstMailsList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!FSuppressListChange)
            SyncCardsFromList();
    });
}

int TMailsForm::ListViewMode() const { return dm ? (dm->Options.CurrentMailListViewMode == 0 ? 0 : 1) : 1; }

void TMailsForm::SetListViewMode(int Mode)
{
    if (dm)
        dm->Options.CurrentMailListViewMode = Mode == 0 ? 0 : 1;
    const bool cards = Mode == 0;
    vstMailsList->setVisible(!cards);
    FCardGrid->setVisible(cards);
    if (cards) {
        FillCardView();
        FCardGrid->setFocus(Qt::OtherFocusReason);
    } else {
        vstMailsList->setFocus(Qt::OtherFocusReason);
    }
    updateArrangeActions();
}

TMailCardOptions TMailsForm::cardOptions(const TMailNodeData& Row) const
{
    TMailCardOptions options;
    options.SmallImages = dm ? dm->ImageListSmall : nullptr;
    options.FlagImages = dm ? dm->ImageListFlagMarkers : nullptr;
    options.FlagImage = dm && Row.FlagId > 0 ? dm->GetFlagImageIndex(Row.FlagId) : -1;
    options.Group = mailGroup();
    options.ShowPartOfMessage = actCardViewShowMessage->isChecked();
    options.Width = FCardGrid->DefCellWidth;
    return options;
}

void TMailsForm::FillCardView()
{
    // Cards are made only while they show; switching to them fills them.
    if (!FCardGrid || ListViewMode() != 0)
        return;
    FCardGrid->ClearCells();
    for (const TMailNodeData& row : FModel->Rows()) {
        if (row.Id <= 0)
            continue;
        TcgCellObject* card = FCardGrid->AddCell(-1, -1);
        FillMailCard(*card, row, cardOptions(row));
    }
    FCardGrid->ArrangeCells(false);
    SyncCardsFromList();
    FCardGrid->Refresh();
}

void TMailsForm::UpdateCardForNode(int Id)
{
    const int at = FModel->RowOfId(Id);
    const TMailNodeData* row = FModel->RowAt(at);
    if (!row || !FCardGrid)
        return;
    for (const auto& card : FCardGrid->Cells)
        if (MailCardId(*card) == Id) {
            UpdateMailCard(*card, *row, cardOptions(*row));
            FCardGrid->Invalidate();
            return;
        }
}

void TMailsForm::SyncCardsFromList()
{
    if (!FCardGrid || FCardGrid->Cells.empty())
        return;
    std::vector<int> ids;
    for (const QModelIndex& index : vstMailsList->selectionModel()->selectedRows())
        if (const TMailNodeData* row = FModel->RowAt(index); row && row->Id > 0)
            ids.push_back(row->Id);
    std::sort(ids.begin(), ids.end(), [this](int A, int B) { return FModel->RowOfId(A) < FModel->RowOfId(B); });
    if (TcgCellObject* first = SelectCardsOf(*FCardGrid, ids)) {
        FCardGrid->FocusedCell = first;
        FCardGrid->ScrollIntoView(first);
    }
    FCardGrid->Refresh();
}

void TMailsForm::SyncListFromCards()
{
    FSuppressListChange = true;
    QItemSelectionModel* selection = vstMailsList->selectionModel();
    QItemSelection rows;
    int first = -1;
    for (int id : SelectedCardIds(*FCardGrid)) {
        const int row = FModel->RowOfId(id);
        if (row < 0)
            continue;
        if (first < 0)
            first = row;
        rows.select(FModel->index(row, 0), FModel->index(row, kMailColumnCount - 1));
    }
    // The focused card's row becomes the current one (the preview shows it).
    if (FCardGrid->FocusedCell && FCardGrid->FocusedCell->Selected)
        if (const int row = FModel->RowOfId(MailCardId(*FCardGrid->FocusedCell)); row >= 0)
            first = row;
    if (first >= 0)
        selection->setCurrentIndex(FModel->index(first, mcSubject), QItemSelectionModel::NoUpdate);
    selection->select(rows, QItemSelectionModel::ClearAndSelect);
    if (first >= 0)
        vstMailsList->scrollTo(FModel->index(first, mcSubject), QAbstractItemView::PositionAtCenter);
    FSuppressListChange = false;
}

void TMailsForm::fillExcerpts(std::vector<TMailNodeData>& Rows, int FolderType)
{
    if (!dm || !MailExcerptsWanted(actCardViewShowMessage->isChecked(), FolderType, int(Rows.size())))
        return;
    for (TMailNodeData& row : Rows) {
        try {
            row.Excerpt = MailExcerpt(StoredMessageBytes(*dm, row.Id));
        } catch (const std::exception&) {
            // A body that cannot be read leaves its card without an excerpt.
            row.Excerpt.clear();
        }
    }
}
