// The indexing pass over a main database made from the template: the items
// it reads, the change tests, single items, the folders and columns it
// leaves out.
#include "app/fulltext/fulltext_test_support.h"

#include "app/fulltext/index_tables.h"
#include "base/datetime/datetime.h"
#include "base/errors/errors.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/xml/rich_xml.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr double kMonday = 46000.5;  // a day in 2025, noon

class IndexPass : public FullTextTest {
protected:
    // A note: its Folders row (type 202) and its properties row.
    int addNote(const QString& Name, const QByteArray& Body, double Modified, double Indexed)
    {
        TVelmDBQuery folder(main_.get());
        folder.GetSQL()->SetText("INSERT INTO Folders (ParentId, FolderType, Name, ModifiedDate, LastIndexTime) "
                                 "VALUES (0, 202, :n, :m, :i)");
        folder.ParamByName("n").SetAsWideString(Name.toStdU16String());
        folder.ParamByName("m").SetAsDateTime(Modified);
        folder.ParamByName("i").SetAsDateTime(Indexed);
        folder.ExecSQL();
        const int id = IntOf(*main_, "SELECT MAX(id) AS N FROM Folders");
        ExecMain("INSERT INTO NoteProperties (NoteId) VALUES (" + std::to_string(id) + ")");
        SetBlob("NoteProperties", "NoteId", id, "DocumentBody", Body);
        return id;
    }
    int addContact(const QString& Name, double Modified, double Indexed)
    {
        TVelmDBQuery contact(main_.get());
        contact.GetSQL()->SetText("INSERT INTO Contacts (FullName, LastModificationTime, LastIndexTime) "
                                  "VALUES (:n, :m, :i)");
        contact.ParamByName("n").SetAsWideString(Name.toStdU16String());
        contact.ParamByName("m").SetAsDateTime(Modified);
        contact.ParamByName("i").SetAsDateTime(Indexed);
        contact.ExecSQL();
        return IntOf(*main_, "SELECT MAX(id) AS N FROM Contacts");
    }
    void setMarkers(const char* Table, double Changed, double Indexed)
    {
        if (Changed > 0)
            MarkFullTextChange(host_, Table, Changed);
        if (Indexed > 0)
            MarkFullTextIndexed(host_, Table, Indexed);
    }
    QString value(const QString& Key) { return host_.ReadValue(Key); }
    static QByteArray xmlBody(const QString& Text)
    {
        RichDocument document;
        document.reset();
        appendPlainText(document.items, Text);
        return saveRichXml(document);
    }
    static QByteArray nativeBody(const QString& Text)
    {
        RichDocument document;
        document.reset();
        appendPlainText(document.items, Text);
        return saveRichNative(document);
    }
};

TEST_F(IndexPass, ANotesBodyIsIndexedFromItsTextInEitherForm)
{
    const int xml = addNote("Trip", xmlBody("Fjord cruise"), kMonday, 0);
    const int native = addNote("Walk", nativeBody("Harbour promenade"), kMonday, 0);
    const int small = addNote("Tiny", "0123456789", kMonday, 0);
    UpdateFullTextIndex(host_, "NoteProperties", -1, true);
    EXPECT_GE(PositionOf("fjord", 202, xml), 0);
    EXPECT_GE(PositionOf("cruise", 202, xml), 0);
    EXPECT_GE(PositionOf("trip", 202, xml), 0);
    EXPECT_EQ(PositionOf("rvxml", 202, xml), -1);
    EXPECT_EQ(PositionOf("normal", 202, xml), -1);
    EXPECT_GE(PositionOf("harbour", 202, native), 0);
    EXPECT_GE(PositionOf("promenade", 202, native), 0);
    EXPECT_EQ(PositionOf("0123456789", 202, small), -1);
    EXPECT_GE(PositionOf("tiny", 202, small), 0);
    // Every note has its index time, the table its marker.
    EXPECT_EQ(IntOf(*main_, "SELECT COUNT(*) AS N FROM Folders WHERE FolderType=202 AND LastIndexTime > 1"), 3);
    EXPECT_FALSE(value("LastIndexScribeNotes").isEmpty());
    EXPECT_EQ(host_.PassesStarted, 1);
    EXPECT_EQ(host_.PassesEnded, 1);
    EXPECT_TRUE(host_.Statuses.contains("Record 2 of 3: Building Search Index"));
}

TEST_F(IndexPass, AnIncrementalPassRunsUnlessTheLastChangeIsEarlierThanTheLastIndex)
{
    const struct {
        double changed, indexed;  // 0: no marker
        bool runs;
    } cases[] = {
        {kMonday, kMonday + 1, false},
        {kMonday + 1, kMonday + 1, true},  // a change in the second of the last pass
        {kMonday + 2, kMonday + 1, true},
        {0, kMonday + 1, true},
        {kMonday + 2, 0, true},
    };
    for (const auto& c : cases) {
        ExecMain("DELETE FROM Contacts");
        ExecMain("DELETE FROM dbBoss");
        words_->DeleteIndexEntries(0, 0);
        host_.Statuses.clear();
        const int id = addContact("Margarethe Lindqvist", kMonday, 0);
        setMarkers("Contacts", c.changed, c.indexed);
        UpdateFullTextIndex(host_, "Contacts", -1, false);
        EXPECT_EQ(PositionOf("margarethe", 602, id) >= 0, c.runs) << c.changed << " " << c.indexed;
        // A pass that does not run reads no rows.
        EXPECT_EQ(host_.Statuses.isEmpty(), !c.runs);
    }
}

TEST_F(IndexPass, AnItemIndexedAgainKeepsOneSetOfRowsAndSingleItemsLeaveTheMarker)
{
    const int id = addContact("Oskar Brandt Reykjavik", kMonday, 0);
    const int other = addContact("Unindexed Neighbour", kMonday, 0);
    setMarkers("Contacts", kMonday, kMonday - 1);
    UpdateFullTextIndex(host_, "Contacts", id, false);
    const int rows = Rows(602, id);
    EXPECT_GT(rows, 0);
    EXPECT_EQ(Rows(602, other), 0);
    // A single item leaves "LastIndex", so the incremental pass still sees
    // the table's other changed item.
    EXPECT_EQ(MarkerTime(value("LastIndexContacts")), kMonday - 1);
    // Saved again (index time set but not later than the change): indexed
    // in place of its old rows.
    ExecMain("UPDATE Contacts SET LastModificationTime = LastIndexTime WHERE id = " + std::to_string(id));
    UpdateFullTextIndex(host_, "Contacts", id, false);
    EXPECT_EQ(Rows(602, id), rows);
    UpdateFullTextIndex(host_, "Contacts", -1, false);
    EXPECT_EQ(Rows(602, id), rows);
    EXPECT_GT(Rows(602, other), 0);
    EXPECT_GT(MarkerTime(value("LastIndexContacts")), kMonday);
    UpdateFullTextIndex(host_, "Contacts", -1, true);
    EXPECT_EQ(Rows(602, id), rows);

    // A forced call for an item that is gone removes its rows and nothing else.
    const QString changed = value("LastChangeContacts"), indexed = value("LastIndexContacts");
    ExecMain("DELETE FROM Contacts WHERE id = " + std::to_string(id));
    UpdateFullTextIndex(host_, "Contacts", id, true);
    EXPECT_EQ(Rows(602, id), 0);
    EXPECT_GT(Rows(602, other), 0);
    EXPECT_EQ(value("LastChangeContacts"), changed);
    EXPECT_EQ(value("LastIndexContacts"), indexed);
}

// The index times of a pass's items are written a hundred items at a time:
// every item gets one, not before the pass began and not after it ended,
// and the next pass sees exactly the items changed since.
TEST_F(IndexPass, EveryItemOfAPassGetsAnIndexTimeWithinThePass)
{
    constexpr int kContacts = 250;  // two full statements and a shorter one
    std::vector<int> ids;
    for (int n = 0; n < kContacts; ++n)
        ids.push_back(addContact("Margarethe Lindqvist", kMonday, 0));
    const double before = Now();
    UpdateFullTextIndex(host_, "Contacts", -1, true);
    const double after = Now();
    const int perContact = Rows(602, ids.front());
    EXPECT_GT(perContact, 0);
    EXPECT_EQ(Rows(602), perContact * kContacts);
    TVelmDBQuery times(main_.get());
    times.GetSQL()->SetText("SELECT id, LastIndexTime FROM Contacts ORDER BY id");
    times.Open();
    int stamped = 0;
    for (times.First(); !times.GetEof(); times.Next()) {
        const double when = times.GetAsDateTime("LastIndexTime");
        EXPECT_GE(when, before) << times.GetAsInteger("id");
        EXPECT_LE(when, after) << times.GetAsInteger("id");
        ++stamped;
    }
    times.Close();
    EXPECT_EQ(stamped, kContacts);

    // Three items saved after the pass: the next pass indexes those alone.
    const std::vector<int> changed = {ids[0], ids[100], ids[249]};
    for (int id : changed)
        ExecMain("UPDATE Contacts SET LastModificationTime = LastIndexTime + 1 WHERE id = " + std::to_string(id));
    setMarkers("Contacts", kMonday + 2, kMonday + 1);
    host_.Statuses.clear();
    UpdateFullTextIndex(host_, "Contacts", -1, false);
    EXPECT_EQ(host_.Statuses.filter("Not Changed").size(), kContacts - 3);
    EXPECT_EQ(host_.Statuses.filter("Building Search Index").size(), 3);
    EXPECT_EQ(Rows(602), perContact * kContacts);
    for (int id : changed)
        EXPECT_EQ(Rows(602, id), perContact);
}

// Index times go by ranges of consecutive ids where a pass indexed a run of
// at least eight items, else by lists: mails left out between and beside
// the runs (trash and spam) keep the index time they had.
TEST_F(IndexPass, ItemsLeftOutOfAPassKeepTheirIndexTimesBetweenTheRunsOfItsItems)
{
    host_.FolderIds = {{1350, 70}, {1360, 71}};
    // Runs of 8, 12, 7 and 8 indexed mails, one alone, the rest left out.
    const std::vector<int> leftOut = {9, 10, 23, 31, 33};
    std::vector<int> ids;
    for (int n = 1; n <= 42; ++n) {
        const bool out = std::find(leftOut.begin(), leftOut.end(), n) != leftOut.end() || n == 42;
        ExecMain("INSERT INTO EmailList (FolderId, Subject, LastIndexTime) VALUES (" +
                 std::to_string(out ? (n % 2 ? 70 : 71) : 60) + ", 'Quarterly figures', 12345)");
        ids.push_back(IntOf(*main_, "SELECT MAX(id) AS N FROM EmailList"));
    }
    ASSERT_EQ(ids.back() - ids.front(), 41);
    const auto indexTimes = [this] {
        std::vector<double> times;
        TVelmDBQuery query(main_.get());
        query.GetSQL()->SetText("SELECT LastIndexTime FROM EmailList ORDER BY id");
        query.Open();
        for (query.First(); !query.GetEof(); query.Next())
            times.push_back(query.GetAsDateTime("LastIndexTime"));
        return times;
    };
    const std::vector<double> old = indexTimes();
    ASSERT_EQ(old.size(), 42u);
    const double before = Now();
    UpdateFullTextIndex(host_, "EmailList", -1, true);
    const double after = Now();
    ASSERT_LT(old.front(), before);
    const std::vector<double> now = indexTimes();
    int stamped = 0;
    for (int n = 1; n <= 42; ++n) {
        const double when = now[size_t(n - 1)];
        if (std::find(leftOut.begin(), leftOut.end(), n) != leftOut.end() || n == 42) {
            EXPECT_EQ(when, old[size_t(n - 1)]) << n;
            continue;
        }
        EXPECT_GE(when, before) << n;
        EXPECT_LE(when, after) << n;
        EXPECT_GT(Rows(1400, ids[size_t(n - 1)]), 0) << n;
        ++stamped;
    }
    EXPECT_EQ(stamped, 42 - int(leftOut.size()) - 1);
}

TEST_F(IndexPass, TrashAndSpamMailsAndCredentialsAreNeverIndexed)
{
    host_.FolderIds = {{1350, 70}, {1360, 71}};
    const auto addMail = [this](int Folder, const char* Subject) {
        const QByteArray raw = QByteArray("Subject: ") + Subject + "\r\nFrom: a@example.com\r\n\r\nbody of the " +
                               Subject + " message\r\n";
        ExecMain("INSERT INTO EmailBody (SizeOfEmail) VALUES (1)");
        const int bodyId = IntOf(*main_, "SELECT MAX(id) AS N FROM EmailBody");
        SetBlob("EmailBody", "id", bodyId, "Body", raw);
        ExecMain("INSERT INTO EmailList (FolderId, BodyId, Subject) VALUES (" + std::to_string(Folder) + ", " +
                 std::to_string(bodyId) + ", '" + Subject + "')");
        return IntOf(*main_, "SELECT MAX(id) AS N FROM EmailList");
    };
    const int inbox = addMail(60, "Invoice");
    const int trash = addMail(70, "Discarded");
    const int spam = addMail(71, "Lottery");
    UpdateFullTextIndex(host_, "EmailList", -1, true);
    EXPECT_GE(PositionOf("invoice", 1400, inbox), 0);
    EXPECT_GE(PositionOf("message", 1400, inbox), 0);
    EXPECT_EQ(Rows(1400, trash), 0);
    EXPECT_EQ(Rows(1400, spam), 0);
    // One mail alone: the same folders are left out.
    UpdateFullTextIndex(host_, "EmailList", spam, true);
    EXPECT_EQ(Rows(1400, spam), 0);

    ExecMain("INSERT INTO Resources (Caption, Username, Password) VALUES ('Meeting Room', 'secretlogin', 'hunter2pass')");
    ExecMain("INSERT INTO Bookmarks (Title, Username, Password) VALUES ('Bank Portal', 'banklogin', 'bankpass99')");
    ExecMain("INSERT INTO DiaryProperties (DiaryId, Passwd) VALUES (1, 'diarysecret')");
    UpdateFullTextIndex(host_, "Resources", -1, true);
    UpdateFullTextIndex(host_, "Bookmarks", -1, true);
    EXPECT_EQ(IntOf(*index_, "SELECT COUNT(*) AS N FROM FTLexicon WHERE WordText IN ('secretlogin', 'hunter2pass', "
                             "'banklogin', 'bankpass99')"),
              0);
    EXPECT_EQ(IntOf(*index_, "SELECT COUNT(*) AS N FROM FTLexicon WHERE WordText IN ('meeting', 'bank', 'portal')"),
              3);
}

TEST_F(IndexPass, AJournalPageKeepsItsIndexTimeInItsOwnRow)
{
    ExecMain("INSERT INTO Folders (ParentId, FolderType, Name) VALUES (0, 102, 'Tuesday')");
    const int page = IntOf(*main_, "SELECT MAX(id) AS N FROM Folders");
    TVelmDBQuery diary(main_.get());
    diary.GetSQL()->SetText("INSERT INTO DiaryProperties (DiaryId, ModifiedDate) VALUES (:id, :m)");
    diary.ParamByName("id").SetAsInteger(page);
    diary.ParamByName("m").SetAsDateTime(kMonday);
    diary.ExecSQL();
    SetBlob("DiaryProperties", "DiaryId", page, "DocumentBody", xmlBody("Lighthouse visit"));
    UpdateFullTextIndex(host_, "DiaryProperties", -1, false);
    EXPECT_GE(PositionOf("lighthouse", 102, page), 0);
    EXPECT_EQ(IntOf(*main_, "SELECT COUNT(*) AS N FROM DiaryProperties WHERE LastIndexTime > 1"), 1);
    // Unchanged since: the next pass finds it indexed.
    host_.Statuses.clear();
    MarkFullTextChange(host_, "DiaryProperties", Now());
    UpdateFullTextIndex(host_, "DiaryProperties", -1, false);
    EXPECT_TRUE(host_.Statuses.contains("Record 1 of 1: Not Changed"));
}

// The whole index rebuilt in one pass beside the same items indexed table
// by table with forced passes, as the rebuild ran before: the same rows in
// the same order, the same answers of the stored indexes and of the search
// statement, the same lexicon.
class IndexRebuild : public IndexPass {
protected:
    // Notes, contacts and mails whose words repeat across items and tables,
    // in several casings and lengths (2 to 36 characters), with a trashed
    // mail left out.
    void fill()
    {
        const QStringList vocabulary = {
            "harbour", "Harbour", "FJORD", "école", "ÉCOLE", "Straße", "Москва", "lighthouse", "to", "ox", "cab",
            "cabin", "cabins", "reykjavik", "Reykjavik", "x86", "2026", "supercalifragilisticexpialidocious",
            "abcdefghijklmnopqrstuvwxyzabcdef", "abcdefghijklmnopqrstuvwxyzabcdefg", "meeting", "minutes", "quay",
            "co-op", "e-mail,", "(quay)", "ok!", "3.14", "O'Brien", "naïve", "NAÏVE", "über-fast;"};
        uint32_t seed = 7;
        const auto text = [&](int Words) {
            QString result;
            for (int n = 0; n < Words; ++n) {
                seed = seed * 1103515245u + 12345u;
                result += (n ? QStringLiteral(" ") : QString()) + vocabulary[int((seed >> 16) % vocabulary.size())];
            }
            return result;
        };
        for (int n = 0; n < 40; ++n)
            addNote(text(2), xmlBody(text(12 + n % 7)), kMonday, 0);
        // Items without any text among them.
        addNote(QString(), QByteArray(), kMonday, 0);
        addNote(QString(), xmlBody(QString()), kMonday, 0);
        // Long bodies (a note of 4,000 words, a mail of 3,000), each ending
        // in a word no other item has.
        addNote(text(2), xmlBody(text(4000) + QStringLiteral(" zanzibar")), kMonday, 0);
        for (int n = 0; n < 60; ++n)
            addContact(n == 30 ? QString() : text(3), kMonday, 0);
        host_.FolderIds = {{1350, 70}, {1360, 71}};
        for (int n = 0; n < 30; ++n) {
            const QByteArray subject = text(3).toUtf8();
            const QByteArray raw = "Subject: " + subject + "\r\nFrom: quay@example.com\r\n\r\n" +
                                   (n == 4 ? text(3000) + QStringLiteral(" timbuktu") : text(10)).toUtf8() + "\r\n";
            ExecMain("INSERT INTO EmailBody (SizeOfEmail) VALUES (1)");
            const int bodyId = IntOf(*main_, "SELECT MAX(id) AS N FROM EmailBody");
            SetBlob("EmailBody", "id", bodyId, "Body", raw);
            TVelmDBQuery list(main_.get());
            list.GetSQL()->SetText("INSERT INTO EmailList (FolderId, BodyId, Subject) VALUES (:f, :b, :s)");
            list.ParamByName("f").SetAsInteger(n % 10 == 9 ? 70 : 60);
            list.ParamByName("b").SetAsInteger(bodyId);
            list.ParamByName("s").SetAsWideString(QString::fromUtf8(subject).toStdU16String());
            list.ExecSQL();
        }
    }
    // Every answer of the index as text: each table's rows in reading order,
    // each word's rows read through the word index and through the search
    // statement, each item's rows through the item index, and the lexicon.
    QStringList snapshot()
    {
        QStringList lines;
        const auto read = [&](const std::string& Sql) {
            TVelmDBQuery query(index_.get());
            query.GetSQL()->SetText(Sql);
            query.Open();
            // A statement that reads nothing adds nothing.
            if (!query.GetEof())
                lines << QString::fromStdString(Sql);
            for (query.First(); !query.GetEof(); query.Next()) {
                QString line;
                for (int i = 0; i < query.GetFieldCount(); ++i)
                    line += query.GetFieldText(i) + QLatin1Char('|');
                lines << line;
            }
        };
        read("SELECT id, WordText FROM FTLexicon ORDER BY id");
        std::vector<int> ids;
        {
            TVelmDBQuery lexicon(index_.get());
            lexicon.GetSQL()->SetText("SELECT id FROM FTLexicon");
            lexicon.Open();
            for (lexicon.First(); !lexicon.GetEof(); lexicon.Next())
                ids.push_back(lexicon.GetAsInteger("id"));
        }
        for (int n = kFirstFullTextLength; n <= kLastFullTextLength; ++n) {
            const std::string table = FullTextTableName(n).toStdString();
            read("SELECT * FROM " + table);
            for (int id : ids) {
                const std::string word = std::to_string(id);
                read("SELECT * FROM " + table + " WHERE WordId = " + word);
                read("SELECT DISTINCT b0.OwnerTableid, b0.OwnerRecId, b0.WrdPosition, b0.WordId FROM " + table +
                     " b0 WHERE b0.WordId = " + word + " ORDER BY b0.WrdPosition, b0.WordId");
            }
            for (int owner : {202, 602, 1400})
                for (int item = 1; item <= 200; item += 37)
                    read("SELECT * FROM " + table + " WHERE OwnerTableid = " + std::to_string(owner) +
                         " AND OwnerRecId = " + std::to_string(item) + " AND WordId > 0");
        }
        return lines;
    }
    static const QStringList& tables()
    {
        static const QStringList names = {"Bookmarks",    "Resources",   "Contacts",   "DayViewEvents",
                                          "NoteProperties", "EmailList", "FinanceTrans", "TaskEvents",
                                          "MindMapRecs",  "PlannerRecs", "DiaryProperties"};
        return names;
    }
    void passTableByTable()
    {
        for (const QString& table : tables())
            UpdateFullTextIndex(host_, table, -1, true);
    }
    void rebuild(int Tables = 11)
    {
        RebuildFullTextIndex(host_, tables(), [Tables](int Table) { return Table < Tables; });
    }
};

TEST_F(IndexRebuild, GivesTheRowsIndexesAndSearchAnswersOfTheTableByTablePasses)
{
    fill();
    passTableByTable();
    const QStringList fresh = snapshot();
    ASSERT_GT(Rows(), 700);
    passTableByTable();
    const QStringList before = snapshot();
    EXPECT_EQ(before, fresh);
    // Over an index that holds every row already, and over an empty one.
    rebuild();
    EXPECT_EQ(snapshot(), before);
    words_->DeleteIndexEntries(0, 0);
    rebuild();
    EXPECT_EQ(snapshot(), before);
    // The long bodies were read to their ends.
    EXPECT_GT(PositionOf("zanzibar", 202, IntOf(*main_, "SELECT MAX(id) AS N FROM Folders WHERE FolderType=202")), 0);
    EXPECT_GT(PositionOf("timbuktu", 1400, IntOf(*main_, "SELECT MIN(id) AS N FROM EmailList") + 4), 0);
    // The indexes built at the end take later rows key by key: an item
    // indexed again is found through every index as before.
    ExecMain("UPDATE Contacts SET LastModificationTime = LastModificationTime + 1 WHERE id = 38");
    UpdateFullTextIndex(host_, "Contacts", 38, true);
    passTableByTable();
    EXPECT_EQ(snapshot(), before);
}

// One item indexed again alone, as an editor's save does: it gets the rows
// the table's pass gave it and no other item loses or gains one (items of
// other tables share its id); a write refused part-way leaves it the rows
// it had.
TEST_F(IndexRebuild, AnItemIndexedAloneChangesOnlyItsOwnRowsAndKeepsThemWhenAWriteFails)
{
    fill();
    passTableByTable();
    const int note = IntOf(*main_, "SELECT MIN(id) AS N FROM Folders WHERE FolderType=202");
    const struct {
        const char* Table;
        int Owner;
        int Id;
    } items[] = {{"Contacts", 602, 12}, {"EmailList", 1400, 12}, {"NoteProperties", 202, note}, {"Contacts", 602, 25}};
    // An item's rows, every column, in one order.
    const auto itemRows = [this](int Owner, int Id) {
        QStringList rows;
        for (int n = kFirstFullTextLength; n <= kLastFullTextLength; ++n) {
            TVelmDBQuery query(index_.get());
            query.GetSQL()->SetText("SELECT OwnerTableid, OwnerRecId, WordId, WrdPosition FROM " +
                                    FullTextTableName(n).toStdString() + " WHERE OwnerTableid = " +
                                    std::to_string(Owner) + " AND OwnerRecId = " + std::to_string(Id));
            query.Open();
            for (query.First(); !query.GetEof(); query.Next())
                rows << QStringLiteral("%1 %2|%3|%4|%5")
                            .arg(n)
                            .arg(query.GetAsInteger("OwnerTableid"))
                            .arg(query.GetAsInteger("OwnerRecId"))
                            .arg(query.GetAsInteger("WordId"))
                            .arg(query.GetAsInteger("WrdPosition"));
        }
        rows.sort();
        return rows;
    };
    const auto everyItemsRows = [&] {
        QStringList rows;
        for (const auto& item : items)
            for (int owner : {202, 602, 1400})
                rows << itemRows(owner, item.Id);
        rows << QString::number(Rows());
        return rows.join(QLatin1Char('\n')).toStdString();
    };
    const std::string before = everyItemsRows();
    for (const auto& item : items) {
        ASSERT_GE(Rows(item.Owner, item.Id), 2) << item.Table;
        UpdateFullTextIndex(host_, item.Table, item.Id, true);
        EXPECT_EQ(everyItemsRows(), before) << item.Table;
    }
    for (const auto& item : items) {
        int writes = 0;
        index_->WriteFailureHook = [&writes](const std::string& Operation) {
            return Operation.rfind("Post FTBase_", 0) != 0 || ++writes < 2;
        };
        EXPECT_THROW(UpdateFullTextIndex(host_, item.Table, item.Id, true), ruv::ERUVException) << item.Table;
        index_->WriteFailureHook = nullptr;
        EXPECT_EQ(everyItemsRows(), before) << item.Table;
    }
}

TEST_F(IndexRebuild, WritesEveryIndexTimeAndMarkerAfterTheIndexAndStopsWhereAsked)
{
    fill();
    const double before = Now();
    rebuild(3);  // Bookmarks, Resources, Contacts
    const double after = Now();
    const auto indexTimes = [this](const std::string& Sql) {
        std::vector<double> times;
        TVelmDBQuery query(main_.get());
        query.GetSQL()->SetText(Sql);
        query.Open();
        for (query.First(); !query.GetEof(); query.Next())
            times.push_back(query.GetAsDateTime("LastIndexTime"));
        return times;
    };
    const std::vector<double> contacts = indexTimes("SELECT LastIndexTime FROM Contacts");
    ASSERT_EQ(contacts.size(), 60u);
    for (double when : contacts) {
        EXPECT_GE(when, before);
        EXPECT_LE(when, after);
    }
    EXPECT_GE(MarkerTime(value("LastIndexContacts")), std::floor(before * 86400) / 86400);
    EXPECT_EQ(Rows(602), CountIndexRows(*index_));
    EXPECT_EQ(Rows(202), 0);
    EXPECT_TRUE(value("LastIndexScribeNotes").isEmpty());
    for (double when : indexTimes("SELECT LastIndexTime FROM Folders WHERE FolderType=202"))
        EXPECT_LT(when, before);
    // Tables without items keep their markers as they were.
    EXPECT_TRUE(value("LastIndexZireBookmarks").isEmpty());
    rebuild();
    const auto countFrom = [&](const std::string& Sql) {
        const std::vector<double> times = indexTimes(Sql);
        return std::count_if(times.begin(), times.end(), [&](double When) { return When >= after; });
    };
    EXPECT_EQ(countFrom("SELECT LastIndexTime FROM Folders WHERE FolderType=202"), 43);
    EXPECT_EQ(countFrom("SELECT LastIndexTime FROM EmailList"), 27);
    EXPECT_FALSE(value("LastIndexMailerMessages").isEmpty());
}

TEST_F(IndexRebuild, AFailureLeavesTheIndexAsItWasAndItsIndexesWhole)
{
    fill();
    passTableByTable();
    const QStringList before = snapshot();
    const int lexicon = LexiconRows();
    // New words on the way, then a write that fails half-way through the
    // notes.
    addNote("Unheard", xmlBody("Zyxwvut qwertzuiop"), kMonday, 0);
    for (int failAt : {1, 200, 700}) {
        int writes = 0;
        index_->WriteFailureHook = [&](const std::string& Operation) {
            return Operation.rfind("Post FTBase_", 0) != 0 || ++writes < failAt;
        };
        EXPECT_THROW(rebuild(), ruv::ERUVException) << failAt;
        index_->WriteFailureHook = nullptr;
        EXPECT_EQ(snapshot(), before) << failAt;
        EXPECT_EQ(LexiconRows(), lexicon) << failAt;
    }
    // Later rows take their keys again: the table-by-table passes give the
    // index they gave, and the new words are found.
    passTableByTable();
    EXPECT_GE(PositionOf("zyxwvut", 202, IntOf(*main_, "SELECT MAX(id) AS N FROM Folders")), 0);
    ExecMain("DELETE FROM Folders WHERE Name = 'Unheard'");
    passTableByTable();
    QStringList after = snapshot();
    // The two words stay in the lexicon, as every removed word does.
    const auto occurrences = [](const QStringList& Lines) {
        qsizetype first = 0;
        while (first < Lines.size() && !Lines[first].startsWith(QStringLiteral("SELECT * FROM FTBase_")))
            ++first;
        return Lines.mid(first);
    };
    EXPECT_EQ(occurrences(after), occurrences(before));
}

TEST(IndexTables, MarkersAndIndexTimeRowsByTable)
{
    EXPECT_EQ(LastChangeKey("EmailBody"), "LastChangeMailerMessages");
    EXPECT_EQ(LastIndexKey("NoteProperties"), "LastIndexScribeNotes");
    EXPECT_EQ(LastIndexKey("Links"), "");
    EXPECT_EQ(IndexTimeTable("SpreadSheets"), "Folders");
    EXPECT_EQ(IndexTimeTable("EmailBody"), "EmailList");
    EXPECT_EQ(IndexTimeTable("DiaryProperties"), "DiaryProperties");
    EXPECT_EQ(IndexTimeTable("Links"), "");
    EXPECT_EQ(FullTextOwnerCode("FinanceTrans"), 1750);
    EXPECT_EQ(FullTextOwnerCode("Vault"), 0);
    EXPECT_EQ(MarkerText(EncodeDateTime({2026, 3, 4}, {5, 6, 7, 0})), "04-03-2026 05:06:07");
    EXPECT_EQ(MarkerTime("04-03-2026 05:06:07"), EncodeDateTime({2026, 3, 4}, {5, 6, 7, 0}));
    EXPECT_EQ(MarkerTime(""), 0);
    EXPECT_EQ(MarkerTime("garbage"), 0);
    EXPECT_TRUE(IsCredentialColumn("UserName"));
    EXPECT_TRUE(IsCredentialColumn("Passwd"));
    EXPECT_FALSE(IsCredentialColumn("Password2"));
}

}  // namespace
