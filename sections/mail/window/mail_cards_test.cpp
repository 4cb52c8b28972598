// The mail list's cards as tables of cases: the excerpt of a stored
// message, when a load reads excerpts (below 1,000 rows, not at 1,000), the
// card a row gives (title, body, lines, icon, colours, a coloured row
// darkened by 32), the flag corner and the selection both ways.
#include "sections/mail/window/mail_cards.h"
#include "sections/mail/window/mail_rows.h"

#include "foundation/controls/palette.h"

#include <gtest/gtest.h>

using namespace mail;

TEST(MailCards, ExcerptIsTheMessagesOwnTextCutAt250)
{
    const QByteArray head = "MIME-Version: 1.0\r\nSubject: s\r\n";
    // Each case settles one choice. Without a body the excerpt is empty; plain text is trimmed but
    // keeps its markup and entities, while HTML is reduced to text. In the alternative message the
    // plain part wins although the HTML part comes first, and in the mixed one the attachment is
    // passed over although it is plain text and comes first. The last two need the part's charset
    // and transfer encoding applied.
    const struct {
        QByteArray Stored;
        QString Excerpt;
    } cases[] = {
        {"Subject: x", {}},
        {"Subject: only headers\r\nTo: a@b.c\r\n", {}},
        {head + "Content-Type: text/plain\r\n\r\n  Hello <b>plain</b> &amp; more  \r\n",
         QStringLiteral("Hello <b>plain</b> &amp; more")},
        {head + "Content-Type: text/html\r\n\r\n<p>Hello <b>bold</b> &amp; plain</p>\r\n",
         QStringLiteral("Hello bold & plain")},
        {head + "Content-Type: multipart/alternative; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: text/html\r\n\r\n"
                "<p>Html side</p>\r\n--b\r\nContent-Type: text/plain\r\n\r\nPlain side\r\n--b--\r\n",
         QStringLiteral("Plain side")},
        {head + "Content-Type: multipart/mixed; boundary=\"m\"\r\n\r\n--m\r\nContent-Type: text/plain\r\n"
                "Content-Disposition: attachment; filename=a.txt\r\n\r\nNot this\r\n--m\r\n"
                "Content-Type: text/plain; charset=koi8-r\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
             QByteArray::fromHex("f0d2c9d7c5d4") + "\r\n--m--\r\n",
         QString::fromUtf8("Привет")},
        {head + "Content-Type: text/plain; charset=utf-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
             QString::fromUtf8("Zoë Ångström").toUtf8().toBase64() + "\r\n",
         QString::fromUtf8("Zoë Ångström")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(MailExcerpt(c.Stored), c.Excerpt) << c.Stored.constData();
    // The extra line break ends the headers, and 604 characters of body follow. The result has to
    // be exactly kExcerptLength of the leading x, with no ellipsis added and nothing of the tail.
    const QByteArray longBody = head + "\r\n" + QByteArray(600, 'x') + "tail";
    EXPECT_EQ(MailExcerpt(longBody), QString(kExcerptLength, QLatin1Char('x')));
}

TEST(MailCards, ExcerptsAreReadBelowAThousandRowsOutsideTheTopFolder)
{
    // The limit is exclusive: 999 rows still get excerpts and 1000 don't. Five rows are few
    // enough, yet Show being off or folder type 1300 refuses them, while type 1901 accepts them.
    const struct {
        bool Show;
        int FolderType, Rows;
        bool Wanted;
    } cases[] = {{true, 1310, 0, true},   {true, 1310, 999, true}, {true, 1310, 1000, false},
                 {false, 1310, 5, false}, {true, 1300, 5, false},  {true, 1901, 5, true}};
    for (const auto& c : cases)
        EXPECT_EQ(MailExcerptsWanted(c.Show, c.FolderType, c.Rows), c.Wanted) << c.FolderType << " " << c.Rows;
}

TEST(MailCards, CardTakesTheRowsTitleLinesIconAndColours)
{
    TcgGridModel grid;
    TMailNodeData row;
    row.Id = 42;
    row.Subject = QStringLiteral("Fish &amp; chips");
    row.RawFrom = QStringLiteral("ann@example.org");
    row.RawTo = QStringLiteral("me@example.org");
    row.SentDate = 46000.5;
    row.Excerpt = QStringLiteral("The start of it");
    row.FlagId = 3;
    TMailCardOptions options;
    options.ShowPartOfMessage = true;
    options.FlagImage = 7;
    options.Width = 240;
    // The pointer is used again after more cells are added to the grid, so a cell has to keep its
    // address as the grid grows.
    TcgCellObject* card = grid.AddCell(-1, -1);
    FillMailCard(*card, row, options);
    // The title is the subject as the list shows it, never read as HTML.
    EXPECT_EQ(card->Caption, QStringLiteral("Fish &amp; chips"));
    row.Subject = QStringLiteral("<b>x</b> & y");
    TcgCellObject* marked = grid.AddCell(-1, -1);
    FillMailCard(*marked, row, options);
    EXPECT_EQ(marked->Caption, QStringLiteral("<b>x</b> & y"));
    // Ties the card to the list's own subject column, so that a change to one of them alone fails
    // here.
    EXPECT_EQ(marked->Caption, MailColumnText(row, mcSubject, {}).trimmed());
    EXPECT_EQ(card->Notes, QStringLiteral("The start of it"));
    EXPECT_EQ(card->Height, kMailCardHeight);
    EXPECT_EQ(card->Width, 240);
    EXPECT_EQ(MailCardId(*card), 42);
    EXPECT_EQ(card->HeaderImageIndex, 248);  // unread
    // The flag picture comes from the options: the row's FlagId is 3, but the card shows the 7
    // given as FlagImage.
    EXPECT_EQ(card->HeaderImageIndex2, 7);
    ASSERT_EQ(card->Lines.size(), 3u);
    EXPECT_EQ(card->FindCellData(0)->Name, QStringLiteral("Date"));
    // Only checked for being filled, so the test doesn't depend on the date format.
    EXPECT_FALSE(card->FindCellData(0)->Text.isEmpty());
    EXPECT_EQ(card->FindCellData(1)->Text, row.RawFrom);
    EXPECT_EQ(card->FindCellData(1)->ImageIndex, 182);
    EXPECT_EQ(card->FindCellData(2)->Text, row.RawTo);
    // The row has no colour of its own yet, so the card takes the theme's colours.
    EXPECT_EQ(card->BodyColor, TcgGridModel::PaletteColor(ThemePalette.BtnFace));
    EXPECT_EQ(card->BorderColor, TcgGridModel::PaletteColor(ThemePalette.BtnShadow));

    // A coloured row: its colour darkened by 32 behind and around, the
    // colour itself on the title.
    row.Colour = int(RGBColor(200, 100, 20));
    row.HasRepliedTo = true;
    // Updates the existing card in place, so the new colour and the replied icon must replace what
    // the first fill left there.
    UpdateMailCard(*card, row, options);
    EXPECT_EQ(card->BodyColor, TcgGridModel::PaletteColor(RGBColor(168, 68, 0)));
    EXPECT_EQ(card->BorderColor, card->BodyColor);
    EXPECT_EQ(card->HeaderColor, TcgGridModel::PaletteColor(RGBColor(200, 100, 20)));
    EXPECT_EQ(card->HeaderImageIndex, 250);
    // Without "Show Part of Message" the body stays empty.
    options.ShowPartOfMessage = false;
    // The row still has its excerpt, so an empty body on this new card can only come from the
    // option.
    TcgCellObject* plain = grid.AddCell(-1, -1);
    FillMailCard(*plain, row, options);
    EXPECT_TRUE(plain->Notes.isEmpty());
}

TEST(MailCards, IconsFollowTheMessageKind)
{
    // Type 1 has its own icon, and type 2 has one for read and one for unread. For type 0 a reply
    // outranks the read state: replied and unread gives 250, not 248.
    const struct {
        int MailType;
        bool Replied, Read;
        int Icon;
    } cases[] = {{1, false, false, 247}, {2, false, true, 60}, {2, false, false, 81}, {3, false, true, 249},
                 {0, true, false, 250},  {0, false, true, 249}, {0, false, false, 248}};
    for (const auto& c : cases) {
        TMailNodeData row;
        row.MailType = c.MailType;
        row.HasRepliedTo = c.Replied;
        // All bits are set for read and none for unread, so the result doesn't hang on which bit
        // is looked at.
        row.ReadMarks = c.Read ? 0xFFFFFFFFu : 0;
        EXPECT_EQ(MailCardIcon(row, 0), c.Icon) << c.MailType << c.Replied << c.Read;
    }
}

TEST(MailCards, FlagCornerAndSelectionBothWays)
{
    TcgGridModel grid;
    for (int id : {5, 6, 7, 8}) {
        TcgCellObject* card = grid.AddCell(-1, -1);
        card->Tag = id;
        card->Left = 100 * id;
        card->Top = 20;
    }
    const TcgCellObject& first = *grid.Cells[0];
    // The card lies at 500, 20 and the corner is 16 by 16 from there, in grid coordinates: offsets
    // 0 and 15 are inside, 16 and -1 outside.
    EXPECT_TRUE(InMailCardFlagCorner(first, first.Left, first.Top));
    EXPECT_TRUE(InMailCardFlagCorner(first, first.Left + 15, first.Top + 15));
    EXPECT_FALSE(InMailCardFlagCorner(first, first.Left + 16, first.Top + 2));
    EXPECT_FALSE(InMailCardFlagCorner(first, first.Left - 1, first.Top + 2));

    // The id 99 has no card and is skipped without counting. Card 6 is returned although 8 was
    // named first, and the ids read back come in grid order, 6 before 8.
    TcgCellObject* focused = SelectCardsOf(grid, {8, 6, 99});
    ASSERT_NE(focused, nullptr);
    EXPECT_EQ(MailCardId(*focused), 6);
    EXPECT_EQ(grid.SelectedCount, 2);
    EXPECT_EQ(SelectedCardIds(grid), (std::vector<int>{6, 8}));
    // An empty list clears the earlier selection and gives no card to focus.
    EXPECT_EQ(SelectCardsOf(grid, {}), nullptr);
    EXPECT_TRUE(SelectedCardIds(grid).empty());
}
