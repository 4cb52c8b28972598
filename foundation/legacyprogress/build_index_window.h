// The gradient gauge of the older engine (TOTGauge's drawing) and the window
// that shows it while a table's indexes are rebuilt (TFormBuildIndex).
#pragma once

#include "legacy/storage/gauge.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

class QLabel;

namespace ruv::legacy {

// The gauge as a control: the value rules of TOTGauge, drawn as a black
// frame, the gradient from Color1 (top) to Color2 (bottom) over the filled
// part, Backcolor over the rest and the caption centred.
class TOTGaugeWidget : public QWidget {
public:
    explicit TOTGaugeWidget(QWidget* parent = nullptr);

    const TOTGauge& Rules() const { return rules_; }
    void SetMin(int value);
    void SetMax(int value);
    // Paints at once when it takes effect.
    void SetProgress(int value);
    void SetAutocaption(bool value);
    void SetCaption(const std::string& text);
    // The gradient is made again when a colour changes.
    void SetColor1(TGaugeColor color);
    void SetColor2(TGaugeColor color);
    void SetBackcolor(TGaugeColor color);
    // The gradient bitmap: as wide as the gauge, 5 pixels less high.
    const QImage& Gradient() const { return gradient_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void MakeGradient();

    TOTGauge rules_;
    QImage gradient_;
};

// "Building indexes...": the table's name over the gauge.
class TFormBuildIndex : public QDialog {
public:
    explicit TFormBuildIndex(QWidget* parent = nullptr);

    QLabel* lbTable() const { return label_; }
    TOTGaugeWidget* Gauge() const { return gauge_; }

private:
    QLabel* label_;
    TOTGaugeWidget* gauge_;
};

// Installs the window as the older engine's index-rebuild hook: the start
// of a rebuild shows a window (one at a time) with the table's name, each
// step sets the gauge, the finish frees it. Pending events are processed
// at every call.
void InstallBuildIndexWindow();
// The window shown at the moment, null when none.
TFormBuildIndex* CurrentBuildIndexWindow();

}  // namespace ruv::legacy
