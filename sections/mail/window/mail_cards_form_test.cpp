// The mail window's card view on a database: "Card View" and "List View"
// switch, the cards stay in step with the list's selection both ways,
// "Show Part of Message" fills the excerpts below 1,000 rows and not at
// 1,000, a coloured row's card is darkened, a click on the flag corner opens
// the Flag menu, and the screenshot build/screenshots/mail-cards.png shows
// the cards with their excerpts and the coloured card.
#include "sections/mail/window/mail_window_test_support.h"

#include "platform/cardgrid/contact_grid.h"
#include "sections/finance/frame/card_view_commands.h"
#include "sections/mail/window/mail_list_model.h"

#include <QDir>
#include <QImage>
#include <QTreeView>

using namespace mailtest;

namespace {

class MailCardsTest : public MailWindowTest {
protected:
    // The samples are stored before the window opens and the inbox is shown, so the first load
    // already holds them. Each test therefore starts in the inbox with the same messages.
    void SetUp() override
    {
        MailWindowTest::SetUp();
        ids_ = storeSamples();
        inbox_ = mail::SpecialMailFolderId(*module_, mail::kMailInbox);
        open();
        show(inbox_);
    }
    // Read in grid order, as rowSubjects reads in list order; comparing the two checks the order
    // as well as the content.
    QStringList cardTitles()
    {
        QStringList titles;
        for (const auto& card : window_->MailCardGrid()->Cells)
            titles << card->Caption;
        return titles;
    }
    QStringList rowSubjects()
    {
        QStringList subjects;
        for (const mail::TMailNodeData& row : window_->ListModel()->Rows())
            subjects << row.Subject;
        return subjects;
    }
    // The pointer belongs to the grid and dies when the cards are filled again. Tests that refresh
    // the list have to ask for the card again.
    TcgCellObject* cardOf(int Id)
    {
        for (const auto& card : window_->MailCardGrid()->Cells)
            if (mail::MailCardId(*card) == Id)
                return card.get();
        return nullptr;
    }
    std::vector<int> ids_;
    int inbox_ = 0;
};

TEST_F(MailCardsTest, CardAndListViewsSwitchAndFollowTheSort)
{
    EXPECT_TRUE(window_->vstMailsList->isVisible());
    EXPECT_FALSE(window_->MailCardGrid()->isVisible());
    // The action of the view already showing is disabled, so the enabled one tells which view can
    // be switched to.
    EXPECT_TRUE(window_->actCardView->isEnabled());
    EXPECT_FALSE(window_->actListView->isEnabled());
    window_->actCardView->trigger();
    EXPECT_EQ(module_->Options.CurrentMailListViewMode, 0);
    EXPECT_TRUE(window_->MailCardGrid()->isVisible());
    EXPECT_FALSE(window_->vstMailsList->isVisible());
    EXPECT_FALSE(window_->actCardView->isEnabled());
    EXPECT_TRUE(window_->actListView->isEnabled());
    EXPECT_EQ(cardTitles(), rowSubjects());
    EXPECT_EQ(cardTitles().size(), 6);
    // Sorting happens while the cards show, so the grid has to be refilled in the new order
    // without another switch of view.
    window_->SortBy(mail::mcSubject, false);
    EXPECT_EQ(cardTitles(), rowSubjects());
    window_->actListView->trigger();
    EXPECT_EQ(module_->Options.CurrentMailListViewMode, 1);
    EXPECT_TRUE(window_->vstMailsList->isVisible());
    EXPECT_FALSE(window_->MailCardGrid()->isVisible());
}

TEST_F(MailCardsTest, SelectionStaysInStepBothWays)
{
    window_->SetListViewMode(0);
    QItemSelectionModel* selection = window_->vstMailsList->selectionModel();
    TMailListModel* model = window_->ListModel();
    // Three rows chosen in the list: their cards are selected.
    QItemSelection rows;
    for (int row : {0, 2, 4})
        rows.select(model->index(row, 0), model->index(row, mail::kMailColumnCount - 1));
    // The selection change reaches the cards through the window's own handler; nothing is called
    // on the grid here. The expected ids stand in row order because the cards do too.
    selection->select(rows, QItemSelectionModel::ClearAndSelect);
    std::vector<int> expected{model->RowAt(0)->Id, model->RowAt(2)->Id, model->RowAt(4)->Id};
    EXPECT_EQ(mail::SelectedCardIds(*window_->MailCardGrid()), expected);

    // Three cards chosen: their rows are selected, the focused one current.
    std::vector<int> chosen{model->RowAt(1)->Id, model->RowAt(3)->Id, model->RowAt(5)->Id};
    // SelectCardsOf neither moves the focus nor reports a change, so the next two lines do by hand
    // what a click on a card would bring about.
    TcgCellObject* first = mail::SelectCardsOf(*window_->MailCardGrid(), chosen);
    window_->MailCardGrid()->FocusedCell = first;
    window_->MailCardGrid()->OnFocusedCellChanged(*window_->MailCardGrid());
    std::vector<int> selected;
    // isRowSelected holds only when the whole row is selected, so this also checks that the window
    // selects from the first column to the last.
    for (int row = 0; row < model->Count(); ++row)
        if (selection->isRowSelected(row, {}))
            selected.push_back(model->RowAt(row)->Id);
    EXPECT_EQ(selected, chosen);
    // The focused card is the first chosen one, and its row has to become the current row. The
    // data module's current message must follow it.
    EXPECT_EQ(model->RowAt(window_->vstMailsList->currentIndex())->Id, chosen[0]);
    EXPECT_EQ(module_->DatabaseState.CurrentMailID, chosen[0]);
    // The cards were not changed back by the list.
    EXPECT_EQ(mail::SelectedCardIds(*window_->MailCardGrid()), chosen);
}

TEST_F(MailCardsTest, ShowPartOfMessageFillsExcerptsBelowAThousandRows)
{
    window_->SetListViewMode(0);
    TcgCellObject* plain = cardOf(ids_[0]);
    ASSERT_NE(plain, nullptr);
    // The option starts unticked, so the body is empty although the message has text.
    EXPECT_TRUE(plain->Notes.isEmpty());
    ASSERT_TRUE(window_->actCardViewShowMessage->isEnabled());
    window_->actCardViewShowMessage->trigger();
    // Ticking the option reloads the list and rebuilds the cards, which leaves the earlier pointer
    // stale.
    plain = cardOf(ids_[0]);
    ASSERT_NE(plain, nullptr);
    EXPECT_TRUE(plain->Notes.startsWith(QStringLiteral("Hello plain body"))) << plain->Notes.toStdString();
    // The second sample has no plain part, so its excerpt comes from the HTML one.
    EXPECT_TRUE(cardOf(ids_[1])->Notes.contains(QStringLiteral("Html only text")));

    // 999 rows still read excerpts; 1,000 do not.
    const QByteArray head = "MIME-Version: 1.0\r\nTo: me@example.org\r\nFrom: bulk@example.org\r\n"
                            "Content-Type: text/plain\r\nDate: Wed, 03 Jun 2026 09:00:00 +0000\r\nSubject: Bulk ";
    // Six samples and 993 more make 999, the largest list that still reads excerpts. The header
    // text ends inside the subject, so the number completes it and the empty line after it closes
    // the headers.
    for (int n = 0; n < 993; ++n) {
        mail::TStored stored;
        ASSERT_TRUE(mail::StoreReceivedMessage(
            *module_, stored, inbox_, -1, false, 0,
            MimeMessage::parse(head + QByteArray::number(n) + "\r\n\r\nBulk body\r\n", MimeMode::Raw), 0,
            "bulk-" + std::to_string(n)));
    }
    // The messages went straight into the store, so the list learns of them only by loading again.
    window_->RefreshList();
    ASSERT_EQ(window_->ListModel()->Count(), 999);
    EXPECT_TRUE(cardOf(ids_[0])->Notes.startsWith(QStringLiteral("Hello plain body")));
    mail::TStored stored;
    ASSERT_TRUE(mail::StoreReceivedMessage(*module_, stored, inbox_, -1, false, 0,
                                           MimeMessage::parse(head + "last\r\n\r\nBulk body\r\n", MimeMode::Raw), 0,
                                           "bulk-last"));
    window_->RefreshList();
    ASSERT_EQ(window_->ListModel()->Count(), 1000);
    // Shows that the card itself is still there at 1,000 rows, so the empty body below comes from
    // the limit and not from a lost card.
    ASSERT_NE(cardOf(ids_[0]), nullptr);
    EXPECT_TRUE(cardOf(ids_[0])->Notes.isEmpty());
    // Looks at the rows as well as the card: the excerpts must not have been read at all, rather
    // than merely not shown.
    for (const mail::TMailNodeData& row : window_->ListModel()->Rows())
        ASSERT_TRUE(row.Excerpt.isEmpty()) << row.Subject.toStdString();
}

TEST_F(MailCardsTest, FlagCornerOpensTheFlagMenuAndColouredCardsShowInTheScreenshot)
{
    window_->SetListViewMode(0);
    window_->actCardViewShowMessage->trigger();
    QMenu* popped = nullptr;
    // Catches the menu in place of showing it, so the test can compare it and does not wait for a
    // choice.
    module_->PopupFlagMenu = [&](QMenu* Menu, const QPoint&) { popped = Menu; };
    TcgCellObject* card = window_->MailCardGrid()->Cells[1].get();
    // 30 pixels in from the card's edges lies beyond the 16 pixel corner; the second click, at 4,
    // lies within it.
    window_->MailCardGrid()->OnMouseClickUp(*window_->MailCardGrid(), TcgButton::Left, {}, card->Left + 30, card->Top + 30,
                                        card);
    // The window opens the menu through a queued call. Without handling the events first, the null
    // check would pass even if the menu were on its way.
    QApplication::processEvents();
    EXPECT_EQ(popped, nullptr);
    window_->MailCardGrid()->OnMouseClickUp(*window_->MailCardGrid(), TcgButton::Left, {}, card->Left + 4, card->Top + 4, card);
    QApplication::processEvents();
    EXPECT_EQ(popped, window_->FlagMenu());

    // A coloured row: its card darkened by 32 behind and around.
    TMailListModel* model = window_->ListModel();
    const int row = model->RowOfId(ids_[2]);
    model->RowAt(row)->Colour = int(RGBColor(255, 200, 120));
    // The colour was written directly into the row, so the model has to announce it; that signal
    // makes the window recolour the one card without rebuilding the rest.
    model->RowChanged(row);
    TcgCellObject* coloured = cardOf(ids_[2]);
    ASSERT_NE(coloured, nullptr);
    // 32 less in each channel: 255, 200, 120 becomes 223, 168, 88.
    const TColor32 dark = TcgGridModel::PaletteColor(RGBColor(223, 168, 88));
    EXPECT_EQ(coloured->BodyColor, dark);

    window_->MailCardGrid()->SelectAll(false);
    window_->MailCardGrid()->Refresh();
    QApplication::processEvents();
    const QImage shot = window_->grab().toImage();
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    ASSERT_TRUE(shot.save(folder + QStringLiteral("/mail-cards.png")));
    // The darkened colour shows on the screen where the coloured card lies.
    const QImage grid = window_->MailCardGrid()->grab().toImage();
    int darkPixels = 0;
    for (int y = 0; y < grid.height(); ++y)
        for (int x = 0; x < grid.width(); ++x)
            if (grid.pixelColor(x, y) == QColor(223, 168, 88))
                ++darkPixels;
    // The count asks for a clear patch of the exact colour and not for a full card, since text and
    // icons cover part of it. A card of 200 by 200 has 40,000 pixels, so 500 leaves ample room.
    EXPECT_GT(darkPixels, 500);
    QStringList titles;
    for (const auto& each : window_->MailCardGrid()->Cells)
        titles << each->Caption;
    EXPECT_TRUE(titles.contains(QStringLiteral("Plain hello")));
    EXPECT_TRUE(cardOf(ids_[0])->Notes.startsWith(QStringLiteral("Hello plain body")));
}

}  // namespace
