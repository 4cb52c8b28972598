// The resource states in "DatabaseStates.ini": what is written, read back
// by Python's configparser, and the restore's rules (a resource without a
// saved state stays visible and competes for the first slot; of two saved
// with one position the later in storage order takes it), through the
// refresh sequence for an administrator and not for a plain user.
#include "sections/calendar/data/calendar_test_support.h"

#include "app/settings/database_state.h"
#include "foundation/settings/velm_registry.h"

namespace {

class ResourceStates : public CalendarDataTest {
protected:
    void SetUp() override
    {
        CalendarDataTest::SetUp();
        Open();
        Exec("INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('Ann', 'R-Ann', TRUE);"
             "INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('Bob', 'R-Bob', TRUE);"
             "INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('Carl', 'R-Carl', TRUE);"
             "INSERT INTO Resources (Caption, ResourceID, Visible) VALUES ('Dora', 'R-Dora', TRUE);");
        data_->LoadSchedulerResources();
        section_ = module_->DatabaseStateSectionName(module_->EngineDatabaseFileName());
    }
    QStringList order()
    {
        QStringList ids;
        for (int i = 0; i < Storage().Resources().Count(); ++i)
            ids << Storage().Resources().Item(i).ResourceID + (Storage().Resources().Item(i).Visible ? "" : "-");
        return ids;
    }
    // Empties the section (it is gone for KeyExists once nothing is left).
    void clearSection()
    {
        TvelmRegistry registry(DatabaseStatesFile());
        registry.OpenKey(section_, false);
        for (const QString& name : registry.GetValueNames())
            registry.DeleteValue(name);
        registry.UpdateFile();
    }
    QString section_;
};

TEST_F(ResourceStates, TheKeysOfEveryResourceReadBackByConfigparser)
{
    Storage().Resources().SetVisible(1, false);
    Storage().Resources().Move(3, 0);
    module_->SaveSchedulerResourceStates(QStringLiteral("Resources"));
    ASSERT_FALSE(section_.isEmpty());
    const QMap<QString, QString> values = PythonIniSection(DatabaseStatesFile(), section_);
    struct Case {
        const char* id;
        const char* name;
        int position;
        bool visible;
    } cases[] = {{"R-Dora", "Dora", 0, true}, {"R-Ann", "Ann", 1, true}, {"R-Bob", "Bob", 2, false}, {"R-Carl", "Carl", 3, true}};
    for (const Case& c : cases) {
        const QString prefix = QStringLiteral("Resource.%1.").arg(QLatin1String(c.id));
        EXPECT_EQ(values.value(prefix + "Position").toInt(), c.position) << c.id;
        EXPECT_EQ(values.value(prefix + "Name"), QLatin1String(c.name)) << c.id;
        const QString visible = values.value(prefix + "Visible").toLower();
        EXPECT_EQ(visible == "1" || visible == "true", c.visible) << c.id << " " << visible.toStdString();
    }
    EXPECT_EQ(values.size(), 12);
    // The restore of that layout after a fresh load brings it back.
    data_->LoadSchedulerResources();
    EXPECT_EQ(order(), (QStringList{"R-Ann", "R-Bob", "R-Carl", "R-Dora"}));
    module_->RestoreSchedulerResourceStates(QStringLiteral("Resources"));
    EXPECT_EQ(order(), (QStringList{"R-Dora", "R-Ann", "R-Bob-", "R-Carl"}));
    // An empty tag does nothing.
    data_->LoadSchedulerResources();
    module_->RestoreSchedulerResourceStates(QString());
    EXPECT_EQ(order(), (QStringList{"R-Ann", "R-Bob", "R-Carl", "R-Dora"}));
}

TEST_F(ResourceStates, TheRestoreRulesAsATable)
{
    struct Case {
        const char* name;
        std::vector<std::pair<const char*, int>> positions;
        const char* hidden;
        QStringList after;
    } cases[] = {
        {"all saved", {{"R-Ann", 3}, {"R-Bob", 2}, {"R-Carl", 1}, {"R-Dora", 0}}, "", {"R-Dora", "R-Carl", "R-Bob", "R-Ann"}},
        // Carl has no state: visible, and position 0 is his; Dora's 0 came
        // before him in storage order, so he takes the slot from her.
        {"no state competes for the first slot",
         {{"R-Ann", 1}, {"R-Bob", 2}, {"R-Carl", -1}, {"R-Dora", 3}},
         "R-Bob",
         {"R-Carl", "R-Ann", "R-Bob-", "R-Dora"}},
        // Ann and Dora both saved at 1: Dora, later in storage order, takes
        // it; Ann keeps her place behind the slotted ones.
        {"the later of one position takes the slot",
         {{"R-Ann", 1}, {"R-Bob", 0}, {"R-Carl", 2}, {"R-Dora", 1}},
         "",
         {"R-Bob", "R-Dora", "R-Carl", "R-Ann"}},
        {"positions outside the list are ignored",
         {{"R-Ann", 9}, {"R-Bob", -5}, {"R-Carl", 0}, {"R-Dora", 1}},
         "",
         {"R-Carl", "R-Dora", "R-Ann", "R-Bob"}},
    };
    for (const Case& c : cases) {
        data_->LoadSchedulerResources();
        clearSection();
        {
            TvelmRegistry writer(DatabaseStatesFile());
            writer.OpenKey(section_, true);
            writer.WriteString(QStringLiteral("Kept"), QStringLiteral("1"));
            for (const auto& [id, position] : c.positions)
                if (position != -1)
                    writer.WriteInteger(QStringLiteral("Resource.%1.Position").arg(QLatin1String(id)), position);
            if (*c.hidden)
                writer.WriteBool(QStringLiteral("Resource.%1.Visible").arg(QLatin1String(c.hidden)), false);
            writer.UpdateFile();
        }
        module_->RestoreSchedulerResourceStates(QStringLiteral("Resources"));
        EXPECT_EQ(order(), c.after) << c.name;
    }
}

TEST_F(ResourceStates, TheRefreshKeepsTheLayoutForAdministratorsOnly)
{
    // No section yet: nothing changes.
    module_->RestoreSchedulerResourceStates(QStringLiteral("Resources"));
    EXPECT_EQ(order(), (QStringList{"R-Ann", "R-Bob", "R-Carl", "R-Dora"}));
    struct Case {
        bool administrator, manager;
        QStringList after;
    } cases[] = {
        {true, false, {"R-Dora", "R-Ann", "R-Bob", "R-Carl"}},
        {false, true, {"R-Dora", "R-Ann", "R-Bob", "R-Carl"}},
        {false, false, {"R-Ann", "R-Bob", "R-Carl", "R-Dora"}},
    };
    for (const Case& c : cases) {
        module_->CurrentUser.IsAdministrator = c.administrator;
        module_->CurrentUser.IsManager = c.manager;
        // The plain user may see every one of them.
        module_->CurrentUser.ResourceID = QStringLiteral("R-Ann");
        module_->CurrentUser.TimeBlockLinks = QStringLiteral("R-Bob\r\nR-Carl\r\nR-Dora\r\n");
        data_->LoadSchedulerResources();
        Storage().Resources().Move(3, 0);
        // Nothing saved beforehand, so the refresh's own save is what it restores.
        clearSection();
        data_->RefreshCalendar();
        EXPECT_EQ(order(), c.after) << c.administrator << c.manager;
    }
}

}  // namespace
