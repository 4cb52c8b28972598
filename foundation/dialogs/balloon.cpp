// The balloon hint; see balloon.h.
#include "foundation/dialogs/balloon.h"

#include "foundation/controls/palette.h"
#include "foundation/controls/program_resources.h"

#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QTimer>

namespace {

// Shows a hint window in the shape of a speech balloon. ShowBalloon measures the labels and passes
// their sizes and the screen's available area to LayoutBalloon, then applies the result as
// geometry, mask and label positions. LayoutBalloon gets the outline and the tail tip from
// BalloonShape and places the window so that the tip meets the requested point. BalloonFrame
// reduces the same outline to frame_, which paintEvent fills, so mask and frame have to be set
// together.
constexpr int iconSize = 16;

bool tailAtTop(int placement)
{
    return placement == 2 || placement == 3;
}

// The tail, row by row, 20 rows from its 20-pixel base to its one-pixel tip.
QRegion tailRegion(int W, int H, int placement, QPoint& tip)
{
    QRegion tail;
    for (int step = 0; step < 20; ++step) {
        // The tail's outer side stays vertical, at x = 20 on the left or W - 21 on the right, and
        // the inner side moves in one pixel per row. A bottom tail starts at row H - 20, two rows
        // inside the body, and ends at H - 1. A top tail runs from row 21, just above the body, up
        // to row 2.
        const int width = 20 - step;  // base row 20 wide, tip row 1 wide
        switch (placement) {
        case 1: tail += QRect(20, H - 20 + step, width, 1); break;
        case 2: tail += QRect(W - 20 - width, 21 - step, width, 1); break;
        case 3: tail += QRect(20, 21 - step, width, 1); break;
        default: tail += QRect(W - 20 - width, H - 20 + step, width, 1); break;
        }
    }
    // These points must match the one-pixel row that step 19 draws above. With W = 230 and H =
    // 111, placement 0 has its tip at 209, 110.
    switch (placement) {
    case 1: tip = QPoint(20, H - 1); break;
    case 2: tip = QPoint(W - 21, 2); break;
    case 3: tip = QPoint(20, 2); break;
    default: tip = QPoint(W - 21, H - 1); break;
    }
    return tail;
}

} // namespace

QRegion BalloonShape(int W, int H, int Placement, QPoint* tailTip)
{
    // With H = 100 the body covers rows 22 to 99 under a top tail, or rows 0 to 81 above a bottom
    // one.
    const QRect body = tailAtTop(Placement) ? QRect(0, 22, W, H - 22) : QRect(0, 0, W, H - 18);
    QImage image(W, H, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        // Each pixel has to be fully in or out, because the image becomes a one-bit mask; smoothed
        // corners would leave partly transparent pixels.
        painter.setRenderHint(QPainter::Antialiasing, false);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawRoundedRect(body, 4.5, 4.5);
    }
    QRegion shape(QBitmap::fromImage(image.createAlphaMask()));
    QPoint tip;
    shape += tailRegion(W, H, Placement, tip);
    if (tailTip)
        *tailTip = tip;
    return shape;
}

QRegion BalloonFrame(const QRegion& shape)
{
    // A pixel is inner when its left, right, upper and lower neighbours are all in the shape;
    // diagonal ones do not count. A 3 x 3 square keeps only its centre, so its frame is the other
    // 8 pixels.
    const QRegion inner = shape & shape.translated(1, 0) & shape.translated(-1, 0) & shape.translated(0, 1) &
                          shape.translated(0, -1);
    return shape - inner;
}

QSize BalloonTextSize(const QFontMetrics& metrics, const QString& text)
{
    // The huge rectangle leaves the text unwrapped, so this is the width of its longest line. A
    // result of 120 is raised to 200; one of 600 is cut to 450 and the text wraps.
    const int natural = metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::TextExpandTabs, text).width() + 1;
    const int width = std::clamp(natural, 200, 450);
    const int height = metrics.boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap | Qt::TextExpandTabs, text)
                           .height();
    return {width, std::min(height, 400)};
}

TBalloonLayout LayoutBalloon(int X, int Y, QSize titleSize, QSize textSize, int Placement, const QRect& available)
{
    if (Placement < 0 || Placement > 3)
        Placement = 0;
    TBalloonLayout layout;
    const bool top = tailAtTop(Placement);
    layout.TitlePos = QPoint(34, top ? 28 : 12);
    layout.IconPos = QPoint(10, top ? 28 : 10);
    layout.TextRect = QRect(QPoint(10, layout.TitlePos.y() + titleSize.height() + 8), textSize);
    // The 30 covers the 18 rows below the body and a margin of 12. With a title 16 high and a text
    // 45 high, a bottom tail gives 12 + 16 + 8 + 45 + 30 = 111, and a top tail gives 28 + 16 + 8 +
    // 45 + 10 = 107.
    const int H = layout.TextRect.y() + layout.TextRect.height() + (top ? 10 : 30);
    const int W = std::max(layout.TitlePos.x() + titleSize.width(), layout.TextRect.x() + layout.TextRect.width()) + 20;
    layout.Shape = BalloonShape(W, H, Placement, &layout.TailTip);
    int left = X - layout.TailTip.x();
    int upper = Y - layout.TailTip.y();
    // Keep the whole balloon on the screen that holds X, Y.
    if (left + W > available.x() + available.width())
        left = available.x() + available.width() - W;
    if (upper + H > available.y() + available.height())
        upper = available.y() + available.height() - H;
    // Left and top are settled last, so a balloon larger than the area runs over at the right or
    // bottom and keeps its title in view. Once any limit moves the window, the tip no longer lies
    // on X, Y.
    left = std::max(left, available.x());
    upper = std::max(upper, available.y());
    layout.Window = QRect(left, upper, W, H);
    return layout;
}

TBalloon::TBalloon(QWidget* Owner)
    // A tool-tip window: on top, unframed, and never activated by the system.
    : QWidget(Owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus)
{
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(ThemePalette.InfoBk));
    pal.setColor(QPalette::WindowText, ToQColor(ThemePalette.InfoText));
    setPalette(pal);
    setAutoFillBackground(true);
    setFont(QFont(MapFontFamily(QStringLiteral("Segoe UI")), 9));

    TitleLabel = new QLabel(this);
    // By default QLabel guesses the format from the content, and a title that looks like markup
    // would be rendered as such.
    TitleLabel->setTextFormat(Qt::PlainText);
    QFont bold = font();
    bold.setBold(true);
    TitleLabel->setFont(bold);
    TextLabel = new QLabel(this);
    TextLabel->setTextFormat(Qt::PlainText);
    TextLabel->setWordWrap(true);
    TextLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    IconImage = new QLabel(this);
    IconImage->setGeometry(10, 10, iconSize, iconSize);
    HideTimer = new QTimer(this);
    // The timer repeats by default; HideBalloon stops it, so it fires once per showing.
    QObject::connect(HideTimer, &QTimer::timeout, this, [this] { HideBalloon(); });
}

QString TBalloon::KindPicture(int Kind)
{
    switch (Kind) {
    case 1: return QStringLiteral("ERROR");
    case 2: return QStringLiteral("WARNING");
    default: return QStringLiteral("INFO");
    }
}

void TBalloon::ShowBalloon(int X, int Y, const QString& Title, const QString& Text, int Kind, int Seconds,
                           int Placement)
{
    TitleLabel->setText(Title);
    // LayoutBalloon is given the label's size below, so it must already fit the new title.
    TitleLabel->adjustSize();
    TextLabel->setText(Text);
    const QSize textSize = BalloonTextSize(TextLabel->fontMetrics(), Text);

    CurrentPicture = KindPicture(Kind);
    QPixmap picture;
    picture.loadFromData(FindProgramResource(QStringLiteral("BITMAP"), CurrentPicture), "PNG");
    // When loading fails, the null picture is set as it is, which clears the icon of an earlier
    // call.
    IconImage->setPixmap(picture.isNull() ? picture
                                          : picture.scaled(iconSize, iconSize, Qt::KeepAspectRatio,
                                                           Qt::SmoothTransformation));

    // A point outside every screen falls back to the primary one, and the layout then moves the
    // balloon onto it.
    const QScreen* screen = QGuiApplication::screenAt(QPoint(X, Y));
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1 << 16, 1 << 16);
    const TBalloonLayout layout = LayoutBalloon(X, Y, TitleLabel->size(), textSize, Placement, available);
    TitleLabel->move(layout.TitlePos);
    TextLabel->setGeometry(layout.TextRect);
    IconImage->move(layout.IconPos);

    // A balloon still up from an earlier call goes away before its geometry and mask change.
    hide();
    setGeometry(layout.Window);
    setMask(layout.Shape);
    frame_ = BalloonFrame(layout.Shape);
    show();
    raise();
    update();
    // Stopped even when Seconds is 0; otherwise the countdown of an earlier call would hide a
    // balloon meant to stay.
    HideTimer->stop();
    if (Seconds > 0) {
        HideTimer->setInterval(Seconds * 1000);
        HideTimer->start();
    }
}

void TBalloon::HideBalloon()
{
    HideTimer->stop();
    hide();
}

void TBalloon::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    const QColor shadow = ToQColor(ThemePalette.BtnShadow);
    for (const QRect& r : frame_)
        painter.fillRect(r, shadow);
}

void TBalloon::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange && isMinimized()) {
        // Only the minimized bit is cleared. A further state change caused by this finds
        // isMinimized() false and ends here.
        setWindowState(windowState() & ~Qt::WindowMinimized);
        show();
    }
}
