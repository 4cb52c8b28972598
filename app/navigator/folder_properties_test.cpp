// The folder properties rules (type texts, editable names, style codes,
// scope) and the dialog's own behaviour: enabling rules, the read-only form,
// the help button, the flag drop-down and its window state.
#include "app/navigator/folder_properties.h"
#include "app/navigator/folder_properties_form.h"

#include "foundation/controls/pngimagelist/png_image_list.h"
#include "foundation/settings/velm_registry.h"
#include "testing/support/scoped_environment.h"
#include "foundation/folders/folders.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QToolButton>

#include <gtest/gtest.h>

// Table tests check the plain rule functions first; the form tests then drive a real
// TFolderPropertiesForm without running it modally. Such a test builds the dialog on a recording
// host, passes values in through SetValues, changes the public controls or calls a handler, and
// reads the result from the controls, from Values() or from the host's log. The fixture points
// ZENTAVO_HOME at a fresh temporary directory before a form is built, because the dialog keeps its
// window state between instances.
TEST(FolderProperties, TypeTextsAndEditableNames)
{
    // Text and editability are independent: 1765 and 1790 share "Finances Folder" but only the
    // first may be renamed, and 403 is editable although it has no text. The unknown 9999 gives an
    // empty text and no editing.
    const struct {
        int type;
        const char* text;
        bool editable;
    } cases[] = {
        {202, "Note Document", true},       {201, "Notes Folder", true},     {200, "Top Notes Folder", false},
        {1310, "Mail Inbox Folder", false}, {1301, "Mail Folder", true},     {1801, "IMAP Account", false},
        {1901, "Data Feed Account", false}, {1740, "Finance SpreadSheet", true}, {1765, "Finances Folder", true},
        {1790, "Finances Folder", false},   {5300, "Deleted Items", false},  {1370, "VLM Folder", false},
        {403, "", true},                    {9999, "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FolderItemTypeText(c.type), c.text) << c.type;
        EXPECT_EQ(FolderNameEditableInProperties(c.type), c.editable) << c.type;
    }
}

TEST(FolderProperties, StyleCodesRoundTripAndOthersReadAsZero)
{
    using B = TFolderBackground;
    // Codes 0 to 3 have no background and add 1 for the top line and 2 for the bottom one. From 10
    // on, the tens digit gives the lines (1 top, 2 bottom, 3 both, 4 none) and the units digit the
    // background (0 solid, 1 vertical, 2 horizontal). So 21 is a bottom line over a vertical
    // gradient.
    const struct {
        int code;
        bool top, bottom;
        B background;
    } codes[] = {
        {0, false, false, B::Transparent},       {1, true, false, B::Transparent},
        {2, false, true, B::Transparent},        {3, true, true, B::Transparent},
        {10, true, false, B::Solid},             {11, true, false, B::VerticalGradient},
        {12, true, false, B::HorizontalGradient}, {20, false, true, B::Solid},
        {21, false, true, B::VerticalGradient},  {22, false, true, B::HorizontalGradient},
        {30, true, true, B::Solid},              {31, true, true, B::VerticalGradient},
        {32, true, true, B::HorizontalGradient}, {40, false, false, B::Solid},
        {41, false, false, B::VerticalGradient}, {42, false, false, B::HorizontalGradient},
    };
    // Checking both directions ties each listed style to exactly one code, so a stored code
    // survives being read and written back.
    for (const auto& c : codes) {
        const TDividerStyle style{c.top, c.bottom, c.background};
        EXPECT_EQ(DecodeDividerStyle(c.code), style) << c.code;
        EXPECT_EQ(EncodeDividerStyle(style), c.code) << c.code;
    }
    // 3 and 30 differ only in the background.
    TDividerStyle both{true, true, B::Transparent};
    EXPECT_EQ(EncodeDividerStyle(both), 3);
    both.Background = B::Solid;
    EXPECT_EQ(EncodeDividerStyle(both), 30);
    // A code outside the table must not be decoded in part: 13 has the tens digit of a top line,
    // yet it gives the default style.
    for (int other : {-1, 4, 9, 13, 19, 23, 43, 50, 200, 1000})
        EXPECT_EQ(DecodeDividerStyle(other), TDividerStyle{}) << other;
}

TEST(FolderProperties, ScopeReachesTheSelectedNodeAndAsChosenBelowIt)
{
    using S = TPropertiesScope;
    // The second argument says whether the node is the selected one; the numbers are folder types.
    // A node of type 202 against 201 is left out by SubItemsOfSameType and taken by AllSubItems.
    EXPECT_TRUE(NodeInPropertiesScope(S::SelectedOnly, true, 201, 201));
    EXPECT_FALSE(NodeInPropertiesScope(S::SelectedOnly, false, 201, 201));
    EXPECT_TRUE(NodeInPropertiesScope(S::SubItemsOfSameType, false, 201, 201));
    EXPECT_FALSE(NodeInPropertiesScope(S::SubItemsOfSameType, false, 202, 201));
    EXPECT_TRUE(NodeInPropertiesScope(S::AllSubItems, false, 202, 201));
}

namespace {

// Answers from memory, so no test waits for a user. Only reading the flag choices, opening the
// flag editor and asking for help are logged; name, picture and colour requests leave no trace in
// Log.
class TRecordingPropertiesHost : public TFolderPropertiesHost {
public:
    // The "&" in the first name makes the menu test prove that captions are escaped. The list is
    // public so that a test can add a flag while a form is alive.
    std::vector<TFlagChoice> Flags = {{3, QStringLiteral("Urgent & hot"), -1}, {5, QStringLiteral("Later"), -1}};
    QStringList Log;
    TVelmPngImageList Images;

    std::vector<TFlagChoice> PropertiesFlagChoices() override
    {
        Log << QStringLiteral("flags read");
        return Flags;
    }
    QString PropertiesFlagName(int FlagId) override
    {
        for (const TFlagChoice& flag : Flags)
            if (flag.Id == FlagId)
                return flag.Name;
        return {};
    }
    int PropertiesFlagImage(int) override { return -1; }
    TVelmPngImageList* PropertiesFlagImages() override { return &Images; }
    TVelmPngImageList* PropertiesSmallImages() override { return &Images; }
    void PropertiesEditFlagMarkers() override { Log << QStringLiteral("flag markers"); }
    bool PropertiesChooseColor(int32_t& Color, QWidget*) override
    {
        // Colours are BGR, so this is pure red; returning true plays a user who confirmed the
        // choice.
        Color = 0x0000FF;
        return true;
    }
    void PropertiesHelp(const QString& Topic) override { Log << QStringLiteral("help ") + Topic; }
    QString PropertiesBaseFontName() override { return QStringLiteral("MS Shell Dlg 2"); }
};

class FolderPropertiesForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes the test framework skip the test body, so no form runs
        // without its temporary directory.
        ASSERT_TRUE(dir.isValid());
        environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    }
    // Members are destroyed in reverse order, so the directory outlives both the environment
    // object and the host. A form is local to its test body and is gone before the host it refers
    // to.
    QTemporaryDir dir;
    ScopedEnvironment environment;
    TRecordingPropertiesHost host;
};

TEST_F(FolderPropertiesForm, EnablingRulesFollowTheChoices)
{
    TFolderPropertiesForm form(host);
    TFolderPropertiesValues values;
    values.NameEditable = false;
    form.SetValues(values);
    EXPECT_FALSE(form.TeEdit1->isEnabled());
    EXPECT_FALSE(form.lstFonts->isEnabled());
    EXPECT_FALSE(form.spDividerHeight->isEnabled());
    EXPECT_FALSE(form.cpBackgroundColor->isEnabled());
    EXPECT_FALSE(form.rbAllSubTypes->isEnabled());
    // No second SetValues follows: changing the check box alone must rerun the enabling rules.
    form.TeCheckBox5->setChecked(true);
    EXPECT_TRUE(form.lstFonts->isEnabled());
    EXPECT_TRUE(form.TeCheckBox4->isEnabled());
    form.cbDividerBottom->setChecked(true);
    EXPECT_TRUE(form.spDividerHeight->isEnabled());
    form.rbVert->setChecked(true);
    EXPECT_TRUE(form.cpBackgroundColor->isEnabled());
    const TFolderPropertiesValues chosen = form.Values();
    // Bottom line only gives the tens digit 2 and the vertical gradient the units digit 1, hence
    // 21.
    EXPECT_EQ(EncodeDividerStyle(chosen.Divider), 21);
    EXPECT_TRUE(chosen.UseCustomFont);
}

TEST_F(FolderPropertiesForm, SubItemChoicesNeedChildrenAndTakeTheTypeCaptions)
{
    TFolderPropertiesForm form(host);
    TFolderPropertiesValues values;
    values.SubItemsOffered = true;
    // The captions are stored in the values, so they must be set before SetValues shows them. The
    // same-type caption needs the plural as well, the other only the singular.
    SetSubItemCaptions(values, QStringLiteral("Folder"), QStringLiteral("Folders"));
    form.SetValues(values);
    EXPECT_TRUE(form.rbAllSubTypes->isEnabled());
    EXPECT_EQ(form.rbAllSubSameTypes->text(), "This Folder and Sub-Folders under this Folder");
    EXPECT_EQ(form.rbAllSubTypes->text(), "This Folder and all sub-items under this Folder");
}

TEST_F(FolderPropertiesForm, ReadOnlyDisablesEveryControlAndHidesSave)
{
    TFolderPropertiesForm form(host);
    TFolderPropertiesValues values;
    // Both options are switched on so that the name box and the sub-item choices would be enabled
    // if the form were not read-only.
    values.NameEditable = true;
    values.SubItemsOffered = true;
    form.SetValues(values);
    form.SetReadOnly(true);
    // A child of a window that is not shown is never visible, so without this call the check on
    // the hidden button would pass for the wrong reason.
    form.show();
    EXPECT_FALSE(form.TeButton1->isVisible());
    const QWidget* controls[] = {form.TeEdit1,     form.TeEdit2,  form.TeMemo1,        form.TBXSubmenuItem31,
                                 form.TeCheckBox5, form.cbDivider, form.rbSolid,       form.rbAllSubTypes,
                                 form.cbMakeAsDefault, form.TeButton3};
    for (const QWidget* control : controls)
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    form.TeCheckBox5->setChecked(true);  // a program change keeps the controls disabled
    EXPECT_FALSE(form.lstFonts->isEnabled());
    EXPECT_TRUE(form.TeButton2->isEnabled());
}

TEST_F(FolderPropertiesForm, HelpShowsTheTopicAndLeavesTheDialogOpen)
{
    TFolderPropertiesForm form(host);
    form.SetValues({});
    form.show();
    form.btnHelp->click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.result(), 0);
    // The whole log is compared, so this also proves that filling and showing the dialog does not
    // read the flag choices.
    EXPECT_EQ(host.Log, QStringList({"help Customizing Visual Appearence of Folders"}));
}

TEST_F(FolderPropertiesForm, TheFlagDropDownIsRebuiltAtEachOpening)
{
    TFolderPropertiesForm form(host);
    TFolderPropertiesValues values;
    values.FlagId = 5;
    form.SetValues(values);
    EXPECT_EQ(form.TBXSubmenuItem31->text(), "Later");
    // The handler is called directly, which fills the menu without opening it on screen.
    form.TBXSubmenuItem31Popup();
    QStringList captions;
    QString bold;
    for (QAction* item : form.FlagMenu->actions()) {
        captions << (item->isSeparator() ? QStringLiteral("-") : item->text());
        if (item->font().bold())
            bold = item->text();
    }
    // Qt shows "&&" as a single ampersand. The positions used below follow from this list: 0 is
    // the editor, 2 is "Not Flagged" and 3 the first flag, whose id happens to be 3 too.
    EXPECT_EQ(captions, QStringList({"Edit Flag Markers", "-", "Not Flagged", "Urgent && hot", "Later", "-", "Cancel"}));
    EXPECT_EQ(bold, "Later");
    form.FlagMenu->actions()[3]->trigger();
    EXPECT_EQ(form.FlagTag(), 3);
    host.Flags.push_back({9, QStringLiteral("New"), -1});
    form.TBXSubmenuItem31Popup();
    // Seven entries plus the new flag make eight; a handler that appended without clearing the
    // menu would leave fifteen.
    EXPECT_EQ(form.FlagMenu->actions().size(), 8);
    form.FlagMenu->actions()[2]->trigger();
    EXPECT_EQ(form.FlagTag(), 0);
    EXPECT_EQ(form.TBXSubmenuItem31->text(), "Not Flagged");
    form.FlagMenu->actions()[0]->trigger();
    EXPECT_TRUE(host.Log.contains("flag markers"));
}

TEST_F(FolderPropertiesForm, WindowStateIsKeptWithTheLastTab)
{
    {
        TFolderPropertiesForm form(host);
        form.SetValues({});
        form.show();
        form.move(40, 30);
        form.PageControl1->setCurrentIndex(1);
        // QDialog passes reject() through done(), which the form overrides, so cancelling must
        // store the state as well.
        form.reject();
    }
    TvelmRegistry registry(MainSettingsFile());
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("FolderPropertiesForm"), false));
    EXPECT_FALSE(registry.ReadBool(QStringLiteral("Maximized")));
    EXPECT_EQ(registry.ReadInteger(QStringLiteral("LastTab")), 1);
    EXPECT_TRUE(registry.ValueExists(QStringLiteral("Top")));
    registry.CloseKey();
    TFolderPropertiesForm again(host);
    // The tab is checked before SetValues or show, so the constructor itself must restore it.
    EXPECT_EQ(again.PageControl1->currentIndex(), 1);
}

}  // namespace
