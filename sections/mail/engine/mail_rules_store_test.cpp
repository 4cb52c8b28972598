// The mail rules in table EmailRules on the local engine: saved in list
// order over what was stored, read back, a failed save leaving the rules
// as they were, and an older installation's rules file taken over once.
#include "sections/mail/engine/mail_rules_store.h"

#include "data/schema/schema.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "foundation/folders/folders.h"
#include "sections/mail/engine/mail_rules_store_test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace mail {
namespace {

// Each test gets a fresh template database in its own temporary folder, with the user signed in,
// so no rules are stored when it begins. The folder also stands in for the program's home and
// program folder, which keeps the old rules file inside it.
class MailRulesStore : public ::testing::Test {
protected:
    // The program folder in force is read before SetProgramFolder replaces it, as TearDown has to
    // put it back for tests that run later in the same process.
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir.isValid());
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        ruv::StartDatabaseEngine();
        previousProgramFolder = ProgramFolder();
        // Python's open creates no folders, so WriteOldRules could not write its file without this
        // one.
        ASSERT_TRUE(QDir().mkpath(dir.path() + "/prog/System"));
        SetProgramFolder(dir.path() + "/prog");
        file = (dir.path() + "/office.zt3").toStdString();
        schema::WriteTemplate(file);
        module = std::make_unique<Tdm>();
        module->Zentv->UseLocalEngine("Zentv");
        module->Zentv->SetDatabaseFileName(file);
        module->Zentv->SetConnected(true);
        ASSERT_TRUE(module->OpenTables());
        ASSERT_TRUE(module->SignedIn());
    }
    // The steps undo SetUp from the inside out: the session ends while the database is still
    // connected, and the module is destroyed before the engine under it stops.
    void TearDown() override
    {
        module->EndUserSession();
        module->Zentv->SetConnected(false);
        module.reset();
        SetProgramFolder(previousProgramFolder);
        ruv::StopDatabaseEngine();
    }
    // Runs Sql on the database file in a separate process and returns its output, a header line
    // and tab-separated rows. The module's connection is closed around that run, and the tables
    // are opened again afterwards because LoadMailRules and SaveMailRules need the rules table
    // open.
    std::string Ztsql(const std::string& Sql)
    {
        module->Zentv->SetConnected(false);
        const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", Sql, file});
        module->Zentv->SetConnected(true);
        EXPECT_TRUE(module->OpenTables());
        return result.output;
    }
    QString OldRulesFile() const { return dir.path() + "/prog/System/rules.ztb"; }
    // Entries is Python source for a list of rule(...) calls, pasted into the script's join. A
    // rule is a 128-byte block (12 + 68 + 48), a four-byte length and 160 bytes for each
    // condition. With cut=30 a rule with one condition keeps 262 of its 292 bytes while its length
    // field still says 160.
    void WriteOldRules(const std::string& Entries)
    {
        const std::string script = R"(
import struct, sys
def cond(field, match, value):
    data = value.encode("cp1252")
    return struct.pack("<iiii12sB128s3s", 0, field, 0, match, b"", len(data), data, b"")
def rule(name, conds, folder=0, cut=0):
    raw = name.encode("cp1252")
    block = struct.pack("<iB3xi", 7, 1, 0) + struct.pack("<B64s3x", len(raw), raw)
    block += struct.pack("<iiB3xiB3xiB3xiBB2xiii", 0, 0, 1, folder, 0, 0, 0, 0, 0, 0, 0, 0, len(conds))
    data = b"".join(conds)
    entry = block + struct.pack("<i", len(data)) + data
    return entry[: len(entry) - cut]
open(sys.argv[1], "wb").write(b"Velm - zentavr 2.0 messrules  " + b"".join()" + Entries + R"())
)";
        // A failed ASSERT leaves this helper only; the calling test is marked as failed but runs
        // on.
        ASSERT_EQ(RunProgram({"/usr/bin/python3", "-c", script, OldRulesFile().toStdString()}).exitCode, 0);
    }

    QTemporaryDir dir;
    ScopedEnvironment environment;
    QString previousProgramFolder;
    std::string file;
    std::unique_ptr<Tdm> module;
};

TEST_F(MailRulesStore, RulesAreSavedInListOrderAndAFailedSaveKeepsThem)
{
    const QStringList lines = MailRulesStoreScenario(*module);
    const QStringList expected = {
        "empty load 1 0",
        "save 1",
        "0 Urgent 5 same-date",
        "1 eeeeeeeeee 0 same-date",
        "2 Ärger 1 same-date",
        "Urgent active=1 any=0 folder=42 flag=1/3 alert=1 colour=255 n=5 [3 0 word 0] [3 0 word 1] [3 0 word 2] "
        "[3 0 word 3] [3 0 word 4]",
        QStringLiteral("%1 active=0 any=0 folder=0 flag=0/0 alert=0 colour=0 n=0").arg(QString(64, 'e')),
        QStringLiteral("Ärger active=1 any=1 folder=0 flag=0/0 alert=0 colour=0 n=1 [4 2 \u00C4rger]"),
        "failed save 1 after 2 posts",
        "0 Urgent 5 same-date",
        "1 eeeeeeeeee 0 same-date",
        "2 Ärger 1 same-date",
        "emptied 0",
    };
    // The whole list is compared at once, so a step that is missing or out of order fails too; the
    // lines are printed on a mismatch.
    EXPECT_EQ(lines, expected) << lines.join('\n').toStdString();
}

TEST_F(MailRulesStore, ConditionsAreStoredAsRecordsAndNullWithoutAny)
{
    ASSERT_TRUE(SaveMailRules(*module, SampleMailRules()));
    // Of the three sample rules only the second has no conditions, hence the single row with
    // RuleOrder 1.
    EXPECT_EQ(Ztsql("SELECT RuleOrder, NumOfConditions FROM EMailRules WHERE Conditions IS NULL;"),
              "RuleOrder\tNumOfConditions\n1\t0\n");
    ASSERT_TRUE(module->EmailRules->Locate("RuleOrder", TVariant::FromInteger(0)));
    std::unique_ptr<TStream> stream = module->EmailRules->CreateBlobStream("Conditions", TBlobStreamMode::bmRead);
    // Five conditions of 160 bytes each.
    EXPECT_EQ(stream->Size(), 800);
}

TEST_F(MailRulesStore, AnOldRulesFileIsTakenOverOnceAndADamagedOneStays)
{
    // The table starts with one rule of its own, which shows below whether the rules came from the
    // table or from the file.
    ASSERT_TRUE(SaveMailRules(*module, {SampleMailRules()[1]}));
    // Cut short: left in place, the table's rule loaded.
    WriteOldRules("[rule('Old', [cond(3, 0, 'x')], cut=30)]");
    std::vector<TMailRuleData> rules;
    ASSERT_TRUE(LoadMailRules(*module, rules));
    EXPECT_TRUE(QFile::exists(OldRulesFile()));
    ASSERT_EQ(rules.size(), 1u);
    // The sample name has 70 letters and the table keeps 64, so this length also proves that the
    // rule was read back and not left over in memory.
    EXPECT_EQ(rules[0].Name, QString(64, 'e'));
    // Whole: its rules replace the table's and the file goes.
    WriteOldRules("[rule('Old urgent', [cond(3, 0, 'urgent'), cond(0, 0, 'boss')], folder=5), rule('Rest', [])]");
    ASSERT_TRUE(LoadMailRules(*module, rules));
    EXPECT_FALSE(QFile::exists(OldRulesFile()));
    ASSERT_EQ(rules.size(), 2u);
    // Read by the other program, the rows prove that the file's rules reached the table and not
    // just the vector.
    EXPECT_EQ(Ztsql("SELECT RuleOrder, Name, Act_PutInFolder, NumOfConditions FROM EMailRules ORDER BY RuleOrder;"),
              "RuleOrder\tName\tAct_PutInFolder\tNumOfConditions\n0\tOld urgent\t5\t2\n1\tRest\t0\t0\n");
    // The signature alone empties the table.
    WriteOldRules("[]");
    ASSERT_TRUE(LoadMailRules(*module, rules));
    EXPECT_TRUE(rules.empty());
    EXPECT_FALSE(QFile::exists(OldRulesFile()));
    EXPECT_EQ(Ztsql("SELECT COUNT(*) AS n FROM EMailRules;"), "n\n0\n");
}

TEST_F(MailRulesStore, NothingMovesWithoutASignedInUser)
{
    ASSERT_TRUE(SaveMailRules(*module, SampleMailRules()));
    module->EndUserSession();
    // One default rule serves as a marker: if the refused load cleared or filled the vector, the
    // size below would no longer be 1.
    std::vector<TMailRuleData> rules = {TMailRuleData{}};
    EXPECT_FALSE(LoadMailRules(*module, rules));
    EXPECT_EQ(rules.size(), 1u);
    EXPECT_FALSE(SaveMailRules(*module, {}));
}

}  // namespace
}  // namespace mail
