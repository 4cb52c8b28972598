// The theme registry: registration errors, selection by name, shared values.
#include "foundation/themes/theme_registry.h"

#include <QApplication>
#include <QProxyStyle>

#include <gtest/gtest.h>

namespace {

// Checks the registry's refusals, selection by name and the shared font and colours, using a
// do-nothing proxy style whose object name makes it recognisable once it is installed. The
// registry lives as long as the process, so each test that registers "Marked" unregisters it
// again; otherwise the next registration would throw.
class MarkedStyle : public QProxyStyle {
public:
    MarkedStyle() { setObjectName("marked"); }
};

TEST(ThemeRegistry, RegistrationErrorsNameTheProblem)
{
    RegisterTheme("Marked", [] { return new MarkedStyle; });
    const struct {
        QString name;
        bool factory;
        const char* message;
    } cases[] = {
        {"Marked", true, "Theme Marked is already registered"},
        {"marked", true, "Theme marked is already registered"},
        {"", true, "Cannot register theme"},
        {"Other", false, "Cannot register theme"},
    };
    // "marked" is refused because keys are lower-cased, yet the message repeats the spelling the
    // caller passed.
    for (const auto& c : cases) {
        try {
            RegisterTheme(c.name, c.factory ? TThemeFactory([] { return new MarkedStyle; }) : TThemeFactory());
            ADD_FAILURE() << c.message;
        } catch (const EThemeError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
    EXPECT_FALSE(IsThemeRegistered("Other"));
    UnregisterTheme("Marked");
}

TEST(ThemeRegistry, SelectionByNameSetsTheApplicationStyle)
{
    RegisterTheme("Marked", [] { return new MarkedStyle; });
    QStyle* before = QApplication::style();
    EXPECT_FALSE(SelectTheme("NoSuchTheme"));
    EXPECT_EQ(QApplication::style(), before);
    // Holds while no earlier test in this process has selected a theme.
    EXPECT_TRUE(CurrentThemeName().isEmpty());
    EXPECT_TRUE(SelectTheme("MARKED"));
    EXPECT_EQ(QApplication::style()->objectName(), "marked");
    // The name is kept as the caller typed it, not as it was registered.
    EXPECT_EQ(CurrentThemeName(), "MARKED");
    UnregisterTheme("Marked");
}

TEST(ThemeRegistry, SharedMenuFont)
{
    QFont font("DejaVu Sans", 11);
    SetThemeMenuFont(font);
    EXPECT_EQ(ThemeMenuFont().pointSize(), 11);
    SharedThemeColors.PopupColor = 0x123456;
    EXPECT_EQ(SharedThemeColors.PopupColor, 0x123456u);
}

}  // namespace
