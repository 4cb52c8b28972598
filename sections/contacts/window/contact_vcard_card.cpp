// Contacts as vCards (see contact_vcard_card.h).
#include "sections/contacts/window/contact_vcard_card.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime_format.h"
#include "foundation/utils/text_utils.h"
#include "platform/vcard/vcard_reader.h"
#include "platform/vcard/vcard_writer.h"
#include "sections/contacts/editor/contact_editor_files.h"
#include "sections/contacts/window/contact_node_data.h"
#include "app/csv/csv_row_writer.h"

#include <stdexcept>

using namespace Qt::StringLiterals;

// Turns a contact into vCard text and a parsed card into a new Contacts row. Writing runs from the
// table through ContactCardValues to ContactVCard; reading runs from a TVCard through
// ContactRowFromVCard, which only collects column and value pairs, to PostContactCardRow, which
// appends them. StartContactCardTransaction comes before the posts of a file's cards, and nothing
// here commits. Database failures can arrive as an exception or as text in LastError, so the
// functions that write clear that text first and handle both.
TContactNodeData ContactCardValues(const TVelmDBTable& Contacts)
{
    TContactNodeData c;
    auto text = [&Contacts](const char* Name) { return Contacts.GetAsWideString(Name); };
    c.Id = Contacts.GetAsInteger("id");
    c.LastName = text("LastName");
    c.FirstName = text("FirstName");
    c.MiddleName = text("MiddleName");
    c.Title = text("Title");
    c.Suffix = text("Suffix");
    c.FullName = text("FullName");
    c.NickName = text("NickName");
    c.CompanyName = text("CompanyName");
    c.JobTitle = text("JobTitle");
    c.PrimaryTelephoneNumber = text("PrimaryTelephoneNumber");
    c.BusinessAddressStreet = text("BusinessAddressStreet");
    c.BusinessAddressCity = text("BusinessAddressCity");
    c.BusinessAddressState = text("BusinessAddressState");
    c.BusinessAddressPostalCode = text("BusinessAddressPostalCode");
    c.BusinessAddressCountry = text("BusinessAddressCountry");
    c.Profession = text("Profession");
    c.Birthday = Contacts.GetAsDateTime("Birthday");
    c.PrimaryEmailAddress = text("PrimaryEmailAddress");
    return c;
}

QByteArray ContactVCard(const TContactNodeData& Contact)
{
    QByteArray card = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    // The order is family, given and middle name, prefix, suffix, as in "Smith;Ann;Marie
    // Jo;Dr.;Jr.". The contact's Title is the prefix before the name; the job title has the TITLE
    // line further down.
    card += VCardLine("N", VCardStructuredValue({Contact.LastName, Contact.FirstName, Contact.MiddleName,
                                                 Contact.Title, Contact.Suffix}));
    card += VCardLine("FN", EscapeVCardText(Contact.FullName));
    card += VCardLine("NICKNAME", EscapeVCardText(Contact.NickName));
    card += VCardLine("ORG", EscapeVCardText(Contact.CompanyName));
    card += VCardLine("TITLE", EscapeVCardText(Contact.JobTitle));
    card += VCardLine("TEL;WORK;VOICE", EscapeVCardText(Contact.PrimaryTelephoneNumber));
    // Post office box and extended address stay empty: no contact column
    // holds them.
    card += VCardLine("ADR;WORK", VCardStructuredValue({QString(), QString(), Contact.BusinessAddressStreet,
                                                        Contact.BusinessAddressCity, Contact.BusinessAddressState,
                                                        Contact.BusinessAddressPostalCode,
                                                        Contact.BusinessAddressCountry}));
    card += VCardLine("ROLE", EscapeVCardText(Contact.Profession));
    // A birthday of 1 or less means none, the same limit ContactRowFromVCard uses. The line is
    // then left out, unlike the text lines, which are written even when empty.
    if (Contact.Birthday > 1)
        card += VCardLine("BDAY", QString::fromStdString(FormatDateTime("yyyymmdd", Contact.Birthday)));
    card += VCardLine("EMAIL;PREF;INTERNET", EscapeVCardText(Contact.PrimaryEmailAddress));
    card += "END:VCARD\r\n\r\n";
    return card;
}

namespace {

// A person comes under the letter of the family name, as the CSV import
// files people: a card's sort string is rare, and a File As of the company
// alone would put everyone of one firm under its name.
QString fileAsOf(const TVCard& Card)
{
    // The card's own sort string wins over the names: Ann Smith with the sort string "Smythe" is
    // filed under "Smythe".
    if (!Card.SortString.isEmpty())
        return Card.SortString;
    // Trimming removes the blank a missing part leaves: no family name and "Cher" give "Cher", and
    // two empty parts give an empty text, which moves on to the organisation.
    const QString name = (Card.FamilyName + u' ' + Card.GivenName).trimmed();
    if (!name.isEmpty())
        return name;
    if (!Card.Organization.trimmed().isEmpty())
        return Card.Organization.trimmed();
    return Card.FormattedName.trimmed();
}

} // namespace

TContactCardRow ContactRowFromVCard(const TVCard& Card)
{
    TContactCardRow row;
    auto& texts = row.Texts;
    // PostContactCardRow writes the pairs in this order. Two names cross over: the card's Prefix
    // goes to the Title column, and its Title to JobTitle.
    texts = {
        {"FileAs", fileAsOf(Card)},
        {"FullName", Card.FormattedName},
        {"Title", Card.Prefix},
        {"FirstName", Card.GivenName},
        {"LastName", Card.FamilyName},
        {"MiddleName", Card.AdditionalNames.join(u' ')},
        {"Suffix", Card.Suffix},
        {"JobTitle", Card.Title},
        {"CompanyName", Card.Organization},
        {"Profession", Card.Role},
        {"Body", Card.Notes.join(u"\r\n"_s)},
        {"NickName", Card.NickNames.join(u' ')},
    };
    static const char* const kAddressPages[] = {"Business", "Home", "Mailing"};
    // The place in the list picks the columns, not the kind of address: the first goes to
    // "BusinessAddress...", the second to "HomeAddress...". A fourth address is dropped, and a
    // missing one adds no pairs, so its columns are not set.
    for (size_t page = 0; page < 3 && page < Card.Addresses.size(); ++page) {
        const TVCardAddress& address = Card.Addresses[page];
        const std::string prefix = std::string(kAddressPages[page]) + "Address";
        texts.emplace_back(prefix + "Street", address.Street);
        texts.emplace_back(prefix + "City", address.Locality);
        texts.emplace_back(prefix + "State", address.Region);
        texts.emplace_back(prefix + "PostalCode", address.PostalCode);
        texts.emplace_back(prefix + "Country", address.Country);
    }
    row.Birthday = Card.Birthday > 1 ? Card.Birthday : 0;
    QString telephones, primaryTelephone, emails, primaryEmail, urls, primaryUrl;
    for (const TVCardTelephone& telephone : Card.Telephones)
        AppendListEntry(telephones, &primaryTelephone, VCardTelephoneLabel(telephone.Types), telephone.Number);
    // The number is the entry's place in the card, so with an empty second address the labels are
    // "Email 1" and "Email 3".
    for (int i = 0; i < Card.Emails.size(); ++i)
        AppendListEntry(emails, &primaryEmail, u"Email %1"_s.arg(i + 1), Card.Emails[i]);
    for (int i = 0; i < Card.Urls.size(); ++i)
        AppendListEntry(urls, &primaryUrl, u"URL %1"_s.arg(i + 1), Card.Urls[i]);
    // These pairs must come after the loops: each takes a copy of its string, which would still be
    // empty earlier.
    texts.emplace_back("TelephoneNumbers", telephones);
    texts.emplace_back("PrimaryTelephoneNumber", primaryTelephone);
    texts.emplace_back("EmailAddresses", emails);
    texts.emplace_back("PrimaryEmailAddress", primaryEmail);
    texts.emplace_back("URLs", urls);
    texts.emplace_back("PrimaryURL", primaryUrl);
    texts.emplace_back("ExtraFields", QString());
    return row;
}

bool PostContactCardRow(TVelmDB& Database, TVelmDBTable& Contacts, const TContactCardRow& Row, int Folder,
                        QString& Error)
{
    try {
        // The clock is read once, so a new contact's creation and modification times are equal.
        const TDateTime now = Now();
        Contacts.Append();
        Contacts.SetAsInteger("Folder", Folder);
        Contacts.SetAsDateTime("CreationTime", now);
        Contacts.SetAsDateTime("LastModificationTime", now);
        Contacts.SetAsWideString("EntryID", NewGuidString());
        for (const auto& [column, value] : Row.Texts)
            SetTextColumn(Contacts, column, value);
        Contacts.SetAsDateTime("Birthday", Row.Birthday);
        // Cleared right before the post, so that a text found afterwards belongs to this post and
        // not to an earlier call.
        Database.LastError.clear();
        if (Contacts.Post())
            return true;
        // Post can fail without an exception and without leaving a text; the fixed sentence then
        // keeps Error from being empty.
        Error = Database.LastError.empty() ? u"The contact was not written."_s
                                           : QString::fromStdString(Database.LastError);
    } catch (const std::exception& e) {
        Error = QString::fromLocal8Bit(e.what());
    }
    // Both kinds of failure come through here. The appended row is still pending and has to be
    // dropped before the table can take the next card. Cancel has its own try, because an
    // exception from it would otherwise leave the function in place of the False result.
    try {
        Contacts.Cancel();
    } catch (const std::exception&) {
        // The error that made the post fail is the one reported.
    }
    return false;
}

bool StartContactCardTransaction(Tdm& Module, QString& Error)
{
    // Has to come first, since the lines below reach through Zentv.
    if (!Module.Zentv) {
        Error = u"No database is open."_s;
        return false;
    }
    // An old text left here would make the check after the start take a good transaction for a
    // failed one.
    Module.Zentv->LastError.clear();
    try {
        Module.StartTransaction();
    } catch (const std::exception& e) {
        Error = QString::fromLocal8Bit(e.what());
        return false;
    }
    // A start that did not throw may still have failed, so an empty LastError is what counts as
    // success.
    if (Module.Zentv->LastError.empty())
        return true;
    // Copied before the rollback, so that nothing the rollback does to LastError can change the
    // reason reported.
    Error = QString::fromStdString(Module.Zentv->LastError);
    Module.RollbackTransaction();
    return false;
}

QString SkippedVCardsText(int Skipped)
{
    // Only exactly 1 takes the singular; 0 would read "0 cards could not be read".
    return Skipped == 1 ? u"1 card could not be read and was skipped: it is unfinished or too large."_s
                        : u"%1 cards could not be read and were skipped: they are unfinished or too large."_s.arg(Skipped);
}
