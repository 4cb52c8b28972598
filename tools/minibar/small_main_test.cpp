// The MiniBar window: its title, its answer to compose requests, its look.
#include "tools/minibar/small_main.h"

#include "foundation/controls/graytheme/gray_theme.h"
#include "foundation/dialogs/dyna_mess.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QLabel>
#include <QStyle>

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

} // namespace
