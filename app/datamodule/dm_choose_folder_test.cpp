// The folder chooser on a local database: a folder three levels deep
// preselected and returned by OK, the top node that cannot be chosen but can
// take a new folder, a new note that needs its name, a folder made and the
// dialog cancelled (the section's tree still rebuilt with its path), the
// placement kept in the settings file (read back with Python's
// configparser), who sees which folders, and a photograph of a new folder
// being named.
#include "app/datamodule/dm.h"
#include "app/datamodule/dm_navigator_test_support.h"

#include "app/navigator/choose_item_folder_form.h"
#include "foundation/folders/folders.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTest>

namespace {

class TdmChooseFolder : public TdmNavigator {
protected:
    // Runs the chooser with Steps instead of a user; the dialog's result.
    void Answer(std::function<void(TChooseItemFolderForm&)> Steps)
    {
        module->RunChooseFolderDialog = [this, Steps](QDialog& Dialog) {
            auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
            form.show();
            QApplication::processEvents();
            ++runs;
            Steps(form);
            return form.result();
        };
    }
    static TNavNode* NodeOf(TChooseItemFolderForm& Form, int Id)
    {
        return WalkNavigatorNodes(*Form.vst, false, [Id](TNavNode* node) { return node->Data()->Id == Id; });
    }
    static void Select(TChooseItemFolderForm& Form, TNavNode* Node) { Form.vst->FocusAndSelect(Node); }
    static QString IniValue(const QString& Key)
    {
        const QString script = QStringLiteral(
            "import configparser,sys\n"
            "p=configparser.RawConfigParser(strict=False)\n"
            "p.optionxform=str\n"
            "p.read(sys.argv[1],encoding='utf-8')\n"
            "print(p.get('ChooseItemFolderForm',sys.argv[2],fallback='<none>'))\n");
        QProcess python;
        python.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), script, MainSettingsFile(), Key});
        python.waitForFinished(30000);
        return QString::fromUtf8(python.readAllStandardOutput()).trimmed();
    }
    int runs = 0;
};

TEST_F(TdmChooseFolder, AFolderThreeLevelsDeepIsPreselectedAndReturnedByOk)
{
    const int top = Top(300);
    const int a = Add(top, 301, "A");
    const int b = Add(a, 301, "B");
    const int c = Add(b, 301, "C");
    Add(top, 301, "Other");
    Answer([&](TChooseItemFolderForm& form) {
        EXPECT_EQ(form.windowTitle(), "Choose A Folder");
        TNavNode* focused = form.vst->FocusedNode();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(focused->Data()->Id, c);
        EXPECT_EQ(focused->Depth(), 3);
        EXPECT_EQ(form.ChosenName(), "C");
        EXPECT_TRUE(form.btnOK->isEnabled());
        EXPECT_FALSE(form.PanelItemName->isVisible());
        form.btnOK->click();
    });
    EXPECT_EQ(module->ChooseFolder(300, c, 301), c);
    EXPECT_EQ(runs, 1);
}

TEST_F(TdmChooseFolder, TheTopNodeKeepsOkOffButTakesANewFolderAndCancelStillRebuildsTheTree)
{
    const int top = Top(600);
    const int a = Add(top, 601, "A");
    const int b = Add(a, 601, "B");
    // The contacts window's tree shows B, inside A.
    TNavigatorTree& section = *Window(2).NavigatorTree();
    module->InitFolderTreeRoot(&section, 600);
    module->LoadAndSelectNodeById(&section, b);
    int made = 0;
    Answer([&](TChooseItemFolderForm& form) {
        Select(form, form.vst->Model()->RootAt(0));
        EXPECT_FALSE(form.btnOK->isEnabled());
        EXPECT_TRUE(form.TeButton1->isEnabled());
        EXPECT_EQ(form.ChosenId(), -1);
        form.TeButton1->click();
        TNavNode* fresh = form.vst->FocusedNode();
        ASSERT_NE(fresh, nullptr);
        made = fresh->Data()->Id;
        EXPECT_EQ(fresh->Parent(), form.vst->Model()->RootAt(0));
        EXPECT_EQ(fresh->Data()->Name, "New Folder 2");
        EXPECT_TRUE(form.btnOK->isEnabled());  // a contacts folder may be chosen
        EXPECT_TRUE(form.FoldersChanged());
        auto* editor = qobject_cast<QLineEdit*>(form.vst->NodeEditor());
        ASSERT_NE(editor, nullptr);  // its caption open for naming
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Suppliers"));
        QDir().mkpath(QStringLiteral("screenshots"));
        EXPECT_TRUE(form.grab().save(QStringLiteral("screenshots/choose-folder.png")));
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(fresh->Data()->Name, "Suppliers");
        form.btnCancel->click();
    });
    EXPECT_EQ(module->ChooseFolder(600, -1, 601), -1);
    ASSERT_GT(made, 0);
    QString name;
    module->GetFolderName(made, name);
    EXPECT_EQ(name, "Suppliers");  // kept although the dialog was cancelled
    // The section's tree was rebuilt: the new folder is in it and B's path
    // is open again.
    EXPECT_NE(module->FindLoadedNodeById(&section, made), nullptr);
    TNavNode* nodeA = module->FindLoadedNodeById(&section, a);
    ASSERT_NE(nodeA, nullptr);
    EXPECT_TRUE(section.IsExpanded(nodeA));
    EXPECT_NE(module->FindLoadedNodeById(&section, b), nullptr);
}

TEST_F(TdmChooseFolder, ANewNoteNeedsItsName)
{
    const int top = Top(200);
    const int book = Add(top, 201, "Book");
    Answer([&](TChooseItemFolderForm& form) {
        EXPECT_TRUE(form.PanelItemName->isVisible());
        EXPECT_EQ(form.Label3->text(), "Name of New Note");
        form.activateWindow();
        form.edtItemName->clear();
        Select(form, NodeOf(form, book));
        form.btnOK->setFocus();
        form.btnOK->click();
        EXPECT_TRUE(form.isVisible());  // stays open
        EXPECT_TRUE(form.edtItemName->hasFocus() || QApplication::focusWidget() == form.edtItemName);
        QTest::keyClicks(form.edtItemName, QStringLiteral("Minutes"));
        form.btnOK->click();
        EXPECT_FALSE(form.isVisible());
    });
    QString name = QStringLiteral("Draft");
    EXPECT_EQ(module->ChooseFolderForNewItem(200, name, 202), book);
    EXPECT_EQ(name, "Minutes");

    // Cancelled, the name given stays as it was.
    Answer([&](TChooseItemFolderForm& form) {
        EXPECT_EQ(form.edtItemName->text(), "Minutes");
        form.edtItemName->setText(QStringLiteral("Changed"));
        form.reject();
    });
    EXPECT_EQ(module->ChooseFolderForNewItem(400, name, 402), -1);
    EXPECT_EQ(name, "Minutes");
}

TEST_F(TdmChooseFolder, ThePlacementSurvivesASecondOpening)
{
    Top(300);
    Answer([&](TChooseItemFolderForm& form) {
        form.resize(450, 500);
        form.move(40, 30);
        form.reject();
    });
    module->ChooseFolder(300, -1, 301);
    EXPECT_EQ(IniValue(QStringLiteral("Width")), "450");
    EXPECT_EQ(IniValue(QStringLiteral("Height")), "500");
    EXPECT_EQ(IniValue(QStringLiteral("Left")), "40");
    EXPECT_EQ(IniValue(QStringLiteral("Maximized")), "0");
    Answer([&](TChooseItemFolderForm& form) {
        EXPECT_EQ(form.size(), QSize(450, 500));
        EXPECT_EQ(form.x(), 40);
        form.reject();
    });
    module->ChooseFolder(300, -1, 301);
    EXPECT_EQ(runs, 2);
}

TEST_F(TdmChooseFolder, ShowsAUserTheFoldersTheChooserAllows)
{
    const int top = Top(300);
    const int mine = Add(top, 301, "Mine");
    Add(mine, 301, "Inside");
    Add(top, 301, "Theirs");
    SignInAs(false, {3}, {mine});
    Answer([&](TChooseItemFolderForm& form) {
        std::set<QString> shown;
        WalkNavigatorNodes(*form.vst, true, [&](TNavNode* node) {
            shown.insert(node->Data()->Name);
            return false;
        });
        EXPECT_EQ(shown, (std::set<QString>{"Tasks", "Mine", "Inside"}));
        form.reject();
    });
    EXPECT_EQ(module->ChooseFolder(300, -1, 301), -1);
    // No database: no dialog at all.
    for (TVelmDBTable* table : module->ZentvTables())
        table->SetActive(false);
    EXPECT_EQ(module->ChooseFolder(300, -1, 301), -1);
    QString name;
    EXPECT_EQ(module->ChooseFolderForNewItem(200, name, 201), -1);
    EXPECT_EQ(runs, 1);
}

} // namespace
