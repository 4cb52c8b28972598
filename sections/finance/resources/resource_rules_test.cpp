// The resources section's plain rules: the record forms checked against
// blocks built by Python's struct, the tax rates reader through
// resourceprobe over files written by Python's codecs in five encodings,
// the rate texts typed and written, and the preview card's tokens.
#include "sections/finance/resources/resource_preview.h"
#include "sections/finance/resources/resource_records.h"
#include "sections/finance/resources/tax_rates.h"

#include "testing/support/python_reference.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The bytes Python prints as hex for Code.
QByteArray pythonBytes(const std::string& Code)
{
    // Code has to leave its result in a bytes object named b. The line added after it prints b as
    // hex, so zero bytes and line ends pass through the text output unharmed.
    const ProgramResult result =
        RunProgram({"/usr/bin/python3", "-c", "import struct,codecs,sys\n" + Code + "\nsys.stdout.write(b.hex())"});
    // An EXPECT and not an ASSERT, because gtest's ASSERT macros need a function that returns
    // void. After a failed script the caller still gets a block, so callers check its size or
    // content themselves.
    EXPECT_EQ(result.exitCode, 0) << Code;
    return QByteArray::fromHex(QByteArray::fromStdString(result.output));
}

TEST(ResourceRecords, ItemSettingsGrantOnlyInABlockOfExactly308Bytes)
{
    // Rights 12 and 26 granted, 90 not, the reserved bytes holding 7.
    const struct {
        int Size;
        bool Granted;
    } cases[] = {{308, true}, {307, false}, {309, false}};
    for (const auto& each : cases) {
        // The rights start right after four reserved bytes: code 1 is byte 4, code 12 byte 15,
        // code 26 byte 29. The sizes 307 and 309 carry the same granted bytes as 308, so only the
        // length can make their answers differ.
        const QByteArray block = pythonBytes(
            "b=bytearray([7]*4+[0]*" + std::to_string(each.Size - 4) + ")\nb[3+12]=1\nb[3+26]=1\nb=bytes(b)");
        // Stops here if Python gave nothing; otherwise the two refusals expected of the odd sizes
        // would pass on an empty block.
        ASSERT_EQ(block.size(), each.Size);
        EXPECT_EQ(ItemSettingsGrants(block, kAccessResources), each.Granted) << each.Size;
        EXPECT_EQ(ItemSettingsGrants(block, kEditResources), each.Granted) << each.Size;
        // Byte 93 is 0 even in the block of 308, which shows that the right size alone grants
        // nothing.
        EXPECT_FALSE(ItemSettingsGrants(block, kAccessResourcesRoot)) << each.Size;
    }
    // A save keeps the reserved bytes it read and sets only known rights.
    QByteArray stored(308, '\0');
    // Bytes 0 and 200 lie on either side of the rights, which run from byte 4 to byte 3 + 113 =
    // 116, so no code can reach them.
    stored[0] = 7;
    stored[200] = 9;
    const QByteArray written = WriteItemSettings(stored, {90, 91}, {12});
    EXPECT_EQ(written[0], 7);
    EXPECT_EQ(written[200], 9);
    EXPECT_EQ(written[3 + 90], 1);
    EXPECT_EQ(written[3 + 91], 0) << "code 91 has no right";
    // A block of the wrong size does not set the size of the new one: 12 bytes in, 308 out.
    EXPECT_EQ(WriteItemSettings(QByteArray(12, '\1'), {12}, {}).size(), 308);
}

TEST(ResourceRecords, FolderSettingsDropValuesBelowOneAndShortBlocks)
{
    // Five 32-bit little-endian numbers, 20 bytes. The closing -1 falls to the same rule as 0 and
    // -3, which leaves 5 and 9.
    const QByteArray stored = pythonBytes("b=struct.pack('<5i',5,0,-3,9,-1)");
    EXPECT_EQ(ReadFolderSettings(stored), (QList<int>{5, 9}));
    // Three bytes cannot hold even one 4-byte id.
    EXPECT_TRUE(ReadFolderSettings(stored.left(3)).isEmpty());
    EXPECT_TRUE(ReadFolderSettings(QByteArray()).isEmpty());
    // The writer adds the closing -1 that the reader dropped, so two ids make 12 bytes.
    EXPECT_EQ(WriteFolderSettings({5, 9}), pythonBytes("b=struct.pack('<3i',5,9,-1)"));
}

TEST(ResourceRecords, KindsStatusesRightsAndTimes)
{
    // ASSERT, because the next line reads through the pointer.
    ASSERT_NE(ResourceKindOf(20), nullptr);
    EXPECT_STREQ(ResourceKindOf(20)->Caption, "Product");
    EXPECT_EQ(ResourceKindOf(0)->ImageIndex, 543);
    EXPECT_EQ(ResourceKindOf(30)->ImageIndex, 542);
    // 10 lies between the known kinds 0, 20 and 30; the lookup takes exact values only.
    EXPECT_EQ(ResourceKindOf(10), nullptr);
    EXPECT_EQ(ResourceStatusListText(3), QStringLiteral("Sign-In"));
    EXPECT_EQ(ResourceStatusListText(1), QStringLiteral("Administrator"));
    EXPECT_EQ(ResourceStatusListText(0), QString());
    EXPECT_EQ(ResourceStatusListText(7), QString());
    EXPECT_STREQ(ResourceRightOf(90)->Caption, "Access Items in Resources Root");
    EXPECT_STREQ(ResourceRightOf(113)->Section, "Database");
    for (int none : {91, 94, 95, 96, 98, 100})
        EXPECT_EQ(ResourceRightOf(none), nullptr) << none;
    // Every code from 1 to 113 but the six without one has exactly one right.
    EXPECT_EQ(ResourceRights().size(), 113u - 6u);
    // 23:59 on Sunday: a day fraction with no date part.
    const double end = WorkingTimeValue(23, 59);
    // 23:59 is minute 1439 of 1440, and 1439 / 1440 = 0.9993055...
    EXPECT_NEAR(end, 0.999305555, 1e-9);
    EXPECT_LT(end, 1.0);
    // Adding 45000 days costs the fraction some of its last binary digits, hence a tolerance here
    // and a near-exact comparison for the value without a date.
    EXPECT_NEAR(WorkingTimeOfDay(45000 + end), end, 1e-9);
    EXPECT_DOUBLE_EQ(WorkingTimeOfDay(end), end);
    EXPECT_EQ(DayEndsColumn(6), QStringLiteral("Sun_DayEnds"));
    EXPECT_EQ(WorkDayColumn(0), QStringLiteral("Mon_IsWorkDay"));
    // The CR LF after the last id must not come back as a third, empty entry.
    EXPECT_EQ(ReadTimeBlockLinks(WriteTimeBlockLinks({"A-1", "B-2"})), (QStringList{"A-1", "B-2"}));
    EXPECT_EQ(WriteTimeBlockLinks({"A-1"}), QStringLiteral("A-1\r\n"));
}

TEST(TaxRates, TheProbeReadsFilesOfEveryEncodingAlike)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    // Each line with the row it gives; a line without "=" gives none.
    const std::string text = "VAT=%20.0\\r\\nHigh=100.00%\\r\\nBad=abc%\\r\\n=5\\r\\nno equals sign\\r\\n\\r\\n"
                             "Precise=12.345%\\r\\nBig=1234.5%\\r\\nCaf\\u00e9=7%\\r\\n";
    // Rates are in thousandths of a percent, so 12.345% is 12345. The percent sign may stand
    // before or after the number, text that is no number gives 0, an empty name still makes a row,
    // and 1234.5% shows that nothing is capped at 100.
    const QString expected = QStringLiteral("RATE VAT\t20000\nRATE High\t100000\nRATE Bad\t0\nRATE \t5000\n"
                                            "RATE Precise\t12345\nRATE Big\t1234500\nRATE Caf\u00e9\t7000\n");
    // The first three start with a byte order mark. The last two have none and differ only in the
    // accented letter: two bytes in UTF-8, but in cp1252 the single byte E9, which cannot stand
    // before "=" in valid UTF-8.
    const struct {
        const char* Name;
        const char* Python;
    } encodings[] = {
        {"utf16le", "codecs.BOM_UTF16_LE+t.encode('utf-16-le')"},
        {"utf16be", "codecs.BOM_UTF16_BE+t.encode('utf-16-be')"},
        {"utf8bom", "codecs.BOM_UTF8+t.encode('utf-8')"},
        {"utf8", "t.encode('utf-8')"},
        {"cp1252", "t.encode('cp1252')"},
    };
    for (const auto& each : encodings) {
        const QString path = dir.path() + QStringLiteral("/%1.txt").arg(QLatin1String(each.Name));
        // The doubled backslashes in text reach Python as escapes, so Python makes the line ends
        // and the accented letter. The file is opened in binary mode so that nothing is translated
        // on the way.
        const ProgramResult written = RunProgram(
            {"/usr/bin/python3", "-c",
             "import codecs,sys\nt='" + text + "'\nopen(sys.argv[1],'wb').write(" + each.Python + ")",
             path.toStdString()});
        ASSERT_EQ(written.exitCode, 0) << each.Name;
        // The probe prints names in UTF-8 whatever the file used, so one expected text serves all
        // five encodings.
        const ProgramResult probe = RunProgram({RESOURCEPROBE, "taxrates", path.toStdString()});
        EXPECT_EQ(probe.exitCode, 0) << each.Name;
        EXPECT_EQ(QString::fromStdString(probe.output), expected) << each.Name;
    }
    EXPECT_EQ(RunProgram({RESOURCEPROBE, "taxrates", (dir.path() + "/missing.txt").toStdString()}).exitCode, 1);
    // With one argument neither command matches, and the probe ends with its usage text and code
    // 2.
    EXPECT_EQ(RunProgram({RESOURCEPROBE, "other"}).exitCode, 2);
}

TEST(TaxRates, TypedTextsWrittenTextsAndTheirRoundTrip)
{
    // The typed text may have spaces, a percent sign or a decimal comma; an unreadable or far too
    // large number gives 0. Written texts lose their trailing zeros. 2.01 is there for rounding:
    // as a double, 2.01 * 1000 is just under 2010, and cutting it off would give 2009.
    const struct {
        const char* Typed;
        int Thousandths;
        const char* Written;
    } cases[] = {
        {"12.5 %", 12500, "12.5"}, {" 17.5", 17500, "17.5"}, {"5", 5000, "5"},       {"0", 0, "0"},
        {"2.01", 2010, "2.01"},    {"2,5", 2500, "2.5"},     {"abc", 0, "0"},        {"%%", 0, "0"},
        {"-3.25", -3250, "-3.25"}, {"0.001", 1, "0.001"},    {"1e40", 0, "0"},       {"100.00", 100000, "100"},
    };
    for (const auto& each : cases) {
        EXPECT_EQ(ParseTaxRateText(QString::fromLatin1(each.Typed)), each.Thousandths) << each.Typed;
        EXPECT_EQ(TaxRateText(each.Thousandths), QString::fromLatin1(each.Written)) << each.Typed;
    }
    // Saved and read again ten times, a rate stays as it was.
    TTaxRate rate{QStringLiteral("Odd"), ParseTaxRateText(QStringLiteral("2.01%"))};
    // Each round reads the line written from the round before, so an error of even one thousandth
    // would add up and show.
    for (int round = 0; round < 10; ++round)
        ASSERT_TRUE(ReadTaxRateLine(TaxRateLine(rate), rate));
    EXPECT_EQ(TaxRateLine(rate), QStringLiteral("Odd=2.01%"));
    EXPECT_EQ(ReadTaxRates(DefaultTaxRateLines()),
              (std::vector<TTaxRate>{{"Standard", 17500}, {"Reduced", 5000}, {"Zero", 0}}));
}

TEST(TaxRates, AMissingFileGivesTheDefaultsAndASavedOneComesBackAsUtf8Lines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = TaxRatesFilePath(dir.path());
    EXPECT_EQ(path, dir.path() + QStringLiteral("/Tax Rates.txt"));
    EXPECT_EQ(LoadTaxRates(path).size(), 3u);
    // Loading a missing file must not create it.
    EXPECT_FALSE(QFile::exists(path));
    QString error;
    ASSERT_TRUE(SaveTaxRates(path, {{QStringLiteral("\u00dcber"), 19000}, {QStringLiteral("Zero"), 0}}, error)) << error.toStdString();
    // Python reads strictly as UTF-8 and splits at LF and CR LF alike, so the kind of line end is
    // left open. A byte order mark would show up in the first name and fail the comparison.
    const ProgramResult lines = RunProgram(
        {"/usr/bin/python3", "-c", "import sys\nprint(repr(open(sys.argv[1],encoding='utf-8').read().splitlines()))",
         path.toStdString()});
    EXPECT_EQ(lines.output, "['\u00dcber=19%', 'Zero=0%']\n");
    EXPECT_EQ(LoadTaxRates(path), (std::vector<TTaxRate>{{"\u00dcber", 19000}, {"Zero", 0}}));
}

TEST(ResourcePreview, TokensAreFilledAsTextOneAfterAnother)
{
    // Plays the record: Caption returns markup that must come out escaped, Loop returns its own
    // token, and other names come back in brackets so that the name asked for is visible.
    const auto field = [](const QString& Name) {
        if (Name == QLatin1String("Caption"))
            return QStringLiteral("<b>A & B</b>");
        if (Name == QLatin1String("Loop"))
            return QStringLiteral("x|~Field=Loop~|");
        return QStringLiteral("[%1]").arg(Name);
    };
    // A token runs from "|~Field=" to the next "|", even if that bar was meant to open another
    // token; the name ends at its first "~". So in the fourth case the second token loses its
    // opening bar and stays as plain text. Without a closing bar the rest is left alone. Loop
    // shows that filled text is not searched again, which would never end.
    const struct {
        const char* Line;
        const char* Filled;
    } cases[] = {
        {"|~Field=Caption~|", "&lt;b&gt;A &amp; B&lt;/b&gt;"},
        {"<i>|~Field=SerialNum~|</i> and |~Field=SerialNum~|", "<i>[SerialNum]</i> and [SerialNum]"},
        {"|~Field=  Email~| |~Field=\"URL\"~|", "[Email] [URL]"},
        {"|~Field=Email~ open |~Field=URL~", "[Email]~Field=URL~"},
        {"a |~Field=Email~| b |~Field=URL", "a [Email] b |~Field=URL"},
        {"|~Field=Loop~|", "x|~Field=Loop~|"},
    };
    for (const auto& each : cases)
        EXPECT_EQ(FillResourcePreview({QString::fromLatin1(each.Line)}, field), QString::fromLatin1(each.Filled))
            << each.Line;
    EXPECT_EQ(ResourcePreviewFieldName(QStringLiteral(" 'ShortDesc'~")), QStringLiteral("ShortDesc"));
    EXPECT_EQ(ResourceTemplateName(20), QStringLiteral("ProductDetails.html"));
    EXPECT_EQ(ResourceTemplateName(0), QStringLiteral("Details.html"));
    EXPECT_EQ(ResourceTemplateName(30), QStringLiteral("ServiceDetails.html"));
    // A kind that is not known has no template, so its name is empty.
    EXPECT_EQ(ResourceTemplateName(10), QString());
}

}  // namespace
