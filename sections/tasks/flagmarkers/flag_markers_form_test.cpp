// The flag markers editor on a local database: the editing cases as one
// table, each saved and read back by ztsql; icons written in the icon file
// format and decoded by Python's PIL, a damaged one read as none; the
// buttons by rights and selection; the cancel question; the data module's
// action opening the dialog modally; a task editor's flag button after a
// save; and a screenshot.
#include "sections/tasks/flagmarkers/flag_markers_form.h"

#include "app/datamodule/dm.h"
#include "app/datamodule/tool_windows.h"
#include "app/users/permissions.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/python_reference.h"
#include "testing/support/scoped_environment.h"
#include "testing/support/modal_answer.h"
#include "foundation/winutils/icon_library_choice.h"
#include "sections/tasks/editor/task_editor_form.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

class FlagMarkersTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        UseProgramResources(ZentavoArtwork());
        ASSERT_TRUE(dir_.isValid());
        environment_.Set("ZENTAVO_HOME", dir_.path().toStdString());
        ruv::StartDatabaseEngine();
        fresh();
    }
    void TearDown() override
    {
        SetIconLibraryChooser(nullptr);
        closeModule();
        ruv::StopDatabaseEngine();
    }
    // A new database file with its module open, signed in as administrator.
    void fresh()
    {
        closeModule();
        file_ = (dir_.path() + QStringLiteral("/flags%1.zt3").arg(++files_)).toStdString();
        schema::WriteTemplate(file_);
        openModule();
    }
    void openModule()
    {
        module_ = std::make_unique<Tdm>();
        TVelmDB& db = *module_->Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(file_);
        db.SetConnected(true);
        ASSERT_TRUE(module_->OpenTables());
        module_->StartAdministratorSession();
    }
    void closeModule() { module_.reset(); }
    int marker(const QString& Name, int Position, const QByteArray& Icon = {})
    {
        TVelmDBTable& flags = *module_->FlagMarkers;
        flags.Append();
        flags.SetAsWideString("Name", Name);
        flags.SetAsInteger("Position", Position);
        flags.SetAsInteger("ShowOnHomePage", 0);
        flags.SetAsInteger("ImageIndex", Icon.isEmpty() ? -1 : 0);
        if (!Icon.isEmpty()) {
            std::unique_ptr<TStream> stream = flags.CreateBlobStream("customicon", TBlobStreamMode::bmWrite);
            stream->Write(Icon.constData(), Icon.size());
            flags.StoreBlobStream("customicon", stream.get());
        }
        flags.Post();
        return int(flags.GetLastAutoIncValue("id"));
    }
    // "Name:Position" of every row in Position order, as ztsql reads the
    // file with the module closed.
    QStringList storedRows()
    {
        closeModule();
        const ProgramResult result = RunProgram({ZT_ZTSQL, "-c", "SELECT * FROM FlagMarkers ORDER BY Position", file_});
        EXPECT_EQ(result.exitCode, 0);
        QStringList lines = QString::fromUtf8(result.output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QStringList rows;
        if (lines.isEmpty())
            return rows;
        const QStringList header = lines.takeFirst().split(QLatin1Char('\t'));
        const qsizetype name = header.indexOf(QStringLiteral("Name"));
        const qsizetype position = header.indexOf(QStringLiteral("Position"));
        for (const QString& line : lines) {
            const QStringList fields = line.split(QLatin1Char('\t'));
            rows << fields.value(name) + QLatin1Char(':') + fields.value(position);
        }
        openModule();
        return rows;
    }
    std::unique_ptr<TFlagMarkersForm> form()
    {
        auto dialog = std::make_unique<TFlagMarkersForm>();
        dialog->LoadFlags();
        return dialog;
    }

    QTemporaryDir dir_;
    ScopedEnvironment environment_;
    std::string file_;
    int files_ = 0;
    std::unique_ptr<Tdm> module_;
};

QImage solid(QColor Color, int Size = 16)
{
    QImage image(Size, Size, QImage::Format_ARGB32);
    image.fill(Color);
    return image;
}

// Runs one editing step of the table below on the dialog: "add", "delete N",
// "up N", "down N", "rename N TEXT".
void step(TFlagMarkersForm& Form, const QString& Step)
{
    const QStringList words = Step.split(QLatin1Char(' '));
    const int row = words.value(1).toInt();
    if (words[0] == QLatin1String("add")) {
        Form.AddClick();
        QApplication::processEvents();
        // The new name stands open in place; Return keeps it as it is.
        if (QLineEdit* editor = Form.vstFlags->findChild<QLineEdit*>())
            editor->clearFocus();
        Form.vstFlags->setFocus();
        return;
    }
    Form.FocusRow(row);
    if (words[0] == QLatin1String("delete"))
        Form.DeleteClick();
    else if (words[0] == QLatin1String("up"))
        Form.UpClick();
    else if (words[0] == QLatin1String("down"))
        Form.DownClick();
    else if (words[0] == QLatin1String("rename"))
        Form.vstFlags->currentItem()->setText(0, Step.section(QLatin1Char(' '), 2));
}

TEST_F(FlagMarkersTest, EditingCasesAreStoredAsTheListShowsThem)
{
    struct Case {
        const char* what;
        QStringList steps;
        QStringList names;   // the rows the dialog shows before the save
        QStringList stored;  // Name:Position read back
    };
    const QString greek = QString::fromUtf8("Ακολουθία 跟进");
    const Case cases[] = {
        {"two added to three", {"add", "add"},
         {"A", "B", "C", "Flag 4", "Flag 5"}, {"A:0", "B:1", "C:2", "Flag 4:3", "Flag 5:4"}},
        {"delete then add counts the hidden row", {"delete 1", "add"},
         {"A", "C", "Flag 4"}, {"A:0", "C:2", "Flag 4:3"}},
        {"add then delete stores nothing", {"add", "delete 3"}, {"A", "B", "C"}, {"A:0", "B:1", "C:2"}},
        {"the last one moved up", {"up 2"}, {"A", "C", "B"}, {"A:0", "C:1", "B:2"}},
        {"a hidden row keeps its number", {"delete 0", "up 2"}, {"C", "B"}, {"C:1", "B:2"}},
        {"a name outside the code page", {"rename 1 " + greek}, {"A", greek, "C"}, {"A:0", greek + ":1", "C:2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fresh();
        for (const char* name : {"A", "B", "C"})
            marker(QString::fromLatin1(name), int(name[0] - 'A') * 10);
        TScopedDynaMessPresenter presenter([](TteDynaMess&) { return int(mrYesSlot); });
        std::unique_ptr<TFlagMarkersForm> dialog = form();
        for (const QString& s : c.steps)
            step(*dialog, s);
        QStringList shown;
        for (int place = 0; place < dialog->vstFlags->topLevelItemCount(); ++place)
            if (!dialog->vstFlags->topLevelItem(place)->isHidden())
                shown << dialog->vstFlags->topLevelItem(place)->text(0);
        EXPECT_EQ(shown, c.names);
        EXPECT_TRUE(dialog->FModified);
        EXPECT_TRUE(dialog->SaveClick());
        EXPECT_EQ(dialog->result(), int(mrYesSlot));
        dialog.reset();
        EXPECT_EQ(storedRows(), c.stored);
    }
}

TEST_F(FlagMarkersTest, IconsAreWrittenInTheIconFileFormatAndADamagedOneReadsAsNone)
{
    marker(QStringLiteral("Broken"), 0, QByteArray("not an icon at all"));
    marker(QStringLiteral("Green"), 1, IconFileBytes(solid(Qt::green)));
    SetIconLibraryChooser([](QImage& Icon) {
        Icon = solid(QColor(200, 10, 30), 32);
        return true;
    });
    std::unique_ptr<TFlagMarkersForm> dialog = form();
    ASSERT_EQ(dialog->Flags().Count(), 2);
    EXPECT_TRUE(dialog->Flags().At(0).Icon.isNull());
    EXPECT_EQ(dialog->Flags().At(0).ImageIndex, -1);
    EXPECT_FALSE(dialog->Flags().At(1).Icon.isNull());
    EXPECT_EQ(dialog->Flags().At(1).ImageIndex, 0);
    dialog->FocusRow(0);
    ASSERT_TRUE(dialog->btnChangeIcon->isEnabled());
    dialog->ChangeIconClick();
    EXPECT_EQ(dialog->Flags().At(0).ImageIndex, 1);
    EXPECT_FALSE(dialog->vstFlags->topLevelItem(0)->icon(0).isNull());
    ASSERT_TRUE(dialog->SaveClick());
    dialog.reset();

    // The stored icons as files for PIL.
    TVelmDBQuery query(module_->Zentv.get());
    query.GetSQL()->SetText("SELECT * FROM FlagMarkers ORDER BY Position;");
    query.Open();
    QStringList files;
    for (query.First(); !query.GetEof(); query.Next()) {
        std::unique_ptr<TStream> stream = query.CreateBlobStream("customicon", TBlobStreamMode::bmRead);
        QByteArray bytes(qsizetype(stream->Size()), '\0');
        stream->Seek(0, TSeekOrigin::soBeginning);
        bytes.resize(qsizetype(stream->Read(bytes.data(), bytes.size())));
        const QString path = dir_.path() + QStringLiteral("/icon%1.ico").arg(files.size());
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(bytes);
        files << path;
        EXPECT_EQ(query.GetAsInteger("ImageIndex"), files.size() == 1 ? 1 : 0);
    }
    query.Close();
    ASSERT_EQ(files.size(), 2);
    const std::string script =
        "import sys\nfrom PIL import Image\n"
        "for path in sys.argv[1:]:\n"
        "    image = Image.open(path)\n"
        "    rgba = image.convert('RGBA')\n"
        "    print(image.format, rgba.size[0], rgba.getpixel((rgba.size[0] // 2, rgba.size[1] // 2)))\n";
    const std::string scriptPath = (dir_.path() + "/icons.py").toStdString();
    QFile scriptFile(QString::fromStdString(scriptPath));
    ASSERT_TRUE(scriptFile.open(QIODevice::WriteOnly));
    scriptFile.write(script.c_str());
    scriptFile.close();
    const ProgramResult decoded = RunProgram(
        {"/usr/bin/python3", scriptPath, files[0].toStdString(), files[1].toStdString()});
    ASSERT_EQ(decoded.exitCode, 0);
    EXPECT_EQ(decoded.output, "ICO 32 (200, 10, 30, 255)\nICO 16 (0, 255, 0, 255)\n");
}

TEST_F(FlagMarkersTest, ButtonsFollowRightsAndSelection)
{
    marker(QStringLiteral("Follow up"), 0);
    {
        std::unique_ptr<TFlagMarkersForm> dialog = form();
        dialog->show();
        QApplication::processEvents();
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Flag Markers"));
        EXPECT_GE(dialog->width(), 333);
        EXPECT_GE(dialog->height(), 427);
        EXPECT_TRUE(dialog->btnAdd->isEnabled());
        for (QPushButton* button : {dialog->btnRename, dialog->btnDelete, dialog->btnChangeIcon, dialog->btnUp,
                                    dialog->btnDown, dialog->btnSave})
            EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
        dialog->FocusRow(0);
        for (QPushButton* button : {dialog->btnRename, dialog->btnDelete, dialog->btnUp, dialog->btnDown})
            EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
        // No icon library in this program: no icon can be chosen.
        EXPECT_FALSE(dialog->btnChangeIcon->isEnabled());
        EXPECT_FALSE(dialog->btnSave->isEnabled());
        dialog->UpClick();
        EXPECT_FALSE(dialog->btnSave->isEnabled());
        QStringList topics;
        module_->HelpOutlet = [&topics](const QString& Topic) { topics << Topic; };
        dialog->btnHelp->click();
        EXPECT_EQ(topics, QStringList{QStringLiteral("Flag Markers")});
    }
    users::RefusePermission(module_->CurrentUser.Permissions, 58);
    users::RefusePermission(module_->CurrentUser.Permissions, 60);
    {
        std::unique_ptr<TFlagMarkersForm> dialog = form();
        EXPECT_TRUE(dialog->btnAdd->isHidden());
        EXPECT_TRUE(dialog->btnDelete->isHidden());
        EXPECT_FALSE(dialog->btnRename->isHidden());
        EXPECT_FALSE(dialog->btnSave->isHidden());
    }
    users::RefusePermission(module_->CurrentUser.Permissions, 59);
    std::unique_ptr<TFlagMarkersForm> dialog = form();
    EXPECT_TRUE(dialog->btnSave->isHidden());
    EXPECT_TRUE(dialog->btnRename->isHidden());
}

TEST_F(FlagMarkersTest, CancelAfterARenameAsksAndAbortKeepsTheRename)
{
    marker(QStringLiteral("Waiting"), 0);
    std::unique_ptr<TFlagMarkersForm> dialog = form();
    dialog->show();
    QApplication::processEvents();
    QStringList asked;
    int answer = mrCancelSlot;
    TScopedDynaMessPresenter presenter([&](TteDynaMess& Dialog) {
        asked << Dialog.MessageLabel->text() + QLatin1Char('|') + Dialog.Button2->text() + QLatin1Char('|') +
                     Dialog.MMButton1->text() + QLatin1Char('|') + Dialog.Button3->text();
        return answer;
    });
    // Nothing changed: closes at once.
    dialog->reject();
    EXPECT_TRUE(asked.isEmpty());
    dialog->show();
    dialog->FocusRow(0);
    dialog->vstFlags->currentItem()->setText(0, QStringLiteral("Waiting on Bob"));
    EXPECT_TRUE(dialog->FModified);
    EXPECT_TRUE(dialog->btnSave->isEnabled());
    dialog->btnCancel->click();
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], QStringLiteral("The Flags have been changed. Are you sure you want to cancel any changes?|"
                                       "&Cancel Changes|Do &Not Cancel|&Abort"));
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->Flags().At(0).Name, QStringLiteral("Waiting on Bob"));
    answer = mrNoSlot;
    dialog->close();
    EXPECT_TRUE(dialog->isVisible());
    answer = mrYesSlot;
    dialog->close();
    EXPECT_FALSE(dialog->isVisible());
    EXPECT_EQ(dialog->result(), int(QDialog::Rejected));
    EXPECT_EQ(storedRows(), QStringList{QStringLiteral("Waiting:0")});
}

TEST_F(FlagMarkersTest, TheFlagMarkersActionRunsTheDialogModallyWhileTheTableIsOpen)
{
    marker(QStringLiteral("Follow up"), 0);
    RegisterFlagMarkersEditor();
    module_->UpdateActions();
    QAction* action = module_->Action(QStringLiteral("actLaunchFlagMarkers"));
    ASSERT_NE(action, nullptr);
    EXPECT_TRUE(action->isEnabled());
    bool modal = false;
    QStringList names;
    QPointer<QWidget> shown;
    const ModalAnswer answer = AnswerModal<TFlagMarkersForm>([&](TFlagMarkersForm* dialog) {
        shown = dialog;
        modal = dialog->isModal() && dialog->isVisible();
        for (const TFlagMarkerRow& row : dialog->Flags().Rows())
            names << row.Name;
        dialog->reject();
    });
    action->trigger();
    EXPECT_TRUE(modal);
    EXPECT_EQ(names, QStringList{QStringLiteral("Follow up")});
    // Freed after it closed.
    EXPECT_TRUE(shown.isNull());
    RegisterToolWindow(QStringLiteral("TFlagMarkersForm"), nullptr);
}

TEST_F(FlagMarkersTest, AfterASaveTheTaskEditorsFlagButtonShowsTheNewNameAndIcon)
{
    const int id = marker(QStringLiteral("Follow up"), 0);
    TVelmDBTable& tasks = *module_->TaskEvents;
    tasks.Append();
    tasks.SetAsWideString("Subject", QStringLiteral("Call Bob"));
    tasks.SetAsInteger("flag1", id);
    tasks.SetAsInteger("EventKind", 1);
    tasks.Post();
    const int taskId = int(tasks.GetLastAutoIncValue("id"));
    module_->FillFlagCache();
    auto* editor = new TTaskEditorForm;
    QPointer<TTaskEditorForm> guard(editor);
    editor->FTaskId = taskId;
    ASSERT_TRUE(editor->LoadTask());
    EXPECT_EQ(editor->cbFlagMarker->text(), QStringLiteral("Follow up"));
    EXPECT_TRUE(editor->cbFlagMarker->icon().isNull() ||
                module_->GetFlagImageIndex(id) <= 0);

    SetIconLibraryChooser([](QImage& Icon) {
        Icon = solid(Qt::blue);
        return true;
    });
    std::unique_ptr<TFlagMarkersForm> dialog = form();
    dialog->FocusRow(0);
    dialog->vstFlags->currentItem()->setText(0, QStringLiteral("Follow up today"));
    dialog->ChangeIconClick();
    ASSERT_TRUE(dialog->SaveClick());
    QString name;
    module_->GetFlagName(id, false, name);
    EXPECT_EQ(name, QStringLiteral("Follow up today"));
    const int image = module_->GetFlagImageIndex(id);
    ASSERT_GT(image, 0);
    EXPECT_EQ(module_->ImageListFlagMarkers->Count(), image + 1);
    editor->ChooseFlag(id);
    EXPECT_EQ(editor->cbFlagMarker->text(), QStringLiteral("Follow up today"));
    const QImage shown = editor->cbFlagMarker->icon().pixmap(16, 16).toImage();
    ASSERT_FALSE(shown.isNull());
    EXPECT_EQ(QColor(shown.pixel(8, 8)), QColor(Qt::blue));
    editor->FModified = false;
    delete guard.data();
}

TEST_F(FlagMarkersTest, Screenshot)
{
    marker(QStringLiteral("Follow up"), 0, IconFileBytes(solid(QColor(230, 120, 0))));
    marker(QStringLiteral("Waiting"), 1, IconFileBytes(solid(QColor(30, 90, 200))));
    marker(QString::fromUtf8("Ακολουθία"), 2);
    marker(QStringLiteral("Someday"), 3);
    std::unique_ptr<TFlagMarkersForm> dialog = form();
    dialog->show();
    dialog->FocusRow(1);
    QApplication::processEvents();
    QStringList shown;
    for (int place = 0; place < dialog->vstFlags->topLevelItemCount(); ++place)
        shown << dialog->vstFlags->topLevelItem(place)->text(0);
    EXPECT_EQ(shown, (QStringList{"Follow up", "Waiting", QString::fromUtf8("Ακολουθία"), "Someday"}));
    QDir().mkpath(QStringLiteral("screenshots"));
    const QImage shot = dialog->grab().toImage();
    EXPECT_GE(shot.width(), 333);
    EXPECT_TRUE(shot.save(QStringLiteral("screenshots/flag-markers.png")));
}

}  // namespace
