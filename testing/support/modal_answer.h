// Answering a modal window from a window test. The command under test opens
// its dialog with exec(), so the test has to act on the dialog from inside
// that modal loop. An answer posted for "the next turn of the event loop"
// is not enough: the command may let events through before its dialog shows
// (a progress window, a load that paints as it goes, a busy machine that
// takes long over it), the answer then finds no dialog, and the exec() that
// follows waits for ever.
//
// A ModalAnswer looks every few milliseconds for a modal window of the kind
// it waits for and, once one is the active modal window, hands it to the
// answer, once. It never hangs a test: a modal window of another kind that
// stands in the way longer than the limit, or the answered window still open
// that long after its answer, fails the test with a message naming the
// window, and is closed so that the command returns (an answer that failed
// an assertion half way has its window closed at once). Destroying the
// ModalAnswer ends the watch; Answered() tells whether the window came.
//
//   const ModalAnswer answer = AnswerModal<TImportCSVForm>([&](TImportCSVForm* form) {
//       form->btnOK->click();
//   });
//   window->SpTBXItem71->trigger();
//   EXPECT_TRUE(answer.Answered());
//
// Header only; needs a QApplication and gtest.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <cxxabi.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <utility>

// How long a window may stand in the way (or stay open after its answer)
// before the test fails and the window is closed. Generous: it only ends a
// test that would otherwise hang, and a loaded two-core machine is slow.
inline constexpr std::chrono::milliseconds kModalAnswerLimit{60000};

// The C++ name of a type, for failure messages.
inline std::string ReadableTypeName(const std::type_info& Type)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(Type.name(), nullptr, nullptr, &status);
    std::string name = status == 0 && readable ? readable : Type.name();
    std::free(readable);
    return name;
}

class ModalAnswer {
public:
    using Fits = std::function<bool(QWidget*)>;
    using Answer = std::function<void(QWidget*)>;

    // Starts watching for a modal window that Fit accepts and that was not
    // already the active modal window now (so an answer given from inside
    // another dialog waits for the next one). What names the awaited window
    // in failure messages.
    ModalAnswer(std::string What, Fits Fit, Answer Act, std::chrono::milliseconds Limit = kModalAnswerLimit)
        : state_(std::make_unique<State>())
    {
        State& state = *state_;
        state.what = std::move(What);
        state.fits = std::move(Fit);
        state.act = std::move(Act);
        state.limit = Limit;
        state.before = QApplication::activeModalWidget();
        state.timer.setInterval(5);
        QObject::connect(&state.timer, &QTimer::timeout, [&state] { state.look(); });
        state.timer.start();
    }
    ModalAnswer(ModalAnswer&&) = default;
    ModalAnswer& operator=(ModalAnswer&&) = default;
    ModalAnswer(const ModalAnswer&) = delete;
    ModalAnswer& operator=(const ModalAnswer&) = delete;
    ~ModalAnswer() = default;

    // Whether the awaited window came and the answer ran.
    bool Answered() const { return state_ && state_->answered; }

private:
    struct State {
        std::string what;
        Fits fits;
        Answer act;
        std::chrono::milliseconds limit{};
        QPointer<QWidget> before;
        QTimer timer;
        bool answered = false;
        // The window now in the way, or the answered window, and since when.
        QPointer<QWidget> held;
        QDeadlineTimer heldUntil;

        void look()
        {
            if (answered)
                return watchAnswered();
            QWidget* modal = QApplication::activeModalWidget();
            if (!modal || modal == before)
                return;
            if (fits(modal)) {
                timer.stop();
                answered = true;
                held = modal;
                heldUntil = QDeadlineTimer(limit);
                act(modal);
                if (!held || !held->isVisible())
                    return;
                // An answer stopped half way by a failed assertion: closed
                // at once, as nothing else would close it.
                if (::testing::Test::HasFailure())
                    return close(held);
                timer.start();
                return;
            }
            if (modal != held) {
                held = modal;
                heldUntil = QDeadlineTimer(limit);
                return;
            }
            if (heldUntil.hasExpired()) {
                timer.stop();
                ADD_FAILURE() << "awaiting " << what << " as the modal window, but " << describe(modal)
                              << " stood in its way for " << limit.count() << " ms; closed it";
                close(modal);
            }
        }

        // After its answer the window is to close; one left open would hold
        // the command's exec() for ever.
        void watchAnswered()
        {
            if (!held || !held->isVisible()) {
                timer.stop();
                return;
            }
            if (heldUntil.hasExpired()) {
                timer.stop();
                ADD_FAILURE() << describe(held) << " stayed open " << limit.count()
                              << " ms after its answer; closed it";
                close(held);
            }
        }

        static std::string describe(QWidget* Window)
        {
            return ReadableTypeName(typeid(*Window)) + " \"" + Window->windowTitle().toStdString() + "\"";
        }

        static void close(QWidget* Window)
        {
            if (auto* dialog = qobject_cast<QDialog*>(Window))
                dialog->reject();
            else
                Window->close();
        }
    };

    std::unique_ptr<State> state_;
};

// A ModalAnswer for the next modal window of class Window (or one derived
// from it); Act gets it as a Window*.
template <class Window, class Act>
ModalAnswer AnswerModal(Act&& Answer, std::chrono::milliseconds Limit = kModalAnswerLimit)
{
    return ModalAnswer(
        "a " + ReadableTypeName(typeid(Window)), [](QWidget* Modal) { return dynamic_cast<Window*>(Modal) != nullptr; },
        [act = std::forward<Act>(Answer)](QWidget* Modal) mutable { act(dynamic_cast<Window*>(Modal)); }, Limit);
}

// A ModalAnswer for Window itself, once it runs modally (a stand-in dialog
// that a test makes and the command runs).
template <class Act>
ModalAnswer AnswerModalWindow(QWidget* Window, Act&& Answer, std::chrono::milliseconds Limit = kModalAnswerLimit)
{
    return ModalAnswer(
        "the " + ReadableTypeName(typeid(*Window)) + " made by the test",
        [Window](QWidget* Modal) { return Modal == Window; },
        [act = std::forward<Act>(Answer)](QWidget*) mutable { act(); }, Limit);
}
