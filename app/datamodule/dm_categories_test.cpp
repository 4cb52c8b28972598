// The data module's types and categories commands on a local database: the
// nine actions, their rule and the lists they open, the Tools submenu that
// holds them, and the caches a save frees so names are read afresh.
#include "app/datamodule/dm_navigator_test_support.h"

#include "app/dialogs/edit_category_list.h"
#include "app/dialogs/generic_categories_form.h"

#include <QAction>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>

#include <functional>

namespace {

// Drives the category commands through their real actions while a script stands in for the user.
// Script installs a runner that receives each editor dialog, shows it, lets the test act on the
// form and hands back its result. The tests then compare what the forms displayed, how the submenu
// is built, and which caches and names remain after a cancel and after a save.
class TdmCategories : public TdmNavigator {
protected:
    void TearDown() override
    {
        // The runner is set through a free function and not on the fixture, so it is cleared here,
        // or a later test would still run this one's steps.
        SetCategoryEditorRunner({});
        TdmNavigator::TearDown();
    }
    // Every editor shown runs Steps instead of the user.
    void Script(std::function<void(TGenericCategoriesForm&)> Steps)
    {
        SetCategoryEditorRunner([Steps](QDialog& Dialog) {
            // The cast is unchecked: a script may only be active while the dialogs opened are
            // TGenericCategoriesForm.
            auto& form = static_cast<TGenericCategoriesForm&>(Dialog);
            // Shown first because isVisible() on a child widget is false until its window is
            // visible, and the steps test buttons that way.
            form.show();
            Steps(form);
            // The steps must close the form themselves, by reject() or its button; that sets the
            // result returned here.
            return form.result();
        });
    }
    int AddType(TVelmDBTable& Table, const QString& Name)
    {
        Table.Append();
        Table.SetAsWideString("Name", Name);
        Table.SetAsInteger("Position", 0);
        Table.SetAsInteger("Color", 0xFFFFFF);
        Table.Post();
        // The id the database gave the new row, which the name lookups need.
        return int(Table.GetLastAutoIncValue("id"));
    }
};

TEST_F(TdmCategories, TheNineCommandsOpenTheirListsWhileSignedIn)
{
    const struct {
        const char* action;
        const char* table;
        const char* title;
        bool colorButton;
    } cases[] = {
        {"actAppointmentCategories", "AppCategories", "Appointment Categories", true},
        {"actAppointmentTypes", "AppTypes", "Appointment Types", true},
        {"actTaskCategories", "TaskCategories", "Task Categories", true},
        {"actTaskTypes", "TaskTypes", "Task Types", true},
        {"actPlannerEventCategories", "PlannerCategories", "Planner Event Categories", false},
        {"actFinanceTypes", "FinanceTransTypes", "Finance Types", true},
        {"actFinanceCategories", "FinanceTransCategories", "Finance Categories", true},
        {"actResourceTypes", "ResourceTypes", "Resource Types", true},
        {"actResourceCategories", "ResourceCategories", "Resource Categories", true},
    };
    QStringList opened;
    Script([&opened](TGenericCategoriesForm& Form) {
        opened << Form.windowTitle() + " " + QString::fromStdString(Form.Table->GetTableName()) +
                      (Form.TeButton6->isVisible() ? " colour" : "");
        // Closes the form without saving, so the next command can open its own list.
        Form.reject();
    });
    // Brings the actions' enabled and visible states up to date with the sign-in before they are
    // checked.
    module->UpdateActions();
    QStringList expected;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.action);
        QAction* action = module->Action(QString::fromLatin1(c.action));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), c.title);
        EXPECT_EQ(action->property("category").toString(), "Tools");
        EXPECT_TRUE(action->isEnabled());
        EXPECT_TRUE(action->isVisible());
        action->trigger();
        // For the planner list, the one without a colour button, this gives "Zentavo - Planner
        // Event Categories PlannerCategories".
        expected << QStringLiteral("Zentavo - %1 %2%3").arg(c.title, c.table, c.colorButton ? " colour" : "");
    }
    // One comparison covers order and count as well: a command that opened nothing, or opened
    // twice, would shift the list.
    EXPECT_EQ(opened, expected);

    module->UserSignedIn = false;
    module->UpdateActions();
    for (const auto& c : cases) {
        QAction* action = module->Action(QString::fromLatin1(c.action));
        EXPECT_FALSE(action->isEnabled()) << c.action;
        EXPECT_FALSE(action->isVisible()) << c.action;
    }
}

TEST_F(TdmCategories, TheToolsMenuHoldsTheSubmenuOfTypesCategoriesAndFlags)
{
    QMenu* submenu = nullptr;
    // The match is by text, and a plain entry has a null menu(), so the assertion below also fails
    // if only the unreplaced entry is there.
    for (QAction* entry : module->ToolsSubmenuItem->actions())
        if (entry->text() == "Manage Types, Categories, Flags")
            submenu = entry->menu();
    ASSERT_NE(submenu, nullptr);
    QStringList names;
    for (QAction* item : submenu->actions())
        names << item->objectName();
    // List equality checks the order too, including the flag markers and tax rates items, which
    // are not category lists.
    EXPECT_EQ(names, QStringList({"actLaunchFlagMarkers", "actAppointmentCategories", "actAppointmentTypes",
                                  "actTaskCategories", "actTaskTypes", "actPlannerEventCategories", "actEditTaxRates",
                                  "actFinanceTypes", "actFinanceCategories", "actResourceTypes",
                                  "actResourceCategories"}));
}

TEST_F(TdmCategories, AfterASaveTheTypeNameIsReadAfreshAndCancelKeepsTheCaches)
{
    const int id = AddType(*module->TaskTypes, QStringLiteral("Call"));
    QString name;
    // This first read fills CacheTaskTypes, giving the cancel and the save below a cache to keep
    // or to free.
    module->GetTypeName(module->TaskTypes.get(), id, name, false);
    EXPECT_EQ(name, "Call");
    ASSERT_TRUE(module->CacheTaskTypes);

    Script([](TGenericCategoriesForm& Form) {
        Form.FocusEntry(0);
        Form.vstFlags->currentItem()->setText(0, QStringLiteral("Phone call"));
        // Leaves after an edit in the tree, so the new text must reach neither the table nor the
        // cache.
        Form.reject();
    });
    module->Action(QStringLiteral("actTaskTypes"))->trigger();
    EXPECT_TRUE(module->CacheTaskTypes);
    EXPECT_TRUE(module->CacheAppCategories);
    module->GetTypeName(module->TaskTypes.get(), id, name, false);
    EXPECT_EQ(name, "Call");

    Script([](TGenericCategoriesForm& Form) {
        // The row is found by its text, so the test does not depend on where the list places it.
        for (int row = 0; row < Form.vstFlags->topLevelItemCount(); ++row)
            if (Form.vstFlags->topLevelItem(row)->text(0) == "Call")
                Form.vstFlags->topLevelItem(row)->setText(0, QStringLiteral("Phone call"));
        Form.TeButton1Click();
    });
    module->Action(QStringLiteral("actTaskTypes"))->trigger();
    // A save goes through the host's CategoriesSaved to FreeTypeCaches; of the cache tables only
    // the flag markers one may remain.
    for (TVelmDBTable* cache : module->CacheTables())
        if (cache) {
            EXPECT_EQ(cache->GetTableName(), "CacheFlagMarkers");
        }
    // With its cache gone, the lookup has to go back to the stored row, which now holds the new
    // name.
    module->GetTypeName(module->TaskTypes.get(), id, name, false);
    EXPECT_EQ(name, "Phone call");
}

}  // namespace
