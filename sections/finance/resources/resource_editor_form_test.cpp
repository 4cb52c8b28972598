// The resource editor offscreen on a local database: a product with every
// page filled lands in its columns (read back with ztsql), loads again and
// keeps its ResourceID and CreationDate; the folder chooser, the close
// question after every kind of change, a row deleted meanwhile, the
// rights, the pages of each kind, the working hours and the prices as the
// user types, the picture rule, the opening commands (one editor per
// resource, the linked resource's Links row), the calendar's calls after
// a save and the screenshots of three pages.
#include "sections/finance/resources/resource_editor_test_support.h"

#include "app/fulltext/index_tables.h"
#include "app/links/related_links_list.h"
#include "app/navigator/choose_item_folder_form.h"
#include "app/sections/item_editor.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "data/front/velm_db_query.h"
#include "foundation/dialogs/file_dialog.h"
#include "platform/colorchoice/color_choice_button.h"
#include "platform/screencapture/desktop_area_capture.h"
#include "sections/finance/resources/resource_calendar_update.h"
#include "sections/finance/resources/resource_editor_form.h"
#include "sections/tasks/editor/task_date_box.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDateTimeEdit>
#include <QDir>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTimeEdit>
#include <QToolButton>

#include <cmath>
#include <functional>
#include <map>

namespace {

// A product with every page filled, read back column by column.
TEST_F(ResourceEditor, AProductWithEveryPageFilledLandsInItsColumns)
{
    // Texts collects what the editor says or asks and Answers holds the replies it gets, so a
    // message nobody expected shows up as an extra entry in Texts.
    Said said;
    TResourceItemEditor2Form* editor = newEditor();
    editor->ChooseKind(20);
    type(editor->edName, QStringLiteral("Garden chair Ж"));
    type(editor->edDesc, QStringLiteral("Folding"));
    type(editor->edSerialNum, QStringLiteral("GC-1"));
    type(editor->edURL, QStringLiteral("https://chairs.example"));
    type(editor->edMail, QStringLiteral("sales@chairs.example"));
    type(editor->edContactName, QStringLiteral("Ann"));
    type(editor->edOtherref1, QStringLiteral("Hall 2"));
    // A date is a count of days, so adding 0.5 means noon. The check after loading again expects
    // the same half, which proves that this field keeps the time of day.
    editor->edStartDate->SetValue(EncodeDate(2026, 1, 5) + 0.5);
    editor->edExpiresOn->SetValue(EncodeDate(2027, 1, 5));
    type(editor->edExpiryReason, QStringLiteral("Season"));
    for (int n = 0; n < 5; ++n)
        type(editor->edCustomtexts[size_t(n)], QStringLiteral("Custom %1").arg(n + 1));
    // Measure 0 ends in ProdLength, with its unit in ProdLengthDesc; measure 3 ends in ProdSize.
    editor->edMeasures[0]->setValue(120.5);
    editor->ChooseUnit(0, QStringLiteral("cm"));
    editor->edMeasures[3]->setValue(7.25);
    editor->rbStatus[1]->setChecked(true);
    // A new resource's columns are all alike, so the three "All Same" boxes
    // start checked: unchecked, each day takes its own values.
    editor->TeCheckBox10->click();
    // TeCheckBox10 governs the working days, TeCheckBox9 the ends and TeCheckBox8 the starts. The
    // last stays checked here, as only Monday's start is set below.
    editor->TeCheckBox9->click();
    // Day 0 is Monday and day 6 is Sunday. Only Monday is clicked, so its stored flag has to
    // differ from Tuesday's further down.
    editor->WorkDayBox(0)->click();
    editor->TimeField(0, false)->setTime(QTime(8, 30));
    // The second argument picks the end of the day when true and the start when false.
    editor->TimeField(6, true)->setTime(QTime(16, 0));
    editor->ChooseIcon(7);
    editor->cpColor->ChoosePalette(3);
    // The net price starts a chain: tax 100 * 17.5 / 100 = 17.5 and gross 117.5. With the costs of
    // 12.5 entered below, the profit becomes 117.5 - 12.5 = 105 and the margin 105 / 117.5 = 89.36
    // percent.
    editor->edCustomvalues[0]->setValue(100);  // net; rate 17.5 by design
    editor->edComponentCosts->setValue(10);
    // Row 1 is production, so this one cell lands twice: as itself in ProductionFreeCost and as
    // its row's total in CostProduction. With the component costs it gives a total of 10 + 2.5 =
    // 12.5.
    editor->LocationCell(1, 2)->setValue(2.5);
    // Department 1 is the production location. Department 0, for storage, is left alone and has to
    // be stored as "Default".
    editor->ChooseDepartment(1, QStringLiteral("Site 3"));
    editor->edStock[0]->setValue(42);
    editor->edStock[1]->setValue(5);
    editor->edLastStockTake->SetValue(EncodeDate(2026, 3, 1));
    // An ASSERT, because every check below reads the row this save writes.
    ASSERT_TRUE(editor->SaveResource());
    // The save of a new resource fills in ResourceId; the row is found by it from here on.
    const int id = editor->ResourceId;
    ASSERT_GT(id, 0);
    EXPECT_TRUE(said.Texts.isEmpty()) << said.Texts.join(QLatin1Char('|')).toStdString();
    // A save clears the change mark, otherwise closing straight after it would still ask.
    EXPECT_FALSE(editor->Modified());

    // The values come back as text, keyed by column name. A column used below has to stand in this
    // list too, since at() throws for a missing key.
    const std::map<std::string, std::string> stored = row(
        id, {"Caption", "FolderId", "ItemType", "ShortDesc", "SerialNum", "URL", "Email", "ContactName", "Otherref1",
             "ExpiryReason", "Customtext1", "Customtext5", "ProdLengthDesc", "ProdLength", "ProdSize", "ProductStatus",
             "Customvalue1", "Customvalue2", "Customvalue3", "Customvalue4", "Customvalue5", "CostComponents",
             "CostProduction", "ProductionFreeCost", "ProductionLocation", "StorageLocation", "TotalPurchaseCost",
             "ProfitMarginPercentage", "InStock", "ReorderLevel", "ImageIndex", "flag5", "flag1", "Mon_IsWorkDay",
             "Tue_IsWorkDay", "LastIndexTime", "LastVisit", "LastCheck", "CustomDate1", "Color"});
    const auto number = [&](const char* Column) { return std::stod(stored.at(Column)); };
    const struct {
        const char* column;
        std::string text;
    } texts[] = {{"Caption", "Garden chair Ж"},  {"ShortDesc", "Folding"},       {"SerialNum", "GC-1"},
                 {"URL", "https://chairs.example"}, {"Email", "sales@chairs.example"}, {"ContactName", "Ann"},
                 {"Otherref1", "Hall 2"},         {"ExpiryReason", "Season"},     {"Customtext1", "Custom 1"},
                 {"Customtext5", "Custom 5"},     {"ProdLengthDesc", "cm"},       {"ProductionLocation", "Site 3"},
                 {"StorageLocation", "Default"}};
    for (const auto& t : texts)
        EXPECT_EQ(stored.at(t.column), t.text) << t.column;
    // Values that the user never typed are checked here as well: the tax, the gross price, the
    // profit, the row total and the margin. The tolerance of 1e-9 means that the margin 89.3617...
    // is stored rounded to 89.36. The colour chosen from the palette goes to flag5, while Color
    // holds a value this test never sets.
    const struct {
        const char* column;
        double value;
    } numbers[] = {{"FolderId", double(folder_)}, {"ItemType", 20}, {"ProdLength", 120.5}, {"ProdSize", 7.25},
                   {"ProductStatus", 1}, {"Customvalue1", 100}, {"Customvalue2", 17.5}, {"Customvalue3", 17.5},
                   {"Customvalue4", 117.5}, {"Customvalue5", 105}, {"CostComponents", 10}, {"CostProduction", 2.5},
                   {"ProductionFreeCost", 2.5}, {"TotalPurchaseCost", 12.5}, {"ProfitMarginPercentage", 89.36},
                   {"InStock", 42}, {"ReorderLevel", 5}, {"ImageIndex", 7}, {"flag1", 0}, {"Color", double(0xCBD3C9)},
                   {"flag5", double(int32_t(TColorChoiceButton::PaletteColors()[3]))}};
    for (const auto& n : numbers)
        EXPECT_NEAR(number(n.column), n.value, 1e-9) << n.column << " = " << stored.at(n.column);
    // Only the difference is compared, so the check does not depend on how ztsql prints a boolean.
    EXPECT_NE(stored.at("Mon_IsWorkDay"), stored.at("Tue_IsWorkDay"));
    // Dates left empty are stored as 0 (ztsql shows day 0 as its date).
    for (const char* column : {"LastVisit", "LastCheck", "CustomDate1", "LastIndexTime"})
        EXPECT_EQ(stored.at(column), "12/30/1899") << column;

    // ResourceID and CreationDate are set once; the next save keeps them.
    ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(id)));
    // The getters read the table's current row, so each group of reads needs a successful Locate
    // before it.
    const QString resourceId = module_->Resources->GetAsWideString("ResourceID");
    const double created = module_->Resources->GetAsDateTime("CreationDate");
    // 36 characters are the 32 hex digits and 4 hyphens of a GUID; the usual pair of braces around
    // it would make 38.
    EXPECT_EQ(resourceId.size(), 36);
    EXPECT_FALSE(resourceId.contains(QLatin1Char('{')));
    // The times come from the test clock and not from the system, which is why they can be
    // compared exactly.
    EXPECT_DOUBLE_EQ(created, ResourceTestDay());
    EXPECT_DOUBLE_EQ(module_->Resources->GetAsDateTime("LastModificationTime"), ResourceTestDay());
    // A save also leaves a value under the last-change key of the Resources table. Only its
    // presence is checked, not its form.
    QString marker;
    module_->ReadDBValue(1, LastChangeKey(QStringLiteral("Resources")), marker);
    EXPECT_FALSE(marker.isEmpty());

    // Loaded again, every value shows as it was saved.
    TResourceItemEditor2Form* again = editorOf(id);
    EXPECT_EQ(again->edName->text(), QStringLiteral("Garden chair Ж"));
    EXPECT_EQ(again->ItemType(), 20);
    // The order counts, since the lists are compared element by element. Page 5 is listed for a
    // product and is missing for kind 30 in the test of the kinds.
    EXPECT_EQ(again->PageListPages(), (QList<int>{0, 5, 4, 6, 1, 2, 3}));
    EXPECT_DOUBLE_EQ(again->edStartDate->Value(), EncodeDate(2026, 1, 5) + 0.5);
    // A date stored as 0 loads as an empty field with the value 0 and is not replaced by the
    // current day.
    EXPECT_DOUBLE_EQ(again->edLastVisit->Value(), 0);
    EXPECT_EQ(again->TimeField(0, false)->time(), QTime(8, 30));
    EXPECT_EQ(again->TimeField(6, true)->time(), QTime(16, 0));
    EXPECT_EQ(again->smiLocations[1]->text(), QStringLiteral("Site 3"));
    EXPECT_EQ(again->edStock[0]->value(), 42);
    EXPECT_DOUBLE_EQ(again->edCustomvalues[3]->value(), 117.5);
    // For a loaded resource the caption is made from the tax line's name and the rate without
    // trailing zeros. A line chosen from the menu shows its name alone.
    EXPECT_EQ(again->cbTaxCode->text(), QStringLiteral("Standard, 17.5%"));
    EXPECT_EQ(again->rbStatus[1]->isChecked(), true);
    EXPECT_EQ(again->IconIndex(), 7);
    // Filling the fields from the row must not count as a change, although it sets the same
    // widgets that the user edits.
    EXPECT_FALSE(again->Modified());
    // The clock moves one day on, so a CreationDate written again would differ from the first one,
    // while LastModificationTime has to follow the clock.
    SetTestClock(ResourceTestDay() + 1);
    type(again->edDesc, QStringLiteral("Folding, blue"));
    ASSERT_TRUE(again->SaveResource());
    ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(id)));
    EXPECT_EQ(module_->Resources->GetAsWideString("ResourceID"), resourceId);
    EXPECT_DOUBLE_EQ(module_->Resources->GetAsDateTime("CreationDate"), created);
    EXPECT_DOUBLE_EQ(module_->Resources->GetAsDateTime("LastModificationTime"), ResourceTestDay() + 1);
    EXPECT_DOUBLE_EQ(module_->Resources->GetAsDateTime("LastIndexTime"), 0);
    // Still one row: the second save changed the existing row and did not append another.
    EXPECT_EQ(rowCount(), 1);
}

// The length limits of the edit fields are compared with fixed numbers, and then two fields are
// filled to their limit, so a column narrower than its field would show as a shorter text after
// the save.
TEST_F(ResourceEditor, EachTextFieldTakesItsColumnsWidth)
{
    TResourceItemEditor2Form* editor = newEditor();
    const struct {
        QLineEdit* edit;
        int width;
    } fields[] = {{editor->edName, 80},          {editor->edContactName, 64}, {editor->edOtherref1, 64},
                  {editor->edCustomtexts[0], 64}, {editor->edCustomtexts[4], 64}, {editor->edDesc, 250},
                  {editor->edMail, 128}};
    for (const auto& f : fields)
        EXPECT_EQ(f.edit->maxLength(), f.width) << f.edit->objectName().toStdString();
    // What fits is stored whole.
    type(editor->edName, QString(80, QLatin1Char('n')));
    // Exactly at the limit, which is the longest text that the field lets through to the column.
    type(editor->edContactName, QString(64, QLatin1Char('c')));
    ASSERT_TRUE(editor->SaveResource());
    ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(editor->ResourceId)));
    EXPECT_EQ(module_->Resources->GetAsWideString("Caption").size(), 80);
    EXPECT_EQ(module_->Resources->GetAsWideString("ContactName").size(), 64);
}

// Four ways in which a save or an opening can fail are run one after the other on the same table.
// The row count carries over: only "Trimmed" is left in the end, so each rowCount() check expects
// 1.
TEST_F(ResourceEditor, TheFolderChooserTheNameCheckAndARowGoneMeanwhile)
{
    Said said;
    int asked = 0;
    // The chooser is replaced by one that counts its calls and cancels. Without the replacement
    // the save would wait for a user.
    module_->RunChooseFolderDialog = [&](QDialog&) {
        ++asked;
        return int(QDialog::Rejected);
    };
    // No name: the message, the window stays.
    TResourceItemEditor2Form* editor = newEditor();
    // Blanks alone count as no name, because the name is trimmed before it is checked.
    type(editor->edName, QStringLiteral("   "));
    editor->TeButton1Click();
    EXPECT_EQ(said.Texts, QStringList{QStringLiteral("You must enter a descriptive name.")});
    EXPECT_TRUE(editor->isVisible());
    // The name is stored without the blanks around it; the window closes.
    type(editor->edName, QStringLiteral("  Trimmed\t "));
    // The tab goes as well as the spaces. The button saves and then closes the window, whereas
    // SaveResource leaves a successfully saved editor open.
    editor->TeButton1Click();
    EXPECT_FALSE(editor->isVisible());
    // The editor object is still read after its window closed, so it must not be deleted on
    // closing.
    ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(editor->ResourceId)));
    EXPECT_EQ(module_->Resources->GetAsWideString("Caption"), QStringLiteral("Trimmed"));
    // No folder: the chooser; cancelled, nothing is written and the close
    // question asks; "Do Not Cancel" keeps every typed value.
    module_->CurrentFolders[size_t(kResourcesSection)].Id = 0;
    // A new resource takes the section's current folder when its editor opens, so the folder has
    // to be set to 0 before this call.
    TResourceItemEditor2Form* homeless = newEditor();
    EXPECT_EQ(homeless->FolderId(), 0);
    type(homeless->edName, QStringLiteral("Homeless"));
    type(homeless->edContactName, QStringLiteral("Nobody"));
    said.Texts.clear();
    // The "no" answer to the close question means that the changes are not to be dropped, so the
    // window has to stay.
    said.Answers = {int(mrNoSlot)};
    homeless->TeButton1Click();
    // One call in all: the saves before this one had a folder and did not need the chooser.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(rowCount(), 1);
    EXPECT_EQ(said.Texts,
              QStringList{QStringLiteral("This record hasn't been saved. Are you sure you want to cancel changes?")});
    EXPECT_TRUE(homeless->isVisible());
    EXPECT_EQ(homeless->edName->text(), QStringLiteral("Homeless"));
    EXPECT_EQ(homeless->edContactName->text(), QStringLiteral("Nobody"));
    EXPECT_TRUE(homeless->Modified());

    // A row deleted while its editor was open.
    const int id = AddResourceRow(*module_, folder_, QStringLiteral("Going"));
    TResourceItemEditor2Form* going = editorOf(id);
    // The row is deleted through the table itself, so the open editor is not told and can only
    // notice it when saving.
    ASSERT_TRUE(module_->Resources->LocateAndDelete("id", TVariant::FromInteger(id)));
    type(going->edDesc, QStringLiteral("late"));
    said.Texts.clear();
    EXPECT_FALSE(going->SaveResource());
    // Waiting events run first, so that a close which the editor has posted takes effect before
    // the window is checked.
    QApplication::processEvents();
    EXPECT_EQ(said.Texts,
              QStringList{QStringLiteral("Unable to save this record because it no longer exists in the database.")});
    EXPECT_FALSE(going->isVisible());
    // The failed save must not bring the deleted row back as a new one.
    EXPECT_EQ(rowCount(), 1);
    // And while loading: closed without a question.
    said.Texts.clear();
    // The id no longer leads to a row, so the editor has nothing to load.
    TResourceItemEditor2Form* gone = editorOf(id);
    QApplication::processEvents();
    EXPECT_FALSE(gone->isVisible());
    EXPECT_TRUE(said.Texts.isEmpty());
}

// The right is checked at each save and depends on whether the resource is new or already stored.
// One editor stays open while the rights change, which shows that the rights at the time of
// opening do not decide.
TEST_F(ResourceEditor, SavingNeedsTheRightToAddOrToChange)
{
    Said said;
    const int id = AddResourceRow(*module_, folder_, QStringLiteral("Kept"));
    // Changing is allowed here and adding is not, so the new resource is refused while the stored
    // one can still be saved.
    RestrictTo({kAccessResources, kEditResources});
    TResourceItemEditor2Form* fresh = newEditor();
    type(fresh->edName, QStringLiteral("Refused"));
    fresh->TeButton1Click();
    EXPECT_EQ(said.Texts, QStringList{QStringLiteral("You do not have the permission to add resources.")});
    // A refused save keeps the window open, so what was typed is not lost.
    EXPECT_TRUE(fresh->isVisible());
    EXPECT_EQ(rowCount(), 1);
    TResourceItemEditor2Form* kept = editorOf(id);
    type(kept->edDesc, QStringLiteral("allowed"));
    EXPECT_TRUE(kept->SaveResource());
    // Now the other way round: adding without changing. The editor that could save a moment ago
    // has to be refused.
    RestrictTo({kAccessResources, kAddResources});
    said.Texts.clear();
    type(kept->edDesc, QStringLiteral("refused"));
    EXPECT_FALSE(kept->SaveResource());
    EXPECT_EQ(said.Texts, QStringList{QStringLiteral("You do not have the permission to change resources.")});
    ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(id)));
    // The column still holds the text of the last permitted save, so the refused one wrote
    // nothing.
    EXPECT_EQ(module_->Resources->GetAsWideString("ShortDesc"), QStringLiteral("allowed"));
}

// Every kind of change makes "&Cancel" ask, those the older editor let go
// without a question included.
TEST_F(ResourceEditor, EveryKindOfChangeMakesClosingAsk)
{
    module_->FlagMarkers->Append();
    module_->FlagMarkers->SetAsWideString("Name", QStringLiteral("R&D"));
    module_->FlagMarkers->Post();
    // The id is given on Post, so it is read after that and before another row is appended.
    const int flag = int(module_->FlagMarkers->GetLastAutoIncValue("id"));
    const int id = AddResourceRow(*module_, folder_, QStringLiteral("Asked"), [](TVelmDBTable& Row) {
        Row.SetAsInteger("ItemType", 20);
    });
    // A second folder, as the folder counts as changed only when the chooser returns a different
    // one.
    const int other = module_->AddFolder(folder_, TFolderType(kResourceFolderType), QString(), 2, 0,
                                         kResourceFolderImage, QStringLiteral("Other"));
    // The real chooser form is driven here in place of a user: it is shown, its waiting events
    // run, the node of the other folder is selected and OK is clicked. The form's own result is
    // returned, so its OK handling takes part in the test.
    module_->RunChooseFolderDialog = [&](QDialog& Dialog) {
        auto& form = static_cast<TChooseItemFolderForm&>(Dialog);
        form.show();
        QApplication::processEvents();
        TNavNode* node = WalkNavigatorNodes(*form.vst, true, [other](TNavNode* Node) { return Node->Data()->Id == other; });
        // Without the node the chooser counts as cancelled; the folder entry below then fails on
        // its own FolderId check.
        if (!node)
            return int(QDialog::Rejected);
        form.vst->FocusAndSelect(node);
        form.btnOK->click();
        return form.result();
    };
    // True means that a colour was chosen. This replacement serves both the header colour and the
    // day colour.
    module_->RunColorDialog = [](int32_t& Color) {
        Color = 0x00FF00;
        return true;
    };
    // Each entry makes one change through the handler or widget a user would reach, so a handler
    // that forgets to mark the editor as changed fails under its own name. A new kind of change
    // needs an entry here. Removing the picture has to count even though this test stores none.
    const struct {
        const char* what;
        std::function<void(TResourceItemEditor2Form&)> change;
    } changes[] = {
        {"name", [](TResourceItemEditor2Form& E) { type(E.edName, QStringLiteral("Other name")); }},
        {"folder", [other](TResourceItemEditor2Form& E) {
             // Checked at once, because a chooser that was cancelled would leave the folder as it
             // was.
             E.ChooseFolderClick();
             EXPECT_EQ(E.FolderId(), other);
         }},
        {"flag", [flag](TResourceItemEditor2Form& E) { E.ChooseFlag(flag); }},
        {"list colour", [](TResourceItemEditor2Form& E) { E.cpColor->ChoosePalette(2); }},
        {"header colour", [](TResourceItemEditor2Form& E) { E.ChooseHeaderColor(); }},
        {"day colour", [](TResourceItemEditor2Form& E) { E.ChooseDayColor(); }},
        {"working day", [](TResourceItemEditor2Form& E) { E.WorkDayBox(0)->click(); }},
        {"start time", [](TResourceItemEditor2Form& E) { E.TimeField(4, false)->setTime(QTime(7, 15)); }},
        {"shown in calendar", [](TResourceItemEditor2Form& E) { E.cbShowInCalendar->click(); }},
        {"measure", [](TResourceItemEditor2Form& E) { E.edMeasures[1]->setValue(3); }},
        {"stock level", [](TResourceItemEditor2Form& E) { E.edStock[3]->setValue(9); }},
        {"location cell", [](TResourceItemEditor2Form& E) { E.LocationCell(3, 3)->setValue(1); }},
        {"tax code", [](TResourceItemEditor2Form& E) { E.ChooseTaxLine(QStringLiteral("Reduced=5.00%")); }},
        {"department", [](TResourceItemEditor2Form& E) { E.ChooseDepartment(0, QStringLiteral("Site 2")); }},
        {"unit", [](TResourceItemEditor2Form& E) { E.ChooseUnit(2, QStringLiteral("mm")); }},
        {"kind", [](TResourceItemEditor2Form& E) { E.ChooseKind(30); }},
        {"status", [](TResourceItemEditor2Form& E) { E.rbStatus[2]->click(); }},
        {"date", [](TResourceItemEditor2Form& E) { E.edCustomDate1->SetToday(); }},
        {"icon", [](TResourceItemEditor2Form& E) { E.IconPalette()->ClickCell(0, 3); }},
        {"reference", [](TResourceItemEditor2Form& E) { E.GenerateReference(); }},
        {"picture removed", [](TResourceItemEditor2Form& E) { E.RemovePictureClick(); }},
        {"all same", [](TResourceItemEditor2Form& E) { E.TeCheckBox8->click(); }},
    };
    // Each round opens an editor on the same row and drops its change at the end. Nothing is
    // saved, so every round starts from the same stored values.
    for (const auto& c : changes) {
        SCOPED_TRACE(c.what);
        TResourceItemEditor2Form* editor = editorOf(id);
        // If loading alone marked the editor as changed, the check after the change would prove
        // nothing, so the test stops here.
        ASSERT_FALSE(editor->Modified());
        c.change(*editor);
        EXPECT_TRUE(editor->Modified());
        // A new Said for each round, so that Texts starts empty and the count of one question
        // belongs to this change only.
        Said said;
        // First "no": exactly one question and the window stays. Then "yes" closes it, which also
        // leaves no window open for the next round.
        said.Answers = {int(mrNoSlot)};
        editor->close();
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(said.Texts.size(), 1);
        said.Answers = {int(mrYesSlot)};
        editor->close();
        EXPECT_FALSE(editor->isVisible());
    }
    // Without a change, closing does not ask.
    Said said;
    // The counterpart to the loop: an editor that asked every time would pass all the rounds above
    // and fail here.
    TResourceItemEditor2Form* untouched = editorOf(id);
    untouched->close();
    EXPECT_FALSE(untouched->isVisible());
    EXPECT_TRUE(said.Texts.isEmpty());
}

// The menus are read through their actions without being shown, and the kinds are compared by the
// pages they list and by the groups they hide.
TEST_F(ResourceEditor, TheHeaderMenusAndTheKinds)
{
    module_->FlagMarkers->Append();
    module_->FlagMarkers->SetAsWideString("Name", QStringLiteral("R&D"));
    // This flag adds "[On Home Page]" to the marker's caption in the menu.
    module_->FlagMarkers->SetAsBoolean("ShowOnHomePage", true);
    module_->FlagMarkers->Post();
    TResourceItemEditor2Form* editor = newEditor();
    EXPECT_EQ(editor->smiResourceKind->text(), QStringLiteral("Person/User"));
    // A page can stand in the list twice, as 7 does here, so a position in the list is not the
    // same as a page number.
    EXPECT_EQ(editor->PageListPages(), (QList<int>{0, 1, 2, 3, 7, 7, 8, 9}));
    EXPECT_EQ(editor->CurrentPage(), 0);
    // The menu is filled when it is about to show; sending the signal by hand fills it without
    // opening a popup that would wait for a click.
    emit editor->FlagMenu->aboutToShow();
    QStringList captions;
    for (QAction* item : editor->FlagMenu->actions())
        captions << item->text();
    // The ampersand of "R&D" is doubled, since a single one in a menu text marks the shortcut
    // letter and would vanish from the caption.
    EXPECT_TRUE(captions.contains(QStringLiteral("R&&D [On Home Page]"))) << captions.join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(captions.contains(QStringLiteral("Not Flagged")));
    EXPECT_EQ(captions.last(), QStringLiteral("Cancel"));
    emit editor->TypeMenu->aboutToShow();
    EXPECT_EQ(editor->TypeMenu->actions().first()->text(), QStringLiteral("Manage Resource Types"));
    emit editor->CategoryMenu->aboutToShow();
    EXPECT_EQ(editor->CategoryMenu->actions().first()->text(), QStringLiteral("Manage Resource Categories"));
    // Product to service: the dimensions and "Last Visit" hide but keep their values.
    editor->ChooseKind(20);
    // isHidden() tells whether the widget itself was hidden. isVisible() would also be false for a
    // group on a page that is not the current one.
    EXPECT_FALSE(editor->DimensionsGroup->isHidden());
    editor->edMeasures[0]->setValue(4);
    editor->edLastVisit->SetValue(EncodeDate(2026, 2, 1));
    editor->ChooseKind(30);
    EXPECT_TRUE(editor->DimensionsGroup->isHidden());
    EXPECT_TRUE(editor->edLastVisit->isHidden());
    EXPECT_FALSE(editor->StatusGroup->isHidden());
    EXPECT_EQ(editor->PageListPages(), (QList<int>{0, 4, 6, 1, 2, 3}));
    // CollectValues reads hidden fields too. If it skipped them, a change of kind and back would
    // lose what the user had entered.
    EXPECT_DOUBLE_EQ(editor->CollectValues().Measures[0], 4);
    EXPECT_DOUBLE_EQ(editor->CollectValues().LastVisit, EncodeDate(2026, 2, 1));
    // The page list leads to the pages.
    editor->SelectPage(rpLocations);
    EXPECT_EQ(editor->CurrentPage(), rpLocations);
    // Test clock 14:05:09 on 3 February 2024.
    SetTestClock(EncodeDate(2024, 2, 3) + EncodeTime(14, 5, 9, 0));
    // The reference is the clock as two digits each of year, month, day, hour, minute and second:
    // 24 02 03 14 05 09.
    editor->GenerateReference();
    EXPECT_EQ(editor->edSerialNum->text(), QStringLiteral("240203140509"));
}

// The three "All Same" boxes, the order of start and end, the icon cells and the defaults of a new
// week. The steps build on each other: each one starts from the times and ticks that the previous
// one left.
TEST_F(ResourceEditor, WorkingHoursAsTheUserSetsThem)
{
    // Seven ends of 17:30 load with the ends' "All Same" checked and six
    // fields disabled; unchecking keeps the values.
    const int id = AddResourceRow(*module_, folder_, QStringLiteral("Ann"), [](TVelmDBTable& Row) {
        // All the ends are alike, but Wednesday (day 2) starts at 10:00 and the other days at
        // 9:00. So on loading the ends' box has to be checked and the starts' box must not be.
        for (int day = 0; day < 7; ++day) {
            Row.SetAsDateTime(DayEndsColumn(day).toStdString(), TimeOfDayValue(17, 30));
            Row.SetAsDateTime(DayBeginsColumn(day).toStdString(), TimeOfDayValue(day == 2 ? 10 : 9, 0));
        }
    });
    TResourceItemEditor2Form* editor = editorOf(id);
    EXPECT_TRUE(editor->TeCheckBox9->isChecked());
    EXPECT_FALSE(editor->TeCheckBox8->isChecked());
    // The loop begins with day 1, because Monday's field stays open: it sets the value for all
    // days while the box is checked.
    for (int day = 1; day < 7; ++day) {
        EXPECT_FALSE(editor->TimeField(day, true)->isEnabled()) << day;
        EXPECT_TRUE(editor->TimeField(day, false)->isEnabled()) << day;
    }
    // The hint shows as long as at least one of the three boxes is checked; it goes only when the
    // last one is unchecked further down.
    EXPECT_FALSE(editor->lblAllSameHint->isHidden());
    editor->TeCheckBox9->click();
    for (int day = 0; day < 7; ++day) {
        EXPECT_TRUE(editor->TimeField(day, true)->isEnabled()) << day;
        EXPECT_EQ(editor->TimeField(day, true)->time(), QTime(17, 30)) << day;
    }
    // The working days' box is still checked (seven days alike).
    EXPECT_TRUE(editor->TeCheckBox10->isChecked());
    EXPECT_FALSE(editor->lblAllSameHint->isHidden());
    // Monday and Friday alike (every day runs the rules).
    for (int day : {0, 4}) {
        SCOPED_TRACE(day);
        editor->TimeField(day, false)->setTime(QTime(9, 0));
        // An end before the start is raised to the start: 7:00 against 9:00 becomes 9:00.
        editor->TimeField(day, true)->setTime(QTime(7, 0));
        EXPECT_EQ(editor->TimeField(day, true)->time(), QTime(9, 0));
        // The end goes back to 17:00 first, as the previous step left it at 9:00 and the next one
        // needs a later end to run into.
        editor->TimeField(day, true)->setTime(QTime(17, 0));
        // A start after the end is lowered to the end: 18:00 against 17:00 becomes 17:00. In both
        // cases the field just edited gives way and the other one keeps its value.
        editor->TimeField(day, false)->setTime(QTime(18, 0));
        EXPECT_EQ(editor->TimeField(day, false)->time(), QTime(17, 0));
    }
    // Unchecked, each working day on its own; checked again, Monday's
    // state for every day, and Monday's clicks carry over.
    editor->TeCheckBox10->click();
    EXPECT_TRUE(editor->lblAllSameHint->isHidden());
    // Monday is ticked while the box is unchecked, so Sunday must not follow.
    editor->WorkDayBox(0)->click();
    EXPECT_FALSE(editor->WorkDayBox(6)->isChecked());
    // Checking the box again copies Monday's tick to the other six days and disables them.
    editor->TeCheckBox10->click();
    for (int day = 1; day < 7; ++day) {
        EXPECT_TRUE(editor->WorkDayBox(day)->isChecked());
        EXPECT_FALSE(editor->WorkDayBox(day)->isEnabled());
    }
    editor->WorkDayBox(0)->click();
    EXPECT_FALSE(editor->WorkDayBox(6)->isChecked());
    // With 45 icons the sixth cell of the third row does nothing.
    editor->IconPalette()->SetIconCount(45);
    // A known icon is chosen first, so a click that does nothing can be told from one that picks
    // something.
    editor->ChooseIcon(2);
    // A row holds 20 cells, so row 2, cell 5 is index 2 * 20 + 5 = 45. With 45 icons the last
    // index is 44, which is cell 4 of that row.
    editor->IconPalette()->ClickCell(2, 5);
    EXPECT_EQ(editor->IconIndex(), 2);
    editor->IconPalette()->ClickCell(2, 4);
    EXPECT_EQ(editor->IconIndex(), 44);
    // A new resource's week: unchecked, 00:00 to 23:59.
    TResourceItemEditor2Form* fresh = newEditor();
    EXPECT_FALSE(fresh->WorkDayBox(2)->isChecked());
    EXPECT_EQ(fresh->TimeField(3, false)->time(), QTime(0, 0));
    EXPECT_EQ(fresh->TimeField(3, true)->time(), QTime(23, 59));
    EXPECT_EQ(fresh->TimeField(0, true)->displayFormat(), QStringLiteral("HH:mm"));
    // The name is typed first within the same expression, because a save without a name is
    // refused.
    ASSERT_TRUE((type(fresh->edName, QStringLiteral("Week")), fresh->SaveResource()));
    ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(fresh->ResourceId)));
    // 23:59 is minute 1439 of 1440, and 1439 / 1440 = 0.99930555 of a day. The untouched default
    // has to reach the column as that fraction.
    EXPECT_NEAR(module_->Resources->GetAsDateTime("Sun_DayEnds"), 0.999305555, 1e-8);
}

// One editor serves the whole test, so every figure has to be recalculated over the result of the
// step before and not just once from empty fields.
TEST_F(ResourceEditor, PricesRecalculateAsTheUserTypes)
{
    TResourceItemEditor2Form* editor = newEditor();
    editor->ChooseKind(20);
    // Without costs the profit equals the gross price and the margin is 100 percent. In the last
    // case the gross price is 0, and the margin has to be 0 where a plain division would have no
    // result.
    const struct {
        double net, rate, tax, gross, profit, margin;
    } cases[] = {{100, 17.5, 17.5, 117.5, 117.5, 100}, {10, 5, 0.5, 10.5, 10.5, 100}, {0.3, 10, 0.03, 0.33, 0.33, 100},
                 {0, 5, 0, 0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.net);
        // The rate is set before the net price, so between the two the figures mix this case with
        // the last one; they are compared only after both.
        editor->edCustomvalues[1]->setValue(c.rate);
        editor->edCustomvalues[0]->setValue(c.net);
        EXPECT_NEAR(editor->edCustomvalues[2]->value(), c.tax, 1e-9);
        EXPECT_NEAR(editor->edCustomvalues[3]->value(), c.gross, 1e-9);
        EXPECT_NEAR(editor->edCustomvalues[4]->value(), c.profit, 1e-9);
        EXPECT_NEAR(editor->cxSpinEdit6->value(), c.margin, 1e-9);
    }
    // Every location cell changes its row's total and the total cost at once.
    editor->edCustomvalues[1]->setValue(0);
    // With a rate of 0 the gross price equals the net price of 1000, so below the profit is simply
    // 1000 less the total cost.
    editor->edCustomvalues[0]->setValue(1000);
    double total = 0;
    // The order matches the rows of LocationCell: storage, production, advertising, dispatch.
    QDoubleSpinBox* rowTotals[4] = {editor->edStorageCost, editor->edProductionCost, editor->edAdvertisingCost,
                                    editor->edDispatchCost};
    for (int row = 0; row < 4; ++row)
        for (int cell = 0; cell < 4; ++cell) {
            // The cells get 1, 2, 3 and 4, so a row's total runs 1, 3, 6, 10, which is (cell + 1)
            // * (cell + 2) / 2. That product is always even, so the integer division loses
            // nothing. After four rows the total is 40 and the profit 960.
            editor->LocationCell(row, cell)->setValue(1 + cell);
            total += 1 + cell;
            EXPECT_DOUBLE_EQ(rowTotals[row]->value(), (cell + 1) * (cell + 2) / 2) << row << " " << cell;
            EXPECT_DOUBLE_EQ(editor->edTotalProductCost->value(), total) << row << " " << cell;
            EXPECT_DOUBLE_EQ(editor->edCustomvalues[4]->value(), 1000 - total) << row << " " << cell;
        }
    // The tax code menu: "Edit Tax Rates", a separator and the lines; a
    // line gives its whole rate.
    editor->cbTaxCodePopup();
    const QList<QAction*> items = editor->TaxCodeMenu->actions();
    // An ASSERT, because the lines below index into the list.
    ASSERT_GE(items.size(), 5);
    EXPECT_EQ(items[0]->text(), QStringLiteral("Edit Tax Rates"));
    EXPECT_TRUE(items[1]->isSeparator());
    EXPECT_EQ(items[2]->text(), QStringLiteral("Standard=17.50%"));
    // A line is read as name, equals sign and rate. At 100 percent the tax on the net price of
    // 1000 is 1000, which also shows that choosing a line recalculates the prices.
    editor->ChooseTaxLine(QStringLiteral("Luxury=100.00%"));
    EXPECT_DOUBLE_EQ(editor->edCustomvalues[1]->value(), 100);
    EXPECT_EQ(editor->cbTaxCode->text(), QStringLiteral("Luxury"));
    EXPECT_DOUBLE_EQ(editor->edCustomvalues[2]->value(), 1000);
    // All three decimals are kept: the rate is not cut to the two that the other lines show.
    editor->ChooseTaxLine(QStringLiteral("Precise=12.345%"));
    EXPECT_DOUBLE_EQ(editor->edCustomvalues[1]->value(), 12.345);
    // A line without an equals sign is ignored, so the rate of the line before stays.
    editor->ChooseTaxLine(QStringLiteral("no equals"));
    EXPECT_DOUBLE_EQ(editor->edCustomvalues[1]->value(), 12.345);
    // A loaded rate of 5 shows the first line of that rate.
    const int id = AddResourceRow(*module_, folder_, QStringLiteral("Reduced"), [](TVelmDBTable& Row) {
        Row.SetAsInteger("ItemType", 30);
        // Only the rate is set here and no tax name, so the caption has to be found by comparing
        // the rate with the tax lines.
        Row.SetAsFloat("Customvalue2", 5);
    });
    EXPECT_EQ(editorOf(id)->cbTaxCode->text(), QStringLiteral("Reduced, 5%"));
    // Stock fields take whole numbers only.
    for (QSpinBox* stock : editor->edStock)
        EXPECT_NE(stock, nullptr);
}

// Pictures from a file, the clipboard and the desktop end up within 128 by 128 pixels with their
// proportions kept. The bytes are then followed through save, load and export.
TEST_F(ResourceEditor, ThePictureRule)
{
    Said said;
    const QString dir = dir_.path();
    // Writes a plain picture of the given size and returns its path; the image format follows from
    // the file's suffix.
    const auto picture = [&](int Width, int Height, const char* Format) {
        const QString path = dir + QStringLiteral("/p%1x%2.%3").arg(Width).arg(Height).arg(QLatin1String(Format));
        QImage image(Width, Height, QImage::Format_RGB32);
        image.fill(QColor(40, 120, 200));
        EXPECT_TRUE(image.save(path));
        return path;
    };
    TResourceItemEditor2Form* editor = newEditor();
    // Without a picture this button is disabled; the loop below expects it to follow each load.
    EXPECT_FALSE(editor->MMButton8->isEnabled());
    const struct {
        int w, h;
        const char* format;
        QSize stored;
    } cases[] = {{400, 100, "png", {128, 32}}, {100, 400, "bmp", {32, 128}}, {128, 128, "jpg", {128, 128}},
                 {4001, 10, "png", {}}, {10, 4001, "png", {}}};
    // The longer side becomes 128: 400 x 100 is scaled by 128 / 400 = 0.32 to 128 x 32. A side of
    // 4001 pixels, whichever it is, is refused without a message and leaves no picture.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        // The picture of the round before is removed first; otherwise a refused file would leave
        // it in place and the check for an empty picture would fail.
        editor->RemovePictureClick();
        editor->LoadPictureFile(picture(c.w, c.h, c.format));
        // A default QSize is -1 x -1, while a picture that is not there reports 0 x 0, hence the
        // replacement.
        EXPECT_EQ(editor->Picture().size(), c.stored.isValid() ? c.stored : QSize(0, 0));
        EXPECT_EQ(IsJpegImage(editor->PictureJpeg()), c.stored.isValid());
        EXPECT_EQ(editor->MMButton8->isEnabled(), c.stored.isValid());
    }
    EXPECT_TRUE(said.Texts.isEmpty());
    // The clipboard: at most 2,000 pixels either way.
    QApplication::clipboard()->setImage(QImage(2001, 50, QImage::Format_RGB32));
    // Emptied before pasting, so the null picture below shows that the paste brought nothing in.
    editor->RemovePictureClick();
    editor->PasteFromClipboardClick();
    EXPECT_TRUE(editor->Picture().isNull());
    QImage pasted(300, 150, QImage::Format_RGB32);
    pasted.fill(Qt::red);
    QApplication::clipboard()->setImage(pasted);
    editor->PasteFromClipboardClick();
    // 300 x 150 is scaled by 128 / 300 to 128 x 64.
    EXPECT_EQ(editor->Picture().size(), QSize(128, 64));
    // The desktop capture asks first and takes the rectangle the user marks.
    SetDesktopAreaChooser([](const QImage&, QRect& Area) {
        // Stands in for the user who marks the area; true means that an area was marked.
        Area = QRect(0, 0, 60, 40);
        return true;
    });
    // A "no" to the explanation stops the capture, so the pasted 128 x 64 picture has to stay.
    said.Answers = {int(mrNoSlot)};
    editor->CaptureDesktopClick();
    EXPECT_EQ(editor->Picture().size(), QSize(128, 64));
    ASSERT_EQ(said.Texts.size(), 1);
    EXPECT_TRUE(said.Texts[0].startsWith(QStringLiteral("Click on the \"Capture\" button below")));
    // Where the desktop cannot be grabbed, the capture has nothing to take and this part is
    // skipped. The 60 x 40 area is smaller than the limit and is not enlarged.
    if (!GrabDesktop().isNull()) {
        editor->CaptureDesktopClick();
        EXPECT_EQ(editor->Picture().size(), QSize(60, 40));
    }
    SetDesktopAreaChooser({});
    // Saved and loaded: a progressive JPEG of that size.
    type(editor->edName, QStringLiteral("Pictured"));
    editor->LoadPictureFile(picture(400, 100, "png"));
    ASSERT_TRUE(editor->SaveResource());
    const int id = editor->ResourceId;
    ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(id)));
    // These bytes are the reference for the rest of the test: a later save and the export both
    // have to return exactly the same ones.
    const QByteArray stored = ItemBlobBytes(*module_->Resources, "ThumbImage");
    const QString jpeg = dir + QStringLiteral("/stored.jpg");
    {
        // The braces end the file's life here, which closes it and writes out the buffer before
        // another program reads it.
        QFile file(jpeg);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(stored);
    }
    // A decoder other than Qt's judges the stored bytes, as QImage would not tell whether the JPEG
    // is progressive. It needs Python 3 with PIL at this path.
    const ProgramResult pil = RunProgram({"/usr/bin/python3", "-c",
                                          "import sys\nfrom PIL import Image\nim=Image.open(sys.argv[1])\n"
                                          "print(im.format, im.size[0], im.size[1], bool(im.info.get('progressive')))",
                                          jpeg.toStdString()});
    EXPECT_EQ(pil.output, "JPEG 128 32 True\n");
    // A PNG file image in ThumbImage shows no picture; the next save empties it.
    const QByteArray png = [] {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        // The pixels are never set, since only the file format matters here.
        QImage(20, 20, QImage::Format_RGB32).save(&buffer, "PNG");
        return bytes;
    }();
    const int other = AddResourceRow(*module_, folder_, QStringLiteral("PNG inside"),
                                     [&](TVelmDBTable& Row) { StoreItemThumbnail(Row, png); });
    TResourceItemEditor2Form* pngEditor = editorOf(other);
    EXPECT_TRUE(pngEditor->Picture().isNull());
    EXPECT_FALSE(pngEditor->MMButton12->isEnabled());
    // Nothing was changed in this editor, yet the save still writes the row and with it the empty
    // picture.
    ASSERT_TRUE(pngEditor->SaveResource());
    ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(other)));
    EXPECT_TRUE(ItemBlobBytes(*module_->Resources, "ThumbImage").isEmpty());
    // A loaded JPEG is kept as it was by a save that does not touch it.
    TResourceItemEditor2Form* kept = editorOf(id);
    EXPECT_EQ(kept->Picture().size(), QSize(128, 32));
    type(kept->edDesc, QStringLiteral("kept"));
    ASSERT_TRUE(kept->SaveResource());
    ASSERT_TRUE(module_->Resources->Locate("id", TVariant::FromInteger(id)));
    // Compared byte by byte: encoding the picture anew on each save would change the bytes and
    // lose quality each time.
    EXPECT_EQ(ItemBlobBytes(*module_->Resources, "ThumbImage"), stored);
    // "Save image" writes the JPEG.
    SetFileDialogPresenter([&](TFileDialog& Dialog) {
        // Takes the place of the file dialog: it sets the name a user would pick, and true accepts
        // it.
        Dialog.FileName = dir + QStringLiteral("/saved.jpg");
        return true;
    });
    kept->SavePictureClick();
    // Taken out again before the test ends, because the lambda refers to local variables of this
    // test.
    SetFileDialogPresenter({});
    QFile saved(dir + QStringLiteral("/saved.jpg"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), stored);
}

// The editor is opened here by the program's own commands and not by the test helpers, so
// registration, the current ids and the list of open editors are part of what is tested.
TEST_F(ResourceEditor, TheCommandsOpenOneEditorPerResourceAndLinkANewOne)
{
    Said said;
    RegisterResourceEditor();
    open();
    show(folder_);
    const int id = AddResourceRow(*module_, folder_, QStringLiteral("Twice"));
    // EditItem has no id among its arguments; it takes the resource from CurrentResID.
    module_->DatabaseState.CurrentResID = id;
    QWidget* first = module_->EditItem(Tdm::TEditCommand::Resource);
    ASSERT_NE(first, nullptr);
    // The window must outlive a close, because the test keeps the pointer and hands it to editors_
    // like the editors it opens itself.
    first->setAttribute(Qt::WA_DeleteOnClose, false);
    editors_.push_back(dynamic_cast<TResourceItemEditor2Form*>(first));
    // Asked for the same resource again, the command returns the window already open. Two editors
    // on one row could overwrite each other's changes.
    QWidget* second = module_->EditItem(Tdm::TEditCommand::Resource);
    EXPECT_EQ(second, first);
    EXPECT_EQ(OpenResourceEditors().size(), 1);
    EXPECT_EQ(static_cast<TResourceItemEditor2Form*>(first)->edName->text(), QStringLiteral("Twice"));

    // "Add Linked Resource" from a current note: one Links row from the
    // note to the new resource, and the resources window's links list
    // shows the note at once.
    const int note = module_->AddFolder(0, TFolderType(202), QString(), 0, 0, 0, QStringLiteral("Meeting note"));
    // The section and the current note together make the note the source of the link.
    // UpdateActions comes after both, so the actions see the new state.
    module_->SetCurrentSection(4);
    module_->DatabaseState.CurrentNoteID = note;
    module_->UpdateActions();
    said.Answers = {int(mrYesSlot)};
    module_->Action(QStringLiteral("actAddLinkedResource"))->trigger();
    TResourceItemEditor2Form* linked = OpenResourceEditors().last();
    // Had the command opened nothing, the last editor in the list would still be the first one,
    // and the checks below would look at the wrong window.
    ASSERT_NE(linked, first);
    track(linked);
    // The editor only remembers the link's source for now. The resource has no id until it is
    // saved, so the Links row can be written only then.
    EXPECT_EQ(linked->LinkRequest.FromId, note);
    EXPECT_EQ(linked->LinkRequest.FromIdType, 1000);
    type(linked->edName, QStringLiteral("Linked resource"));
    ASSERT_TRUE(linked->SaveResource());
    // The whole output is compared, heading included, so a second row would fail as well as a
    // wrong one. A note has the type 1000 here and a resource 71000.
    const std::string links = ztsql("SELECT FromId, FromIdType, ToId, ToIdType FROM Links;");
    EXPECT_EQ(links, "FromId\tFromIdType\tToId\tToIdType\n" + std::to_string(note) + "\t1000\t" +
                         std::to_string(linked->ResourceId) + "\t71000\n");
    TRelatedLinksList* list = window_->RelatedLinksList();
    ASSERT_NE(list, nullptr);
    // The rows are added up over all headers, so the check does not depend on the header under
    // which the note is listed.
    int shown = 0;
    for (int header = 0; header < list->HeaderCount(); ++header)
        shown += list->RowCount(header);
    EXPECT_EQ(shown, 1);
    // The resources window lists and selects the new resource.
    EXPECT_EQ(window_->CurrentItemId(), linked->ResourceId);
}

// calendar_ records the calendar's calls in their order. What a save triggers depends on what
// changed: a new name updates the lane, a change of visibility reloads the resources, and a hidden
// new resource triggers nothing.
TEST_F(ResourceEditor, TheCalendarFollowsASave)
{
    const int id = AddResourceRow(*module_, folder_, QStringLiteral("Lane"), [](TVelmDBTable& Row) {
        // The resource starts out visible, so the rename below concerns a lane that the calendar
        // shows, and the later click hides it.
        Row.SetAsBoolean("Visible", true);
        Row.SetAsWideString("ResourceID", QStringLiteral("RES-1"));
    });
    TResourceItemEditor2Form* editor = editorOf(id);
    type(editor->edName, QStringLiteral("Lane renamed"));
    ASSERT_TRUE(editor->SaveResource());
    EXPECT_EQ(calendar_, (QStringList{QStringLiteral("lane Lane renamed"), QStringLiteral("data")}));
    // Emptied before each further save, so that each comparison sees the calls of one save only.
    calendar_.clear();
    // Hiding a resource changes the set of lanes, so the lane update is not enough. The states are
    // saved before the resources reload and put back after it, in that order.
    editor->cbShowInCalendar->click();
    ASSERT_TRUE(editor->SaveResource());
    EXPECT_EQ(calendar_, (QStringList{QStringLiteral("save states"), QStringLiteral("resources"),
                                      QStringLiteral("restore states")}));
    // A new resource shown in the calendar reloads it too; one not shown
    // leaves the calendar alone.
    calendar_.clear();
    TResourceItemEditor2Form* fresh = newEditor();
    type(fresh->edName, QStringLiteral("Hidden"));
    ASSERT_TRUE(fresh->SaveResource());
    EXPECT_TRUE(calendar_.isEmpty());
    TResourceItemEditor2Form* shown = newEditor();
    type(shown->edName, QStringLiteral("Shown"));
    shown->cbShowInCalendar->click();
    ASSERT_TRUE(shown->SaveResource());
    // The same three steps as for a change of visibility; only their number is checked.
    EXPECT_EQ(calendar_.size(), 3);
}

// The row is written directly with figures that fit together, such as 117.5 - 12.5 = 105 for the
// profit, so that the pages look as they would after real entries.
TEST_F(ResourceEditor, Screenshots)
{
    const QByteArray jpeg = ResourcePicture(120, 90, "#c05030");
    const int id = AddResourceRow(*module_, folder_, QStringLiteral("Garden chair"), [&](TVelmDBTable& Row) {
        Row.SetAsInteger("ItemType", 20);
        Row.SetAsWideString("ShortDesc", QStringLiteral("Folding chair of oak"));
        Row.SetAsWideString("ContactName", QStringLiteral("Ann Smith"));
        Row.SetAsWideString("Email", QStringLiteral("ann@chairs.example"));
        Row.SetAsFloat("Customvalue1", 100);
        Row.SetAsFloat("Customvalue2", 17.5);
        Row.SetAsFloat("Customvalue3", 17.5);
        Row.SetAsFloat("Customvalue4", 117.5);
        Row.SetAsFloat("Customvalue5", 105);
        Row.SetAsFloat("CostComponents", 12.5);
        Row.SetAsFloat("TotalPurchaseCost", 12.5);
        Row.SetAsFloat("ProfitMarginPercentage", 89.36);
        Row.SetAsInteger("Color", 0xCBD3C9);
        Row.SetAsInteger("TitleColor", 0xE0C090);
        Row.SetAsBoolean("Visible", true);
        // The weekend days are not working days but still get an end of 23:59, the same as the
        // default of a new week.
        for (int day = 5; day < 7; ++day)
            Row.SetAsDateTime(DayEndsColumn(day).toStdString(), TimeOfDayValue(23, 59));
        for (int day = 0; day < 5; ++day) {
            Row.SetAsBoolean(WorkDayColumn(day).toStdString(), true);
            Row.SetAsDateTime(DayBeginsColumn(day).toStdString(), TimeOfDayValue(8, 30));
            Row.SetAsDateTime(DayEndsColumn(day).toStdString(), TimeOfDayValue(17, 0));
        }
        StoreItemThumbnail(Row, jpeg);
    });
    TResourceItemEditor2Form* editor = editorOf(id);
    // A fixed size, so that the pictures of different runs can be laid side by side.
    editor->resize(900, 640);
    QDir().mkpath(QStringLiteral(ZT_BINARY_DIR "/screenshots"));
    // Each page is paired with a widget that belongs to it. That widget is visible only when its
    // page is the current one, so a wrong page number fails before a misleading picture is taken
    // for the right one.
    const struct {
        int page;
        const char* name;
        QWidget* shows;
    } shots[] = {{rpDetails, "resource-editor-details", editor->edDesc},
                 {rpPrices, "resource-editor-prices", editor->edCustomvalues[3]},
                 {rpCalendar, "resource-editor-hours", editor->TimeField(0, false)}};
    for (const auto& shot : shots) {
        editor->SelectPage(shot.page);
        // Lets the page lay itself out before it is grabbed.
        QApplication::processEvents();
        EXPECT_TRUE(shot.shows->isVisible()) << shot.name;
        const QImage image = editor->grab().toImage();
        EXPECT_TRUE(image.save(QStringLiteral(ZT_BINARY_DIR "/screenshots/%1.png").arg(QLatin1String(shot.name))));
    }
    // After all the page changes the fields still hold the loaded values, which also ties the
    // pictures to the row written above. The thumbnail of 120 x 90 is within the limit and keeps
    // its size.
    EXPECT_EQ(editor->edDesc->text(), QStringLiteral("Folding chair of oak"));
    EXPECT_EQ(editor->Picture().size(), QSize(120, 90));
    EXPECT_EQ(editor->TimeField(0, false)->time(), QTime(8, 30));
    EXPECT_DOUBLE_EQ(editor->edCustomvalues[3]->value(), 117.5);
}

}  // namespace
