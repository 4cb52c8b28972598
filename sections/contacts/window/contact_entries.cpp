// The contacts window's entries and cards (see contact_entries.h).
#include "sections/contacts/window/contact_entries.h"

#include "data/front/query_columns.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/front/stored_name_order.h"
#include "sections/finance/frame/item_list_statement.h"
#include "platform/cardgrid/cardgrid_model.h"
#include "base/dataset/streams.h"
#include "sections/contacts/window/contact_columns.h"
#include "sections/contacts/window/contact_list_statement.h"

#include <QElapsedTimer>

namespace {

// Turns rows of the contacts list into entries, and entries into cards of a card grid.
// ReadContactList prepares and opens the statement, reads each row through ReadContactEntry and,
// for rows read in place, restores the name order itself. AddContactCard then builds the card of
// one entry from its fields and picture bytes, with helpers for the colours, the address text and
// the lines. Entries and Pictures are parallel vectors when pictures are read, so code that
// reorders or skips in one must do the same in the other.
constexpr TColor32 kCardLinkColor = 0xFF0000FFu;

template <class TSource>
TDateTime guardedDate(const TSource& Query, const char* Name)
{
    // Only the date fields are guarded: one unreadable birthday becomes 0 and the list still
    // loads, while an error in another field leaves ReadContactEntry and ends the load.
    try {
        return Query.GetAsDateTime(Name);
    } catch (const std::exception&) {
        return 0;
    }
}

void addLine(TcgCellObject& Card, int& Key, const char* Name, const QString& Text, int Kind, int Image,
             TColor32 Color)
{
    // Key is the caller's counter, taken by reference, so the lines of a card are numbered from 0
    // in the order of the calls.
    TcgCellData* line = Card.AddCellData(Key++);
    line->Name = QString::fromLatin1(Name);
    line->Text = Text;
    line->Kind = Kind;
    line->ImageIndex = Image;
    line->TextColor = Color;
    line->Images = Card.LineImages;
}

// The entry of the current row of a query or a table.
template <class TSource>
TContactNodeData readEntry(const TSource& Query, TDateTime Today)
{
    TContactNodeData e;
    auto text = [&Query](const char* Name) { return Query.GetAsWideString(Name); };
    e.Id = Query.GetAsInteger("id");
    e.FileAs = text("FileAs");
    e.Flag1 = Query.GetAsInteger("flag1");
    e.Folder = Query.GetAsInteger("Folder");
    e.EntryID = text("EntryID");
    e.DisplayName = e.FileAs;
    e.FullName = text("FullName");
    e.Title = text("Title");
    e.FirstName = text("FirstName");
    e.Initials = text("Initials");
    e.LastName = text("LastName");
    e.MiddleName = text("MiddleName");
    e.Suffix = text("Suffix");
    e.JobTitle = text("JobTitle");
    e.CompanyName = text("CompanyName");
    e.Anniversary = guardedDate(Query, "Anniversary");
    e.AssistantName = text("AssistantName");
    e.Birthday = guardedDate(Query, "Birthday");
    e.PrimaryTelephoneNumber = text("PrimaryTelephoneNumber");
    e.PrimaryEmailAddress = text("PrimaryEmailAddress");
    e.PrimaryURL = text("PrimaryURL");
    e.BusinessAddressCity = text("BusinessAddressCity");
    e.BusinessAddressCountry = text("BusinessAddressCountry");
    e.BusinessAddressPostalCode = text("BusinessAddressPostalCode");
    e.BusinessAddressState = text("BusinessAddressState");
    e.BusinessAddressStreet = text("BusinessAddressStreet");
    e.ComputerNetworkName = text("ComputerNetworkName");
    e.Department = text("Department");
    e.HomeAddressCity = text("HomeAddressCity");
    e.HomeAddressCountry = text("HomeAddressCountry");
    e.HomeAddressPostalCode = text("HomeAddressPostalCode");
    e.HomeAddressState = text("HomeAddressState");
    e.HomeAddressStreet = text("HomeAddressStreet");
    e.ManagerName = text("ManagerName");
    e.NickName = text("NickName");
    e.OfficeLocation = text("OfficeLocation");
    e.OtherAddressCity = text("OtherAddressCity");
    e.OtherAddressCountry = text("OtherAddressCountry");
    e.OtherAddressPostalCode = text("OtherAddressPostalCode");
    e.OtherAddressState = text("OtherAddressState");
    e.OtherAddressStreet = text("OtherAddressStreet");
    e.Profession = text("Profession");
    e.Spouse = text("Spouse");
    // The cast through uint32_t keeps the 32 bits of a negative stored value: -1 becomes
    // 0xFFFFFFFF before it is made a TColor.
    e.CardColor = TColor(uint32_t(Query.GetAsInteger("flag5")));
    ComputeContactDates(e, Today);
    return e;
}

}  // namespace

// Both overloads run the same template, so a field added to readEntry must exist in the list query
// and in the table.
TContactNodeData ReadContactEntry(const TVelmDBQuery& Query, TDateTime Today) { return readEntry(Query, Today); }

TContactNodeData ReadContactEntry(const TVelmDBTable& Table, TDateTime Today) { return readEntry(Table, Today); }

namespace {

// The entries (and their pictures) in the order of ORDER BY FileAs, id.
void putInStoredOrder(TContactListRead& Read, const std::vector<bool>& Unnamed)
{
    std::vector<QString> names;
    std::vector<int> ids;
    names.reserve(Read.Entries.size());
    ids.reserve(Read.Entries.size());
    for (const auto& entry : Read.Entries) {
        names.push_back(entry->FileAs);
        ids.push_back(entry->Id);
    }
    // Each element of order is an old position: {2, 0, 1} puts the old third entry first. A
    // position must not occur twice, because its entry is moved out the first time.
    const std::vector<size_t> order = StoredNameOrder(names, Unnamed, ids);
    std::vector<std::unique_ptr<TContactNodeData>> entries;
    entries.reserve(order.size());
    std::vector<QByteArray> pictures;
    for (size_t at : order) {
        entries.push_back(std::move(Read.Entries[at]));
        if (at < Read.Pictures.size())
            pictures.push_back(std::move(Read.Pictures[at]));
    }
    Read.Entries = std::move(entries);
    // Without pictures the vector stays empty, which is how it was handed in; otherwise it is
    // replaced together with Entries to stay parallel.
    if (!Read.Pictures.empty())
        Read.Pictures = std::move(pictures);
}

}  // namespace

TContactListRead ReadContactList(TVelmDBQuery& Query, const TContactListStatement& Statement, TDateTime Today,
                                 bool ReadPictures, bool InPlace)
{
    TContactListRead read;
    // The statement is copied because the in-place read swaps its Sql for the unordered text, and
    // the caller's object must stay as it was.
    TContactListStatement run = Statement;
    if (InPlace)
        run.Sql = run.UnorderedSql;
    PrepareContactListQuery(Query, run);
    Query.SetReadInPlace(InPlace);
    // The query belongs to the caller, so its in-place mode is switched off by a destructor: that
    // also happens when Open or the reading of a row throws.
    struct TEndInPlace {
        TVelmDBQuery& Query;
        ~TEndInPlace() { Query.SetReadInPlace(false); }
    } endInPlace{Query};
    // Times Open alone; fetching the rows and putting them in order are not in OpenMs.
    QElapsedTimer timer;
    timer.start();
    Query.Open();
    read.OpenMs = timer.elapsed();
    std::vector<bool> unnamed;
    const TQueryColumn fileAs(Query, "FileAs");
    for (Query.First(); !Query.GetEof(); Query.Next()) {
        read.Entries.push_back(std::make_unique<TContactNodeData>(ReadContactEntry(Query, Today)));
        // A NULL name has to be noted while its row is current, since the entry keeps FileAs only
        // as text. putInStoredOrder needs one flag per entry, in reading order.
        if (InPlace)
            unnamed.push_back(fileAs.IsNull());
        if (!ReadPictures)
            continue;
        // Starts empty and is pushed even when the row gives no stream, so that Pictures[i] still
        // belongs to Entries[i].
        QByteArray bytes;
        if (std::unique_ptr<TStream> stream = Query.CreateBlobStream("ContactImage", TBlobStreamMode::bmRead)) {
            const std::vector<uint8_t> all = stream->ReadAll();
            // This QByteArray constructor copies the bytes, so the vector may go out of scope
            // right after.
            bytes = QByteArray(reinterpret_cast<const char*>(all.data()), qsizetype(all.size()));
        }
        read.Pictures.push_back(bytes);
    }
    Query.Close();
    if (InPlace)
        putInStoredOrder(read, unnamed);
    return read;
}

QString ContactAddressText(const QString& Street, const QString& City, const QString& State,
                           const QString& PostalCode, const QString& Country)
{
    QString text;
    // Street "1 Main St" and city "Oslo" with the rest empty give "1 Main St\r\nOslo\r\n"; five
    // empty parts give an empty text.
    for (const QString* part : {&Street, &City, &State, &PostalCode, &Country})
        if (!part->isEmpty())
            text += *part + QStringLiteral("\r\n");
    return text;
}

void ColourContactCard(TcgCellObject& Card, TColor CardColor)
{
    if (CardColor != 0 && CardColor != clNone) {
        // The shade is taken from the TColor first and converted afterwards, as ShiftColor works
        // on the palette's colour type and the card stores TColor32.
        const TColor32 dark = TcgGridModel::PaletteColor(ShiftColor(CardColor, -32));
        Card.HeaderColor = dark;
        Card.BorderColor = dark;
        Card.BodyColor = TcgGridModel::PaletteColor(CardColor);
        return;
    }
    // The theme's colours are copied into the card as values, so after a change of theme this has
    // to run again for the card to follow.
    Card.HeaderColor = TcgGridModel::PaletteColor(ThemePalette.BtnFace);
    Card.BodyColor = TcgGridModel::PaletteColor(ThemePalette.Window);
    Card.BorderColor = TcgGridModel::PaletteColor(ThemePalette.BtnShadow);
}

TcgCellObject* AddContactCard(TcgGridModel& Grid, TContactNodeData& Entry, const TContactCardOptions& Options,
                              const QByteArray& Picture)
{
    TcgCellObject* card = Grid.AddCell(-1, -1);
    // The card carries the contact's id, which leads from a card back to its contact.
    card->Number = Entry.Id;
    card->BorderWidth = 1;
    card->ShowShadow = false;
    ColourContactCard(*card, Entry.CardColor);
    card->Caption = Entry.DisplayName;
    // Must be set before the first addLine, because every line copies the card's LineImages when
    // it is created.
    card->LineImages = Options.LineImages;
    card->HeaderImages = Options.HeaderImages;
    card->HeaderImageIndex = Entry.FlagImageIndex;
    card->Width = Grid.DefCellWidth;
    const TColor32 text = TcgGridModel::PaletteColor(ThemePalette.WindowText);
    // Lines are added even when their text is empty, so the keys depend on the options alone: with
    // just the business address they run from 0 to 5, with all three addresses from 0 to 7.
    int key = 0;
    addLine(*card, key, "JobTitle", Entry.JobTitle, 0, -1, text);
    addLine(*card, key, "CompanyName", Entry.CompanyName, 2, -1, text);
    if (Options.BusinessAddress)
        addLine(*card, key, "Address",
                ContactAddressText(Entry.BusinessAddressStreet, Entry.BusinessAddressCity, Entry.BusinessAddressState,
                                   Entry.BusinessAddressPostalCode, Entry.BusinessAddressCountry),
                2, kCardAddressImage, text);
    if (Options.HomeAddress)
        addLine(*card, key, "Home",
                ContactAddressText(Entry.HomeAddressStreet, Entry.HomeAddressCity, Entry.HomeAddressState,
                                   Entry.HomeAddressPostalCode, Entry.HomeAddressCountry),
                2, kCardAddressImage, text);
    if (Options.OtherAddress)
        addLine(*card, key, "Other",
                ContactAddressText(Entry.OtherAddressStreet, Entry.OtherAddressCity, Entry.OtherAddressState,
                                   Entry.OtherAddressPostalCode, Entry.OtherAddressCountry),
                2, kCardAddressImage, text);
    // The mail, URL and telephone lines share kind 1 and the link colour, unlike the lines above,
    // which use the window text colour.
    addLine(*card, key, "PrimaryEmailAddress", Entry.PrimaryEmailAddress, 1, kCardMailImage, kCardLinkColor);
    addLine(*card, key, "PrimaryURL", Entry.PrimaryURL, 1, kCardURLImage, kCardLinkColor);
    addLine(*card, key, "PrimaryTelephoneNumber", Entry.PrimaryTelephoneNumber, 1, kCardTelephoneImage,
            kCardLinkColor);
    if (!Picture.isEmpty()) {
        QImage image;
        // No format is passed, so Qt detects it from the bytes. ShowPicture is set only after a
        // successful decode, so unreadable bytes do not turn the picture on.
        if (image.loadFromData(Picture)) {
            card->Picture = image;
            card->ShowPicture = true;
            card->PicturePosition = 0;
        }
    }
    // A plain pointer without ownership: it must not be used once the grid has dropped the card. A
    // second call for the same entry adds another card and points the entry at the newer one.
    Entry.Card = card;
    return card;
}
