// The mail list's card view without a screen: the excerpt a card shows of
// its message, the rule for when excerpts are read, the filling of one
// card from its row (title, body, icons, the Date, From and To lines and
// the colours, a coloured row's card darkened by 32), the flag corner a
// click opens the Flag menu from, and the selection rules that keep the
// cards and the list in step. The grid itself is platform/cardgrid; the
// window's card commands are in mail_cards_form.cpp.
#pragma once

#include "platform/cardgrid/cardgrid_model.h"
#include "sections/mail/window/mail_rows.h"

#include <QByteArray>
#include <QString>

#include <vector>

class TVelmPngImageList;

namespace mail {

// Excerpts are read for lists shorter than this, at most this many
// characters each.
inline constexpr int kExcerptRowLimit = 1000;
inline constexpr int kExcerptLength = 250;
inline constexpr int kMailCardHeight = 200;
// The corner of a card that opens the Flag menu (its flag picture).
inline constexpr int kCardFlagCorner = 16;

// The text of a stored message a card shows: its first plain text part,
// else its first HTML part as plain text lines (attachments left out, each
// part read in its own charset), the first 250 characters, trimmed; empty
// for 10 bytes or fewer or a message without the empty line that ends its
// headers.
QString MailExcerpt(const QByteArray& Stored);

// Whether a list load reads excerpts: "Show Part of Message" ticked, a
// folder other than the top folder, fewer than kExcerptRowLimit rows.
bool MailExcerptsWanted(bool ShowPartOfMessage, int FolderType, int RowCount);

// What a card takes beside its row.
struct TMailCardOptions {
    TVelmPngImageList* SmallImages = nullptr;  // the icon and the From/To lines' picture
    TVelmPngImageList* FlagImages = nullptr;
    int FlagImage = -1;  // the row's flag picture in FlagImages, -1 none
    int Group = 0;       // the signed-in user's mail group (read marks)
    bool ShowPartOfMessage = false;
    int Width = 100;
};

// The card's icon: the subject column's state image without the support
// feed's pictures.
int MailCardIcon(const TMailNodeData& Row, int Group);

// Fills a new card from Row: id, height, title, body, icon, the three
// lines (keys 0 Date, 1 From, 2 To) and the colours.
void FillMailCard(TcgCellObject& Card, const TMailNodeData& Row, const TMailCardOptions& Options);
// After the row changed: the flag picture, the icon and the colours again.
void UpdateMailCard(TcgCellObject& Card, const TMailNodeData& Row, const TMailCardOptions& Options);

// The message id a card stands for (0 when it holds none).
int MailCardId(const TcgCellObject& Card);

// Whether the content point (X, Y) lies in the card's flag corner.
bool InMailCardFlagCorner(const TcgCellObject& Card, int X, int Y);

// The ids of the selected cards, in card order.
std::vector<int> SelectedCardIds(const TcgGridModel& Grid);
// Selects exactly the cards of Ids; the first selected card (in card
// order), or nullptr when none.
TcgCellObject* SelectCardsOf(TcgGridModel& Grid, const std::vector<int>& Ids);

}  // namespace mail
