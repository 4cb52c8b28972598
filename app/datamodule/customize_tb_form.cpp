/*
 * Builds the toolbar editor in code, loads a live toolbar into a checkable list and hands the
 * user's choices back as plain values. The constructor restores window position and scope from the
 * settings file, Fill then replaces the rows and picks the caption and size buttons, and the
 * getters are read once the user has finished. The list widget is the only model: row order, check
 * state and the name stored with each row are the result. Nothing here applies that result to the
 * toolbar; Fill touches it only to look up captions and icons. Both OK and Cancel end in done,
 * which saves position and scope.
 */
#include "app/datamodule/customize_tb_form.h"

#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"

#include <QAction>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QToolBar>
#include <QVBoxLayout>

namespace {

const QString kCustomizeSection = QStringLiteral("CustomizeTBForm");
// Holds the command's object name apart from the visible caption, because CheckedNames must return
// names that can be matched with actions, not display text.
constexpr int kEntryNameRole = Qt::UserRole;

}  // namespace

// The signal connections are made before the first setChecked calls, so the initial size choice
// already reaches setRowIconSize. Position and scope come last, from the same section that done
// writes.
TCustomizeTBForm::TCustomizeTBForm(QWidget* Parent) : QDialog(Parent)
{
    setObjectName(QStringLiteral("CustomizeTBForm"));
    setWindowTitle(QStringLiteral("Customize Toolbar"));
    setMinimumSize(407, 506);
    auto* layout = new QVBoxLayout(this);

    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("PanelHeader"));
    header->setAutoFillBackground(true);
    auto* headerLayout = new QVBoxLayout(header);
    auto* title = new QLabel(QStringLiteral("Customize Toolbar"));
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    auto* text = new QLabel(QStringLiteral(
        "Use the check box to show or hide the icon. Use the Move Up and Move Down buttons to control the order "
        "they appear. Each section has its own toolbar settings."));
    text->setWordWrap(true);
    headerLayout->addWidget(title);
    headerLayout->addWidget(text);
    layout->addWidget(header);

    auto* middle = new QHBoxLayout;
    vst = new QListWidget;
    vst->setObjectName(QStringLiteral("vst"));
    vst->setDragDropMode(QAbstractItemView::InternalMove);
    vst->setDefaultDropAction(Qt::MoveAction);
    middle->addWidget(vst, 1);
    auto* side = new QVBoxLayout;
    btnMoveUp = new QPushButton(QStringLiteral("Move &Up"));
    btnMoveDown = new QPushButton(QStringLiteral("Move &Down"));
    btnInsertSeparator = new QPushButton(QStringLiteral("Insert Separator"));
    for (QPushButton* button : {btnMoveUp, btnMoveDown, btnInsertSeparator})
        side->addWidget(button);
    side->addStretch(1);
    middle->addLayout(side);
    layout->addLayout(middle, 1);
    // Alt+Up and Alt+Down move the focused entry too.
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Up), this), &QShortcut::activated, this,
            [this] { moveFocused(-1); });
    connect(new QShortcut(QKeySequence(Qt::ALT | Qt::Key_Down), this), &QShortcut::activated, this,
            [this] { moveFocused(1); });

    // Adding the buttons to the box's layout makes the box their parent, and each box gets its own
    // QButtonGroup, so choosing an icon size leaves the caption and scope choices alone.
    auto group = [this, layout](const QString& Caption, std::initializer_list<QRadioButton*> Buttons) {
        auto* box = new QGroupBox(Caption);
        auto* boxLayout = new QVBoxLayout(box);
        auto* buttons = new QButtonGroup(box);
        for (QRadioButton* button : Buttons) {
            boxLayout->addWidget(button);
            buttons->addButton(button);
        }
        layout->addWidget(box);
    };
    velmRadioButton4 = new QRadioButton(QStringLiteral("Under the Icon (if possible)"));
    velmRadioButton5 = new QRadioButton(QStringLiteral("On the Right (if possible)"));
    velmRadioButton6 = new QRadioButton(QStringLiteral("Hide Captions"));
    group(QStringLiteral(" Captions "), {velmRadioButton4, velmRadioButton5, velmRadioButton6});
    velmRadioButton1 = new QRadioButton(QStringLiteral("Large (32 x 32 pixels)"));
    velmRadioButton2 = new QRadioButton(QStringLiteral("Medium (24 x 24 pixels)"));
    velmRadioButton3 = new QRadioButton(QStringLiteral("Small (16 x 16 pixels)"));
    group(QStringLiteral(" Icon Size "), {velmRadioButton1, velmRadioButton2, velmRadioButton3});
    // Must stay in the order of the buttons in the loop below: velmRadioButton1 gets 32,
    // velmRadioButton2 gets 24, velmRadioButton3 gets 16. The number is kept as the Tag property,
    // which IconSize reads back.
    const int sizes[] = {32, 24, 16};
    int i = 0;
    for (QRadioButton* button : {velmRadioButton1, velmRadioButton2, velmRadioButton3}) {
        const int size = sizes[i++];
        button->setProperty("Tag", size);
        // A change of size emits toggled twice, once for the button switched off and once for the
        // one switched on. Going from medium to small gives false for 24 and true for 16, and only
        // the second may set the size.
        connect(button, &QRadioButton::toggled, this, [this, size](bool on) {
            if (on)
                setRowIconSize(size);
        });
    }
    rbAllSections = new QRadioButton(QStringLiteral("Apply to all sections"));
    rbAllSections->setToolTip(QStringLiteral("All sections share the same layout"));
    rbThisSection = new QRadioButton(QStringLiteral("Only apply to this section"));
    rbThisSection->setToolTip(QStringLiteral("Each section has its own layout"));
    group(QStringLiteral(" Options "), {rbAllSections, rbThisSection});

    auto* bottom = new QHBoxLayout;
    bottom->addStretch(1);
    btnOK = new QPushButton(QStringLiteral("&OK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("&Cancel"));
    bottom->addWidget(btnOK);
    bottom->addWidget(btnCancel);
    layout->addLayout(bottom);

    connect(btnMoveUp, &QPushButton::clicked, this, [this] { moveFocused(-1); });
    connect(btnMoveDown, &QPushButton::clicked, this, [this] { moveFocused(1); });
    connect(btnInsertSeparator, &QPushButton::clicked, this, [this] { insertSeparator(); });
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(vst, &QListWidget::currentRowChanged, this, [this] { updateButtons(); });

    // Starting choices for a dialog that has not been filled; Fill replaces both from the toolbar.
    velmRadioButton4->setChecked(true);
    velmRadioButton2->setChecked(true);
    TvelmRegistry registry(MainSettingsFile());
    // Stays false when the section cannot be opened, so a first run offers "Only apply to this
    // section".
    bool applyToAll = false;
    if (registry.OpenKey(kCustomizeSection, false)) {
        applyToAll = registry.ReadBool(QStringLiteral("ApplyToAll"));
        // A saved maximized state wins over coordinates, and these are used only when both exist,
        // so a lone Top or Left does not move the window along one axis.
        if (registry.ReadBool(QStringLiteral("Maximized")))
            setWindowState(windowState() | Qt::WindowMaximized);
        else if (registry.ValueExists(QStringLiteral("Top")) && registry.ValueExists(QStringLiteral("Left")))
            move(registry.ReadInteger(QStringLiteral("Left")), registry.ReadInteger(QStringLiteral("Top")));
        registry.CloseKey();
    }
    (applyToAll ? rbAllSections : rbThisSection)->setChecked(true);
}

// Appends the row at the end; the list owns the returned item. Separators carry the literal name
// "Separator", so several rows may share it.
QListWidgetItem* TCustomizeTBForm::addEntry(const QString& Name, const QString& Caption, const QIcon& Icon,
                                            bool Checked)
{
    auto* item = new QListWidgetItem(Icon, Caption);
    item->setData(kEntryNameRole, Name);
    // Qt::ItemIsDropEnabled is left out on purpose: a dragged row can then land only between rows,
    // not on top of another one and overwrite it.
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsDragEnabled);
    item->setCheckState(Checked ? Qt::Checked : Qt::Unchecked);
    vst->addItem(item);
    return item;
}

// Toolbar must not be null, while Window may be. Rows on the toolbar come first, in toolbar order,
// then the remaining offered commands. With New, a separator and Print on the toolbar and New,
// Open, Print offered, the rows are New, Separator, Print (checked) and Open (unchecked).
void TCustomizeTBForm::Fill(TBaseSubForm* Window, QToolBar* Toolbar, const QStringList& Offered)
{
    vst->clear();
    QStringList onToolbar;
    int placement = 0;
    for (QAction* action : Toolbar->actions()) {
        const QString name = action->objectName();
        if (!action->isSeparator() && Offered.contains(name)) {
            addEntry(name, action->text(), action->icon(), true);
            onToolbar << name;
            placement = Window ? Window->ToolbarCaptionMode(Toolbar) : 0;
        } else {
            // Separators and commands this toolbar does not offer.
            addEntry(QStringLiteral("Separator"), QStringLiteral("Separator"), QIcon(), true);
        }
    }
    // Kept because the loop below adds trial items to the live toolbar with a caption placement;
    // the style is put back after it.
    const Qt::ToolButtonStyle style = Toolbar->toolButtonStyle();
    (placement == 1 ? velmRadioButton5 : placement == 2 ? velmRadioButton6 : velmRadioButton4)->setChecked(true);
    for (const QString& name : Offered) {
        if (onToolbar.contains(name))
            continue;
        QAction* action = nullptr;
        // A command missing from the toolbar has no action to read here, so one is added for a
        // moment. On success it is the last action; removeAction detaches it without deleting it,
        // so its text and icon can still be read. On failure the row shows the bare name and no
        // icon.
        if (!action && Window && Window->AddToolbarItem(Toolbar, name, placement)) {
            // The command's action, through a toolbar item made and removed.
            action = Toolbar->actions().last();
            Toolbar->removeAction(action);
        }
        addEntry(name, action ? action->text() : name, action ? action->icon() : QIcon(), false);
    }
    Toolbar->setToolButtonStyle(style);
    // Without a window or an image list the size counts as 16. Any width other than 32 or 24 also
    // selects the small button, so a width of 20 gives 16-pixel rows.
    const int size = Window && Window->ToolbarImages(Toolbar) ? Window->ToolbarImages(Toolbar)->Width : 16;
    (size == 32 ? velmRadioButton1 : size == 24 ? velmRadioButton2 : velmRadioButton3)->setChecked(true);
    // Set directly as well, since setChecked emits toggled only when the state changes.
    setRowIconSize(size == 32 || size == 24 ? size : 16);
    if (vst->count() > 0)
        vst->setCurrentRow(0);
    vst->setFocus();
    updateButtons();
}

// Separators are returned like commands, repeats included. For the rows in the example at Fill the
// result is New, Separator, Print; the unchecked Open is left out.
QStringList TCustomizeTBForm::CheckedNames() const
{
    QStringList names;
    for (int i = 0; i < vst->count(); ++i)
        if (vst->item(i)->checkState() == Qt::Checked)
            names << vst->item(i)->data(kEntryNameRole).toString();
    return names;
}

// Mirrors the mapping in Fill, where 1 checks velmRadioButton5, 2 checks velmRadioButton6 and
// anything else velmRadioButton4.
int TCustomizeTBForm::CaptionPlacement() const
{
    return velmRadioButton6->isChecked() ? 2 : velmRadioButton5->isChecked() ? 1 : 0;
}

int TCustomizeTBForm::IconSize() const
{
    for (QRadioButton* button : {velmRadioButton1, velmRadioButton2, velmRadioButton3})
        if (button->isChecked())
            return button->property("Tag").toInt();
    return 16;
}

bool TCustomizeTBForm::ApplyToAll() const { return rbAllSections->isChecked(); }

// accept, reject and closing the window all arrive here, so a cancelled dialog still keeps its
// position and scope. The values are read before QDialog::done hides the window.
void TCustomizeTBForm::done(int Result)
{
    TvelmRegistry registry(MainSettingsFile());
    if (registry.OpenKey(kCustomizeSection, true)) {
        registry.WriteBool(QStringLiteral("Maximized"), isMaximized());
        registry.WriteInteger(QStringLiteral("Top"), y());
        registry.WriteInteger(QStringLiteral("Left"), x());
        registry.WriteBool(QStringLiteral("ApplyToAll"), ApplyToAll());
        registry.CloseKey();
    }
    QDialog::done(Result);
}

void TCustomizeTBForm::moveFocused(int Step)
{
    const int row = vst->currentRow();
    const int target = row + Step;
    if (row < 0 || target < 0 || target >= vst->count())
        return;
    // takeItem hands ownership to this method until insertItem gives it back, so the range check
    // must come first. The target needs no correction for the gap: moving row 2 of 5 down leaves
    // four rows, and inserting at 3 puts the item exactly one place lower.
    QListWidgetItem* item = vst->takeItem(row);
    vst->insertItem(target, item);
    vst->setCurrentRow(target);
    vst->scrollToItem(item);
    // takeItem shifts the current row while the list is one entry short, so the button states are
    // worked out again with the full count.
    updateButtons();
}

// The separator starts at the bottom, below the unchecked commands, and becomes the current row so
// that Move Up can carry it into place at once.
void TCustomizeTBForm::insertSeparator()
{
    QListWidgetItem* item = addEntry(QStringLiteral("Separator"), QStringLiteral("Separator"), QIcon(), true);
    vst->setCurrentItem(item);
    vst->scrollToItem(item);
    updateButtons();
}

// With three rows, row 2 enables only Move Up and row 0 only Move Down. No current row is -1,
// which disables both.
void TCustomizeTBForm::updateButtons()
{
    const int row = vst->currentRow();
    btnMoveUp->setEnabled(row > 0);
    btnMoveDown->setEnabled(row >= 0 && row < vst->count() - 1);
}

void TCustomizeTBForm::setRowIconSize(int Size)
{
    vst->setIconSize(QSize(Size, Size));
}
