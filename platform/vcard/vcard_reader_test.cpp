// The vCard reader against python3-vobject: cards written by vobject (3.0,
// folded lines, escapes, type lists, several addresses) and a hand-written
// 2.1 card in quoted-printable Windows-1252, each read by vobject and by us
// with the same values; and the cards and lines that cannot be read.
#include "platform/vcard/vcard_reader.h"

#include "foundation/datetime/datetime.h"
#include "foundation/testsupport/temp_dir.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <gtest/gtest.h>

namespace {

const char kWriteCards[] = R"PY(
import json, sys, vobject
path = sys.argv[1]
cards = []
c = vobject.vCard()
c.add('n').value = vobject.vcard.Name(family='Smith', given='Ann', additional=['Marie', 'Jo'], prefix='Dr.', suffix='Jr.')
c.add('fn').value = 'Dr. Ann Marie Smith Jr.'
for value, types in [('111', ['WORK', 'VOICE']), ('222', ['HOME']), ('333', None), ('444', ['CELL', 'PREF'])]:
    t = c.add('tel'); t.value = value
    if types: t.type_param = types
for value in ['ann@example.org', 'smith@example.com']:
    c.add('email').value = value
c.add('url').value = 'https://example.org/ann'
for n in range(4):
    c.add('adr').value = vobject.vcard.Address(street='%d Main St' % n, city='Town %d' % n, region='R%d' % n,
                                               code='1000%d' % n, country='Land %d' % n)
c.add('note').value = 'line one\nline two, with a comma; and a semicolon'
c.add('org').value = ['Acme, Inc.', 'Sales']
c.add('nickname').value = 'Annie'
c.add('bday').value = '1970-03-05'
c.add('title').value = 'Chief'
c.add('role').value = 'Engineer'
cards.append(c)
c = vobject.vCard()
c.add('n').value = vobject.vcard.Name(family='Long', given='Lee')
c.add('fn').value = 'Lee Long ' + 'with a name long enough to be folded by the writer ' * 2
cards.append(c)
c = vobject.vCard()
c.add('n').value = vobject.vcard.Name(family='\u00c5gren', given='Zo\u00eb')
c.add('fn').value = 'Zo\u00eb \u00c5gren \u20ac'
cards.append(c)
text = ''.join(card.serialize() for card in cards)
text += ('BEGIN:VCARD\r\nVERSION:2.1\r\n'
         'N;CHARSET=windows-1252;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen\r\n'
         'FN;CHARSET=windows-1252;ENCODING=QUOTED-PRINTABLE:J=FCrgen M=FCller =80\r\n'
         'TEL;WORK;FAX:555\r\nEND:VCARD\r\n')
open(path, 'w', encoding='utf-8', newline='').write(text)
out = []
for card in vobject.readComponents(open(path, encoding='utf-8', newline='').read()):
    n = card.n.value
    def listed(value):
        return value if isinstance(value, list) else ([value] if value else [])
    entry = {'family': n.family, 'given': n.given, 'additional': listed(n.additional),
             'prefix': ' '.join(listed(n.prefix)), 'suffix': ' '.join(listed(n.suffix)), 'fn': card.fn.value,
             'tel': [[t.value, [x.upper() for x in t.params.get('TYPE', []) + t.singletonparams]]
                    for t in card.contents.get('tel', [])],
             'email': [e.value for e in card.contents.get('email', [])],
             'url': [u.value for u in card.contents.get('url', [])],
             'adr': [[a.value.street, a.value.city, a.value.region, a.value.code, a.value.country]
                     for a in card.contents.get('adr', [])],
             'note': [x.value.replace('\n', '\r\n') for x in card.contents.get('note', [])],
             'org': card.org.value[0] if 'org' in card.contents else '',
             'nickname': card.nickname.value if 'nickname' in card.contents else '',
             'bday': card.bday.value if 'bday' in card.contents else ''}
    out.append(entry)
print(json.dumps(out))
)PY";

QStringList strings(const QJsonValue& Value)
{
    QStringList list;
    for (const QJsonValue& item : Value.toArray())
        list << item.toString();
    return list;
}

} // namespace

TEST(VCardReader, ReadsWhatPythonVobjectReads)
{
    TestTempDir scratch;
    WriteTestFile(scratch.file("write.py"), kWriteCards);
    const QString cards = QString::fromStdString(scratch.file("cards.vcf"));
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), {QString::fromStdString(scratch.file("write.py")), cards});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonArray expected = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(expected.size(), 4);
    QFile file(cards);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.contains("\r\n "));  // the writer folded a line
    const TVCardFile read = ReadVCards(bytes);
    EXPECT_EQ(read.SkippedCards, 0);
    EXPECT_EQ(read.SkippedLines, 0);
    ASSERT_EQ(read.Cards.size(), 4u);
    for (int i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const QJsonObject want = expected[i].toObject();
        const TVCard& card = read.Cards[size_t(i)];
        EXPECT_EQ(card.FamilyName, want["family"].toString());
        EXPECT_EQ(card.GivenName, want["given"].toString());
        EXPECT_EQ(card.AdditionalNames, strings(want["additional"]));
        EXPECT_EQ(card.Prefix, want["prefix"].toString());
        EXPECT_EQ(card.Suffix, want["suffix"].toString());
        EXPECT_EQ(card.FormattedName, want["fn"].toString());
        const QJsonArray telephones = want["tel"].toArray();
        ASSERT_EQ(int(card.Telephones.size()), telephones.size());
        for (int t = 0; t < telephones.size(); ++t) {
            EXPECT_EQ(card.Telephones[size_t(t)].Number, telephones[t].toArray()[0].toString());
            EXPECT_EQ(card.Telephones[size_t(t)].Types, strings(telephones[t].toArray()[1]));
        }
        EXPECT_EQ(card.Emails, strings(want["email"]));
        EXPECT_EQ(card.Urls, strings(want["url"]));
        const QJsonArray addresses = want["adr"].toArray();
        ASSERT_EQ(int(card.Addresses.size()), addresses.size());
        for (int a = 0; a < addresses.size(); ++a) {
            const TVCardAddress& address = card.Addresses[size_t(a)];
            EXPECT_EQ((QStringList{address.Street, address.Locality, address.Region, address.PostalCode,
                                   address.Country}),
                      strings(addresses[a]));
        }
        EXPECT_EQ(card.Notes, strings(want["note"]));
        EXPECT_EQ(card.Organization, want["org"].toString());
        EXPECT_EQ(card.NickNames.join(u','), want["nickname"].toString());
        if (want["bday"].toString().isEmpty())
            EXPECT_EQ(card.Birthday, 0);
        else
            EXPECT_DOUBLE_EQ(card.Birthday, EncodeDate(1970, 3, 5));
    }
    EXPECT_EQ(read.Cards[0].Title, "Chief");
    EXPECT_EQ(read.Cards[0].Role, "Engineer");
    EXPECT_EQ(read.Cards[3].FormattedName, QString::fromUtf8("Jürgen Müller €"));
}

TEST(VCardReader, VersionsEncodingsAndWhatCannotBeRead)
{
    struct Case {
        const char* Name;
        QByteArray Bytes;
        QString Given;
        QString Family;
        int Cards;
        int SkippedCards;
        int SkippedLines;
    };
    const Case cases[] = {
        {"2.1 quoted-printable soft line break",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN;ENCODING=QUOTED-PRINTABLE;CHARSET=ISO-8859-1:M=FC=\r\nller;Ann\r\nEND:VCARD\r\n",
         "Ann", QString::fromUtf8("Müller"), 1, 0, 0},
        {"2.1 bare parameters", "BEGIN:VCARD\nVERSION:2.1\nN;QUOTED-PRINTABLE:Gr=C3=BC=C3=9F;Bo\nEND:VCARD\n", "Bo",
         QString::fromUtf8("Grüß"), 1, 0, 0},
        {"base64 text", "BEGIN:VCARD\r\nVERSION:3.0\r\nN;ENCODING=b:" + QByteArray("Doe;Jane").toBase64() +
                            "\r\nEND:VCARD\r\n",
         "Jane", "Doe", 1, 0, 0},
        {"4.0 with quoted types and a tel uri",
         "BEGIN:VCARD\r\nVERSION:4.0\r\nN:Roe;Rex;;;\r\nTEL;TYPE=\"work,voice\";VALUE=uri:tel:+1-555\r\nEND:VCARD\r\n",
         "Rex", "Roe", 1, 0, 0},
        {"a card that never ends", "BEGIN:VCARD\r\nVERSION:3.0\r\nN:A;B\r\nEND:VCARD\r\nBEGIN:VCARD\r\nN:C;D\r\n", "B",
         "A", 1, 1, 0},
        {"a line without a value", "BEGIN:VCARD\r\nVERSION:3.0\r\nthis is no property\r\nN:A;B\r\nEND:VCARD\r\n", "B",
         "A", 1, 0, 1},
        {"an embedded agent card",
         "BEGIN:VCARD\r\nVERSION:2.1\r\nN:A;B\r\nAGENT:\r\nBEGIN:VCARD\r\nN:X;Y\r\nEND:VCARD\r\nEND:VCARD\r\n", "B", "A", 1,
         1, 0},
        {"Windows-1252 without a charset", "BEGIN:VCARD\r\nN:M\xFCller;Ann\r\nEND:VCARD\r\n", "Ann",
         QString::fromUtf8("Müller"), 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const TVCardFile read = ReadVCards(c.Bytes);
        ASSERT_EQ(int(read.Cards.size()), c.Cards);
        EXPECT_EQ(read.Cards[0].GivenName, c.Given);
        EXPECT_EQ(read.Cards[0].FamilyName, c.Family);
        EXPECT_EQ(read.SkippedCards, c.SkippedCards);
        EXPECT_EQ(read.SkippedLines, c.SkippedLines);
    }
    const TVCardFile uri = ReadVCards(cases[3].Bytes);
    ASSERT_EQ(uri.Cards[0].Telephones.size(), 1u);
    EXPECT_EQ(uri.Cards[0].Telephones[0].Number, "+1-555");
    EXPECT_EQ(uri.Cards[0].Telephones[0].Types, (QStringList{"WORK", "VOICE"}));
    EXPECT_TRUE(ReadVCards(QByteArray()).Cards.empty());
}
