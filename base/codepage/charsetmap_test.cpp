// Checks the charset map's lookups, its conversions against Python's codecs,
// hostile input and use from many threads.

#include "base/codepage/charsetmap.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/codepage/codepage.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

namespace {

// Checks the charset map against fixed lookup answers, Python's codecs, damaged and random bytes,
// and a first use by racing threads. kSamples feeds both the Python comparison and the thread
// test, so a new code page in the map needs a sample there. Texts and bytes reach Python as files
// in a temporary directory, and its verdicts come back on standard output while its own encodings
// come back as files. The last test runs the command-line tool through the shell.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The unnamed stream is closed at the end of the statement, so the data is written out before a
// program started next reads the file. Binary mode keeps line ends and control bytes as they are.
void WriteFile(const std::string& path, const std::string& data) {
  std::ofstream(path, std::ios::binary) << data;
}

TEST(CharsetMap, LookupEdgeCases) {
  struct NameCase {
    const char* name;
    int32_t codePage;
  };
  // windows-12a gives 1252 and not 12, because one wrong character spoils the whole number. The
  // very long number is refused by its length before a digit is summed, so it cannot wrap round to
  // some other page.
  const NameCase names[] = {
      {"US-ASCII", 20127},     {"us-ascii", 20127},      {"Windows-1251", 1251}, {"WINDOWS-1257", 1257},
      {"windows-abc", 1252},   {"windows-", 1252},       {"windows-12a", 1252},  {"utf-8", 65001},
      {"UTF-8", 65001},        {"x-koi8-r", 20866},      {"iso-8859-9", 28599},  {"ks_c_5601-1987", 949},
      {"no-such-charset", 20127}, {"", 20127},           {"koi8-u", 21866},      {"gb18030", 54936},
      {"ISO-8859-16", 28606},  {"windows-0000000000300000000000000000008", 1252},
  };
  for (const NameCase& c : names) EXPECT_EQ(CharsetToCodePage(c.name), c.codePage) << c.name;

  struct PageCase {
    int32_t codePage;
    const char* name;
    int gdi;
  };
  // Where rows share a page the first one answers: 932 is shift-jis and not x-shift-jis, and 936
  // is gb2312 and not gbk. 20127 is in the map under an empty name, while 12345 is in no row, and
  // both give the same answer.
  const PageCase pages[] = {
      {28598, "iso-8859-8", 177}, {65001, "utf-8", 0}, {20127, "", 0},      {1251, "windows-1251", 204},
      {932, "shift-jis", 128},    {936, "gb2312", 134}, {12345, "", 0},      {28599, "iso-8859-9", 162},
  };
  for (const PageCase& c : pages) {
    EXPECT_EQ(CodePageToCharsetName(c.codePage), c.name) << c.codePage;
    EXPECT_EQ(CodePageToFontCharset(c.codePage), c.gdi) << c.codePage;
  }

  EXPECT_EQ(WideToCodePageString(u"", 1251), "");
  EXPECT_EQ(CodePageStringToWide("", 1251), u"");
  // Called without a page, the functions take the default -1, and empty input must stay empty
  // there too.
  EXPECT_EQ(WideToCodePageString(u""), "");
  EXPECT_EQ(CodePageStringToWide(""), u"");

  // The 36 fixed rows come first, in their order.
  const auto& map = CharsetMap();
  // Stops the test here if the map is too short, since the checks below index up to 35. More than
  // 36 rows also shows that the further rows were added.
  ASSERT_GT(map.size(), 36u);
  EXPECT_EQ(map[0].CharsetName, "");
  EXPECT_EQ(map[17].CharsetName, "KS_C_5601-1987");
  EXPECT_EQ(map[35].CharsetName, "utf-8");
}

// The round trip holds for numbers, not for names: x-gbk gives 936, whose first name is gb2312,
// and that gives 936 again.
TEST(CharsetMap, ComposeMenuCharsetsMapBack) {
  const char* charsets[] = {"us-ascii",     "iso-8859-1",   "iso-8859-2",   "iso-8859-3",   "iso-8859-4",
                            "iso-8859-9",   "iso-8859-10",  "iso-8859-13",  "iso-8859-14",  "iso-8859-15",
                            "iso-8859-16",  "windows-1250", "windows-1252", "windows-1254", "windows-1257",
                            "iso-2022-jp",  "shift_jis",    "euc-jp",       "big5",         "big5-hkscs",
                            "x-euc-tw",     "gb2312",       "hz-gb-2312",   "x-gbk",        "iso-2022-cn"};
  for (const char* charset : charsets) {
    const int32_t codePage = CharsetToCodePage(charset);
    EXPECT_EQ(CharsetToCodePage(CodePageToCharsetName(codePage)), codePage) << charset;
    EXPECT_TRUE(IsConvertibleCodePage(codePage)) << charset;
    // 20127 is also the answer for an unknown name, so another charset that lands on it has lost
    // its row.
    if (std::string(charset) != "us-ascii") {
      EXPECT_NE(codePage, kDefaultCodePage) << charset;
    }
  }
}

// Pairs a code page with a text that the page can hold in full. The tests expect the text back
// unchanged, and a character outside the page would return as '?'.
struct Sample {
  int32_t codePage;
  const char* pythonCodec;  // empty: Python has none; round trip only
  const char* text;         // UTF-8
};

// Both Hebrew ISO pages, 28598 and 38598, are compared with the same Python codec, as they share
// one ICU converter. The two entries with an empty codec are checked by the round trip alone.
const Sample kSamples[] = {
    {20127, "ascii", "Hello, world"},
    {28591, "latin_1", "Gr\u00fc\u00dfe, caf\u00e9"},
    {1252, "cp1252", "Gr\u00fc\u00dfe \u20ac \u201equotes\u201c"},
    {28593, "iso8859_3", "\u0126a\u0121ar \u0121did"},
    {28605, "iso8859_15", "\u20ac \u0153uvre \u0178"},
    {874, "cp874", "\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22"},
    {50220, "iso2022_jp", "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8 abc"},
    {51932, "euc_jp", "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8"},
    {932, "cp932", "\u65e5\u672c\u8a9e\u306e\u30c6\u30ad\u30b9\u30c8"},
    {936, "gbk", "\u7b80\u4f53\u4e2d\u6587"},
    {52936, "hz", "\u7b80\u4f53\u4e2d\u6587 abc"},
    {950, "cp950", "\u7e41\u9ad4\u4e2d\u6587"},
    {951, "big5hkscs", "\u7e41\u9ad4\u4e2d\u6587"},
    {949, "cp949", "\ud55c\uad6d\uc5b4"},
    {51949, "euc_kr", "\ud55c\uad6d\uc5b4"},
    {50225, "iso2022_kr", "\ud55c\uad6d\uc5b4"},
    {28592, "iso8859_2", "P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148"},
    {1250, "cp1250", "P\u0159\u00edli\u0161 \u017elu\u0165ou\u010dk\u00fd k\u016f\u0148"},
    {20866, "koi8_r", "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440"},
    {21866, "koi8_u", "\u0423\u043a\u0440\u0430\u0457\u043d\u0430 \u0491"},
    {28595, "iso8859_5", "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440"},
    {1251, "cp1251", "\u041f\u0440\u0438\u0432\u0435\u0442, \u043c\u0438\u0440"},
    {866, "cp866", "\u041f\u0440\u0438\u0432\u0435\u0442"},
    {28597, "iso8859_7", "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1"},
    {1253, "cp1253", "\u039a\u03b1\u03bb\u03b7\u03bc\u03ad\u03c1\u03b1"},
    {28599, "iso8859_9", "T\u00fcrk\u00e7e \u011f\u0131\u015f"},
    {1254, "cp1254", "T\u00fcrk\u00e7e \u011f\u0131\u015f"},
    {1255, "cp1255", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"},
    {28598, "iso8859_8", "\u05e9\u05dc\u05d5\u05dd \u05e2\u05d5\u05dc\u05dd"},
    {38598, "iso8859_8", "\u05e9\u05dc\u05d5\u05dd"},
    {28596, "iso8859_6", "\u0645\u0631\u062d\u0628\u0627"},
    {1256, "cp1256", "\u0645\u0631\u062d\u0628\u0627"},
    {28594, "iso8859_4", "Lietuvi\u0173 \u0105\u010d\u0119\u0117\u012f\u0161\u0173\u016b\u017e"},
    {28603, "iso8859_13", "Lietuvi\u0173 \u0105\u010d\u0119\u0117\u012f\u0161\u0173\u016b\u017e"},
    {1257, "cp1257", "Lietuvi\u0173 \u0105\u010d\u0119"},
    {1258, "cp1258", "\u0110\u01b0 \u01a1 \u20ab"},
    {28600, "iso8859_10", "\u00cdslenska \u00fe\u00f0 \u014b"},
    {28604, "iso8859_14", "Cymraeg \u0175\u0177 \u1e03"},
    {28606, "iso8859_16", "Rom\u00e2n\u0103 \u0219\u021b \u20ac"},
    {54936, "gb18030", "\u7b80\u4f53\u4e2d\u6587 \U00020000"},
    {51950, "", "\u7e41\u9ad4\u4e2d\u6587"},
    {50227, "", "\u7b80\u4f53\u4e2d\u6587"},
    {65001, "utf_8", "Unicode \u2713 \U0001D11E"},
    {65000, "utf_7", "Hi Mom \u263a"},
};

// Works in two passes around a single Python run. The first writes N.txt and N.ours for each
// sample with a codec and lists it; the script decodes our bytes, prints N with ok or differs, and
// writes its own encoding to N.py; the second pass reads both answers.
TEST(CharsetMap, EveryCodePageAgreesWithPython) {
  std::set<int32_t> sampled;
  for (const Sample& sample : kSamples) sampled.insert(sample.codePage);
  // Fails as soon as the map gains a code page that has no sample.
  for (const TCharsetRec& row : CharsetMap()) EXPECT_TRUE(sampled.count(row.CodePage)) << "no sample for " << row.CodePage;

  TestTempDir dir;
  std::ostringstream listing;
  int index = 0;
  for (const Sample& sample : kSamples) {
    const std::u16string text = utf8ToUtf16(sample.text);
    const std::string bytes = WideToCodePageString(text, sample.codePage);
    EXPECT_EQ(CodePageStringToWide(bytes, sample.codePage), text) << sample.codePage;
    if (*sample.pythonCodec) {
      WriteFile(dir.file(std::to_string(index) + ".ours"), bytes);
      WriteFile(dir.file(std::to_string(index) + ".txt"), sample.text);
      listing << index << " " << sample.pythonCodec << "\n";
    }
    // Counts samples without a codec too, so that a file number equals the position in kSamples.
    ++index;
  }
  WriteFile(dir.file("list"), listing.str());
  // An exception in a codec ends the script, so one bad entry can also leave the samples after it
  // without their ok line and their N.py file.
  const std::string output = RunPython(dir, R"(
import os, sys
d = sys.argv[1]
for line in open(os.path.join(d, 'list')):
    n, codec = line.split()
    text = open(os.path.join(d, n + '.txt'), encoding='utf-8').read()
    ours = open(os.path.join(d, n + '.ours'), 'rb').read()
    open(os.path.join(d, n + '.py'), 'wb').write(text.encode(codec))
    print(n, 'ok' if ours.decode(codec) == text else 'differs')
)");
  index = 0;
  for (const Sample& sample : kSamples) {
    // The index moves on before the skip below, which keeps the numbers in step with the first
    // pass.
    const std::string n = std::to_string(index++);
    if (!*sample.pythonCodec) continue;
    EXPECT_NE(output.find(n + " ok\n"), std::string::npos) << sample.pythonCodec << ": Python reads our bytes differently";
    const std::string pythonBytes = ReadFile(dir.file(n + ".py"));
    // Decoding Python's bytes catches what the round trip cannot: an encoder and a decoder that
    // share the same mistake.
    EXPECT_EQ(CodePageStringToWide(pythonBytes, sample.codePage), utf8ToUtf16(sample.text)) << sample.pythonCodec;
    if (sample.codePage != 65000) {  // UTF-7 lets an encoder choose which characters to write directly
      EXPECT_EQ(WideToCodePageString(utf8ToUtf16(sample.text), sample.codePage), pythonBytes) << sample.pythonCodec;
    }
  }
}

// Sends all 256 byte values there and back, so a byte that is dropped or replaced shows up. The
// last check reaches the same converter through the charset name.
TEST(CharsetMap, CodePage1252IsTheProgramsConverter) {
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(CodePageStringToWide(all, 1252), ansiToUtf16(all));
  EXPECT_EQ(WideToCodePageString(ansiToUtf16(all), 1252), all);
  EXPECT_EQ(CodePageStringToWide(all, CharsetToCodePage("windows-1252")), ansiToUtf16(all));
}

TEST(CharsetMap, UnmappableAndUnknown) {
  EXPECT_EQ(WideToCodePageString(u"a\u4e2db", 1251), "a?b");
  EXPECT_EQ(WideToCodePageString(u"a\ud55cb", 50220), "a?b");
  // The character takes two UTF-16 units but must give a single '?'. This page uses the built-in
  // table, so the case tests the pair handling in EncodeIso885916 and not ICU.
  EXPECT_EQ(WideToCodePageString(u"a\U0001F600b", 28606), "a?b");
  // Without a page argument the text goes to US-ASCII, which has no byte for this letter.
  EXPECT_EQ(WideToCodePageString(u"\u00e9"), "?");  // US-ASCII
  // A code page nobody converts falls back to Windows-1252.
  EXPECT_EQ(CodePageStringToWide("caf\xe9", 4242), u"caf\u00e9");
  EXPECT_EQ(WideToCodePageString(u"caf\u00e9", 4242), "caf\xe9");
  // 0 stands for Windows-1252. Were it treated like -1, the byte 0xE9 would be outside US-ASCII
  // and come back as U+FFFD.
  EXPECT_EQ(CodePageStringToWide("caf\xe9", 0), u"caf\u00e9");
}

TEST(CharsetMap, BadInputGivesReplacementCharacters) {
  struct BadCase {
    int32_t codePage;
    std::string bytes;
  };
  // The cases hold sequences cut off in the middle, lead bytes with nothing behind them,
  // unfinished escapes and bytes the page does not define. The first literal is split before b
  // because b is a hex digit and would otherwise be read as part of the \xfe escape.
  const BadCase cases[] = {
      {65001, "a\xff\xfe" "b"},      {65001, "a\xe2\x82"},     {65001, "\xc0\xaf"},
      {932, "a\x93"},                {51932, "a\xa4"},         {936, "a\x81"},
      {54936, "a\x81\x30"},          {50220, "a\x1b"},         {50220, "\x1b$B"},
      {50220, "\x1b$B\x46"},         {54936, "\x81"},              {950, "\xa4"},
      {51949, "\xb0"},               {20127, "a\x80"},        {28596, "\xa1"},
  };
  for (const BadCase& c : cases) {
    const std::u16string text = CodePageStringToWide(c.bytes, c.codePage);
    EXPECT_LE(text.size(), c.bytes.size() * 4) << c.codePage;
    const bool emptyAfterEscape = c.bytes == "\x1b$B";  // a shift with nothing after it is no text
    if (!emptyAfterEscape) {
      EXPECT_NE(text.find(u'\uFFFD'), std::u16string::npos) << c.codePage;
    }
  }
  // Random bytes through every code page: no crash, bounded output.
  uint32_t seed = 12345;
  std::string noise;
  for (int i = 0; i < 4096; ++i) {
    // The fixed seed gives the same 4096 bytes on each run, so a failure can be repeated. The
    // product wraps, which is well defined for unsigned values, and the byte is taken from bit 16
    // up because the low bits of such a generator repeat after short periods.
    seed = seed * 1103515245u + 12345u;
    noise.push_back(static_cast<char>(seed >> 16));
  }
  // Several rows share a page, and the set makes each page run once.
  std::set<int32_t> pages;
  for (const TCharsetRec& row : CharsetMap()) pages.insert(row.CodePage);
  for (int32_t page : pages) EXPECT_LE(CodePageStringToWide(noise, page).size(), noise.size() * 4) << page;
}

// Runs in a fresh process so that the map is built by the racing threads.
TEST(CharsetMap, ThreadsFromColdStartAgree) {
  // This style starts the test program again for the death test, so tests that ran earlier in this
  // process have not already built the map.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto work = [] {
          // Each thread fills its own list and stores it in its own slot of perThread, which has
          // its full size before the threads start, so no lock is needed. The process exits with 0
          // only if all eight lists equal one made afterwards by a single thread.
          std::vector<std::u16string> results;
          for (const Sample& sample : kSamples) {
            // CodePageToCharsetName runs first and is therefore the call in which the threads race
            // to build the map. Going from number to name and back also puts both lookups under
            // load.
            const std::string bytes = WideToCodePageString(utf8ToUtf16(sample.text), CharsetToCodePage(CodePageToCharsetName(sample.codePage)));
            results.push_back(CodePageStringToWide(bytes, sample.codePage));
          }
          return results;
        };
        std::vector<std::vector<std::u16string>> perThread(8);
        std::vector<std::thread> threads;
        for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { perThread[i] = work(); });
        for (auto& thread : threads) thread.join();
        const auto single = work();
        for (const auto& results : perThread)
          if (results != single) _exit(1);
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace

namespace {

TEST(CharsetMap, DriverConvertsBothWays) {
  TestTempDir dir;
  const std::string tool = ZT_CHARSETCONV;
  EXPECT_EQ(RunProgram({tool, "--codepage", "x-koi8-r"}).output, "20866\n");
  WriteFile(dir.file("in.txt"), "\u041f\u0440\u0438\u0432\u0435\u0442");
  // The paths are passed to sh as $0, $1 and $2 instead of being pasted into the command, so a
  // space in one does no harm. Redirecting the output to a file keeps the encoded bytes out of the
  // captured text.
  const ProgramResult encoded =
      RunProgram({"sh", "-c", "\"$0\" --encode koi8-r < \"$1\" > \"$2\"", tool, dir.file("in.txt"), dir.file("out.bin")});
  // Without a successful run there would be no valid out.bin for the decoding step below.
  ASSERT_EQ(encoded.exitCode, 0);
  EXPECT_EQ(ReadFile(dir.file("out.bin")), "\xf0\xd2\xc9\xd7\xc5\xd4");
  // Uses the form without an option, which decodes, and an upper-case name, so the lookup without
  // regard to case is covered through the tool as well.
  const ProgramResult decoded = RunProgram({"sh", "-c", "\"$0\" KOI8-R < \"$1\"", tool, dir.file("out.bin")});
  EXPECT_EQ(decoded.output, "\u041f\u0440\u0438\u0432\u0435\u0442");
}

}  // namespace
