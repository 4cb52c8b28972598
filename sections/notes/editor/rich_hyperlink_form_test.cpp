// The item hyperlink dialog: classification as a table of targets, the
// dialer round trip, the type clicks with their choosers, the history in
// the settings file (read back by Python's configparser), the shorter
// dialog without customisation, "&Go" opening the target first, and a
// screenshot.
#include "sections/notes/editor/rich_hyperlink_form.h"

#include "app/datamodule/dm.h"
#include "engine/components/session.h"
#include "foundation/controls/program_resources.h"
#include "foundation/dialogs/file_dialog.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "foundation/folders/folders.h"
#include "sections/notes/editor/rich_hyperlink_rules.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>

namespace {

TEST(HyperlinkRules, TargetsAreClassifiedInTheirOrder)
{
    const struct {
        const char* target;
        int type;
        const char* shown;
    } cases[] = {
        {"", htNone, ""},
        {"WWW.example.org", htWebURL, "WWW.example.org"},
        {"ftp.example.org", htWebURL, "ftp.example.org"},
        {"https://example.org/a", htWebURL, "https://example.org/a"},
        {"C:\\Documents\\plan.txt", htLocalFile, "C:\\Documents\\plan.txt"},
        {"file:///home/ann/plan.txt", htLocalFile, "file:///home/ann/plan.txt"},
        {"ann@example.org", htMailAddress, "ann@example.org"},
        {"mailto:ann@example.org", htMailAddress, "mailto:ann@example.org"},
        {"contact://12", htAdvanced, "contact://12"},
        {"DIALER://+1 555 0100", htDialerNumber, "+1 555 0100"},
        {"plennick://id.42", htDatabaseItem, "plennick://id.42"},
        {"news:comp.lang", htAdvanced, "news:comp.lang"},
        {"gopher://old.example", htAdvanced, "gopher://old.example"},
        {"just words", htAdvanced, "just words"},
    };
    for (const auto& c : cases) {
        // A fresh string for each row, since the call takes a reference it may change.
        QString target = QString::fromLatin1(c.target);
        EXPECT_EQ(ClassifyHyperlinkTarget(target), c.type) << c.target;
        EXPECT_EQ(target, QString::fromLatin1(c.shown)) << c.target;
    }
}

TEST(HyperlinkRules, OkGivesTheDialerPrefixBackAndDropsStrayOnes)
{
    EXPECT_EQ(FinalHyperlinkTarget("+1 555 0100", htDialerNumber), "dialer://+1 555 0100");
    // The old prefix is removed whatever its case before the lower-case one goes in front, so a
    // target that already carries it never ends up with two.
    EXPECT_EQ(FinalHyperlinkTarget("Dialer://+1 555", htDialerNumber), "dialer://+1 555");
    // An empty number stays empty instead of turning into a bare prefix.
    EXPECT_EQ(FinalHyperlinkTarget("", htDialerNumber), "");
    // Removal is tied neither to the start of the target nor to the dialer type.
    EXPECT_EQ(FinalHyperlinkTarget("http://x.example/dialer://y", htWebURL), "http://x.example/y");
}

TEST(HyperlinkRules, LocalFileUrlHasThreeSlashesAndIsALocalFile)
{
    QString target = LocalFileHyperlinkTarget(QStringLiteral("/home/ann/My Plans/plan.txt"));
    EXPECT_TRUE(target.startsWith("file:///home/ann/")) << target.toStdString();
    EXPECT_FALSE(target.startsWith("file:////"));
    EXPECT_EQ(ClassifyHyperlinkTarget(target), htLocalFile);
}

TEST(HyperlinkRules, ControlsFollowTypeAndTarget)
{
    const THyperlinkControls none = HyperlinkControls(htNone, QString(), true, true);
    EXPECT_FALSE(none.TargetEnabled);
    // The clipboard has text here, but pasting also needs a chosen type.
    EXPECT_FALSE(none.PasteEnabled);
    EXPECT_EQ(none.GroupCaption, " H&yperlink Target ");
    const THyperlinkControls advanced = HyperlinkControls(htAdvanced, "x", true, false);
    EXPECT_TRUE(advanced.ChooseFileEnabled);
    EXPECT_FALSE(advanced.ChooseItemEnabled);  // items not allowed
    EXPECT_TRUE(advanced.GoEnabled);
    EXPECT_EQ(advanced.GroupCaption, " H&yperlink Target - Advanced ");
    const THyperlinkControls mail = HyperlinkControls(htMailAddress, "", false, true);
    EXPECT_TRUE(mail.Instruction.endsWith(kExampleMailAddress));
    // Clear follows the text alone: a type is chosen, yet there is nothing to clear.
    EXPECT_FALSE(mail.ClearEnabled);
}

// Gives each test a temporary folder, a running database engine and a data module of its own, and
// takes the place of the desktop and the user: links the module would open are collected in
// opened, and file dialogs are answered from files.
class HyperlinkForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The environment comes first, so that whatever reads these variables later in the set-up
        // or in the test finds the temporary folder.
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
        environment.Set("XDG_CONFIG_HOME", (dir.path() + "/config").toStdString());
        UseProgramResources(ZentavoArtwork());
        ruv::StartDatabaseEngine();
        module = std::make_unique<Tdm>();
        module->LaunchLinkOutlet = [this](const QString& Link) { opened << Link; };
        // The setter hands back the presenter that was in place, which TearDown needs to restore
        // it.
        previousFiles = SetFileDialogPresenter([this](TFileDialog& Dialog) {
            // No name left stands for a cancelled dialog; otherwise each dialog uses up one name,
            // in the order the test added them.
            if (files.isEmpty())
                return false;
            Dialog.FileName = files.takeFirst();
            return true;
        });
    }
    // Both presenters are set through free functions and would outlast the test, the file one with
    // a pointer to a fixture that is gone. The module is released before the engine stops, the
    // reverse of SetUp.
    void TearDown() override
    {
        SetRichHyperlinkPresenter({});
        SetFileDialogPresenter(previousFiles);
        module.reset();
        ruv::StopDatabaseEngine();
    }
    static QString iniValue(const QString& Key)
    {
        // With optionxform set to str the keys keep their case, so "target0" would not pass for
        // "Target0"; strict=False lets a repeated section or key through, and the raw parser
        // leaves percent signs alone.
        const QString script = QStringLiteral(
            "import configparser,sys\n"
            "p=configparser.RawConfigParser(strict=False)\n"
            "p.optionxform=str\n"
            "p.read(sys.argv[1],encoding='utf-8')\n"
            "print(p.get('HyperlinkForm',sys.argv[2],fallback='<none>'))\n");
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, MainSettingsFile(), Key});
        python.waitForFinished(30000);
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    }

    // Declared first and therefore destroyed last, so the folder still exists while the other
    // members are taken down.
    QTemporaryDir dir;
    ScopedEnvironment environment;
    std::unique_ptr<Tdm> module;
    TFileDialogPresenter previousFiles;
    QStringList files, opened;
};

// The presenter stands in for running the dialog: it receives the prepared form, acts as the user
// would, and the result it returns decides whether AskRichHyperlink gives back a choice.
TEST_F(HyperlinkForm, DialerTargetShowsTheNumberAndOkGivesThePrefixBack)
{
    SetRichHyperlinkPresenter([](TRichHyperlinkForm& Form) {
        EXPECT_EQ(Form.HyperlinkType(), htDialerNumber);
        EXPECT_EQ(Form.txtTarget->currentText(), "+1 555 0100");
        EXPECT_TRUE(Form.rgType->button(htDialerNumber)->isChecked());
        EXPECT_EQ(Form.gbTarget->title(), " H&yperlink Target - Dialer Number ");
        Form.ClickOk();
        return Form.result();
    });
    const std::optional<HyperlinkChoice> chosen =
        AskRichHyperlink(nullptr, HyperlinkChoice{QStringLiteral("DIALER://+1 555 0100"), {}}, true);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->target, "dialer://+1 555 0100");
    // OK only makes the link; opening it is left to Go.
    EXPECT_TRUE(opened.isEmpty());
}

// The chooser runs inside ClickType, so a single call covers both the click on the type and the
// answer to the file dialog. Cancelling must undo the click completely: no type, no checked button
// and no editable target.
TEST_F(HyperlinkForm, CancelledFileChoiceLeavesNoTypeAndChosenFileGivesAFileUrl)
{
    TRichHyperlinkForm form;
    form.Prepare({});
    EXPECT_EQ(form.HyperlinkType(), htNone);
    EXPECT_FALSE(form.txtTarget->isEnabled());
    form.ClickType(htLocalFile);  // the file dialog is cancelled
    EXPECT_EQ(form.HyperlinkType(), htNone);
    EXPECT_FALSE(form.txtTarget->isEnabled());
    EXPECT_FALSE(form.rgType->button(htLocalFile)->isChecked());

    const QString file = dir.path() + "/plan.txt";
    files << file;
    form.ClickType(htLocalFile);
    EXPECT_EQ(form.HyperlinkType(), htLocalFile);
    EXPECT_EQ(form.txtTarget->currentText(), "file://" + file);
    EXPECT_TRUE(form.txtTarget->isEnabled());
    EXPECT_TRUE(form.btnChooseFile->isEnabled());
}

// Each target gets a form of its own, so the list has to travel through the settings file from one
// to the next. After two rounds it is b, a; the third target is already in the list, which leaves
// it alone, so b stays first although a was used last.
TEST_F(HyperlinkForm, HistoryKeepsItsOrderWithoutDuplicates)
{
    for (const char* target : {"https://a.example", "https://b.example", "https://a.example"}) {
        TRichHyperlinkForm form;
        form.Prepare({});
        form.ClickType(htWebURL);
        form.txtTarget->setEditText(QString::fromLatin1(target));
        form.ClickOk();
    }
    EXPECT_EQ(iniValue("Target.Count"), "2");
    EXPECT_EQ(iniValue("Target0"), "https://b.example");
    EXPECT_EQ(iniValue("Target1"), "https://a.example");
    TRichHyperlinkForm again;
    // Prepare is not called here: the history and the entries of the box must be there after
    // construction alone.
    EXPECT_EQ(again.History, (QStringList{"https://b.example", "https://a.example"}));
    EXPECT_EQ(again.txtTarget->count(), 2);
}

TEST_F(HyperlinkForm, WithoutCustomisationTheDialogIsShorterByTheGroup)
{
    TRichHyperlinkForm full;
    full.Prepare({});
    full.adjustSize();
    const int fullHeight = full.height();
    const int groupHeight = full.gbCustomization->sizeHint().height();
    TRichHyperlinkForm shorter;
    // Set before Prepare, which is the call that acts on it.
    shorter.ShowCustomisation = false;
    shorter.Prepare({});
    EXPECT_TRUE(shorter.gbCustomization->isHidden());
    // The test never resizes the second form, so its height is what Prepare leaves. The 12 pixels
    // of play allow for layout spacing that disappears together with a hidden group.
    EXPECT_NEAR(fullHeight - shorter.height(), groupHeight, 12);
    // With a group of hardly any height the check above would pass without proving anything.
    EXPECT_GT(groupHeight, 40);
}

TEST_F(HyperlinkForm, GoOpensTheTargetAndThenMakesTheLink)
{
    SetRichHyperlinkPresenter([](TRichHyperlinkForm& Form) {
        // Differs from the target passed in, which shows that Go takes the edited text for both
        // the opening and the link.
        Form.txtTarget->setEditText(QStringLiteral("https://example.org/go"));
        Form.ClickGo();
        return Form.result();
    });
    LinkColors colours;
    colours.text = RGBColor(10, 20, 30);
    const std::optional<HyperlinkChoice> chosen =
        AskRichHyperlink(nullptr, HyperlinkChoice{QStringLiteral("www.example.org"), colours}, true);
    ASSERT_TRUE(chosen);
    EXPECT_EQ(opened, QStringList{"https://example.org/go"});
    EXPECT_EQ(chosen->target, "https://example.org/go");
    // The colours were not touched in the dialog and must come back as they went in.
    EXPECT_EQ(chosen->colors.text, RGBColor(10, 20, 30));
    SetRichHyperlinkPresenter([](TRichHyperlinkForm&) { return int(QDialog::Rejected); });
    // A rejected dialog gives no choice at all, not one with an empty target.
    EXPECT_FALSE(AskRichHyperlink(nullptr, {}, true));
}

TEST_F(HyperlinkForm, Screenshot)
{
    TRichHyperlinkForm form;
    form.Prepare(HyperlinkChoice{QStringLiteral("https://www.example.org/garden"), {}});
    form.show();
    const QImage shot = form.grab().toImage();
    const QString folder = QStringLiteral(ZT_BINARY_DIR "/screenshots");
    QDir().mkpath(folder);
    // Fatal on failure, so a picture that cannot be written does not go unnoticed.
    ASSERT_TRUE(shot.save(folder + "/hyperlink-dialog.png"));
    EXPECT_EQ(form.windowTitle(), "Zentavo - Item Hyperlink");
    EXPECT_EQ(form.lblInstruction->text(),
              "Enter or paste the complete URL below, including any protocol (http://, ftp:// etc).");
    EXPECT_TRUE(form.rgType->button(htWebURL)->isChecked());
    EXPECT_GT(shot.height(), 200);
}

}  // namespace
