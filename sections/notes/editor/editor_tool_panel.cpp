// The editor window's tool panels (see editor_tool_panel.h).
#include "sections/notes/editor/editor_tool_panel.h"

#include "foundation/filesaving/file_saving.h"
#include "app/datamodule/dm.h"
#include "app/datamodule/theme_colors.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "foundation/controls/tabset/tabset.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/file_dialog.h"
#include "platform/richtext/actions/rich_actions.h"
#include "platform/richtext/view/rich_layout.h"
#include "sections/notes/editor/base_rich_edit_form.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHelpEvent>
#include <QImageReader>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QValidator>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace {

// Height kept free at the top of the panel; Layout starts both pages below it.
constexpr int kTabHeight = 21;
// Item data role that holds a row's link target, apart from the shown text. Launch and copy read
// the target from here.
constexpr int kTargetRole = Qt::UserRole + 1;

// Returns a reference, so both possible tables have to outlive the call: the one in dm, or a
// function static used while there is no dm.
const std::vector<TNamedColor>& colorTable()
{
    static const std::vector<TNamedColor> fallback = RichTextColorTable();
    if (dm) {
        // The table in dm may not be filled yet. Filling it here on demand means a caller need not
        // care whether someone asked for the colours earlier.
        if (dm->RichTextColors.empty())
            dm->InitColorTables();
        return dm->RichTextColors;
    }
    return fallback;
}

// Gives an empty icon instead of failing: without dm, for an index outside the list, and when the
// list throws while making the icon. A list row then just has no picture.
QIcon smallIcon(int Index)
{
    if (!dm || Index < 0 || Index >= dm->ImageListSmall->Count())
        return {};
    try {
        return dm->ImageListSmall->Icon(Index);
    } catch (...) {
        return {};
    }
}

QIcon swatch(TColor Color)
{
    QPixmap pixmap(14, 14);
    // No colour has no fill to show, so it becomes a red diagonal on white. The pixmap is 14
    // pixels wide, hence the corners at 0 and 13.
    if (Color == clNone) {
        pixmap.fill(Qt::white);
        QPainter painter(&pixmap);
        painter.setPen(Qt::red);
        painter.drawLine(0, 13, 13, 0);
    } else {
        pixmap.fill(ToQColor(Color));
    }
    return QIcon(pixmap);
}

// Passed to HyperlinkRowText as a callback, so that the row text can name a folder without knowing
// dm. Without dm the name stays empty.
QString noteNameOf(int FolderId)
{
    QString name;
    if (dm)
        dm->GetFolderName(FolderId, name);
    return name;
}

// The folder the last background picture came from, for the next question.
QString& lastPictureFolder()
{
    // A function static: it is shared by all panels and lasts as long as the program runs. It is
    // empty until a first picture file has been picked.
    static QString folder;
    return folder;
}

void ShowEditorMessage(const QString& Text)
{
    DynaMessOK(mkError, Text);
}

// The width boxes: a number of pixels, a number with the postfix "%" (a
// percentage), or 0 shown as "Auto"; typing accepts all three forms.
class TWidthBox : public QSpinBox {
public:
    using QSpinBox::QSpinBox;
    // The spin box itself holds just a number, so the postfix is kept beside it. showValue and the
    // typing handler set it; textFromValue and ApplyProperty read it.
    bool percent = false;
    void showValue(int Value, bool Percent)
    {
        // Has to come before the text is made, because textFromValue reads it: 50 with Percent
        // gives "50 %", without it "50". The text is then set outright, so a change of the postfix
        // alone shows as well. Setting it from code does not send textEdited, so the typing
        // handler stays out of this.
        percent = Percent;
        setValue(Value);
        lineEdit()->setText(textFromValue(Value));
    }

protected:
    QValidator::State validate(QString& Input, int&) const override
    {
        const QString text = Input.trimmed();
        if (text.isEmpty() || QStringLiteral("Auto").startsWith(text, Qt::CaseInsensitive))
            return QValidator::Intermediate;
        // One to four digits, then optional spaces and an optional "%". "75", "75%" and "75 %"
        // pass, "12345" and "75px" are refused. Four digits match the box's upper limit of 9999.
        static const QRegularExpression form(QStringLiteral("^\\d{1,4}\\s*%?$"));
        return form.match(text).hasMatch() ? QValidator::Acceptable : QValidator::Invalid;
    }
    int valueFromText(const QString& Text) const override
    {
        // Drops everything but the digits, so "75 %" and "75" both give 75. The postfix is not
        // read here; it is tracked in percent.
        QString digits;
        for (const QChar c : Text)
            if (c.isDigit())
                digits += c;
        return digits.toInt();
    }
    QString textFromValue(int Value) const override
    {
        // Zero is shown as the word whatever percent says, so there is no "0 %".
        if (Value == 0)
            return QStringLiteral("Auto");
        return QString::number(Value) + (percent ? QStringLiteral(" %") : QString());
    }
};

// The colour a colour item shows now (the colour dialog opens on it).
TColor currentColor(const TTableToolValues& Values, TTableProperty Property)
{
    // The default branch serves TableColor. A number property would land there too, so call this
    // with colour properties.
    switch (Property) {
    case TTableProperty::CellBorderColor: return Values.cellBorderColor;
    case TTableProperty::CellColor: return Values.cellColor;
    case TTableProperty::TableBorderColor: return Values.tableBorderColor;
    default: return Values.tableColor;
    }
}

// The palette of the colour menus: the first 40 named colours.
constexpr int kPaletteColors = 40;

}  // namespace

// ---- the colour bar ----

int TColorBarGeometry::DrawnCount(int FirstVisible, int Count, int Width)
{
    // Counts whole cells from FirstVisible on: a cell that would reach into the reserve at the
    // right is not drawn, nor is anything after it. With Count 40 and FirstVisible 38 the result
    // is at most 2; with FirstVisible at or past Count it is 0.
    int drawn = 0;
    for (int entry = FirstVisible; entry < Count; ++entry) {
        const int x = (entry - FirstVisible) * kStep;
        if (x + kStep > Width - kRightReserve)
            break;
        ++drawn;
    }
    return drawn;
}

int TColorBarGeometry::HitEntry(int X, int FirstVisible, int Count, int Width)
{
    // Integer division rounds towards zero, so without this test a small negative X would count as
    // the first cell.
    if (X < 0)
        return -1;
    const int cell = X / kStep;
    // The last pixels of a step, from kHitWidth on, belong to no entry, so a click between two
    // colours picks neither.
    if (X - cell * kStep >= kHitWidth)
        return -1;
    // Uses the same count as painting, so a colour that is not drawn cannot be hit either.
    if (cell >= DrawnCount(FirstVisible, Count, Width))
        return -1;
    // The cell number is relative to the scroll position: cell 3 with FirstVisible 10 is entry 13
    // of the table.
    return FirstVisible + cell;
}

TColorBar::TColorBar(const std::vector<TNamedColor>& Colors, QWidget* Parent) : QWidget(Parent), FColors(Colors)
{
    setObjectName(QStringLiteral("pbColorsDraw"));
    setFixedHeight(16);
    // At this width DrawnCount allows exactly 20 cells, since the twentieth ends right where the
    // reserve begins.
    setMinimumWidth(20 * TColorBarGeometry::kStep + TColorBarGeometry::kRightReserve);
}

int TColorBar::DrawnCount() const
{
    return TColorBarGeometry::DrawnCount(FirstVisible, int(FColors.size()), width());
}

int TColorBar::EntryAt(int X) const
{
    return TColorBarGeometry::HitEntry(X, FirstVisible, int(FColors.size()), width());
}

void TColorBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    // Asked anew at each paint, so the mark follows the current colour as soon as update() is
    // called. Without the callback it is clNone.
    const TColor current = CurrentColor ? CurrentColor() : clNone;
    const int drawn = DrawnCount();
    for (int n = 0; n < drawn; ++n) {
        const TNamedColor& entry = FColors[size_t(FirstVisible + n)];
        const QRect cell(n * TColorBarGeometry::kStep, 1, TColorBarGeometry::kStep, height() - 2);
        painter.fillRect(cell, ToQColor(entry.Color));
        // A sunken edge: dark above and left, light below and right.
        painter.setPen(ToQColor(entry.Color).darker(116));
        painter.drawLine(cell.topLeft(), cell.topRight());
        painter.drawLine(cell.topLeft(), cell.bottomLeft());
        painter.setPen(ToQColor(entry.Color).lighter(116));
        painter.drawLine(cell.bottomLeft(), cell.bottomRight());
        painter.drawLine(cell.topRight(), cell.bottomRight());
        if (entry.Color == current) {
            painter.setPen(Qt::white);
            // drawRect covers one pixel more than the rectangle's size, hence the -1. 12 - 8 - 1 =
            // 3 gives a frame 4 pixels wide; with the fixed height of 16 the cell is 14 high, so
            // 14 - 8 - 1 = 5 gives a frame 6 high.
            painter.drawRect(QRect(cell.left() + 4, cell.top() + 4, 12 - 8 - 1, cell.height() - 8 - 1));
        }
    }
}

void TColorBar::mousePressEvent(QMouseEvent* Event)
{
    const int entry = EntryAt(int(Event->position().x()));
    if (entry < 0 || !OnPick)
        return;
    // The second argument tells the receiver whether the colour is meant for the background. The
    // right button means background; any other button means the text.
    OnPick(FColors[size_t(entry)].Color, Event->button() == Qt::RightButton);
}

bool TColorBar::event(QEvent* Event)
{
    // The tip depends on the entry under the mouse, so the widget's single tooltip text will not
    // do. Gaps and nameless colours hide a tip that is still showing. Returning true keeps QWidget
    // from handling the same event again.
    if (Event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(Event);
        const int entry = EntryAt(help->pos().x());
        if (entry >= 0 && !FColors[size_t(entry)].Name.isEmpty())
            QToolTip::showText(help->globalPos(), FColors[size_t(entry)].Name, this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(Event);
}

// ---- the panel ----

TEditorToolPanel::TEditorToolPanel(TBaseRichEditForm& Form, QWidget* Panel, QWidget* BottomDock)
    : QObject(&Form), FForm(Form), FPanel(Panel)
{
    makeTablePage();
    makeHyperlinksPage();
    makeColorBar(BottomDock);
    Form.ToolsTabSet->OnChange = [this](TvelmTabset*, int NewTab, bool&) { showPage(NewTab); };
    // Both pages must exist by now: showPage switches their visibility and then updates the link
    // actions, which read the list.
    ShowTab(0);
    // Reads the table at the caret through the form's rve, so the form must have created its
    // editor before it creates this panel.
    UpdateTableTools();
}

void TEditorToolPanel::ShowTab(int Index)
{
    // Only the two existing pages are passed on to the tab set, and only when it stands on another
    // tab.
    if (FForm.ToolsTabSet->TabIndex() != Index && Index >= 0 && Index < 2)
        FForm.ToolsTabSet->SetTabIndex(Index);  // its change shows the page
    // Needed when the tab set already stands on Index and so reports no change. After a real
    // change it runs a second time, which just sets the same visibility again. An Index other than
    // 0 or 1 hides both pages.
    showPage(Index);
}

void TEditorToolPanel::showPage(int Index)
{
    FTab = Index;
    PanelTools_Table->setVisible(Index == 0);
    PanelTools_Hyperlinks->setVisible(Index == 1);
    // Has to follow the visibility changes, because the actions are enabled according to whether
    // the links page is visible.
    UpdateHyperlinkActions();
}

void TEditorToolPanel::Layout(int Width, int Height)
{
    // Both pages get the same rectangle, as just one is visible at a time. A height of 300 leaves
    // 279 for the page from y = 21 on; a height below 21 gives 0 instead of a negative size.
    const QRect page(0, kTabHeight, Width, std::max(0, Height - kTabHeight));
    PanelTools_Table->setGeometry(page);
    PanelTools_Hyperlinks->setGeometry(page);
}

// ---- Hyperlinks page ----

void TEditorToolPanel::makeHyperlinksPage()
{
    PanelTools_Hyperlinks = new QWidget(FPanel);
    PanelTools_Hyperlinks->setObjectName(QStringLiteral("PanelTools_Hyperlinks"));
    auto* column = new QVBoxLayout(PanelTools_Hyperlinks);
    column->setContentsMargins(2, 2, 2, 2);
    column->setSpacing(2);
    tbHyperlinksList = new QToolBar(QStringLiteral("Hyperlinks List"), PanelTools_Hyperlinks);
    tbHyperlinksList->setObjectName(QStringLiteral("tbHyperlinksList"));
    tbHyperlinksList->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto action = [this](const char* Name, const char* Caption, const char* Hint) {
        QAction* made = tbHyperlinksList->addAction(QString::fromLatin1(Caption));
        made->setObjectName(QString::fromLatin1(Name));
        made->setToolTip(QString::fromLatin1(Hint));
        return made;
    };
    tnaHLaunch = action("tnaHLaunch", "Launch", "Launch the selected hyperlink");
    tnaHFindHyperlink = action("tnaHFindHyperlink", "Locate", "Locate the selected hyperlink in the document");
    tnaHCopyHyperlink = action("tnaHCopyHyperlink", "Copy", "Copy the selected hyperlinks");
    tnaFillHyperlinksList = action("tnaFillHyperlinksList", "Refresh", "Refresh the list of hyperlinks");
    vstHyperlinks = new QTreeWidget(PanelTools_Hyperlinks);
    vstHyperlinks->setObjectName(QStringLiteral("vstHyperlinks"));
    vstHyperlinks->setHeaderLabels({QStringLiteral("URL")});
    // The list is flat: rows are top-level items, and a row's index is its place among the links.
    // LocateFocused depends on that.
    vstHyperlinks->setRootIsDecorated(false);
    vstHyperlinks->setSelectionMode(QAbstractItemView::ExtendedSelection);
    vstHyperlinks->setSelectionBehavior(QAbstractItemView::SelectRows);
    vstHyperlinks->setUniformRowHeights(true);
    column->addWidget(tbHyperlinksList);
    column->addWidget(vstHyperlinks, 1);
    connect(tnaHLaunch, &QAction::triggered, this, [this] { LaunchFocused(); });
    connect(tnaHFindHyperlink, &QAction::triggered, this, [this] { LocateFocused(); });
    connect(tnaHCopyHyperlink, &QAction::triggered, this, [this] { CopySelected(); });
    connect(tnaFillHyperlinksList, &QAction::triggered, this, [this] { RefreshHyperlinkList(); });
    connect(vstHyperlinks, &QTreeWidget::itemDoubleClicked, this, [this] { LaunchFocused(); });
    // The current row and the selected rows can change separately. Launch and Locate depend on the
    // current one, Copy on the selection, so both signals lead to the same update.
    connect(vstHyperlinks, &QTreeWidget::itemSelectionChanged, this, [this] { UpdateHyperlinkActions(); });
    connect(vstHyperlinks, &QTreeWidget::currentItemChanged, this, [this] { UpdateHyperlinkActions(); });
}

void TEditorToolPanel::RefreshHyperlinkList()
{
    // Holds back repainting while the list is emptied and filled again.
    vstHyperlinks->setUpdatesEnabled(false);
    vstHyperlinks->clear();
    // The rows keep the order in which CollectHyperlinks returns the links. Do not sort them:
    // LocateFocused finds a link by its position, so this order has to agree with that of
    // VisitHyperlinkItems.
    FRows = CollectHyperlinks(FForm.rve->document());
    for (const THyperlinkRow& row : FRows) {
        auto* item = new QTreeWidgetItem(vstHyperlinks);
        item->setText(0, HyperlinkRowText(row, noteNameOf));
        // The shown text may differ from the target, for example by naming a folder, so the target
        // is kept on the item for launching and copying.
        item->setData(0, kTargetRole, row.target);
        item->setToolTip(0, row.target);
        // A negative number means that this kind of link has no icon.
        const int icon = HyperlinkRowIcon(row.kind);
        if (icon >= 0)
            item->setIcon(0, smallIcon(icon));
    }
    vstHyperlinks->setUpdatesEnabled(true);
    UpdateHyperlinkActions();
}

QStringList TEditorToolPanel::RowTexts() const
{
    QStringList texts;
    for (int n = 0; n < vstHyperlinks->topLevelItemCount(); ++n)
        texts << vstHyperlinks->topLevelItem(n)->text(0);
    return texts;
}

void TEditorToolPanel::UpdateHyperlinkActions()
{
    // isVisibleTo asks whether the page would show if the panel did, so the answer does not depend
    // on the window being on screen yet. The panel's own hidden state is therefore tested
    // separately.
    const bool visible = PanelTools_Hyperlinks->isVisibleTo(FPanel) && !FPanel->isHidden();
    const bool focused = vstHyperlinks->currentItem() != nullptr;
    tnaHLaunch->setEnabled(visible && focused);
    tnaHFindHyperlink->setEnabled(visible && focused);
    tnaHCopyHyperlink->setEnabled(visible && !vstHyperlinks->selectedItems().isEmpty());
    // Refresh needs neither a row nor a visible page, so it stays available even with an empty
    // list.
    tnaFillHyperlinksList->setEnabled(true);
}

void TEditorToolPanel::LaunchFocused()
{
    const QTreeWidgetItem* item = vstHyperlinks->currentItem();
    if (!item || !dm)
        return;
    FForm.LaunchTarget(item->data(0, kTargetRole).toString());
}

bool TEditorToolPanel::LocateFocused()
{
    QTreeWidgetItem* item = vstHyperlinks->currentItem();
    if (!item)
        return false;
    // The row number is all that links the list to the document. The visit below counts links
    // until it reaches that number: row 2 is the third link met, as counted starts at 0.
    const int wanted = vstHyperlinks->indexOfTopLevelItem(item);
    int counted = 0;
    bool found = false;
    RichEdit& edit = *FForm.rve;
    // The callback returns true to go on and false to stop. It receives the item list that
    // directly holds the link, together with the index there, which is what selectItem takes.
    VisitHyperlinkItems(edit.document().items, edit.document().style, [&](const RichItems& Level, int Index) {
        if (counted++ != wanted)
            return true;
        edit.selectItem(Level, Index);
        found = true;
        return false;
    });
    if (found)
        edit.setFocus();
    return found;
}

void TEditorToolPanel::CopySelected()
{
    QStringList targets;
    // Walks the rows from top to bottom instead of using selectedItems(), whose order is not
    // defined, so the targets are copied in list order.
    for (int n = 0; n < vstHyperlinks->topLevelItemCount(); ++n)
        if (QTreeWidgetItem* item = vstHyperlinks->topLevelItem(n); item->isSelected())
            targets << item->data(0, kTargetRole).toString();
    // With nothing selected the clipboard keeps what it had.
    if (!targets.isEmpty())
        QApplication::clipboard()->setText(HyperlinkCopyText(targets));
}

// ---- Table page ----

void TEditorToolPanel::makeTablePage()
{
    PanelTools_Table = new QWidget(FPanel);
    PanelTools_Table->setObjectName(QStringLiteral("PanelTools_Table"));
    auto* column = new QVBoxLayout(PanelTools_Table);
    column->setContentsMargins(2, 2, 2, 2);
    auto spin = [this](QFormLayout* Form, const char* Name, const char* Caption, TTableProperty Property) {
        // These three properties get a box with a postfix. showValues casts their boxes to
        // TWidthBox without a test, and shownWidth lists the same three, so a change to this set
        // has to be made in all three places.
        const bool width = Property == TTableProperty::TableWidth || Property == TTableProperty::CellWidth ||
                           Property == TTableProperty::CellHeight;
        QSpinBox* box = width ? new TWidthBox(PanelTools_Table) : new QSpinBox(PanelTools_Table);
        box->setObjectName(QString::fromLatin1(Name));
        box->setRange(0, 9999);
        // Without this, typing 120 would report 1, 12 and 120, and each would be put into the
        // table. Now the value is reported once typing ends; the arrows still report at once.
        box->setKeyboardTracking(false);
        Form->addRow(QString::fromLatin1(Caption), box);
        // Filling the boxes from the table changes their values as well. FShowing keeps that from
        // being written back as if the user had done it.
        connect(box, &QSpinBox::valueChanged, this, [this, Property](int Value) {
            if (!FShowing)
                ApplyProperty(Property, Value);
        });
        // TWidthBox has no Q_OBJECT of its own, so dynamic_cast is used to tell it from a plain
        // spin box. Its line edit is looked up as a child because lineEdit() is protected.
        if (auto* widthBox = dynamic_cast<TWidthBox*>(box)) {
            // A typed "%" alone changes the postfix, not the number.
            connect(widthBox->findChild<QLineEdit*>(), &QLineEdit::textEdited, this, [widthBox](const QString& Text) {
                widthBox->percent = WidthPostfixAfterTyping(Text, widthBox->percent);
            });
            // Typing "%" behind an unchanged number sends no valueChanged, so the end of editing
            // has to apply the width too. It also comes when the box merely loses the focus;
            // ApplyProperty drops reports that change nothing.
            connect(widthBox, &QSpinBox::editingFinished, this, [this, Property, widthBox] {
                if (!FShowing)
                    ApplyProperty(Property, widthBox->value());
            });
        }
        return box;
    };
    auto colorButton = [this](QFormLayout* Form, const char* Name, const char* Caption, TTableProperty Property) {
        auto* button = new QToolButton(PanelTools_Table);
        button->setObjectName(QString::fromLatin1(Name));
        button->setPopupMode(QToolButton::MenuButtonPopup);
        button->setMenu(colorMenu(Property));
        Form->addRow(QString::fromLatin1(Caption), button);
        // A click on the button itself opens the colour dialog, the arrow beside it the palette
        // menu. The variable goes in as the starting colour and comes back as the chosen one.
        connect(button, &QToolButton::clicked, this, [this, Property] {
            int32_t color = int32_t(currentColor(FValues, Property));
            if (dm && dm->ExecuteColorDialog(color, &FForm))
                ApplyColor(Property, TColor(color));
        });
        return button;
    };
    auto* cellGroup = new QGroupBox(QStringLiteral(" Cell "), PanelTools_Table);
    auto* cellForm = new QFormLayout(cellGroup);
    cellForm->setContentsMargins(4, 2, 4, 2);
    cpbCellBdrColor = colorButton(cellForm, "cpbCellBdrColor", "Bdr Color", TTableProperty::CellBorderColor);
    speCellHeight = spin(cellForm, "speCellHeight", "Cell Height", TTableProperty::CellHeight);
    speCellWidth = spin(cellForm, "speCellWidth", "Cell Width", TTableProperty::CellWidth);
    speCellBdrWidth = spin(cellForm, "speCellBdrWidth", "Bdr Width", TTableProperty::CellBorderWidth);
    speCellPadding = spin(cellForm, "speCellPadding", "Padding", TTableProperty::CellPadding);
    speCellSpacingH = spin(cellForm, "speCellSpacingH", "Spacing H", TTableProperty::CellSpacingH);
    speCellSpacingV = spin(cellForm, "speCellSpacingV", "Spacing V", TTableProperty::CellSpacingV);
    cpbCellColor = colorButton(cellForm, "cpbCellColor", "Cell Color", TTableProperty::CellColor);
    auto* tableGroup = new QGroupBox(QStringLiteral(" Table "), PanelTools_Table);
    auto* tableForm = new QFormLayout(tableGroup);
    tableForm->setContentsMargins(4, 2, 4, 2);
    speTableWidth = spin(tableForm, "speTableWidth", "Table Width", TTableProperty::TableWidth);
    speTableWidth->setToolTip(QStringLiteral("Enter 0 for Automatic Width"));
    speTableWidth->setStatusTip(
        QStringLiteral("Enter 0 for Automatic Width, or type in percentage, or number of pixels"));
    speTableBorderWidth = spin(tableForm, "speTableBorderWidth", "Bdr Width", TTableProperty::TableBorderWidth);
    speTableSpacingH = spin(tableForm, "speTableSpacingH", "Spacing H", TTableProperty::TableSpacingH);
    speTableSpacingV = spin(tableForm, "speTableSpacingV", "Spacing V", TTableProperty::TableSpacingV);
    cpbTableBdrColor = colorButton(tableForm, "cpbTableBdrColor", "Bdr Color", TTableProperty::TableBorderColor);
    cpbTableColor = colorButton(tableForm, "cpbTableColor", "Table Color", TTableProperty::TableColor);
    btnTableProperties = new QToolButton(PanelTools_Table);
    btnTableProperties->setObjectName(QStringLiteral("btnTableProperties"));
    btnTableProperties->setText(QStringLiteral("Properties..."));
    tableForm->addRow(QString(), btnTableProperties);
    connect(btnTableProperties, &QToolButton::clicked, this, [this] {
        // Goes through the form's action list by name, so the button does the same as that action
        // elsewhere. If the list has no such action, the click does nothing.
        if (QAction* action = FForm.RichEditActionList->action(QStringLiteral("TableProperties")))
            action->trigger();
    });

    using namespace BackImageTag;
    auto backMenu = [this](QFormLayout* Form, const char* Name,
                           std::initializer_list<std::pair<const char*, int>> Entries) {
        auto* button = new QToolButton(PanelTools_Table);
        button->setObjectName(QString::fromLatin1(Name) + QStringLiteral("Button"));
        button->setText(QStringLiteral("Back Img"));
        button->setPopupMode(QToolButton::InstantPopup);
        auto* menu = new QMenu(button);
        menu->setObjectName(QString::fromLatin1(Name));
        for (const auto& [caption, tag] : Entries) {
            QAction* entry = menu->addAction(QString::fromLatin1(caption));
            entry->setData(tag);
            // A plain copy for the lambda, as a structured binding cannot be captured before
            // C++20.
            const int entryTag = tag;
            // The three placing styles of each menu show a check mark for the current one; load,
            // save and clear are plain commands.
            if (tag == CellTiled || tag == CellStretched || tag == CellCentered || tag == TableTiled ||
                tag == TableStretched || tag == TableCentered)
                entry->setCheckable(true);
            connect(entry, &QAction::triggered, this, [this, entryTag] { RunBackImage(entryTag); });
            // Filled from both menus, so tags must be unique across cell and table.
            // BackImageAction searches here, and showValues uses its result without a null test,
            // so the tags it passes must all have an entry.
            FBackActions.emplace_back(tag, entry);
        }
        button->setMenu(menu);
        Form->addRow(QString(), button);
        return menu;
    };
    miCellBackImage = backMenu(cellForm, "miCellBackImage",
                               {{"Load Cell Background Image...", LoadCell},
                                {"Save Cell Background Image", SaveCell},
                                {"Clear Cell Background Image", ClearCell},
                                {"Tiled", CellTiled},
                                {"Stretch To Fit", CellStretched},
                                {"Centered", CellCentered}});
    miTableBackImage = backMenu(tableForm, "miTableBackImage",
                                {{"Load Table Background Image...", LoadTable},
                                 {"Save Table Background Image", SaveTable},
                                 {"Clear Table Background Image", ClearTable},
                                 {"Tiled", TableTiled},
                                 {"Stretch To Fit", TableStretched},
                                 {"Centered", TableCentered}});
    column->addWidget(cellGroup);
    column->addWidget(tableGroup);
    column->addStretch(1);
}

QMenu* TEditorToolPanel::colorMenu(TTableProperty Property)
{
    auto* menu = new QMenu(PanelTools_Table);
    menu->addAction(swatch(clNone), QStringLiteral("Transparent"), this, [this, Property] { ApplyColor(Property, clNone); });
    const std::vector<TNamedColor>& colors = colorTable();
    // Stops at 40 or at the end of the table, whichever comes first; a table of 16 colours gives
    // 16 entries.
    for (int n = 0; n < kPaletteColors && n < int(colors.size()); ++n) {
        const TColor color = colors[size_t(n)].Color;
        menu->addAction(swatch(color), colors[size_t(n)].Name, this, [this, Property, color] { ApplyColor(Property, color); });
    }
    // Leads to any colour outside the palette. FValues is read when the entry is chosen, not when
    // the menu is built, so the dialog opens on the colour of the table then at the caret.
    menu->addAction(QStringLiteral("Other..."), this, [this, Property] {
        int32_t color = int32_t(currentColor(FValues, Property));
        if (dm && dm->ExecuteColorDialog(color, &FForm))
            ApplyColor(Property, TColor(color));
    });
    return menu;
}

QAction* TEditorToolPanel::BackImageAction(int Tag) const
{
    for (const auto& [tag, action] : FBackActions)
        if (tag == Tag)
            return action;
    return nullptr;
}

std::pair<int, bool> TEditorToolPanel::shownWidth(TTableProperty Property) const
{
    switch (Property) {
    case TTableProperty::TableWidth: return {FValues.tableWidth, FValues.tableWidthPercent};
    case TTableProperty::CellWidth: return {FValues.cellWidth, FValues.cellWidthPercent};
    case TTableProperty::CellHeight: return {FValues.cellHeight, FValues.cellHeightPercent};
    // Other properties have no postfix. ApplyProperty asks just for those whose box is a
    // TWidthBox, so this pair is not compared with anything there.
    default: return {0, false};
    }
}

QSpinBox* TEditorToolPanel::spinFor(TTableProperty Property) const
{
    switch (Property) {
    case TTableProperty::CellHeight: return speCellHeight;
    case TTableProperty::CellWidth: return speCellWidth;
    case TTableProperty::CellBorderWidth: return speCellBdrWidth;
    case TTableProperty::CellPadding: return speCellPadding;
    case TTableProperty::CellSpacingH: return speCellSpacingH;
    case TTableProperty::CellSpacingV: return speCellSpacingV;
    case TTableProperty::TableWidth: return speTableWidth;
    case TTableProperty::TableBorderWidth: return speTableBorderWidth;
    case TTableProperty::TableSpacingH: return speTableSpacingH;
    case TTableProperty::TableSpacingV: return speTableSpacingV;
    // Colours have no number box. Callers have to expect null; the dynamic_cast in ApplyProperty
    // passes it through.
    default: return nullptr;
    }
}

void TEditorToolPanel::UpdateTableTools()
{
    RichEdit& edit = *FForm.rve;
    const RichEdit::TableAtCaret at = edit.tableAtCaret();
    const bool enabled = at.table != nullptr;
    // The search goes down through the group boxes, so labels, boxes and buttons are all reached.
    // The popup menus are found as well but passed over, which leaves their state to showValues.
    for (QWidget* child : PanelTools_Table->findChildren<QWidget*>())
        if (!qobject_cast<QMenu*>(child))
            child->setEnabled(enabled);
    FValues.enabled = enabled;
    if (!enabled)
        return;  // the controls keep what they showed
    // Marks the form as busy while the controls are filled; the three methods that change the
    // table return at once in that state.
    FForm.Busy = true;
    // The same choice of cells as when a change is applied, so the page shows the values of the
    // cells that an edit would go to.
    FValues = ReadTableTools(*at.table, TargetCells(at.editedCell, at.selectedCells));
    showValues();
    FForm.Busy = false;
}

void TEditorToolPanel::showValues()
{
    // Blocks the handlers of the number boxes until all controls are filled. Otherwise the first
    // setValue would write to the table while the other boxes still show old values.
    FShowing = true;
    const TTableToolValues& v = FValues;
    auto setWidth = [](QSpinBox* Box, int Value, bool Percent) {
        // A static_cast without a test: pass just boxes that makeTablePage created as TWidthBox,
        // which are the three set below.
        static_cast<TWidthBox*>(Box)->showValue(Value, Percent);
    };
    setWidth(speTableWidth, v.tableWidth, v.tableWidthPercent);
    setWidth(speCellWidth, v.cellWidth, v.cellWidthPercent);
    setWidth(speCellHeight, v.cellHeight, v.cellHeightPercent);
    speTableBorderWidth->setValue(v.tableBorderWidth);
    speCellBdrWidth->setValue(v.cellBorderWidth);
    speCellPadding->setValue(v.cellPadding);
    speCellSpacingH->setValue(v.cellSpacingH);
    speCellSpacingV->setValue(v.cellSpacingV);
    speTableSpacingH->setValue(v.tableSpacingH);
    speTableSpacingV->setValue(v.tableSpacingV);
    cpbTableColor->setIcon(swatch(v.tableColor));
    cpbTableBdrColor->setIcon(swatch(v.tableBorderColor));
    cpbCellBdrColor->setIcon(swatch(v.cellBorderColor));
    cpbCellColor->setIcon(swatch(v.cellColor));
    using namespace BackImageTag;
    // Sets one menu from its style. With Tiled, that entry is checked and the other two are not;
    // with ColorOnly none is checked, and the three styles and Clear are disabled. Save depends on
    // the picture itself rather than on the style. The load entry is left alone.
    auto checks = [this](TableBackStyle Style, bool HasPicture, int Tiled, int Stretched, int Centered, int Save,
                         int Clear) {
        // setChecked does not send triggered, so RunBackImage is not started by this.
        BackImageAction(Tiled)->setChecked(Style == TableBackStyle::Tiled);
        BackImageAction(Stretched)->setChecked(Style == TableBackStyle::Stretched);
        BackImageAction(Centered)->setChecked(Style == TableBackStyle::Centered);
        const bool styled = Style != TableBackStyle::ColorOnly;
        for (int tag : {Tiled, Stretched, Centered, Clear})
            BackImageAction(tag)->setEnabled(styled);
        BackImageAction(Save)->setEnabled(HasPicture);
    };
    checks(v.tableBackStyle, v.tableHasPicture, TableTiled, TableStretched, TableCentered, SaveTable, ClearTable);
    checks(v.cellBackStyle, v.cellHasPicture, CellTiled, CellStretched, CellCentered, SaveCell, ClearCell);
    FShowing = false;
}

void TEditorToolPanel::ApplyProperty(TTableProperty Property, int Value)
{
    RichEdit& edit = *FForm.rve;
    // Busy means that a change or a refill is already running, so a signal sent meanwhile must not
    // start another one.
    if (FForm.Busy || !edit.canChange())
        return;
    const RichEdit::TableAtCaret at = edit.tableAtCaret();
    if (!at.table)
        return;
    auto* widthBox = dynamic_cast<TWidthBox*>(spinFor(Property));
    // The signal carries just the number; the postfix is taken from the box, where the typing
    // handler has already stored it.
    const bool percent = widthBox && widthBox->percent;
    const TCellList cells = TargetCells(at.editedCell, at.selectedCells);
    if (widthBox) {
        // The value change and the end of editing both report a typed width.
        const auto [shown, shownPercent] = shownWidth(Property);
        // Typing "60%" over "50" first reports 60 by valueChanged, which is applied and read back
        // into FValues; the end of editing then reports 60 % again and stops here. Typing "50%"
        // over "50" differs in the postfix alone and goes through. Without this test, leaving a
        // box untouched would mark the note as modified.
        if (FValues.enabled && shown == Value && shownPercent == percent)
            return;
    }
    FForm.Busy = true;
    edit.changeTableAtCaret([&](RichTable& Table) { ApplyTableProperty(Table, cells, Property, Value, percent); });
    FForm.Busy = false;
    FForm.setIsModified(true);
    // Reads the table again, so the page shows what was really stored and FValues is up to date
    // for the comparison above.
    UpdateTableTools();
}

void TEditorToolPanel::ApplyColor(TTableProperty Property, TColor Color)
{
    RichEdit& edit = *FForm.rve;
    if (FForm.Busy || !edit.canChange())
        return;
    const RichEdit::TableAtCaret at = edit.tableAtCaret();
    if (!at.table)
        return;
    const TCellList cells = TargetCells(at.editedCell, at.selectedCells);
    FForm.Busy = true;
    // The number and the postfix mean nothing for a colour, so 0 and false fill their places. An
    // unchanged colour is not filtered out: picking it again still changes the table and marks the
    // note as modified.
    edit.changeTableAtCaret([&](RichTable& Table) { ApplyTableProperty(Table, cells, Property, 0, false, Color); });
    FForm.Busy = false;
    FForm.setIsModified(true);
    UpdateTableTools();
}

void TEditorToolPanel::RunBackImage(int Tag)
{
    using namespace BackImageTag;
    RichEdit& edit = *FForm.rve;
    if (FForm.Busy || !edit.canChange())
        return;
    const RichEdit::TableAtCaret at = edit.tableAtCaret();
    if (!at.table)
        return;
    const TCellList cells = TargetCells(at.editedCell, at.selectedCells);
    if (Tag == SaveCell || Tag == SaveTable) {
        Picture picture = at.table->backPicture;
        // The last cell wins, as on the page itself. If that cell has no picture, the result is
        // empty and nothing is saved, even when an earlier cell has one.
        if (Tag == SaveCell) {
            picture = {};
            for (const auto& [row, col] : cells)
                picture = at.table->cell(row, col).backPicture;
        }
        if (picture.isEmpty())
            return;
        // The stored format name serves as the file extension, except that "jpeg" becomes "jpg".
        // The filter below then reads "JPG picture (*.jpg)|*.jpg".
        const QString suffix = picture.format == QLatin1String("jpeg") ? QStringLiteral("jpg") : picture.format;
        const QString title = Tag == SaveCell ? QStringLiteral("Save Cell Background Image")
                                              : QStringLiteral("Save Table Background Image");
        QString file;
        // When this callback is set it answers in place of the dialog. An empty name, from either,
        // means cancelled.
        if (AskSaveFile) {
            file = AskSaveFile(title, suffix);
        } else if (dm) {
            dm->sd.Title = title;
            dm->sd.Filter = suffix.toUpper() + QStringLiteral(" picture (*.") + suffix + QStringLiteral(")|*.") + suffix;
            dm->sd.DefaultExt = suffix;
            dm->sd.FileName = QStringLiteral("background.") + suffix;
            if (dm->sd.Execute())
                file = dm->sd.FileName;
        }
        if (file.isEmpty())
            return;
        // The picture's stored bytes are written as they are, without encoding them again.
        const FileSaveResult saved = writeFileAtomically(file, picture.data);
        if (!saved.saved())
            ShowEditorMessage(QStringLiteral("The picture could not be written to %1: %2").arg(file, saved.reason));
        // Saving ends here: the table is not touched and the note is not marked as modified.
        return;
    }
    // Stays empty for the clear and style tags, which need nothing but the tag.
    Picture picture;
    if (Tag == LoadCell || Tag == LoadTable) {
        QString file;
        const QString title = QStringLiteral("Open Image As Cell Background");
        if (AskPictureFile) {
            file = AskPictureFile(title);
        } else if (dm) {
            TFileDialog& dialog = dm->od;
            dialog.InitialDir = lastPictureFolder();
            dialog.Title = title;
            dialog.Filter = QStringLiteral("Pictures (*.png;*.jpg;*.jpeg;*.gif;*.bmp)|*.png;*.jpg;*.jpeg;*.gif;*.bmp");
            dialog.FileName.clear();
            if (dialog.Execute())
                file = dialog.FileName;
        }
        if (file.isEmpty() || !QFileInfo(file).isFile())
            return;
        // Remembered before the file is read, so the next question opens in this folder even if
        // the file turns out to hold no usable picture.
        lastPictureFolder() = QFileInfo(file).absolutePath();
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly))
            return;
        picture.data = in.readAll();
        // The format comes from the bytes, not from the file's extension. Decoding it once here
        // makes sure that a picture which cannot be shown is turned down before the table is
        // changed.
        picture.format = sniffPictureFormat(picture.data);
        if (picture.format.isEmpty() || decodePicture(picture).isNull()) {
            ShowEditorMessage(QStringLiteral("The file %1 holds no picture this program can show.").arg(file));
            return;
        }
    }
    FForm.Busy = true;
    // All remaining tags meet here: load with its picture, clear and the styles without one.
    // ApplyBackImage tells them apart by the tag.
    edit.changeTableAtCaret([&](RichTable& Table) { ApplyBackImage(Table, cells, Tag, picture); });
    FForm.Busy = false;
    FForm.setIsModified(true);
    UpdateTableTools();
}

// ---- the colour bar ----

void TEditorToolPanel::makeColorBar(QWidget* BottomDock)
{
    twNoteTextColors = new QWidget(BottomDock);
    twNoteTextColors->setObjectName(QStringLiteral("twNoteTextColors"));
    twNoteTextColors->setToolTip(QString());
    auto* row = new QHBoxLayout(twNoteTextColors);
    row->setContentsMargins(2, 1, 2, 1);
    row->setSpacing(1);
    pbColorsButtLeft = new QToolButton(twNoteTextColors);
    pbColorsButtLeft->setObjectName(QStringLiteral("pbColorsButtLeft"));
    pbColorsButtLeft->setArrowType(Qt::LeftArrow);
    pbColorsButtRight = new QToolButton(twNoteTextColors);
    pbColorsButtRight->setObjectName(QStringLiteral("pbColorsButtRight"));
    pbColorsButtRight->setArrowType(Qt::RightArrow);
    pbColorsDraw = new TColorBar(colorTable(), twNoteTextColors);
    // Looks at dm at each call instead of keeping a value, so the mark moves when the option
    // changes.
    pbColorsDraw->CurrentColor = [] { return dm ? TColor(dm->Options.LastItemsTextColor) : clNone; };
    pbColorsDraw->OnPick = [this](TColor Color, bool Background) {
        if (Background)
            FForm.ApplyTextBackColor(Color);
        else
            FForm.ApplyTextColor(Color);
        // The pick may have changed the current text colour, so the bar is painted again to move
        // the mark.
        pbColorsDraw->update();
    };
    row->addWidget(pbColorsButtLeft);
    row->addWidget(pbColorsDraw, 1);
    row->addWidget(pbColorsButtRight);
    connect(pbColorsButtLeft, &QToolButton::clicked, this, [this] { ScrollColors(-2); });
    connect(pbColorsButtRight, &QToolButton::clicked, this, [this] { ScrollColors(2); });
    // Puts the bar just before the last item of the dock's layout: with 3 items it goes to index
    // 2. An empty layout gives -1, which Qt takes as the end. With any other kind of layout the
    // bar is not inserted.
    if (auto* box = qobject_cast<QBoxLayout*>(BottomDock->layout()))
        box->insertWidget(box->count() - 1, twNoteTextColors, 1);
    UpdateColorButtons();
}

void TEditorToolPanel::ScrollColors(int By)
{
    const int last = int(pbColorsDraw->Colors().size()) - 1;
    // Keeps FirstVisible on an existing entry: from 1, a step of -2 gives 0. For an empty table
    // last is -1, and the inner max keeps the upper bound at 0, as std::clamp needs a range that
    // is not reversed.
    pbColorsDraw->FirstVisible = std::clamp(pbColorsDraw->FirstVisible + By, 0, std::max(0, last));
    pbColorsDraw->update();
    UpdateColorButtons();
    // The click on the arrow may have taken the focus; handing it back lets the user go on typing.
    FForm.rve->setFocus();
}

void TEditorToolPanel::UpdateColorButtons()
{
    const int count = int(pbColorsDraw->Colors().size());
    const int first = pbColorsDraw->FirstVisible;
    pbColorsButtLeft->setEnabled(first > 0);
    // Right is enabled as long as entries remain beyond the drawn ones. With 40 colours and 20
    // drawn, first 19 still allows a step (39 < 40), first 20 does not.
    pbColorsButtRight->setEnabled(first < count - 1 && first + pbColorsDraw->DrawnCount() < count);
}

// ---- the pictures of bullets ----

QImage EditorListImage(const QString&, int Index)
{
    // Each case without a picture gives a null image: no dm, an index outside the list, no decoded
    // picture, or an exception from the list. The caller gets a copy, not the list's pointer.
    if (!dm)
        return {};
    TVelmPngImageList* list = dm->ImageListNoteBullets();
    if (Index < 0 || Index >= list->Count())
        return {};
    try {
        const QImage* image = list->DecodedPicture(Index);
        return image ? *image : QImage();
    } catch (...) {
        return {};
    }
}

RichViewResources EditorViewResources()
{
    RichViewResources resources;
    // The list is looked up when a picture is asked for, not when the resources are made, so they
    // can be built before dm exists. The list name is passed on, but EditorListImage does not use
    // it: all names lead to the same bullets.
    resources.images = [](const QString& List, int Index) { return EditorListImage(List, Index); };
    return resources;
}
