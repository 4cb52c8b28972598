// The mail window's arrangements: the size rules as tables of cases, both
// layouts on a shown window giving those sizes, the panel toggles with the
// sizes panels come back with, "Toggle Message In Full" twice restoring the
// list width and the preview height, and the keys of section "Mails" read
// back by Python's configparser and by a new window.
#include "sections/mail/window/mail_window_test_support.h"

#include "platform/cardgrid/contact_grid.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"
#include "sections/finance/frame/card_view_commands.h"
#include "sections/mail/window/mail_list_model.h"
#include "sections/mail/window/mails_form_layout.h"

#include <QAction>
#include <QMenu>
#include <QLineEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QTreeView>
#include <QTreeWidget>

using namespace mailtest;
using namespace mail;

// Checks the rules as plain functions, without a window. The cases sit on the limits, so that a
// changed comparison or rounding shows up here first.
TEST(MailLayoutRules, SizesOfBothLayoutsAndRestores)
{
    // The odd extents show where the spare pixel goes: 601 splits into 300 and 301, 7 into 3 and
    // 4. In the last case 4 / 5 rounds down to no attachments size at all.
    const struct {
        int Style, Extent, PreviewWidth, NavHeight, List, Preview, Attachments;
    } layouts[] = {{kLayoutHorizontal, 601, 800, 500, 300, 301, 200},
                   {kLayoutVertical, 900, 800, 500, 450, 450, 100},
                   {kLayoutVertical, 7, 3, 4, 3, 4, 0}};
    for (const auto& c : layouts) {
        const TMailPanelSizes sizes = MailPanelSizes(c.Style, c.Extent, c.PreviewWidth, c.NavHeight);
        EXPECT_EQ(sizes.List, c.List) << c.Extent;
        EXPECT_EQ(sizes.Preview, c.Preview) << c.Extent;
        EXPECT_EQ(sizes.Attachments, c.Attachments) << c.Extent;
    }
    // 49 is just below the minimum of 50 and falls back to a quarter of 1200; 50 is kept.
    EXPECT_EQ(RestoredNavigatorWidth(49, 1200), 300);
    EXPECT_EQ(RestoredNavigatorWidth(50, 1200), 50);
    EXPECT_EQ(RestoredPreviewHeight(10, 700), 350);
    EXPECT_EQ(RestoredPreviewHeight(200, 700), 200);
    // 9 still counts as nothing remembered and gives a third of 900; 10 is the first size that is
    // kept.
    EXPECT_EQ(RestoredFullToggleSize(9, 900), 300);
    EXPECT_EQ(RestoredFullToggleSize(10, 900), 10);
    EXPECT_EQ(BothToggleOf(false, false), TBothToggle::CollapseBoth);
    EXPECT_EQ(BothToggleOf(true, true), TBothToggle::RestoreBoth);
    EXPECT_EQ(BothToggleOf(true, false), TBothToggle::Nothing);
    EXPECT_EQ(BothToggleOf(false, true), TBothToggle::Nothing);
}

namespace {

// Gives each test a window opened on the stored samples with the Inbox showing, so there are real
// rows and laid out splitters to measure.
class MailLayoutTest : public MailWindowTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first, since the steps after it use module_. The samples are
        // stored before the window opens.
        MailWindowTest::SetUp();
        storeSamples();
        open();
        show(SpecialMailFolderId(*module_, kMailInbox));
    }
    // The space two panes share, that is the length less one handle. It repeats the window's own
    // computation on purpose, so the expected halves do not come from the code under test.
    int extentOf(QSplitter* Splitter)
    {
        const int length = Splitter->orientation() == Qt::Horizontal ? Splitter->width() : Splitter->height();
        return length - Splitter->handleWidth();
    }
};

// Switches the layout on a live window and compares the splitters with the rules, then checks that
// the actions follow the new style.
TEST_F(MailLayoutTest, BothLayoutsGiveTheirSizes)
{
    // The arrangements sit in the frame's one "&View" menu.
    QMenu* view = window_->findChild<QMenu*>(QStringLiteral("smView"));
    // An assertion rather than an expectation, because the lines after it dereference the menu.
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->actions().contains(window_->actCardView));
    EXPECT_TRUE(view->actions().contains(window_->actTogglePanel_DetailsFull));
    EXPECT_TRUE(view->actions().contains(window_->smMailLayouts->menuAction()));
    // Finding a single menu of this name shows that the arrangements joined the existing one
    // instead of adding a second.
    EXPECT_EQ(window_->findChildren<QMenu*>(QStringLiteral("smView")).size(), 1);
    // A message with an attachment, so the attachments list shows.
    for (const mail::TMailNodeData& row : window_->ListModel()->Rows())
        if (row.Subject == QStringLiteral("With attachment")) {
            ASSERT_TRUE(window_->SelectMessage(row.Id));
        }
    // Lets the window handle the selection and its layout requests, so that the attachments list
    // is in place before it is measured.
    QApplication::processEvents();
    ASSERT_TRUE(window_->vstAttachments->isVisible());
    // The sequence covers the switch in both directions. Coming back to horizontal shows that
    // nothing is left over from the vertical axis.
    for (int style : {kLayoutHorizontal, kLayoutVertical, kLayoutHorizontal}) {
        window_->SetPanelsLayout(style);
        QApplication::processEvents();
        QSplitter* det = window_->SplitterMailsDet;
        EXPECT_EQ(det->orientation(), style == kLayoutHorizontal ? Qt::Vertical : Qt::Horizontal);
        EXPECT_EQ(det->handleWidth(), kLayoutSplitterSize);
        const int extent = extentOf(det);
        const QList<int> sizes = det->sizes();
        // These are exact: the list gets the half rounded down and the preview the remainder.
        EXPECT_EQ(sizes[0], extent / 2) << style;
        EXPECT_EQ(sizes[1], extent - extent / 2) << style;
        EXPECT_EQ(window_->PanelLayoutStyle(), style);
        EXPECT_EQ(window_->actLayoutHorz->isChecked(), style == kLayoutHorizontal);
        EXPECT_EQ(window_->actLayoutVert->isChecked(), style == kLayoutVertical);
        // Looked up by widget rather than by a fixed index, so the test does not depend on the
        // order of the panes.
        const int attachments = window_->SplitterAttachments->sizes().value(
            window_->SplitterAttachments->indexOf(window_->vstAttachments));
        // A quarter of the preview's width, or a fifth of the navigator splitter's height.
        const int wanted = style == kLayoutHorizontal ? window_->PanelMailsDet->width() / 4
                                                      : window_->SplitterMails->height() / 5;
        QStringList all;
        for (int size : window_->SplitterAttachments->sizes())
            all << QString::number(size);
        // Two pixels of tolerance allow for the splitter's own sharing out. The text lists all
        // pane sizes, because a wrong one is usually explained by its neighbours.
        EXPECT_NEAR(attachments, wanted, 2) << style << " " << all.join(',').toStdString() << " "
                                            << window_->SplitterAttachments->width() << "x"
                                            << window_->SplitterAttachments->height();
        // The preview toggle belongs to the horizontal layout only, so its state has to change
        // along with the style.
        EXPECT_EQ(window_->actTogglePanel_Details->isEnabled(), style == kLayoutHorizontal);
    }
}

// Triggers the action itself instead of calling the method, so the enabled state is tested as
// well: a disabled action would do nothing.
TEST_F(MailLayoutTest, MessageInFullTwiceRestoresTheListAndThePreview)
{
    for (int style : {kLayoutVertical, kLayoutHorizontal}) {
        window_->SetPanelsLayout(style);
        QApplication::processEvents();
        // Taken after the events are processed, so that these are the settled sizes the way back
        // must reproduce.
        const QList<int> before = window_->SplitterMailsDet->sizes();
        const int navigator = window_->SplitterMails->sizes()[0];
        ASSERT_TRUE(window_->actTogglePanel_DetailsFull->isEnabled());
        window_->actTogglePanel_DetailsFull->trigger();
        QApplication::processEvents();
        EXPECT_TRUE(window_->MessageInFull());
        EXPECT_FALSE(window_->PanelMailCards->isVisible());
        EXPECT_FALSE(window_->PanelMailsNav->isVisible());
        EXPECT_TRUE(window_->PanelMailsDet->isVisible());
        // With the navigator and the list hidden, the preview should fill nearly the whole window:
        // in one 1000 wide it must be wider than 900.
        EXPECT_GT(window_->PanelMailsDet->width(), window_->width() * 9 / 10);
        window_->actTogglePanel_DetailsFull->trigger();
        QApplication::processEvents();
        EXPECT_FALSE(window_->MessageInFull());
        EXPECT_TRUE(window_->PanelMailCards->isVisible());
        EXPECT_TRUE(window_->PanelMailsNav->isVisible());
        const QList<int> after = window_->SplitterMailsDet->sizes();
        // Each layout remembers a different pane, the list's width or the preview's height, so
        // only that one is compared exactly.
        if (style == kLayoutVertical)
            EXPECT_EQ(after[0], before[0]);
        else
            EXPECT_EQ(after[1], before[1]);
        // The navigator was open on the way in, so it has to return to the very same width.
        EXPECT_EQ(window_->SplitterMails->sizes()[0], navigator);
    }
    // Closed with the message alone, the window keeps the panels as they
    // were arranged.
    window_->actTogglePanel_DetailsFull->trigger();
    // Saving is expected to end the full view first; the panels hidden by it must not be stored as
    // collapsed.
    window_->SaveSettings();
    EXPECT_FALSE(window_->MessageInFull());
    TvelmRegistry registry(MainSettingsFile());
    ASSERT_TRUE(registry.OpenKey(QStringLiteral("Mails"), false));
    EXPECT_FALSE(registry.ReadBool(QStringLiteral("SplitterMails.shrunken")));
    EXPECT_FALSE(registry.ReadBool(QStringLiteral("SplitterMailsDet.shrunken")));
    // The stored width must be that of the navigator as arranged, not of the hidden panel.
    EXPECT_GT(registry.ReadInteger(QStringLiteral("PanelMailsNav.width")), 0);
}

// Walks through the single and the double toggles in one go. The order matters, since each step
// starts from the state the previous one left.
TEST_F(MailLayoutTest, TogglesCollapseAndRestoreWithTheirMinimumSizes)
{
    window_->SetPanelsLayout(kLayoutHorizontal);
    QApplication::processEvents();
    // The navigator comes back as wide as it was (the rule for one narrower
    // than 50 pixels is the table above: its toolbar keeps it wider here).
    const int navigator = window_->SplitterMails->sizes()[0];
    window_->actTogglePanel_Nav->trigger();
    EXPECT_EQ(window_->SplitterMails->sizes()[0], 0);
    window_->actTogglePanel_Nav->trigger();
    // The expected width goes through the same rule as the window's, so the check also holds if
    // the navigator was narrower than the minimum.
    EXPECT_EQ(window_->SplitterMails->sizes()[0], RestoredNavigatorWidth(navigator, window_->width()));

    window_->actTogglePanel_Details->trigger();
    EXPECT_EQ(window_->SplitterMailsDet->sizes()[1], 0);
    // There is no preview left to show in full, so the command must be disabled.
    EXPECT_FALSE(window_->actTogglePanel_DetailsFull->isEnabled());
    // Only one collapsed: the double toggle does nothing.
    window_->actTogglePanel_Both->trigger();
    // The preview stays collapsed and the navigator stays open.
    EXPECT_EQ(window_->SplitterMailsDet->sizes()[1], 0);
    EXPECT_GT(window_->SplitterMails->sizes()[0], 0);
    window_->actTogglePanel_Details->trigger();
    // More than 49 means at least the restore minimum of 50, whether the remembered height or half
    // the window was used.
    EXPECT_GT(window_->SplitterMailsDet->sizes()[1], 49);

    // Both panels are open again at this point, so the double toggle collapses the two together,
    // and the next one brings both back.
    window_->actTogglePanel_Both->trigger();
    EXPECT_EQ(window_->SplitterMails->sizes()[0], 0);
    EXPECT_EQ(window_->SplitterMailsDet->sizes()[1], 0);
    window_->actTogglePanel_Both->trigger();
    EXPECT_GT(window_->SplitterMails->sizes()[0], 49);
    EXPECT_GT(window_->SplitterMailsDet->sizes()[1], 49);
}

// Sets values that are easy to tell apart, saves them, and reads them back in two ways: through an
// independent parser, which proves the file's form, and through a window that loads them.
TEST_F(MailLayoutTest, SettingsAreReadBackByConfigparserAndByANewWindow)
{
    window_->SetPanelsLayout(kLayoutHorizontal);
    QApplication::processEvents();
    // Mode 0 shows the cards, to which the commands below belong.
    window_->SetListViewMode(0);
    TCardViewCommands* cards = window_->CardViewCommands();
    cards->SpinEdits[0]->setValue(17);  // horizontal spacing
    cards->SpinEdits[3]->setValue(9);   // left margin
    cards->SpinEdits[6]->setValue(260); // card size
    cards->actCardViewArrangeHorizontal->trigger();
    window_->actCardViewShowMessage->setChecked(true);
    // Field and operator are set through the same methods that loading uses, so the captions saved
    // with them are the real ones.
    window_->GridSearchFieldClick(mcFrom);
    window_->GridSearchOperatorTypeClick(TQuickSearchOperator::EndsWith);
    // A Cyrillic term shows that the history survives the file's encoding in both directions.
    window_->QuickSearchHistory.Add(QString::fromUtf8("Ёлка"));
    window_->QuickSearchHistory.Add(QStringLiteral("invoice"));
    window_->edQuickSearchTerm->setText(QStringLiteral("invoice"));
    // Measured before saving, as the real height depends on the window and cannot be written into
    // the expected list as a fixed number.
    const int previewHeight = window_->SplitterMailsDet->sizes()[1];
    window_->SaveSettings();

    QProcess python;
    // Interpolation is off, so a percent sign in a value would be read as plain text. A key that
    // is absent raises an error in the script and so gives a non-zero exit code. The parser
    // ignores the case of key names, which is therefore not checked here.
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import configparser,sys\n"
                                 "c=configparser.ConfigParser(interpolation=None)\n"
                                 "c.read(sys.argv[1],encoding='utf-8')\n"
                                 "m=c['Mails']\n"
                                 "for k in ['PanelLayoutStyle','PanelMailsDet.height','CardViewCellSpacingH',"
                                 "'CardViewPageMarginLeft','CardViewDefaultCell_Width','CardViewArrangementLayout',"
                                 "'CardViewShowMessage','MRUQuickSearchs.Count','MRUQuickSearch0','MRUQuickSearch1',"
                                 "'GridSearchField','GridSearchOperator','GridSearchField.caption',"
                                 "'GridSearchOperator.caption','GridFieldsSearchTerm.text']:\n"
                                 "  print(k+'='+m[k])\n"),
                  MainSettingsFile()});
    // Also fails when the interpreter cannot be started, or has not finished after 30 seconds.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QStringList lines = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // The lines must stand in the order of the script's key list, because the two lists are
    // compared as a whole. The history is expected with the latest term first, the reverse of the
    // order in which the terms were added.
    const QStringList expected{QStringLiteral("PanelLayoutStyle=0"),
                               QStringLiteral("PanelMailsDet.height=%1").arg(previewHeight),
                               QStringLiteral("CardViewCellSpacingH=17"),
                               QStringLiteral("CardViewPageMarginLeft=9"),
                               QStringLiteral("CardViewDefaultCell_Width=260"),
                               QStringLiteral("CardViewArrangementLayout=1"),
                               QStringLiteral("CardViewShowMessage=1"),
                               QStringLiteral("MRUQuickSearchs.Count=2"),
                               QStringLiteral("MRUQuickSearch0=invoice"),
                               QString::fromUtf8("MRUQuickSearch1=Ёлка"),
                               QStringLiteral("GridSearchField=4"),
                               QStringLiteral("GridSearchOperator=2"),
                               QStringLiteral("GridSearchField.caption=") + MailColumnCaption(mcFrom),
                               QStringLiteral("GridSearchOperator.caption=Ends With"),
                               QStringLiteral("GridFieldsSearchTerm.text=invoice")};
    EXPECT_EQ(lines, expected);

    // What follows must come from the saved file, since nothing is set again after this point.
    open();
    QApplication::processEvents();
    EXPECT_EQ(window_->PanelLayoutStyle(), kLayoutHorizontal);
    EXPECT_EQ(window_->SplitterMailsDet->orientation(), Qt::Vertical);
    EXPECT_EQ(window_->MailCardGrid()->SpacingH, 17);
    EXPECT_EQ(window_->MailCardGrid()->MarginLeft, 9);
    EXPECT_EQ(window_->MailCardGrid()->DefCellWidth, 260);
    EXPECT_EQ(window_->MailCardGrid()->Orientation, 1);
    // The edit has to agree with the grid's spacing, which shows that the edits were filled after
    // the grid was loaded.
    EXPECT_EQ(window_->CardViewCommands()->SpinEdits[0]->value(), 17);
    EXPECT_TRUE(window_->actCardViewShowMessage->isChecked());
    EXPECT_EQ(window_->QuickSearchField(), int(mcFrom));
    EXPECT_EQ(window_->QuickSearchOperator(), TQuickSearchOperator::EndsWith);
    // The order of the entries counts as well: loading must not turn the history round.
    EXPECT_EQ(window_->QuickSearchHistory.Entries(), (QStringList{QStringLiteral("invoice"), QString::fromUtf8("Ёлка")}));
    EXPECT_EQ(window_->edQuickSearchTerm->text(), QStringLiteral("invoice"));
}

}  // namespace
