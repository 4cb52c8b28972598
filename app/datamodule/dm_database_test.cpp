// Opening, creating and closing databases through the data module.
#include "app/datamodule/dm_test_support.h"

#include <QCloseEvent>
#include <QWidget>

namespace {

// A section window that records when it is asked and may refuse to close.
class TRecordingWindow : public QWidget {
public:
    TRecordingWindow(int code, QList<int>& asked, bool refuse) : code_(code), asked_(asked), refuse_(refuse) {}

protected:
    void closeEvent(QCloseEvent* event) override
    {
        asked_ << code_;
        event->setAccepted(!refuse_);
    }

private:
    int code_;
    QList<int>& asked_;
    bool refuse_;
};

using TdmSectionWindows = TdmTestBase;

TEST_F(TdmSectionWindows, AreAskedInTheirOrderAndTheFirstRefusalStops)
{
    struct Case {
        bool includeHome;
        int refusing;  // -1: none
        QList<int> asked;
        bool result;
    } cases[] = {
        {false, -1, {9, 3, 2, 1, 4, 5, 7, 6, 8, 10, 11, 13, 12}, true},
        {true, -1, {0, 9, 3, 2, 1, 4, 5, 7, 6, 8, 10, 11, 13, 12}, true},
        {false, 4, {9, 3, 2, 1, 4}, false},
    };
    for (const Case& c : cases) {
        QList<int> asked;
        for (int code = 0; code < 14; ++code)
            module->SectionWindows[code] = new TRecordingWindow(code, asked, code == c.refusing);
        EXPECT_EQ(module->CloseSectionWindows(c.includeHome), c.result);
        EXPECT_EQ(asked, c.asked);
        for (int code = 0; code < 14; ++code) {
            const bool gone = c.asked.contains(code) && code != c.refusing;
            EXPECT_EQ(module->SectionWindows[code].isNull(), gone) << code;
            delete module->SectionWindows[code].data();
        }
    }
}

TEST_F(TdmSectionWindows, MissingWindowsAreSkipped)
{
    QList<int> asked;
    module->SectionWindows[7] = new TRecordingWindow(7, asked, false);
    EXPECT_TRUE(module->CloseSectionWindows(true));
    EXPECT_EQ(asked, QList<int>{7});
    EXPECT_TRUE(module->SectionWindows[7].isNull());
}

} // namespace
