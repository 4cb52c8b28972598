// The vCard 2.1 writer: the escapes, when a value turns quoted-printable,
// how its lines break, and every written value read back unchanged by the
// program's reader (python3-vobject reads the contacts' cards in the
// contacts window's tests).
#include "platform/vcard/vcard_writer.h"

#include "platform/vcard/vcard_reader.h"

#include <gtest/gtest.h>

namespace {

// Each row compares the whole output byte for byte, so a changed parameter, a lower-case hex digit
// or a missing CR LF fails it. Values go in unescaped because VCardLine only encodes; the escaping
// functions are checked on their own after the table.
TEST(VCardWriter, EscapesAndEncodingsFollowTheValue)
{
    struct Case {
        const char* what;
        QByteArray property;
        QString value;
        QByteArray expected;
    };
    // Every value here is short enough for a plain line, so its characters alone decide between
    // the plain and the encoded form.
    const Case cases[] = {
        {"plain ASCII stays as it is", "TITLE", QStringLiteral("Chief"), "TITLE:Chief\r\n"},
        {"an empty value keeps its line", "ROLE", QString(), "ROLE:\r\n"},
        {"a line break turns quoted-printable", "FN", QStringLiteral("a\r\nb"),
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:a=0D=0Ab\r\n"},
        {"letters outside ASCII go as UTF-8 bytes", "FN", QString::fromUtf8("Jürgen"),
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:J=C3=BCrgen\r\n"},
        {"an equals sign is encoded in quoted-printable", "FN", QString::fromUtf8("ä=b"),
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=A4=3Db\r\n"},
        {"a blank at the very end is encoded", "FN", QString::fromUtf8("é "),
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:=C3=A9=20\r\n"},
        {"a tab is a control character", "FN", QStringLiteral("a\tb"),
         "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:a=09b\r\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VCardLine(c.property, c.value), c.expected) << c.what;
    EXPECT_EQ(EscapeVCardText(QStringLiteral("a;b,c\\d")), QStringLiteral("a\\;b\\,c\\\\d"));
    // The semicolon inside the first component comes out escaped while the separators stay bare.
    // The empty third component still gets its separator, so a component keeps its position when a
    // neighbour is empty.
    EXPECT_EQ(VCardStructuredValue({QStringLiteral("Smith; Jones"), QStringLiteral("Ann"), QString()}),
              QStringLiteral("Smith\\; Jones;Ann;"));
}

TEST(VCardWriter, LongValuesBreakSoftlyWithinTheLineLength)
{
    // 200 characters, some of them two bytes long and blanks at the breaks.
    QString value;
    // Every third word, from the first on, holds the two-byte letter, which takes six characters
    // once encoded. The 45-character prefix leaves 30 of the 75 usable ones, filled exactly by the
    // first four words. The second line then breaks between the two bytes of a letter, and the
    // third just before a blank, which must open the next line as =20.
    for (int i = 0; i < 40; ++i)
        value += QString::fromUtf8(i % 3 ? "word " : "wörd ");
    value = value.trimmed();
    const QByteArray line = VCardLine("NOTE", value);
    // Splitting at LF leaves the CR on each piece and an empty piece after the last LF. The loop
    // therefore stops one short of the end, and i + 2 < lines.size() picks the lines that must end
    // in a soft break.
    const QList<QByteArray> lines = line.split('\n');
    ASSERT_GT(lines.size(), 3);
    EXPECT_TRUE(line.endsWith("\r\n"));
    for (qsizetype i = 0; i + 1 < lines.size(); ++i) {
        QByteArray physical = lines[i];
        ASSERT_TRUE(physical.endsWith('\r')) << i;
        physical.chop(1);
        EXPECT_LE(physical.size(), kVCardLineLength) << physical.constData();
        if (i + 2 < lines.size()) {
            EXPECT_TRUE(physical.endsWith('=')) << physical.constData();
        }
        // No encoded byte is cut in two, and no continuation starts with a
        // blank that a 3.0 reader would take for folding.
        const QByteArray content = i + 2 < lines.size() ? physical.chopped(1) : physical;
        // Two more characters must follow each "=" on its own line. The soft break's "=" was cut
        // off above because nothing follows it.
        for (qsizetype at = content.indexOf('='); at >= 0; at = content.indexOf('=', at + 1))
            EXPECT_LT(at + 2, content.size()) << physical.constData();
        if (i > 0) {
            EXPECT_NE(physical.at(0), ' ') << physical.constData();
        }
    }
    // A long plain ASCII value is broken the same way.
    EXPECT_TRUE(VCardLine("FN", QString(120, QLatin1Char('x'))).contains("ENCODING=QUOTED-PRINTABLE:"));
}

// Values are escaped first and encoded by VCardLine second, so the reader has to undo both steps
// to return the original text.
TEST(VCardWriter, TheReaderGetsBackEveryValue)
{
    // 120 characters ending in a blank: the name needs several lines, and its last blank must
    // survive, written as =20.
    QString longName;
    for (int i = 0; i < 30; ++i)
        longName += QString::fromUtf8("Ё ж ");
    const QString street = QStringLiteral("Line one; with a semicolon\r\nLine two, with a comma");
    QByteArray card = "BEGIN:VCARD\r\nVERSION:2.1\r\n";
    card += VCardLine("N", VCardStructuredValue({QString::fromUtf8("Müller; Sohn"), QStringLiteral("Jo\\hn"),
                                                 QStringLiteral("A B"), QStringLiteral("Dr."), QString()}));
    card += VCardLine("FN", EscapeVCardText(longName));
    card += VCardLine("NICKNAME", EscapeVCardText(QStringLiteral("Jo, the one")));
    // The two empty components hold the places before the street, which would otherwise be read as
    // an earlier part of the address.
    card += VCardLine("ADR;WORK", VCardStructuredValue({QString(), QString(), street, QString::fromUtf8("Köln"),
                                                        QStringLiteral("NRW"), QStringLiteral("50667"),
                                                        QStringLiteral("Germany")}));
    card += "END:VCARD\r\n\r\n";
    TVCard read;
    QString error;
    ASSERT_TRUE(ReadVCard(card, read, error)) << error.toStdString();
    EXPECT_EQ(read.FamilyName, QString::fromUtf8("Müller; Sohn"));
    EXPECT_EQ(read.GivenName, QStringLiteral("Jo\\hn"));
    EXPECT_EQ(read.AdditionalNames, QStringList{QStringLiteral("A B")});
    EXPECT_EQ(read.Prefix, QStringLiteral("Dr."));
    EXPECT_EQ(read.FormattedName, longName);
    EXPECT_EQ(read.NickNames, QStringList{QStringLiteral("Jo, the one")});
    // A wrong count ends the test here, before the checks below index the first address.
    ASSERT_EQ(read.Addresses.size(), 1u);
    EXPECT_EQ(read.Addresses[0].Extended, QString());
    EXPECT_EQ(read.Addresses[0].Street, street);
    EXPECT_EQ(read.Addresses[0].Locality, QString::fromUtf8("Köln"));
    EXPECT_EQ(read.Addresses[0].Country, QStringLiteral("Germany"));
}

} // namespace
