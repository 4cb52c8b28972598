// The contact of a vCard (see contact_vcard.h).
#include "sections/contacts/editor/contact_vcard.h"

#include "platform/vcard/vcard_reader.h"

using namespace Qt::StringLiterals;

namespace {

// Adds Label TAB Value CR LF to Text when Value is not empty; the first
// such value becomes Primary.
void addEntry(QString& Text, QString& Primary, const QString& Label, const QString& Value)
{
    if (Value.isEmpty())
        return;
    if (Primary.isEmpty())
        Primary = Value;
    Text += Label + u'\t' + Value + u"\r\n"_s;
}

} // namespace

TContactFromVCard ContactFromVCard(const TVCard& Card)
{
    TContactFromVCard contact;
    // An alias into the result: everything set through it is already in the returned contact.
    TContactRecord& r = contact.Record;
    r.Title = Card.Prefix;
    r.FirstName = Card.GivenName;
    r.LastName = Card.FamilyName;
    r.MiddleName = Card.AdditionalNames.join(u' ');
    r.Suffix = Card.Suffix;
    r.FullName = Card.FormattedName;
    r.CompanyName = Card.Organization;
    // The same limit as for a stored date; at 1 or below the record keeps its default 0.
    if (Card.Birthday > 1)
        r.Birthday = Card.Birthday;
    // Stops at the shorter side: of four addresses the last is dropped, and with one the other two
    // pages stay empty.
    for (size_t i = 0; i < Card.Addresses.size() && i < r.Addresses.size(); ++i) {
        const TVCardAddress& from = Card.Addresses[i];
        r.Addresses[i] = {from.Street, from.Locality, from.Region, from.PostalCode, from.Country};
    }
    r.JobTitle = Card.Title;
    r.Profession = Card.Role;
    r.NickName = Card.NickNames.join(u' ');
    // The lists are first built as text in the form the columns use, so ListFromText parses them
    // exactly as it does for a stored row.
    QString telephones, mails, urls;
    for (const TVCardTelephone& telephone : Card.Telephones)
        addEntry(telephones, r.PrimaryTelephoneNumber, VCardTelephoneLabel(telephone.Types), telephone.Number);
    for (int i = 0; i < Card.Emails.size(); ++i)
        addEntry(mails, r.PrimaryEmailAddress, u"Mail %1"_s.arg(i + 1), Card.Emails[i]);
    for (int j = 0; j < Card.Urls.size(); ++j)
        addEntry(urls, r.PrimaryURL, u"URL %1"_s.arg(j + 1), Card.Urls[j]);
    ListFromText(telephones, r.TelephoneNumbers);
    ListFromText(mails, r.EmailAddresses);
    ListFromText(urls, r.URLs);
    // A break inside a note stays, so "two CR LF three" takes two lines.
    for (const QString& note : Card.Notes)
        contact.Comments += note + u"\r\n"_s;
    contact.HasSortString = !Card.SortString.isEmpty();
    return contact;
}
