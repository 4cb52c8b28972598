// The numeric member of the in-place edit family: a real number with an
// optional unit ("12.50 kg"), limits, a step, small spin buttons at the right,
// and a thin gauge along the bottom edge that shows the value and can be
// dragged. The rules without a window live in TNumEditValues.
#pragma once

#include "foundation/controls/edits/mf_edits.h"
#include "foundation/controls/edits/num_edit_values.h"

#include <functional>

class QSlider;
class QToolButton;
class TMFCustomNumEdit;

enum TTrackBarOrientation { trHorizontal, trVertical };

// Two arrows stacked, stepping a position 0 .. 100 that wraps; the edit puts
// it back to the middle after every step, so it never meets its own ends.
class TMFNumEditUpDown : public QWidget {
public:
    explicit TMFNumEditUpDown(QWidget* parent);
    int Position() const { return FPosition; }
    void SetPosition(int Value) { FPosition = Value; }
    // +1 for the upper arrow, -1 for the lower one.
    std::function<void(int Direction)> OnStep;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    int FPosition = 1;
    int FPressed = 0;
};

// The bar along the edit's bottom edge.
class TMFNumEditGauge : public QWidget {
public:
    explicit TMFNumEditGauge(TMFCustomNumEdit& Edit);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void dragTo(int X);
    TMFCustomNumEdit& FEdit;
};

// The small always-on-top window with the track bar (0 .. 1000) that the
// drop button opens while it is held.
class TMFNumEditPopupForm : public QWidget {
public:
    explicit TMFNumEditPopupForm(QWidget* Owner);
    QSlider* TrackBar() const { return FTrackBar; }
    // The track bar's thumb and channel in global coordinates.
    QRect ThumbRect() const;
    QRect ChannelRect() const;

private:
    QSlider* FTrackBar;
};

class TMFCustomNumEdit : public TMFCustomEdit {
public:
    explicit TMFCustomNumEdit(QWidget* parent = nullptr);
    ~TMFCustomNumEdit() override;

    // The value as shown (rounded to Precision).
    double GetValue();
    void SetValue(double Value);
    // Reads the text; invalid or out-of-range text goes back to the last good
    // value with the caret one place to the left.
    double CurrentValue();

    const TNumEditValues& Values() const { return FValues; }
    double MinValue() const { return FValues.MinValue; }
    void SetMinValue(double Value);
    double MaxValue() const { return FValues.MaxValue; }
    void SetMaxValue(double Value);
    double Increment() const { return FValues.Increment; }
    void SetIncrement(double Value) { FValues.Increment = Value; }
    int Precision() const { return FValues.Precision; }
    void SetPrecision(int Value);
    QString ValueUnit() const { return FValues.ValueUnit; }
    void SetValueUnit(const QString& Value);
    bool EditorEnabled = false;

    double GaugeMinValue() const { return FValues.GaugeMinValue; }
    void SetGaugeMinValue(double Value);
    double GaugeMaxValue() const { return FValues.GaugeMaxValue; }
    void SetGaugeMaxValue(double Value);
    double GaugeAroundCenter() const { return FValues.GaugeAroundCenter; }
    void SetGaugeAroundCenter(double Value);
    double IncrementGauge() const { return FValues.IncrementGauge; }
    void SetIncrementGauge(double Value) { FValues.IncrementGauge = Value; }
    TColor GaugeBeginColor() const { return FGaugeBeginColor; }
    void SetGaugeBeginColor(TColor Value);
    TColor GaugeEndColor() const { return FGaugeEndColor; }
    void SetGaugeEndColor(TColor Value);
    int GaugeHeight() const { return FGaugeHeight; }
    void SetGaugeHeight(int Value);
    int TrackBarWidth() const { return FTrackBarWidth; }
    // Limited to 50 .. 300.
    void SetTrackBarWidth(int Value);

    TTrackBarOrientation TrackBarOrientation() const { return FTrackBarOrientation; }
    void SetTrackBarOrientation(TTrackBarOrientation Value);
    bool TrackBarEnabled() const { return FTrackBarEnabled; }
    void SetTrackBarEnabled(bool Value);
    // The track-bar window is open from the drop button.
    bool DroppedDown() const { return FDroppedDown; }

    // Fired when the value or the text changes.
    std::function<void(QObject* Sender)> OnChange;

    // One step up (+1) or down (-1), as the spin buttons and the arrow keys do.
    void Step(int Direction);
    // The smallest height that shows the text above the gauge.
    int MinimumHeight() const;

    TMFNumEditUpDown* UpDown() const { return FUpDown; }
    TMFNumEditGauge* Gauge() const { return FGauge; }
    QToolButton* DropButton() const { return FDropButton; }
    TMFNumEditPopupForm* PopupForm() const { return FPopup; }
    // The drop button's arrow for an orientation.
    static QIcon DropGlyph(TTrackBarOrientation Orientation);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class TMFNumEditGauge;
    void textEdited();
    void setShownText(const QString& Text);
    void layoutParts();
    bool pasteAllowed() const { return EditorEnabled && !isReadOnly(); }
    void afterStep();
    void updateTrackBar();
    void trackTo(const QPoint& Global);
    void closeTrackBar();
    void applyOrientation();

    TNumEditValues FValues;
    TColor FGaugeBeginColor;
    TColor FGaugeEndColor;
    int FGaugeHeight = 3;
    int FTrackBarWidth = 125;
    bool FSettingText = false;
    TTrackBarOrientation FTrackBarOrientation = trHorizontal;
    bool FTrackBarEnabled = true;
    bool FDroppedDown = false;
    QPoint FPress;
    int FPopupThickness = 0;
    QToolButton* FDropButton;
    TMFNumEditPopupForm* FPopup;
    QWidget* FPanel;
    TMFNumEditUpDown* FUpDown;
    TMFNumEditGauge* FGauge;
};

class TMFNumEdit : public TMFCustomNumEdit {
public:
    using TMFCustomNumEdit::TMFCustomNumEdit;
};
