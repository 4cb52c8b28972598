// The planner event dialog: the date checks of OK and the one-day rule, the
// category drop-down with "&" shown as typed and stored doubled, the type
// drop-down with the current type ticked, and the question on Cancel, which
// only the description and the dates raise.
#include "sections/planner/planner_test_support.h"

#include "sections/notes/editor/note_edit_form.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>

namespace {

// Tests the event dialog against a real planner window, its grid and the database module. Each
// test gets a shown dialog in form_; the date test builds its own dialogs and drives them through
// the static presenter, which stands in for a user during Run. TMessageLog collects the message
// texts and supplies the answers, so a test can count the questions as well as read them.
class PlannerEventDialog : public PlannerWindowTest {
protected:
    void SetUp() override
    {
        PlannerWindowTest::SetUp();
        open();
        makePlanner();
        form_ = std::make_unique<TPlannerEventForm>(window_->PlannerGrid, window_->actCustomizePlanner);
        // Showing the dialog runs showEvent, so each test starts with FChanged false and the
        // button caption filled in.
        form_->show();
        QApplication::processEvents();
    }
    void TearDown() override
    {
        // The dialog holds pointers to the window's grid and action, so it goes before the base
        // class takes the window down.
        form_.reset();
        PlannerWindowTest::TearDown();
    }
    std::unique_ptr<TPlannerEventForm> form_;
};

TEST_F(PlannerEventDialog, OkChecksTheDatesAndMakesASameDayEventOneDayLong)
{
    struct TCase {
        TDateTime Start, End;
        const char* Message;  // null: accepted
        TDateTime StoredEnd;
    };
    const TDateTime day = EncodeDate(2026, 3, 2);
    // The first three rows meet TeButton1Click's checks in their order. Then a same-day event on 2
    // March gets 3 March as its end, and a five-day span stays as it is.
    const TCase cases[] = {
        {0, day, "Please enter a start date for this event.", 0},
        {day, 0, "Please enter an ending date for this event.", 0},
        {day, day - 1, "The End date must be greater than the Start date.", 0},
        {day, day, nullptr, day + 1},
        {day, day + 5, nullptr, day + 5},
    };
    for (const TCase& c : cases) {
        TPlannerEventForm form(window_->PlannerGrid);
        bool accepted = false;
        TMessageLog log(mrYesSlot);
        TPlannerEventForm::SetPresenter([&](TPlannerEventForm& Form) {
            Form.SetDays(c.Start, c.End);
            Form.TeButton1Click();
            // OK hides the dialog only when it accepts the dates, so visibility tells the two
            // outcomes apart inside the presenter.
            accepted = !Form.isVisible();
            // SetDays does not mark the dialog as changed, so this cancel asks nothing and the log
            // keeps just the one refusal.
            if (!accepted)
                Form.TeButton2Click();
        });
        const bool ok = form.Run();
        // The presenter is static and refers to this round's locals, so it must be cleared before
        // they go out of scope.
        TPlannerEventForm::SetPresenter(nullptr);
        if (c.Message) {
            EXPECT_FALSE(ok);
            EXPECT_FALSE(accepted);
            ASSERT_EQ(log.Texts.size(), 1);
            EXPECT_EQ(log.Texts[0], QString::fromLatin1(c.Message));
            EXPECT_EQ(form.StartDay(), c.Start > 1 ? c.Start : 0);
        } else {
            EXPECT_TRUE(ok);
            EXPECT_TRUE(log.Texts.isEmpty());
            EXPECT_EQ(form.EndDay(), c.StoredEnd);
        }
    }
}

TEST_F(PlannerEventDialog, ACategoryWithAnAmpersandShowsAsTypedAndIsStoredDoubled)
{
    TVelmDBTable& categories = *module_->PlannerCategories;
    categories.Append();
    categories.SetAsWideString("Name", QStringLiteral("R&D"));
    categories.SetAsInteger("Position", 2);
    categories.Post();
    // Read before the second row is posted, because the last auto-increment value would then
    // belong to "Travel".
    const int id = int(categories.GetLastAutoIncValue("id"));
    categories.Append();
    categories.SetAsWideString("Name", QStringLiteral("Travel"));
    // The positions run against the order of insertion, so the expected list, "Travel" first,
    // shows that the menu follows Position.
    categories.SetAsInteger("Position", 1);
    categories.Post();

    EXPECT_EQ(form_->CategoryCaption(), QStringLiteral("None"));
    EXPECT_EQ(form_->CategoryId(), -1);
    form_->BuildCategoryMenu();
    QStringList captions;
    QAction* rnd = nullptr;
    for (QAction* action : form_->CategoryMenu->actions()) {
        if (action->isSeparator())
            continue;
        captions << action->text();
        // Entries without data give 0 here, so the editor and "Cancel" entries do not match the
        // new row's id.
        if (action->data().toInt() == id)
            rnd = action;
    }
    EXPECT_EQ(captions, (QStringList{QStringLiteral("Planner Event Categories"), QStringLiteral("Travel"),
                                     QStringLiteral("R&&D"), QStringLiteral("Cancel")}));
    ASSERT_NE(rnd, nullptr);
    rnd->trigger();
    EXPECT_EQ(form_->CategoryId(), id);
    EXPECT_EQ(form_->CategoryCaption(), QStringLiteral("R&&D"));
    // A button caption shows "&&" as one "&".
    EXPECT_EQ(form_->smiCategory->text(), QStringLiteral("R&&D"));
    // Changing the category raises no question.
    EXPECT_FALSE(form_->Changed());
}

TEST_F(PlannerEventDialog, TheTypeDropDownTicksTheCurrentType)
{
    form_->SetEventType(5);
    EXPECT_EQ(form_->smiEventType->text(), QStringLiteral("Trade Show"));
    form_->BuildTypeMenu();
    QStringList ticked;
    int types = 0;
    for (QAction* action : form_->TypeMenu->actions()) {
        // Only the type entries are checkable, which leaves the customize action, the separators
        // and "Cancel" out of the count of 15.
        if (action->isCheckable()) {
            ++types;
            if (action->isChecked())
                ticked << action->text();
        }
    }
    EXPECT_EQ(types, 15);
    EXPECT_EQ(ticked, QStringList{QStringLiteral("Trade Show")});
    EXPECT_EQ(form_->TypeMenu->actions().first(), window_->actCustomizePlanner);
    for (QAction* action : form_->TypeMenu->actions())
        if (action->text() == QLatin1String("Travel"))
            action->trigger();
    EXPECT_EQ(form_->EventType(), 7);
    EXPECT_EQ(form_->smiEventType->text(), QStringLiteral("Travel"));
}

TEST_F(PlannerEventDialog, CancelAsksOnlyAfterTheDescriptionOrTheDatesChanged)
{
    {
        // Only the comments: closes without a question.
        TMessageLog log;
        form_->CommentsEditor->LoadFromXMLString(std::string("some words"));
        form_->TeButton2Click();
        EXPECT_TRUE(log.Texts.isEmpty());
        EXPECT_FALSE(form_->isVisible());
    }
    // The first block closed the dialog; showing it again clears FChanged, so the typing below is
    // the only change.
    form_->show();
    QApplication::processEvents();
    // Real key events go through textChanged, the route by which a user's typing sets FChanged.
    QTest::keyClicks(form_->edDescription, QStringLiteral("Fair"));
    EXPECT_TRUE(form_->Changed());
    {
        TMessageLog log(mrNoSlot);  // "Do &Not Cancel"
        form_->TeButton2Click();
        ASSERT_EQ(log.Texts.size(), 1);
        EXPECT_EQ(log.Texts[0],
                  QStringLiteral("This record hasn't been saved. Are you sure you want to cancel changes?"));
        EXPECT_TRUE(form_->isVisible());
        EXPECT_EQ(form_->Description(), QStringLiteral("Fair"));
    }
    {
        TMessageLog log(mrYesSlot);  // "&Cancel Changes"
        form_->TeButton2Click();
        EXPECT_EQ(log.Texts.size(), 1);
        EXPECT_FALSE(form_->isVisible());
    }
    // The comments go out as our XML form and come back.
    TPlannerEventForm second(window_->PlannerGrid);
    // The first dialog is hidden but not destroyed, so its editor still holds the words loaded in
    // the first block.
    second.SetCommentsXml(form_->GetCommentsXml());
    EXPECT_TRUE(second.GetCommentsXml().startsWith(QStringLiteral("<?xml")));
    EXPECT_TRUE(second.GetCommentsXml().contains(QStringLiteral("some words")));
}

}  // namespace
