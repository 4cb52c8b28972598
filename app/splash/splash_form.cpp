// The splash window (see splash_form.h).
#include "app/splash/splash_form.h"

#include "foundation/appstate/app_state.h"
#include "foundation/controls/palette.h"
#include "foundation/controls/program_resources.h"

#include <QBitmap>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace {

QPointer<TSplashForm> currentSplash;

constexpr int kSide = 364;
const QColor kTextColour = QColor::fromRgba(0xFF111111);

// Text at its left and top edge in a Tahoma of Pixels height.
void drawText(QPainter& Painter, int Left, int Top, int Pixels, const QString& Text)
{
    QFont font(MapFontFamily(QStringLiteral("Tahoma")));
    font.setPixelSize(Pixels);
    Painter.setFont(font);
    Painter.drawText(QRect(Left, Top, kSide - Left, Pixels * 2), Qt::AlignLeft | Qt::AlignTop, Text);
}

}  // namespace

QImage TSplashForm::Picture()
{
    QImage picture(kSide, kSide, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    QImage art;
    art.loadFromData(FindProgramResource(QStringLiteral("PNGGRAPHIC"), QStringLiteral("SPLASH")), "PNG");
    if (!art.isNull())
        painter.drawImage(QRect(0, 0, kSide, kSide), art);
    painter.setPen(kTextColour);
    drawText(painter, 248, 182, 15, QStringLiteral("3.1"));
    drawText(painter, 113, 267, 12, QStringLiteral("Copyright (C) Velm Software"));
    drawText(painter, 132, 282, 12, QStringLiteral("All rights reserved."));
    painter.end();
    return picture.convertToFormat(QImage::Format_ARGB32);
}

TSplashForm::TSplashForm(QWidget* Owner)
    : QWidget(Owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFixedSize(kSide, kSide);
    setWindowTitle(QStringLiteral("Zentavo Splash"));
    setAttribute(Qt::WA_TranslucentBackground);
    picture_ = Picture();
    // The shape of the picture as well, so a desktop without a compositor
    // shows itself where the picture is transparent too.
    setMask(QBitmap::fromImage(picture_.createAlphaMask()));
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->geometry().center() - rect().center());
    SplashVisible = true;
    currentSplash = this;
}

TSplashForm::~TSplashForm()
{
    SplashVisible = false;
}

void TSplashForm::showEvent(QShowEvent* event)
{
    shownAt_.start();
    QWidget::showEvent(event);
}

void TSplashForm::closeEvent(QCloseEvent* event)
{
    // Stay up the minimum time, keeping the program responsive meanwhile. The
    // main form has appeared by now; where no window manager keeps the splash
    // on top, it is raised above it for that time.
    // The time left is read once: read twice, it could turn negative in
    // between, and a timer with a negative time never fires.
    const qint64 remaining = shownAt_.isValid() ? MinimumShowMs - shownAt_.elapsed() : 0;
    if (remaining > 0) {
        raise();
        QEventLoop wait;
        QTimer::singleShot(static_cast<int>(remaining), Qt::PreciseTimer, &wait, &QEventLoop::quit);
        wait.exec();
    }
    SplashVisible = false;
    event->accept();
}

void TSplashForm::mousePressEvent(QMouseEvent* event)
{
    dragOffset_ = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TSplashForm::mouseMoveEvent(QMouseEvent* event)
{
    if (event->buttons() & Qt::LeftButton)
        move(event->globalPosition().toPoint() - dragOffset_);
}

void TSplashForm::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, picture_);
}

TSplashForm* SplashForm()
{
    return currentSplash.data();
}

void CloseSplashForm()
{
    if (TSplashForm* splash = currentSplash.data()) {
        splash->close();
        delete splash;
    }
}
