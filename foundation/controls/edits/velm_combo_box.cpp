// The library's combo box (see velm_combo_box.h).
#include "foundation/controls/edits/velm_combo_box.h"

#include "foundation/controls/drawing.h"
#include "foundation/controls/scrolling/wrappers.h"

#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>
#include <QScreen>
#include <QStyledItemDelegate>

namespace {

// Sets both the button's place and the text's right margin, so the text ends two pixels before the
// button.
constexpr int kButtonWidth = 15;

// Rows of the drop-down list are ItemHeight pixels high.
class FixedRowDelegate : public QStyledItemDelegate {
public:
    FixedRowDelegate(QObject* parent, const int& height) : QStyledItemDelegate(parent), height_(height) {}
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
    }

private:
    // A reference to the combo's FItemHeight, so a new height counts at the next layout without a
    // new delegate. The combo must therefore outlive the delegate; its destructor deletes the list
    // first.
    const int& height_;
};

// The rectangle of every screen together.
QRect desktopRect()
{
    // The union is one bounding rectangle, so with screens of different sizes it also covers areas
    // that no screen shows.
    QRect all;
    for (const QScreen* screen : QGuiApplication::screens())
        all |= screen->geometry();
    return all;
}

} // namespace

TvelmComboButton::TvelmComboButton(QWidget* parent) : TvelmButton(parent)
{
    // A click on the button must not take the focus from the edit. The arrow cursor is set because
    // a child would otherwise take over the edit's text cursor.
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void TvelmComboButton::paintEvent(QPaintEvent* event)
{
    TvelmButton::paintEvent(event);
    QPainter canvas(this);
    DrawArrow(canvas, rect(), 3, isEnabled() ? ThemePalette.BtnText : ThemePalette.GrayText);
}

// The window has no parent, so the combo must delete it. As a popup it is closed by Qt when the
// user clicks elsewhere, and hideEvent tells the combo about that as well.
TvelmComboWindow::TvelmComboWindow(TvelmComboBox* Combo)
    : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), FCombo(Combo)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, ToQColor(ThemePalette.BtnFace));
    setPalette(palette);
}

void TvelmComboWindow::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // The list fills the window, however few rows that is.
    if (FCombo)
        FCombo->ListBox()->setGeometry(rect());
}

void TvelmComboWindow::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    // Hidden by a choice, Esc, or Qt closing the popup on a click elsewhere.
    if (FCombo)
        FCombo->listHidden();
}

TvelmComboBox::TvelmComboBox(QWidget* parent) : TvelmEdit(parent)
{
    FComboButton = new TvelmComboButton(this);
    QObject::connect(FComboButton, &QPushButton::clicked, this, [this] { DropDown(); });
    FDropWindow = new TvelmComboWindow(this);
    FListBox = new TvelmListBox(FDropWindow);
    FListBox->SetBorderStyle(bsNone);
    FListBox->setItemDelegate(new FixedRowDelegate(FListBox, FItemHeight));
    // The delegate gives each row the same height, so the list may measure one row and use it for
    // the others.
    FListBox->setUniformItemSizes(true);
    FListBox->setFocusPolicy(Qt::StrongFocus);
    FListViewport = FListBox->viewport();
    // In a scrolling view the mouse events arrive at the viewport and the keys at the list itself,
    // so both need the filter.
    FListViewport->installEventFilter(this);
    FListBox->installEventFilter(this);
    QObject::connect(FListBox, &QListWidget::itemClicked, this, [this] { ListBoxClick(); });
    SetRightTextMargin(kButtonWidth + 2);
    setMinimumHeight(MinimumComboHeight());
    updateCursor();
    placeButton();
}

TvelmComboBox::~TvelmComboBox()
{
    // The list box and its viewport send events while they are torn down;
    // the combo must no longer look at them by then.
    FListViewport->removeEventFilter(this);
    FListBox->removeEventFilter(this);
    // Hide or resize events during the deletion then no longer reach a combo that is being
    // destroyed.
    FDropWindow->FCombo = nullptr;
    delete FDropWindow;  // has no parent; the list box goes with it
}

QStringList TvelmComboBox::Items()
{
    QStringList items;
    for (int i = 0; i < FListBox->count(); ++i)
        items << FListBox->item(i)->text();
    // Reading the items also sets whether the button can be pressed; SetItems and AddItem leave
    // that state as it is.
    FComboButton->setEnabled(!items.isEmpty());
    return items;
}

void TvelmComboBox::SetItems(const QStringList& Strings)
{
    FListBox->clear();
    FListBox->addItems(Strings);
}

void TvelmComboBox::AddItem(const QString& Item) { FListBox->addItem(Item); }

int TvelmComboBox::ItemCount() const { return FListBox->count(); }

void TvelmComboBox::SetStyle(TComboBoxStyle Value)
{
    FStyle = Value;
    if (Value == csDropDownList) {
        setReadOnly(true);  // a read-only line edit shows no caret
        // Drops what was typed before; in this style Text takes its answer from the chosen item.
        setText(QString());
    }
    updateCursor();
    update();
}

void TvelmComboBox::SetItemHeight(int H)
{
    FItemHeight = H;
    // The delegate already sees the new height; the layout is needed so the list asks for it
    // again.
    FListBox->doItemsLayout();
}

void TvelmComboBox::SetSorted(bool Value)
{
    FListBox->setSortingEnabled(Value);
    if (Value)
        FListBox->sortItems();
}

bool TvelmComboBox::Sorted() const { return FListBox->isSortingEnabled(); }

void TvelmComboBox::SetItemIndex(int Value)
{
    const int count = FListBox->count();
    // -1 means no choice and is kept, anything lower becomes the first item. In an empty list the
    // next test then brings each index to -1.
    int n = Value < -1 ? 0 : Value;
    if (n > count - 1)
        n = count - 1;
    // Choosing the current item again calls no OnChange.
    if (n == FItemIndex)
        return;
    FItemIndex = n;
    // With -1 the text stays as it is.
    if (n >= 0 && n < count) {
        const QString item = FListBox->item(n)->text();
        if (item != text())  // the same text keeps the caret where it is
            setText(item);
    }
    if (FStyle == csDropDownList && OnChange)
        OnChange();
    update();
}

QString TvelmComboBox::Text() const
{
    // SetItems does not touch FItemIndex, so the index is checked against the present count before
    // it is used.
    if (FStyle == csDropDownList && FItemIndex >= 0 && FItemIndex < FListBox->count())
        return FListBox->item(FItemIndex)->text();
    return text();
}

int TvelmComboBox::MinimumComboHeight() const
{
    const int h = fontMetrics().height();
    const int hs = QFontMetrics(QApplication::font()).height();
    // When both fonts are 16 pixels high this gives 4 + 16 + 4 + 2 = 26.
    return 4 * 1 + h + std::min(h, hs) / 4 + 2;
}

void TvelmComboBox::placeButton()
{
    const QRect client = rect().adjusted(2, 2, -2, -2);
    // QRect's right is the last column inside, hence the 1. In a combo 100 pixels wide the client
    // runs from 2 to 97 and the button from 83 to 97.
    FComboButton->setGeometry(client.right() + 1 - kButtonWidth, client.top(), kButtonWidth, client.height());
}

void TvelmComboBox::resizeEvent(QResizeEvent* event)
{
    TvelmEdit::resizeEvent(event);
    const int minimum = MinimumComboHeight();
    if (height() < minimum) {
        // The new size brings a resize event of its own, and that one places the button.
        resize(width(), minimum);
        return;
    }
    placeButton();
}

void TvelmComboBox::changeEvent(QEvent* event)
{
    TvelmEdit::changeEvent(event);
    // The minimum height is worked out from the font, so it has to follow each change of it.
    if (event->type() == QEvent::FontChange)
        setMinimumHeight(MinimumComboHeight());
}

void TvelmComboBox::updateCursor()
{
    setCursor(FStyle == csDropDown ? Qt::IBeamCursor : Qt::ArrowCursor);
}

void TvelmComboBox::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Down && (event->modifiers() & Qt::AltModifier)) {
        DropDown();
        return;
    }
    const bool listStyle = FStyle != csDropDown;
    switch (key) {
    case Qt::Key_PageUp:
        if (listStyle)
            SetItemIndex(FItemIndex - 3);
        break;
    case Qt::Key_PageDown:
        if (listStyle)
            SetItemIndex(FItemIndex + 3);
        break;
    case Qt::Key_End:
        if (listStyle)
            SetItemIndex(FListBox->count() - 1);
        break;
    case Qt::Key_Home:
        if (listStyle)
            SetItemIndex(0);
        break;
    case Qt::Key_Up:
        // Up stops at the first item and does not go on to "no choice". Up and Down work in every
        // style, while the paging, Home and End keys move the item only in the list styles.
        if (FItemIndex > 0)
            SetItemIndex(FItemIndex - 1);
        break;
    case Qt::Key_Down:
        SetItemIndex(FItemIndex + 1);
        break;
    default:
        // Typing goes straight to the edit; OnKeyDown is called here only for the navigation keys
        // above.
        TvelmEdit::keyPressEvent(event);
        return;
    }
    // Page up from item 2 asks for 2 - 3 = -1, which SetItemIndex keeps as no choice; this moves
    // on to the first item. An empty list stays at -1.
    if (FItemIndex < 0)
        SetItemIndex(0);
    if (OnKeyDown)
        OnKeyDown(key, event->modifiers());
    TvelmEdit::keyPressEvent(event);
}

void TvelmComboBox::keyReleaseEvent(QKeyEvent* event)
{
    TvelmEdit::keyReleaseEvent(event);
    switch (event->key()) {
    // These keys move or confirm and type nothing, so there is no new text to look up.
    case Qt::Key_Tab: case Qt::Key_Backtab: case Qt::Key_Return: case Qt::Key_Enter: case Qt::Key_Up:
    case Qt::Key_Down:
        return;
    default:
        break;
    }
    // Read once before the loop, because SetItemIndex can change what Text returns. The loop does
    // not stop at a match, so of several equal items the last one is chosen.
    const QString current = Text();
    for (int i = 0; i < FListBox->count(); ++i)
        if (FListBox->item(i)->text() == current)
            SetItemIndex(i);
}

void TvelmComboBox::mousePressEvent(QMouseEvent* event)
{
    TvelmEdit::mousePressEvent(event);
    if (event->button() != Qt::RightButton && FStyle == csDropDownList)
        DropDown();
}

void TvelmComboBox::wheelEvent(QWheelEvent* event)
{
    // One notch (120) moves one item; smaller steps of fine wheels add up
    // only within one event.
    SetItemIndex(FItemIndex - event->angleDelta().y() / 120);
    // One notch up on the first item asks for -1; this puts the first item back.
    if (FItemIndex < 0)
        SetItemIndex(0);
    update();
    // Keeps the wheel from also scrolling a parent of the combo.
    event->accept();
}

void TvelmComboBox::focusInEvent(QFocusEvent* event)
{
    TvelmEdit::focusInEvent(event);
    if (FStyle == csDropDownList)
        update();
}

void TvelmComboBox::focusOutEvent(QFocusEvent* event)
{
    TvelmEdit::focusOutEvent(event);
    if (FStyle == csDropDownList)
        update();
}

void TvelmComboBox::DropDown()
{
    CloseUp();
    // Called before the items are counted, so a handler can still fill the list and the height
    // fits what it added.
    if (OnDropDown)
        OnDropDown();
    const QPoint p = mapToGlobal(QPoint(0, height()));
    int left = p.x() - 2;
    int top = p.y() - 2;
    const int count = FListBox->count();
    // A short list gets just its own rows; an empty one still opens with the full FDropDownCount.
    const int rows = count > 0 && count < FDropDownCount ? count : FDropDownCount;
    const int listHeight = rows * FItemHeight;

    QPalette palette = FDropWindow->palette();
    palette.setColor(QPalette::Window, ToQColor(ThemePalette.BtnShadow));
    FDropWindow->setPalette(palette);
    FListBox->SetColor(Color());
    FListBox->doItemsLayout();

    const QRect desktop = desktopRect();
    // Without room below, the list goes above the combo. With the combo from 960 to 984, a list of
    // 128 and a desktop of 1080, 984 + 128 is too far down, so the top is 984 - 24 - 128 = 832 and
    // the list ends where the combo starts.
    if (p.y() + listHeight > desktop.y() + desktop.height())
        top = p.y() - height() - listHeight;
    if (p.x() + width() > desktop.x() + desktop.width())
        left = desktop.x() + desktop.width() - width();
    FDropWindow->setGeometry(left, top, width(), listHeight);
    // A hidden window gets its resize event only when it is shown, so the list is sized here by
    // hand.
    FListBox->setGeometry(0, 0, width(), listHeight);

    FListBox->clearSelection();
    if (FItemIndex >= 0 && FItemIndex < count) {
        FListBox->setCurrentRow(FItemIndex);
        FListBox->item(FItemIndex)->setSelected(true);
    } else if (count > 0) {
        // Only highlights the first row; FItemIndex stays at no choice until the user picks one.
        FListBox->item(0)->setSelected(true);
    }
    ShowList();
    // From here the keys go to the list, where eventFilter waits for Esc, Enter and Space.
    FListBox->setFocus(Qt::PopupFocusReason);
    FListBox->viewport()->update();
}

void TvelmComboBox::ShowList()
{
    if (FDropWindow->isVisible())
        return;
    // The window is not a child of the combo, so it does not take over the combo's font by itself.
    FListBox->setFont(font());
    FDropWindow->show();
}

void TvelmComboBox::CloseUp()
{
    if (!FDropWindow->isVisible())
        return;
    FDropWindow->hide();  // its hide event finishes the close
}

void TvelmComboBox::listHidden()
{
    // Giving back the focus or the OnCloseUp handler may hide the window again; the flag keeps
    // that from running the close a second time inside the first.
    if (FClosing)
        return;
    FClosing = true;
    update();
    // A popup never took the activation from the combo's window, so taking
    // the focus back raises no activation event there.
    if (isEnabled())
        setFocus(Qt::PopupFocusReason);
    if (OnCloseUp)
        OnCloseUp();
    FClosing = false;
}

void TvelmComboBox::chooseAndClose(int Index)
{
    // The index is set before the window closes, so OnCloseUp already finds the new choice.
    SetItemIndex(Index);
    CloseUp();
}

void TvelmComboBox::ListBoxClick()
{
    if (OnListBoxClick)
        OnListBoxClick();
    chooseAndClose(FListBox->currentRow());
}

bool TvelmComboBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == FListViewport && event->type() == QEvent::MouseButtonRelease) {
        const auto* mouse = static_cast<QMouseEvent*>(event);
        const QModelIndex index = FListBox->indexAt(mouse->position().toPoint());
        // A release below the last row chooses -1 and closes the list, with the text left as it
        // is.
        if (FDropWindow->isVisible())
            chooseAndClose(index.isValid() ? index.row() : -1);
        // The list still handles the release. If it then reports a click, ListBoxClick finds the
        // same row already chosen and the window hidden, so choosing again changes nothing.
        return false;
    }
    if (watched == FListBox && event->type() == QEvent::KeyPress && FDropWindow->isVisible()) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Escape) {
            CloseUp();
            // The key is used up, so the list does not act on it too. Other keys, such as the
            // arrows, pass on and move only the list's own row until the choice is confirmed.
            return true;
        }
        if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) {
            chooseAndClose(FListBox->currentRow());
            return true;
        }
    }
    return TvelmEdit::eventFilter(watched, event);
}
