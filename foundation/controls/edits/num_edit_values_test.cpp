// The numeric edit's window-free rules: reading typed text under both decimal
// separators, the four-significant-digit form beside Python's '%.4g', limits,
// stepping, the gauge and the track bar's arithmetic.
#include "foundation/controls/edits/num_edit_values.h"

#include "base/datetime/datetime.h"
#include "testing/support/outside_reference.h"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

TNumEditValues withSeparator(QChar separator)
{
    TNumEditValues values;
    // The constructor takes the machine's separator; fixing it here keeps the expected texts the
    // same everywhere.
    values.DecimalSeparator = separator;
    return values;
}

TEST(NumEditValues, ParseUnderBothSeparators)
{
    struct Case {
        const char* text;
        double expected;
    };
    // Written with "." as the separator; the "," run swaps the two.
    const Case cases[] = {
        {"1 234", 1234}, {"12 ", 12}, {"3,5", 3.5}, {".5", 0.5}, {"5.", 5}, {"-7.25", -7.25},
        {"", 0}, {"-", 0}, {"12x5", 12.5}, {"-.5", -0.5},
    };
    // Under the dot, "3,5" holds a stray comma that is read as the separator; the swapped run
    // checks the same for a stray dot under the comma.
    for (const QChar separator : {QChar(u'.'), QChar(u',')}) {
        const TNumEditValues values = withSeparator(separator);
        for (const Case& c : cases) {
            QString text = QString::fromLatin1(c.text);
            if (separator == u',') {
                // The # keeps the two replacements apart; without it the commas just made from
                // dots would be turned back into dots.
                text.replace(u'.', u'#').replace(u',', u'.').replace(u'#', u',');
            }
            EXPECT_DOUBLE_EQ(values.Parse(text), c.expected) << c.text << " sep " << separator.toLatin1();
        }
        // "1.2.3" fails on its second separator, the others on a minus that is not the first
        // character. These texts hold no comma, so one replacement is enough here.
        for (const char* bad : {"1.2.3", "5-", "1-2", "--1"}) {
            QString text = QString::fromLatin1(bad);
            if (separator == u',')
                text.replace(u'.', u',');
            EXPECT_THROW(values.Parse(text), EConvertError) << bad;
        }
    }
}

TEST(NumEditValues, MalformedOrOutOfRangeTextRevertsToTheLastGoodValue)
{
    TNumEditValues values = withSeparator(u'.');
    values.StoredValue = 4;
    bool restored = false;
    QString text = QStringLiteral("1.2.3");
    EXPECT_EQ(values.CurrentValue(text, restored), 4);
    EXPECT_TRUE(restored);
    EXPECT_EQ(text, QStringLiteral("4.00"));

    // Set only now, so the first text above fails for its form alone and the next one, 11, for its
    // size alone.
    values.MaxValue = 10;
    text = QStringLiteral("11");
    EXPECT_EQ(values.CurrentValue(text, restored), 4);
    EXPECT_EQ(text, QStringLiteral("4.00"));
    text = QStringLiteral("7.5");
    EXPECT_EQ(values.CurrentValue(text, restored), 7.5);
    EXPECT_FALSE(restored);
    EXPECT_EQ(values.StoredValue, 7.5);
    // An empty text gives 0 and not the 7.5 just stored.
    text.clear();
    EXPECT_EQ(values.CurrentValue(text, restored), 0);
    EXPECT_EQ(text, QStringLiteral("0.00"));
}

TEST(NumEditValues, FourSignificantDigitsAgreeWithPython)
{
    // The samples stay where both sides write plain decimals, from 0.0001 to just under 9999.5 in
    // size. Beyond that the two exponent forms differ, so a new sample must keep to this range.
    // 999.95 and 9999.4 test the rounding close to the next power of ten.
    const double samples[] = {1234.5678, 0.5, 12.0, 3.14159, -2.71828, 0.001234, 0.0001, 999.95,
                              9999.4, 100.0, -0.0625, 42.42, 7.0, 0.1, 55.555};
    QStringList literals;
    // Seventeen significant digits bring back exactly the same double, so Python rounds the same
    // number.
    for (double v : samples)
        literals << QString::number(v, 'g', 17);
    QProcess python;
    // Arguments after the -c program go to the script, so negative numbers are not taken for
    // options.
    const QStringList arguments = QStringList{QStringLiteral("-c"),
                                              QStringLiteral("import sys\nfor a in sys.argv[1:]: print('%.4g' % float(a))")} +
                                  literals;
    python.start(QStringLiteral("/usr/bin/python3"), arguments);
    if (!python.waitForFinished(30000) || python.exitCode() != 0)
        return MissingReference("python3 not available");
    const QStringList expected = QString::fromLatin1(python.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
    // The loop below indexes both lists together, so a missing line must stop the test here.
    ASSERT_EQ(expected.size(), static_cast<qsizetype>(std::size(samples)));
    TNumEditValues values = withSeparator(u'.');
    values.Precision = -1;
    for (size_t i = 0; i < std::size(samples); ++i)
        EXPECT_EQ(values.Format(samples[i]), expected[static_cast<qsizetype>(i)]) << samples[i];
    EXPECT_EQ(values.Format(1234.5678), QStringLiteral("1235"));
    values.DecimalSeparator = u',';
    EXPECT_EQ(values.Format(3.14159), QStringLiteral("3,142"));
    // Checked by hand, since Python would write 1.235e+05.
    EXPECT_EQ(values.Format(123456), QStringLiteral("1,235E+0005"));
}

TEST(NumEditValues, FixedFormUnitAndStripping)
{
    TNumEditValues values = withSeparator(u'.');
    EXPECT_EQ(values.Format(2), QStringLiteral("2.00"));
    // Rounded to two decimals this would be -0.00; the sign is dropped once only zeros are left.
    EXPECT_EQ(values.Format(-0.001), QStringLiteral("0.00"));
    values.Precision = 0;
    EXPECT_EQ(values.Format(6), QStringLiteral("6"));
    values.Precision = 2;
    values.ValueUnit = QStringLiteral("kg");
    EXPECT_EQ(values.Format(2), QStringLiteral("2.00 kg"));
    EXPECT_EQ(values.StripUnit(QStringLiteral("2.00 kg")), QStringLiteral("2.00"));
    // Only the blank before the unit goes; one inside the number part stays for Parse to remove.
    EXPECT_EQ(values.StripUnit(QStringLiteral("3 2.00 kg")), QStringLiteral("3 2.00"));
    EXPECT_EQ(values.StripUnit(QStringLiteral("3.00 k")), QStringLiteral("3.00"));  // no unit: up to the blank
    EXPECT_EQ(values.StripUnit(QStringLiteral("3")), QStringLiteral("3"));
    EXPECT_EQ(values.Parse(QStringLiteral("12.5 kg")), 12.5);
}

TEST(NumEditValues, SteppingWithAndWithoutLimits)
{
    TNumEditValues values = withSeparator(u'.');
    values.MinValue = 0;
    values.MaxValue = 10;
    values.Increment = 3;
    EXPECT_EQ(values.StepUp(6), 9);
    EXPECT_EQ(values.StepUp(9), 10);
    EXPECT_EQ(values.StepDown(10), 7);
    EXPECT_EQ(values.StepDown(1), 0);
    // The boundary case: 3 equals MinValue + Increment and lands exactly on the floor.
    EXPECT_EQ(values.StepDown(3), 0);

    TNumEditValues free = withSeparator(u'.');
    EXPECT_FALSE(free.HasLimits());
    EXPECT_EQ(free.StepDown(-5), -6);  // no floor without limits
    EXPECT_EQ(free.StepDown(0.5), -0.5);
    EXPECT_EQ(free.StepUp(-5), -4);
    free.MinValue = 5;
    // MaxValue is not 0 here, so it is the equality alone that switches the limits off.
    free.MaxValue = 5;  // equal limits are no limits
    EXPECT_EQ(free.Clamp(100), 100);
}

TEST(NumEditValues, GaugeDragAndFill)
{
    TNumEditValues values = withSeparator(u'.');
    values.MaxValue = 100;
    EXPECT_EQ(values.GaugeDragValue(47, 98), 50.0);
    // Left of the gauge counts as its low end.
    EXPECT_EQ(values.GaugeDragValue(-3, 98), 0.0);
    // x has to be above 0 here, since the low end is returned before the width is checked.
    EXPECT_EQ(values.GaugeDragValue(5, 2), std::nullopt);  // no usable width
    values.IncrementGauge = 20;
    EXPECT_EQ(values.GaugeDragValue(47, 98), 40.0);  // 50 / 20 = 2.5 rounds to the even 2
    values.IncrementGauge = 0;
    values.GaugeMinValue = 10;
    // Equal limits other than 0 still replace the value limits 0 .. 100, and leave a span of 0.
    values.GaugeMaxValue = 10;
    EXPECT_EQ(values.GaugeDragValue(47, 98), std::nullopt);  // empty range

    // Both back to 0, so the gauge follows the value limits again.
    values.GaugeMinValue = values.GaugeMaxValue = 0;
    TNumEditValues::TGaugeFill fill = values.GaugeFill(50, 98);
    EXPECT_EQ(fill.Left, 0);
    EXPECT_EQ(fill.Right, 50);  // round(50 * 97 / 100 + 1) = round(49.5) = 50
    EXPECT_TRUE(fill.Filled);
    EXPECT_EQ(fill.Intensity, 129);
    EXPECT_EQ(fill.CenterX, -1);

    values.MinValue = -100;
    values.GaugeAroundCenter = 0;
    // 201 pixels over a span of 200 make one column per unit: -50 lies at 50 + 1 = 51 and the
    // centre at 100 + 1 = 101.
    fill = values.GaugeFill(-50, 201);
    EXPECT_EQ(fill.CenterX, 101);
    EXPECT_EQ(fill.Left, 51);
    EXPECT_EQ(fill.Right, 101);
    EXPECT_EQ(fill.Intensity, 129);
    // At the centre itself there is nothing to fill.
    EXPECT_FALSE(values.GaugeFill(0, 201).Filled);

    // Red is 128 * 255 / 256 = 127.5 cut to 127, green 100 - 50 = 50, blue 255 - 100 = 155.
    EXPECT_EQ(TNumEditValues::GaugeColor(RGBColor(0, 100, 255), RGBColor(255, 0, 55), 128), RGBColor(127, 50, 155));
    // 257 is the intensity of a full gauge; 257 * 255 / 256 is just under 256 and is cut to 255.
    EXPECT_EQ(TNumEditValues::GaugeColor(RGBColor(0, 0, 0), RGBColor(255, 255, 255), 257), RGBColor(255, 255, 255));
}

TEST(NumEditValues, TrackBarPositionAndValue)
{
    TNumEditValues values = withSeparator(u'.');
    // With MaxValue still 0 there is no position at all, which is not the same as position 0.
    EXPECT_EQ(values.TrackBarPosition(5), std::nullopt);
    values.MinValue = 10;
    values.MaxValue = 20;
    EXPECT_EQ(values.TrackBarPosition(15), 500);
    EXPECT_EQ(values.TrackBarPosition(25), 1000);
    EXPECT_EQ(values.TrackBarPosition(5), 0);  // below the range: at the start
    // Half the channel gives 10 + 10 * 50 / 100 = 15; offsets of -4 and 140 count as the ends 0
    // and 100.
    EXPECT_EQ(values.TrackBarValue(50, 100), 15.0);
    EXPECT_EQ(values.TrackBarValue(-4, 100), 10.0);
    EXPECT_EQ(values.TrackBarValue(140, 100), 20.0);
    EXPECT_EQ(values.TrackBarValue(3, 0), std::nullopt);
}

} // namespace
