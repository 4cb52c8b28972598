// The indexing pass over a main database made from the template: the items
// it reads, the change tests, single items, the folders and columns it
// leaves out.
#include "app/fulltext/fulltext_test_support.h"

#include "app/fulltext/index_tables.h"
#include "base/datetime/datetime.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/native/rich_native.h"
#include "platform/richtext/xml/rich_xml.h"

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
