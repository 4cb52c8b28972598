// The contacts list read where the rows are stored and put in order by the
// window shows the rows, the order and the cards of a read through the
// engine's ORDER BY FileAs: names equal but for case or accents, duplicate
// names, empty and missing (NULL) names, in one folder, several and the top
// folder, with and without a letter tab.
#include "sections/contacts/window/contacts_form_test_support.h"

#include "data/front/velm_db_query.h"

#include <QStringList>

#include <vector>

namespace {

class ContactsListOrder : public ContactsWindowTest {};

TEST_F(ContactsListOrder, TheListAndCardsFollowTheEnginesFileAsOrder)
{
    const int top = topFolder();
    const int home = folder(top, "Home", 1);
    const int work = folder(top, "Work", 2);
    const char* names[] = {"adam", "Adam", "ADAM", "Åsa", "asa", "", nullptr, "Zoë", "zoe", "Smith, Ann", "Smith, Ann",
                           "7-Eleven", "Ängel", "angel", "O'Brien", "Obrien"};
    for (int n = 0; n < 64; ++n) {
        const char* name = names[n % 16];
        contact(n % 3 ? home : work, name ? QString::fromUtf8(name) : QString());
    }
    // Some names NULL, one empty.
    makeNullAndEmptyNames();
    // The engine's order: by FileAs, then id; its FileAs sequence is that of
    // a plain ORDER BY FileAs.
    const auto engineOrder = [&](const char* Where, bool ById) {
        TVelmDBQuery query(module_->Zentv.get());
        query.GetSQL()->SetText(std::string("SELECT id, FileAs FROM Contacts ") + Where + " ORDER BY FileAs" +
                                (ById ? ", id;" : ";"));
        query.Open();
        QStringList ids, names;
        for (query.First(); !query.GetEof(); query.Next()) {
            ids << QString::number(query.GetAsInteger("id"));
            names << query.GetAsWideString("FileAs");
        }
        return std::pair{ids, names};
    };
    open();
    struct TCase {
        int Folder;
        int Letter;
        std::string Where;
        int Count;
    };
    const TCase cases[] = {
        {home, 0, "WHERE Folder = " + std::to_string(home), 42},
        {work, 0, "WHERE Folder = " + std::to_string(work), 22},
        {top, 0, "", 64},
        {top, 2, "WHERE FileAs LIKE 'A%'", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Where);
        window_->SetLetterFilterIndex(0);
        show(c.Folder);
        if (c.Letter)
            window_->SetLetterFilterIndex(c.Letter);
        const auto [ids, names] = engineOrder(c.Where.c_str(), true);
        if (c.Count) {
            ASSERT_EQ(ids.size(), c.Count);
        }
        ASSERT_GT(ids.size(), 4);
        EXPECT_EQ(engineOrder(c.Where.c_str(), false).second, names);
        // The cards in the read order; the list sorts those entries (a
        // stable sort) as before.
        QStringList cards;
        for (const auto& card : window_->ContactGrid->Cells)
            cards << QString::number(card->Number);
        EXPECT_EQ(cards, ids);
        EXPECT_EQ(model().Count(), ids.size());
    }
}

}  // namespace
