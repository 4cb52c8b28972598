// Font boxes list each installed family once, without foundry tags.
#include "foundation/controls/font_families.h"

#include <QFontDatabase>
#include <QSet>

#include <gtest/gtest.h>

namespace {

TEST(FontFamilies, EachFamilyOnceWithoutItsFoundry)
{
    const struct {
        const char* name;
        const char* plain;
    } cases[] = {{"C059 [UKWN]", "C059"}, {"Nimbus Sans [URW ]", "Nimbus Sans"}, {"DejaVu Sans", "DejaVu Sans"},
                 {"[odd]", "[odd]"},      {"Name [open", "Name [open"}};
    for (const auto& c : cases)
        EXPECT_EQ(PlainFontFamily(QString::fromLatin1(c.name)).toStdString(), c.plain);
    const QStringList names = FontFamilyNames();
    ASSERT_FALSE(names.isEmpty());
    EXPECT_EQ(QSet<QString>(names.begin(), names.end()).size(), names.size());
    for (const QString& name : names)
        EXPECT_FALSE(name.endsWith(QLatin1Char(']'))) << name.toStdString();
    // Every family the database knows is offered under its plain name.
    for (const QString& family : QFontDatabase::families())
        EXPECT_TRUE(names.contains(PlainFontFamily(family))) << family.toStdString();
}

} // namespace
