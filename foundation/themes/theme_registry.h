// The theme side of the toolbar layer. Qt's own toolbars, menus, menu bars,
// status bars and main-window toolbar areas are the toolbar pack; what it
// needs from us is a registry of named themes (each a Qt style that paints
// that chrome), selection of one by name as the application's style, a
// repaint of every window when the theme is selected or its colours change,
// the four shared theme colours and the shared menu and toolbar font.
#pragma once

#include <QFont>
#include <QString>

#include <cstdint>
#include <functional>
#include <stdexcept>

class QStyle;

// Raised for a registration the registry refuses.
class EThemeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Makes a new style object of a theme; the application takes ownership.
using TThemeFactory = std::function<QStyle*()>;

// Registers a theme. Throws EThemeError "Cannot register theme" for an empty
// name or a missing factory and "Theme <name> is already registered" for a
// second registration of the same name (names compare without regard to case).
void RegisterTheme(const QString& Name, const TThemeFactory& Factory);
bool IsThemeRegistered(const QString& Name);
// Forgets a theme (used by tests).
void UnregisterTheme(const QString& Name);

// Makes theme Name the application's style and repaints every window. An
// unknown name changes nothing and answers false.
bool SelectTheme(const QString& Name);
// The name of the selected theme (empty before any selection).
QString CurrentThemeName();

// Repaints every window of the application.
void RepaintAllWindows();

// Colours in the packed form of the palette ($00BBGGRR or a system reference).
using TThemeColor = std::uint32_t;

// The four colours a theme shares with the windows it paints.
struct TSharedThemeColors {
    TThemeColor PopupColor = 0;
    TThemeColor PopupTextColor = 0;
    TThemeColor ToolbarColor = 0;
    TThemeColor ToolbarTextColor = 0;
};
extern TSharedThemeColors SharedThemeColors;

// The menu and toolbar font shared by menus and toolbars; a default QFont
// (the application's) until set.
void SetThemeMenuFont(const QFont& Font);
QFont ThemeMenuFont();
