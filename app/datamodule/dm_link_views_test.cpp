// The read-only rich-text views' link handlers and the mind-map block
// locator, with a real view and a real canvas.
#include "app/datamodule/dm_test_support.h"

#include "platform/canvas/mindscape.h"
#include "platform/richtext/view/rich_layout.h"
#include "platform/richtext/view/rich_view.h"

#include <QBuffer>
#include <QImage>

namespace {

// Drives the link handlers through a real RichView: each test builds a document or canvas, calls
// the module and compares the outcome. The fixture redirects LaunchLinkOutlet into the launched
// list, so a followed link can be checked without starting a program. hitOf turns an item index
// into the hit that a pointer over that item would give, which needs a shown and formatted view.
// The second test needs no view; it selects mind-map blocks by RecordId and reads the selection
// back from the canvas.
class TdmLinkViews : public TdmTestBase {
protected:
    void SetUp() override
    {
        TdmTestBase::SetUp();
        module->LaunchLinkOutlet = [this](const QString& Link) { launched << Link; };
    }
    int linkStyle()
    {
        // Copies style 0 so that the link differs from plain text by the hyperlink flag alone; the
        // returned index is what addText takes.
        TextStyle link = view.document().style.textStyles[0];
        link.hyperlink = true;
        return view.document().style.addTextStyle(link);
    }
    ItemHit hitOf(int Index)
    {
        view.resize(400, 300);
        view.show();
        // The boxes read below come out of this layout pass, so it has to follow the last change
        // to the document.
        view.format();
        for (const OrderedBox& ordered : view.layout().orderedBoxes()) {
            const LayoutBox& box = ordered.flow->boxes()[ordered.box];
            // An index is unique just within one item list. Comparing the list's address skips
            // boxes of other flows that happen to hold the same index.
            if (&ordered.flow->items() == &view.document().items && box.item == Index)
                return view.itemAt(box.rect.translated(ordered.origin - QPoint(view.horizontalPosition(), view.scrollY()))
                                       .center());
        }
        // Records the failure without ending the test; the empty hit returned next makes the
        // handlers do nothing.
        ADD_FAILURE() << "no box for item " << Index;
        return {};
    }
    RichView view;
    QStringList launched;
};

TEST_F(TdmLinkViews, AClickFollowsTheTagOrTheLinksOwnTextAndTheHintSaysWhatItDoes)
{
    RichItems& items = view.document().items;
    const int link = linkStyle();
    items.addParagraph(QStringLiteral("See "), 0);
    const int tagged = items.addText(QStringLiteral("the site"), link);
    items[tagged].tag = QStringLiteral("https://site.example/");
    items.addText(QStringLiteral(" or "), 0);
    // Without a tag the handler falls back to the item's own text, so this address is both what is
    // shown and what is followed.
    const int bare = items.addText(QStringLiteral("www.bare.example"), link);
    items.addText(QStringLiteral(" or "), 0);
    const int database = items.addText(QStringLiteral("office"), link);
    items[database].tag = QStringLiteral("ztsys://opendb=/data/office.zt3");
    items.addText(QStringLiteral(" "), 0);
    const int command = items.addText(QStringLiteral("settings"), link);
    items[command].tag = QStringLiteral("ztsys://Settings");
    QImage image(30, 20, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    RichItem hot = RichItem::makeHotPicture(Picture{QStringLiteral("png"), png});
    hot.tag = QStringLiteral("https://picture.example/");
    hot.extraText[2] = QStringLiteral("Logo");
    // The markers at both ends must vanish from the hint, which leaves " of the firm" with its
    // leading space.
    hot.extraText[3] = QStringLiteral("|~ of the firm~|");
    const int picture = items.append(hot, false);

    module->rveHomeJump(&view, hitOf(tagged));
    module->rveHomeJump(&view, hitOf(bare));
    // An empty hit must be ignored, so three jumps leave two entries in launched.
    module->rveHomeJump(&view, {});
    EXPECT_EQ(launched, QStringList({"https://site.example/", "www.bare.example"}));

    const struct {
        int item;
        QString hint;
        QString expected;
    } cases[] = {
        {tagged, "", "Left Click to launch \r\nhttps://site.example/|Left Click to launch: https://site.example/"},
        {bare, "Web", "Web Left Click to launch \r\nwww.bare.example|Left Click to launch: www.bare.example"},
        {database, "", "Left Click to open the database:\r\n/data/office.zt3"},
        {command, "Settings", "Settings "},
        {picture, "",
         "Left Click to launch \r\nhttps://picture.example/|Left Click to launch: https://picture.example/ Logo of "
         "the firm (Width: 30  Height: 20  Type: pngimage)"},
    };
    // The command row shows the separator at work: "Settings" gains a space and nothing more. The
    // picture row has the link part first, then the title, the description and the size, where 30
    // by 20 is the size of the image itself.
    for (const auto& c : cases)
        EXPECT_EQ(module->rveHomeItemHint(&view, hitOf(c.item), c.hint), c.expected) << c.item;
}

TEST_F(TdmLinkViews, ABlockIsFoundByItsDatabaseIdAndBecomesTheOnlySelectedCell)
{
    TMindscape canvas;
    canvas.resize(300, 200);
    TmmObjectBase* first = canvas.AddNoteBlock(10, 10);
    // Placed outside the 300 by 200 canvas, so selecting it also takes the path that scrolls a
    // cell into view.
    TmmObjectBase* second = canvas.AddNoteBlock(600, 700);
    first->RecordId = 11;
    second->RecordId = 12;
    // Another cell is selected beforehand, so the test shows that the old selection is dropped and
    // not added to.
    canvas.SetCellSelected(first, true);
    EXPECT_TRUE(module->SelectMindscapeBlock(&canvas, 12));
    EXPECT_FALSE(first->Selected);
    EXPECT_TRUE(second->Selected);
    EXPECT_EQ(canvas.FocusedCell, second);
    EXPECT_EQ(canvas.SelectedCount, 1);
    // An unknown id still clears the selection, hence the count of 0 that follows.
    EXPECT_FALSE(module->SelectMindscapeBlock(&canvas, 99));
    EXPECT_EQ(canvas.SelectedCount, 0);
    EXPECT_FALSE(module->SelectMindscapeBlock(nullptr, 12));
}

} // namespace
