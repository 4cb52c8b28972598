// The charset map table and the conversions behind it (see charsetmap.h).

#include "base/codepage/charsetmap.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>

#include <array>
#include <cctype>
#include <memory>
#include <mutex>

#include "base/codepage/codepage.h"

namespace {

// Looks up charset names, code page numbers and GDI charsets in one table and converts text
// between UTF-16 and code page bytes. Two constant row lists are copied once into a shared vector,
// which the lookups scan from the front, so row order decides the answer. A conversion passes its
// number through Resolve, then Encode or Decode chooses the program's own routines, the
// ISO-8859-16 table or an ICU converter opened for that call. Both report failure as an empty
// result, which the public functions answer with a Windows-1252 conversion.
struct Row {
  const char* description;
  int32_t codePage;
  uint8_t gdiCharset;
  const char* charsetName;
};

// The fixed rows; kDefaultCodePage stands for "the default code page".
constexpr Row kFixedRows[] = {
    {"US ASCII", kDefaultCodePage, 0, ""},
    {"US ASCII", kDefaultCodePage, 0, "us-ascii"},
    {"Western Europe (ISO)", 28591, 0, "iso-8859-1"},
    {"Western Europe (Windows)", 1252, 0, "windows-1252"},
    {"Latin (3)", 28593, 162, "iso-8859-3"},
    {"Latin (9)", 28605, 0, "iso-8859-15"},
    {"Thai", 874, 222, "iso-8859-11"},
    {"Japanese (JIS)", 50220, 128, "iso-2022-jp"},
    {"Japanese (EUC)", 51932, 128, "euc-jp"},
    {"Japanese (EUC)", 51932, 128, "x-euc-jp"},
    {"Japanese (Shift-JIS)", 932, 128, "shift-jis"},
    {"Japanese (Shift-JIS)", 932, 128, "x-shift-jis"},
    {"Chinese - Simplified (GB2312)", 936, 134, "gb2312"},
    {"Chinese - Simplified (HZ)", 52936, 134, "hz-gb-2312"},
    {"Chinese - Traditional (Big5)", 950, 136, "big5"},
    {"Chinese - Traditional (Big5)", 950, 136, "x-big5"},
    {"Korean", 949, 129, "iso-2022-kr"},
    {"Korean", 949, 129, "KS_C_5601-1987"},
    {"Korean (EUC)", 51949, 129, "euc-kr"},
    {"Korean (EUC)", 51949, 129, "x-euc-kr"},
    {"Central European (ISO)", 28592, 238, "iso-8859-2"},
    {"Central European (Windows)", 1250, 238, "windows-1250"},
    {"Russian (KOI8-R)", 20866, 204, "koi8-r"},
    {"Russian (KOI8-R)", 20866, 204, "x-koi8-r"},
    {"Russian (KOI8)", 20866, 204, "koi8"},
    {"Russian (KOI8)", 20866, 204, "x-koi8"},
    {"Russian (ISO)", 28595, 204, "iso-8859-5"},
    {"Russian (Windows)", 1251, 204, "windows-1251"},
    {"Greek (ISO)", 28597, 161, "iso-8859-7"},
    {"Greek (Windows)", 1253, 161, "windows-1253"},
    {"Turkish (ISO)", 28599, 162, "iso-8859-9"},
    {"Hebrew (Windows)", 1255, 177, "windows-1255"},
    {"Hebrew (ISO)", 28598, 177, "iso-8859-8"},
    {"Arabic (ISO)", 28596, 178, "iso-8859-6"},
    {"Baltic (ISO)", 28594, 186, "iso-8859-4"},
    {"Unicode (UTF-8)", kUtf8CodePage, 0, "utf-8"},
};

// Further code pages that mail uses; they follow the fixed rows so that every
// answer of the fixed rows stands.
constexpr Row kFurtherRows[] = {
    {"Nordic (ISO)", 28600, 0, "iso-8859-10"},
    {"Baltic (ISO-8859-13)", 28603, 186, "iso-8859-13"},
    {"Celtic (ISO)", 28604, 0, "iso-8859-14"},
    {"South-Eastern Europe (ISO)", 28606, 238, "iso-8859-16"},
    {"Turkish (Windows)", 1254, 162, "windows-1254"},
    {"Arabic (Windows)", 1256, 178, "windows-1256"},
    {"Baltic (Windows)", 1257, 186, "windows-1257"},
    {"Vietnamese (Windows)", 1258, 163, "windows-1258"},
    {"Thai (Windows)", 874, 222, "windows-874"},
    {"Japanese (Shift-JIS)", 932, 128, "shift_jis"},
    {"Japanese (Shift-JIS)", 932, 128, "ms_kanji"},
    {"Chinese - Traditional (Big5-HKSCS)", 951, 136, "big5-hkscs"},
    {"Chinese - Traditional (EUC-TW)", 51950, 136, "x-euc-tw"},
    {"Chinese - Traditional (EUC-TW)", 51950, 136, "euc-tw"},
    {"Chinese - Simplified (GBK)", 936, 134, "x-gbk"},
    {"Chinese - Simplified (GBK)", 936, 134, "gbk"},
    {"Chinese - Simplified (GB18030)", 54936, 134, "gb18030"},
    {"Chinese - Simplified (ISO-2022)", 50227, 134, "iso-2022-cn"},
    {"Korean (ISO-2022)", 50225, 129, "csiso2022kr"},
    {"Ukrainian (KOI8-U)", 21866, 204, "koi8-u"},
    {"Cyrillic (DOS)", 866, 204, "cp866"},
    {"Cyrillic (DOS)", 866, 204, "ibm866"},
    {"Hebrew (ISO-Logical)", 38598, 177, "iso-8859-8-i"},
    {"Unicode (UTF-7)", 65000, 0, "utf-7"},
    {"Unicode (UTF-8)", kUtf8CodePage, 0, "utf8"},
    {"Western Europe (ISO)", 28591, 0, "latin1"},
    {"Western Europe (ISO)", 28591, 0, "iso8859-1"},
};

// The ICU converter of each code page converted through ICU.
struct IcuName {
  int32_t codePage;
  const char* name;
};
// A page added to the rows above also needs an entry here, or a branch of its own in Encode and
// Decode; otherwise its text goes through the Windows-1252 fallback. 28598 and 38598 share one
// converter, so they give the same bytes.
constexpr IcuName kIcuNames[] = {
    {20127, "US-ASCII"},        {28591, "ISO-8859-1"},        {28592, "ISO-8859-2"},
    {28593, "ISO-8859-3"},      {28594, "ISO-8859-4"},        {28595, "ISO-8859-5"},
    {28596, "ISO-8859-6"},      {28597, "ISO-8859-7"},        {28598, "ISO-8859-8"},
    {38598, "ISO-8859-8"},      {28599, "ISO-8859-9"},        {28600, "ISO-8859-10"},
    {28603, "ISO-8859-13"},     {28604, "ISO-8859-14"},       {28605, "ISO-8859-15"},
    {874, "windows-874-2000"},  {50220, "ISO-2022-JP"},       {51932, "EUC-JP"},
    {932, "ibm-943_P15A-2003"}, {936, "windows-936-2000"},    {52936, "HZ"},
    {950, "windows-950-2000"},  {951, "Big5-HKSCS"},          {949, "windows-949-2000"},
    {51949, "EUC-KR"},          {50225, "ISO-2022-KR"},       {51950, "EUC-TW"},
    {54936, "GB18030"},         {50227, "ISO-2022-CN"},       {1250, "windows-1250"},
    {1251, "windows-1251"},     {1253, "windows-1253"},       {1254, "windows-1254"},
    {1255, "windows-1255"},     {1256, "windows-1256"},       {1257, "windows-1257"},
    {1258, "windows-1258"},     {20866, "KOI8-R"},            {21866, "KOI8-U"},
    {866, "ibm-866"},           {65000, "UTF-7"},
};

// Not listed in kIcuNames, so Encode, Decode and IsConvertibleCodePage each test for it before
// they turn to ICU.
constexpr int32_t kIso885916 = 28606;

// ISO-8859-16, bytes 0xA0..0xFF (bytes below are Latin-1).
constexpr char16_t kIso885916High[96] = {
    0x00A0, 0x0104, 0x0105, 0x0141, 0x20AC, 0x201E, 0x0160, 0x00A7, 0x0161, 0x00A9, 0x0218, 0x00AB,
    0x0179, 0x00AD, 0x017A, 0x017B, 0x00B0, 0x00B1, 0x010C, 0x0142, 0x017D, 0x201D, 0x00B6, 0x00B7,
    0x017E, 0x010D, 0x0219, 0x00BB, 0x0152, 0x0153, 0x0178, 0x017C, 0x00C0, 0x00C1, 0x00C2, 0x0102,
    0x00C4, 0x0106, 0x00C6, 0x00C7, 0x00C8, 0x00C9, 0x00CA, 0x00CB, 0x00CC, 0x00CD, 0x00CE, 0x00CF,
    0x0110, 0x0143, 0x00D2, 0x00D3, 0x00D4, 0x0150, 0x00D6, 0x015A, 0x0170, 0x00D9, 0x00DA, 0x00DB,
    0x00DC, 0x0118, 0x021A, 0x00DF, 0x00E0, 0x00E1, 0x00E2, 0x0103, 0x00E4, 0x0107, 0x00E6, 0x00E7,
    0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x00EC, 0x00ED, 0x00EE, 0x00EF, 0x0111, 0x0144, 0x00F2, 0x00F3,
    0x00F4, 0x0151, 0x00F6, 0x015B, 0x0171, 0x00F9, 0x00FA, 0x00FB, 0x00FC, 0x0119, 0x021B, 0x00FF,
};

// State hands this out as const once it is filled, so readers need no lock.
struct MapState {
  std::vector<TCharsetRec> rows;
};

// Racing first callers wait in call_once until the table is complete, and then all see the same
// one. Because the map is never destroyed, a lookup made while static objects are being torn down
// still works.
const MapState& State() {
  static std::once_flag once;
  static MapState* state = nullptr;
  std::call_once(once, [] {
    // Held by a unique_ptr while it fills: if an allocation throws, the half-built map is freed,
    // state stays null and call_once lets the next caller try again.
    auto built = std::make_unique<MapState>();
    auto add = [&](const Row& row) {
      // Row has no source for Domain and GdiCharsetName, so they stay empty in the finished map.
      TCharsetRec rec;
      rec.Description = row.description;
      rec.CodePage = row.codePage;
      rec.GdiCharset = row.gdiCharset;
      rec.CharsetName = row.charsetName;
      built->rows.push_back(std::move(rec));
    };
    // The order of the two loops matters: page 932 is shift-jis in the fixed rows and shift_jis in
    // the further ones, and CodePageToCharsetName returns whichever was added first.
    for (const Row& row : kFixedRows) add(row);
    for (const Row& row : kFurtherRows) add(row);
    state = built.release();  // kept until the program ends
  });
  return *state;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The cast to unsigned char is needed because tolower is undefined for negative values, which
  // bytes from 0x80 up have where char is signed.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

// Null means that the page is not converted through ICU, and OpenConverter passes that on as a
// null converter.
const char* IcuNameOf(int32_t codePage) {
  for (const IcuName& entry : kIcuNames)
    if (entry.codePage == codePage) return entry.name;
  return nullptr;
}

// Turns the two special numbers into real pages: -1 becomes 20127 and 0 becomes 1252. Other
// numbers pass unchanged, even unknown ones, which then fail in OpenConverter. The two lookups by
// number do not call this, so for them 0 and -1 match no row.
int32_t Resolve(int32_t codePage) {
  if (codePage == -1) return kDefaultCodePage;
  if (codePage == 0) return kLocaleCodePage;  // the system's ANSI code page
  return codePage;
}

// Every byte sequence the converter cannot read becomes one U+FFFD.
void ToUnicodeReplacement(const void*, UConverterToUnicodeArgs* args, const char*, int32_t,
                          UConverterCallbackReason reason, UErrorCode* error) {
  // ICU also calls this when a converter is reset, closed or cloned. Those reasons come after
  // UCNV_IRREGULAR in the enum, and there is no bad input to replace then.
  if (reason > UCNV_IRREGULAR) return;
  *error = U_ZERO_ERROR;
  static const UChar replacement = 0xFFFD;
  // ICU enters the callback with the error set and stops the conversion if it is still set on
  // return, so it has to be cleared before this write.
  ucnv_cbToUWriteUChars(args, &replacement, 1, 0, error);
}

// As the deleter of Converter this closes the ICU handle on each early return of the functions
// that use one.
struct ConverterCloser {
  void operator()(UConverter* converter) const { ucnv_close(converter); }
};
using Converter = std::unique_ptr<UConverter, ConverterCloser>;

// Gives each call a converter of its own, because an ICU converter carries shift state and must
// not be used by two threads at once. Null means that the page has no ICU name, or that ICU could
// not open it or take the callback.
Converter OpenConverter(int32_t codePage) {
  const char* name = IcuNameOf(codePage);
  if (!name) return nullptr;
  UErrorCode error = U_ZERO_ERROR;
  Converter converter(ucnv_open(name, &error));
  if (U_FAILURE(error)) return nullptr;
  static const UChar question = u'?';
  // Replaces the converter's own substitute, which differs between charsets, so that an unmappable
  // character comes out as '?'.
  ucnv_setSubstString(converter.get(), &question, 1, &error);
  // A converter that refuses the substitute is still used. The code must be cleared, because ICU
  // functions do nothing when they are entered with a failure, and the callback would then not be
  // installed.
  error = U_ZERO_ERROR;
  ucnv_setToUCallBack(converter.get(), ToUnicodeReplacement, nullptr, nullptr, nullptr, &error);
  if (U_FAILURE(error)) return nullptr;
  return converter;
}

// Units below 0xA0 are written as they are. The others are searched for in the table, where index
// k stands for byte 0xA0 + k: U+20AC is at index 4 and becomes 0xA4.
std::string EncodeIso885916(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t ch = text[i];
    // Without this step a surrogate pair would give two '?'. The test of i + 1 keeps the
    // look-ahead inside the text; a lone surrogate falls through to the table search, matches
    // nothing and becomes '?' too.
    if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;  // one character outside the BMP: one '?'
      out.push_back('?');
      continue;
    }
    if (ch < 0xA0) {
      out.push_back(static_cast<char>(ch));
      continue;
    }
    char byte = '?';
    for (int k = 0; k < 96; ++k)
      if (kIso885916High[k] == ch) {
        byte = static_cast<char>(0xA0 + k);
        break;
      }
    out.push_back(byte);
  }
  return out;
}

std::u16string DecodeIso885916(std::string_view bytes) {
  std::u16string out;
  out.reserve(bytes.size());
  // The loop variable must be unsigned: a signed 0xA4 would be negative and pass as a byte below
  // 0xA0. All 256 values have an answer, with the index staying within 0 to 95.
  for (unsigned char byte : bytes) out.push_back(byte < 0xA0 ? char16_t(byte) : kIso885916High[byte - 0xA0]);
  return out;
}

// The conversion proper; empty on failure.
std::string Encode(std::u16string_view text, int32_t codePage) {
  // The pages handled in these three lines have no ICU name, so they must be taken before
  // OpenConverter, which would return null for them.
  if (codePage == kLocaleCodePage) return utf16ToAnsi(text);
  if (codePage == kUtf8CodePage) return utf16ToUtf8(text);
  if (codePage == kIso885916) return EncodeIso885916(text);
  Converter converter = OpenConverter(codePage);
  if (!converter) return {};
  // A first guess that spares most texts a second pass: three units get 28 bytes, the extra 16
  // leaving room for escape sequences.
  std::string out(text.size() * 4 + 16, '\0');
  UErrorCode error = U_ZERO_ERROR;
  int32_t length = ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                                   static_cast<int32_t>(text.size()), &error);
  // After an overflow ICU reports the full length needed, so the second buffer is exactly that
  // plus one for the terminator. Other errors are not retried.
  if (error == U_BUFFER_OVERFLOW_ERROR) {  // stateful pages: escapes around short texts
    out.assign(static_cast<size_t>(length) + 1, '\0');
    error = U_ZERO_ERROR;
    ucnv_resetFromUnicode(converter.get());
    length = ucnv_fromUChars(converter.get(), out.data(), static_cast<int32_t>(out.size()), text.data(),
                             static_cast<int32_t>(text.size()), &error);
  }
  // A text that fills the buffer to the last byte only raises a warning about the missing
  // terminator, which U_FAILURE does not count.
  if (U_FAILURE(error)) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

std::u16string Decode(std::string_view bytes, int32_t codePage) {
  if (codePage == kLocaleCodePage) return ansiToUtf16(bytes);
  if (codePage == kUtf8CodePage) return utf8ToUtf16(bytes);
  if (codePage == kIso885916) return DecodeIso885916(bytes);
  Converter converter = OpenConverter(codePage);
  if (!converter) return {};
  // At most four UTF-16 units per byte; a conversion needing more fails.
  std::u16string out(bytes.size() * 4 + 1, u'\0');
  UErrorCode error = U_ZERO_ERROR;
  const int32_t length = ucnv_toUChars(converter.get(), reinterpret_cast<UChar*>(out.data()),
                                       static_cast<int32_t>(out.size()), bytes.data(),
                                       static_cast<int32_t>(bytes.size()), &error);
  // The buffer has one unit more than the limit, for the terminator, so a result could fill that
  // one as well with only a warning. For 3 bytes there is room for 13 units, but a length of 13 is
  // refused and 12 is the most accepted.
  if (U_FAILURE(error) || static_cast<size_t>(length) > bytes.size() * 4) return {};
  out.resize(static_cast<size_t>(length));
  return out;
}

}  // namespace

// The reference stays valid for the rest of the run, as the vector is neither changed nor
// destroyed after it is built.
const std::vector<TCharsetRec>& CharsetMap() { return State().rows; }

int32_t CharsetToCodePage(std::string_view charsetName) {
  const MapState& state = State();
  if (EqualsNoCase(charsetName, "us-ascii")) return kDefaultCodePage;
  const size_t dash = charsetName.find('-');
  // The part before the first dash must be the whole word. The number after it is not looked up in
  // the map, so windows-9999 gives 9999, a page that only the conversion functions will find they
  // cannot convert.
  if (dash != std::string_view::npos && EqualsNoCase(charsetName.substr(0, dash), "windows")) {
    const std::string_view rest = charsetName.substr(dash + 1);
    int64_t number = 0;
    // Nine digits reach at most 999999999, which fits an int32_t. An empty rest counts as no
    // number and so gives 1252.
    bool digits = !rest.empty() && rest.size() <= 9;
    for (char c : rest) {
      if (!digits) break;  // more than nine digits: never summed, so never overflowing
      if (c < '0' || c > '9') {
        digits = false;
        break;
      }
      number = number * 10 + (c - '0');
    }
    return digits ? static_cast<int32_t>(number) : kLocaleCodePage;
  }
  // An empty name matches the nameless first row, which gives the default page as well.
  for (const TCharsetRec& row : state.rows)
    if (EqualsNoCase(row.CharsetName, charsetName)) return row.CodePage;
  return kDefaultCodePage;
}

// An empty answer does not prove that the page is unknown: the first row of 20127 has an empty
// name. CharsetToCodePage turns that empty name back into 20127, so the round trip holds.
std::string CodePageToCharsetName(int32_t codePage) {
  for (const TCharsetRec& row : State().rows)
    if (row.CodePage == codePage) return row.CharsetName;
  return {};
}

// 0 is a real answer as well as the one for an unknown page: 1252 has GDI charset 0 in its row.
uint8_t CodePageToFontCharset(int32_t codePage) {
  if (codePage == kUtf8CodePage) return 0;
  for (const TCharsetRec& row : State().rows)
    if (row.CodePage == codePage) return row.GdiCharset;
  return 0;
}

// Opens a real converter and closes it again, so it costs as much as starting a conversion, and it
// also answers false when the ICU in use cannot open a listed page.
bool IsConvertibleCodePage(int32_t codePage) {
  codePage = Resolve(codePage);
  if (codePage == kLocaleCodePage || codePage == kUtf8CodePage || codePage == kIso885916) return true;
  return OpenConverter(codePage) != nullptr;
}

// Empty text returns early, so that an empty result from Encode can be taken as a failed
// conversion and sent through the fallback.
std::string WideToCodePageString(std::u16string_view text, int32_t codePage) {
  State();
  if (text.empty()) return {};
  std::string out = Encode(text, Resolve(codePage));
  if (out.empty()) out = utf16ToAnsi(text);
  return out;
}

// Works as the encoding side does. Input that holds only a shift sequence and no text also decodes
// to nothing, and is therefore read again as Windows-1252.
std::u16string CodePageStringToWide(std::string_view bytes, int32_t codePage) {
  State();
  if (bytes.empty()) return {};
  std::u16string out = Decode(bytes, Resolve(codePage));
  if (out.empty()) out = ansiToUtf16(bytes);
  return out;
}
