// The contacts window's pictures with 30 sample contacts in three folders:
// the cards with their pictures, flags and colours, and the list; each
// checked for what it shows.
#include "sections/contacts/window/contacts_form_test_support.h"

#include "platform/cardgrid/contact_grid.h"
#include "sections/contacts/window/contact_columns.h"

#include <QDir>
#include <QTreeView>

namespace {

// Shows one set of sample contacts twice, first as cards and then as the list, and saves a PNG of
// each view. The clock is fixed before the contacts are made, and the folder is shown before
// anything is counted. The cells are checked before the picture is taken, so a failed count points
// at the cards' data and a failed pixel at their painting.
TEST_F(ContactsWindowTest, ScreenshotsOfTheCardsAndTheList)
{
    SetTestClock(EncodeDate(2026, 3, 14) + 0.5);
    sampleContacts();
    TContactsForm* window = open();
    window->resize(1200, 760);
    show(topFolder());
    ASSERT_EQ(model().Count(), 30);
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);

    window->ShowCardView(true);
    // Pending layout and paint work is done here, before the cells and their positions are read.
    QApplication::processEvents();
    TvelmContactGrid* grid = window->ContactGrid;
    ASSERT_TRUE(grid->isVisible());
    int pictures = 0, coloured = 0, flagged = 0;
    for (const auto& card : grid->Cells) {
        // A true condition adds 1 and a false one 0, so each sum is the number of cards that meet
        // it.
        pictures += card->ShowPicture && !card->Picture.isNull();
        coloured += card->BodyColor != TcgGridModel::PaletteColor(ThemePalette.Window);
        flagged += card->HeaderImageIndex > 0;
    }
    EXPECT_EQ(pictures, 24);
    EXPECT_EQ(coloured, 15);
    EXPECT_EQ(flagged, 20);
    const QImage cards = window->grab().toImage();
    ASSERT_TRUE(cards.save(folder + "/contacts-window-cards.png"));
    // The first card shows where the grid says, in its own colour.
    const TcgCellObject* first = model().EntryAt(0)->Card;
    EXPECT_GE(first->Height, 90);
    const QImage gridShot = grid->grab().toImage();
    // The sample point lies 8 pixels in from the card's right edge and 6 above its bottom. Card
    // positions count from the grid's corner, hence the grab of the grid alone.
    const QColor body = gridShot.pixelColor(first->Left + first->Width - 8, first->Top + first->Height - 6);
    // The mask drops the alpha byte, so just red, green and blue are compared.
    EXPECT_EQ(body.rgb() & 0xFFFFFF, QColor::fromRgba(first->BodyColor).rgb() & 0xFFFFFF);

    window->ShowCardView(false);
    QApplication::processEvents();
    ASSERT_TRUE(window->vstContactsList->isVisible());
    const QImage list = window->grab().toImage();
    ASSERT_TRUE(list.save(folder + "/contacts-window-list.png"));
    const QModelIndex firstName = model().index(0, ccFileAs);
    EXPECT_EQ(firstName.data().toString(), QStringLiteral("Moreau, Ada"));
    EXPECT_TRUE(window->vstContactsList->visualRect(firstName).isValid());
}

}  // namespace
