// The plain splash window: a dark square with the program's name.
#include "app/splash/splash_form.h"

#include "foundation/appstate/app_state.h"
#include "foundation/controls/palette.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>

namespace {
QPointer<TSplashForm> currentSplash;
}

TSplashForm::TSplashForm(QWidget* Owner)
    : TWinMagnetForm(Owner, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
{
    setFixedSize(364, 364);
    setWindowTitle(QStringLiteral("Zentavo"));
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
    TWinMagnetForm::showEvent(event);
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
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, QColor(18, 36, 75));
    gradient.setColorAt(1, QColor(46, 78, 140));
    painter.fillRect(rect(), gradient);
    painter.setPen(Qt::white);
    QFont title(MapFontFamily(QStringLiteral("Segoe UI")));
    title.setPixelSize(44);
    painter.setFont(title);
    painter.drawText(QRect(0, 110, width(), 60), Qt::AlignCenter, QStringLiteral("Zentavo"));
    QFont small(MapFontFamily(ThemePalette.UIFontName));
    small.setPixelSize(13);
    painter.setFont(small);
    painter.setPen(QColor(200, 210, 230));
    painter.drawText(QRect(0, 175, width(), 24), Qt::AlignCenter, QStringLiteral("Velm Zentavo"));
    painter.drawText(QRect(0, height() - 40, width(), 24), Qt::AlignCenter, QStringLiteral("Loading..."));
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
