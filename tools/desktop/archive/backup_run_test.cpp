// The Archive Files rules and run without a window: the name rule, the time
// texts, the settings section, and archives of a real folder tree read back
// by Python's zipfile, 7z and the self-extracting stub run by sh.
#include "tools/desktop/archive/backup_run.h"

#include "tools/desktop/archive/backup_test_support.h"

#include <gtest/gtest.h>

#include <QDir>
#include <cstdio>
#include <QFile>

using namespace backup_test;

// Checks the naming, time and list rules with plain values, then runs real backups in a temporary
// folder and has other programs read the results. The folder tests mostly build the sample tree,
// fill a TBackupJob, call RunBackup on the test's own thread and compare a listing or an unpacked
// file. Because no worker thread is involved, the callbacks can change local counters and the
// cancel flag directly. Python, 7z and sh must be installed for these tests to pass.
TEST(BackupRules, ArchiveNameFollowsPrefixNumberAndType)
{
    EXPECT_EQ(BackupArchiveName("Backup", 7, false), "Backup_7.zip");
    EXPECT_EQ(BackupArchiveName("Backup", 7, true), "Backup_7.run");
    // An empty prefix still gets its underscore, and 0 is a valid number.
    EXPECT_EQ(BackupArchiveName("", 0, false), "_0.zip");
    EXPECT_EQ(WithTrailingSlash("/a/b"), "/a/b/");
    EXPECT_EQ(WithTrailingSlash("/a/b/"), "/a/b/");
}

// The cases cover each of the three text forms. The 65000 ms case with approx set shows that the
// word is left out below one hour.
TEST(BackupRules, TimeTextsOfTheClock)
{
    struct Case {
        int64_t ms;
        bool approx;
        const char* text;
    };
    for (const Case& c : {Case {3725000, false, "1 hours 02 mins 05 secs"}, Case {65000, false, "01 mins 05 secs"},
                          Case {9000, false, "09 secs"}, Case {3725000, true, "approx 1 hours 02 mins 05 secs"},
                          Case {65000, true, "01 mins 05 secs"}, Case {0, false, "00 secs"}})
        EXPECT_EQ(BackupTimeText(c.ms, c.approx), c.text) << c.ms;
    // 10000 / 4 is 2500 ms a file and 11 - 4 leaves 7 files. The next two lines pin both ends:
    // nothing done yet, and everything done.
    EXPECT_EQ(BackupRemainingMs(10000, 4, 11), 2500 * 7);
    EXPECT_EQ(BackupRemainingMs(10000, 0, 11), 0);
    EXPECT_EQ(BackupRemainingMs(10000, 11, 11), 0);
}

TEST(BackupRules, RecentFoldersMoveToTheTopAndStopAtTwenty)
{
    QStringList list;
    // Adding /f0/ to /f24/ pushes out the five oldest, so /f5/ to /f24/ remain. /f10/ is thus
    // still in the list when it is added again below, which tests the move and not a plain insert.
    for (int n = 0; n < 25; ++n)
        AddRecentFolder(list, QStringLiteral("/f%1/").arg(n));
    EXPECT_EQ(list.size(), 20);
    EXPECT_EQ(list.first(), "/f24/");
    AddRecentFolder(list, "/f10/");
    EXPECT_EQ(list.first(), "/f10/");
    EXPECT_EQ(list.count("/f10/"), 1);
}

TEST_F(BackupFolderTest, SettingsSurviveSaveAndLoadAndReadAsIni)
{
    const QString file = Path("ZentavoSettings.ini");
    TBackupSettings saved;
    // The non-ASCII folder shows that the settings file keeps such names, both for Load and for
    // the outside reader below.
    saved.fromFolders = {"/data/ä/", "/data/b/"};
    saved.toFolders = {"/backups/"};
    saved.fromText = "/data/ä/";
    saved.toText = "/backups/";
    saved.prefix = "Nightly";
    saved.currentNumber = 12;
    saved.maximumNumber = 99;
    // Going through the text form gives a value in whole seconds, so the comparison after loading
    // is exact.
    saved.lastBackup = ParseLastBackupText("21-12-2026 05:04:03");
    saved.selfExtracting = false;
    saved.exitAfterBackup = true;
    saved.Save(file);

    TBackupSettings loaded;
    loaded.Load(file, "/default/");
    EXPECT_EQ(loaded.fromFolders, saved.fromFolders);
    EXPECT_EQ(loaded.toFolders, saved.toFolders);
    EXPECT_EQ(loaded.fromText, "/data/ä/");
    EXPECT_EQ(loaded.prefix, "Nightly");
    EXPECT_EQ(loaded.currentNumber, 12);
    EXPECT_EQ(loaded.maximumNumber, 99);
    EXPECT_EQ(LastBackupText(loaded.lastBackup), "21-12-2026 05:04:03");
    EXPECT_FALSE(loaded.selfExtracting);
    EXPECT_TRUE(loaded.exitAfterBackup);

    // An independent ini reader checks the stored names and values, which a Save and Load pair
    // sharing the same mistake would not reveal. Setting optionxform to str keeps the upper and
    // lower case of the keys.
    EXPECT_EQ(Python("import configparser, sys\n"
                     "c = configparser.RawConfigParser(); c.optionxform = str\n"
                     "c.read(sys.argv[1], encoding='utf-8')\n"
                     "s = c['BackupFiles']\n"
                     "print(s['Filename.prefix'], s['Filename.currentbackupnumber'], s['Filename.lastbackup'],\n"
                     "      s['FromFolders.itemcount'], s['FromFolders.item.0'], s['Backup.AsZIP'])\n",
                     {file}),
              "Nightly 12 21-12-2026 05:04:03 2 /data/ä/ 1\n");

    // Without a settings file the defaults of the struct must survive Load, with the source folder
    // taken from the second argument.
    TBackupSettings fresh;
    fresh.Load(Path("absent.ini"), "/default/");
    EXPECT_EQ(fresh.fromText, "/default/");
    EXPECT_EQ(fresh.prefix, "Backup");
    EXPECT_EQ(fresh.currentNumber, 1);
    EXPECT_EQ(fresh.maximumNumber, 30);
    EXPECT_TRUE(fresh.selfExtracting);
    EXPECT_EQ(fresh.lastBackup, 0);
}

TEST_F(BackupFolderTest, TreeReadsBackInPythonWithFoldersHiddenFilesAndStoredKinds)
{
    MakeSampleTree();
    std::atomic<bool> cancel {false};
    int files = 0;
    TBackupEvents events;
    // Only files raise this event, so the expected 4 leaves out the sample tree's folders. The
    // other callbacks stay unset, which RunBackup has to tolerate.
    events.newFile = [&](const QString&, int64_t) { ++files; };
    TBackupJob job;
    // The trailing slash is deliberate: other tests pass the folder without one and expect the
    // same listing.
    job.source = Path("src/");
    job.archive = Path("out/Backup_1.zip");
    const TBackupResult result = RunBackup(job, events, cancel);
    ASSERT_EQ(result.outcome, TBackupOutcome::Completed) << result.error.toStdString();
    EXPECT_EQ(files, 4);
    EXPECT_EQ(ZipListing(job.archive), SampleListing());
}

TEST_F(BackupFolderTest, EncryptedArchiveOpensIn7zWithItsPassword)
{
    MakeSampleTree();
    std::atomic<bool> cancel {false};
    TBackupJob job;
    job.source = Path("src");
    job.archive = Path("out/Backup_2.zip");
    job.encrypted = true;
    // A password with a non-ASCII letter and a space checks that its encoding agrees with what 7z
    // uses.
    job.password = "Köln 2026";
    ASSERT_EQ(RunBackup(job, {}, cancel).outcome, TBackupOutcome::Completed);
    EXPECT_EQ(RunProgram("7z", {"x", "-y", "-pKöln 2026", "-o" + Path("x"), job.archive}).exitCode, 0);
    EXPECT_EQ(ReadText(Path("x/Ünïcødé/ñote.txt")), SampleText());
    EXPECT_TRUE(QDir(Path("x/empty folder")).exists());
    // The wrong password must be refused; without this line an archive that was not encrypted at
    // all would pass the test.
    EXPECT_NE(RunProgram("7z", {"x", "-y", "-pwrong", "-o" + Path("y"), job.archive}).exitCode, 0);
}

TEST_F(BackupFolderTest, PasswordWithoutEncryptedMakesAPlainArchive)
{
    MakeSampleTree();
    std::atomic<bool> cancel {false};
    TBackupJob job;
    job.source = Path("src");
    job.archive = Path("out/plain.zip");
    job.password = "typed but not ticked";
    ASSERT_EQ(RunBackup(job, {}, cancel).outcome, TBackupOutcome::Completed);
    // Python gets no password here, so the listing can only match if the entries are unencrypted.
    EXPECT_EQ(ZipListing(job.archive), SampleListing());
}

TEST_F(BackupFolderTest, CancelHalfWayLeavesNoArchive)
{
    MakeSampleTree();
    QFile big(Path("src/big.bin"));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    // At 32 KiB a step this file alone takes more than twelve updates, so the cancel at the third
    // one arrives while data is still being written.
    big.write(QByteArray(400000, 'b'));
    big.close();
    std::atomic<bool> cancel {false};
    int updates = 0;
    TBackupEvents events;
    events.progressUpdate = [&] {
        if (++updates == 3)
            cancel = true;
    };
    TBackupJob job;
    job.source = Path("src");
    job.archive = Path("out/Backup_3.zip");
    EXPECT_EQ(RunBackup(job, events, cancel).outcome, TBackupOutcome::Cancelled);
    // Hidden entries are included, so a temporary file left behind fails the test just as a
    // finished archive would.
    EXPECT_TRUE(QDir(Path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(BackupFolderTest, SecondRunKeepsOldEntriesAndReplacesTheOthers)
{
    MakeSampleTree();
    std::atomic<bool> cancel {false};
    TBackupJob job;
    job.source = Path("src");
    job.archive = Path("out/Backup_4.zip");
    ASSERT_EQ(RunBackup(job, {}, cancel).outcome, TBackupOutcome::Completed);
    // One file disappears and one changes between the runs: the first must keep its old entry, the
    // second must be replaced.
    ASSERT_TRUE(QFile::remove(Path("src/.hidden")));
    WriteText(Path("src/picture.png"), "changed picture");
    ASSERT_EQ(RunBackup(job, {}, cancel).outcome, TBackupOutcome::Completed);
    const QString listing = ZipListing(job.archive);
    EXPECT_TRUE(listing.contains(".hidden|0|8|" + Sha8("hidden bytes"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains("picture.png|0|0|" + Sha8("changed picture"))) << listing.toStdString();
    // A count of 2 would mean the old entry was copied although the source folder has the file
    // again.
    EXPECT_EQ(listing.count("picture.png"), 1);
}

TEST_F(BackupFolderTest, SelfExtractingArchiveUnpacksWithShAndIsAZipToo)
{
    MakeSampleTree();
    // A source folder whose name would run commands if the stub did not quote it.
    const QString source = Path("it's $(touch pwned) src");
    // The rename comes before the run because the folder's path is written into the stub as the
    // default place to unpack.
    ASSERT_TRUE(QDir().rename(Path("src"), source));
    std::atomic<bool> cancel {false};
    TBackupJob job;
    job.source = source + "/";
    job.archive = Path("out/Backup_5.run");
    job.selfExtracting = true;
    job.stubFile = QStringLiteral(ZT_SOURCE_DIR "/platform/zip/sfx.bin");
    ASSERT_EQ(RunBackup(job, {}, cancel).outcome, TBackupOutcome::Completed);
    // The same reader as for a plain zip is used, so the stub in front must not disturb the zip
    // structure.
    EXPECT_EQ(ZipListing(job.archive), SampleListing());
    EXPECT_TRUE(QFileInfo(job.archive).isExecutable());

    // Into a folder of our choosing...
    EXPECT_EQ(RunProgram("sh", {job.archive, Path("restored")}).exitCode, 0);
    EXPECT_EQ(ReadText(Path("restored/Ünïcødé/ñote.txt")), SampleText());
    // ...and, without one, back into the folder it came from.
    ASSERT_TRUE(QDir(source).removeRecursively());
    EXPECT_EQ(RunProgram("sh", {job.archive}).exitCode, 0);
    EXPECT_EQ(ReadText(source + "/Ünïcødé/ñote.txt"), SampleText());
    // Two places are checked, since a command run by the shell would create the file in the
    // current folder, which need not be the temporary one.
    EXPECT_FALSE(QFile::exists(Path("pwned")));
    EXPECT_FALSE(QFile::exists("pwned"));
}

TEST_F(BackupFolderTest, MissingStubOrDamagedOldArchiveFailsAndKeepsTheFile)
{
    MakeSampleTree();
    std::atomic<bool> cancel {false};
    TBackupJob job;
    job.source = Path("src");
    job.archive = Path("out/Backup_6.run");
    job.selfExtracting = true;
    job.stubFile = Path("no such stub");
    TBackupResult result = RunBackup(job, {}, cancel);
    EXPECT_EQ(result.outcome, TBackupOutcome::Failed);
    // The error has to name the stub, so that a failure for some other reason does not pass.
    EXPECT_TRUE(result.error.contains("stub"));

    job.selfExtracting = false;
    job.archive = Path("out/Backup_6.zip");
    // RunBackup reads the existing archive's directory to keep its entries, so a file that is no
    // zip makes the run fail. The text must then be unchanged.
    WriteText(job.archive, "not a zip at all");
    result = RunBackup(job, {}, cancel);
    EXPECT_EQ(result.outcome, TBackupOutcome::Failed);
    EXPECT_EQ(ReadText(job.archive), "not a zip at all");
}

TEST_F(BackupFolderTest, NamesInAnOlderCodePageAreKeptAsTheirBytes)
{
    QDir().mkpath(Path("src"));
    QDir().mkpath(Path("out"));
    const QByteArray folder = QFile::encodeName(Path("src"));
    {
        // The byte E9 on its own is not valid UTF-8, so a QString cannot carry this name; the file
        // is made with fopen from raw bytes.
        std::FILE* file = std::fopen((folder + "/caf\xE9.txt").constData(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs("latin-1 name", file);
        std::fclose(file);
    }
    std::atomic<bool> cancel {false};
    TBackupJob job;
    job.source = Path("src");
    job.archive = Path("out/old.zip");
    const TBackupResult result = RunBackup(job, {}, cancel);
    ASSERT_EQ(result.outcome, TBackupOutcome::Completed) << result.error.toStdString();
    // Python decodes a name without the UTF-8 flag 0x800 as cp437, and encoding it back gives the
    // stored bytes. The output "True 0" means the bytes are unchanged and the flag is not set.
    EXPECT_EQ(Python("import sys, zipfile\n"
                     "i = zipfile.ZipFile(sys.argv[1]).infolist()[0]\n"
                     "print(i.filename.encode('cp437') == b'caf\\xe9.txt', i.flag_bits & 0x800,\n"
                     "      zipfile.ZipFile(sys.argv[1]).read(i).decode())\n",
                     {job.archive}),
              "True 0 latin-1 name\n");
    // Qt cannot name this file to remove it with the folder.
    std::remove((folder + "/caf\xE9.txt").constData());
}
