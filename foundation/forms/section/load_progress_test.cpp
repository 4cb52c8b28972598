// A section window's long load offscreen, with a slow load standing in for a
// folder's rows: the status bar part after 200 ms and not before, its text
// with and without a known size, nested loads, and the clicks, keys and
// shortcuts given during a load that runs a nested event loop, which wait for
// its end and are then handled in order, while another window's input is
// handled at once.
#include "foundation/forms/section/load_progress.h"

#include "foundation/forms/section/base_sub_form.h"
#include "foundation/forms/section/section_test_support.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTest>
#include <QThread>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

void settleLoadEvents()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A section window with a button, a field and a shortcut; what each saw of
// the rows loaded when it ran.
class TLoadingWindow {
public:
    TLoadingWindow()
    {
        form.resize(900, 500);
        auto* body = new QWidget;
        form.PanelBodyBack()->layout()->addWidget(body);
        auto* box = new QVBoxLayout(body);
        button = new QPushButton(QStringLiteral("Open"));
        field = new QLineEdit;
        box->addWidget(button);
        box->addWidget(field);
        box->addStretch();
        QObject::connect(button, &QPushButton::clicked, [this] { clickedAt.push_back(rowsLoaded); });
        refresh = new QAction(QStringLiteral("Refresh"), &form);
        refresh->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
        refresh->setShortcutContext(Qt::WindowShortcut);
        form.addAction(refresh);
        QObject::connect(refresh, &QAction::triggered, [this] { refreshedAt.push_back(rowsLoaded); });
        form.show();
        form.activateWindow();
        settleLoadEvents();
    }

    // Reads Rows rows, Pause milliseconds after the first, each counted.
    void Load(int Rows, int Pause, const std::function<void()>& Midway = {})
    {
        TLoadProgress load(&form, QStringLiteral("Inbox"));
        for (int row = 0; row < Rows; ++row) {
            if (row == 1)
                QThread::msleep(Pause);
            if (row == Rows / 2 && Midway)
                Midway();
            ++rowsLoaded;
            TLoadProgress::Step();
        }
    }

    TTestSectionHost host;
    TBaseSubForm form;
    QPushButton* button;
    QLineEdit* field;
    QAction* refresh;
    int rowsLoaded = 0;
    std::vector<int> clickedAt, refreshedAt;
};

TEST(LoadProgress, ShowsInTheStatusBarOnlyBeyondItsDelay)
{
    TLoadingWindow window;
    bool shownEarly = true;
    window.Load(500, 0, [&] { shownEarly = TLoadProgress::Shown(); });
    EXPECT_FALSE(shownEarly) << "a load under 200 ms shows nothing";

    struct TCase {
        qint64 Total;
        QString Text;
    };
    const TCase cases[] = {
        {0, QStringLiteral("Loading Inbox: 300 rows read")},
        {1000, QStringLiteral("Loading Inbox: 300 of 1,000")},
    };
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    for (const TCase& c : cases) {
        QString text;
        bool partInBar = false;
        {
            TLoadProgress load(&window.form, QStringLiteral("Inbox"));
            EXPECT_TRUE(TLoadProgress::Running());
            QThread::msleep(TLoadProgress::kShowAfterMs + 30);
            for (int row = 1; row <= 300; ++row)
                TLoadProgress::Step(row, c.Total);
            // A load inside it counts on the same part.
            {
                TLoadProgress inner(&window.form, QStringLiteral("Other"));
                EXPECT_TRUE(TLoadProgress::Shown());
            }
            // Painted again at most every 100 ms, at a step that looks at the
            // clock.
            QThread::msleep(110);
            for (int step = 0; step < 64; ++step)
                TLoadProgress::Step(300, c.Total);
            EXPECT_TRUE(TLoadProgress::Shown());
            text = TLoadProgress::ShownText();
            for (QLabel* label : window.form.tbStatusBar()->findChildren<QLabel*>())
                partInBar = partInBar || (label->text() == text && label->isVisible());
            window.form.grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/load-progress-%1.png")
                                        .arg(c.Total ? QStringLiteral("counted") : QStringLiteral("rows")));
        }
        EXPECT_EQ(text, c.Text);
        EXPECT_TRUE(partInBar) << "the text shows in the window's status bar";
        EXPECT_FALSE(TLoadProgress::Running());
        for (QLabel* label : window.form.tbStatusBar()->findChildren<QLabel*>())
            EXPECT_NE(label->text(), c.Text) << "the part goes with the load";
        EXPECT_EQ(QApplication::overrideCursor(), nullptr);
        for (QLabel* label : window.form.tbStatusBar()->findChildren<QLabel*>())
            EXPECT_TRUE(label->isVisible() || label->text().isEmpty()) << "the bar's other parts stay";
    }
}

TEST(LoadProgress, InputDuringALoadIsHandledAfterItInOrder)
{
    TLoadingWindow window;
    QWidget other;
    auto* otherButton = new QPushButton(QStringLiteral("Other window"), &other);
    int otherClickedAt = -1;
    QObject::connect(otherButton, &QPushButton::clicked, [&] { otherClickedAt = window.rowsLoaded; });
    other.show();
    settleLoadEvents();
    window.form.activateWindow();
    window.field->setFocus();
    settleLoadEvents();

    constexpr int kRows = 2000;
    window.Load(kRows, 0, [&] {
        // Delivered as a nested event loop inside the load would deliver
        // them: to the loading window they must wait; the other window's
        // click is handled at once.
        QTest::keyClicks(window.field, QStringLiteral("abc"));
        QTest::mouseClick(window.button, Qt::LeftButton);
        QTest::keyClick(window.field, Qt::Key_R, Qt::ControlModifier);
        QTest::keyClicks(window.field, QStringLiteral("d"));
        QTest::mouseClick(otherButton, Qt::LeftButton);
        settleLoadEvents();
    });
    EXPECT_EQ(otherClickedAt, kRows / 2);
    EXPECT_TRUE(window.clickedAt.empty());
    EXPECT_TRUE(window.refreshedAt.empty());
    EXPECT_EQ(window.field->text(), QString());
    settleLoadEvents();
    EXPECT_EQ(window.clickedAt, std::vector<int>{kRows}) << "the click ran once, on every row";
    EXPECT_EQ(window.refreshedAt, std::vector<int>{kRows}) << "the shortcut ran once, on every row";
    EXPECT_EQ(window.field->text(), QStringLiteral("abcd"));

    // Without a load the same input is handled at once.
    QTest::mouseClick(window.button, Qt::LeftButton);
    EXPECT_EQ(window.clickedAt.size(), 2u);
}

TEST(LoadProgress, InputForAReceiverThatWentIsDropped)
{
    TLoadingWindow window;
    auto* gone = new QPushButton(QStringLiteral("Gone"), window.form.PanelBodyBack());
    gone->show();
    int clicks = 0;
    QObject::connect(gone, &QPushButton::clicked, [&] { ++clicks; });
    window.Load(10, 0, [&] {
        QTest::mouseClick(gone, Qt::LeftButton);
        delete gone;
    });
    settleLoadEvents();
    EXPECT_EQ(clicks, 0);
}

}  // namespace
