// The card lines of a contact and the row a card gives, without a
// database: the lines in their order with and without a birthday, the
// business address's empty extended part, the File As of a card by its
// sort string, names, organisation or formatted name, and several middle
// names and nicknames in one line. The contacts window's tests carry both through files, python3-vobject
// and the database.
#include "sections/contacts/window/contact_vcard_card.h"

#include "base/datetime/datetime.h"
#include "platform/vcard/vcard_reader.h"
#include "sections/contacts/window/contact_node_data.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Checks both directions on literal cards. For writing, a contact filled by hand is compared with
// the complete bytes of its card. For reading, rowOf parses a card with ReadVCard, converts it
// with ContactRowFromVCard and lays the pairs into a map by column name, adding the birthday,
// which the row keeps apart from its texts, as a number in text form. A card that can't be read is
// reported as a failure there, but the conversion still runs.
std::map<std::string, QString> rowOf(const char* Card)
{
    TVCard card;
    QString error;
    EXPECT_TRUE(ReadVCard(QByteArray(Card), card, error)) << error.toStdString();
    const TContactCardRow row = ContactRowFromVCard(card);
    std::map<std::string, QString> texts(row.Texts.begin(), row.Texts.end());
    texts["Birthday"] = QString::number(row.Birthday);
    return texts;
}

TEST(ContactVCardCard, TheLinesComeInTheirOrderAndTheBirthdayOnlyWhenThereIsOne)
{
    TContactNodeData contact;
    contact.LastName = QStringLiteral("Smith");
    contact.FirstName = QStringLiteral("Ann");
    contact.MiddleName = QStringLiteral("Marie Jo");
    contact.Title = QStringLiteral("Dr.");
    contact.Suffix = QStringLiteral("Jr.");
    contact.FullName = QStringLiteral("Dr. Ann Marie Jo Smith Jr.");
    contact.JobTitle = QStringLiteral("Chief");
    contact.PrimaryTelephoneNumber = QStringLiteral("555 1234");
    contact.BusinessAddressStreet = QStringLiteral("1 Main St");
    contact.BusinessAddressCity = QStringLiteral("Town");
    contact.Birthday = EncodeDate(1970, 3, 5);
    // Comparing all bytes pins the order, the CR LF ends, the lines of empty values and the
    // closing empty line at once. ADR has seven parts: two always empty, street and city, then
    // state, postal code and country, which this contact leaves empty.
    EXPECT_EQ(ContactVCard(contact), QByteArray("BEGIN:VCARD\r\n"
                                                "VERSION:2.1\r\n"
                                                "N:Smith;Ann;Marie Jo;Dr.;Jr.\r\n"
                                                "FN:Dr. Ann Marie Jo Smith Jr.\r\n"
                                                "NICKNAME:\r\n"
                                                "ORG:\r\n"
                                                "TITLE:Chief\r\n"
                                                "TEL;WORK;VOICE:555 1234\r\n"
                                                "ADR;WORK:;;1 Main St;Town;;;\r\n"
                                                "ROLE:\r\n"
                                                "BDAY:19700305\r\n"
                                                "EMAIL;PREF;INTERNET:\r\n"
                                                "END:VCARD\r\n"
                                                "\r\n"));
    // 1.0 is the limit itself: only a birthday above it gives a line.
    for (const TDateTime none : {0.0, 1.0}) {
        contact.Birthday = none;
        EXPECT_FALSE(ContactVCard(contact).contains("BDAY")) << none;
    }
}

TEST(ContactVCardCard, FileAsIsTheSortStringElseFamilyAndGivenNameElseTheOrganisationElseTheFormattedName)
{
    // The cases go down the order of choice. A sort string beats names and organisation, also as
    // the SORT-AS parameter, whose comma stays in the text. "Doe Jane" wins over Acme, and a lone
    // given name comes without a leading blank. " Acme ;Sales" gives "Acme", trimmed and without
    // its second part, and only a card with neither names nor organisation falls back to its
    // formatted name.
    const std::pair<const char*, const char*> cases[] = {
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Ann;;;\r\nFN:Ann Smith\r\nSORT-STRING:Smythe\r\nORG:Acme\r\nEND:VCARD\r\n",
         "Smythe"},
        {"BEGIN:VCARD\r\nVERSION:4.0\r\nN;SORT-AS=\"Vries,Jan\":de Vries;Jan;;;\r\nFN:Jan de Vries\r\nEND:VCARD\r\n",
         "Vries,Jan"},
        {"BEGIN:VCARD\r\nVERSION:2.1\r\nN:Doe;Jane\r\nFN:Jane Doe\r\nORG:Acme\r\nEND:VCARD\r\n", "Doe Jane"},
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nN:Orlova;Anna;;;\r\nFN:Anna Orlova\r\nEND:VCARD\r\n", "Orlova Anna"},
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nN:;Cher;;;\r\nFN:Cher\r\nEND:VCARD\r\n", "Cher"},
        {"BEGIN:VCARD\r\nVERSION:3.0\r\nN:;;;;\r\nFN:Acme Sales\r\nORG: Acme ;Sales\r\nEND:VCARD\r\n", "Acme"},
        {"BEGIN:VCARD\r\nVERSION:2.1\r\nN:;\r\nFN:The Shop\r\nEND:VCARD\r\n", "The Shop"},
    };
    for (const auto& [card, fileAs] : cases)
        EXPECT_EQ(rowOf(card).at("FileAs"), QString::fromUtf8(fileAs)) << card;
}

TEST(ContactVCardCard, SeveralMiddleNamesAndNicknamesShareOneLine)
{
    // The comma in the third part of N separates two middle names, which share one column with a
    // blank between them; the two NOTE lines become two lines of Body.
    const auto row = rowOf("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Ann;Marie,Jo;;\r\nFN:Ann Smith\r\n"
                           "NICKNAME:Annie,Nan\r\nNOTE:one\r\nNOTE:two\r\nBDAY:1970-03-05\r\nEND:VCARD\r\n");
    EXPECT_EQ(row.at("MiddleName"), QStringLiteral("Marie Jo"));
    EXPECT_EQ(row.at("NickName"), QStringLiteral("Annie Nan"));
    EXPECT_EQ(row.at("Body"), QStringLiteral("one\r\ntwo"));
    // Both sides are formatted by QString::number, so the texts are equal when the dates are.
    EXPECT_EQ(row.at("Birthday"), QString::number(EncodeDate(1970, 3, 5)));
    // at() throws for a missing key, so this shows that the column is present and empty, not
    // merely absent.
    EXPECT_EQ(row.at("ExtraFields"), QString());
}

} // namespace
