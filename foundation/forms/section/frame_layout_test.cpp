// The section frame's menu bar and toolbar rows with a section's menus and
// toolbars added the way section windows add them.
#include "foundation/forms/section/frame_layout.h"

#include "foundation/forms/section/base_sub_form.h"
#include "foundation/forms/section/section_test_support.h"

#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QSplitter>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

// Handling one event can post more, such as a layout request that leads to a resize, so a single
// pass may stop before the bars reach their final place.
void settleFrame()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

// A folded menu's action stays in the bar and is only hidden, so skipping invisible actions is
// what makes a repeated title count once.
QStringList titles(QMenuBar* Bar)
{
    QStringList shown;
    for (QAction* action : Bar->actions())
        if (action->isVisible())
            shown << action->text().remove(QLatin1Char('&'));
    return shown;
}

// Separators come back as "-" so their position can be compared too. Texts keep any "&", and
// hidden entries are listed as well.
QStringList entries(QMenu* Menu)
{
    QStringList texts;
    for (QAction* action : Menu->actions())
        texts << (action->isSeparator() ? QStringLiteral("-") : action->text());
    return texts;
}

class FrameLayout : public ::testing::Test {
protected:
    // As a fixture member it is built before the test body creates its form and destroyed after
    // that form is gone.
    TTestSectionHost host;
};

TEST_F(FrameLayout, SectionMenusFoldIntoTheFramesTitlesWithHelpLast)
{
    TBaseSubForm form;
    QMenuBar* bar = form.tbMainMenu();
    // A section's own "File" put first, its "View" and two menus of its own
    // appended after "Help", as section windows do.
    auto* file = new QMenu(QStringLiteral("&File"), &form);
    file->addAction(QStringLiteral("New Bookmark"));
    // The section's "File" now stands before the frame's, so position alone would make it the
    // target; the "frameMenu" mark has to win. On an empty bar value(0) gives null, and the menu
    // would simply be appended.
    bar->insertMenu(bar->actions().value(0), file);
    bar->addMenu(QStringLiteral("Navigator"))->addAction(QStringLiteral("Expand All"));
    QMenu* view = bar->addMenu(QStringLiteral("View"));
    // Kept to check below that the very same action is placed in the frame's menu, not a copy of
    // it.
    QAction* details = view->addAction(QStringLiteral("Details Pane"));
    bar->addMenu(QStringLiteral("Contacts"))->addAction(QStringLiteral("Add a New Contact"));
    form.resize(1280, 800);
    form.show();
    settleFrame();
    // "Navigator" and "Contacts" share rank 3, between "View" (2) and "Tools" (4); the stable sort
    // leaves them in the order they were added.
    EXPECT_EQ(titles(bar), (QStringList{"File", "Edit", "View", "Navigator", "Contacts", "Tools", "Help"}));

    QMenu* frameFile = bar->findChild<QMenu*>(QStringLiteral("smFile"));
    ASSERT_NE(frameFile, nullptr);
    const QStringList fileEntries = entries(frameFile);
    // Stops here on a shorter list, since last() must not be called on an empty one.
    ASSERT_GE(fileEntries.size(), 3);
    EXPECT_EQ(fileEntries.mid(0, 2), (QStringList{"New Bookmark", "-"}));
    EXPECT_EQ(fileEntries.last(), QStringLiteral("Exit Zentavo"));
    QMenu* frameView = bar->findChild<QMenu*>(QStringLiteral("smView"));
    ASSERT_NE(frameView, nullptr);
    EXPECT_TRUE(frameView->actions().contains(details));

    // Entries the section adds later show the next time the menu opens, once.
    view->addAction(QStringLiteral("Reading Pane"));
    for (int open = 0; open < 2; ++open) {
        // Emitting the signal runs the refill without popping the menu up. The second round shows
        // that entries placed earlier are taken out before they are added again.
        Q_EMIT frameView->aboutToShow();
        EXPECT_EQ(entries(frameView).count(QStringLiteral("Reading Pane")), 1);
        EXPECT_EQ(entries(frameView).count(QStringLiteral("Details Pane")), 1);
    }
    // A menu added after the first showing is folded in as well.
    bar->addMenu(QStringLiteral("&Help"))->addAction(QStringLiteral("Section Tips"));
    settleFrame();
    EXPECT_EQ(titles(bar).count(QStringLiteral("Help")), 1);
    EXPECT_EQ(titles(bar).last(), QStringLiteral("Help"));
    // No aboutToShow is needed here: folding a menu in fills the target at once.
    EXPECT_TRUE(entries(form.smHelp()).contains(QStringLiteral("Section Tips")));
}

TEST_F(FrameLayout, SectionToolbarsGetRowsOfTheirOwnWithTheirFirstCommandsInView)
{
    TBaseSubForm form;
    QList<QToolBar*> bars;
    for (int b = 0; b < 4; ++b) {
        auto* toolbar = new QToolBar(QStringLiteral("Section %1").arg(b));
        for (int c = 0; c < 9; ++c)
            toolbar->addAction(QStringLiteral("Command %1.%2 with a caption").arg(b).arg(c));
        toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
        // The main window becomes the toolbar's parent, which is how the search among its direct
        // children finds it.
        form.MainWindow()->addToolBar(Qt::TopToolBarArea, toolbar);
        bars << toolbar;
    }
    form.resize(1280, 800);
    form.show();
    settleFrame();
    // The first section toolbar gets a break whatever its width, which keeps it off the program
    // toolbar's row.
    EXPECT_TRUE(form.MainWindow()->toolBarBreak(bars[0]));
    for (QToolBar* toolbar : bars) {
        EXPECT_GT(toolbar->y(), form.tbMain()->y()) << toolbar->windowTitle().toStdString();
        // Only the first three of nine commands are checked; later ones may sit behind the
        // overflow arrow.
        for (int c = 0; c < 3; ++c) {
            QWidget* button = toolbar->widgetForAction(toolbar->actions()[c]);
            ASSERT_NE(button, nullptr);
            EXPECT_TRUE(button->isVisible()) << toolbar->actions()[c]->text().toStdString();
        }
    }
}

TEST_F(FrameLayout, TheOverflowPopupClosesAfterACommandRan)
{
    TBaseSubForm form;
    auto* toolbar = new QToolBar(QStringLiteral("Section"));
    QList<QAction*> commands;
    // At a window width of 900, thirty commands would have to be under 30 pixels each to fit, so
    // the overflow button must appear.
    for (int c = 0; c < 30; ++c)
        commands << toolbar->addAction(QStringLiteral("A long command caption %1").arg(c));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    form.MainWindow()->addToolBar(Qt::TopToolBarArea, toolbar);
    form.resize(900, 600);
    form.show();
    settleFrame();
    auto* more = toolbar->findChild<QToolButton*>(QStringLiteral("qt_toolbar_ext_button"));
    ASSERT_NE(more, nullptr);
    ASSERT_TRUE(more->isVisible());
    more->click();
    settleFrame();
    // Without this check the last expectation would also pass if the popup had not opened at all.
    ASSERT_TRUE(more->isChecked());
    QWidget* last = toolbar->widgetForAction(commands.last());
    ASSERT_NE(last, nullptr);
    static_cast<QToolButton*>(last)->click();
    settleFrame();
    EXPECT_FALSE(more->isChecked());
}

TEST_F(FrameLayout, APaneToolbarTooNarrowForItsCaptionsShowsEveryCommandAsItsPicture)
{
    TBaseSubForm form;
    auto* pane = new QWidget;
    pane->setFixedWidth(190);
    auto* column = new QVBoxLayout(pane);
    // No object name is set, so this toolbar only drops its captions; its picture size and minimum
    // width stay untouched.
    auto* toolbar = new QToolBar(QStringLiteral("Navigator"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QPixmap picture(16, 16);
    picture.fill(Qt::darkGreen);
    for (const char* caption : {"Add New Folder", "Add New Sub Folder", "Rename", "Properties...", "Move Up",
                                "Move Down", "Delete"})
        toolbar->addAction(QIcon(picture), QString::fromLatin1(caption));
    column->addWidget(toolbar);
    column->addStretch(1);
    form.PanelBodyBack()->layout()->addWidget(pane);
    form.resize(1280, 800);
    form.show();
    settleFrame();
    EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonIconOnly);
    for (QAction* action : toolbar->actions().mid(0, 3))
        EXPECT_TRUE(toolbar->widgetForAction(action)->isVisible()) << action->text().toStdString();
    // Wide enough again: the captions come back.
    pane->setFixedWidth(1100);
    settleFrame();
    // The style seen before the captions were dropped was remembered, and the resize measures the
    // toolbar in it again.
    EXPECT_EQ(toolbar->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
}

TEST_F(FrameLayout, APaneToolbarTooNarrowForItsPicturesShrinksThemSoNoCommandOverflows)
{
    TBaseSubForm form;
    auto* splitter = new QSplitter;
    auto* pane = new QWidget;
    auto* column = new QVBoxLayout(pane);
    auto* toolbar = new QToolBar(QStringLiteral("Navigator"));
    // This name prefix, not the title, selects the shrinking and widening steps.
    toolbar->setObjectName(QStringLiteral("tbNavigator"));
    // With no caption style to remember, fitting goes straight to the picture size.
    toolbar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    toolbar->setIconSize(QSize(24, 24));
    QPixmap picture(24, 24);
    picture.fill(Qt::darkGreen);
    for (const char* caption : {"Add New Folder", "Add New Sub Folder", "Rename", "Properties...", "Move Up",
                                "Move Down", "Delete"})
        toolbar->addAction(QIcon(picture), QString::fromLatin1(caption));
    column->addWidget(toolbar);
    column->addStretch(1);
    splitter->addWidget(pane);
    splitter->addWidget(new QWidget);
    form.PanelBodyBack()->layout()->addWidget(splitter);
    form.resize(1280, 800);
    form.show();
    // The folder pane as narrow as the sections open it: the pictures shrink,
    // and the pane widens as far as the toolbar needs.
    for (const int width : {190, 120}) {
        splitter->setSizes({width, 1280 - width});
        settleFrame();
        EXPECT_EQ(toolbar->iconSize(), QSize(16, 16)) << width;
        // A size hint within the actual width means nothing is left for the overflow arrow.
        EXPECT_LE(toolbar->sizeHint().width(), toolbar->width()) << width;
        for (QAction* action : toolbar->actions())
            EXPECT_TRUE(toolbar->widgetForAction(action) && toolbar->widgetForAction(action)->isVisible())
                << width << " " << action->text().toStdString();
    }
    splitter->setSizes({600, 680});
    settleFrame();
    EXPECT_EQ(toolbar->iconSize(), QSize(24, 24));
    // A minimum left over from the narrow pane would keep the splitter from making it narrow
    // again.
    EXPECT_EQ(toolbar->minimumWidth(), 0);
}

} // namespace
