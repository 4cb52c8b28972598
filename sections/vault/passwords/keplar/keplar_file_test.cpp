// The Keplar reader over files the tests make: what is not such a file is
// refused before anything is deciphered; every cipher's file reads back
// with its folders and entries; the Python writer (pycryptodome, Botan and
// plain RC4) and the components write the same bytes; strings stay inside
// their fields and lengths inside their block and the file.
#include "sections/vault/passwords/keplar/keplar_file.h"

#include "crypto/components/rc5_component.h"
#include "crypto/components/rc6_component.h"
#include "testing/support/python_reference.h"
#include "sections/vault/passwords/keplar/keplar_test_files.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>

namespace {

using namespace keplar;
using namespace keplar::testing;

// The key text every file here is made with. The refusal test changes the case of its last letter
// only, to show that so small a difference already fails the check.
constexpr char kKeyText[] = "Qz8-KeyText-16ch";
// Arbitrary bytes standing in the password field. The tests hand the same bytes back to
// PasswordMatches, so nothing has to be scrambled here; 0x92 and 0xf4 show that values above 127
// pass through unchanged.
const std::string kScrambled = "\x11\x92\x33\xf4";

// Makes an ordinary string of a secret so that gtest can compare and print it. The copy is not
// wiped, so this is for test data alone.
std::string text(const ruv::TSecretText& Text) { return std::string(Text.view()); }

// Five folders with four entries in all: one in A, two in B, none in C and D, one in E. The empty
// folders check that a zero entries length leads straight to the next folder record, and E at
// level 2 right after D at level 0 checks that the reader reports levels as written, without
// correcting them.
std::vector<TTestSection> sample()
{
    TTestEntry bank;
    bank.Type = 30;
    bank.Name = "Giro \xe9";  // é in Windows-1252
    bank.UserName = "Current";
    bank.Password = "12345678";
    bank.Password2 = "40-01-02";
    bank.Fields = {"Ann", "1 High St", "555 1234", "bank.example", "ann@bank.example"};
    bank.Created = 45000.25;
    bank.Expiry = 1;
    // The last flag needs all four bytes of its number (FF FF FF 1F in the file), so reading fewer
    // bytes or the wrong order shows up.
    bank.Flags = {3, 10, 20, 30, 0x1FFFFFFF};
    bank.Notes = "Notes";
    bank.Comments = "Ask for Bob";
    TTestEntry web;
    web.Type = 70;
    web.Name = "Forum";
    // 255 characters are the most a one-byte length can give, and they fill a 256-byte field to
    // its last byte.
    web.Password = std::string(255, 'p');
    web.Comments = "c";
    return {{"A", -1, 0, {bank}}, {"B", -1, 1, {web, web}}, {"C", -1, 1, {}}, {"D", -1, 0, {}}, {"E", -1, 2, {bank}}};
}

// What one pass over a file gave. Entries run on across folders without a mark between them, so
// for sample() index 0 is in A, 1 and 2 are in B and 3 is in E.
struct TRead {
    std::vector<std::pair<std::string, int>> Folders;
    std::vector<std::vector<std::string>> Entries;  // per entry: name, user, notes, comments
    TKeplarStep Last = TKeplarStep::End;
};

// Reads a whole file in the order the reader needs: Open, StartDeciphering, then each folder
// followed by its entries. The two setup steps are expected to succeed, so this is only for files
// whose header and check block are intact.
TRead readAll(const std::vector<std::uint8_t>& File, const std::string& KeyText = kKeyText)
{
    TRead read;
    TKeplarFileReader reader(File.data(), File.size());
    EXPECT_EQ(reader.Open(), TKeplarRefusal::None);
    EXPECT_EQ(reader.StartDeciphering(KeyText), TKeplarRefusal::None);
    TKeplarFolder folder;
    TKeplarEntry entry;
    for (;;) {
        // Last is overwritten by every step, so after the loop it holds the one that stopped the
        // reading: End when no folder was left, Truncated when the file broke off in a folder or
        // an entry.
        read.Last = reader.NextFolder(folder);
        if (read.Last != TKeplarStep::Read)
            break;
        read.Folders.emplace_back(text(folder.Name), folder.Level);
        // End here only closes the current folder, and the outer loop goes on to the next one. An
        // entry that comes back as Truncated is not added, so Entries holds whole entries only.
        while ((read.Last = reader.NextEntry(entry)) == TKeplarStep::Read)
            read.Entries.push_back({text(entry.Name), text(entry.UserName), text(entry.Notes), text(entry.Comments)});
        if (read.Last == TKeplarStep::Truncated)
            break;
    }
    return read;
}

// Takes two hexadecimal digits at a time, so "21a5" gives 0x21 and 0xA5. A single digit left at
// the end is dropped, and std::stoi throws when a pair does not start with a digit.
std::vector<std::uint8_t> fromHex(const char* Hex)
{
    std::vector<std::uint8_t> bytes;
    for (; Hex[0] && Hex[1]; Hex += 2)
        bytes.push_back(std::uint8_t(std::stoi(std::string(Hex, 2), nullptr, 16)));
    return bytes;
}

// Each case damages a fresh copy of one good file, so the cases don't add up. Open finds what the
// plain header shows; a damaged check block or another key text passes Open and fails only in
// StartDeciphering.
TEST(KeplarFile, RefusesWhatIsNotAKeplarFileBeforeDeciphering)
{
    const std::vector<std::uint8_t> good = KeplarFile(3, kKeyText, "", sample());
    struct Case {
        const char* What;
        std::function<void(std::vector<std::uint8_t>&)> Change;
        TKeplarRefusal Open, Start;
    } cases[] = {
        {"158 bytes", [](auto& f) { f.resize(158); }, TKeplarRefusal::TooShort, TKeplarRefusal::None},
        {"another header", [](auto& f) { f[5] = 'X'; }, TKeplarRefusal::WrongHeader, TKeplarRefusal::None},
        {"cipher 0", [](auto& f) { f[23] = 0; }, TKeplarRefusal::UnknownCipher, TKeplarRefusal::None},
        {"cipher 10", [](auto& f) { f[23] = 10; }, TKeplarRefusal::UnknownCipher, TKeplarRefusal::None},
        {"cipher -1", [](auto& f) { f[23] = f[24] = f[25] = f[26] = 0xFF; }, TKeplarRefusal::UnknownCipher,
         TKeplarRefusal::None},
        {"changed check block", [](auto& f) { f[kCheckBlockOffset + 31] ^= 1; }, TKeplarRefusal::None,
         TKeplarRefusal::FailedCheck},
        {"another key text", [](auto&) {}, TKeplarRefusal::None, TKeplarRefusal::FailedCheck},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> file = good;
        c.Change(file);
        TKeplarFileReader reader(file.data(), file.size());
        EXPECT_EQ(reader.Open(), c.Open) << c.What;
        // A file refused by Open is not taken further, so the Start value in those rows is only a
        // filler and is never compared.
        if (c.Open != TKeplarRefusal::None)
            continue;
        // This case leaves the file as it is and changes the key text instead, which the Change
        // function can't do.
        const bool otherKey = std::string(c.What) == "another key text";
        EXPECT_EQ(reader.StartDeciphering(otherKey ? "Qz8-KeyText-16cH" : kKeyText), c.Start) << c.What;
        TKeplarFolder folder;
        // After a failed check the reader must not hand out folders deciphered with the wrong key.
        EXPECT_NE(reader.NextFolder(folder), TKeplarStep::Read) << c.What;
    }
    // 159 bytes pass the size check.
    std::vector<std::uint8_t> short159(good.begin(), good.begin() + 159);
    // One byte more than the 158 that are refused as too short. Only Open is tried, as this pins
    // the limit of the size check and nothing behind it.
    TKeplarFileReader reader(short159.data(), short159.size());
    EXPECT_EQ(reader.Open(), TKeplarRefusal::None);
}

// The three fields are an empty one, a short one and one of 127 characters, the longest whose
// length byte stays below 128. The files have no folders, since the password is read before any of
// them.
TEST(KeplarFile, ThePasswordFieldIsComparedScrambledAndLong_lengthsMeanNone)
{
    for (const auto& [scrambled, expected] :
         std::vector<std::pair<std::string, bool>>{{"", false}, {kScrambled, true}, {std::string(127, 'x'), true}}) {
        const std::vector<std::uint8_t> file = KeplarFile(1, kKeyText, scrambled, {});
        TKeplarFileReader reader(file.data(), file.size());
        ASSERT_EQ(reader.Open(), TKeplarRefusal::None);
        EXPECT_EQ(reader.HasPassword(), expected) << scrambled.size();
        if (expected) {
            EXPECT_TRUE(reader.PasswordMatches(reinterpret_cast<const std::uint8_t*>(scrambled.data()), scrambled.size()));
            std::string other = scrambled;
            // One bit changed in the last character: a comparison that stopped early would still
            // accept it.
            other.back() ^= 1;
            EXPECT_FALSE(reader.PasswordMatches(reinterpret_cast<const std::uint8_t*>(other.data()), other.size()));
            // Without its changed last character, other is a true prefix of the stored bytes, so
            // this must fail on the length alone. For the four-byte field, the first three bytes
            // match.
            EXPECT_FALSE(reader.PasswordMatches(reinterpret_cast<const std::uint8_t*>(other.data()), other.size() - 1));
        }
    }
    // A length byte of 128 or more: no password.
    std::vector<std::uint8_t> file = KeplarFile(1, kKeyText, "", {});
    // The file is made with an empty password and only the length byte is changed, so the rest of
    // the field stays zero and the length alone decides.
    file[kPasswordFieldOffset] = 128;
    TKeplarFileReader reader(file.data(), file.size());
    ASSERT_EQ(reader.Open(), TKeplarRefusal::None);
    EXPECT_FALSE(reader.HasPassword());
}

TEST(KeplarFile, RC5AndRC6MeetTheirPublishedVectors)
{
    // The first lines of rc5val.dat (RC5-32/12/16) and of rc6val.dat for a
    // 256-bit key.
    struct Vector {
        std::unique_ptr<ciphers::TBlockCipherComponent> Cipher;
        const char *Key, *Plain, *Encrypted;
    };
    Vector vectors[] = {
        {std::make_unique<ciphers::TRC5Component>(), "00000000000000000000000000000000", "0000000000000000",
         "21a5dbee154b8f6d"},
        {std::make_unique<ciphers::TRC6Component>(), "0123456789abcdef0112233445566778899aabbccddeeff01032547698badcfe",
         "02132435465768798a9bacbdcedfe0f1", "c8241816f0d7e48920ad16a1674e5d48"},
    };
    // Taken by reference because the unique_ptr in each row can't be copied.
    for (Vector& v : vectors) {
        const std::vector<std::uint8_t> key = fromHex(v.Key), plain = fromHex(v.Plain);
        // The key length is given in bits: the 16 bytes of the RC5 key make 128 and the 32 bytes
        // of the RC6 key make 256. A single block is enciphered, so no starting vector is passed.
        v.Cipher->InitKeyAndVector(key.data(), std::uint32_t(key.size() * 8), nullptr);
        std::vector<std::uint8_t> out(plain.size());
        v.Cipher->EncryptBlock(plain.data(), out.data());
        EXPECT_EQ(out, fromHex(v.Encrypted)) << v.Cipher->Algorithm();
    }
}

// The loop runs all nine ciphers over the same sample and compares names, levels and texts. The
// remaining values of an entry are then compared once, for one cipher, as deciphered records have
// the same layout whatever the cipher was.
TEST(KeplarFile, EveryCiphersFileReadsBackWithItsFoldersAndEntries)
{
    for (std::int32_t cipher = 1; cipher <= 9; ++cipher) {
        const TRead read = readAll(KeplarFile(cipher, kKeyText, kScrambled, sample()));
        EXPECT_EQ(read.Last, TKeplarStep::End) << cipher;
        EXPECT_EQ(read.Folders, (std::vector<std::pair<std::string, int>>{{"A", 0}, {"B", 1}, {"C", 1}, {"D", 0}, {"E", 2}}))
            << cipher;
        ASSERT_EQ(read.Entries.size(), 4u) << cipher;
        EXPECT_EQ(read.Entries[0], (std::vector<std::string>{"Giro \xe9", "Current", "Notes", "Ask for Bob"})) << cipher;
        // Index 2 is the second entry of B. Its empty user name and notes would show leftovers of
        // the bank entry, had the reader not replaced them in the reused entry.
        EXPECT_EQ(read.Entries[2], (std::vector<std::string>{"Forum", "", "", "c"})) << cipher;
    }
    // Every value of an entry.
    const std::vector<std::uint8_t> file = KeplarFile(5, kKeyText, "", sample());
    TKeplarFileReader reader(file.data(), file.size());
    ASSERT_EQ(reader.Open(), TKeplarRefusal::None);
    ASSERT_EQ(reader.StartDeciphering(kKeyText), TKeplarRefusal::None);
    TKeplarFolder folder;
    TKeplarEntry entry;
    ASSERT_EQ(reader.NextFolder(folder), TKeplarStep::Read);
    ASSERT_EQ(reader.NextEntry(entry), TKeplarStep::Read);
    EXPECT_EQ(entry.ItemType, 30);
    EXPECT_EQ(text(entry.Password), "12345678");
    EXPECT_EQ(text(entry.Password2), "40-01-02");
    EXPECT_EQ(text(entry.Fields[4]), "ann@bank.example");
    EXPECT_EQ(entry.CreationDate, 45000.25);
    EXPECT_EQ(entry.ExpiryDate, 1);
    EXPECT_EQ(entry.Flags, (std::array<std::int32_t, 5>{3, 10, 20, 30, 0x1FFFFFFF}));
    EXPECT_EQ(entry.NotesLength, 5);
    // A holds a single entry, so its End must come before the next folder can be asked for.
    EXPECT_EQ(reader.NextEntry(entry), TKeplarStep::End);
    ASSERT_EQ(reader.NextFolder(folder), TKeplarStep::Read);
    ASSERT_EQ(reader.NextEntry(entry), TKeplarStep::Read);
    EXPECT_EQ(text(entry.Password), std::string(255, 'p'));
}

// Builds the same three folders twice, as JSON for the script and as structs for KeplarFile, and
// compares the files byte by byte. The two descriptions must be changed together. Only ciphers 1
// to 7 go through the script.
TEST(KeplarFile, ThePythonWriterAndTheComponentsWriteTheSameBytes)
{
    const TestTempDir dir;
    const std::string out = dir.file("python.kpf");
    // The text ends right after the "cipher" key; the loop adds the number and the closing brace.
    // B has no "entries" and the entry in C has only a name and comments, so the script's defaults
    // must match those of TTestEntry.
    const std::string description =
        R"({"out": ")" + out + R"(", "key_text": ")" + kKeyText + R"(", "password_hex": "1192" ,"sections": [)"
        R"({"name": "A", "level": 0, "entries": [{"type": 30, "name": "Giro", "user": "Current", "password": "12345678",)"
        R"( "fields": ["Ann", "", "", "", "x"], "created": 45000.25, "expiry": 1, "flags": [3, 0, 0, 0, 9],)"
        R"( "notes": "Notes", "comments": "Ask"}]}, {"name": "B", "level": 1}, {"name": "C", "level": 0,)"
        R"( "entries": [{"name": "n", "comments": "odd"}]}], "cipher": )";
    TTestEntry giro;
    giro.Type = 30;
    giro.Name = "Giro";
    giro.UserName = "Current";
    giro.Password = "12345678";
    giro.Fields = {"Ann", "", "", "", "x"};
    giro.Created = 45000.25;
    giro.Expiry = 1;
    giro.Flags = {3, 0, 0, 0, 9};
    giro.Notes = "Notes";
    giro.Comments = "Ask";
    TTestEntry odd;
    odd.Name = "n";
    // With three characters of comments the entry in C takes 3,331 bytes, three more than a
    // multiple of 16. So both writers must also agree on a tail shorter than a cipher block.
    odd.Comments = "odd";
    const std::vector<TTestSection> sections{{"A", -1, 0, {giro}}, {"B", -1, 1, {}}, {"C", -1, 0, {odd}}};
    for (std::int32_t cipher = 1; cipher <= 7; ++cipher) {
        const std::string script = std::string(ZT_SOURCE_DIR) + "/sections/vault/passwords/testdata/keplar_writer.py";
        const std::string input = description + std::to_string(cipher) + "}";
        const std::string inputFile = out + ".json";
        WriteTestFile(inputFile, input);
        // The shell gets the paths as $0 and $1 and quotes them, so spaces in them do no harm; it
        // is there only to feed the JSON to standard input.
        const ProgramResult written = RunProgram({"/bin/sh", "-c", "/usr/bin/python3 \"$0\" < \"$1\"", script, inputFile});
        // Each round writes to the same output file. Stopping here keeps a failed run from being
        // compared with the file of the round before.
        ASSERT_EQ(written.exitCode, 0) << cipher;
        std::ifstream in(out, std::ios::binary);
        const std::vector<std::uint8_t> python((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(python, KeplarFile(cipher, kKeyText, "\x11\x92", sections)) << "cipher " << cipher;
    }
}

// The folder name fills its 84-byte field, one length byte and 83 characters, but claims 255. The
// reader must stop at 83; otherwise the name would run on into the level, which is set to 7 to
// show it is still read from its own place.
TEST(KeplarFile, StringsStayInsideTheirFields)
{
    std::vector<TTestSection> sections{{std::string(83, 'n'), 255, 7, {}}};
    TTestEntry entry;
    entry.Name = std::string(255, 'e');
    sections[0].Entries = {entry};
    const TRead read = readAll(KeplarFile(2, kKeyText, "", sections));
    ASSERT_EQ(read.Folders.size(), 1u);
    EXPECT_EQ(read.Folders[0], (std::pair<std::string, int>{std::string(83, 'n'), 7}));
    ASSERT_EQ(read.Entries.size(), 1u);
    EXPECT_EQ(read.Entries[0][0], std::string(255, 'e'));
}

// The four entries make a block of 43,321 bytes, so a notes length of 100,000 can't fit. That
// entry counts as cut off: three entries come back, and folder B behind it is never reached.
TEST(KeplarFile, TextLengthsAreCheckedAgainstTheirBlock)
{
    TTestEntry first, skipped, negative, past;
    first.Name = "first";
    first.Notes = "n";
    skipped.Name = "skipped";
    skipped.Notes = std::string(30000, 'x');  // 30,000 or more: not read, skipped
    // These comments stand right after the 30,000 skipped characters. Getting them back shows that
    // the reader moved over exactly the notes and not just past their length.
    skipped.Comments = "kept";
    negative.Name = "negative";
    negative.NotesLength = -5;
    negative.Comments = "c";
    past.Name = "past";
    past.Notes = "abc";
    past.NotesLength = 100000;  // beyond the block
    const TRead read = readAll(KeplarFile(3, kKeyText, "", {{"A", -1, 0, {first, skipped, negative, past}}, {"B", -1, 0, {first}}}));
    EXPECT_EQ(read.Last, TKeplarStep::Truncated);
    ASSERT_EQ(read.Entries.size(), 3u);
    EXPECT_EQ(read.Entries[1], (std::vector<std::string>{"skipped", "", "", "kept"}));
    EXPECT_EQ(read.Entries[2], (std::vector<std::string>{"negative", "", "", "c"}));
    EXPECT_EQ(read.Folders.size(), 1u);
}

// A cut must cost only what it touches. Each shortened file must end as Truncated, never as a
// normal End, and give back the folders and entries that are complete before the cut.
TEST(KeplarFile, AFileCutAnywhereKeepsTheWholeEntriesBeforeTheCut)
{
    TTestEntry entry;
    entry.Name = "e";
    entry.Notes = "notes";
    for (std::int32_t cipher : {3, 4, 7}) {
        const std::vector<std::uint8_t> whole = KeplarFile(cipher, kKeyText, "", {{"A", -1, 0, {entry, entry, entry}}});
        // The first entry begins after the folder record and the 4-byte entries length. An entry
        // takes its fixed record plus 13 bytes: two 4-byte text lengths and the five characters of
        // the notes, with no comments.
        const std::size_t block = kSectionsOffset + kFolderRecordSize + 4, entrySize = kEntryRecordSize + 13;
        struct Cut {
            std::size_t Size;
            std::size_t Folders, Entries;
        } cuts[] = {
            {kSectionsOffset + 100, 0, 0},         // inside the folder record
            {kSectionsOffset + kFolderRecordSize + 2, 0, 0},  // inside the length
            {block + 10, 1, 0},                    // inside the first entry
            {block + entrySize + 3000, 1, 1},      // inside the second entry's record
            {block + 2 * entrySize + 3322, 1, 2},  // inside the third entry's notes length
            {whole.size() - 1, 1, 2},              // one byte short
        };
        // A folder counts only once both its record and its entries length are there. The last cut
        // removes one byte of the third entry's comments length, and the entry is dropped although
        // its notes are complete.
        for (const Cut& cut : cuts) {
            const std::vector<std::uint8_t> file(whole.begin(), whole.begin() + std::ptrdiff_t(cut.Size));
            const TRead read = readAll(file);
            EXPECT_EQ(read.Last, TKeplarStep::Truncated) << cipher << " at " << cut.Size;
            EXPECT_EQ(read.Folders.size(), cut.Folders) << cipher << " at " << cut.Size;
            ASSERT_EQ(read.Entries.size(), cut.Entries) << cipher << " at " << cut.Size;
            for (const auto& values : read.Entries)
                EXPECT_EQ(values[2], "notes") << cipher << " at " << cut.Size;
        }
        // The uncut file gives all three, so the lower counts above come from the cuts.
        EXPECT_EQ(readAll(whole).Entries.size(), 3u);
    }
}

}  // namespace
