// Typed readings of edit text: whole numbers, reals and dates under two
// locales, checked against the program's date formatter.
#include "foundation/controls/edits/edit_values.h"

#include "base/datetime/datetime_format.h"
#include "foundation/utils/locale_dates.h"

#include <QLocale>

#include <gtest/gtest.h>

namespace {

// Installs a locale's settings for one test and puts the old ones back.
class LocaleScope {
public:
    // saved_ is initialised before the body runs, so it holds the settings in force before the new
    // locale replaces them.
    explicit LocaleScope(const char* name) : saved_(DefaultFormatSettings())
    {
        SetDefaultFormatSettings(FormatSettingsFromLocale(QLocale(QString::fromLatin1(name))));
    }
    // Runs on every way out of the block, so the next scope starts from the earlier settings
    // again.
    ~LocaleScope() { SetDefaultFormatSettings(saved_); }

private:
    TFormatSettings saved_;
};

TEST(EditValues, IntegerReadings)
{
    // Hex is read as a 32-bit pattern, so "$FFFFFFFF" gives -1, while decimal 2147483648 is one
    // past the maximum and gives the default 0. A leading blank is accepted, a trailing one ("12
    // ") is not.
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"12", 12}, {"  -7", -7}, {"+5", 5}, {"$1F", 31}, {"0x10", 16}, {"$FFFFFFFF", -1},
        {"12a", 0}, {"", 0}, {"12 ", 0}, {"-", 0}, {"2147483647", 2147483647}, {"2147483648", 0},
        {"-2147483648", -2147483647 - 1}, {"1.5", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(EditTextToInteger(QString::fromLatin1(c.text)), c.value) << c.text;
    // A default other than 0 tells a refused text from one that reads as zero.
    EXPECT_EQ(EditTextToInteger(QStringLiteral("x"), 9), 9);
}

TEST(EditValues, FloatTextsInTheDecimalSeparatorOfTheLocale)
{
    // 123456789012345 has 15 digits and stays plain; 1e15 has 16 and turns to exponent form. The
    // sum 0.1 + 0.2 is slightly above 0.3 in binary, and rounding to 15 significant digits hides
    // that.
    const struct {
        double value;
        const char* english;
        const char* german;
    } cases[] = {
        {0, "0", "0"}, {1.5, "1.5", "1,5"}, {-0.25, "-0.25", "-0,25"}, {1e20, "1E20", "1E20"},
        {1.5e-7, "1.5E-7", "1,5E-7"}, {0.0001, "0.0001", "0,0001"}, {123456789012345.0, "123456789012345", "123456789012345"},
        {1e15, "1E15", "1E15"}, {0.1 + 0.2, "0.3", "0,3"}, {2.0 / 3.0, "0.666666666666667", "0,666666666666667"},
    };
    for (const auto& c : cases) {
        {
            // Each locale has its own block, so the first is undone before the second is
            // installed.
            LocaleScope english("en_US");
            EXPECT_EQ(FloatToEditText(c.value), QString::fromLatin1(c.english)) << c.english;
        }
        {
            LocaleScope german("de_DE");
            EXPECT_EQ(FloatToEditText(c.value), QString::fromLatin1(c.german)) << c.german;
        }
    }
}

TEST(EditValues, FloatsRoundTripUnderTwoLocales)
{
    // None of these needs more than 15 significant digits, so the text form loses nothing and can
    // be read back.
    const double values[] = {0, 1.5, -1234.5678, 1e-9, 6.02214076e23, 0.1, 99999.99};
    for (const char* locale : {"en_US", "de_DE"}) {
        LocaleScope scope(locale);
        for (double value : values) {
            const QString text = FloatToEditText(value);
            EXPECT_DOUBLE_EQ(EditTextToFloat(text), value) << locale << " " << text.toStdString();
        }
    }
    {
        LocaleScope german("de_DE");
        EXPECT_EQ(EditTextToFloat(QStringLiteral("1.5")), 0);  // the point is no separator here
        EXPECT_EQ(EditTextToFloat(QStringLiteral(" 2,5 ")), 2.5);
    }
    {
        LocaleScope english("en_US");
        EXPECT_EQ(EditTextToFloat(QStringLiteral("1,5")), 0);
        // "inf", "nan" and "0x10" are forms that C's own number reader takes, and "1e" lacks its
        // exponent digits. The default -1 shows that each was refused, not read as 0.
        for (const char* bad : {"", "abc", "1.5x", "inf", "nan", "0x10", "1e", "--1"})
            EXPECT_EQ(EditTextToFloat(QString::fromLatin1(bad), -1), -1) << bad;
    }
}

TEST(EditValues, DatesRoundTripInTheShortDateFormat)
{
    const TDateTime days[] = {46000, 36526, 44000, 47000};  // within the two-digit year window
    for (const char* locale : {"en_US", "de_DE"}) {
        LocaleScope scope(locale);
        for (TDateTime day : days) {
            // The added 0.75 is a time of day (18:00). The text must match the plain day's text,
            // and reading it back must give the day without the fraction.
            const QString text = DateToEditText(day + 0.75);
            EXPECT_EQ(text.toStdString(), FormatDateTime(DefaultFormatSettings().shortDateFormat, day)) << locale;
            EXPECT_EQ(EditTextToDate(text), day) << locale << " " << text.toStdString();
        }
        EXPECT_EQ(EditTextToDate(QStringLiteral("no date")), 0);
    }
}

} // namespace
