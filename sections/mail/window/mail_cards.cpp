// The mail list's cards (see mail_cards.h).
#include "sections/mail/window/mail_cards.h"

#include "foundation/controls/palette.h"
#include "base/datetime/datetime_format.h"
#include "foundation/utils/web_texts.h"
#include "platform/mime/mime_message.h"

#include <unordered_set>

namespace mail {

namespace {

// Index into the card's line pictures, shared by From and To; the Date line passes -1 instead.
constexpr int kAddressLineImage = 182;

// Looks the line up by key first, so filling a card twice rewrites its lines instead of doubling
// them. The pictures come from Card.LineImages, which must therefore be set before the call.
void setLine(TcgCellObject& Card, int Key, const QString& Name, const QString& Text, TColor32 Color, int Image)
{
    TcgCellData* line = Card.FindCellData(Key);
    if (!line)
        line = Card.AddCellData(Key);
    line->Name = Name;
    line->Text = Text;
    line->Kind = 0;
    line->TextColor = Color;
    line->ImageIndex = Image;
    line->Images = Card.LineImages;
}

void colourCard(TcgCellObject& Card, const TMailNodeData& Row)
{
    // Zero, negative and clNone colours fall through to the theme's colours. Otherwise the header
    // keeps the row's colour and the body and border take the darker shade: 255, 200, 120 gives
    // 223, 168, 88.
    if (Row.Colour != 0 && TColor(Row.Colour) != clNone && Row.Colour > 0) {
        const TColor32 dark = TcgGridModel::PaletteColor(ShiftColor(TColor(Row.Colour), -32));
        Card.BodyColor = dark;
        Card.BorderColor = dark;
        Card.HeaderColor = TcgGridModel::PaletteColor(TColor(Row.Colour));
        return;
    }
    Card.BodyColor = TcgGridModel::PaletteColor(ThemePalette.BtnFace);
    Card.BorderColor = TcgGridModel::PaletteColor(ThemePalette.BtnShadow);
    Card.HeaderColor = TcgGridModel::PaletteColor(ThemePalette.Window);
}

}  // namespace

QString MailExcerpt(const QByteArray& Stored)
{
    // Besides refusing bodies without a header end, this check guarantees that the fallback below
    // finds the empty line, so its + 4 skips exactly those four characters.
    if (Stored.size() <= 10 || Stored.indexOf("\r\n\r\n") < 0)
        return {};
    // The message's own text: its first plain part, else its first HTML
    // part as the text it shows, read in the part's charset.
    QString text;
    try {
        const MimeMessage message = MimeMessage::parse(Stored, MimeMode::Decoded);
        // Both pointers lead into the parsed message, so the text is taken inside the try block
        // while the message still exists. A plain part wins even when it comes after the HTML one.
        const MimePart* html = nullptr;
        const MimePart* plain = nullptr;
        for (const MimePart& part : message.parts()) {
            if (part.kind != MimePartKind::Text || part.disposition == QLatin1String("attachment"))
                continue;
            if (!plain && part.contentType == QLatin1String("text/plain"))
                plain = &part;
            else if (!html && part.contentType == QLatin1String("text/html"))
                html = &part;
        }
        if (plain)
            text = plain->text();
        else if (html)
            text = HtmlToPlainTextLines(html->text());
    } catch (const MimeError&) {
        // Past the parser's limits: the text after the headers as it stands.
        text = HtmlToPlainTextLines(QString::fromUtf8(Stored.mid(Stored.indexOf("\r\n\r\n") + 4)));
    }
    // The second trim removes blanks the cut leaves at the end: if the 250th character is a space,
    // 249 or fewer remain.
    return text.trimmed().left(kExcerptLength).trimmed();
}

bool MailExcerptsWanted(bool ShowPartOfMessage, int FolderType, int RowCount)
{
    // The limit holds for the load as a whole: 999 rows all get excerpts, 1,000 rows get none.
    return ShowPartOfMessage && FolderType != kMailTopFolder && RowCount < kExcerptRowLimit;
}

// The order of the tests sets the precedence. Type 1 shows one icon whether read or not, type 2
// has a pair of its own, and a reply hides the read state: an unread message already replied to
// gives 250, not 248.
int MailCardIcon(const TMailNodeData& Row, int Group)
{
    const bool read = MailRowRead(Row, Group);
    if (Row.MailType == 1)
        return 247;
    if (Row.MailType == 2)
        return read ? 60 : 81;
    if (Row.HasRepliedTo)
        return 250;
    return read ? 249 : 248;
}

// Leaves caption, excerpt and address lines alone, so a change to those needs FillMailCard.
void UpdateMailCard(TcgCellObject& Card, const TMailNodeData& Row, const TMailCardOptions& Options)
{
    Card.HeaderImages = Options.SmallImages;
    Card.HeaderImageIndex = MailCardIcon(Row, Options.Group);
    Card.HeaderImages2 = Options.FlagImages;
    Card.HeaderImageIndex2 = Row.FlagId > 0 ? Options.FlagImage : -1;
    colourCard(Card, Row);
}

void FillMailCard(TcgCellObject& Card, const TMailNodeData& Row, const TMailCardOptions& Options)
{
    Card.ID = QString::number(Row.Id);
    // MailCardId reads the id back from here, and the selection code relies on it.
    Card.Tag = Row.Id;
    Card.Height = kMailCardHeight;
    Card.Width = Options.Width;
    // The subject as the list shows it: a subject is plain text, so "<b>"
    // or "&amp;" in it are what the sender wrote.
    Card.Caption = Row.Subject;
    Card.Notes = Options.ShowPartOfMessage ? Row.Excerpt : QString();
    if (Options.ShowPartOfMessage)
        Card.TextFont.Color = ThemePalette.DkShadow3D;
    // Must come before the setLine calls, which copy this list into each line.
    Card.LineImages = Options.SmallImages;
    // A date value of 1 or less counts as none; the Date line is still made, with empty text.
    const QString date =
        Row.SentDate > 1 ? QString::fromStdString(FormatDateTime("dddddd tt", Row.SentDate)) : QString();
    setLine(Card, 0, QStringLiteral("Date"), date, TcgGridModel::PaletteColor(ThemePalette.WindowText), -1);
    const TColor32 link = TcgGridModel::PaletteColor(ThemePalette.Hyperlink);
    setLine(Card, 1, QStringLiteral("From"), Row.RawFrom, link, kAddressLineImage);
    setLine(Card, 2, QStringLiteral("To"), Row.RawTo, link, kAddressLineImage);
    UpdateMailCard(Card, Row, Options);
}

int MailCardId(const TcgCellObject& Card) { return Card.Tag > 0 ? Card.Tag : 0; }

bool InMailCardFlagCorner(const TcgCellObject& Card, int X, int Y)
{
    // Left and top edges belong to the corner, right and bottom do not: for a card at Left 10, X
    // from 10 to 25 is inside and 26 is outside.
    return X >= Card.Left && Y >= Card.Top && X < Card.Left + kCardFlagCorner && Y < Card.Top + kCardFlagCorner;
}

std::vector<int> SelectedCardIds(const TcgGridModel& Grid)
{
    std::vector<int> ids;
    for (const auto& card : Grid.Cells)
        if (card->Selected && MailCardId(*card) > 0)
            ids.push_back(MailCardId(*card));
    return ids;
}

// Cards not in Ids are deselected, and ids without a card are ignored. The focus is left to the
// caller, which gets the first match for that purpose.
TcgCellObject* SelectCardsOf(TcgGridModel& Grid, const std::vector<int>& Ids)
{
    const std::unordered_set<int> wanted(Ids.begin(), Ids.end());
    TcgCellObject* first = nullptr;
    for (const auto& card : Grid.Cells) {
        card->Selected = wanted.count(MailCardId(*card)) > 0;
        if (card->Selected && !first)
            first = card.get();
    }
    // The flags were written straight into the cards, so the grid has to count its selection anew.
    Grid.RecountSelection();
    return first;
}

}  // namespace mail
