// The resources dialog (see resources_dialog.h).
#include "platform/scheduler/resources_dialog.h"

#include "platform/scheduler/scheduler_storage.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Lets the user reorder and tick resources in a list, then carries the result over to the store.
// The list widget is the working copy: each item holds its tick and its resource's ID, so both
// travel with it when MoveRow shifts it. The store is read once in the constructor and written
// only in Apply, which matches rows to resources by ID. The dialog keeps a reference to the
// store's resources, so they must outlive it.
constexpr int kResourceIdRole = Qt::UserRole + 1;

}  // namespace

TResourcesDialog::TResourcesDialog(TSchedulerResources& Resources, QWidget* Parent)
    : QDialog(Parent), FResources(Resources)
{
    setObjectName(QStringLiteral("TResourcesDialog"));
    setWindowTitle(QStringLiteral("Resources"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("Show the ticked resources, in this order:"), this));
    auto* row = new QHBoxLayout;
    lbResources = new QListWidget(this);
    lbResources->setObjectName(QStringLiteral("lbResources"));
    for (int i = 0; i < Resources.Count(); ++i) {
        const TSchedulerResource& resource = Resources.Item(i);
        // Passing the list as parent appends the item and gives the list ownership. The ID stands
        // in for an empty name so that the row is still readable.
        auto* item = new QListWidgetItem(resource.Name.isEmpty() ? resource.ResourceID : resource.Name, lbResources);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(resource.Visible ? Qt::Checked : Qt::Unchecked);
        // The caption may be a name, so the ID is kept apart for RowOf and Apply to match on.
        item->setData(kResourceIdRole, resource.ResourceID);
        item->setData(Qt::UserRole, i);
    }
    if (lbResources->count() > 0)
        lbResources->setCurrentRow(0);
    row->addWidget(lbResources, 1);
    auto* buttons = new QVBoxLayout;
    btnUp = new QPushButton(QStringLiteral("Move &Up"), this);
    btnDown = new QPushButton(QStringLiteral("Move &Down"), this);
    buttons->addWidget(btnUp);
    buttons->addWidget(btnDown);
    buttons->addStretch(1);
    row->addLayout(buttons);
    layout->addLayout(row, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);
    // The row is read at the moment of the click; with nothing selected it is -1, which MoveRow
    // ignores.
    connect(btnUp, &QPushButton::clicked, this, [this] { MoveRow(lbResources->currentRow(), -1); });
    connect(btnDown, &QPushButton::clicked, this, [this] { MoveRow(lbResources->currentRow(), 1); });
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        // The store is written before the dialog closes, so a caller that sees it accepted finds
        // the new order in place.
        Apply();
        accept();
    });
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

int TResourcesDialog::RowOf(const QString& ResourceID) const
{
    for (int i = 0; i < lbResources->count(); ++i)
        if (lbResources->item(i)->data(kResourceIdRole).toString() == ResourceID)
            return i;
    return -1;
}

void TResourcesDialog::SetShown(int Row, bool Shown)
{
    // Qt gives a null item for a row out of range, so such a call does nothing.
    if (QListWidgetItem* item = lbResources->item(Row))
        item->setCheckState(Shown ? Qt::Checked : Qt::Unchecked);
}

void TResourcesDialog::MoveRow(int Row, int Delta)
{
    if (Row < 0 || Row >= lbResources->count())
        return;
    // Clamping makes "up" on the first row and "down" on the last land on the same row, which the
    // next test turns into no action.
    const int to = std::clamp(Row + Delta, 0, lbResources->count() - 1);
    if (to == Row)
        return;
    // takeItem hands ownership to this method until insertItem gives it back, so nothing may
    // return in between. Removing the item also shifts the selection, which is why the row is
    // selected again afterwards.
    QListWidgetItem* item = lbResources->takeItem(Row);
    lbResources->insertItem(to, item);
    lbResources->setCurrentRow(to);
}

void TResourcesDialog::Apply()
{
    // Paired with EndUpdate at the end; the loop skips a row with continue rather than returning,
    // so the pair stays balanced.
    FResources.BeginUpdate();
    // Each row's resource is found by its place at opening, which the moves
    // below change: follow it by ID (the first of that ID, as the store does).
    for (int row = 0; row < lbResources->count(); ++row) {
        const QListWidgetItem* item = lbResources->item(row);
        int index = -1;
        // The search starts at the current row because the places before it were settled by
        // earlier passes. With A, B, C in the store and C, A, B in the list, row 0 finds C at 2
        // and moves it to 0; row 1 then finds A at 1.
        const QString id = item->data(kResourceIdRole).toString();
        // Rows without an ID keep their original index among the unmoved.
        for (int i = row; i < FResources.Count() && index < 0; ++i)
            if (FResources.Item(i).ResourceID == id && (!id.isEmpty() || FResources.Item(i).Name == item->text()))
                index = i;
        if (index < 0)
            continue;
        FResources.Move(index, row);
        // The tick goes to the row's index, not the one found, since the move has just brought the
        // resource there.
        FResources.SetVisible(row, item->checkState() == Qt::Checked);
    }
    FResources.EndUpdate();
}
