// The vCard reader against python3-vobject: cards written by vobject (3.0,
// folded lines, escapes, type lists, several addresses) and a hand-written
// 2.1 card in quoted-printable Windows-1252, each read by vobject and by us
// with the same values; and the cards and lines that cannot be read.
#include "platform/vcard/vcard_reader.h"

#include "base/datetime/datetime.h"
#include "testing/support/temp_dir.h"

#include <QBuffer>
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
c.add('sort-string').value = 'Smith Ann'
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
)PY";

// Prints, for every card of the file argv[1], the values the contact
// editor takes, as python3-vobject reads them (2.1 quoted-printable and
// bare parameters allowed).
const char kDumpCards[] = R"PY(
import datetime, io, json, re, sys, vobject
text = open(sys.argv[1], encoding='utf-8', newline='').read()
def listed(value):
    return value if isinstance(value, list) else ([value] if value else [])
def first(card, name):
    return card.contents[name][0].value if name in card.contents else ''
def days(value):
    m = re.match(r'(\d{4})-?(\d{2})-?(\d{2})', value) if value else None
    if not m:
        return 0
    return datetime.date(*map(int, m.groups())).toordinal() - datetime.date(1899, 12, 30).toordinal()
out = []
for card in vobject.readComponents(io.StringIO(text), allowQP=True):
    n = card.n.value
    org = first(card, 'org')
    out.append({'family': n.family, 'given': n.given, 'additional': listed(n.additional),
                'prefix': ' '.join(listed(n.prefix)), 'suffix': ' '.join(listed(n.suffix)), 'fn': first(card, 'fn'),
                'sort': first(card, 'sort-string'),
                'tel': [[t.value, [x.upper() for x in t.params.get('TYPE', []) + t.singletonparams]]
                        for t in card.contents.get('tel', [])],
                'email': [e.value for e in card.contents.get('email', [])],
                'url': [u.value for u in card.contents.get('url', [])],
                'adr': [[a.value.street, a.value.city, a.value.region, a.value.code, a.value.country]
                        for a in card.contents.get('adr', [])],
                'note': [x.value.replace('\r\n', '\n').replace('\n', '\r\n') for x in card.contents.get('note', [])],
                'org': (org[0] if isinstance(org, list) else org) if org else '',
                'nickname': first(card, 'nickname'), 'title': first(card, 'title'), 'role': first(card, 'role'),
                'bday': days(first(card, 'bday'))})
print(json.dumps(out))
)PY";

// A value that is no array gives an empty list, since toArray() then returns an empty array. A
// missing key therefore compares equal to a card without such values.
QStringList strings(const QJsonValue& Value)
{
    QStringList list;
    for (const QJsonValue& item : Value.toArray())
        list << item.toString();
    return list;
}

// Runs a Python script with python3-vobject; its standard output.
QByteArray runPython(TestTempDir& Scratch, const char* Name, const char* Script, const QStringList& Arguments)
{
    // The script goes to a file in the scratch directory, so it can be started by path with
    // Arguments following as argv[1] and up.
    WriteTestFile(Scratch.file(Name), Script);
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"), QStringList{QString::fromStdString(Scratch.file(Name))} + Arguments);
    // The wait has to come before the exit code and the output are read. It gives up after 60
    // seconds. EXPECT does not stop here, so after a failure the caller still gets whatever was
    // printed, perhaps nothing.
    EXPECT_TRUE(python.waitForFinished(60000));
    // The script's standard error is read only when the check fails, and then puts the Python
    // traceback into the test's message.
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return python.readAllStandardOutput();
}

// Every value the contact editor takes is the same in Card as in Want.
void expectSameCard(const TVCard& Card, const QJsonObject& Want)
{
    // The checks are EXPECTs throughout, so one run reports every value that differs in a card,
    // not just the first.
    EXPECT_EQ(Card.FamilyName, Want["family"].toString());
    EXPECT_EQ(Card.GivenName, Want["given"].toString());
    EXPECT_EQ(Card.AdditionalNames, strings(Want["additional"]));
    EXPECT_EQ(Card.Prefix, Want["prefix"].toString());
    EXPECT_EQ(Card.Suffix, Want["suffix"].toString());
    EXPECT_EQ(Card.FormattedName, Want["fn"].toString());
    EXPECT_EQ(Card.SortString, Want["sort"].toString());
    const QJsonArray telephones = Want["tel"].toArray();
    EXPECT_EQ(int(Card.Telephones.size()), telephones.size());
    // The loop is bounded by both lists because the size check above does not stop the function;
    // with 3 telephones against 4 wanted, the first 3 are still compared.
    for (int t = 0; t < telephones.size() && t < int(Card.Telephones.size()); ++t) {
        EXPECT_EQ(Card.Telephones[size_t(t)].Number, telephones[t].toArray()[0].toString());
        // The order of the types counts too. The reader keeps them as the line gives them, in
        // upper case, and the script upper-cases its own to match.
        EXPECT_EQ(Card.Telephones[size_t(t)].Types, strings(telephones[t].toArray()[1]));
    }
    EXPECT_EQ(Card.Emails, strings(Want["email"]));
    EXPECT_EQ(Card.Urls, strings(Want["url"]));
    const QJsonArray addresses = Want["adr"].toArray();
    EXPECT_EQ(int(Card.Addresses.size()), addresses.size());
    for (int a = 0; a < addresses.size() && a < int(Card.Addresses.size()); ++a) {
        const TVCardAddress& address = Card.Addresses[size_t(a)];
        // Only these five parts are in the script's output. The post office box, the extended
        // address and the address types are not compared.
        EXPECT_EQ((QStringList{address.Street, address.Locality, address.Region, address.PostalCode, address.Country}),
                  strings(addresses[a]));
    }
    // The reader turns an escaped \n into CR LF and brings decoded quoted-printable line breaks to
    // CR LF, so the script rewrites vobject's line breaks the same way before printing.
    EXPECT_EQ(Card.Notes, strings(Want["note"]));
    EXPECT_EQ(Card.Organization, Want["org"].toString());
    // The script prints the first NICKNAME value as one string, so the reader's list is joined
    // again for the comparison. An empty list joins to an empty string, which is also what the
    // script prints for a card without the property.
    EXPECT_EQ(Card.NickNames.join(u','), Want["nickname"].toString());
    EXPECT_EQ(Card.Title, Want["title"].toString());
    EXPECT_EQ(Card.Role, Want["role"].toString());
    // Both sides count days from 30 December 1899, so 1970-03-05 is 25632. Without a date both
    // give 0.
    EXPECT_DOUBLE_EQ(Card.Birthday, Want["bday"].toDouble());
}

// Reads File with vobject and with ReadVCards and compares every card.
void expectSameAsVobject(TestTempDir& Scratch, const QString& File, int Cards)
{
    const QJsonArray expected =
        QJsonDocument::fromJson(runPython(Scratch, "dump.py", kDumpCards, {File})).array();
    // Output that is not JSON, such as none at all from a failed script, parses to an empty array
    // and stops here. The count also guards expected[i] below. An ASSERT leaves only this helper;
    // the calling test goes on.
    ASSERT_EQ(expected.size(), Cards);
    QFile file(File);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const TVCardFile read = ReadVCards(file.readAll());
    EXPECT_EQ(read.SkippedCards, 0);
    // A line the reader cannot take as a property would show here even when all compared values
    // agree.
    EXPECT_EQ(read.SkippedLines, 0);
    ASSERT_EQ(int(read.Cards.size()), Cards);
    for (int i = 0; i < Cards; ++i) {
        SCOPED_TRACE(i);
        expectSameCard(read.Cards[size_t(i)], expected[i].toObject());
    }
    // Read from the file itself, one card at a time: the same cards.
    ASSERT_TRUE(file.seek(0));
    int n = 0;
    const TVCardFile streamed = ReadVCardsFrom(file, [&](TVCard&& Card) {
        SCOPED_TRACE(n);
        // A surplus card must not index past the end of expected, but it is still counted, so the
        // check of n after the reading reports it. An ASSERT cannot stand in this lambda, because
        // it returns a value.
        if (n < Cards)
            expectSameCard(Card, expected[n].toObject());
        ++n;
        return true;
    });
    EXPECT_EQ(n, Cards);
    EXPECT_EQ(streamed.SkippedCards, 0);
    EXPECT_EQ(streamed.SkippedLines, 0);
    // Here the cards go to the callback alone; the result carries only the two counts.
    EXPECT_TRUE(streamed.Cards.empty());
}

} // namespace

// After the comparison with vobject, a few values are checked against literals, so that an error
// shared by both sides, or by the script that prints them, would still show.
TEST(VCardReader, ReadsWhatPythonVobjectWrites)
{
    TestTempDir scratch;
    const QString cards = QString::fromStdString(scratch.file("cards.vcf"));
    runPython(scratch, "write.py", kWriteCards, {cards});
    QFile file(cards);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Without a folded line in the input, the comparison would say nothing about how continuations
    // are joined, so the test stops if vobject wrote none.
    ASSERT_TRUE(bytes.contains("\r\n "));  // the writer folded a line
    expectSameAsVobject(scratch, cards, 4);
    const TVCardFile read = ReadVCards(bytes);
    ASSERT_EQ(read.Cards.size(), 4u);
    EXPECT_EQ(read.Cards[0].Title, "Chief");
    EXPECT_EQ(read.Cards[0].SortString, "Smith Ann");
    // This ties the day count to the program's own date type, not only to the arithmetic in the
    // Python script.
    EXPECT_DOUBLE_EQ(read.Cards[0].Birthday, EncodeDate(1970, 3, 5));
    // The card's CHARSET parameter decides here: the single bytes FC and 80 become ü and € through
    // code page 1252.
    EXPECT_EQ(read.Cards[3].FormattedName, QString::fromUtf8("Jürgen Müller €"));
}

// Cards of the older version as other programs write them: bare types and
// encodings, quoted-printable with soft line breaks, CHARSET=ISO-8859-1 and
// UTF-8, folded lines and groups.
TEST(VCardReader, HandWrittenOlderCardsReadAsPythonVobjectReadsThem)
{
    TestTempDir scratch;
    const QString path = QString::fromStdString(scratch.file("older.vcf"));
    // Some literals are closed right after a hex escape because the next letter is itself a hex
    // digit: \x9f followed by e would otherwise be read as one longer escape. The empty TEL and
    // EMAIL lines are meant to be kept: the reader adds an entry with an empty value for each, as
    // vobject does. The URL goes over a fold and loses only the one blank that marks it.
    const QByteArray cards =
        "BEGIN:VCARD\r\nVERSION:2.1\r\n"
        "N;CHARSET=ISO-8859-1;ENCODING=QUOTED-PRINTABLE:M=FCller;J=FCrgen;Karl,Otto;Dr.;Jr.\r\n"
        "FN;CHARSET=UTF-8;ENCODING=QUOTED-PRINTABLE:Dr. J=C3=BCrgen M=C3=BCller Jr. with a very long na=\r\n"
        "me\r\n"
        "item1.TEL;WORK;VOICE:555-1\r\n"
        "TEL;CELL;PREF:555-2\r\n"
        "TEL;HOME;VOICE:\r\n"
        "item2.EMAIL;INTERNET:jm@example.org\r\n"
        "EMAIL;INTERNET:\r\n"
        "EMAIL;INTERNET;PREF:second@example.org\r\n"
        "NOTE;ENCODING=QUOTED-PRINTABLE:line one=0D=0Aline =\r\ntwo\r\n"
        "ADR;HOME;CHARSET=UTF-8:;;Stra\xc3\x9f" "e 1;K\xc3\xb6ln;NRW;50667;Germany\r\n"
        "item3.ADR;WORK;CHARSET=ISO-8859-1;QUOTED-PRINTABLE:;;Rue d'=C9t=E9 2;Li=E8ge;;4000;Belgique\r\n"
        "ORG:Acme;Sales\r\n"
        "TITLE;CHARSET=UTF-8:Gesch\xc3\xa4" "ftsf\xc3\xbc" "hrer\r\n"
        "ROLE;QUOTED-PRINTABLE:Chief =\r\nEngineer\r\n"
        "NICKNAME:Jue\r\n"
        "SORT-STRING:Mueller\r\n"
        "BDAY:19700305\r\n"
        "URL:http://example.org/a\r\n"
        " /folded\r\n"
        "END:VCARD\r\n"
        "BEGIN:VCARD\r\nVERSION:2.1\r\n"
        "N:Roe;Rex\r\n"
        "FN:Rex Roe\r\n"
        "TEL;FAX;WORK:555-3\r\n"
        "BDAY:1981-12-24\r\n"
        "END:VCARD\r\n";
    WriteTestFile(scratch.file("older.vcf"), cards.toStdString());
    expectSameAsVobject(scratch, path, 2);
    const TVCardFile read = ReadVCards(cards);
    ASSERT_EQ(read.Cards.size(), 2u);
    EXPECT_EQ(read.Cards[0].FamilyName, QString::fromUtf8("Müller"));
    // The line ends in "na=" and the next is "me". The reader joins them with the "=" and the line
    // break still between them, and the quoted-printable decoding then drops both, leaving "name".
    EXPECT_EQ(read.Cards[0].FormattedName, QString::fromUtf8("Dr. Jürgen Müller Jr. with a very long name"));
    // This address names its encoding by the bare word QUOTED-PRINTABLE, which must set the
    // encoding and not become a type. =E8 is then è in ISO-8859-1.
    EXPECT_EQ(read.Cards[0].Addresses[1].Locality, QString::fromUtf8("Liège"));
    // =0D=0A is a line break that belongs to the text, while the "=" at the line end is a soft one
    // and vanishes.
    EXPECT_EQ(read.Cards[0].Notes, QStringList{"line one\r\nline two"});
}

// Each of the three cards goes past one bound and stays within the other two, so the message shows
// which bound refused it.
TEST(VCardReader, ACardBeyondTheBoundsIsRefusedWhole)
{
    const QByteArray head = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Big;Ben\r\n";
    const QByteArray end = "END:VCARD\r\n";
    const QByteArray small = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Small;Sam\r\nEND:VCARD\r\n";
    // Each line takes 1,007 bytes, so the loop ends after 2,083 notes: about 2 MiB, but far fewer
    // than 10,000 properties and no long line.
    QByteArray manyNotes;
    while (manyNotes.size() <= 2 * kMaxVCardBytes)
        manyNotes += "NOTE:" + QByteArray(1000, 'x') + "\r\n";
    // Only the properties kept count.
    QByteArray manyProperties;
    // The loop runs once more than the bound, and VERSION and N from head count as well, which
    // makes 10,003 properties. At 8 bytes a line the card stays near 80 KB.
    for (int i = 0; i <= kMaxVCardProperties; ++i)
        manyProperties += "NOTE:1\r\n";
    // The line unfolded is above the bound, every physical line short.
    QByteArray folded = "NOTE:" + QByteArray(1000, 'y');
    // The counter adds only the 70 letters of each fold, since the reader drops the line break and
    // the first blank. From 1,005 bytes, 922 folds reach 65,545, just above the bound of 65,536.
    for (qsizetype unfolded = folded.size(); unfolded <= kMaxVCardLineBytes; unfolded += 70)
        folded += "\r\n " + QByteArray(70, 'y');
    folded += "\r\n";
    struct Case {
        const char* Name;
        QByteArray Card;
        QString Error;
    } cases[] = {
        {"2 MiB", head + manyNotes + end, "The vCard is larger than 1 MB and cannot be read."},
        {"a folded line above 64 KiB", head + folded + end,
         "The vCard has a line longer than 64 KB and cannot be read."},
        {"10,001 properties", head + manyProperties + end,
         "The vCard has more than 10,000 properties and cannot be read."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TVCard card;
        // A preset name lets the test see that a refusal leaves the caller's card as it was.
        card.FamilyName = "untouched";
        QString error;
        // A good card follows the refused one. ReadVCard must report the first complete card's
        // error and not fall through to the second.
        EXPECT_FALSE(ReadVCard(c.Card + small, card, error));
        EXPECT_EQ(error, c.Error);
        EXPECT_EQ(card.FamilyName, "untouched");
        // In a file the refused card is counted and the next one read.
        const TVCardFile file = ReadVCards(c.Card + small);
        ASSERT_EQ(file.Cards.size(), 1u);
        EXPECT_EQ(file.Cards[0].FamilyName, "Small");
        EXPECT_EQ(file.SkippedCards, 1);
    }
    // Just inside the bounds, the card reads.
    QByteArray justInside;
    for (int i = 0; i < kMaxVCardProperties - 2; ++i)
        justInside += "X-A:1\r\n";
    TVCard card;
    QString error;
    EXPECT_TRUE(ReadVCard(head + justInside + end, card, error)) << error.toStdString();
    EXPECT_EQ(card.FamilyName, "Big");
    // Without an END line the card is not handed on, so ReadVCard finds no first card at all. That
    // gives a different message from the one for a card beyond the bounds.
    EXPECT_FALSE(ReadVCard("BEGIN:VCARD\r\nN:A;B\r\n", card, error));
    EXPECT_EQ(error, "The data holds no complete vCard.");
}

TEST(VCardReader, TelephoneLabelsFollowTheTypeWordsInTheirOrder)
{
    // The words come out in the order of the label table, not of the list: VOICE, WORK gives "Work
    // Voice Number". Case does not matter, and a type outside the table, such as INTERNET, adds
    // nothing, so the label falls back to "Telephone Number".
    const std::pair<QStringList, const char*> cases[] = {
        {{"VOICE", "WORK"}, "Work Voice Number"},
        {{}, "Telephone Number"},
        {{"INTERNET"}, "Telephone Number"},
        {{"cell", "pref", "home"}, "Home Preferred Mobile Number"},
        {{"PAGER", "PCS", "ISDN", "CAR", "MODEM", "BBS", "VIDEO", "FAX", "MSG"},
         "VoiceMessaging Fax Video BBS Modem Car ISDN PCS Pager Number"},
    };
    for (const auto& [types, label] : cases)
        EXPECT_EQ(VCardTelephoneLabel(types), label) << types.join(',').toStdString();
}

// In both cards the N line stands before VERSION. The reader first splits all lines into
// properties holding raw bytes and decodes values only afterwards, so the version counts wherever
// it stands.
TEST(VCardReader, ThreeAndFourCardsAreUtf8AndTheVersionMayComeLast)
{
    // Not valid UTF-8: a 2.1 card takes such bytes as Windows-1252, a 3.0
    // card as UTF-8 whatever they are (the bad byte replaced).
    const TVCardFile older = ReadVCards("BEGIN:VCARD\r\nN:Caf\xe9;A\r\nVERSION:2.1\r\nEND:VCARD\r\n");
    ASSERT_EQ(older.Cards.size(), 1u);
    EXPECT_EQ(older.Cards[0].FamilyName, QString::fromUtf8("Café"));
    const TVCardFile newer = ReadVCards("BEGIN:VCARD\r\nN:Caf\xe9;A\r\nVERSION:3.0\r\nEND:VCARD\r\n");
    ASSERT_EQ(newer.Cards.size(), 1u);
    // EF BF BD are the UTF-8 bytes of U+FFFD, the replacement character that stands for the single
    // byte E9.
    EXPECT_EQ(newer.Cards[0].FamilyName, QString::fromUtf8("Caf\xef\xbf\xbd"));
    EXPECT_EQ(newer.Cards[0].Version, "3.0");
}

// Phones write photos of any size and older programs an embedded AGENT
// card: neither is used, neither refuses the card.
const char kWritePhotoCards[] = R"PY(
import os, sys, vobject
path, size = sys.argv[1], int(sys.argv[2])
text = ''
for n in range(3):
    c = vobject.vCard()
    c.add('n').value = vobject.vcard.Name(family='Photo%d' % n, given='Pat')
    c.add('fn').value = 'Pat Photo%d' % n
    c.add('tel').value = '55%d' % n
    p = c.add('photo'); p.value = os.urandom(size); p.encoding_param = 'b'; p.type_param = 'JPEG'
    c.add('email').value = 'pat%d@example.org' % n
    text += c.serialize()
open(path, 'w', encoding='utf-8', newline='').write(text)
)PY";

TEST(VCardReader, PhotosAndEmbeddedCardsAreReadAsPythonVobjectReadsThem)
{
    TestTempDir scratch;
    // The sizes are 90 KiB and 3 MiB before encoding. Base64 adds a third, so the first photo
    // alone would break the line bound and the second, at 4 MiB, the card bound as well. Both
    // cards must still read, because a property that is passed over counts against neither.
    for (const char* size : {"92160", "3145728"}) {
        SCOPED_TRACE(size);
        const QString path = QString::fromStdString(scratch.file("photos.vcf"));
        runPython(scratch, "photos.py", kWritePhotoCards, {path, QString::fromLatin1(size)});
        // The EMAIL added after the photo is compared too, which shows that reading goes on at the
        // right line once the photo has been passed over.
        expectSameAsVobject(scratch, path, 3);
    }
    // The 2.1 AGENT card holds the other card's lines; the 3.0 one escapes
    // them into its value.
    const QString path = QString::fromStdString(scratch.file("agent.vcf"));
    // In the first card the inner BEGIN raises the nesting depth and the inner END lowers it
    // again, so the EMAIL after it still belongs to Bea and the Aide's lines are ignored. In the
    // second the doubled backslashes put a literal \n into the file, so the whole AGENT value is
    // one line to pass over and no inner BEGIN is seen.
    WriteTestFile(scratch.file("agent.vcf"),
                  "BEGIN:VCARD\r\nVERSION:2.1\r\nN:Boss;Bea\r\nFN:Bea Boss\r\nTEL;WORK:111\r\n"
                  "AGENT:\r\nBEGIN:VCARD\r\nVERSION:2.1\r\nN:Aide;Al\r\nFN:Al Aide\r\nTEL;WORK:222\r\nEND:VCARD\r\n"
                  "EMAIL;INTERNET:bea@example.org\r\nEND:VCARD\r\n"
                  "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Chief;Cy\r\nFN:Cy Chief\r\n"
                  "AGENT:BEGIN:VCARD\\nVERSION:3.0\\nN:Aide\\;Al\\nFN:Al Aide\\nEND:VCARD\r\n"
                  "URL:http://example.org/cy\r\nEND:VCARD\r\n");
    expectSameAsVobject(scratch, path, 2);
}

TEST(VCardReader, ValuesLoseNulAndOtherControlCharacters)
{
    // The data is an array and not a plain string pointer, because its NUL would end a C string
    // early. The literal is closed after \x7f and \x0b since the B and the 5 that follow are hex
    // digits and would be drawn into the escape.
    static const char kCard[] = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Nul\0Byte;Ned\r\nFN:Ned\x01 Nul\x7f" "Byte\r\n"
                          "NOTE:tab\there\\nnext\x1b line\r\nTEL:55\x0b" "5\r\nEND:VCARD\r\n";
    // The size is passed explicitly, less one for the terminating NUL, so that the NUL inside N
    // reaches the reader.
    const TVCardFile read = ReadVCards(QByteArray(kCard, sizeof kCard - 1));
    ASSERT_EQ(read.Cards.size(), 1u);
    EXPECT_EQ(read.Cards[0].FamilyName, "NulByte");
    EXPECT_EQ(read.Cards[0].GivenName, "Ned");
    EXPECT_EQ(read.Cards[0].FormattedName, "Ned NulByte");
    // The tab stays and the escape character goes. The CR LF comes from the \n escape, which is
    // undone only after the control characters have been removed.
    EXPECT_EQ(read.Cards[0].Notes, QStringList{"tab\there\r\nnext line"});
    ASSERT_EQ(read.Cards[0].Telephones.size(), 1u);
    EXPECT_EQ(read.Cards[0].Telephones[0].Number, "555");
}

TEST(VCardReader, VersionsEncodingsAndWhatCannotBeRead)
{
    // Given and Family are those of the first card read; the three numbers are compared with the
    // whole result.
    struct Case {
        const char* Name;
        QByteArray Bytes;
        QString Given;
        QString Family;
        int Cards;
        int SkippedCards;
        int SkippedLines;
    };
    // Each entry must yield at least one card, as the checks read Cards[0]. The unended card shows
    // the two counts apart: its first card is read and the second adds one to SkippedCards. In the
    // agent case the inner name X;Y must not replace A;B. The last entry has no VERSION and no
    // CHARSET, so its byte FC, not valid UTF-8, is taken as Windows-1252.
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
         0, 0},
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
    // Index 3 is the 4.0 card with the tel uri, so a case inserted before it would shift this.
    const TVCardFile uri = ReadVCards(cases[3].Bytes);
    ASSERT_EQ(uri.Cards[0].Telephones.size(), 1u);
    // The value starts after the first colon outside quotes, the one behind VALUE=uri, which
    // leaves "tel:+1-555"; the reader then cuts the "tel:" prefix.
    EXPECT_EQ(uri.Cards[0].Telephones[0].Number, "+1-555");
    // The quotes are taken off before the list is split at its comma; otherwise "work,voice" would
    // stay a single type.
    EXPECT_EQ(uri.Cards[0].Telephones[0].Types, (QStringList{"WORK", "VOICE"}));
    EXPECT_TRUE(ReadVCards(QByteArray()).Cards.empty());
}

// Lines of any length are read in pieces: a 3 MB photo on one line, a
// quoted-printable property passed over across its soft line breaks, a
// kept line just past a piece with its CR at the piece's end, and line ends
// of LF alone; vobject reads the same cards. A reader that is told to stop
// reads no further card.
TEST(VCardReader, AFileIsReadOneCardAtATimeInPieces)
{
    TestTempDir scratch;
    // With "NOTE:" in front the line is 65,535 bytes, and its CR makes 65,536, exactly one piece.
    // The reader has to hold that CR back until the next piece shows whether an LF follows.
    const QByteArray longNote(65535 - int(strlen("NOTE:")), 'n');
    QByteArray text = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:One;Ann\r\nFN:Ann One\r\nPHOTO;ENCODING=b;TYPE=JPEG:" +
                      QByteArray(3 * 1024 * 1024, 'Q') + "\r\nTEL;TYPE=HOME:111\r\nEND:VCARD\r\n";
    // The middle line of X-MEMO looks like an N property but belongs to the value passed over. If
    // the reader lost track of the soft breaks there, the later N:Two would hide the wrong name,
    // but "third", a line without a colon, would be counted as skipped, and the comparison expects
    // none.
    text += "BEGIN:VCARD\r\nVERSION:2.1\r\nX-MEMO;ENCODING=QUOTED-PRINTABLE:first=\r\nN:Not;Aname=\r\nthird\r\n"
            "N:Two;Bo\r\nFN:Bo Two\r\nEND:VCARD\r\n";
    text += "BEGIN:VCARD\nVERSION:3.0\nN:Three;Cy\nFN:Cy Three\nNOTE:" + longNote.left(60000) + "\nEND:VCARD\n";
    // A line of 65,535 bytes before its CR LF: the CR may end a piece.
    text += "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Four;Di\r\nNOTE:" + longNote + "\r\nEND:VCARD\r\n";
    const QString path = QString::fromStdString(scratch.file("pieces.vcf"));
    WriteTestFile(scratch.file("pieces.vcf"), text.toStdString());
    expectSameAsVobject(scratch, path, 4);

    // A note line one byte past the line bound, over two pieces: the card
    // is refused, the next one still read.
    QByteArray bounded = "BEGIN:VCARD\r\nVERSION:3.0\r\nN:Long;Lou\r\nNOTE:" + longNote + "xx\r\nEND:VCARD\r\n"
                         "BEGIN:VCARD\r\nVERSION:3.0\r\nN:After;Al\r\nEND:VCARD\r\n";
    // The buffer reads from bounded itself, so that array has to live as long as the buffer does.
    QBuffer buffer(&bounded);
    ASSERT_TRUE(buffer.open(QIODevice::ReadOnly));
    QStringList names;
    const TVCardFile read = ReadVCardsFrom(buffer, [&names](TVCard&& Card) {
        names << Card.FamilyName;
        return true;
    });
    EXPECT_EQ(names, QStringList{"After"});
    // "NOTE:", 65,530 letters and "xx" make 65,537 bytes. That is also the most the reader keeps
    // of a line, just enough for the bound check to see it as too long.
    EXPECT_EQ(read.SkippedCards, 1);

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    names.clear();
    ReadVCardsFrom(file, [&names](TVCard&& Card) {
        names << Card.FamilyName;
        // A false return ends the reading at once, before another line is taken from the file.
        return false;
    });
    EXPECT_EQ(names, QStringList{"One"});
    // The position short of the end shows that the remaining cards were left unread, not merely
    // withheld from the callback.
    EXPECT_LT(file.pos(), file.size());
}
