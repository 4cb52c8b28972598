// The message dialog offscreen: every variant shows its caption, header word
// and buttons, and answers 6, 7 or 2 for each button, Esc and the close command.
#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/modal_answer.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// Drives the DynaMess functions without a user: a presenter built by actor() shows the dialog,
// copies what is visible into a Seen, performs one Act and returns the dialog's result. The tests
// install it through a scoped presenter, call a function and compare both the returned number and
// the recorded look. The fixture sets the global title prefix around each test. One test leaves
// the presenter slot empty to go through the real modal exec, and another arranges buttons on a
// dialog that is never shown.
enum class Act { Yes, No, Cancel, Esc, Close };

// Holds copies, because the dialog is destroyed when the DynaMess function returns, before the
// expectations run.
struct Seen {
    QString caption, header, message;
    std::vector<QString> buttons;  // visible slot buttons, Yes, No, Cancel order
    bool checkBoxShown = false;
    QColor headerColor;
    bool shown = false;
};

// Shows the dialog, records what it shows, then acts on it.
TDynaMessPresenter actor(Act act, Seen& seen, bool tick = false)
{
    // The Seen is captured by reference and has to outlive the presenter; act and tick are copied.
    return [act, &seen, tick](TteDynaMess& d) {
        // show() does not block as exec() does, and the isVisible checks below need a dialog that
        // is on screen.
        d.show();
        seen.shown = true;
        seen.caption = d.windowTitle();
        seen.header = d.LargeLabel->text();
        seen.message = d.MessageLabel->text();
        seen.headerColor = d.LargeLabel->palette().color(QPalette::WindowText);
        seen.checkBoxShown = d.cbdaa->isVisible();
        for (QPushButton* b : {d.Button2, d.MMButton1, d.Button3})
            if (b->isVisible())
                seen.buttons.push_back(b->text());
        // Ticks after presentWithDontShow has cleared the box and before the answer closes the
        // dialog, as a user would.
        if (tick)
            d.cbdaa->setChecked(true);
        switch (act) {
        case Act::Yes: d.Button2->click(); break;
        case Act::No: d.MMButton1->click(); break;
        case Act::Cancel: d.Button3->click(); break;
        // sendEvent delivers the key at once, without needing focus or an event loop. With a
        // Cancel button Esc gives 2 by itself; in the other variants the dialog must still be
        // open, and the close that follows gives the 2.
        case Act::Esc: {
            QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&d, &esc);
            if (d.isVisible())  // Esc without a Cancel button does nothing
                d.close();
            break;
        }
        case Act::Close: d.close(); break;
        }
        // Each act has ended in done(), directly through a button or by way of reject(), so
        // result() holds the slot number.
        return d.result();
    };
}

class DynaMessTest : public ::testing::Test {
protected:
    void SetUp() override { AppTitlePrefix = "Velm Zentavo "; }
    // The prefix is a global, so it is emptied again to keep it from leaking into other tests.
    void TearDown() override { AppTitlePrefix.clear(); }
};

TEST_F(DynaMessTest, EveryVariantAnswersEachButtonEscAndClose)
{
    using Call = std::function<int()>;
    struct Variant {
        const char* name;
        const char* word;  // header word of the kind the call uses
        Call call;
        std::vector<QString> buttons;
        // Lists only acts whose button the variant shows, plus Esc and Close, which give 2
        // everywhere.
        std::vector<std::pair<Act, int>> answers;
    };
    // The DontShow entries declare their flag inside the lambda, so each call starts with true and
    // an earlier answer cannot silence the next one.
    const std::vector<Variant> variants = {
        {"OK", "Information", [] { return DynaMessOK(mkInformation, "Saved."); }, {"&OK"},
         {{Act::Yes, 6}, {Act::Esc, 2}, {Act::Close, 2}}},
        {"YesNo", "Confirmation", [] { return DynaMessYesNo(mkConfirmation, "Delete?"); }, {"&Yes", "&No"},
         {{Act::Yes, 6}, {Act::No, 7}, {Act::Esc, 2}, {Act::Close, 2}}},
        {"Custom2", "Warning", [] { return DynaMessCustom2(mkWarning, "Go on?", {}, "&Go", "&Stay"); }, {"&Go", "&Stay"},
         {{Act::Yes, 6}, {Act::No, 7}, {Act::Esc, 2}, {Act::Close, 2}}},
        {"Three", "Error", [] { return DynaMessThreeButtons(mkError, "Save?", {}, "&Save", "&Discard", "&Back"); },
         {"&Save", "&Discard", "&Back"},
         {{Act::Yes, 6}, {Act::No, 7}, {Act::Cancel, 2}, {Act::Esc, 2}, {Act::Close, 2}}},
        {"OKDontShow", "Information", [] { bool again = true; return DynaMessOKDontShow(again, mkInformation, "Hint."); },
         {"&OK"}, {{Act::Yes, 6}, {Act::Esc, 2}, {Act::Close, 2}}},
        {"Custom2DontShow", "Confirmation",
         [] { bool again = true; return DynaMessCustom2DontShow(again, mkConfirmation, "Use?", {}, "&Use", "&Not"); },
         {"&Use", "&Not"}, {{Act::Yes, 6}, {Act::No, 7}, {Act::Esc, 2}, {Act::Close, 2}}},
    };
    for (const Variant& v : variants) {
        for (const auto& [act, expected] : v.answers) {
            // Declared before the scope, so the presenter that refers to it is removed first.
            Seen seen;
            TScopedDynaMessPresenter scope(actor(act, seen));
            EXPECT_EQ(v.call(), expected) << v.name << " act " << int(act);
            EXPECT_EQ(seen.buttons, v.buttons) << v.name;
            // Two spaces are expected: one ends the prefix and the other begins the " - " that
            // SetKind inserts.
            EXPECT_EQ(seen.caption, QString("Velm Zentavo  - ") + v.word) << v.name;
            EXPECT_EQ(seen.header, v.word) << v.name;
            // The variant's name decides the expectation: only names ending in DontShow should
            // offer the box.
            EXPECT_EQ(seen.checkBoxShown, QString(v.name).endsWith("DontShow")) << v.name;
        }
    }
}

TEST_F(DynaMessTest, KindsGiveCaptionHeaderWordAndColour)
{
    struct Case { int kind; const char* word; QColor color; };
    // Numbers are used in place of the mk constants, so this also pins their values to the words
    // and colours.
    const Case cases[] = {{0, "Warning", QColor(255, 0, 0)}, {1, "Error", QColor(255, 128, 0)},
                          {2, "Information", QColor(47, 175, 29)}, {3, "Confirmation", QColor(73, 141, 216)}};
    for (const Case& c : cases) {
        Seen seen;
        TScopedDynaMessPresenter scope(actor(Act::Yes, seen));
        DynaMessYesNo(c.kind, "Text");
        EXPECT_EQ(seen.caption, QString("Velm Zentavo  - ") + c.word);
        EXPECT_EQ(seen.header, c.word);
        EXPECT_EQ(seen.headerColor, c.color);
        EXPECT_EQ(seen.message, "Text");
    }
    Seen seen;
    TScopedDynaMessPresenter scope(actor(Act::Yes, seen));
    // Kind 9 is outside 0 to 3, so SetKind changes nothing and the constructor's title and header
    // must remain.
    DynaMessOK(9, "Other");
    EXPECT_EQ(seen.caption, "Message");
    EXPECT_EQ(seen.header, "Confirmation");
}

TEST_F(DynaMessTest, DontShowVariantsWithShowAgainFalseShowNothing)
{
    Seen seen;
    // The actor would press No and give 7, so a result of 6 shows that the presenter was not
    // asked.
    TScopedDynaMessPresenter scope(actor(Act::No, seen));
    bool again = false;
    EXPECT_EQ(DynaMessOKDontShow(again, mkInformation, "x"), 6);
    EXPECT_EQ(DynaMessCustom2DontShow(again, mkConfirmation, "x", {}, "a", "b"), 6);
    EXPECT_FALSE(seen.shown);
    EXPECT_FALSE(again);
}

TEST_F(DynaMessTest, TickIsRememberedOnlyForTheYesSlot)
{
    struct Case { Act act; int result; bool showAgainAfter; };
    // The box is ticked in all three cases, so only the answer decides whether the flag drops to
    // false.
    const Case cases[] = {{Act::Yes, 6, false}, {Act::No, 7, true}, {Act::Close, 2, true}};
    for (const Case& c : cases) {
        Seen seen;
        TScopedDynaMessPresenter scope(actor(c.act, seen, /*tick=*/true));
        bool again = true;
        EXPECT_EQ(DynaMessCustom2DontShow(again, mkConfirmation, "Use?", {}, "&Use", "Do &Not Change"), c.result);
        EXPECT_EQ(again, c.showAgainAfter) << int(c.act);
    }
    // An unticked box leaves the question on.
    Seen seen;
    TScopedDynaMessPresenter scope(actor(Act::Yes, seen));
    bool again = true;
    DynaMessOKDontShow(again, mkInformation, "x");
    EXPECT_TRUE(again);
}

TEST_F(DynaMessTest, CustomButtonsGrowWithTheirCaptionsFromTheRightEdge)
{
    // No presenter is involved: the dialog is never shown, and ArrangeButtons has to work from the
    // explicit hidden flags alone.
    TteDynaMess d;
    d.Button2->setText("&Use Zentavo for Mail");
    d.MMButton1->setText("Do &Not Change");
    d.Button3->hide();
    d.ArrangeButtons();
    // The rightmost visible button ends 10 pixels inside the fixed width of 393, that is at 383.
    EXPECT_EQ(d.MMButton1->x() + d.MMButton1->width(), 393 - 10);
    EXPECT_EQ(d.Button2->x() + d.Button2->width(), d.MMButton1->x() - 10);
    EXPECT_GT(d.Button2->width(), d.MMButton1->width());
    EXPECT_GT(d.Button2->width(), 80);
    // Clears the explicit hidden flag although the dialog itself is not on screen, so Cancel now
    // takes the right edge and the other two move left.
    d.Button3->show();
    d.ArrangeButtons();
    EXPECT_EQ(d.Button3->x() + d.Button3->width(), 393 - 10);
    EXPECT_EQ(d.MMButton1->x() + d.MMButton1->width(), d.Button3->x() - 10);
}

TEST_F(DynaMessTest, DefaultPresenterRunsModally)
{
    // Has to be prepared before the call, because DynaMessYesNo does not return until the modal
    // dialog closes.
    const ModalAnswer answer = AnswerModal<TteDynaMess>([](TteDynaMess* d) { d->MMButton1->click(); });
    EXPECT_EQ(DynaMessYesNo(mkConfirmation, "Modal?"), 7);
    EXPECT_TRUE(answer.Answered());
}

TEST_F(DynaMessTest, Screenshot)
{
    const QString folder = QString(ZT_BINARY_DIR) + "/screenshots";
    // mkpath creates missing parent folders and also succeeds when the folder is already there.
    QDir().mkpath(folder);
    TScopedDynaMessPresenter scope([&](TteDynaMess& d) {
        d.show();
        d.cbdaa->setChecked(true);
        EXPECT_TRUE(d.grab().save(folder + "/dyna_mess.png"));
        // Answers without pressing a button; the dialog is still open and goes away when the
        // calling function returns.
        return 6;
    });
    bool again = true;
    DynaMessCustom2DontShow(again, mkConfirmation, "Would you like to set Zentavo as your Windows default Mail client?",
                            {}, "&Use Zentavo for Mail", "Do &Not Change");
    EXPECT_TRUE(QFile::exists(folder + "/dyna_mess.png"));
}

} // namespace
