// The types and categories editor window and EditCategoryList: what the
// window shows for a list, the buttons the user's rights give, and what a
// save or a cancel leaves in the table; with a screenshot of appointment
// categories in colour mode.
#include "app/dialogs/category_editor_test_support.h"
#include "app/dialogs/generic_categories_form.h"

#include "foundation/dialogs/dyna_mess.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

namespace {

// Runs Steps on the shown editor instead of the user, then answers its
// result as a modal run would.
class TScriptedEditor {
public:
    // Installs a runner that takes the place of the modal run for as long as this object lives.
    // The steps run synchronously inside EditCategoryList, so a script may refer to locals of the
    // test that calls it.
    explicit TScriptedEditor(std::function<void(TGenericCategoriesForm&)> Steps)
    {
        // The runner that was installed before is kept, so that the destructor can put it back.
        previous_ = SetCategoryEditorRunner([Steps](QDialog& Dialog) {
            // The cast is unchecked: the runner may only be handed a TGenericCategoriesForm.
            auto& form = static_cast<TGenericCategoriesForm&>(Dialog);
            // Shown before the steps run, because isVisible() is false for every control of a
            // window that is not shown, and the tests on buttons and pictures ask for it.
            form.show();
            Steps(form);
            // No event loop runs here. The result is what accept or reject set during the steps,
            // which is why a script ends with a save, a cancel or reject().
            return form.result();
        });
    }
    // Matters most in the tests that loop over cases: each pass installs its own script, and the
    // old runner must be back before the next one is taken over.
    ~TScriptedEditor() { SetCategoryEditorRunner(previous_); }

private:
    TCategoryEditorRunner previous_;
};

// Reads the names from the tree's rows and not from Entries(), so the tests compare what the user
// sees, in the order of the rows.
QStringList shownNames(const TGenericCategoriesForm& Form)
{
    QStringList names;
    for (int row = 0; row < Form.vstFlags->topLevelItemCount(); ++row)
        names << Form.vstFlags->topLevelItem(row)->text(0);
    return names;
}

}  // namespace

// Runs delete, recolour and save in one session, then looks at the table and at the host's log for
// what the save left behind.
TEST_F(CategoryEditorTest, SavingWritesTheTableAndFreesTheCaches)
{
    Fill("AppCategories", {"Business", "Personal", "Holiday"});
    // Answers the delete question in place of the user and checks the captions of its two buttons
    // on the way.
    TScopedDynaMessPresenter confirm([](TteDynaMess& Dialog) {
        EXPECT_EQ(Dialog.Button2->text(), "&Delete ");
        EXPECT_EQ(Dialog.MMButton1->text(), "Do &Not Delete");
        return int(mrYesSlot);
    });
    // The colour the host will answer when the form asks for one. Pure green has the same number
    // whether red or blue is the low byte.
    host.ColorAnswer = 0x00FF00;
    TScriptedEditor script([](TGenericCategoriesForm& Form) {
        EXPECT_EQ(Form.windowTitle(), "Zentavo - Appointment Categories");
        EXPECT_EQ(shownNames(Form), QStringList({"Business", "Personal", "Holiday"}));
        EXPECT_EQ(Form.FocusedEntry(), 0);
        Form.FocusEntry(1);
        Form.TeButton5Click();  // Personal deleted
        EXPECT_EQ(shownNames(Form), QStringList({"Business", "Holiday"}));
        // No entry is focused in between: after the deletion the focus has to be on Holiday, which
        // moved up from index 1 + 1 to index 1.
        Form.TeButton6Click();  // Holiday recoloured
        Form.TeButton1Click();
    });
    EXPECT_TRUE(EditCategoryList(&Table("AppCategories"), QStringLiteral("Appointment Categories"), true, false));
    // Holiday keeps its number 2 although it is now the second of two rows: deleting Personal
    // leaves a gap at 1 and the rest is not renumbered.
    EXPECT_EQ(Rows("AppCategories"), QStringList({"Business@0", "Holiday@2"}));
    // An assertion that ends the test, because the colour below is read from the record Locate
    // stops at.
    ASSERT_TRUE(Table("AppCategories").Locate("Name", TVariant::FromWideString(u"Holiday")));
    EXPECT_EQ(Table("AppCategories").GetAsInteger("Color"), 0x00FF00);
    EXPECT_EQ(host.Log, QStringList({"colour 2fd", "caches freed"}));
}

// Adding and moving change only the form's own list, so after a cancel the table must hold the
// same two rows and the host must have no entry for freed caches.
TEST_F(CategoryEditorTest, CancelAfterChangesLeavesTheTableAndTheCaches)
{
    Fill("TaskTypes", {"Call", "Visit"});
    TScriptedEditor script([](TGenericCategoriesForm& Form) {
        Form.TeButton3Click();
        Form.TeButton8Click();
        // Pressed through the button itself, as the form has no handler method for it.
        Form.TeButton2->click();
    });
    EXPECT_FALSE(EditCategoryList(&Table("TaskTypes"), QStringLiteral("Task Types"), true, false));
    EXPECT_EQ(Rows("TaskTypes"), QStringList({"Call@0", "Visit@1"}));
    EXPECT_TRUE(host.Log.isEmpty());
}

// With five entries the proposed name counts on to "Item 6", while the new row's list index is 5
// because indexes start at 0.
TEST_F(CategoryEditorTest, AddProposesTheNextNumberAndOpensTheNameForEditing)
{
    Fill("TaskCategories", {"a", "b", "c", "d", "e"});
    TScriptedEditor script([](TGenericCategoriesForm& Form) {
        Form.TeButton3Click();
        EXPECT_EQ(shownNames(Form).last(), "Item 6");
        EXPECT_EQ(Form.FocusedEntry(), 5);
        // A widget on the current cell means that its name editor is open.
        EXPECT_NE(Form.vstFlags->indexWidget(Form.vstFlags->currentIndex()), nullptr);
        Form.reject();
    });
    EditCategoryList(&Table("TaskCategories"), QStringLiteral("Task Categories"), true, false);
}

// With both modes off there is nothing for TeButton6 to change, so it is hidden. The header shows
// the planner picture alone of the two checked here.
TEST_F(CategoryEditorTest, ThePlannerCategoriesOpenWithoutTheColourButton)
{
    Fill("PlannerCategories", {"Trip"});
    TScriptedEditor script([](TGenericCategoriesForm& Form) {
        EXPECT_FALSE(Form.ColorMode);
        EXPECT_FALSE(Form.TeButton6->isVisible());
        EXPECT_TRUE(Form.Image1_PlanCat->isVisible());
        EXPECT_FALSE(Form.HdrHlpImage_appcat->isVisible());
        Form.reject();
    });
    EditCategoryList(&Table("PlannerCategories"), QStringLiteral("Planner Event Categories"), false, false);
}

TEST_F(CategoryEditorTest, TheColourOrIconButtonFollowsTheMode)
{
    // With neither mode on, the button still gets the icon caption and hint, but is not visible.
    const struct {
        bool colorMode, iconMode;
        const char* caption;
        const char* hint;
        bool visible;
    } cases[] = {
        {true, false, "Change Co&lor", "Change Color", true},
        {false, true, "&Icon", "Change Icon", true},
        {false, false, "&Icon", "Change Icon", false},
    };
    // The script holds the case by reference, which is enough because it runs within the same pass
    // of the loop.
    for (const auto& c : cases) {
        TScriptedEditor script([&c](TGenericCategoriesForm& Form) {
            EXPECT_EQ(Form.TeButton6->text(), c.caption);
            EXPECT_EQ(Form.TeButton6->toolTip(), c.hint);
            EXPECT_EQ(Form.TeButton6->isVisible(), c.visible);
            Form.reject();
        });
        EditCategoryList(&Table("ResourceTypes"), QStringLiteral("Resource Types"), c.colorMode, c.iconMode);
    }
}

// Both refusals must come before the window is made. The flag would turn true if the runner were
// called at all.
TEST_F(CategoryEditorTest, NoTableOrAnotherTableGivesFalseWithoutAWindow)
{
    bool shown = false;
    TScriptedEditor script([&shown](TGenericCategoriesForm&) { shown = true; });
    EXPECT_FALSE(EditCategoryList(nullptr, QStringLiteral("Task Types"), true, false));
    // A real, open table, so only its name, which is not one of the nine lists, is left as the
    // reason for the refusal.
    TVelmDBTable folders(db.get(), false, "Folders");
    folders.CreateLocalTable();
    folders.SetActive(true);
    EXPECT_FALSE(EditCategoryList(&folders, QStringLiteral("Task Types"), true, false));
    EXPECT_FALSE(shown);
}

// Each case grants some permission numbers and states which buttons appear. Save appears as soon
// as one of add, edit or delete is granted.
TEST_F(CategoryEditorTest, EachListShowsTheButtonsOfItsOwnRights)
{
    // An administrator's rights would not depend on Granted, so that role is switched off first.
    host.Administrator = false;
    // The numbers count per list: 78 gives delete on ResourceTypes but nothing on
    // ResourceCategories, and 64 gives add on TaskCategories but nothing on AppCategories.
    const struct {
        const char* table;
        std::set<int> granted;
        bool add, edit, remove, save;
    } cases[] = {
        {"AppCategories", {67}, true, false, false, true},
        {"AppCategories", {68}, false, true, false, true},
        {"AppCategories", {69}, false, false, true, true},
        {"AppCategories", {64, 65, 66}, false, false, false, false},
        {"AppTypes", {87, 88, 89}, true, true, true, true},
        {"TaskTypes", {62}, false, true, false, true},
        {"TaskCategories", {64, 66}, true, false, true, true},
        {"PlannerCategories", {70, 71}, true, true, false, true},
        {"ResourceTypes", {78}, false, false, true, true},
        {"ResourceCategories", {73, 74, 75}, true, true, true, true},
        {"ResourceCategories", {76, 77, 78}, false, false, false, false},
        {"FinanceTransTypes", {65}, false, true, false, true},
        {"FinanceTransCategories", {64}, true, false, false, true},
    };
    for (const auto& c : cases) {
        // Names the table in a failure message, since all cases fail at the same lines.
        SCOPED_TRACE(c.table);
        host.Granted = c.granted;
        const TCategoryListInfo* list = CategoryListOfTable(QString::fromLatin1(c.table));
        TScriptedEditor script([&c, list](TGenericCategoriesForm& Form) {
            EXPECT_EQ(Form.TeButton3->isVisible(), c.add);
            EXPECT_EQ(Form.TeButton4->isVisible(), c.edit);
            // Moving up and down falls under the edit right, as renaming does.
            EXPECT_EQ(Form.TeButton7->isVisible(), c.edit);
            EXPECT_EQ(Form.TeButton8->isVisible(), c.edit);
            // The colour button needs two things at once: the edit right and a list that is shown
            // in colour mode.
            EXPECT_EQ(Form.TeButton6->isVisible(), c.edit && list->ColorMode);
            EXPECT_EQ(Form.TeButton5->isVisible(), c.remove);
            EXPECT_EQ(Form.TeButton1->isVisible(), c.save);
            Form.reject();
        });
        EditCategoryList(&Table(c.table), QString::fromLatin1(list->Title), list->ColorMode, false);
    }
}

// An empty list has no row to focus, so the buttons that act on an entry start disabled. The first
// add focuses its new row and enables them.
TEST_F(CategoryEditorTest, ButtonsNeedAFocusedEntryExceptAdd)
{
    Fill("TaskTypes", {});
    TScriptedEditor script([](TGenericCategoriesForm& Form) {
        EXPECT_TRUE(Form.TeButton3->isEnabled());
        for (QPushButton* button : {Form.TeButton4, Form.TeButton5, Form.TeButton6, Form.TeButton7, Form.TeButton8})
            EXPECT_FALSE(button->isEnabled()) << button->objectName().toStdString();
        Form.TeButton3Click();
        EXPECT_TRUE(Form.TeButton4->isEnabled());
        Form.ButtonHelpClick();
        Form.reject();
    });
    EditCategoryList(&Table("TaskTypes"), QStringLiteral("Task Types"), true, false);
    // Only the help call is logged: the added entry was rejected, so no caches were freed.
    EXPECT_EQ(host.Log, QStringList({"help Welcome"}));
}

TEST_F(CategoryEditorTest, ScreenshotOfAppointmentCategoriesInColour)
{
    Fill("AppCategories", {"Business", "Personal", "Holiday", "Birthday", "Travel"});
    TScriptedEditor script([](TGenericCategoriesForm& Form) {
        Form.FocusEntry(2);
        const QImage shot = Form.grab().toImage();
        // Saving an image does not create missing folders, so the folder is made first.
        QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
        EXPECT_TRUE(shot.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/types-editor.png")));
        EXPECT_EQ(shownNames(Form), QStringList({"Business", "Personal", "Holiday", "Birthday", "Travel"}));
        // The first row's swatch holds the row's colour (pure red here).
        const QRect first = Form.vstFlags->visualItemRect(Form.vstFlags->topLevelItem(0));
        // visualItemRect answers in viewport coordinates and the picture covers the whole form, so
        // the point is mapped. It lies 8 pixels right of and below the row's corner, and fits the
        // image only while one logical pixel is one image pixel.
        const QPoint inSwatch = Form.vstFlags->viewport()->mapTo(&Form, first.topLeft() + QPoint(8, 8));
        EXPECT_EQ(shot.pixelColor(inSwatch), QColor(255, 0, 0));
        Form.reject();
    });
    EditCategoryList(&Table("AppCategories"), QStringLiteral("Appointment Categories"), true, false);
}
