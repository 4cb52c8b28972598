// The theme registry (see theme_registry.h).
#include "foundation/themes/theme_registry.h"

#include <QApplication>
#include <QMap>
#include <QStyle>
#include <QWidget>

// Keeps style factories in a map keyed by lower-cased name and turns one of them into the
// application's style on request. RegisterTheme fills the map; SelectTheme looks a factory up,
// runs it, records the name and repaints. Writing SharedThemeColors repaints nothing by itself, so
// code that changes it calls RepaintAllWindows afterwards.
TSharedThemeColors SharedThemeColors;

namespace {

QMap<QString, TThemeFactory>& registry()
{
    // Built on the first call, so registering from another file's static initialiser finds a ready
    // map.
    static QMap<QString, TThemeFactory> themes;
    return themes;
}

QString& currentName()
{
    static QString name;
    return name;
}

QFont& menuFont()
{
    static QFont font;
    return font;
}

}  // namespace

void RegisterTheme(const QString& Name, const TThemeFactory& Factory)
{
    if (Name.isEmpty() || !Factory)
        throw EThemeError("Cannot register theme");
    if (registry().contains(Name.toLower()))
        throw EThemeError(QStringLiteral("Theme %1 is already registered").arg(Name).toStdString());
    registry().insert(Name.toLower(), Factory);
}

bool IsThemeRegistered(const QString& Name)
{
    return registry().contains(Name.toLower());
}

void UnregisterTheme(const QString& Name)
{
    registry().remove(Name.toLower());
}

bool SelectTheme(const QString& Name)
{
    const auto found = registry().constFind(Name.toLower());
    // The cast also fails when there is no application object or just a QCoreApplication, which
    // has no style to set.
    if (found == registry().constEnd() || qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return false;
    QApplication::setStyle((*found)());
    currentName() = Name;
    RepaintAllWindows();
    return true;
}

QString CurrentThemeName()
{
    return currentName();
}

void RepaintAllWindows()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr)
        return;
    for (QWidget* widget : QApplication::allWidgets())
        widget->update();
}

void SetThemeMenuFont(const QFont& Font)
{
    menuFont() = Font;
    RepaintAllWindows();
}

QFont ThemeMenuFont()
{
    return menuFont();
}
