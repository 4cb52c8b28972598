// The contacts window's flag markers and card colours: applying and clearing
// a marker, a new marker made in the menu (its Position, the flag cache, the
// contacts flagged), the menu without the right to add markers, the flag
// column's click, the balloon (one per entry, hidden off the column), the
// card colours at once and after a reload, the colour dialog's start colour,
// and a failing post that changes nothing.
#include "sections/contacts/window/contacts_form_test_support.h"

#include "app/users/permissions.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/balloon.h"
#include "foundation/dialogs/dyna_mess.h"
#include "platform/cardgrid/contact_grid.h"
#include "sections/contacts/window/contact_columns.h"
#include "sections/contacts/window/contact_marks.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QToolButton>
#include <QTreeView>
#include <QWidgetAction>

namespace {

// Fixture for the marker and colour tests: one "Friends" folder with Ann, Ben, Cleo and Dan, and
// three markers. flags_ and ids_ keep creation order, so flags_[1] is "Marker 2" and ids_[0] is
// Ann. The tests act through the window, then compare the model entry, its card and the stored
// row, which have to agree.
class ContactsMarks : public ContactsWindowTest {
protected:
    void SetUp() override
    {
        ContactsWindowTest::SetUp();
        top_ = topFolder();
        friends_ = folder(top_, "Friends", 1);
        for (int n = 0; n < 3; ++n)
            flags_.push_back(flagMarker(QStringLiteral("Marker %1").arg(n + 1), n, qRgb(40 + 60 * n, 90, 200)));
        // Runs after the markers are made, because the tests look up a marker's image and name by
        // its id through the module.
        module_->FillFlagCache();
        for (const char* name : {"Ann", "Ben", "Cleo", "Dan"})
            ids_.push_back(contact(friends_, QString::fromLatin1(name)));
    }
    void openList()
    {
        open();
        window_->ShowCardView(false);
        show(friends_);
        ASSERT_EQ(model().Count(), 4);
    }
    // Selects whole rows, from column 0 to the last, in a single step. Each id has to be in the
    // open list, and with Focus the list of ids must not be empty, since its first one becomes the
    // current entry.
    void selectIds(const std::vector<int>& Ids, bool Focus = true)
    {
        QItemSelection selection;
        for (int id : Ids) {
            const int row = model().RowOfId(id);
            selection.select(model().index(row, 0), model().index(row, kContactColumnCount - 1));
        }
        QItemSelectionModel* list = window_->vstContactsList->selectionModel();
        // NoUpdate moves the focus without touching the selection, which ClearAndSelect then
        // replaces as a whole.
        if (Focus)
            list->setCurrentIndex(model().index(model().RowOfId(Ids.front()), 0), QItemSelectionModel::NoUpdate);
        else
            list->clearCurrentIndex();
        list->select(selection, QItemSelectionModel::ClearAndSelect);
        QApplication::processEvents();
    }
    // Finds the row again on each call, so a test can keep using an id after the list has been
    // reloaded. The id must be listed, as the result is dereferenced unchecked.
    TContactNodeData& entry(int Id) { return *model().EntryAt(model().RowOfId(Id)); }
    // Reads the column with a fresh query rather than from the model, so a change that reached the
    // entry but not the table shows up as a difference.
    int stored(int Id, const char* Column)
    {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(std::string("SELECT ") + Column + " FROM Contacts WHERE id = " + std::to_string(Id));
        query.Open();
        return query.GetAsInteger(Column);
    }
    // Runs the popup handler without showing the menu, then flattens its actions into texts.
    // Separators become "-" and the item that hosts a widget becomes "[edit]", so one list
    // comparison covers both order and kind.
    QStringList menuTexts()
    {
        window_->TBXSubmenuItem31Popup();
        QStringList texts;
        for (QAction* action : window_->pmFlagMarkers->actions())
            texts << (action->isSeparator() ? QStringLiteral("-")
                                            : qobject_cast<QWidgetAction*>(action) ? QStringLiteral("[edit]")
                                                                                   : action->text());
        return texts;
    }

    int top_ = 0, friends_ = 0;
    std::vector<int> flags_, ids_;
};

TEST_F(ContactsMarks, ApplyingAndClearingAFlag)
{
    openList();
    // Ann and Cleo are selected with Ben left out between them; his stored flag is checked later
    // to show that the marker goes to the selected entries alone.
    selectIds({ids_[0], ids_[2]});
    window_->FlagMarkerClick(flags_[1]);
    const int image = module_->GetFlagImageIndex(flags_[1]);
    // A positive index keeps the comparisons below meaningful: a card without a flag has -1, so a
    // failed lookup could otherwise match it.
    ASSERT_GT(image, 0);
    EXPECT_EQ(window_->FlagMarkerTag, flags_[1]);
    EXPECT_EQ(window_->TBXSubmenuItem31->property("ImageIndex").toInt(), image);
    for (int id : {ids_[0], ids_[2]}) {
        EXPECT_EQ(stored(id, "flag1"), flags_[1]);
        EXPECT_EQ(entry(id).FlagImageIndex, image);
        EXPECT_EQ(entry(id).Card->HeaderImageIndex, image);
        EXPECT_EQ(ContactCellText(entry(id), ccFlag, model().FlagName), QStringLiteral("Marker 2"));
    }
    EXPECT_EQ(stored(ids_[1], "flag1"), 0);

    // Clearing (tag 0) leaves the button's tag and picture.
    window_->FlagMarkerClick(0);
    EXPECT_EQ(window_->FlagMarkerTag, flags_[1]);
    EXPECT_EQ(window_->TBXSubmenuItem31->property("ImageIndex").toInt(), image);
    for (int id : {ids_[0], ids_[2]}) {
        EXPECT_EQ(stored(id, "flag1"), 0);
        EXPECT_EQ(entry(id).FlagImageIndex, -1);
        EXPECT_TRUE(entry(id).FlagName.isEmpty());
        EXPECT_EQ(entry(id).Card->HeaderImageIndex, -1);
    }
}

TEST_F(ContactsMarks, TheMenuAndANewMarkerMadeInIt)
{
    openList();
    // The markers begin at index 5 of this list, which is the place read again once the new marker
    // exists.
    EXPECT_EQ(menuTexts(), (QStringList{QStringLiteral("Edit Flag Markers"), "-", "Clear Item's Flag Markers",
                                        "[edit]", "-", "Marker 1", "Marker 2", "Marker 3", "-", "Cancel"}));
    selectIds({ids_[1], ids_[3]});
    // One call both stores the marker and applies it to the selected Ben and Dan, so no separate
    // FlagMarkerClick follows.
    ASSERT_TRUE(window_->CreateFlagMarker(QStringLiteral("Tea & Cake")));
    TVelmDBQuery query(module_->Zentv.get());
    query.GetSQL()->SetText("SELECT * FROM FlagMarkers WHERE Name = 'Tea & Cake'");
    query.Open();
    ASSERT_FALSE(query.GetEof());
    const int made = query.GetAsInteger("id");
    EXPECT_EQ(query.GetAsInteger("Position"), -3);
    EXPECT_EQ(query.GetAsInteger("ShowOnHomePage"), 0);
    EXPECT_EQ(query.GetAsInteger("ImageIndex"), 1);
    query.Close();
    EXPECT_EQ(module_->PendingFlagId, made);
    EXPECT_EQ(window_->FlagMarkerTag, made);
    for (int id : {ids_[1], ids_[3]}) {
        EXPECT_EQ(stored(id, "flag1"), made);
        EXPECT_EQ(entry(id).Flag1, made);
    }
    QString cached;
    module_->GetFlagName(made, false, cached);
    // The cached name keeps its single "&". The menu text needs it doubled because Qt takes a
    // single "&" in an action's text as the mnemonic mark.
    EXPECT_EQ(cached, QStringLiteral("Tea & Cake"));
    // The new marker stands first (Position -3), its "&" doubled; a blank name makes nothing.
    EXPECT_EQ(menuTexts().value(5), QStringLiteral("Tea && Cake"));
    EXPECT_FALSE(window_->CreateFlagMarker(QStringLiteral("   ")));

    // Without "Add Flag Markers" the menu has no edit item.
    users::RefusePermission(module_->CurrentUser.Permissions, 58);
    // menuTexts runs the popup handler again, so the permission withdrawn a moment ago already
    // counts.
    EXPECT_FALSE(menuTexts().contains(QStringLiteral("[edit]")));
}

TEST_F(ContactsMarks, TheFlagColumnsClickAndBalloon)
{
    openList();
    selectIds({ids_[0]});
    window_->FlagMarkerClick(flags_[0]);
    QMenu* shown = nullptr;
    QPoint at;
    // Stands in for opening the menu and records which menu was asked for and where.
    module_->PopupFlagMenu = [&](QMenu* Menu, const QPoint& Point) {
        shown = Menu;
        at = Point;
    };
    QTreeView* list = window_->vstContactsList;
    const QRect flagCell = list->visualRect(model().index(model().RowOfId(ids_[0]), ccFlag));
    const QRect nameCell = list->visualRect(model().index(model().RowOfId(ids_[0]), ccFileAs));
    // The click merely queues the menu: the pending state is set and the hook has not run until
    // events are processed.
    window_->vstContactsListMouseUp(Qt::LeftButton, flagCell.center());
    EXPECT_TRUE(window_->FlagMenuPending());
    EXPECT_EQ(shown, nullptr);
    QApplication::processEvents();
    EXPECT_FALSE(window_->FlagMenuPending());
    EXPECT_EQ(shown, window_->pmFlagMarkers);
    // visualRect gives viewport coordinates, while the menu is placed in screen coordinates, hence
    // the mapping.
    EXPECT_EQ(at, list->viewport()->mapToGlobal(flagCell.center()));
    // Another column asks for nothing.
    shown = nullptr;
    window_->vstContactsListMouseUp(Qt::LeftButton, nameCell.center());
    QApplication::processEvents();
    EXPECT_EQ(shown, nullptr);

    TBalloon balloon;
    // The balloon is local to this test, so the module's pointer to it has to be withdrawn before
    // the test ends.
    module_->SetBalloon(&balloon);
    window_->vstContactsListMouseMove(Qt::NoButton, flagCell.center());
    EXPECT_TRUE(balloon.isVisible());
    EXPECT_EQ(balloon.TitleLabel->text(), QStringLiteral("Ann"));
    EXPECT_EQ(balloon.TextLabel->text(), QStringLiteral("Flagged as Marker 1"));
    EXPECT_EQ(module_->BalloonItemKey, QString::number(ids_[0]));
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::PointingHandCursor);
    // Moving within the cell shows no second balloon.
    balloon.TitleLabel->clear();
    window_->vstContactsListMouseMove(Qt::NoButton, flagCell.center() + QPoint(2, 1));
    // The title was emptied beforehand as a probe: showing the balloon again would have written
    // "Ann" back into it.
    EXPECT_TRUE(balloon.TitleLabel->text().isEmpty());
    EXPECT_TRUE(balloon.isVisible());
    // Another column hides it.
    window_->vstContactsListMouseMove(Qt::NoButton, nameCell.center());
    EXPECT_FALSE(balloon.isVisible());
    EXPECT_TRUE(module_->BalloonItemKey.isEmpty());
    EXPECT_EQ(list->viewport()->cursor().shape(), Qt::ArrowCursor);
    // An entry without a flag shows none.
    const QRect unflagged = list->visualRect(model().index(model().RowOfId(ids_[1]), ccFlag));
    window_->vstContactsListMouseMove(Qt::NoButton, unflagged.center());
    EXPECT_FALSE(balloon.isVisible());
    module_->SetBalloon(nullptr);

    // The escaped ampersand "&amp;" comes out as the word "and" in the balloon text.
    EXPECT_EQ(ContactFlagBalloonText(QStringLiteral("Tea &amp; Cake")), QStringLiteral("Flagged as Tea and Cake"));
    // With 40 a's, a space and 60 b's, the break falls after the space, which stays at the end of
    // the first line, and the long second word is left whole.
    const QString wrapped = ContactFlagBalloonText(QString(40, QLatin1Char('a')) + QLatin1Char(' ') +
                                                   QString(60, QLatin1Char('b')));
    EXPECT_EQ(wrapped, QStringLiteral("Flagged as ") + QString(40, QLatin1Char('a')) + QStringLiteral(" \r\n") +
                           QString(60, QLatin1Char('b')));
}

TEST_F(ContactsMarks, CardColoursAtOnceAndAfterAReload)
{
    openList();
    std::vector<int32_t> starts;
    int32_t answer = int32_t(RGBColor(0xFF, 0xE0, 0xA0));
    // Color carries the start colour in and the choice out. answer is captured by reference, so
    // later steps change the reply without installing a new hook.
    module_->RunColorDialog = [&](int32_t& Color) {
        starts.push_back(Color);
        Color = answer;
        return true;
    };
    selectIds({ids_[0], ids_[1]});
    // The actions are refreshed after selecting, because a disabled QAction ignores trigger().
    window_->UpdateContactActions();
    ASSERT_TRUE(window_->actChangeColorOfContact->isEnabled());
    window_->actChangeColorOfContact->trigger();
    TcgCellObject* card = entry(ids_[0]).Card;
    EXPECT_EQ(card->BodyColor, TcgGridModel::PaletteColor(TColor(uint32_t(answer))));
    // The header is not given the chosen colour itself but the same colour shifted by -32.
    EXPECT_EQ(card->HeaderColor, TcgGridModel::PaletteColor(ShiftColor(TColor(uint32_t(answer)), -32)));
    EXPECT_EQ(stored(ids_[1], "flag5"), answer);
    // The focused entry's colour is where the dialog starts.
    window_->actChangeColorOfContact->trigger();
    ASSERT_EQ(starts.size(), 2u);
    EXPECT_EQ(starts[1], answer);

    // Cleo is never coloured in this test, so her card supplies the plain colours. They are copied
    // as values, which keeps them usable after the reloads below.
    struct {
        TColor32 BodyColor, HeaderColor, BorderColor;
    } plain{entry(ids_[2]).Card->BodyColor, entry(ids_[2]).Card->HeaderColor, entry(ids_[2]).Card->BorderColor};
    // Both 0 and clNone count as "no colour" and must bring back the plain body, header and
    // border.
    for (int32_t none : {int32_t(0), int32_t(clNone)}) {
        SCOPED_TRACE(none);
        answer = none;
        selectIds({ids_[0], ids_[1]});
        window_->actChangeColorOfContact->trigger();
        // Pass 0 checks the cards as changed in place, and pass 1 checks them after the list has
        // been reloaded.
        for (int pass = 0; pass < 2; ++pass) {
            for (int id : {ids_[0], ids_[1]}) {
                EXPECT_EQ(entry(id).Card->BodyColor, plain.BodyColor);
                EXPECT_EQ(entry(id).Card->HeaderColor, plain.HeaderColor);
                EXPECT_EQ(entry(id).Card->BorderColor, plain.BorderColor);
            }
            window_->ReloadContactList();
        }
        // Colours the two cards again so that the next "no colour" value has something to clear;
        // without this the clNone round would pass on cards that were already plain.
        answer = int32_t(RGBColor(0x30, 0x60, 0x90));
        selectIds({ids_[0], ids_[1]});
        window_->actChangeColorOfContact->trigger();
    }

    // With no focused entry the dialog starts with the window colour.
    selectIds({ids_[3]}, false);
    // Dan is selected but not focused, which separates the two: the colour change works on the
    // selection, while the start colour comes from the focused entry.
    ASSERT_FALSE(window_->vstContactsList->currentIndex().isValid());
    window_->actChangeColorOfContact->trigger();
    EXPECT_EQ(starts.back(), int32_t(ThemePalette.Window));
}

TEST_F(ContactsMarks, AFailingPostChangesNothing)
{
    openList();
    selectIds({ids_[0]});
    window_->FlagMarkerClick(flags_[0]);
    // The copy holds the entry's own fields, but Card is a pointer to the live card. The card's
    // image and body colour are therefore saved separately, or they would be compared with
    // themselves.
    const TContactNodeData before = entry(ids_[0]);
    const int headerImage = before.Card->HeaderImageIndex;
    const TColor32 body = before.Card->BodyColor;
    std::vector<QString> errors;
    // Answers each message dialog with 1 and keeps its text, so the failures can be counted
    // without a dialog waiting for input.
    TScopedDynaMessPresenter messages([&errors](TteDynaMess& Dialog) {
        errors.push_back(Dialog.MessageLabel->text());
        return 1;
    });
    module_->RunColorDialog = [](int32_t& Color) {
        Color = int32_t(RGBColor(0x10, 0x80, 0x10));
        return true;
    };
    // Returning false makes the named write fail. Only "Post Contacts" is refused; other
    // operations go on as usual.
    module_->Zentv->WriteFailureHook = [](const std::string& Operation) { return Operation != "Post Contacts"; };
    window_->FlagMarkerClick(flags_[2]);
    window_->ChangeColorOfContact();
    // Removed before the closing step, whose write has to succeed.
    module_->Zentv->WriteFailureHook = nullptr;
    // One message for the marker and one for the colour: the second attempt still runs and reports
    // after the first has failed.
    EXPECT_EQ(errors.size(), 2u);
    EXPECT_EQ(entry(ids_[0]).Flag1, flags_[0]);
    EXPECT_EQ(entry(ids_[0]).FlagImageIndex, before.FlagImageIndex);
    EXPECT_EQ(entry(ids_[0]).CardColor, before.CardColor);
    EXPECT_EQ(entry(ids_[0]).Card->HeaderImageIndex, headerImage);
    EXPECT_EQ(entry(ids_[0]).Card->BodyColor, body);
    EXPECT_EQ(stored(ids_[0], "flag1"), flags_[0]);
    EXPECT_EQ(stored(ids_[0], "flag5"), int(0x1FFFFFFF));
    // The shared table object is back to browsing: the next write goes through.
    window_->FlagMarkerClick(flags_[2]);
    EXPECT_EQ(stored(ids_[0], "flag1"), flags_[2]);
    // Still two, so the successful write at the end raised no message of its own.
    EXPECT_EQ(errors.size(), 2u);
}

}  // namespace
