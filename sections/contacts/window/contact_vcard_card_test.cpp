// The card lines of a contact and the row a card gives, without a
// database: the lines in their order with and without a birthday, the
// business address's empty extended part, the File As of a card with and
// without a sort string, and several middle names and nicknames in one
// line. The contacts window's tests carry both through files, python3-vobject
// and the database.
#include "sections/contacts/window/contact_vcard_card.h"

#include "base/datetime/datetime.h"
#include "platform/vcard/vcard_reader.h"
#include "sections/contacts/editor/contact_names.h"
#include "sections/contacts/window/contact_node_data.h"

#include <gtest/gtest.h>

#include <map>

namespace {

std::map<std::string, QString> rowOf(const char* Card, const QStringList& Formats = BuiltInFileAsFormats())
{
    TVCard card;
    QString error;
    EXPECT_TRUE(ReadVCard(QByteArray(Card), card, error)) << error.toStdString();
    QStringList sorted = Formats;
    SortWithoutCase(sorted);
    const TContactCardRow row = ContactRowFromVCard(card, sorted);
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
    for (const TDateTime none : {0.0, 1.0}) {
        contact.Birthday = none;
        EXPECT_FALSE(ContactVCard(contact).contains("BDAY")) << none;
    }
}

TEST(ContactVCardCard, FileAsIsTheSortStringElseTheFirstFormatWithATextElseTheFormattedName)
{
    struct Case {
        const char* what;
        const char* card;
        QStringList formats;
        const char* fileAs;
    };
    const Case cases[] = {
        {"the sort string wins", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Ann;;;\r\nFN:Ann Smith\r\n"
                                 "SORT-STRING:Smith Ann\r\nORG:Acme\r\nEND:VCARD\r\n",
         BuiltInFileAsFormats(), "Smith Ann"},
        {"a company fills the first built-in format", "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith;Ann\r\n"
                                                      "FN:Ann Smith\r\nORG:Acme\r\nEND:VCARD\r\n",
         BuiltInFileAsFormats(), "Acme"},
        {"without a company the first format with a text for the name",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith;Ann\r\nFN:Ann Smith\r\nEND:VCARD\r\n",
         {QStringLiteral("CompanyName"), QStringLiteral("LastName, FirstName MiddleName")}, "Smith, Ann"},
        {"no format gives a text: the formatted name",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:;\r\nFN:The Shop\r\nEND:VCARD\r\n", BuiltInFileAsFormats(), "The Shop"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(rowOf(c.card, c.formats).at("FileAs"), QString::fromUtf8(c.fileAs)) << c.what;
    // Whatever the formats, a card with a name never gets an empty File As.
    EXPECT_FALSE(rowOf("BEGIN:VCARD\r\nVERSION:2.1\r\nN:Smith;Ann\r\nFN:Ann Smith\r\nEND:VCARD\r\n")
                     .at("FileAs")
                     .isEmpty());
}

TEST(ContactVCardCard, SeveralMiddleNamesAndNicknamesShareOneLine)
{
    const auto row = rowOf("BEGIN:VCARD\r\nVERSION:3.0\r\nN:Smith;Ann;Marie,Jo;;\r\nFN:Ann Smith\r\n"
                           "NICKNAME:Annie,Nan\r\nNOTE:one\r\nNOTE:two\r\nBDAY:1970-03-05\r\nEND:VCARD\r\n");
    EXPECT_EQ(row.at("MiddleName"), QStringLiteral("Marie Jo"));
    EXPECT_EQ(row.at("NickName"), QStringLiteral("Annie Nan"));
    EXPECT_EQ(row.at("Body"), QStringLiteral("one\r\ntwo"));
    EXPECT_EQ(row.at("Birthday"), QString::number(EncodeDate(1970, 3, 5)));
    EXPECT_EQ(row.at("ExtraFields"), QString());
}

} // namespace
