// The driver's check of a long load in a section window (see drive.h):
//   loadcheck NAME   runs a stand-in load of 400 ms in the current section's
//                    window (rows counted as a query's are), takes the
//                    screenshot NAME at 300 ms, while the status bar shows the
//                    load, and meanwhile gives the window a key press through
//                    a nested event loop, as a dialog inside a load would let
//                    it through; prints "LOADCHECK shown=<0|1> text=<what the
//                    status bar showed> key=<during|after|lost>": after, when
//                    the key waited for the end of the load.
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "foundation/forms/section/base_sub_form.h"
#include "foundation/forms/section/load_progress.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPointer>
#include <QThread>

namespace {

// Watches Target for the checked key and notes whether a load ran then.
class TKeyWatch : public QObject {
public:
    explicit TKeyWatch(QObject* Target) : FTarget(Target) { Target->installEventFilter(this); }
    ~TKeyWatch() override
    {
        if (FTarget)
            FTarget->removeEventFilter(this);
    }
    QString Seen = QStringLiteral("lost");

protected:
    bool eventFilter(QObject*, QEvent* Event) override
    {
        if (Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_F35)
            Seen = TLoadProgress::Running() ? QStringLiteral("during") : QStringLiteral("after");
        return false;
    }

private:
    QPointer<QObject> FTarget;
};

}  // namespace

ZT_DRIVE_COMMAND(loadcheck)
{
    const QString name = Argument.trimmed();
    if (name.isEmpty())
        return Context.Fail(QStringLiteral("loadcheck needs a screenshot name"));
    TBaseSubForm* window = dm ? dm->SectionWindow(dm->CurrentSection()) : nullptr;
    if (!window || !window->isVisible())
        return Context.Fail(QStringLiteral("loadcheck: the current section shows no window"));
    QWidget* target = window->focusWidget() ? window->focusWidget() : window;
    TKeyWatch watch(target);
    bool shown = false;
    QString text;
    {
        TLoadProgress load(window, QStringLiteral("stand-in rows"));
        QElapsedTimer clock;
        clock.start();
        bool keyGiven = false, shot = false;
        while (clock.elapsed() < 400) {
            TLoadProgress::Step();
            if (!keyGiven && clock.elapsed() >= 250) {
                keyGiven = true;
                QCoreApplication::postEvent(target, new QKeyEvent(QEvent::KeyPress, Qt::Key_F35, Qt::NoModifier));
                QCoreApplication::processEvents();
            }
            if (!shot && clock.elapsed() >= 300) {
                shot = true;
                shown = TLoadProgress::Shown();
                text = TLoadProgress::ShownText();
                FindDriveCommand(QStringLiteral("screenshot"))(Context, name);
            }
            QThread::usleep(50);
        }
    }
    QCoreApplication::processEvents();
    Context.Print(QStringLiteral("LOADCHECK shown=%1 text=%2 key=%3").arg(shown ? 1 : 0).arg(text, watch.Seen));
}
