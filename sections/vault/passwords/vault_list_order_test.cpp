// The vault list read where the rows are stored and ordered by the window
// shows the rows, the order and the cards of a full read through the
// engine's ORDER BY Name, id: names equal but for case or accents, duplicate
// names, empty and missing (NULL) names, in a folder and the top folder, and
// after sorting on another column (equal keys keep the name order).
#include "sections/vault/passwords/passwords_form_test_support.h"

#include "data/front/velm_db_query.h"

#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

class VaultListOrder : public VaultWindowTest {};

TEST_F(VaultListOrder, TheListAndCardsFollowTheEnginesNameOrder)
{
    makeKey();
    const int top = topFolder();
    const int bank = folder(top, "Bank", 1);
    const int web = folder(top, "Web", 2);
    const char* names[] = {"adam", "Adam", "ADAM", "Åsa", "asa", "", nullptr, "Zoë", "zoe", "Item", "Item", "7-Eleven"};
    for (int n = 0; n < 48; ++n) {
        const char* name = names[n % 12];
        item(n % 2 ? bank : web, name ? QString::fromUtf8(name) : QString(), (n % 7) * 10, [&, n, name](TVelmDBTable& Row) {
            if (!name)
                Row.SetAsWideString("Name", QString());  // stays NULL
            secret(Row, "UserName", QStringLiteral("user%1").arg(n % 5));
            secret(Row, "Password", QStringLiteral("p%1").arg(n));
            Row.SetAsDateTime("ExpiryDate", n % 3 ? 46000 + n % 4 : 0);
        });
    }
    // A NULL name stays NULL in the table.
    {
        TVelmDBQuery nulls(&db());
        nulls.GetSQL()->SetText("UPDATE Vault SET Name = NULL WHERE Name = ''");
        nulls.ExecSQL();
        TVelmDBQuery empties(&db());
        empties.GetSQL()->SetText("UPDATE Vault SET Name = '' WHERE id IN (SELECT MIN(id) FROM Vault)");
        empties.ExecSQL();
    }
    const auto expected = [&](int Folder) {
        TVelmDBQuery query(&db());
        query.GetSQL()->SetText(Folder ? "SELECT id FROM Vault WHERE (FolderId=:F) ORDER BY Name, id;"
                                       : "SELECT id FROM Vault ORDER BY Name, id;");
        if (Folder)
            query.ParamByName("F").SetAsInteger(Folder);
        query.Open();
        QStringList ids;
        for (query.First(); !query.GetEof(); query.Next())
            ids << QString::number(query.GetAsInteger("id"));
        return ids;
    };
    const auto shownIds = [&] {
        QStringList ids;
        for (int row = 0; row < model().Count(); ++row)
            ids << QString::number(model().EntryAt(row)->Id);
        return ids;
    };
    open();
    for (int folderId : {bank, web, top}) {
        SCOPED_TRACE(folderId);
        show(folderId);
        const QStringList ids = expected(folderId == top ? 0 : folderId);
        ASSERT_EQ(ids.size(), folderId == top ? 48 : 24);
        // The cards in the stored order; the list sorted on its name column
        // from that order.
        QStringList cards;
        for (const auto& card : window_->Grid->Cells)
            cards << QString::number(card->Number);
        EXPECT_EQ(cards, ids);
        std::vector<TVaultNodeData*> listed;
        for (const QString& id : ids)
            listed.push_back(model().EntryAt(model().RowOfId(id.toInt())));
        std::stable_sort(listed.begin(), listed.end(), [](TVaultNodeData* A, TVaultNodeData* B) {
            return CompareVaultColumn(*A, *B, 1, {}) < 0;
        });
        QStringList sorted;
        for (TVaultNodeData* entry : listed)
            sorted << QString::number(entry->Id);
        EXPECT_EQ(shownIds(), sorted);
    }
    // Sorted on the type and on the user name: equal keys keep the order
    // shown before.
    for (int column : {2, 3}) {
        const QStringList before = shownIds();
        window_->HeaderClick(column);
        ASSERT_EQ(model().Count(), 48);
        int ties = 0;
        for (int row = 1; row < model().Count(); ++row) {
            TVaultNodeData& a = *model().EntryAt(row - 1);
            TVaultNodeData& b = *model().EntryAt(row);
            if (CompareVaultColumn(a, b, column, {}) == 0) {
                const int at = int(before.indexOf(QString::number(a.Id)));
                const int bt = int(before.indexOf(QString::number(b.Id)));
                EXPECT_LT(at, bt) << column;
                ++ties;
            }
        }
        EXPECT_GT(ties, 10) << column;
    }
}

}  // namespace
