// The gauge's drawing and the index-rebuild window.
#include "foundation/legacyprogress/build_index_window.h"

#include "legacy/dataset/table.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>

#include <cmath>
#include <memory>

namespace ruv::legacy {

namespace {

// Draws a progress gauge and shows it in a small window while indexes are rebuilt. The setters
// pass values to rules_, which holds the numbers, colours and caption, and then ask for painting;
// paintEvent reads everything back from there. The gradient is drawn beforehand into an image,
// which has to be remade whenever its size or one of its two colours changes.
// InstallBuildIndexWindow registers a hook that creates, updates and frees the single window kept
// in Window().
QColor ColorOf(TGaugeColor color)
{
    // Red is in the lowest byte and blue in the third: 0xFF0000 becomes pure blue.
    return QColor(static_cast<int>(color & 0xFF), static_cast<int>((color >> 8) & 0xFF),
                  static_cast<int>((color >> 16) & 0xFF));
}

std::unique_ptr<TFormBuildIndex>& Window()
{
    // Owns the window. Pointers given out by CurrentBuildIndexWindow end with the next Start or
    // Finish.
    static std::unique_ptr<TFormBuildIndex> window;
    return window;
}

}  // namespace

TOTGaugeWidget::TOTGaugeWidget(QWidget* parent) : QWidget(parent)
{
    resize(rules_.Width(), rules_.Height());
    // Needed here because Qt holds back the resize event of a hidden widget until it is shown.
    MakeGradient();
}

void TOTGaugeWidget::SetMin(int value)
{
    rules_.SetMin(value);
    update();
}

void TOTGaugeWidget::SetMax(int value)
{
    rules_.SetMax(value);
    update();
}

void TOTGaugeWidget::SetProgress(int value)
{
    const int before = rules_.Progress();
    const std::string caption = rules_.Caption();
    rules_.SetProgress(value);
    // Compares after the rules have taken the value, so a step that changes neither number nor
    // caption costs no painting. repaint() draws at once, where update() would wait for an event
    // loop that a long rebuild may not reach.
    if (rules_.Progress() != before || rules_.Caption() != caption)
        repaint();
}

void TOTGaugeWidget::SetAutocaption(bool value)
{
    rules_.SetAutocaption(value);
    update();
}

void TOTGaugeWidget::SetCaption(const std::string& text)
{
    if (text == rules_.Caption())
        return;
    rules_.SetCaption(text);
    repaint();
}

void TOTGaugeWidget::SetColor1(TGaugeColor color)
{
    if (color == rules_.Color1())
        return;
    rules_.SetColor1(color);
    MakeGradient();
    update();
}

void TOTGaugeWidget::SetColor2(TGaugeColor color)
{
    if (color == rules_.Color2())
        return;
    rules_.SetColor2(color);
    MakeGradient();
    update();
}

void TOTGaugeWidget::SetBackcolor(TGaugeColor color)
{
    if (color == rules_.Backcolor())
        return;
    rules_.SetBackcolor(color);
    // The gradient does not contain this colour, so it is not remade.
    update();
}

void TOTGaugeWidget::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Must come before MakeGradient, which takes its size from the rules.
    rules_.SetBounds(width(), height());
    MakeGradient();
}

void TOTGaugeWidget::MakeGradient()
{
    // At least one pixel each way, since a painter cannot work on an empty image.
    const int height = std::max(rules_.Height() - 5, 1);
    gradient_ = QImage(std::max(rules_.Width(), 1), height, QImage::Format_RGB32);
    QPainter painter(&gradient_);
    // With fewer than 256 rows many bands are empty and are skipped. At 22 rows band 5 fills the
    // first row and band 250 the last.
    for (int band = 0; band < 256; ++band) {
        const int top = TOTGauge::BandTop(band, height);
        const int bottom = TOTGauge::BandTop(band + 1, height);
        if (bottom > top)
            painter.fillRect(0, top, gradient_.width(), bottom - top, ColorOf(rules_.BandColor(band)));
    }
}

void TOTGaugeWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const int w = rules_.Width();
    const int h = rules_.Height();
    // The frame: a black pen 2 pixels wide from (1, 1) to (w, h).
    painter.setPen(QPen(Qt::black, 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRect(1, 1, w - 2, h - 2));
    // A QRect made from two points includes both corners: 71 filled means columns 2 to 71. The
    // image is stretched to that area, which does not show sideways because each row has one
    // colour.
    const int filled = rules_.FilledWidth();
    if (filled > 0)
        painter.drawImage(QRect(QPoint(2, 2), QPoint(filled, h - 3)), gradient_);
    // At 100 percent the left edge would lie beyond the right one.
    if (rules_.Percent() < 100)
        painter.fillRect(QRect(QPoint(filled + 2, 2), QPoint(w - 3, h - 3)), ColorOf(rules_.Backcolor()));
    painter.setPen(Qt::black);
    painter.drawText(QRect(0, 0, w, h), Qt::AlignCenter | Qt::TextSingleLine,
                     QString::fromStdString(rules_.Caption()));
}

TFormBuildIndex::TFormBuildIndex(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Building indexes..."));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
    QFont small = font();
    small.setFamily(QStringLiteral("MS Sans Serif"));
    small.setPixelSize(10);
    setFont(small);
    setFixedSize(242, 76);
    move(136, 122);
    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("lbTable"));
    label_->setGeometry(46, 13, 163, 13);
    label_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    gauge_ = new TOTGaugeWidget(this);
    gauge_->SetColor1(kGaugeWhite);
    gauge_->SetColor2(kGaugeBlue);
    // The rules learn this size through resizeEvent, once the window is shown.
    gauge_->setGeometry(46, 49, 162, 27);
}

TFormBuildIndex* CurrentBuildIndexWindow() { return Window().get(); }

void InstallBuildIndexWindow()
{
    SetBuildIndexesWindowHook([](TIndexProgress stage, const std::string& tableName, int32_t percent) {
        QCoreApplication::processEvents();
        std::unique_ptr<TFormBuildIndex>& window = Window();
        switch (stage) {
        case TIndexProgress::Start:
            // Also frees a window left from a rebuild that never reported Finish.
            window = std::make_unique<TFormBuildIndex>();
            window->lbTable()->setText(QString::fromStdString(tableName));
            window->Gauge()->SetProgress(percent);
            window->show();
            break;
        case TIndexProgress::Progress:
            // A step without a Start before it is ignored.
            if (window != nullptr)
                window->Gauge()->SetProgress(percent);
            break;
        case TIndexProgress::Finish:
            if (window != nullptr)
                window->Gauge()->SetProgress(percent);
            window.reset();
            break;
        }
    });
}

}  // namespace ruv::legacy
