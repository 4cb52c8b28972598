// Font families without foundry tags (see font_families.h).
#include "foundation/controls/font_families.h"

#include <QFontDatabase>
#include <QSet>

QString PlainFontFamily(const QString& Name)
{
    const qsizetype open = Name.lastIndexOf(QLatin1String(" ["));
    // A name without the separator gives -1, and one that starts with it gives 0; both are
    // returned unchanged.
    if (open > 0 && Name.endsWith(QLatin1Char(']')))
        return Name.left(open);
    return Name;
}

QStringList FontFamilyNames()
{
    QStringList names;
    QSet<QString> seen;
    for (const QString& family : QFontDatabase::families()) {
        const QString plain = PlainFontFamily(family);
        // The set answers the lookup; the list keeps the order of first appearance.
        if (!seen.contains(plain)) {
            seen.insert(plain);
            names << plain;
        }
    }
    return names;
}
