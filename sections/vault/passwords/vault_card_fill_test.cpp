// The vault's cards get the secrets only a card shows (second password,
// comments, web and mail address) when they come into view: a folder's
// listing deciphers the list's two, the card grid's paint fills the cards it
// shows and no other, and a filled card holds the notes and lines of a card
// made from every secret at once, with and without stars, for every type.
#include "sections/vault/passwords/passwords_form_test_support.h"

#include "platform/cardgrid/cardgrid_model.h"
#include "sections/vault/passwords/vault_entries.h"

#include <vector>

namespace {

class VaultCardFill : public VaultWindowTest {};

TEST_F(VaultCardFill, CardsInViewGetTheirSecretsAsACardReadWhole)
{
    makeKey();
    const int top = topFolder();
    const int types[] = {0, 20, 30, 40, 50, 60, 70, 99};
    constexpr int kItems = 120;
    for (int n = 0; n < kItems; ++n)
        item(top, QStringLiteral("Item %1").arg(n, 3, 10, QLatin1Char('0')), types[n % 8], [&, n](TVelmDBTable& Row) {
            secret(Row, "UserName", QStringLiteral("user%1").arg(n));
            secret(Row, "Password", QStringLiteral("pass%1").arg(n));
            if (n % 3)
                secret(Row, "Password2", QStringLiteral("second%1").arg(n));
            secret(Row, "Comments", QStringLiteral("Comment %1").arg(n));
            secret(Row, "Field04", QStringLiteral("https://example.org/%1").arg(n));
            if (n % 4)
                secret(Row, "Field05", QStringLiteral("u%1@example.org").arg(n));
        });
    // The card made at once from the known plain values.
    const auto expectedCard = [&](const TVaultNodeData& Listed, bool Stars) {
        const int n = Listed.Name.mid(5).toInt();
        TVaultNodeData whole;
        whole.Id = Listed.Id;
        whole.ItemType = types[n % 8];
        whole.UserName = QStringLiteral("user%1").arg(n);
        whole.Password = QStringLiteral("pass%1").arg(n);
        whole.Password2 = n % 3 ? QStringLiteral("second%1").arg(n) : QString();
        whole.Comments = QStringLiteral("Comment %1").arg(n);
        whole.Web = QStringLiteral("https://example.org/%1").arg(n);
        whole.Mail = n % 4 ? QStringLiteral("u%1@example.org").arg(n) : QString();
        QStringList texts{whole.Comments};
        for (const TVaultCardLine& line : VaultCardLines(whole, Stars))
            texts << line.Label + QLatin1Char('=') + line.Text;
        return texts;
    };
    const auto cardTexts = [](const TcgCellObject& Card) {
        QStringList texts{Card.Notes};
        for (const auto& line : Card.Lines)
            texts << line->Name + QLatin1Char('=') + line->Text;
        return texts;
    };
    open();
    for (bool stars : {false, true}) {
        SCOPED_TRACE(stars);
        if (window_->StarsShown() != stars)
            window_->actHidePasswords->trigger();
        show(top);
        ASSERT_EQ(model().Count(), kItems);
        // The window shown has painted the cards in view; a paint of the grid
        // fills those in view only.
        window_->Grid->resize(640, 420);
        window_->Grid->grab();
        int filled = 0;
        for (int row = 0; row < model().Count(); ++row) {
            const TVaultNodeData& entry = *model().EntryAt(row);
            ASSERT_TRUE(entry.Card);
            EXPECT_EQ(entry.CardSecretsRead, entry.Card->Filled);
            // Stars shown: the list's two secrets wait too (a card reads them).
            EXPECT_EQ(entry.ListSecretsRead, !stars || entry.Card->Filled);
            if (entry.ListSecretsRead) {
                EXPECT_EQ(entry.UserName, QStringLiteral("user%1").arg(entry.Name.mid(5).toInt()));
            }
            if (!entry.Card->Filled)
                continue;
            ++filled;
            EXPECT_EQ(cardTexts(*entry.Card), expectedCard(entry, stars)) << entry.Name.toStdString();
        }
        EXPECT_GT(filled, 0);
        EXPECT_LT(filled, kItems) << "cards out of view stay unread";
        // Every card, filled as it would be on showing, equals the whole one.
        for (int row = 0; row < model().Count(); ++row) {
            TVaultNodeData& entry = *model().EntryAt(row);
            window_->Grid->FillCard(*entry.Card);
            EXPECT_TRUE(entry.CardSecretsRead);
            EXPECT_EQ(cardTexts(*entry.Card), expectedCard(entry, stars)) << entry.Name.toStdString();
        }
    }
    // Listed with stars and sorted on the user names: they are read then,
    // every one, and the order is theirs.
    show(top);
    ASSERT_TRUE(window_->StarsShown());
    window_->HeaderClick(3);
    std::vector<QString> users;
    for (int row = 0; row < model().Count(); ++row) {
        const TVaultNodeData& entry = *model().EntryAt(row);
        EXPECT_TRUE(entry.ListSecretsRead);
        EXPECT_EQ(entry.UserName, QStringLiteral("user%1").arg(entry.Name.mid(5).toInt()));
        EXPECT_EQ(entry.Password, QStringLiteral("pass%1").arg(entry.Name.mid(5).toInt()));
        users.push_back(entry.UserName);
    }
    for (size_t at = 1; at < users.size(); ++at)
        EXPECT_LE(CompareVaultText(users[at - 1], users[at]), 0) << at;
    // Stars taken off: the list shows them.
    show(top);
    window_->Model()->SetStars(false);
    EXPECT_EQ(model().index(0, 3).data().toString(), model().EntryAt(0)->UserName);
    EXPECT_FALSE(model().EntryAt(0)->UserName.isEmpty());
}

}  // namespace
