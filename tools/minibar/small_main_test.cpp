// The MiniBar window: its title, its answer to compose requests, its look.
#include "tools/minibar/small_main.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/graytheme/gray_theme.h"
#include "foundation/startup/program/zentavo_artwork.h"
#include "foundation/testsupport/scoped_environment.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>

#include <memory>

#include <gtest/gtest.h>

namespace {

using K = TRemoteActionKind;

TEST(TSmallMain, ComposeWithoutDatabaseShowsTheMessageAndTellsObservers)
{
    QString shown;
    TScopedDynaMessPresenter scope([&](TteDynaMess& d) { shown = d.MessageLabel->text(); return 6; });
    TSmallMain main;
    std::vector<TRemoteAction> seen;
    main.OnRemoteParams = [&](const QStringList&, const std::vector<TRemoteAction>& a) { seen = a; };
    main.WMRemoteParams({"-compose", "ann@example.org"});
    EXPECT_EQ(shown, "In order to send, compose or receive messages, you need to have a database open, signed in "
                     "and available.");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].kind, K::Compose);
}

TEST(TSmallMain, TitleAndScreenshot)
{
    TSmallMain main;
    EXPECT_TRUE(main.windowTitle().contains("Zentavo MiniBar"));
    main.show();
    const QString folder = QString(ZT_BINARY_DIR) + "/screenshots";
    QDir().mkpath(folder);
    EXPECT_TRUE(main.grab().save(folder + "/minibar.png"));
    main.hide();
}

TEST(TSmallMain, SelectsTheGrayThemeWhenCreated)
{
    InstallVelmGrayTheme();
    TSmallMain main;
    EXPECT_EQ(QApplication::style()->objectName(), QString::fromLatin1(kVelmGrayThemeName));
}

TEST(TSmallMain, TheSectionButtonsRunTheGoToCommandsAndFollowTheirState)
{
    UseProgramResources(ZentavoArtwork());
    QTemporaryDir dir;
    ScopedEnvironment environment;
    environment.Set("ZENTAVO_HOME", dir.path().toStdString());
    auto module = std::make_unique<Tdm>();
    {
        TSmallMain main;
        auto* contacts = main.findChild<QToolButton*>(QStringLiteral("btnSection2"));
        auto* home = main.findChild<QToolButton*>(QStringLiteral("btnSection0"));
        ASSERT_TRUE(contacts && home);
        EXPECT_FALSE(contacts->isEnabled());  // no database
        module->GoToActions[2]->setVisible(true);  // an action out of sight is disabled too
        module->GoToActions[2]->setEnabled(true);
        EXPECT_TRUE(contacts->isEnabled());
        module->GoToActions[2]->setEnabled(false);
        EXPECT_FALSE(contacts->isEnabled());
        module->SetCurrentSection(5);
        home->click();
        EXPECT_EQ(module->CurrentSection(), 0);
        ASSERT_TRUE(module->MiniBarRepaint);
        module->MiniBarRepaint();
    }
    EXPECT_FALSE(module->MiniBarRepaint);
    EXPECT_FALSE(module->MiniBarApplyTheme);
}

}  // namespace
