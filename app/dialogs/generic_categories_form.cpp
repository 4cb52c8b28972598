// The types and categories editor window (see generic_categories_form.h).
#include "app/dialogs/generic_categories_form.h"

#include "app/dialogs/edit_category_list.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/controls/pngimagelist/png_loading.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/forms/dialog_header.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Shows one lookup list as rows and lets the user change it in memory before a single save. The
// changes go into FList, and Table is handed to it only when saving. A row carries its entry's
// index in FList, and the delegate paints from FList through that index, so a change in the number
// or order of entries rebuilds the rows. The caller sets Table and the modes, then calls
// LoadEntries, which shows the buttons by the user's rights; vstFlagsChange then enables them by
// whether a row is focused.
constexpr int kIndexRole = Qt::UserRole + 1;
constexpr int kRowHeight = 20;
constexpr int kSwatchWidth = 20;

// Paints a row the way the list shows its entries: the window colour, a
// darker shade on odd rows, the colour swatch in colour mode, the picture
// and the name, and a grid line under each row.
class TCategoryRowDelegate : public QStyledItemDelegate {
public:
    TCategoryRowDelegate(const TGenericCategoriesForm& Form, TCategoryEditorHost& Host, QObject* Parent)
        : QStyledItemDelegate(Parent), FForm(Form), FHost(Host)
    {
    }

    QSize sizeHint(const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        // The fixed height makes all rows equal, as setUniformRowHeights on the list requires.
        return QSize(QStyledItemDelegate::sizeHint(Option, Index).width(), kRowHeight);
    }

    // Draws everything itself and does not call the base class. Name and colour come from the
    // form's entries and not from the tree item, so an edited name shows once vstFlagsNewText has
    // passed it on.
    void paint(QPainter* Painter, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override
    {
        const int entryIndex = Index.data(kIndexRole).toInt();
        // A row whose index no longer fits the list is left unpainted instead of reading past the
        // entries.
        if (entryIndex < 0 || entryIndex >= FForm.Entries().Count())
            return;
        const TCategoryEntry& entry = FForm.Entries().At(entryIndex);
        QRect rect = Option.rect;
        const TColor window = ThemePalette.Window;
        Painter->fillRect(rect, ToQColor(Index.row() % 2 == 1 ? ShiftColor(window, -8) : window));
        const bool selected = Option.state & QStyle::State_Selected;
        if (selected)
            Painter->fillRect(rect, Option.palette.highlight());
        if (FForm.ColorMode) {
            // For a row starting at x = 0 the swatch covers 2 to 17, 16 by 16 pixels in a row 20
            // high. The left edge then moves to 20, the picture stands at 22 and the name starts
            // at 42. Without colour mode the picture stands at 2 and the name starts at 22.
            const QRect swatch(rect.left() + 2, rect.top() + 2, kSwatchWidth - 4, rect.height() - 4);
            Painter->fillRect(swatch, ToQColor(TColor(uint32_t(entry.Color))));
            Painter->setPen(ToQColor(ThemePalette.BtnShadow));
            // A one pixel pen draws a rectangle one pixel wider and higher than given, so it is
            // shrunk to keep the border inside the swatch.
            Painter->drawRect(swatch.adjusted(0, 0, -1, -1));
            rect.setLeft(rect.left() + kSwatchWidth);
        }
        // In colour mode every row shows picture 0 and the swatch tells the entries apart;
        // otherwise the entry's own picture is used, and an index outside the image list draws
        // none.
        const int image = FForm.ColorMode ? 0 : entry.ImageIndex;
        TVelmPngImageList* images = FHost.CategoryFlagImages();
        if (images && image >= 0 && image < images->Count())
            images->Icon(image).paint(Painter, QRect(rect.left() + 2, rect.top() + 2, 16, 16));
        rect.setLeft(rect.left() + 22);
        Painter->setPen(selected ? Option.palette.highlightedText().color() : ToQColor(ThemePalette.WindowText));
        Painter->drawText(rect.adjusted(0, 0, -2, 0), Qt::AlignVCenter | Qt::AlignLeft, entry.Name);
        Painter->setPen(ToQColor(ShiftColor(window, -24)));
        // Takes Option.rect because rect has lost its left part by now; the line has to run across
        // the whole row.
        Painter->drawLine(Option.rect.bottomLeft(), Option.rect.bottomRight());
    }

private:
    const TGenericCategoriesForm& FForm;
    TCategoryEditorHost& FHost;
};

// Hint may be empty, which leaves the button without a tooltip, but not null, since its first
// character is read.
QPushButton* button(QWidget* Parent, const char* Name, const char* Caption, const char* Hint)
{
    auto* pushButton = new QPushButton(QString::fromLatin1(Caption), Parent);
    pushButton->setObjectName(QString::fromLatin1(Name));
    if (*Hint)
        pushButton->setToolTip(QString::fromLatin1(Hint));
    return pushButton;
}

// Builds one header picture, hidden until ShowPicture picks the one for the list. If the resource
// cannot be loaded the label stays without a pixmap and the window still opens.
QLabel* picture(QWidget* Parent, const char* Name, TCategoryPicture Picture)
{
    auto* label = new QLabel(Parent);
    label->setObjectName(QString::fromLatin1(Name));
    QImage image;
    try {
        LoadPngResourceToBitmap(&image, CategoryPictureResource(Picture));
        label->setPixmap(QPixmap::fromImage(image));
    } catch (const std::exception& error) {
        // A program without the picture still edits its lists.
        qWarning("Types editor picture missing: %s", error.what());
    }
    label->hide();
    return label;
}

}  // namespace

// Builds the window and its connections but reads no entries, because Table and the modes are not
// known yet. Host is kept by reference and must outlive the window.
TGenericCategoriesForm::TGenericCategoriesForm(TCategoryEditorHost& Host)
    : TWinMagnetForm(QApplication::activeWindow(),
                     Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint),
      FHost(Host)
{
    setObjectName(QStringLiteral("GenericCategoriesForm"));
    setMinimumSize(333, 423);
    resize(360, 460);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const TDialogHeader band = MakeDialogHeader(
        this, QStringLiteral("Types and Categories"),
        QStringLiteral("Types and Categories are used to identify and classify. Add, rename, "
                       "recolor and reorder the entries of this list, then save."));
    HdrHlpPanel = band.Panel;
    HdrHlpTitle = band.Title;
    HdrHlpText = band.Text;
    // The list's own picture stands at the right of the texts, one per kind.
    auto* header = static_cast<QBoxLayout*>(HdrHlpPanel->layout());
    HdrHlpImage_appcat = picture(HdrHlpPanel, "HdrHlpImage_appcat", TCategoryPicture::AppCategories);
    Image_AppType = picture(HdrHlpPanel, "Image_AppType", TCategoryPicture::AppTypes);
    Image1_PlanCat = picture(HdrHlpPanel, "Image1_PlanCat", TCategoryPicture::PlannerCategories);
    Image1_TaskCat = picture(HdrHlpPanel, "Image1_TaskCat", TCategoryPicture::TaskCategories);
    Image1_TaskType = picture(HdrHlpPanel, "Image1_TaskType", TCategoryPicture::TaskTypes);
    for (QLabel* image : {HdrHlpImage_appcat, Image_AppType, Image1_PlanCat, Image1_TaskCat, Image1_TaskType})
        header->addWidget(image, 0, Qt::AlignTop);
    layout->addWidget(HdrHlpPanel);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(8, 8, 8, 8);
    vstFlags = new QTreeWidget(this);
    vstFlags->setObjectName(QStringLiteral("vstFlags"));
    vstFlags->setColumnCount(1);
    vstFlags->setHeaderLabels({QStringLiteral("Name")});
    vstFlags->setRootIsDecorated(false);
    vstFlags->setUniformRowHeights(true);
    vstFlags->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstFlags->setSelectionMode(QAbstractItemView::SingleSelection);
    vstFlags->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    // The view does not take ownership of a delegate, so the list is passed as its parent and
    // deletes it.
    vstFlags->setItemDelegate(new TCategoryRowDelegate(*this, Host, vstFlags));
    QPalette listPalette = vstFlags->palette();
    listPalette.setColor(QPalette::Base, ToQColor(ThemePalette.Window));
    vstFlags->setPalette(listPalette);
    middle->addWidget(vstFlags, 1);

    auto* side = new QVBoxLayout;
    TeButton3 = button(this, "TeButton3", "&Add", "Add a new flag marker");
    TeButton4 = button(this, "TeButton4", "&Rename", "Rename the selected flag marker");
    TeButton5 = button(this, "TeButton5", "&Delete", "Delete the selected flag marker");
    TeButton6 = button(this, "TeButton6", "Change Co&lor", "Change Color");
    TeButton7 = button(this, "TeButton7", "&Up", "Move Up");
    TeButton8 = button(this, "TeButton8", "D&own", "move Down");
    for (QPushButton* sideButton : {TeButton3, TeButton4, TeButton5, TeButton6})
        side->addWidget(sideButton);
    side->addSpacing(12);
    side->addWidget(TeButton7);
    side->addWidget(TeButton8);
    side->addStretch(1);
    middle->addLayout(side);
    layout->addLayout(middle, 1);

    auto* bottom = new QHBoxLayout;
    bottom->setContentsMargins(8, 0, 8, 8);
    ButtonHelp = button(this, "ButtonHelp", "&Help", "");
    TeButton1 = button(this, "TeButton1", "&Save", "");
    TeButton1->setDefault(true);
    TeButton2 = button(this, "TeButton2", "&Cancel", "");
    bottom->addWidget(ButtonHelp);
    bottom->addStretch(1);
    bottom->addWidget(TeButton1);
    bottom->addWidget(TeButton2);
    layout->addLayout(bottom);

    connect(TeButton1, &QPushButton::clicked, this, [this] { TeButton1Click(); });
    connect(TeButton2, &QPushButton::clicked, this, &QDialog::reject);
    connect(TeButton3, &QPushButton::clicked, this, [this] { TeButton3Click(); });
    connect(TeButton4, &QPushButton::clicked, this, [this] { TeButton4Click(); });
    connect(TeButton5, &QPushButton::clicked, this, [this] { TeButton5Click(); });
    connect(TeButton6, &QPushButton::clicked, this, [this] { TeButton6Click(); });
    connect(TeButton7, &QPushButton::clicked, this, [this] { TeButton7Click(); });
    connect(TeButton8, &QPushButton::clicked, this, [this] { TeButton8Click(); });
    connect(ButtonHelp, &QPushButton::clicked, this, [this] { ButtonHelpClick(); });
    connect(vstFlags, &QTreeWidget::currentItemChanged, this, [this] { vstFlagsChange(); });
    // itemChanged fires for any change of an item's data, also for those rebuildRows makes;
    // FRebuilding tells the two apart.
    connect(vstFlags, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* Item) { vstFlagsNewText(Item); });
    // Nothing is focused yet, so this starts the entry buttons disabled.
    vstFlagsChange();
}

void TGenericCategoriesForm::ShowPicture(TCategoryPicture Picture)
{
    const std::pair<TCategoryPicture, QLabel*> pictures[] = {
        {TCategoryPicture::AppCategories, HdrHlpImage_appcat}, {TCategoryPicture::AppTypes, Image_AppType},
        {TCategoryPicture::PlannerCategories, Image1_PlanCat}, {TCategoryPicture::TaskCategories, Image1_TaskCat},
        {TCategoryPicture::TaskTypes, Image1_TaskType}};
    // Runs over all five labels, so choosing a new picture also hides the one shown before.
    for (const auto& [kind, label] : pictures)
        label->setVisible(kind == Picture);
}

void TGenericCategoriesForm::SetColorButton(const QString& Caption, const QString& Hint)
{
    TeButton6->setText(Caption);
    TeButton6->setToolTip(Hint);
}

// Fills the list and fits the window to the user's rights. Table, ColorMode and IconMode must be
// set before. A null Table or one that is no category list gives no rows and hides every button
// that changes or saves.
void TGenericCategoriesForm::LoadEntries()
{
    // Starts from an empty list, so calling this again drops unsaved changes and entries of an
    // earlier table.
    FList = TCategoryList();
    const TCategoryListInfo* list =
        Table ? CategoryListOfTable(QString::fromStdString(Table->GetTableName())) : nullptr;
    if (list)
        FList.Load(FHost.CategoryDatabase(), QString::fromLatin1(list->Table));
    rebuildRows(FList.Count() > 0 ? 0 : -1);

    const bool mayAdd = list && FHost.CategoryPermission(list->AddPermission);
    const bool mayEdit = list && FHost.CategoryPermission(list->EditPermission);
    const bool mayDelete = list && FHost.CategoryPermission(list->DeletePermission);
    TeButton3->setVisible(mayAdd);
    TeButton4->setVisible(mayEdit);
    TeButton7->setVisible(mayEdit);
    TeButton8->setVisible(mayEdit);
    // Needs the right to edit and also a mode, as a list with neither colours nor icons has
    // nothing for this button to change.
    TeButton6->setVisible(mayEdit && (ColorMode || IconMode));
    TeButton5->setVisible(mayDelete);
    // Any one of the three rights is enough to have something to save.
    TeButton1->setVisible(mayAdd || mayEdit || mayDelete);
    // The names are edited in place only with the right to rename.
    vstFlags->setEditTriggers(mayEdit ? QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked
                                      : QAbstractItemView::NoEditTriggers);
    vstFlagsChange();
}

// Makes the rows anew from the visible entries and focuses the one whose index is FocusIndex. With
// -1, or an index that is not visible, no row is focused and the entry buttons end up disabled.
void TGenericCategoriesForm::rebuildRows(int FocusIndex)
{
    // Setting the index and the flags below fires itemChanged; without this mark each new row
    // would be taken for a rename by the user.
    FRebuilding = true;
    vstFlags->clear();
    QTreeWidgetItem* focus = nullptr;
    for (int index : FList.VisibleIndexes()) {
        auto* item = new QTreeWidgetItem(vstFlags, {FList.At(index).Name});
        // The entry's index is stored because the row number can differ from it: with entries 0
        // and 2 visible, entry 2 stands in row 1.
        item->setData(0, kIndexRole, index);
        item->setFlags(item->flags() | Qt::ItemIsEditable);
        if (index == FocusIndex)
            focus = item;
    }
    if (focus) {
        vstFlags->setCurrentItem(focus);
        focus->setSelected(true);
        vstFlags->scrollToItem(focus);
    }
    FRebuilding = false;
    vstFlagsChange();
}

// Gives the index in FList, not the row number, and -1 when no row is current.
int TGenericCategoriesForm::FocusedEntry() const
{
    QTreeWidgetItem* item = vstFlags->currentItem();
    return item ? item->data(0, kIndexRole).toInt() : -1;
}

// An index that no row carries leaves the focus where it was.
void TGenericCategoriesForm::FocusEntry(int Index)
{
    for (int row = 0; row < vstFlags->topLevelItemCount(); ++row) {
        QTreeWidgetItem* item = vstFlags->topLevelItem(row);
        if (item->data(0, kIndexRole).toInt() == Index) {
            vstFlags->setCurrentItem(item);
            vstFlags->scrollToItem(item);
        }
    }
}

// Only enables or disables; whether a button is shown at all was settled by the rights in
// LoadEntries. Add needs no focused entry and so stays enabled.
void TGenericCategoriesForm::vstFlagsChange()
{
    const bool focused = FocusedEntry() >= 0;
    for (QPushButton* entryButton : {TeButton4, TeButton5, TeButton6, TeButton7, TeButton8})
        entryButton->setEnabled(focused);
    TeButton3->setEnabled(true);
}

void TGenericCategoriesForm::vstFlagsNewText(QTreeWidgetItem* Item)
{
    if (FRebuilding || !Item)
        return;
    // The new name goes into FList at once, so Save has no need to read the rows.
    FList.Rename(Item->data(0, kIndexRole).toInt(), Item->text(0));
}

void TGenericCategoriesForm::TeButton3Click()
{
    const int index = FList.Add();
    rebuildRows(index);
    // editItem opens the editor whatever the edit triggers are, so a user who may add but not
    // rename can still name the new entry.
    if (QTreeWidgetItem* item = vstFlags->currentItem())
        vstFlags->editItem(item, 0);
}

void TGenericCategoriesForm::TeButton4Click()
{
    if (QTreeWidgetItem* item = vstFlags->currentItem())
        vstFlags->editItem(item, 0);
}

void TGenericCategoriesForm::TeButton5Click()
{
    const int index = FocusedEntry();
    if (index < 0)
        return;
    // Any answer other than mrYesSlot, closing the message included, leaves the entry in place.
    if (DynaMessCustom2(mkWarning,
                        QStringLiteral("Are you sure you want to delete this item? Any database items that are "
                                       "flagged with this item will be incorrectly marked."),
                        QString(), QStringLiteral("&Delete "), QStringLiteral("Do &Not Delete")) != mrYesSlot)
        return;
    FList.Delete(index);
    // The focus goes to the next visible entry, else the previous one.
    int next = -1;
    // Relies on the indexes coming in ascending order. With 0, 2 and 3 visible after 1 was
    // deleted, next becomes 0, then 2, and the loop stops. With 0 and 1 left after 2 was deleted
    // it ends on 1, and with nothing left it stays -1.
    for (int candidate : FList.VisibleIndexes()) {
        next = candidate;
        if (candidate > index)
            break;
    }
    rebuildRows(next);
}

void TGenericCategoriesForm::TeButton6Click()
{
    const int index = FocusedEntry();
    if (index < 0)
        return;
    if (!ColorMode) {
        DynaMessOK(mkInformation,
                   QStringLiteral("Choosing an icon for an entry is not available in this version of Zentavo yet."));
        return;
    }
    // The dialog works on a copy, so the entry keeps its colour when the user does not confirm.
    int32_t color = FList.At(index).Color;
    if (!FHost.ChooseCategoryColor(color, this))
        return;
    FList.SetColor(index, color);
    // The colour lives only in FList and no tree item changed, so the view has to be told to
    // repaint.
    vstFlags->viewport()->update();
}

void TGenericCategoriesForm::TeButton7Click()
{
    const int index = FocusedEntry();
    // The rows are rebuilt in the new order, and the index MoveUp returns gets the focus, so the
    // button can be pressed again for the same entry.
    if (index >= 0)
        rebuildRows(FList.MoveUp(index));
}

void TGenericCategoriesForm::TeButton8Click()
{
    const int index = FocusedEntry();
    if (index >= 0)
        rebuildRows(FList.MoveDown(index));
}

// Saves and closes with Accepted, the result on which EditCategoryList has the caches freed. The
// open editor is committed first, because its text reaches FList only through itemChanged and
// vstFlagsNewText.
void TGenericCategoriesForm::TeButton1Click()
{
    // An in-place edit still open counts as accepted.
    if (QWidget* editor = vstFlags->indexWidget(vstFlags->currentIndex()))
        QMetaObject::invokeMethod(vstFlags, "commitData", Q_ARG(QWidget*, editor));
    // Table is tested first, so a null one is never dereferenced.
    if (!Table || !FList.Save(*Table))
        return;  // a closed table saves nothing and the window stays
    done(QDialog::Accepted);
}

void TGenericCategoriesForm::ButtonHelpClick() { FHost.ShowCategoryHelp(QStringLiteral("Welcome")); }
