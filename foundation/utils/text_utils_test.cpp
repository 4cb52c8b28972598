// Sizes, command-line splitting, names, letter case, style letters, file
// names, GUIDs, key padding and the scrambler.

#include "foundation/utils/text_utils.h"

#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSet>

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "base/datetime/datetime_format.h"
#include "foundation/utils/test_support.h"
#include "testing/support/outside_reference.h"
#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

// Checks the conversion, splitting, naming, letter-case and scrambling routines by comparing their
// results with literals, tables of cases or a round trip. Each test stands by itself and calls the
// routines directly; where a table is used, a loop runs every row and prints the input when a row
// fails. Two tests reach outside plain calls: one makes GUIDs in three threads and has Python read
// them, the other forks a child and reads its GUIDs through a pipe. The size test changes the
// default format settings for a moment and puts them back, as other code in the process reads them
// too.
TEST(UnitConversion, RoundsHalvesToEven) {
  EXPECT_EQ(InchesToMillimetres(1), 25);     // 25.4
  EXPECT_EQ(InchesToMillimetres(0.5), 13);   // 12.7
  EXPECT_EQ(InchesToMillimetres(2.5), 64);   // 63.5
  // An exact tie between 190 and 191 goes to the even 190. The tie above, 63.5, gives 64 under
  // plain rounding up as well, so only this row tells the two rules apart.
  EXPECT_EQ(InchesToMillimetres(7.5), 190);  // 190.5
  EXPECT_EQ(InchesToMillimetres(-1), -25);
  EXPECT_DOUBLE_EQ(MillimetresToInches(254), 10);
  // 1 / 25.4 is 0.03937, which two decimals make 0.04; 210 / 25.4 is 8.2677 and gives 8.27.
  EXPECT_DOUBLE_EQ(MillimetresToInches(1), 0.04);
  EXPECT_DOUBLE_EQ(MillimetresToInches(210), 8.27);
}

// The unit is chosen from the byte count before rounding: 1048575 is still below 1 MB, so it reads
// "1024.0 kb" although one byte more gives "1.0 MB". The last positive row is the largest int32_t.
TEST(SizeTexts, UnitsAtEveryBorder) {
  struct Case {
    int32_t bytes;
    const char* text;
    const char* shortText;
  } cases[] = {
      {0, "0 bytes", "0 b"},
      {1023, "1023 bytes", "1023 b"},
      {1024, "1.0 kb", "1.0 k"},
      {1536, "1.5 kb", "1.5 k"},
      {1048575, "1024.0 kb", "1024.0 k"},
      {1048576, "1.0 MB", "1.0 M"},
      {1073741823, "1024.0 MB", "1024.0 M"},
      {1073741824, "1.0 GB", "1.0 G"},
      {2147483647, "2.0 GB", "2.0 G"},
      {-1, "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SizeToText(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
    EXPECT_EQ(SizeToShortText(c.bytes), QString::fromLatin1(c.shortText)) << c.bytes;
    EXPECT_EQ(SizeToText64(c.bytes), QString::fromLatin1(c.text)) << c.bytes;
  }
  // 3 x 2^31 bytes is 6 x 2^30 and no longer fits an int32_t. The next value is 1536 x 2^30 and
  // shows that no unit follows GB.
  EXPECT_EQ(SizeToText64(int64_t{3} << 31), "6.0 GB");
  EXPECT_EQ(SizeToText64((int64_t{1} << 40) + (int64_t{1} << 39)), "1536.0 GB");
  // The settings are shared by the whole process, so they are saved here and restored below. The
  // check in between is an EXPECT, which goes on after a failure; an ASSERT would leave the test
  // with the comma still set.
  const TFormatSettings saved = DefaultFormatSettings();
  TFormatSettings comma;
  comma.decimalSeparator = ',';
  SetDefaultFormatSettings(comma);
  EXPECT_EQ(SizeToText(1536), "1,5 kb");
  SetDefaultFormatSettings(saved);
}

TEST(Guid, UpperCaseWithoutBracesAndNew) {
  static const QRegularExpression form(
      QStringLiteral("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$"));
  // Past several refills of the bytes they come from, in three threads.
  constexpr int kEach = 4000;
  // One list for each thread, so the push_back calls need no lock and NewGuidString is the only
  // thing the threads share.
  std::vector<QString> made[3];
  {
    std::vector<std::thread> threads;
    for (auto& list : made)
      threads.emplace_back([&list] {
        for (int i = 0; i < kEach; ++i) list.push_back(NewGuidString());
      });
    // The lists may be read only after every thread has ended; destroying a thread that is still
    // joinable would also terminate the program.
    for (std::thread& thread : threads) thread.join();
  }
  QSet<QString> seen;
  std::string all;
  for (const auto& list : made)
    for (const QString& guid : list) {
      EXPECT_TRUE(form.match(guid).hasMatch()) << guid.toStdString();
      seen.insert(guid);
      all += guid.toStdString() + "\n";
    }
  // The set drops duplicates, so a single GUID made twice, in one thread or across two, leaves
  // fewer than 12000.
  EXPECT_EQ(seen.size(), 3 * kEach);
  // Python's uuid module reads each as a random (version 4) UUID of the
  // RFC 4122 variant and writes it back the same.
  TestTempDir dir;
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before Python opens it.
  std::ofstream(dir.file("guids.txt")) << all;
  const std::string verdict = RunPython(dir,
      "import sys, uuid\n"
      "bad = 0; n = 0\n"
      "for line in open(sys.argv[1] + '/guids.txt'):\n"
      "    g = line.strip(); u = uuid.UUID(g); n += 1\n"
      "    if u.version != 4 or u.variant != uuid.RFC_4122 or str(u).upper() != g: bad += 1\n"
      "print(n, bad)\n");
  if (verdict.empty()) return MissingReference("python3");
  EXPECT_EQ(verdict, std::to_string(3 * kEach) + " 0\n");
}

// A fork copies the parent's memory, including random bytes fetched but not yet used. A generator
// that went on from that copy would give both processes the same GUIDs.
TEST(Guid, AForkedChildMakesOthersThanItsParent) {
  (void)NewGuidString();  // the parent has bytes waiting
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::string text;
    // 8 x 36 is 288 bytes, little enough for one write into the empty pipe, so the child need not
    // wait for the parent to read.
    for (int i = 0; i < 8; ++i) text += NewGuidString().toStdString();
    const ssize_t written = write(ends[1], text.data(), text.size());
    // _exit ends the child at once: it must not run on into the remaining tests, nor flush output
    // buffers copied from the parent.
    _exit(written == ssize_t(text.size()) ? 0 : 1);
  }
  // The read loop ends only when no write end is open any more. With the parent's own copy left
  // open it would wait for ever.
  close(ends[1]);
  std::string fromChild;
  char buffer[512];
  for (ssize_t got; (got = read(ends[0], buffer, sizeof buffer)) > 0;) fromChild.append(buffer, size_t(got));
  close(ends[0]);
  int status = 0;
  waitpid(child, &status, 0);
  // A child that failed before or during its write shows here as a wrong length, and the substr
  // calls below need all 288 characters.
  ASSERT_EQ(fromChild.size(), size_t(8 * 36));
  std::string ours;
  for (int i = 0; i < 8; ++i) ours += NewGuidString().toStdString();
  // All 64 pairs are compared, not only equal indexes, since the two processes could share one
  // sequence and be a few GUIDs apart in it.
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 8; ++j) EXPECT_NE(fromChild.substr(size_t(i) * 36, 36), ours.substr(size_t(j) * 36, 36));
}

TEST(PadToBlockSize, ExtendsToTheNextMultiple) {
  const QByteArray sixteen(16, 'k');
  EXPECT_EQ(PadToBlockSize(sixteen, 16), sixteen);
  const QByteArray padded = PadToBlockSize(QByteArray(17, 'k'), 16);
  EXPECT_EQ(padded.size(), 32);
  EXPECT_EQ(padded.left(17), QByteArray(17, 'k'));
  EXPECT_EQ(padded.mid(17), QByteArray(15, '\0'));
  // Zero is a multiple of 8 too, yet an empty key must grow to a whole block.
  EXPECT_EQ(PadToBlockSize(QByteArray(), 8), QByteArray(8, '\0'));
  // The explicit length keeps the zero bytes of the literal; without it the array would end at the
  // first one.
  EXPECT_EQ(PadToBlockSize("abc", 8), QByteArray("abc\0\0\0\0\0", 8));
}

TEST(CommandLine, QuotedPathsAndLinks) {
  struct Case {
    const char* text;
    std::vector<const char*> params;
  } cases[] = {
      {"\"/home/ann/My Notes/zentavo\" -go contact://12",
       {"/home/ann/My Notes/zentavo", "-go", "contact://12"}},
      {"\"C:\\Program Files\\Zentavo\\Zentavo.exe\" -go \"task://4 5\"",
       {"C:\\Program Files\\Zentavo\\Zentavo.exe", "-go", "task://4 5"}},
      {"  \t one\r\ntwo  ", {"one", "two"}},
      // A quote may open inside a parameter; empty "" pairs between
      // parameters are skipped.
      {"a\"b c\"d \"\" e", {"ab cd", "e"}},
      {"\"unclosed quote with blanks", {"unclosed quote with blanks"}},
      {"", {}},
      {"   ", {}},
  };
  for (const Case& c : cases) {
    const QString text = QString::fromLatin1(c.text);
    // An ASSERT, because the loop below reads one parameter for each expected entry. The size of
    // params is also the first index past the end, which must give an empty text.
    ASSERT_EQ(GetParamCountFromText(text), static_cast<int>(c.params.size())) << c.text;
    for (size_t i = 0; i < c.params.size(); ++i)
      EXPECT_EQ(GetParamFromText(text, static_cast<int>(i)), QString::fromLatin1(c.params[i])) << c.text;
    EXPECT_EQ(GetParamFromText(text, static_cast<int>(c.params.size())), "") << c.text;
  }
  QString param;
  // The returned position is the blank after "ab", and passing it back in finds "cd". The last
  // result, 6, is one past the five characters, so calls can be chained through a line.
  EXPECT_EQ(ParseNextParam(QStringLiteral("ab cd"), 1, param), 3);
  EXPECT_EQ(param, "ab");
  EXPECT_EQ(ParseNextParam(QStringLiteral("ab cd"), 3, param), 6);
  EXPECT_EQ(param, "cd");
}

TEST(Words, SplitStringAndSplitWords) {
  // Starts with an entry of its own to show that SplitString replaces the list instead of adding
  // to it.
  QStringList list{QStringLiteral("old")};
  SplitString(QStringLiteral("a,,b,"), u',', list);
  EXPECT_EQ(list, QStringList({"a", "", "b"}));
  // A lone delimiter has an empty piece before it, which is kept, and an empty one after it, which
  // is dropped. An empty text has no piece at all.
  SplitString(QStringLiteral(","), u',', list);
  EXPECT_EQ(list, QStringList({""}));
  SplitString(QString(), u',', list);
  EXPECT_TRUE(list.isEmpty());
  SplitString(QStringLiteral("abc"), u',', list);
  EXPECT_EQ(list, QStringList({"abc"}));

  EXPECT_EQ(SplitWords(QStringLiteral("  John  Smith ")), QStringList({"John", "", "Smith"}));
  EXPECT_TRUE(SplitWords(QStringLiteral("   ")).isEmpty());
  EXPECT_EQ(RemoveFirstDot(QStringLiteral("Dr.a.b")), "Dra.b");
}

TEST(Words, TrimBlanksTakesControlCharactersButNotOtherSpaces) {
  EXPECT_EQ(TrimBlanks(u"\t\r\n a b \x01"), "a b");
  EXPECT_EQ(TrimBlanks(QString(QChar(0)) + "x"), "x");
  // U+00A0 lies above the blank, U+0020, and only characters up to the blank are trimmed.
  EXPECT_EQ(TrimBlanks(u"\u00A0x\u00A0"), QStringView(u"\u00A0x\u00A0"));
  EXPECT_EQ(TrimBlanks(u" \t "), "");
}

// Both "Dr" and "dr." come back as "Dr.", the spelling in the list. In the row with "von", four
// words are left after title and suffix: the first, second and last are used and "von" is dropped.
// "Mrs Smith" leaves one word, which becomes the first name, not the last.
TEST(Names, SplitPersonNameWithTitlesAndSuffixes) {
  const QStringList titles{"Dr.", "Mr", "Mrs", "Prof."};
  const QStringList suffixes{"Jr.", "Sr.", "PhD", "III"};
  struct Case {
    const char* full;
    PersonNameParts parts;
  } cases[] = {
      {"Dr John Smith Jr", {"Dr.", "John", "", "Smith", "Jr."}},
      {"dr. John Smith jr.", {"Dr.", "John", "", "Smith", "Jr."}},
      {"John Quincy Adams", {"", "John", "Quincy", "Adams", ""}},
      {"Prof. Anna Maria von Berg PhD", {"Prof.", "Anna", "Maria", "Berg", "PhD"}},
      {"Mrs Smith", {"Mrs", "Smith", "", "", ""}},
      {"John Smith III", {"", "John", "", "Smith", "III"}},
      {"Cher", {"", "Cher", "", "", ""}},
      {"Mr", {"Mr", "", "", "", ""}},
      {"", {"", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    const PersonNameParts parts = SplitPersonName(QString::fromLatin1(c.full), titles, suffixes);
    EXPECT_EQ(parts.title, c.parts.title) << c.full;
    EXPECT_EQ(parts.firstName, c.parts.firstName) << c.full;
    EXPECT_EQ(parts.middleName, c.parts.middleName) << c.full;
    EXPECT_EQ(parts.lastName, c.parts.lastName) << c.full;
    EXPECT_EQ(parts.suffix, c.parts.suffix) << c.full;
  }
}

// "Ann  Lee Roe" splits into "Ann", "", "Lee" and "Roe": the empty second word becomes the middle
// name and "Lee" is dropped. "Mr. I" loses its prefix first and its suffix next, so no word is
// left for the names.
TEST(Names, ParsePersonNameSplitsAtEverySingleBlank) {
  const QStringList prefixes{"Mr.", "Dr.", "Prof."};
  const QStringList suffixes{"I", "Jr.", "PHD"};
  // The five parts the parse writes; company and nick name must stay.
  struct Parts {
    QString Prefix, FirstName, MiddleName, LastName, Suffix;
  };
  struct Case {
    const char* text;
    Parts name;
  } cases[] = {
      {"Dr John Paul Smith Jr", {"Dr.", "John", "Paul", "Smith", "Jr."}},
      {"  dr. john smith phd ", {"Dr.", "john", "", "smith", "PHD"}},
      {"Cher", {"", "Cher", "", "", ""}},
      {"John  Smith", {"", "John", "", "Smith", ""}},       // the empty word is the middle name
      {"Ann  Lee Roe", {"", "Ann", "", "Roe", ""}},         // ... and here too
      {"Anna Maria von Berg", {"", "Anna", "Maria", "Berg", ""}},
      {"Mr. I", {"Mr.", "", "", "", "I"}},
      {"Two\r\nLines", {"", "Two\r\nLines", "", "", ""}},  // only blanks divide
  };
  for (const Case& c : cases) {
    // The five parts start as "old", so an expected empty part shows that the routine really
    // clears it and does not just leave it alone.
    TvelmPersonName name{"old", "old", "old", "old", "old", "company", "nick"};
    ParsePersonName(QString::fromLatin1(c.text), &prefixes, &suffixes, name);
    EXPECT_EQ(name.Prefix, c.name.Prefix) << c.text;
    EXPECT_EQ(name.FirstName, c.name.FirstName) << c.text;
    EXPECT_EQ(name.MiddleName, c.name.MiddleName) << c.text;
    EXPECT_EQ(name.LastName, c.name.LastName) << c.text;
    EXPECT_EQ(name.Suffix, c.name.Suffix) << c.text;
    EXPECT_EQ(name.CompanyName, "company") << c.text;
    EXPECT_EQ(name.NickName, "nick") << c.text;
  }
  // Nothing is touched without a list or a text.
  TvelmPersonName kept{"a", "b", "c", "d", "e", "", ""};
  ParsePersonName("John Smith", nullptr, &suffixes, kept);
  ParsePersonName("John Smith", &prefixes, nullptr, kept);
  ParsePersonName("", &prefixes, &suffixes, kept);
  // Checked once after all three calls: if any of them had written the name, "b" and "d" would be
  // gone.
  EXPECT_EQ(kept.FirstName, "b");
  EXPECT_EQ(kept.LastName, "d");
}

TEST(Words, WordAtPosition) {
  const QString text = QStringLiteral("hello big world");
  EXPECT_EQ(WordAtPosition(text, 1), "hello");
  EXPECT_EQ(WordAtPosition(text, 8), "big");
  EXPECT_EQ(WordAtPosition(text, 6), "hello");  // on the blank: the word before it
  // The text has 15 characters, so 16 is the highest position allowed, just behind the last word.
  EXPECT_EQ(WordAtPosition(text, 16), "world");
  EXPECT_EQ(ReturnText(text), text);
}

TEST(LetterCase, AsciiRules) {
  EXPECT_EQ(LowerCaseChar(u'A'), u'a');
  EXPECT_EQ(LowerCaseChar(u'z'), u'z');
  EXPECT_EQ(LowerCaseChar(QChar(0xC9)), QChar(0xC9));
  EXPECT_EQ(CapitalizeAfter(QStringLiteral("hello WORLD-wide web"), QStringLiteral(" -")), "Hello World-Wide Web");
  // The first letter is not ASCII and stays as it was, while the ASCII letters after it are
  // lowered.
  EXPECT_EQ(CapitalizeAfter(QStringLiteral("éCOLE"), QStringLiteral(" ")), "école");
  // The quote and the full stop divide words, so "brown" and "jumps" get capitals. The comma is
  // only in the skip set, and the capital goes to the letter after it.
  EXPECT_EQ(ProperCase(QStringLiteral("the QUICK \"brown\" fox.jumps ,over"), BookmarkWordDelimiters(),
                       BookmarkLeadingSkip()),
            "The Quick \"Brown\" Fox.Jumps ,Over");
  // Lowering covers all letters but raising only ASCII ones, so the accented capital is lowered
  // and does not come back.
  EXPECT_EQ(ProperCase(QStringLiteral("ÉMILE ZOLA"), BookmarkWordDelimiters(), BookmarkLeadingSkip()),
            "émile Zola");
}

TEST(FontStyleLetters, OrderAndBits) {
  EXPECT_EQ(FontStyleFlagsToLetters(15), "BUIS");
  EXPECT_EQ(FontStyleFlagsToLetters(0), "");
  // 5 is 1 + 4, bold and underline; 10 is 2 + 8, italic and strike-out. The letters follow the
  // order B, U, I, S, not the order of the bits.
  EXPECT_EQ(FontStyleFlagsToLetters(5), "BU");
  EXPECT_EQ(FontStyleFlagsToLetters(10), "IS");
  EXPECT_EQ(FontStyleLettersToFlags(QStringLiteral("SUIB")), 15);
  // Lower-case and unknown letters add no bit and do not stop the reading, as "xBx" shows.
  EXPECT_EQ(FontStyleLettersToFlags(QStringLiteral("bius")), 0);
  EXPECT_EQ(FontStyleLettersToFlags(QStringLiteral("xBx")), 1);
  for (int flags = 0; flags < 16; ++flags)
    EXPECT_EQ(FontStyleLettersToFlags(FontStyleFlagsToLetters(static_cast<uint8_t>(flags))), flags);
}

TEST(FileNames, ForbiddenCharacters) {
  const QString text = QStringLiteral("a/b|c\\d<e>f?g*h:i\"j");
  EXPECT_EQ(ReplaceFileNameChars(text, QStringLiteral("_")), "a_b_c_d_e_f_g_h_i_j");
  EXPECT_EQ(RemoveFileNameChars(text), "abcdefghij");
}

TEST(Scrambler, RoundTripsAndDependsOnTheKey) {
  QByteArray all;
  // All 256 byte values, so zero bytes and those above 127 must survive the round trip too.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (uint16_t key : {0, 1, 1234, 0xBEEF, 0xFFFF}) {
    const QByteArray scrambled = ScrambleString(all, key);
    EXPECT_NE(scrambled, all);
    EXPECT_EQ(UnscrambleString(scrambled, key), all) << key;
    // The cast wraps 0xFFFF + 1 to 0, which gives the highest key a neighbour to be compared with
    // as well.
    EXPECT_NE(UnscrambleString(scrambled, static_cast<uint16_t>(key + 1)), all);
  }
  EXPECT_NE(ScrambleString("secret password", 1), ScrambleString("secret password", 2));
  // Pinned outputs: the older products' files were written with this exact
  // running key, so it must never change.
  EXPECT_EQ(ScrambleString("Zentavo", 1234).toHex(), "5e4b2061786dbb");
  // A round trip would still pass if both directions changed together; only fixed outputs catch
  // that. The result is as long as the input: 15 bytes, 30 hexadecimal digits.
  EXPECT_EQ(ScrambleString("secret password", 0xBEEF).toHex(), "cd2b5255c624ba5503959ffaae1c7c");
  // Only the first count bytes are scrambled.
  const QByteArray partly = ScrambleString("abcdef", 77, 3);
  EXPECT_EQ(partly.mid(3), "def");
  // The scrambled part depends on the key and the bytes up to count, not on what follows them.
  EXPECT_EQ(partly.left(3), ScrambleString("abc", 77));
}
