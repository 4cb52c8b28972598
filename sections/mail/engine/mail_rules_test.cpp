// The rule records' stored forms: the 160-byte conditions and the older
// installation's rules file, built by Python's struct from its layout.
#include "sections/mail/engine/mail_rules.h"

#include "testing/support/python_reference.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mail {
namespace {

// The rules file Python's struct writes for Entries: a Python list of
// entries after the signature, or one entry without it.
QByteArray pythonRulesFile(const std::string& Entries)
{
    // The folder is deleted on return; by then readAll has copied the file into memory.
    QTemporaryDir dir;
    const std::string path = (dir.path() + "/rules.ztb").toStdString();
    // The optional arguments length, name_length and count change only the number written, not the
    // bytes it describes, which is how the tests build files that contradict themselves. cut drops
    // bytes from the end of an entry after its length field has been filled in.
    const std::string script = R"(
import struct, sys
def cond(field, match, value, length=None):
    data = value.encode("cp1252")
    n = len(data) if length is None else length
    return struct.pack("<iiii12sB128s3s", 0, field, 0, match, b"", n, data, b"")
def rule(name, conds, active=1, match_any=0, folder=0, flag=(0, 0), alert=0, colour=0, count=None, name_length=None, cut=0):
    raw = name.encode("cp1252")
    n = len(raw) if name_length is None else name_length
    block = struct.pack("<iB3xi", 7, active, 0) + struct.pack("<B64s3x", n, raw)
    block += struct.pack("<iiB3xiB3xiB3xiBB2xiii", 0, match_any, 1, folder, 0, 0, flag[0], flag[1], 0, alert,
                         colour, 0, len(conds) if count is None else count)
    assert len(block) == 128
    data = b"".join(conds)
    entry = block + struct.pack("<i", len(data)) + data
    return entry[: len(entry) - cut]
signature = b"Velm - zentavr 2.0 messrules  "
entries = )" + Entries + R"(
open(sys.argv[1], "wb").write((signature if isinstance(entries, list) else b"") + b"".join(entries if isinstance(entries, list) else [entries]))
)";
    // EXPECT and not ASSERT, because ASSERT can only be used in a function that returns nothing.
    EXPECT_EQ(RunProgram({"/usr/bin/python3", "-c", script, path}).exitCode, 0);
    QFile file(QString::fromStdString(path));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly));
    return file.readAll();
}

// Encodes five conditions, checks the bytes of the first record by position, then decodes the
// whole and shortened forms.
TEST(MailRules, ConditionsStoreAsWholeRecordsAndReadBack)
{
    std::vector<TMailRuleCondition> conditions;
    for (int i = 0; i < 5; ++i)
        conditions.push_back({i, i % 4, QByteArray("value ") + QByteArray::number(i)});
    conditions[4].Value = QByteArray(200, 'x');  // kept to 128
    const QByteArray bytes = EncodeRuleConditions(conditions);
    // Five records of 160 bytes.
    ASSERT_EQ(bytes.size(), 800);
    // The length byte follows four integers and twelve further bytes, 16 + 12 = 28, and the value
    // starts right after it. "value 0" fills bytes 29 to 35.
    EXPECT_EQ(uint8_t(bytes[28]), 7);
    EXPECT_EQ(bytes.mid(29, 7), "value 0");
    // From byte 36 to the record's end at 160 there must be zeros: 121 unused bytes of the value
    // and the three after it.
    EXPECT_EQ(bytes.mid(36, 124), QByteArray(124, '\0'));
    const std::vector<TMailRuleCondition> back = DecodeRuleConditions(bytes);
    ASSERT_EQ(back.size(), 5u);
    EXPECT_EQ(back[3].FieldCode, 3);
    EXPECT_EQ(back[3].MatchType, 3);
    EXPECT_EQ(back[3].Value, "value 3");
    EXPECT_EQ(back[4].Value, QByteArray(128, 'x'));
    // A partial record and a count below the records'.
    EXPECT_EQ(DecodeRuleConditions(bytes.left(500)).size(), 3u);
    EXPECT_EQ(DecodeRuleConditions(bytes, 2).size(), 2u);
    EXPECT_TRUE(EncodeRuleConditions({}).isEmpty());
}

TEST(MailRules, ANameKeepsSixtyFourCharactersOfTheEightBitCodePage)
{
    EXPECT_EQ(RuleNameAsStored(QString(70, QLatin1Char('n'))), QString(64, QLatin1Char('n')));
    // The euro sign exists in Windows-1252 but not in Latin-1, so this fails if the name is taken
    // through the wrong one of the two.
    EXPECT_EQ(RuleNameAsStored(QStringLiteral("Ärger €")), QStringLiteral("Ärger €"));
    // Characters the code page lacks become one question mark each, six for six letters.
    EXPECT_EQ(RuleNameAsStored(QStringLiteral("Москва")), QStringLiteral("??????"));
}

// Three rules in one file also show that the reader finds where each entry ends, as they carry
// two, one and no conditions.
TEST(MailRules, AnOldRulesFileConvertsItsRulesWithTheirConditions)
{
    const QByteArray file = pythonRulesFile(
        "[rule('Urgent', [cond(3, 0, 'urgent'), cond(0, 1, 'boss@example.org')], folder=42, flag=(1, 3), alert=1,"
        " colour=255),"
        " rule('Ärger', [cond(4, 2, 'Ärger')], match_any=1, active=0),"
        " rule('Everything', [], folder=7)]");
    const std::optional<std::vector<TMailRuleData>> rules = ReadOldRulesFile(file);
    ASSERT_TRUE(rules);
    ASSERT_EQ(rules->size(), 3u);
    const TMailRuleData& urgent = (*rules)[0];
    EXPECT_EQ(urgent.Name, "Urgent");
    EXPECT_TRUE(urgent.Active);
    EXPECT_EQ(urgent.Act_PutInFolder, 42);
    // The script writes 1 in the byte before each rule's folder number; this flag is read from
    // there.
    EXPECT_TRUE(urgent.bAct_PutInFolder);
    EXPECT_TRUE(urgent.bAct_Flag);
    EXPECT_EQ(urgent.Act_Flag, 3);
    EXPECT_TRUE(urgent.bShowInAlert);
    EXPECT_EQ(urgent.MessageColor, 255);
    ASSERT_EQ(urgent.NumOfConditions, 2);
    EXPECT_EQ(urgent.Conditions[1].FieldCode, 0);
    EXPECT_EQ(urgent.Conditions[1].MatchType, 1);
    EXPECT_EQ(urgent.Conditions[1].Value, "boss@example.org");
    EXPECT_EQ((*rules)[1].Name, QStringLiteral("Ärger"));
    // The value stays in the file's eight-bit form, while the rule's name above is converted to
    // Unicode.
    EXPECT_EQ((*rules)[1].Conditions[0].Value, QByteArray("\xC4rger"));
    EXPECT_FALSE((*rules)[1].Active);
    EXPECT_EQ((*rules)[1].MatchAny, 1);
    EXPECT_EQ((*rules)[2].NumOfConditions, 0);
    EXPECT_EQ((*rules)[2].Act_PutInFolder, 7);
}

TEST(MailRules, OldRulesFilesThatAreNotTakenOver)
{
    // The signature alone is a file of no rules.
    const std::optional<std::vector<TMailRuleData>> none = ReadOldRulesFile(pythonRulesFile("[]"));
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());
    // Each entry breaks one thing and must have the whole file refused. In the first, rule a is
    // intact and only rule b lacks its last 20 bytes, yet a is not returned either. In the second,
    // 32 of 132 bytes are left, less than the block. The lengths 90 and 200 exceed their fields of
    // 64 and 128 bytes.
    const struct {
        const char* name;
        const char* entries;
    } refused[] = {
        {"last entry cut short", "[rule('a', []), rule('b', [cond(3, 0, 'x')], cut=20)]"},
        {"block cut short", "[rule('a', [], cut=100)]"},
        {"another signature", "rule('a', [])"},
        {"name length byte 90", "[rule('a', [], name_length=90)]"},
        {"value length byte 200", "[rule('a', [cond(3, 0, 'x', length=200)])]"},
    };
    for (const auto& c : refused)
        EXPECT_FALSE(ReadOldRulesFile(pythonRulesFile(c.entries))) << c.name;
    // Four bytes, shorter than the 30-byte signature, must be refused without reading past the
    // end.
    EXPECT_FALSE(ReadOldRulesFile(QByteArray("Velm")));
    // A stored count beyond the records keeps the records; one below keeps that many.
    const auto more = ReadOldRulesFile(pythonRulesFile("[rule('a', [cond(3, 0, 'x'), cond(3, 0, 'y')], count=5)]"));
    ASSERT_TRUE(more);
    EXPECT_EQ((*more)[0].NumOfConditions, 2);
    // Both records are still in the file and counted in its length field; only the block's own
    // count says 1, and the first record is the one kept.
    const auto fewer = ReadOldRulesFile(pythonRulesFile("[rule('a', [cond(3, 0, 'x'), cond(3, 0, 'y')], count=1)]"));
    ASSERT_TRUE(fewer);
    EXPECT_EQ((*fewer)[0].NumOfConditions, 1);
    EXPECT_EQ((*fewer)[0].Conditions[0].Value, "x");
}

}  // namespace
}  // namespace mail
