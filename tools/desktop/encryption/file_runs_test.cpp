// Tests of the two runs: refusals before a run, labels and messages, missing
// files, and the deletion of originals that only touches verified outputs.
#include "tools/desktop/encryption/file_runs.h"

#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The three files are written and listed in the order of the names here, and the tests rely on
// that order for labels, positions and indices. The size is the byte count of the text: "contents
// of one.txt" makes 19.
std::vector<TVsfFileEntry> ThreeFiles(const TestTempDir& folder)
{
    std::vector<TVsfFileEntry> entries;
    for (const char* name : {"one.txt", "two.txt", "three.txt"}) {
        const std::string text = std::string("contents of ") + name;
        WriteTestFile(folder.file(name), text);
        entries.push_back({folder.file(name), static_cast<int64_t>(text.size())});
    }
    return entries;
}

TEST(FileRuns, Refusals)
{
    // A null refusal marks a row where the run may start.
    struct Case {
        int32_t method;
        const char* password;
        const char* confirmation;
        const char* refusal;
    };
    // Methods -1 and 10 lie just outside the list and 9 is its last accepted index. The blank
    // password shows that trimming comes before the emptiness check, while " a " shows that spaces
    // around other characters are no reason to refuse.
    for (const Case& c : {Case{-1, "a", "a", "Please choose an encryption type."},
                          Case{10, "a", "a", "Please choose an encryption type."},
                          Case{0, " \t ", " \t ", "You must enter a password."},
                          Case{0, "a", "b", "You must enter the same password in both boxes."},
                          Case{0, "ключ", "ключ", "The password contains characters that encrypted files cannot hold."},
                          Case{9, " a ", " a ", nullptr}}) {
        const std::optional<std::string> refusal = EncryptionRunRefusal(c.method, c.password, c.confirmation);
        if (c.refusal == nullptr) {
            // The dereference is evaluated only when the expectation fails, which is when refusal
            // holds a text.
            EXPECT_FALSE(refusal.has_value()) << *refusal;
        } else {
            // A refusal that is absent becomes the empty string here, so the row fails on the
            // comparison instead of throwing.
            EXPECT_EQ(refusal.value_or(""), c.refusal) << c.method << " " << c.password;
        }
    }
    EXPECT_EQ(DecryptionRunRefusal("  ").value_or(""), "You must enter a password.");
    // The password that encryption turned away in the table is accepted for decryption.
    EXPECT_FALSE(DecryptionRunRefusal("ключ").has_value());
}

TEST(FileRuns, EncryptionAndDecryptionOfThreeFiles)
{
    TestTempDir plain;
    TestTempDir secret;
    TestTempDir back;
    std::vector<TVsfFileEntry> entries = ThreeFiles(plain);
    entries.push_back({plain.file("gone.txt"), 5});  // missing: passed over
    std::vector<std::string> labels;
    // List index 2 means cipher number 3, because the run adds one.
    const TVsfEncryptionRun run = RunEncryption(entries, 2, "pw", secret.path(),
                                                [&](const std::string& label, int32_t position) {
                                                    // Joining label and position lets one comparison
                                                    // check both, and the order of the calls with them.
                                                    labels.push_back(label + "@" + std::to_string(position));
                                                });
    EXPECT_EQ(run.count, 3);
    // The missing fourth entry has no "Encrypting" label; position 4 belongs to the closing call.
    EXPECT_EQ(labels, (std::vector<std::string>{"Encrypting one.txt...@1", "Encrypting two.txt...@2",
                                                "Encrypting three.txt...@3", "Encryption Complete: 3 file(s)@4"}));
    EXPECT_EQ(run.label, "Encryption Complete: 3 file(s)");
    EXPECT_EQ(run.message, "3 file(s) encrypted.\r\n\r\nThe file(s) were saved in the destination folder with a file "
                           "extension of .VSF");
    EXPECT_EQ(run.question, run.message + "\r\n\r\nWould you like to delete the original files now? ");

    std::vector<TVsfFileEntry> secrets;
    // written leaves out the entry that was passed over, so secrets gets three lines, and the
    // outputs of one run become the input of the next.
    for (const auto& [entry, output] : run.written)
        secrets.push_back({output, entry.size + 59});
    // A wrong password: nothing written.
    const TVsfDecryptionRun wrong = RunDecryption(secrets, "PW", back.path(), nullptr);
    // A wrong password does not raise: the run goes through the whole list and ends with a count
    // of 0.
    EXPECT_EQ(wrong.done, 0);
    EXPECT_EQ(wrong.label, "Decryption Complete: 0 file(s)");
    EXPECT_EQ(wrong.message,
              "No file(s) decrypted.\r\n\r\nThis is probably due to the wrong data format or incorrect password.");
    EXPECT_TRUE(std::filesystem::is_empty(back.path()));

    const TVsfDecryptionRun all = RunDecryption(secrets, "pw", back.path(), nullptr);
    EXPECT_EQ(all.done, 3);
    EXPECT_EQ(all.message, "3 file(s) decrypted.\r\n\r\nThe file(s) were saved in the destination folder without a "
                           "file extension of .VSF");
    std::ifstream one(back.file("one.txt"));
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(one), {}), "contents of one.txt");

    // A plain file and a missing one among them: 3 out of 5.
    secrets.push_back({plain.file("one.txt"), 19});
    // Both additions count among the entries but not among the files done, which gives 3 out of 5.
    secrets.push_back({plain.file("gone.txt"), 5});
    const TVsfDecryptionRun some = RunDecryption(secrets, "pw", back.path(), nullptr);
    EXPECT_EQ(some.message, "3 out of 5 file(s) decrypted.\r\n\r\nSome files could not be decrypted due to the wrong "
                            "data format or incorrect password.");
}

TEST(FileRuns, OnlyVerifiedOriginalsAreDeleted)
{
    TestTempDir plain;
    TestTempDir secret;
    const std::vector<TVsfFileEntry> entries = ThreeFiles(plain);
    const TVsfEncryptionRun run = RunEncryption(entries, 0, "pw", secret.path(), nullptr);
    // The test stops here if an output is absent, because written[1] is used below.
    ASSERT_EQ(run.written.size(), 3u);
    // The second output is cut short: its original must stay.
    std::filesystem::resize_file(run.written[1].second, 40);
    std::vector<int32_t> positions;
    const std::vector<std::string> deleted =
        DeleteVerifiedOriginals(run, 0, "pw", [&](const std::string&, int32_t p) { positions.push_back(p); });
    // The third original is deleted although the second was kept, so a failed verification does
    // not end the loop.
    EXPECT_EQ(deleted, (std::vector<std::string>{entries[0].path, entries[2].path}));
    EXPECT_FALSE(std::filesystem::exists(entries[0].path));
    EXPECT_TRUE(std::filesystem::exists(entries[1].path));
    EXPECT_FALSE(std::filesystem::exists(entries[2].path));
    // Progress is also called for the entry whose original stays.
    EXPECT_EQ(positions, (std::vector<int32_t>{1, 2, 3}));
    // Another password's check block does not verify: nothing deleted.
    const TVsfEncryptionRun again = RunEncryption({entries[1]}, 0, "pw", secret.path(), nullptr);
    // entries[1] is the one original left by the first deletion, so it is encrypted again. Its
    // output is whole this time, and only the password differs from the run's.
    EXPECT_TRUE(DeleteVerifiedOriginals(again, 0, "other", nullptr).empty());
    EXPECT_TRUE(std::filesystem::exists(entries[1].path));
}

}  // namespace
