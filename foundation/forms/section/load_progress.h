// TLoadProgress: a section window's long load (a folder's rows, the calendar's
// events, a mail folder) seen by the user. Loads run on the main thread in one
// whole step, as every piece of database work does: no event of the window is
// handled in the middle of one, so no click or key ever runs against half of a
// list. What the user sees instead:
//
// - Beyond 200 ms of work the window's status bar shows what is loading, the
//   rows read so far (and a bar when the count is known) and the busy cursor.
//   It is painted directly at each step, never by letting events through, so
//   no timer, posted step or queued thread result runs during the load.
// - A click or key the user gives meanwhile waits for the end of the load and
//   is then handled in the order given. Normally it simply waits in the
//   window system's queue; should something in the load run a nested event
//   loop anyway (a message dialog), the input aimed at the loading window is
//   kept (other windows, such as that dialog, get theirs at once) and handed
//   to the same receivers, in order, once the outermost load has ended.
//
// Loads nest: a load started inside a running one adds its steps to the
// outer one's part (the outer caption stays). Rows are counted by
// Step(), which the data front calls for every row a query moves to; a load
// that knows its size calls Step(Done, Total). Both cost a pointer test while
// no load runs. Main thread only: steps on other threads count nothing.
#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>

class QWidget;

class TLoadProgress {
public:
    // Starts a load shown in the status bar of Window's section window
    // (Window may be a widget inside it, or null: nothing is shown, but input
    // to the active window is kept all the same). Caption names what loads
    // ("Inbox"); it may be empty.
    TLoadProgress(QWidget* Window, const QString& Caption);
    // Ends the load: the status bar part and the busy cursor go; the input
    // kept meanwhile is posted once the outermost load ends.
    ~TLoadProgress();
    TLoadProgress(const TLoadProgress&) = delete;
    TLoadProgress& operator=(const TLoadProgress&) = delete;

    // One more row read by the running load of the main thread; nothing
    // when none runs.
    static void Step();
    // Done of Total steps (Total 0: unknown) of the running load.
    static void Step(qint64 Done, qint64 Total);
    // Whether a load runs on the main thread.
    static bool Running();

    // The work after which the progress shows.
    static constexpr int kShowAfterMs = 200;

    // What the running load shows now (tests): whether its status bar part
    // is shown, and its text.
    static bool Shown();
    static QString ShownText();

    class TState;

private:
    std::unique_ptr<TState> FState;
};
