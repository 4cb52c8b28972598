// Checks the Windows-1252 converter against Python's cp1252 codec and reads
// real files written by Python in both encodings.

#include "base/codepage/codepage.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "testing/support/python_reference.h"

namespace {

// Holds the converter to three kinds of evidence: what Python's codecs produce, hand-written
// malformed input, and properties that must hold for random bytes. Python runs as a script whose
// printed text is the reference, so a test that uses it first checks that it answered. Files are
// read in binary mode, so the decoder gets the bytes on disk without line-end translation.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

constexpr unsigned char kUndefinedBytes[] = {0x81, 0x8D, 0x8F, 0x90, 0x9D};

bool isUndefined(int byte) {
  for (unsigned char b : kUndefinedBytes)
    if (b == byte) return true;
  return false;
}

}  // namespace

TEST(Codepage, EveryByteMatchesPythonCp1252) {
  const std::string output = RunPython(
      "for b in range(256):\n"
      "    try:\n"
      "        print(ord(bytes([b]).decode('cp1252')))\n"
      "    except UnicodeDecodeError:\n"
      "        print(-1)\n");
  std::istringstream lines(output);
  std::vector<long> reference;
  // Reading stops at the first item that is not a number, so an error text or empty output leaves
  // the list short and the size check ends the test before reference is indexed.
  for (long value; lines >> value;) reference.push_back(value);
  ASSERT_EQ(reference.size(), 256u) << "python3 did not answer";
  for (int byte = 0; byte < 256; ++byte) {
    const char16_t ours = ansiCharToUnicode(static_cast<unsigned char>(byte));
    // Python prints -1 for a byte it refuses: 0x81 must then be in kUndefinedBytes and come back
    // as U+0081.
    if (reference[byte] < 0) {
      EXPECT_TRUE(isUndefined(byte)) << byte;
      EXPECT_EQ(ours, byte) << "undefined byte stands for its C1 control";
    } else {
      EXPECT_EQ(ours, reference[byte]) << "byte " << byte;
    }
  }
}

TEST(Codepage, AllBytesRoundTripThroughUtf16AndUtf8) {
  std::string all;
  for (int byte = 0; byte < 256; ++byte) all += static_cast<char>(byte);
  EXPECT_EQ(utf16ToAnsi(ansiToUtf16(all)), all);
  EXPECT_EQ(utf8ToAnsi(ansiToUtf8(all)), all);
  // Ties the direct route to UTF-8 to the one through UTF-16.
  EXPECT_EQ(utf16ToUtf8(ansiToUtf16(all)), ansiToUtf8(all));
  EXPECT_TRUE(isValidUtf8(ansiToUtf8(all)));
}

TEST(Codepage, EncodingMatchesPythonWithQuestionMarks) {
  // Characters inside and outside Windows-1252, including one beyond the BMP.
  const std::u16string text = u"A\u00e9\u20ac\u0178\u2122 \u0100\u4e2d\U0001F600\u00ff\u2014";
  const std::string output = RunPython(
      "import sys\n"
      "t = 'A\\u00e9\\u20ac\\u0178\\u2122 \\u0100\\u4e2d\\U0001F600\\u00ff\\u2014'\n"
      "sys.stdout.write(t.encode('cp1252', errors='replace').hex())\n");
  // The expected hex is 41e9809f99203f3f3fff97; the three 3f are U+0100, U+4E2D and U+1F600, the
  // last a surrogate pair that gives a single '?'.
  ASSERT_FALSE(output.empty()) << "python3 did not answer";
  std::string ours;
  char hex[3];
  // The unsigned type matters: a negative char would widen 0xE9 to ffffffe9, and the three-byte
  // buffer would keep just ff.
  for (unsigned char c : utf16ToAnsi(text)) {
    std::snprintf(hex, sizeof hex, "%02x", c);
    ours += hex;
  }
  EXPECT_EQ(ours, output);
  EXPECT_EQ(utf8ToAnsi(utf16ToUtf8(text)), utf16ToAnsi(text));
}

TEST(Codepage, UnpairedSurrogatesAndBadUtf8AreReplaced) {
  // The literal is split because a hex escape takes in every hex digit after it, and b is one.
  EXPECT_EQ(utf16ToAnsi(u"a\xD800" u"b"), "a?b");
  EXPECT_EQ(utf16ToUtf8(u"a\xDC00"), "a\xEF\xBF\xBD");
  EXPECT_EQ(utf8ToUtf16("a\xFF" "b"), u"a\uFFFDb");
  EXPECT_EQ(utf8ToAnsi("a\xC3"), "a?");
  // One '?' per bad byte, one per character without a byte.
  EXPECT_EQ(utf8ToAnsi("x\xE2\x82" "y"), "x??y");
  // The first four bytes are one character, U+1F600, so they give one '?'; E2 82 AC is U+20AC,
  // which has the byte 0x80.
  EXPECT_EQ(utf8ToAnsi("\xF0\x9F\x98\x80\xE2\x82\xAC"), "?\x80");
  EXPECT_EQ(utf8ToUtf16("\xE2\x82"), u"\uFFFD\uFFFD");
}

TEST(Codepage, Utf8ValidityRejectsMalformedSequences) {
  // The range cases have good lead and continuation bytes and fail on the decoded value: E0 80 AF
  // gives 0x2F, below the three-byte minimum 0x800, and F4 90 80 80 gives 0x110000, one past the
  // limit that F4 8F BF BF just meets.
  struct Case {
    const char* bytes;
    bool valid;
  } cases[] = {
      {"plain", true},
      {"\xC3\xA9", true},
      {"\xF0\x9F\x98\x80", true},
      {"\xF4\x8F\xBF\xBF", true},
      {"\xC0\xAF", false},          // overlong '/'
      {"\xE0\x80\xAF", false},      // overlong
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xC3", false},              // cut short
      {"\xA9", false},              // stray continuation
      {"caf\xE9", false},           // Windows-1252 e acute
  };
  for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(Codepage, ReadsUtf8AndWindows1252FilesWrittenByPython) {
  TestTempDir dir;
  const std::u16string expected = u"Caf\u00e9 \u20ac5 \u201cquoted\u201d \u0160koda\nline two \u00fc";
  const std::string script =
      "t = 'Caf\\u00e9 \\u20ac5 \\u201cquoted\\u201d \\u0160koda\\nline two \\u00fc'\n"
      "d = '" + dir.path() + "'\n"
      "open(d + '/utf8.txt', 'wb').write(t.encode('utf-8'))\n"
      "open(d + '/bom.txt', 'wb').write(t.encode('utf-8-sig'))\n"
      "open(d + '/ansi.txt', 'wb').write(t.encode('cp1252'))\n"
      "print('ok')\n";
  ASSERT_EQ(RunPython(script), "ok\n");
  // In ansi.txt the byte E9 is followed by a space, which cannot continue a sequence, so the whole
  // file is read as Windows-1252. The mark in bom.txt must vanish, as expected has none.
  for (const char* name : {"/utf8.txt", "/bom.txt", "/ansi.txt"}) {
    const std::string bytes = readFile(dir.path() + name);
    EXPECT_EQ(decodeUtf8OrAnsi(bytes), expected) << name;
    EXPECT_EQ(decodeUtf8OrAnsiToUtf8(bytes), utf16ToUtf8(expected)) << name;
  }
}

TEST(Codepage, RandomBytesDecodeToValidTextAndValidUtf8RoundTrips) {
  std::mt19937 random(20261217);
  for (int round = 0; round < 20000; ++round) {
    std::string bytes(random() % 24, '\0');
    // Odd rounds draw from all byte values; even rounds draw from 0xC0..0xFF, where no byte can
    // continue a sequence, so any text that is not empty is malformed.
    for (char& b : bytes) b = static_cast<char>(round % 2 ? random() % 256 : 0xC0 + random() % 0x40);
    const std::string utf8 = utf16ToUtf8(utf8ToUtf16(bytes));
    ASSERT_TRUE(isValidUtf8(utf8));
    if (isValidUtf8(bytes)) {
      ASSERT_EQ(utf8, bytes);
    }
    ASSERT_TRUE(isValidUtf8(decodeUtf8OrAnsiToUtf8(bytes)));
    ASSERT_EQ(utf16ToUtf8(decodeUtf8OrAnsi(bytes)), decodeUtf8OrAnsiToUtf8(bytes));
  }
}
