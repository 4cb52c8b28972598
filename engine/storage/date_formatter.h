// TDateFormater: the date texts of the SQL functions TODATE and TOSTRING.
// A format such as DD.MM.YYYY HH24:NN is cut once into token items (28
// token words, matched longest first and without regard to case) and literal
// items (other characters, or any text in ' or " quotes); the SQL layer makes
// one formatter per call site and uses it for every row. Also the English
// day and month names of DAYNAME and MONTHNAME and the calendar routines of
// the SQL date functions. Calendar arithmetic comes from foundation/datetime.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace ruv {

using TDateTimeValue = double;  // days since 30 December 1899

enum TDateFormatType : uint8_t {
    dftYYYY, dftYY, dftYEAR, dftQ, dftMONTH, dftMON, dftMM, dftM, dftRM, dftDDD,
    dftDD, dftDAY, dftDY, dftDW, dftD, dftHH12, dftHH24, dftHH, dftH12, dftH24,
    dftH, dftNN, dftN, dftSS, dftS, dftZZZ, dftZ, dftAMPM, dftLiteral
};

// The token words, indexed by TDateFormatType (dftLiteral excluded).
extern const std::array<const char*, 28> DateFormatTokens;
// Length of the longest token word (MONTH).
extern const int MaxDateTokenLength;

// Index 1 = Sunday .. 7 = Saturday (index 0 unused).
extern const std::array<const char*, 8> DateDayNames;
// Index 1 = January .. 12 = December (index 0 unused).
extern const std::array<const char*, 13> DateMonthNames;

struct TDateFormatToken {
    uint8_t Token = dftLiteral;
    std::string Text;  // the token as written, or the literal characters
};

class TDateFormater {
public:
    explicit TDateFormater(const std::string& format);

    // The items' outputs joined. Month and day names come from the locale
    // settings of foundation/datetime.
    std::string DateTimeToStr(TDateTimeValue value) const;
    // Reads text positionally by the items. Conversion and encoding errors
    // raise EConvertError; a missing AM/PM word raises 30129.
    TDateTimeValue StrToDateTime(const std::string& text) const;
    // The most characters DateTimeToStr can produce.
    int32_t GetMaxLength() const;

    const std::vector<TDateFormatToken>& Items() const { return items_; }

private:
    std::vector<TDateFormatToken> items_;
};

// Calendar parts of a value, its time rounded to the millisecond as
// base/datetime decodes it. Outside 0001-9999 the parts are 0.
int YearOfDate(TDateTimeValue value);
TDateTimeValue FirstDayOfYear(TDateTimeValue value);
int DayOfYear(TDateTimeValue value);
int MonthOfDate(TDateTimeValue value);
int HourOfTime(TDateTimeValue value);
// 1 = Monday .. 7 = Sunday.
int WeekDayMondayFirst(TDateTimeValue value);
// 1 = Sunday .. 7 = Saturday.
int WeekDaySundayFirst(TDateTimeValue value);

}  // namespace ruv
