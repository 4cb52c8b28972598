// "Folder Item Properties" on a local database: what the dialog shows of a
// row, what "&Save" writes to the rows in its scope (read back with ztsql
// after the database is closed), the type defaults it keeps (through the
// settings file, read with Python's configparser), what Cancel and Help
// leave, the rights of both dialogs of this slice as one table, and the two
// tabs as screenshots.
#include "app/datamodule/dm.h"
#include "app/datamodule/dm_navigator_test_support.h"
#include "app/folders/folder_types.h"
#include "app/folders/nav_node_data.h"

#include "app/dialogs/edit_category_list.h"
#include "app/dialogs/generic_categories_form.h"
#include "app/navigator/folder_properties_form.h"
#include "data/front/velm_db_query.h"
#include "foundation/controls/palette.h"
#include "testing/support/python_reference.h"
#include "foundation/winutils/icon_library_choice.h"
#include "foundation/folders/folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>

#include <functional>

namespace {

// The navigator windows' codes. The rights table below uses the same numbers, 4 and 9, as the
// rights its notes and mail cases sign in with.
constexpr int kNotesCode = 4, kMailCode = 9;

// Drives the real dialog through the module's runner, with lambdas as the user. Nodes are checked
// while the module is open, and most tests then close it and read the file.
class TdmFolderProperties : public TdmNavigator {
protected:
    // Both hooks are set through free functions, so they are cleared here and cannot answer for a
    // later test.
    void TearDown() override
    {
        SetIconLibraryChooser({});
        SetCategoryEditorRunner({});
        TdmNavigator::TearDown();
    }
    // Roots the window's tree again at TopType on each call. Rows should be added before it, as
    // the tests do, so that the tree finds them.
    TNavigatorTree& Tree(int Code, int TopType)
    {
        TNavigatorTree& tree = *Window(Code).NavigatorTree();
        tree.SetImageLists(module->ImageListFolders, module->ImageListFlagMarkers);
        module->InitFolderTreeRoot(&tree, TopType);
        return tree;
    }
    // Shows the dialog for the node of Id, with Steps in place of the user;
    // Accept answers "&Save", else Cancel.
    void Run(TNavigatorTree& Tree, int Id, std::function<void(TFolderPropertiesForm&)> Steps, bool Accept = true)
    {
        // ShowFolderProperties returns silently when the node or its row is missing. Without this
        // flag the expectations inside Steps would then be skipped and the test would still pass.
        bool shown = false;
        module->RunFolderPropertiesDialog = [&](QDialog& Dialog) {
            shown = true;
            auto& form = static_cast<TFolderPropertiesForm&>(Dialog);
            Steps(form);
            return Accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
        };
        module->ShowFolderProperties(&Tree, module->FindNodeById(&Tree, Id));
        EXPECT_TRUE(shown);
    }
    // Adds the flag through the module's own table and fills the cache again, since the dialog
    // takes flag names and pictures from the module.
    int Flag(const QString& Name)
    {
        TVelmDBTable& flags = *module->FlagMarkers;
        flags.Append();
        flags.SetAsWideString("Name", Name);
        flags.Post();
        const int id = int(flags.GetLastAutoIncValue("id"));
        module->FillFlagCache();
        return id;
    }
    // A red square of 24 by 24 with a transparent margin of 4, so the centre pixel at (16, 16) is
    // red and can be checked after the icon has been stored and read back.
    static QImage RedIcon()
    {
        QImage icon(32, 32, QImage::Format_ARGB32);
        icon.fill(Qt::transparent);
        QPainter painter(&icon);
        painter.fillRect(QRect(4, 4, 24, 24), Qt::red);
        return icon;
    }
};

// One item of each kind: the inbox's name is locked while its style and flag can change, and the
// note takes all fields.
TEST_F(TdmFolderProperties, AMailInboxIsRestyledAndFlaggedButKeepsItsNameAndANoteIsRenamed)
{
    const int mailTop = Top(1300);
    const int inbox = Add(mailTop, 1310, QStringLiteral("Inbox"));
    const int notesTop = Top(200);
    const int note = Add(notesTop, 202, QStringLiteral("Draft"));
    const int urgent = Flag(QStringLiteral("Urgent"));

    TNavigatorTree& mail = Tree(kMailCode, 1300);
    Run(mail, inbox, [&](TFolderPropertiesForm& Form) {
        EXPECT_FALSE(Form.TeEdit1->isEnabled());
        EXPECT_EQ(Form.TeEdit4->text(), "Mail Inbox Folder");
        EXPECT_EQ(Form.TBXSubmenuItem31->text(), "Not Flagged");
        // Text set from code gets past the disabled field, so the stored name below shows that the
        // save skips it.
        Form.TeEdit1->setText(QStringLiteral("Renamed"));
        Form.FlagMarkerClick(urgent);
        Form.cbDivider->setChecked(true);
        Form.cbDividerBottom->setChecked(true);
        // Both lines on a solid background make the divider code 30; the note further down has
        // both lines and no background, which makes 3.
        Form.rbSolid->setChecked(true);
    });
    TNavigatorTree& notes = Tree(kNotesCode, 200);
    Run(notes, note, [&](TFolderPropertiesForm& Form) {
        EXPECT_TRUE(Form.TeEdit1->isEnabled());
        EXPECT_EQ(Form.TeEdit4->text(), "Note Document");
        Form.TeEdit1->setText(QStringLiteral("Заметка"));
        Form.TeEdit2->setText(QStringLiteral("Ann"));
        Form.TeMemo1->setPlainText(QStringLiteral("first\nsecond"));
        Form.cbDivider->setChecked(true);
        Form.cbDividerBottom->setChecked(true);  // both lines, transparent
    });
    // The nodes have to carry the new name and flag at once, without the tree being read again.
    EXPECT_EQ(module->FindLoadedNodeById(&notes, note)->Data()->Name, "Заметка");
    EXPECT_EQ(module->FindLoadedNodeById(&mail, inbox)->Data()->Flag1, urgent);
    Close();
    EXPECT_EQ(Ztsql("SELECT Name, flag1, flag2 FROM Folders WHERE id = " + std::to_string(inbox)),
              "Name\tflag1\tflag2\nInbox\t" + std::to_string(urgent) + "\t30\n");
    // A note without a flag is saved with flag1 as 0, where a row the dialog has not saved has no
    // value there.
    EXPECT_EQ(Ztsql("SELECT Name, Author, flag1, flag2 FROM Folders WHERE id = " + std::to_string(note)),
              "Name\tAuthor\tflag1\tflag2\nЗаметка\tAnn\t0\t3\n");
}

TEST_F(TdmFolderProperties, AllSubItemsReachNotesInFoldersNeverExpanded)
{
    const int top = Top(200);
    const int folder = Add(top, 201, QStringLiteral("Projects"));
    const int first = Add(folder, 202, QStringLiteral("Plan"));
    const int inner = Add(folder, 201, QStringLiteral("Old"));
    const int deep = Add(inner, 202, QStringLiteral("Notes 2019"));
    const int outside = Add(top, 202, QStringLiteral("Elsewhere"));
    // Starts the deepest note as if it had a custom icon, so the default icon choice has to bring
    // it back to a type picture.
    SetColumn(deep, "ImageIndex", 61);
    const int later = Flag(QStringLiteral("Later"));
    TNavigatorTree& tree = Tree(kNotesCode, 200);
    // Proves the premise: the note is not in the tree yet, so it can be reached only if the save
    // loads it.
    ASSERT_FALSE(module->FindLoadedNodeById(&tree, deep));

    // Default icon: every row below takes the folder type's picture.
    Run(tree, folder, [&](TFolderPropertiesForm& Form) {
        EXPECT_TRUE(Form.rbAllSubTypes->isEnabled());
        // The scope caption is built from the type's singular name, so the expected text is put
        // together in the same way.
        const QString singular = FolderTypeCaption(201, false);
        EXPECT_EQ(Form.rbAllSubTypes->text(), "This " + singular + " and all sub-items under this " + singular);
        Form.rbAllSubTypes->setChecked(true);
        Form.TeRadioButton3->setChecked(true);
        Form.FlagMarkerClick(later);
    });
    const int folderImage = module->GetFolderTypeImageIndex(201);
    // The lookup finds loaded nodes, so it also shows that the save has loaded the folders on the
    // way to the deepest note. All four share the picture of type 201, the two notes included.
    for (int id : {folder, first, inner, deep}) {
        TNavNode* node = module->FindLoadedNodeById(&tree, id);
        ASSERT_NE(node, nullptr) << id;
        EXPECT_EQ(node->Data()->ImageIndex, folderImage) << id;
        EXPECT_EQ(node->Data()->Flag1, later) << id;
    }

    // Custom icon: each row holds a copy.
    SetIconLibraryChooser([](QImage& Icon) {
        Icon = RedIcon();
        return true;
    });
    Run(tree, folder, [&](TFolderPropertiesForm& Form) {
        // Each run builds a new form, so the scope has to be chosen again.
        Form.rbAllSubTypes->setChecked(true);
        Form.TeButton3Click();
        // Picking an icon also switches the choice from the default to the custom icon.
        EXPECT_TRUE(Form.TeRadioButton4->isChecked());
    });
    TNavNode* deepNode = module->FindLoadedNodeById(&tree, deep);
    // The node's index is the one FindCustomFolderIcon gives for its id, while the row holds the
    // plain mark 61, as the query after Close shows.
    EXPECT_GT(deepNode->Data()->ImageIndex, 60);
    EXPECT_EQ(module->FindCustomFolderIcon(deep), deepNode->Data()->ImageIndex);
    // Each row holds the icon itself.
    for (int id : {folder, first, inner, deep}) {
        // The table is the module's shared one, so the row is located before its blob is opened.
        // Reading each row on its own shows that sub-items hold the picture and not just a
        // reference to the folder's.
        TVelmDBTable& folders = *module->Folders;
        ASSERT_TRUE(folders.Locate("id", TVariant::FromInteger(id)));
        std::unique_ptr<TStream> stream = folders.CreateBlobStream("customfoldericon", TBlobStreamMode::bmRead);
        ASSERT_TRUE(stream);
        const std::vector<uint8_t> bytes = stream->ReadAll();
        QImage stored;
        ASSERT_TRUE(stored.loadFromData(bytes.data(), int(bytes.size()), "ICO")) << id;
        EXPECT_EQ(stored.size(), QSize(32, 32));
        EXPECT_EQ(stored.pixelColor(16, 16), QColor(Qt::red)) << id;
    }
    Close();
    const std::string flag = std::to_string(later);
    // The note outside the folder keeps the picture of its own type, 202, which it got when it was
    // added.
    const std::string defaultImage = std::to_string(module->GetFolderTypeImageIndex(202));
    EXPECT_EQ(Ztsql("SELECT id, ImageIndex, flag1 FROM Folders WHERE id IN (" + std::to_string(folder) + "," +
                    std::to_string(first) + "," + std::to_string(inner) + "," + std::to_string(deep) + "," +
                    std::to_string(outside) + ") ORDER BY id"),
              "id\tImageIndex\tflag1\n" + std::to_string(folder) + "\t61\t" + flag + "\n" + std::to_string(first) +
                  "\t61\t" + flag + "\n" + std::to_string(inner) + "\t61\t" + flag + "\n" + std::to_string(deep) +
                  "\t61\t" + flag + "\n" + std::to_string(outside) + "\t" + defaultImage + "\t\n");  // untouched: no flag at all
}

// The note lies between two folders of type 201 in the order of creation, so a scope test that
// ignored the type would change it too.
TEST_F(TdmFolderProperties, SameTypeScopeLeavesOtherTypesAndABaseFontIsStoredEmpty)
{
    const int top = Top(200);
    const int folder = Add(top, 201, QStringLiteral("Projects"));
    const int note = Add(folder, 202, QStringLiteral("Plan"));
    const int sub = Add(folder, 201, QStringLiteral("Sub"));
    TNavigatorTree& tree = Tree(kNotesCode, 200);
    Run(tree, folder, [&](TFolderPropertiesForm& Form) {
        EXPECT_EQ(Form.lstFonts->currentText(), ThemePalette.UIFontName);  // an empty face shows the base font
        // The row holds size 0, which the dialog shows as 8.
        EXPECT_EQ(Form.spFontSize->value(), 8);
        Form.rbAllSubSameTypes->setChecked(true);
        // TeCheckBox5 turns the custom font on and TeCheckBox1 makes it bold, as the two True
        // columns below show.
        Form.TeCheckBox5->setChecked(true);
        Form.TeCheckBox1->setChecked(true);
        Form.spFontSize->setValue(12);
    });
    // The node holds the real face name although its row is stored with an empty one.
    EXPECT_EQ(module->FindLoadedNodeById(&tree, sub)->Data()->FontName, ThemePalette.UIFontName);
    Close();
    // Both folders have the new size 12 and an empty face. The note still has size 0, so the 8
    // shown by the dialog is not written back to rows out of scope.
    EXPECT_EQ(Ztsql("SELECT id, fldrusecustomfont, fldrfontname, fldrfontsize, fldrfontbold FROM Folders WHERE id IN (" +
                    std::to_string(folder) + "," + std::to_string(note) + "," + std::to_string(sub) +
                    ") ORDER BY id"),
              "id\tfldrusecustomfont\tfldrfontname\tfldrfontsize\tfldrfontbold\n" + std::to_string(folder) +
                  "\tTrue\t\t12\tTrue\n" + std::to_string(note) + "\tFalse\t\t0\tFalse\n" + std::to_string(sub) +
                  "\tTrue\t\t12\tTrue\n");
}

// Changes a text and the background before Help and Cancel, so a write by either would show in the
// row.
TEST_F(TdmFolderProperties, CancelAndHelpWriteNothing)
{
    const int top = Top(200);
    const int note = Add(top, 202, QStringLiteral("Plan"));
    TNavigatorTree& tree = Tree(kNotesCode, 200);
    QStringList help;
    // Collects the topics, which reach this outlet through the dialog's host.
    module->HelpOutlet = [&help](const QString& Topic) { help << Topic; };
    Run(
        tree, note,
        [](TFolderPropertiesForm& Form) {
            Form.TeEdit1->setText(QStringLiteral("Changed"));
            Form.rbSolid->setChecked(true);
            Form.btnHelp->click();
            // Help must not close the dialog: the result is still 0, the value before any answer.
            EXPECT_EQ(Form.result(), 0);
        },
        false);
    EXPECT_EQ(help, QStringList({"Customizing Visual Appearence of Folders"}));
    Close();
    // Saved, the solid background without lines would have made flag2 40; it is still 0.
    EXPECT_EQ(Ztsql("SELECT Name, flag2 FROM Folders WHERE id = " + std::to_string(note)), "Name\tflag2\nPlan\t0\n");
}

// Follows a kept style along its whole way: from the dialog to the type's slot, from there to the
// next new folder, and into the settings file.
TEST_F(TdmFolderProperties, KeptDefaultsStyleTheNextNewFolderAndReachTheSettingsFile)
{
    const int top = Top(200);
    const int folder = Add(top, 201, QStringLiteral("Projects"));
    TNavigatorTree& tree = Tree(kNotesCode, 200);
    // Stands in for the colour dialog. 0x00A5FF is 42495 in decimal, the form in which the
    // settings file holds it.
    module->RunColorDialog = [](int32_t& Color) {
        Color = 0x00A5FF;
        return true;
    };
    Run(tree, folder, [&](TFolderPropertiesForm& Form) {
        Form.TeCheckBox5->setChecked(true);
        Form.TeCheckBox2->setChecked(true);
        // The horizontal background without any line makes the divider code 42.
        Form.rbHorz->setChecked(true);
        // The colour picker asks the dialog's host, which calls the module's ExecuteColorDialog.
        Form.cpBackgroundColor->ChooseColor();
        Form.cbMakeAsDefault->setChecked(true);
    });
    const int slot = module->GetFolderStyleSlot(201);
    EXPECT_EQ(module->GetTypeStyle(201).DividerStyle, 42);
    // Added after the save, so its italic face, divider and background come from the kept defaults
    // and not from the dialog.
    const int made = Add(top, 201, QStringLiteral("Next"));
    TNavNodeData data;
    ASSERT_TRUE(module->LoadFolderNodeData(made, data));
    EXPECT_TRUE(data.Italic);
    EXPECT_EQ(data.DividerType, 42);
    EXPECT_EQ(data.BackColor, 0x00A5FF);

    module->SaveSettings();
    // configparser lowers key names by default, so optionxform is replaced to find the keys in
    // their written case; interpolation is off so that a percent sign in a value is read as it
    // stands. The slot number is part of each key.
    const ProgramResult read = RunProgram({"/usr/bin/python3", "-c", R"(
import configparser, sys
parser = configparser.RawConfigParser(interpolation=None)
parser.optionxform = str
parser.read(sys.argv[1], encoding="utf-8")
app = parser["App"]
slot = sys.argv[2]
print(app["DefTreeStyle." + slot + ".fldrDividerType"], app["DefTreeStyle." + slot + ".fldrBackgroundColor"],
      app["DefTreeStyle." + slot + ".fldrfontitalic"])
)",
                                           MainSettingsFile().toStdString(), std::to_string(slot)});
    EXPECT_EQ(read.exitCode, 0);
    // The italic flag is written as 1.
    EXPECT_EQ(read.output, "42 42495 1\n");
}

// Each case signs in with exactly the rights listed, so a right from one case cannot help the
// next.
TEST_F(TdmFolderProperties, RightsOfBothDialogsAsOneTable)
{
    const int notesTop = Top(200);
    const int note = Add(notesTop, 202, QStringLiteral("Plan"));
    const int mailTop = Top(1300);
    const int inbox = Add(mailTop, 1310, QStringLiteral("Inbox"));
    // A folder dialog case: the type's section, its node, the rights, and
    // whether the dialog may change anything. A list case: its table and
    // the buttons shown (add, edit, delete).
    const struct {
        // A case with a table is a list case; one without is a folder dialog case and uses
        // section, top, id and editable. The defaults let each kind leave the other's fields
        // alone.
        const char* what;
        std::vector<int> rights;
        int section = -1;
        int top = 0;
        int id = 0;
        bool editable = false;
        const char* table = nullptr;
        // Three rights in a row stand for add, edit and delete: 67 and 69 without 68 show the
        // first and the last button but not the middle one.
        bool add = false, edit = false, remove = false;
    } cases[] = {
        {"a note without the notes edit right", {4}, kNotesCode, 200, note, false},
        {"a note with it", {4, 41}, kNotesCode, 200, note, true},
        {"a mail folder needs no right", {9}, kMailCode, 1300, inbox, true},
        {"appointment categories follow 67-69", {67, 69}, -1, 0, 0, false, "AppCategories", true, false, true},
        {"appointment types follow 87-89", {88}, -1, 0, 0, false, "AppTypes", false, true, false},
        {"task types follow 61-63", {61, 62, 63}, -1, 0, 0, false, "TaskTypes", true, true, true},
        {"task categories 64-66", {66}, -1, 0, 0, false, "TaskCategories", false, false, true},
        {"planner categories 70-72", {70}, -1, 0, 0, false, "PlannerCategories", true, false, false},
        {"resource types 76-78", {77}, -1, 0, 0, false, "ResourceTypes", false, true, false},
        {"resource categories 73-75", {73, 74}, -1, 0, 0, false, "ResourceCategories", true, true, false},
        {"finance types keep 64-66", {65}, -1, 0, 0, false, "FinanceTransTypes", false, true, false},
        {"task rights do not open appointment lists", {64, 65, 66}, -1, 0, 0, false, "AppCategories", false, false,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The user is not an administrator, so the listed rights decide alone.
        SignInAs(false, c.rights, {});
        if (c.table) {
            // Taking c by reference is sound here, because the runner is called inside
            // EditCategoryList, before the loop moves on.
            SetCategoryEditorRunner([&c](QDialog& Dialog) {
                auto& form = static_cast<TGenericCategoriesForm&>(Dialog);
                // Qt reports children of a window that is not shown as not visible, so the form is
                // shown before its buttons are tested.
                form.show();
                EXPECT_EQ(form.TeButton3->isVisible(), c.add);
                EXPECT_EQ(form.TeButton4->isVisible(), c.edit);
                EXPECT_EQ(form.TeButton5->isVisible(), c.remove);
                // The button that saves the list appears as soon as one of the three changes is
                // allowed.
                EXPECT_EQ(form.TeButton1->isVisible(), c.add || c.edit || c.remove);
                return int(QDialog::Rejected);
            });
            EditCategoryList(module->CategoryTable(QString::fromLatin1(c.table)), QStringLiteral("List"), true,
                             false);
            continue;
        }
        TNavigatorTree& tree = Tree(c.section, c.top);
        // Answers Accepted even where the form is read-only, so the case without the edit right
        // also tests the check made after the dialog.
        Run(tree, c.id, [&c](TFolderPropertiesForm& Form) {
            Form.show();
            EXPECT_EQ(Form.TeButton1->isVisible(), c.editable);
            EXPECT_EQ(Form.TeCheckBox5->isEnabled(), c.editable);
            EXPECT_EQ(Form.TBXSubmenuItem31->isEnabled(), c.editable);
            // Code can check a button the user could not use, so every case tries to change the
            // style.
            Form.rbSolid->setChecked(true);
        });
        TVelmDBTable& folders = *module->Folders;
        ASSERT_TRUE(folders.Locate("id", TVariant::FromInteger(c.id)));
        // A solid background without lines is 40. The row must hold it exactly when the dialog may
        // change something.
        EXPECT_EQ(folders.GetAsInteger("flag2") == 40, c.editable);
        // The note serves two cases, so its style is put back to 0 and the order of the cases does
        // not matter.
        SetColumn(c.id, "flag2", 0);
    }
}

// Writes the style straight into the row, so the test covers how the dialog decodes a stored row
// and not what it has saved itself.
TEST_F(TdmFolderProperties, ScreenshotsOfBothTabsOnAStyledFolder)
{
    const int top = Top(200);
    const int folder = Add(top, 201, QStringLiteral("Projects 2026"));
    Add(folder, 202, QStringLiteral("Plan"));
    const int urgent = Flag(QStringLiteral("Urgent"));
    TVelmDBTable& folders = *module->Folders;
    ASSERT_TRUE(folders.Locate("id", TVariant::FromInteger(folder)));
    folders.Edit();
    folders.SetAsWideString("Author", QStringLiteral("Ann Smith"));
    folders.SetWideMemo("Notes", QStringLiteral("Everything for this year's projects."));
    folders.SetAsBoolean("fldrusecustomfont", true);
    folders.SetAsBoolean("fldrfontbold", true);
    folders.SetAsInteger("fldrfontsize", 11);
    folders.SetAsInteger("fldrfontcolor", 0x800000);
    folders.SetAsInteger("flag1", urgent);
    // 31 means both lines on the vertical background, which the three checks on the style tab read
    // back.
    folders.SetAsInteger("flag2", 31);
    // Colours are stored with red in the lowest byte, so 0x0000C0 is a dark red and the pixel test
    // expects a red part of 0xC0.
    folders.SetAsInteger("flag3", 0x0000C0);
    folders.SetAsInteger("flag4", 2);
    folders.SetAsInteger("flag5", 0x80FFFF);
    folders.Post();
    TNavigatorTree& tree = Tree(kNotesCode, 200);
    // QPixmap and QImage do not create folders when they save, so the folder is made first.
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    Run(
        tree, folder,
        [&](TFolderPropertiesForm& Form) {
            // Shown first so that the form is laid out before it is grabbed.
            Form.show();
            EXPECT_EQ(Form.TeEdit1->text(), "Projects 2026");
            EXPECT_EQ(Form.TeEdit2->text(), "Ann Smith");
            EXPECT_EQ(Form.TBXSubmenuItem31->text(), "Urgent");
            EXPECT_EQ(Form.TeMemo1->toPlainText(), "Everything for this year's projects.");
            Form.PageControl1->setCurrentIndex(0);
            EXPECT_TRUE(Form.grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/folder-properties-details.png")));
            Form.PageControl1->setCurrentIndex(1);
            EXPECT_TRUE(Form.TeCheckBox5->isChecked());
            EXPECT_TRUE(Form.TeCheckBox1->isChecked());
            // A stored size above 2 is shown as it is, here 11.
            EXPECT_EQ(Form.spFontSize->value(), 11);
            EXPECT_TRUE(Form.cbDivider->isChecked());
            EXPECT_TRUE(Form.cbDividerBottom->isChecked());
            EXPECT_TRUE(Form.rbVert->isChecked());
            EXPECT_EQ(Form.spDividerHeight->value(), 2);
            // Kept as an image, because the pixel test below reads the same picture that is saved.
            const QImage shot = Form.grab().toImage();
            EXPECT_TRUE(shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/folder-properties-style.png")));
            // The preview's top line is the divider colour.
            const QPoint line = Form.Panel1->mapTo(&Form, QPoint(Form.Panel1->width() / 2, 1));
            EXPECT_EQ(shot.pixelColor(line), QColor(0xC0, 0, 0));
        },
        false);
}

}  // namespace
