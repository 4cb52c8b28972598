// The contact row mapping (see contact_record.h).
#include "sections/contacts/editor/contact_record.h"

#include "data/front/velm_db_table.h"
#include "foundation/utils/text_utils.h"
#include "base/dataset/streams.h"

#include <memory>
#include <stdexcept>

namespace {

using R = TContactRecord;

// Moves a contact between a record and the current row of a table, driven by small tables of
// column names, widths and member pointers, so that cutting, reading and writing run over the same
// lists. Plain texts, address parts and multi-value lists each have their own table, while dates,
// numbers, the body and the picture are handled one by one. The text table is built once and
// shared; the others are constants. Cutting is a separate step that writing does not perform, and
// both row functions work on whatever row the caller has positioned the table on.
std::vector<TContactTextColumn> makeTextColumns()
{
    std::vector<TContactTextColumn> columns = {
        {"FileAs", 40, &R::FileAs},
        {"FullName", 160, &R::FullName},
        {"Title", 40, &R::Title},
        {"FirstName", 40, &R::FirstName},
        {"LastName", 40, &R::LastName},
        {"MiddleName", 40, &R::MiddleName},
        {"Suffix", 20, &R::Suffix},
        {"JobTitle", 40, &R::JobTitle},
        {"CompanyName", 40, &R::CompanyName},
        {"ComputerNetworkName", 40, &R::ComputerNetworkName},
        {"Department", 40, &R::Department},
        {"OfficeLocation", 40, &R::OfficeLocation},
        {"Profession", 40, &R::Profession},
        {"NickName", 40, &R::NickName},
        {"Spouse", 40, &R::Spouse},
        {"ManagerName", 80, &R::ManagerName},
        {"AssistantName", 80, &R::AssistantName},
        {"PrimaryEmailAddress", 100, &R::PrimaryEmailAddress},
        {"PrimaryURL", 120, &R::PrimaryURL},
        {"PrimaryTelephoneNumber", 60, &R::PrimaryTelephoneNumber},
    };
    return columns;
}

// A multi-value column: a list of rows in the record, one memo text in the table. ListFromText and
// ListToText convert between the two.
struct TListColumn {
    const char* Name;
    TContactListRows TContactRecord::*Member;
};
constexpr TListColumn kListColumns[] = {
    {"EmailAddresses", &R::EmailAddresses},
    {"URLs", &R::URLs},
    {"TelephoneNumbers", &R::TelephoneNumbers},
    {"ExtraFields", &R::ExtraFields},
};

// One address part without its page. The column name is a page prefix plus Suffix, so five entries
// serve all fifteen address columns.
struct TAddressPart {
    const char* Suffix;
    int Width;
    QString TContactAddress::*Member;
};
constexpr TAddressPart kAddressParts[] = {
    {"Street", 200, &TContactAddress::Street},
    {"City", 40, &TContactAddress::City},
    {"State", 40, &TContactAddress::State},
    {"PostalCode", 40, &TContactAddress::PostalCode},
    {"Country", 40, &TContactAddress::Country},
};

// Page 1 with the City part gives "HomeAddressCity". Page indexes the prefixes unchecked, so it
// must stay below 3.
std::string addressColumn(size_t Page, const TAddressPart& Part)
{
    return std::string(kContactAddressPrefixes[Page]) + Part.Suffix;
}

// Falls back to the plain string getter when the memo getter throws; an exception from the
// fallback itself reaches the caller.
QString memo(const TVelmDBTable& Table, const std::string& Name)
{
    try {
        return Table.GetWideMemo(Name);
    } catch (const std::exception&) {
        return Table.GetAsWideString(Name);
    }
}

// Negative values become 0 as well; 1.5 is kept.
TDateTime storedDate(TDateTime Value) { return Value > 1 ? Value : 0; }

} // namespace

const std::vector<TContactTextColumn>& ContactTextColumns()
{
    // Built on the first call only; the returned reference stays valid until the program ends.
    static const std::vector<TContactTextColumn> columns = makeTextColumns();
    return columns;
}

void CutToColumns(TContactRecord& Record)
{
    // truncate counts UTF-16 units and leaves shorter texts as they are: 60 characters in
    // CompanyName become 40. The address widths stand in kAddressParts, hence the second pass
    // below.
    for (const TContactTextColumn& column : ContactTextColumns())
        (Record.*column.Member).truncate(column.Width);
    for (TContactAddress& address : Record.Addresses)
        for (const TAddressPart& part : kAddressParts)
            (address.*part.Member).truncate(part.Width);
}

void ReadContactRecord(const TVelmDBTable& Table, TContactRecord& Record)
{
    Record.Id = Table.GetAsInteger("id");
    Record.Folder = Table.GetAsInteger("Folder");
    for (const TContactTextColumn& column : ContactTextColumns())
        Record.*column.Member = Table.GetAsWideString(column.Name);
    for (size_t page = 0; page < Record.Addresses.size(); ++page)
        for (const TAddressPart& part : kAddressParts)
            Record.Addresses[page].*part.Member = Table.GetAsWideString(addressColumn(page, part));
    Record.Birthday = storedDate(Table.GetAsDateTime("Birthday"));
    Record.Anniversary = storedDate(Table.GetAsDateTime("Anniversary"));
    for (const TListColumn& column : kListColumns) {
        (Record.*column.Member).clear();
        // The list is emptied first, so a record that is read into twice holds no rows of the
        // earlier contact.
        ListFromText(memo(Table, column.Name), Record.*column.Member);
    }
    Record.Body = memo(Table, "Body");
    Record.FlagMarkerId = Table.GetAsInteger("flag1");
    const int32_t color = Table.GetAsInteger("flag5");
    Record.CardColor = color == 0 ? kContactNoColor : color;
    // Emptied before the stream is looked at, because a row without a picture skips the block
    // below and would otherwise leave the previous picture in a reused record.
    Record.ContactImage.clear();
    if (std::unique_ptr<TStream> stream = Table.CreateBlobStream("ContactImage", TBlobStreamMode::bmRead);
        stream && stream->Size() > 0) {
        Record.ContactImage.resize(qsizetype(stream->Size()));
        stream->Seek(0, TSeekOrigin::soBeginning);
        // The buffer is sized for the whole stream and then shrunk to the bytes really read: 900
        // read of 1000 leaves 900, with no filler at the end.
        Record.ContactImage.resize(qsizetype(stream->Read(Record.ContactImage.data(), Record.ContactImage.size())));
    }
}

void WriteContactRecord(TVelmDBTable& Table, const TContactRecord& Record, bool IsNew, TDateTime Now)
{
    // An existing row skips this block and so keeps its identity and creation time through every
    // later save.
    if (IsNew) {
        Table.SetAsString("EntryID", NewGuidString().toStdString());
        Table.SetAsDateTime("CreationTime", Now);
    }
    Table.SetAsInteger("Folder", Record.Folder);
    Table.SetAsDateTime("LastModificationTime", Now);
    Table.SetAsDateTime("Anniversary", Record.Anniversary > 0 ? Record.Anniversary : 0);
    Table.SetAsDateTime("Birthday", Record.Birthday > 0 ? Record.Birthday : 0);
    for (size_t page = 0; page < Record.Addresses.size(); ++page)
        for (const TAddressPart& part : kAddressParts)
            Table.SetAsWideString(addressColumn(page, part), Record.Addresses[page].*part.Member);
    Table.SetAsWideString("PrimaryEmailAddress", Record.PrimaryEmailAddress);
    Table.SetAsWideString("PrimaryURL", Record.PrimaryURL);
    Table.SetAsWideString("PrimaryTelephoneNumber", Record.PrimaryTelephoneNumber);
    Table.SetAsInteger("flag5", Record.CardColor);
    Table.SetAsInteger("flag1", Record.FlagMarkerId >= 1 ? Record.FlagMarkerId : 0);
    for (const TListColumn& column : kListColumns)
        Table.SetWideMemo(column.Name, ListToText(Record.*column.Member));
    Table.SetWideMemo("Body", Record.Body);
    {
        std::unique_ptr<TStream> stream = Table.CreateBlobStream("ContactImage", TBlobStreamMode::bmWrite);
        stream->Seek(0, TSeekOrigin::soBeginning);
        // Emptying the stream first keeps bytes of a longer old picture from remaining behind a
        // shorter new one.
        stream->SetSize(0);
        const QByteArray& image = Record.ContactImage;
        if (!image.isEmpty() && stream->Write(image.constData(), image.size()) != image.size())
            throw std::runtime_error("The contact's picture could not be written.");
        // Stored for an empty picture too, which is how a removed picture leaves the row.
        Table.StoreBlobStream("ContactImage", stream.get());
    }
    // The primary columns were written above, so they are passed over here. rfind with position 0
    // tests only the start of the name: "PrimaryURL" gives 0 and is skipped, "FileAs" gives npos
    // and is written.
    for (const TContactTextColumn& column : ContactTextColumns())
        if (std::string_view(column.Name).rfind("Primary", 0) != 0)
            Table.SetAsWideString(column.Name, Record.*column.Member);
    Table.SetAsDateTime("LastModificationTime", Now);
    Table.SetAsDateTime("LastIndexTime", 0);
}
