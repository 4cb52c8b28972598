// The contact editor's name texts and built-in lists (see contact_names.h).
#include "sections/contacts/editor/contact_names.h"

#include "app/settings/default_files.h"
#include "engine/collation/collation.h"
#include "foundation/utils/text_utils.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Derives the contact editor's name texts and supplies its choice lists, without keeping state
// apart from the country list. FormatFileAs is the centre of the File As code: MatchFileAsFormat
// runs it for one format after another to find the one behind a stored text, and FileAsMenuItems
// runs it to build captions. Both hand out positions in the caller's format list, so that list has
// to keep its order for as long as an index is in use. The full name and the caption are built
// separately, with the same trimming and collapsing of blanks.
QString collapseBlanks(QString Text)
{
    // One pass only halves a run, so it repeats until no pair is left: four blanks become two,
    // then one. Only the blank itself is collapsed; a TAB inside the text stays.
    while (Text.contains(u"  "_s))
        Text.replace(u"  "_s, u" "_s);
    return Text;
}

int compareWithoutCase(const QString& Left, const QString& Right)
{
    // The lengths go along with the pointers, and both strings outlive the call, so the UTF-16
    // data needs no copy. Callers use only the sign of the result.
    return ruv::CompareTextW(reinterpret_cast<const char16_t*>(Left.utf16()), int32_t(Left.size()),
                             reinterpret_cast<const char16_t*>(Right.utf16()), int32_t(Right.size()), true);
}

} // namespace

QString FormatFileAs(const TvelmPersonName& Name, const QString& Format)
{
    // Works on a copy, one word after another, so text put in by an earlier step is searched by
    // the later ones: with the format "FirstName", a first name of "LastName" and a last name of
    // "Smith", the result is "Smith". Changing the order of the steps changes such results, and
    // with them which stored texts match a format.
    QString text = Format;
    text.replace(u"Prefix"_s, Name.Prefix);
    text.replace(u"FirstName"_s, Name.FirstName);
    text.replace(u"LastName"_s, Name.LastName);
    text.replace(u"MiddleName"_s, Name.MiddleName);
    text.replace(u"Suffix"_s, Name.Suffix);
    text.replace(u"CompanyName"_s, Name.CompanyName);
    text.replace(u"NickName"_s, Name.NickName);
    // Empty parts leave their separators behind: "FirstName MiddleName LastName" for John Smith
    // gives "John  Smith" with two blanks, which becomes "John Smith". Punctuation stays, so a
    // last name alone in "LastName, FirstName" gives "Smith,".
    return collapseBlanks(TrimBlanks(text));
}

int MatchFileAsFormat(const QString& Text, const TvelmPersonName& Name, const QStringList& Formats)
{
    // When two formats give the same text, as "FirstName" and "FirstName MiddleName" do without a
    // middle name, the lower index wins. The comparison is exact, so Name has to hold the parts
    // the text was made from.
    for (int i = 0; i < Formats.size(); ++i)
        if (FormatFileAs(Name, Formats[i]) == Text)
            return i;
    return -1;
}

int FindFileAsIndex(const QString& Text, const TvelmPersonName& Name, const QStringList& Formats)
{
    // Turns the -1 of no match into 0. An empty Formats gives 0 as well, so the result alone does
    // not prove that there is an entry to index.
    return std::max(0, MatchFileAsFormat(Text, Name, Formats));
}

std::vector<TFileAsMenuItem> FileAsMenuItems(const TvelmPersonName& Name, const QStringList& Formats)
{
    std::vector<TFileAsMenuItem> items;
    for (int i = 0; i < Formats.size(); ++i) {
        const QString text = FormatFileAs(Name, Formats[i]);
        // The test for content runs on a copy, so the caption keeps its punctuation.
        QString probe = collapseBlanks(text);
        for (const QChar c : {u' ', u'(', u')', u','})
            probe.remove(c);
        // "()" loses both parentheses and is skipped, while "Smith ()" still holds "Smith" and is
        // kept.
        if (TrimBlanks(probe).isEmpty())
            continue;
        QString caption = text;
        // In Qt menu texts a single "&" marks the shortcut letter and "&&" shows one ampersand, so
        // "Acme & Co" has to become "Acme && Co".
        caption.replace(u"&"_s, u"&&"_s);
        // The index is the format's place in Formats, not the item's place in the menu; the two
        // drift apart as soon as a format is skipped.
        items.push_back({i, caption, Formats[i]});
    }
    return items;
}

QString AssembleFullName(const QString& Title, const QString& First, const QString& Middle, const QString& Last,
                         const QString& Suffix)
{
    // The separators are added even around empty parts, and the cleaning removes the surplus:
    // "Mr." and "John" alone give "Mr. John" plus three blanks, collapsed to one and then trimmed
    // away. Five empty parts give an empty string.
    return TrimBlanks(collapseBlanks(Title + u' ' + First + u' ' + Middle + u' ' + Last + u' ' + Suffix));
}

QString ContactDetailsCaption(const QString& FullName)
{
    const QString name = TrimBlanks(FullName);
    // Tested after trimming, so a name of nothing but blanks also gets the plain caption.
    return name.isEmpty() ? u"Contact Details"_s : name + u" - Contact Details"_s;
}

void SortWithoutCase(QStringList& List)
{
    // The comparison must be true only for "less": the sort needs a strict order, and entries that
    // differ in case alone have to count as equal for the stable sort to keep them in place.
    std::stable_sort(List.begin(), List.end(),
                     [](const QString& A, const QString& B) { return compareWithoutCase(A, B) < 0; });
}

int IndexOfWithoutCase(const QStringList& List, const QString& Text)
{
    // A plain search from the front, so List need not be sorted and the first of several equal
    // entries is found. Equality here is Qt's case-insensitive compare, not the collation that
    // SortWithoutCase uses.
    for (int i = 0; i < List.size(); ++i)
        if (List[i].compare(Text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The entries as the Defaults folder's lists first hold them (unsorted).
QStringList BuiltInNamePrefixes() { return DefaultsListEntries(8); }
QStringList BuiltInNameSuffixes() { return DefaultsListEntries(9); }
QStringList BuiltInFileAsFormats() { return DefaultsListEntries(10); }
QStringList BuiltInPhoneLabels() { return DefaultsListEntries(7); }
QStringList BuiltInEmailLabels() { return DefaultsListEntries(5); }
QStringList BuiltInURLLabels() { return DefaultsListEntries(6); }
QStringList BuiltInCustomFieldLabels() { return DefaultsListEntries(4); }

const QStringList& CountryNames()
{
    // Built once, on the first call, and shared by all callers, so the returned reference stays
    // valid after the call. Nothing sorts the names, so a new one has to be put in its place by
    // hand; accented letters come late in the order, as with "Réunion" after "Rwanda".
    static const QStringList names{
    u"Afghanistan"_s, u"Albania"_s, u"Algeria"_s, u"American Samoa"_s, u"Andorra"_s, u"Angola"_s, u"Anguilla"_s,
    u"Antarctica"_s, u"Antigua and Barbuda"_s, u"Argentina"_s, u"Armenia"_s, u"Aruba"_s, u"Australia"_s,
    u"Austria"_s, u"Azerbaijan"_s, u"Bahrain"_s, u"Bangladesh"_s, u"Barbados"_s, u"Belarus"_s, u"Belgium"_s,
    u"Belize"_s, u"Benin"_s, u"Bermuda"_s, u"Bhutan"_s, u"Bolivia"_s, u"Bosnia and Herzegovina"_s, u"Botswana"_s,
    u"Bouvet Island"_s, u"Brazil"_s, u"British Indian Ocean Territory"_s, u"British Virgin Islands"_s,
    u"Brunei Darussalam"_s, u"Bulgaria"_s, u"Burkina Faso"_s, u"Burma"_s, u"Burundi"_s, u"Cambodia"_s, u"Cameroon"_s,
    u"Canada"_s, u"Cape Verde"_s, u"Cayman Islands"_s, u"Central African Republic"_s, u"Chad"_s, u"Chile"_s,
    u"China"_s, u"Christmas Island"_s, u"Cocos (Keeling) Islands"_s, u"Colombia"_s, u"Comoros"_s,
    u"Congo, Democratic Republic of the"_s, u"Congo, Republic of the"_s, u"Cook Islands"_s, u"Costa Rica"_s,
    u"Cote d'Ivoire"_s, u"Croatia"_s, u"Cuba"_s, u"Cyprus"_s, u"Czech Republic"_s, u"Denmark"_s, u"Djibouti"_s,
    u"Dominica"_s, u"Dominican Republic"_s, u"East Timor"_s, u"Ecuador"_s, u"Egypt"_s, u"El Salvador"_s,
    u"Equatorial Guinea"_s, u"Eritrea"_s, u"Estonia"_s, u"Ethiopia"_s, u"Falkland Islands (Islas Malvinas)"_s,
    u"Faroe Islands"_s, u"Fiji"_s, u"Finland"_s, u"France"_s, u"France, Metropolitan"_s, u"French Guiana"_s,
    u"French Polynesia"_s, u"French Southern and Antarctic Lands"_s, u"Gabon"_s, u"Georgia"_s, u"Germany"_s,
    u"Ghana"_s, u"Gibraltar"_s, u"Greece"_s, u"Greenland"_s, u"Grenada"_s, u"Guadeloupe"_s, u"Guam"_s,
    u"Guatemala"_s, u"Guernsey"_s, u"Guinea"_s, u"Guinea-Bissau"_s, u"Guyana"_s, u"Haiti"_s,
    u"Heard Island and McDonald Islands"_s, u"Holy See (Vatican City)"_s, u"Honduras"_s, u"Hong Kong (SAR)"_s,
    u"Hungary"_s, u"Iceland"_s, u"India"_s, u"Indonesia"_s, u"Iran"_s, u"Iraq"_s, u"Ireland"_s, u"Israel"_s,
    u"Italy"_s, u"Jamaica"_s, u"Japan"_s, u"Jersey"_s, u"Jordan"_s, u"Kazakhstan"_s, u"Kenya"_s, u"Kiribati"_s,
    u"Korea, North"_s, u"Korea, South"_s, u"Kuwait"_s, u"Kyrgyzstan"_s, u"Laos"_s, u"Latvia"_s, u"Lebanon"_s,
    u"Lesotho"_s, u"Liberia"_s, u"Libya"_s, u"Liechtenstein"_s, u"Lithuania"_s, u"Luxembourg"_s, u"Macao"_s,
    u"Macedonia, The Former Yugoslav Republic of"_s, u"Madagascar"_s, u"Malawi"_s, u"Malaysia"_s, u"Maldives"_s,
    u"Mali"_s, u"Malta"_s, u"Man, Isle of"_s, u"Marshall Islands"_s, u"Martinique"_s, u"Mauritania"_s,
    u"Mauritius"_s, u"Mayotte"_s, u"Mexico"_s, u"Micronesia, Federated States of"_s, u"Moldova"_s, u"Monaco"_s,
    u"Mongolia"_s, u"Montserrat"_s, u"Morocco"_s, u"Mozambique"_s, u"Namibia"_s, u"Nauru"_s, u"Nepal"_s,
    u"Netherlands"_s, u"Netherlands Antilles"_s, u"New Caledonia"_s, u"New Zealand"_s, u"Nicaragua"_s, u"Niger"_s,
    u"Nigeria"_s, u"Niue"_s, u"Norfolk Island"_s, u"Northern Mariana Islands"_s, u"Norway"_s, u"Oman"_s,
    u"Pakistan"_s, u"Palau"_s, u"Palestinian Territory, Occupied"_s, u"Panama"_s, u"Papua New Guinea"_s,
    u"Paraguay"_s, u"Peru"_s, u"Philippines"_s, u"Pitcairn Islands"_s, u"Poland"_s, u"Portugal"_s, u"Puerto Rico"_s,
    u"Qatar"_s, u"Romania"_s, u"Russia"_s, u"Rwanda"_s, u"Réunion"_s, u"Saint Helena"_s, u"Saint Kitts and Nevis"_s,
    u"Saint Lucia"_s, u"Saint Pierre and Miquelon"_s, u"Saint Vincent and the Grenadines"_s, u"Samoa"_s,
    u"San Marino"_s, u"Saudi Arabia"_s, u"Senegal"_s, u"Seychelles"_s, u"Sierra Leone"_s, u"Singapore"_s,
    u"Slovakia"_s, u"Slovenia"_s, u"Solomon Islands"_s, u"Somalia"_s, u"South Africa"_s,
    u"South Georgia and the South Sandwich Islands"_s, u"Spain"_s, u"Sri Lanka"_s, u"Sudan"_s, u"Suriname"_s,
    u"Svalbard"_s, u"Swaziland"_s, u"Sweden"_s, u"Switzerland"_s, u"Syria"_s, u"São Tomé and Príncipe"_s,
    u"Taiwan"_s, u"Tajikistan"_s, u"Tanzania"_s, u"Thailand"_s, u"The Bahamas"_s, u"The Gambia"_s, u"Togo"_s,
    u"Tokelau"_s, u"Tonga"_s, u"Trinidad and Tobago"_s, u"Tunisia"_s, u"Turkey"_s, u"Turkmenistan"_s,
    u"Turks and Caicos Islands"_s, u"Tuvalu"_s, u"Uganda"_s, u"Ukraine"_s, u"United Arab Emirates"_s,
    u"United Kingdom"_s, u"United States"_s, u"United States Minor Outlying Islands"_s, u"Uruguay"_s,
    u"Uzbekistan"_s, u"Vanuatu"_s, u"Venezuela"_s, u"Vietnam"_s, u"Virgin Islands"_s, u"Wallis and Futuna"_s,
    u"Western Sahara"_s, u"Yemen"_s, u"Yugoslavia"_s, u"Zambia"_s, u"Zimbabwe"_s,
    };
    return names;
}
