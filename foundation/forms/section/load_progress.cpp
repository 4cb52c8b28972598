// The long load's status bar part and the input kept during it (see
// load_progress.h).
#include "foundation/forms/section/load_progress.h"

#include "foundation/forms/section/base_sub_form.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QStatusBar>
#include <QThread>
#include <QWindow>

#include <algorithm>
#include <atomic>
#include <memory>
#include <utility>
#include <vector>

namespace {

// Steps between two looks at the clock: a row costs microseconds, so the
// progress is still painted many times a second.
constexpr unsigned kStepsPerClockLook = 64;
// The least time between two paintings of the status bar part.
constexpr qint64 kRepaintEveryMs = 100;

bool isUserInput(QEvent::Type Type)
{
    switch (Type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::Shortcut:
        return true;
    default:
        return false;
    }
}

TBaseSubForm* sectionWindowOf(QWidget* Widget)
{
    for (QWidget* up = Widget; up; up = up->parentWidget())
        if (auto* form = dynamic_cast<TBaseSubForm*>(up))
            return form;
    return nullptr;
}

std::atomic<TLoadProgress::TState*> running{nullptr};

bool onMainThread()
{
    return qApp && QThread::currentThread() == qApp->thread();
}

}  // namespace

// The input aimed at one top-level window while loads run in it: kept in
// order, posted to the same receivers when the outermost load ends.
class TLoadKeptInput : public QObject {
public:
    explicit TLoadKeptInput(QWidget* Window) : FWindow(Window) { qApp->installEventFilter(this); }

    // Posts what was kept (receivers that went meanwhile get nothing).
    void Release()
    {
        qApp->removeEventFilter(this);
        for (auto& [receiver, event] : FKept)
            if (receiver)
                QCoreApplication::postEvent(receiver, event.release());
        FKept.clear();
    }

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override
    {
        if (!isUserInput(Event->type()) || !aimedAtWindow(Watched, Event->type()))
            return false;
        FKept.emplace_back(QPointer<QObject>(Watched), std::unique_ptr<QEvent>(Event->clone()));
        Event->accept();
        return true;
    }

private:
    bool aimedAtWindow(QObject* Receiver, QEvent::Type Type) const
    {
        if (!FWindow)
            return false;
        QWidget* top = FWindow->window();
        if (auto* widget = qobject_cast<QWidget*>(Receiver))
            return widget->window() == top;
        if (auto* window = qobject_cast<QWindow*>(Receiver))
            return window == top->windowHandle();
        // A shortcut goes to its action or shortcut object: it came from the
        // key of the window that has the focus.
        return Type == QEvent::Shortcut && top->windowHandle() &&
               QGuiApplication::focusWindow() == top->windowHandle();
    }

    QPointer<QWidget> FWindow;
    std::vector<std::pair<QPointer<QObject>, std::unique_ptr<QEvent>>> FKept;
};

class TLoadProgress::TState {
public:
    TState(QWidget* Window, const QString& Caption)
        : FWindow(Window), FCaption(Caption), FKept(Window ? Window : QApplication::activeWindow())
    {
        FClock.start();
    }

    ~TState()
    {
        hide();
        FKept.Release();
    }

    void Step(qint64 Done, qint64 Total)
    {
        FDone = Done;
        FTotal = Total;
        if (++FSteps % kStepsPerClockLook != 0 && Done != Total)
            return;
        const qint64 elapsed = FClock.elapsed();
        if (elapsed < kShowAfterMs)
            return;
        if (!FPart && !show())
            return;
        if (elapsed - FPaintedAt < kRepaintEveryMs && Done != Total)
            return;
        FPaintedAt = elapsed;
        paint();
    }

    void StepOne() { Step(FDone + 1, FTotal); }

    bool Shown() const { return FPart; }
    QString Text() const { return FLabel ? FLabel->text() : QString(); }

private:
    bool show()
    {
        TBaseSubForm* form = sectionWindowOf(FWindow);
        QStatusBar* bar = form ? form->tbStatusBar() : nullptr;
        if (!bar || !bar->isVisible())
            return false;
        FPart = new QWidget;
        auto* row = new QHBoxLayout(FPart);
        row->setContentsMargins(0, 0, 0, 0);
        FLabel = new QLabel;
        FBar = new QProgressBar;
        FBar->setFixedSize(120, 14);
        FBar->setTextVisible(false);
        row->addWidget(FLabel);
        row->addWidget(FBar);
        // Filled before it joins the bar, which lays out its parts then.
        fill();
        bar->addWidget(FPart);
        QApplication::setOverrideCursor(Qt::WaitCursor);
        FCursorSet = true;
        FStatusBar = bar;
        return true;
    }

    void fill()
    {
        const QLocale locale;
        const QString what = FCaption.isEmpty() ? QStringLiteral("Loading") : QStringLiteral("Loading ") + FCaption;
        if (FTotal > 0) {
            FLabel->setText(QStringLiteral("%1: %2 of %3").arg(what, locale.toString(FDone), locale.toString(FTotal)));
            FBar->setRange(0, 1000);
            FBar->setValue(int(std::clamp<qint64>(FDone * 1000 / FTotal, 0, 1000)));
            FBar->show();
        } else {
            FLabel->setText(QStringLiteral("%1: %2 rows read").arg(what, locale.toString(FDone)));
            FBar->hide();
        }
    }

    void paint()
    {
        fill();
        // No event runs during a load: the layout is settled and the part
        // painted here and now.
        for (QLayout* layout : {FPart->layout(), FStatusBar->layout()}) {
            layout->invalidate();
            layout->activate();
        }
        FStatusBar->repaint();
    }

    void hide()
    {
        if (FCursorSet)
            QApplication::restoreOverrideCursor();
        if (!FPart)
            return;
        // Deleting the part takes it off the bar (QStatusBar::removeWidget
        // of Qt 6.4 would hide the widget after it, the version label).
        FPart->hide();
        delete FPart.data();
        if (FStatusBar)
            FStatusBar->repaint();
    }

    QPointer<QWidget> FWindow;
    QString FCaption;
    TLoadKeptInput FKept;
    QElapsedTimer FClock;
    bool FCursorSet = false;
    QPointer<QStatusBar> FStatusBar;
    QPointer<QWidget> FPart;
    QLabel* FLabel = nullptr;
    QProgressBar* FBar = nullptr;
    unsigned FSteps = 0;
    qint64 FDone = 0;
    qint64 FTotal = 0;
    qint64 FPaintedAt = 0;
};

TLoadProgress::TLoadProgress(QWidget* Window, const QString& Caption)
{
    // A load inside a running one counts its rows on the outer one's part.
    if (!onMainThread() || running.load(std::memory_order_relaxed))
        return;
    FState = std::make_unique<TState>(Window, Caption);
    running.store(FState.get(), std::memory_order_relaxed);
}

TLoadProgress::~TLoadProgress()
{
    if (!FState)
        return;
    running.store(nullptr, std::memory_order_relaxed);
    FState.reset();
}

void TLoadProgress::Step()
{
    TState* state = running.load(std::memory_order_relaxed);
    if (state && onMainThread())
        state->StepOne();
}

void TLoadProgress::Step(qint64 Done, qint64 Total)
{
    TState* state = running.load(std::memory_order_relaxed);
    if (state && onMainThread())
        state->Step(Done, Total);
}

bool TLoadProgress::Running()
{
    return running.load(std::memory_order_relaxed) && onMainThread();
}

bool TLoadProgress::Shown()
{
    const TState* state = running.load(std::memory_order_relaxed);
    return state && onMainThread() && state->Shown();
}

QString TLoadProgress::ShownText()
{
    const TState* state = running.load(std::memory_order_relaxed);
    return state && onMainThread() ? state->Text() : QString();
}
