// One contact written and read back through the data module's Contacts table
// object: every column of the mapping, the link of a new linked contact, a
// row gone meanwhile and a failing write.
#include "sections/contacts/editor/contact_store.h"

#include "data/front/velm_db_query.h"
#include "sections/contacts/editor/contacts_editor_test_support.h"

#include <gtest/gtest.h>

namespace {

// Saves contacts through the store and checks the rows with separate queries as well as by loading
// them back. One filled sample record feeds most tests; each test changes one circumstance around
// it, such as a link request, a deleted row or a forced failure. The saves depend on the record's
// id: it starts at -1, which adds a row, and a successful save replaces it, so saving the same
// record again edits that row.
TContactRecord sample(int Folder)
{
    TContactRecord r;
    r.Folder = Folder;
    r.FileAs = QStringLiteral("Smith, John");
    r.FullName = QStringLiteral("Mr. John Q. Smith Jr.");
    r.Title = QStringLiteral("Mr.");
    r.FirstName = QStringLiteral("John");
    r.MiddleName = QStringLiteral("Q.");
    r.LastName = QStringLiteral("Smith");
    r.Suffix = QStringLiteral("Jr.");
    r.JobTitle = QStringLiteral("Engineer");
    // Holds letters outside Latin-1, so a narrowing conversion on the way to the row would show.
    r.CompanyName = QString::fromUtf8("Acme \u0141\u00f3d\u017a");
    r.ComputerNetworkName = QStringLiteral("jsmith");
    r.Department = QStringLiteral("R&D");
    r.OfficeLocation = QStringLiteral("B2");
    r.Profession = QStringLiteral("Welder");
    r.NickName = QStringLiteral("Jack");
    r.Spouse = QStringLiteral("Jane");
    r.ManagerName = QStringLiteral("Mary Major");
    r.AssistantName = QStringLiteral("Al Assist");
    r.Birthday = EncodeDate(1980, 3, 14);
    r.Anniversary = EncodeDate(2005, 6, 1);
    // The street has two lines: the CR LF inside it must survive the save unchanged.
    r.Addresses[0] = {QStringLiteral("1 Main St\r\nSuite 5"), QStringLiteral("Springfield"), QStringLiteral("IL"),
                      QStringLiteral("62701"), QStringLiteral("United States")};
    r.Addresses[1] = {QStringLiteral("2 Home Rd"), QStringLiteral("Shelbyville"), QStringLiteral("KY"),
                      QStringLiteral("40065"), QStringLiteral("Canada")};
    r.Addresses[2] = {QStringLiteral("3 Other Ln"), QStringLiteral("Ogdenville"), QStringLiteral("OR"),
                      QStringLiteral("97001"), QStringLiteral("Norway")};
    r.PrimaryEmailAddress = QStringLiteral("john@acme.example");
    r.PrimaryURL = QStringLiteral("https://acme.example");
    r.PrimaryTelephoneNumber = QStringLiteral("555 0100");
    r.TelephoneNumbers = {{0, QStringLiteral("Business"), QStringLiteral("555 0100")},
                          {0, QStringLiteral("Home Fax"), QStringLiteral("555 0199")}};
    r.EmailAddresses = {{0, QStringLiteral("Mail 1"), QStringLiteral("john@acme.example")}};
    r.URLs = {{0, QStringLiteral("URL 1"), QStringLiteral("https://acme.example")}};
    r.ExtraFields = {{0, QStringLiteral("Height"), QStringLiteral("180")}};
    r.Body = QStringLiteral("<?xml version=\"1.0\"?><rvxml/>");
    r.FlagMarkerId = 3;
    // Not 0, because a stored 0 is read back as no colour and would not compare equal.
    r.CardColor = 255;
    return r;
}

using ContactStore = ContactsDatabaseTest;

TEST_F(ContactStore, ANewContactsRowHoldsEveryColumnAsTyped)
{
    // Fixes the clock, so that Now() in the checks below equals the time the save used. The added
    // 0.25 is 06:00, which shows that the time of day is stored along with the date.
    SetTestClock(EncodeDate(2027, 1, 5) + 0.25);
    TContactRecord record = sample(folder_);
    QString error;
    ASSERT_EQ(SaveContactRecord(*module_, record, {}, error), TContactSaveResult::Saved) << error.toStdString();
    ASSERT_GT(record.Id, 0);

    // The row is read with a query of its own and not through LoadContactRecord: a column mixed up
    // in the same way by the read and the write would cancel itself out there.
    TVelmDBQuery query(module_->Zentv.get());
    query.GetSQL()->SetText("SELECT * FROM Contacts WHERE id = :id");
    query.ParamByName("id").SetAsInteger(record.Id);
    query.Open();
    ASSERT_FALSE(query.GetEof());
    // Every column here is compared as text, numbers included, so one loop serves them all. The
    // lists are expected in their stored form, label TAB value CR LF for each row.
    struct TCase {
        const char* Column;
        QString Expected;
    } cases[] = {
        {"Folder", QString::number(folder_)},
        {"FileAs", record.FileAs},
        {"FullName", record.FullName},
        {"Title", record.Title},
        {"FirstName", record.FirstName},
        {"MiddleName", record.MiddleName},
        {"LastName", record.LastName},
        {"Suffix", record.Suffix},
        {"JobTitle", record.JobTitle},
        {"CompanyName", record.CompanyName},
        {"ComputerNetworkName", record.ComputerNetworkName},
        {"Department", record.Department},
        {"OfficeLocation", record.OfficeLocation},
        {"Profession", record.Profession},
        {"NickName", record.NickName},
        {"Spouse", record.Spouse},
        {"ManagerName", record.ManagerName},
        {"AssistantName", record.AssistantName},
        {"BusinessAddressStreet", QStringLiteral("1 Main St\r\nSuite 5")},
        {"BusinessAddressCity", QStringLiteral("Springfield")},
        {"BusinessAddressState", QStringLiteral("IL")},
        {"BusinessAddressPostalCode", QStringLiteral("62701")},
        {"BusinessAddressCountry", QStringLiteral("United States")},
        {"HomeAddressStreet", QStringLiteral("2 Home Rd")},
        {"HomeAddressCity", QStringLiteral("Shelbyville")},
        {"HomeAddressState", QStringLiteral("KY")},
        {"HomeAddressPostalCode", QStringLiteral("40065")},
        {"HomeAddressCountry", QStringLiteral("Canada")},
        {"OtherAddressStreet", QStringLiteral("3 Other Ln")},
        {"OtherAddressCity", QStringLiteral("Ogdenville")},
        {"OtherAddressState", QStringLiteral("OR")},
        {"OtherAddressPostalCode", QStringLiteral("97001")},
        {"OtherAddressCountry", QStringLiteral("Norway")},
        {"PrimaryEmailAddress", record.PrimaryEmailAddress},
        {"PrimaryURL", record.PrimaryURL},
        {"PrimaryTelephoneNumber", record.PrimaryTelephoneNumber},
        {"TelephoneNumbers", QStringLiteral("Business\t555 0100\r\nHome Fax\t555 0199\r\n")},
        {"EmailAddresses", QStringLiteral("Mail 1\tjohn@acme.example\r\n")},
        {"URLs", QStringLiteral("URL 1\thttps://acme.example\r\n")},
        {"ExtraFields", QStringLiteral("Height\t180\r\n")},
        {"Body", record.Body},
        {"flag1", QStringLiteral("3")},
        {"flag5", QStringLiteral("255")},
    };
    for (const TCase& c : cases) {
        // Names the column in a failure message, since all comparisons share one line.
        SCOPED_TRACE(c.Column);
        EXPECT_EQ(query.GetAsWideString(c.Column), c.Expected);
    }
    // Dates are compared as values, because their text form would depend on formatting.
    EXPECT_EQ(query.GetAsDateTime("Birthday"), EncodeDate(1980, 3, 14));
    EXPECT_EQ(query.GetAsDateTime("Anniversary"), EncodeDate(2005, 6, 1));
    EXPECT_EQ(query.GetAsDateTime("CreationTime"), Now());
    EXPECT_EQ(query.GetAsDateTime("LastModificationTime"), Now());
    EXPECT_EQ(query.GetAsDateTime("LastIndexTime"), 0);
    // A GUID of 32 hexadecimal digits and 4 hyphens, without braces.
    EXPECT_EQ(query.GetAsString("EntryID").size(), 36u);

    TContactRecord loaded;
    // The row is known to be right by now, so a difference from here on lies in the reading.
    ASSERT_TRUE(LoadContactRecord(*module_, record.Id, loaded));
    EXPECT_EQ(loaded.FullName, record.FullName);
    EXPECT_EQ(loaded.Addresses[0].Street, record.Addresses[0].Street);
    EXPECT_EQ(loaded.TelephoneNumbers, record.TelephoneNumbers);
    EXPECT_EQ(loaded.ExtraFields, record.ExtraFields);
    EXPECT_EQ(loaded.Body, record.Body);
    EXPECT_EQ(loaded.CardColor, 255);
    ClearTestClock();
}

TEST_F(ContactStore, TextsAreCutToTheirColumnsAndNoDateStoresZero)
{
    TContactRecord record;
    record.Folder = folder_;
    // 60 characters against a width of 40; FullName below has 200 against 160. Both must come back
    // cut to exactly the width, with the save itself succeeding.
    record.CompanyName = QString(60, QLatin1Char('c'));
    record.FileAs = QStringLiteral("CompanyName (FirstName MiddleName LastName) is longer than forty");
    record.FullName = QString(200, QLatin1Char('n'));
    // The boundary value: 1 itself counts as no date when the row is read, so 0 comes back.
    record.Birthday = 1;
    record.CardColor = kContactNoColor;
    QString error;
    ASSERT_EQ(SaveContactRecord(*module_, record, {}, error), TContactSaveResult::Saved) << error.toStdString();
    TContactRecord loaded;
    ASSERT_TRUE(LoadContactRecord(*module_, record.Id, loaded));
    EXPECT_EQ(loaded.CompanyName, QString(40, QLatin1Char('c')));
    EXPECT_EQ(loaded.FileAs.size(), 40);
    EXPECT_EQ(loaded.FullName.size(), 160);
    EXPECT_EQ(loaded.Birthday, 0);
    // The raw column is checked because the loaded record cannot tell the cases apart: a stored 0
    // would also be read as kContactNoColor.
    ASSERT_TRUE(module_->Contacts->Locate("id", TVariant::FromInteger(record.Id)));
    EXPECT_EQ(module_->Contacts->GetAsInteger("flag5"), kContactNoColor);
}

// Counts the links from the one item the tests link from, with the same type and id values as in
// their link requests. The contact's own id is not in the condition, so a link to a wrong contact
// would be counted too.
int linkRows(Tdm& Module)
{
    TVelmDBQuery query(Module.Zentv.get());
    query.GetSQL()->SetText("SELECT * FROM Links WHERE ToIdType = 2000 AND FromIdType = 4000 AND FromId = 77");
    query.Open();
    int rows = 0;
    for (query.First(); !query.GetEof(); query.Next())
        ++rows;
    return rows;
}

TEST_F(ContactStore, ALinkedNewContactGetsOneLinkAtItsFirstSave)
{
    TContactRecord record = sample(folder_);
    // In member order: Kind 1, FromIdType 4000, FromId 77, ToIdType 2000.
    const TContactLinkRequest link{1, 4000, 77, 2000};
    QString error;
    ASSERT_EQ(SaveContactRecord(*module_, record, link, error), TContactSaveResult::Saved);
    // The save has also put the new row's id into the record, which makes the save below an edit
    // although it passes the same link request.
    EXPECT_EQ(linkRows(*module_), 1);
    // A later save of the same contact writes no second link.
    ASSERT_EQ(SaveContactRecord(*module_, record, link, error), TContactSaveResult::Saved);
    EXPECT_EQ(linkRows(*module_), 1);
}

TEST_F(ContactStore, ARowGoneMeanwhileWritesNothing)
{
    TContactRecord record = sample(folder_);
    QString error;
    ASSERT_EQ(SaveContactRecord(*module_, record, {}, error), TContactSaveResult::Saved);
    // Counted after the save, so it includes the new row. Deleting that row leaves one less, and
    // the refused save must keep it at that: a row quietly added again would bring the count back
    // to the old value.
    const int64_t before = module_->Contacts->GetRecordCount();
    // Deletes behind the record's back: the record still carries the id of the row, as an open
    // editor would.
    ASSERT_TRUE(module_->Contacts->LocateAndDelete("id", TVariant::FromInteger(record.Id)));
    EXPECT_FALSE(ContactRowExists(*module_, record.Id));
    EXPECT_EQ(SaveContactRecord(*module_, record, {}, error), TContactSaveResult::RowGone);
    EXPECT_EQ(module_->Contacts->GetRecordCount(), before - 1);
}

TEST_F(ContactStore, AFailingPostLeavesTheTableBrowsingAndNothingWritten)
{
    TContactRecord record = sample(folder_);
    // The hook answers False for the operation that must fail. Only the post of the contact does,
    // so the row has been opened and filled by then and there is something to undo.
    module_->Zentv->WriteFailureHook = [](const std::string& Operation) { return Operation != "Post Contacts"; };
    QString error;
    // A link is requested as well, to show that none is left behind when its contact fails.
    EXPECT_EQ(SaveContactRecord(*module_, record, {1, 4000, 77, 2000}, error), TContactSaveResult::Failed);
    EXPECT_FALSE(error.isEmpty());
    // Still -1, so the retry below adds a row instead of looking for one that was never written.
    EXPECT_EQ(record.Id, -1);
    EXPECT_EQ(module_->Contacts->GetRecordCount(), 0);
    EXPECT_EQ(linkRows(*module_), 0);
    // A transaction left open would also take in whatever is written next.
    EXPECT_FALSE(module_->Zentv->InTransaction());
    // The table object takes the next write as usual.
    module_->Zentv->WriteFailureHook = nullptr;
    ASSERT_EQ(SaveContactRecord(*module_, record, {}, error), TContactSaveResult::Saved) << error.toStdString();
    // One row, from the retry alone.
    EXPECT_EQ(module_->Contacts->GetRecordCount(), 1);
}

} // namespace
