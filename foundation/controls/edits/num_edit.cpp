// The numeric edit (see num_edit.h).
#include "foundation/controls/edits/num_edit.h"

#include "foundation/controls/drawing.h"
#include "foundation/datetime/datetime.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <tuple>

namespace {

constexpr int kSpinWidth = 11;
constexpr TColor clHighlight = SystemColorReference(COLOR_HIGHLIGHT);
constexpr TColor clWindowFrame = SystemColorReference(COLOR_WINDOWFRAME);

} // namespace

// ---- spin buttons ----

TMFNumEditUpDown::TMFNumEditUpDown(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
}

void TMFNumEditUpDown::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    const int half = height() / 2;
    const QRect upper(0, 0, width(), half);
    const QRect lower(0, half, width(), height() - half);
    for (const auto& [rect, direction, pressed] : {std::tuple{upper, 1, FPressed > 0}, std::tuple{lower, 3, FPressed < 0}}) {
        FillRectColor(canvas, rect, clBtnFace);
        DrawFrameLines(canvas, rect, pressed ? clBtnShadow : clBtnHighlight, pressed ? clBtnHighlight : clBtnShadow);
        DrawArrow(canvas, rect.adjusted(2, 1, -2, -1), direction,
                  isEnabled() ? SystemColorReference(COLOR_BTNTEXT) : clGrayText);
    }
}

void TMFNumEditUpDown::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    FPressed = event->position().y() < height() / 2 ? 1 : -1;
    FPosition += FPressed;
    if (FPosition > 100)
        FPosition = 0;
    if (FPosition < 0)
        FPosition = 100;
    update();
    if (OnStep)
        OnStep(FPressed);
}

void TMFNumEditUpDown::mouseReleaseEvent(QMouseEvent*)
{
    FPressed = 0;
    update();
}

// ---- gauge ----

TMFNumEditGauge::TMFNumEditGauge(TMFCustomNumEdit& Edit) : QWidget(&Edit), FEdit(Edit)
{
    setCursor(Qt::ArrowCursor);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TMFNumEditGauge::paintEvent(QPaintEvent*)
{
    QPainter canvas(this);
    canvas.fillRect(rect(), Qt::black);
    canvas.fillRect(QRect(0, 0, width(), height() + 1), ToQColor(FEdit.Color()));
    const double value = FEdit.CurrentValue();
    const TNumEditValues::TGaugeFill fill = FEdit.FValues.GaugeFill(value, width());
    if (fill.Filled && fill.Right > fill.Left) {
        const TColor color = TNumEditValues::GaugeColor(FEdit.FGaugeBeginColor, FEdit.FGaugeEndColor, fill.Intensity);
        canvas.fillRect(QRect(fill.Left, 0, fill.Right - fill.Left, height()), ToQColor(color));
    }
    if (fill.CenterX >= 0)
        canvas.fillRect(QRect(fill.CenterX, 0, 1, height()), ToQColor(clWindowFrame));
    canvas.setPen(ToQColor(clBtnFace));
    canvas.setBrush(Qt::NoBrush);
    canvas.drawRect(QRect(0, 0, width() - 1, height() - 1));
}

void TMFNumEditGauge::dragTo(int X)
{
    if (const std::optional<double> value = FEdit.FValues.GaugeDragValue(X, width()))
        FEdit.SetValue(*value);
}

void TMFNumEditGauge::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragTo(static_cast<int>(event->position().x()));
    FEdit.setFocus(Qt::MouseFocusReason);
    FEdit.deselect();
}

void TMFNumEditGauge::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        dragTo(static_cast<int>(event->position().x()));
}

void TMFNumEditGauge::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    dragTo(static_cast<int>(event->position().x()));
    if (FEdit.AutoSelect && !(event->buttons() & Qt::LeftButton))
        FEdit.selectAll();
}

// ---- the edit ----

TMFCustomNumEdit::TMFCustomNumEdit(QWidget* parent)
    : TMFCustomEdit(parent), FGaugeBeginColor(clHighlight), FGaugeEndColor(clHighlight)
{
    setCursor(Qt::ArrowCursor);
    FPanel = new QWidget(this);
    FPanel->setAutoFillBackground(true);
    QPalette face = FPanel->palette();
    face.setColor(QPalette::Window, ToQColor(clBtnFace));
    FPanel->setPalette(face);
    FUpDown = new TMFNumEditUpDown(FPanel);
    FUpDown->OnStep = [this](int direction) { Step(direction); };
    FGauge = new TMFNumEditGauge(*this);
    QObject::connect(this, &QLineEdit::textChanged, this, [this] { textEdited(); });
    setShownText(FValues.Format(0));
    layoutParts();
}

void TMFCustomNumEdit::setShownText(const QString& Text)
{
    const bool was = FSettingText;
    FSettingText = true;
    setText(Text);
    FSettingText = was;
}

double TMFCustomNumEdit::CurrentValue()
{
    QString shown = text();
    const bool wasEmpty = shown.isEmpty();
    bool restored = false;
    const double value = FValues.CurrentValue(shown, restored);
    if (restored) {
        const int caret = cursorPosition();
        setShownText(shown);
        if (!wasEmpty)
            setCursorPosition(std::max(0, caret - 1));
        FGauge->update();
    }
    return value;
}

void TMFCustomNumEdit::SetValue(double Value)
{
    const double old = CurrentValue();
    FValues.StoredValue = FValues.Clamp(Value);
    setShownText(FValues.Format(FValues.StoredValue));
    if (Value != old) {
        FGauge->update();
        if (OnChange)
            OnChange(this);
    }
}

double TMFCustomNumEdit::GetValue()
{
    const QString shown = FValues.Format(CurrentValue());
    try {
        return FValues.Parse(shown);
    } catch (const EConvertError&) {
        return FValues.StoredValue;  // a form with an exponent reads back as stored
    }
}

void TMFCustomNumEdit::textEdited()
{
    if (FSettingText)
        return;
    const QString number = FValues.StripUnit(text());
    if (!FValues.ValueUnit.isEmpty() && !number.isEmpty() && number.back().isDigit()) {
        const int caret = cursorPosition();
        SetValue(CurrentValue());
        setCursorPosition(std::min(caret, static_cast<int>(text().size())));
    }
    FGauge->update();
    if (OnChange)
        OnChange(this);
}

void TMFCustomNumEdit::SetMinValue(double Value)
{
    if (Value == FValues.MinValue)
        return;
    FValues.MinValue = Value;
    SetValue(std::max(CurrentValue(), Value));
    FGauge->update();
}

void TMFCustomNumEdit::SetMaxValue(double Value)
{
    if (Value == FValues.MaxValue)
        return;
    FValues.MaxValue = Value;
    if (Value != 0)
        SetValue(std::min(CurrentValue(), Value));
    FGauge->update();
}

void TMFCustomNumEdit::SetPrecision(int Value)
{
    Value = std::clamp(Value, -1, 6);
    if (Value == FValues.Precision)
        return;
    const double value = CurrentValue();
    FValues.Precision = Value;
    SetValue(value);
}

void TMFCustomNumEdit::SetValueUnit(const QString& Value)
{
    const double value = CurrentValue();
    FValues.ValueUnit = Value;
    SetValue(value);
}

void TMFCustomNumEdit::SetGaugeMinValue(double Value)
{
    if (Value != FValues.GaugeMinValue) {
        FValues.GaugeMinValue = Value;
        FGauge->update();
    }
}

void TMFCustomNumEdit::SetGaugeMaxValue(double Value)
{
    if (Value != FValues.GaugeMaxValue) {
        FValues.GaugeMaxValue = Value;
        FGauge->update();
    }
}

void TMFCustomNumEdit::SetGaugeAroundCenter(double Value)
{
    FValues.GaugeAroundCenter = Value;
    FGauge->update();
}

void TMFCustomNumEdit::SetGaugeBeginColor(TColor Value)
{
    if (Value != FGaugeBeginColor) {
        FGaugeBeginColor = Value;
        FGauge->update();
    }
}

void TMFCustomNumEdit::SetGaugeEndColor(TColor Value)
{
    if (Value != FGaugeEndColor) {
        FGaugeEndColor = Value;
        FGauge->update();
    }
}

void TMFCustomNumEdit::SetGaugeHeight(int Value)
{
    if (Value != FGaugeHeight) {
        FGaugeHeight = Value;
        layoutParts();
    }
}

void TMFCustomNumEdit::SetTrackBarWidth(int Value) { FTrackBarWidth = std::clamp(Value, 50, 300); }

void TMFCustomNumEdit::Step(int Direction)
{
    setFocus(Qt::OtherFocusReason);
    const double current = CurrentValue();
    SetValue(Direction > 0 ? FValues.StepUp(current) : FValues.StepDown(current));
    QTimer::singleShot(0, this, [this] { afterStep(); });
}

void TMFCustomNumEdit::afterStep()
{
    FUpDown->SetPosition(50);
    if (AutoSelect && !((QApplication::mouseButtons() & Qt::LeftButton) && underMouse()))
        selectAll();
    FGauge->update();
}

int TMFCustomNumEdit::MinimumHeight() const
{
    const int t = fontMetrics().height();
    const int ts = QFontMetrics(QApplication::font()).height();
    return 4 + t + std::min(t, ts) / 4 + FGaugeHeight + 3;
}

void TMFCustomNumEdit::layoutParts()
{
    const int w = width();
    const int h = height();
    const int c = hasFrame() ? 2 : 0;  // the client area inside the frame
    const int b = 0;  // the drop button's width while it is shown
    const int panelHeight = std::max(0, h - FGaugeHeight - 4);
    FPanel->setGeometry(c + w - kSpinWidth - b - 7, c, b + kSpinWidth + 3, panelHeight);
    FUpDown->setGeometry(1, 1, kSpinWidth, std::max(0, panelHeight - 2));
    FGauge->setGeometry(c, c + h - FGaugeHeight - 5, w - 4, FGaugeHeight + 2);
    setTextMargins(0, 0, b + kSpinWidth + 5, FGaugeHeight);
    setMinimumHeight(MinimumHeight());
}

void TMFCustomNumEdit::resizeEvent(QResizeEvent* event)
{
    TMFCustomEdit::resizeEvent(event);
    layoutParts();
}

void TMFCustomNumEdit::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) && !(event->modifiers() & ~Qt::KeypadModifier)) {
        Step(event->key() == Qt::Key_Up ? 1 : -1);
        event->accept();
        return;
    }
    if ((event->matches(QKeySequence::Paste) || event->matches(QKeySequence::Cut)) && !pasteAllowed()) {
        event->accept();
        return;
    }
    TMFCustomEdit::keyPressEvent(event);
}

void TMFCustomNumEdit::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = createStandardContextMenu();
    for (QAction* action : menu->actions()) {
        if (action->objectName() == QLatin1String("edit-paste") || action->objectName() == QLatin1String("edit-cut"))
            action->setEnabled(action->isEnabled() && pasteAllowed());
    }
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(event->globalPos());
}

void TMFCustomNumEdit::focusOutEvent(QFocusEvent* event)
{
    const double value = CurrentValue();
    if (FValues.Clamp(value) != value)
        SetValue(FValues.Clamp(value));
    TMFCustomEdit::focusOutEvent(event);
}
