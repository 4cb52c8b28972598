// The editor's page map and save rules, and the record card's placeholder
// rules, without a window: eleven password boxes and thirteen link boxes
// over the seven pages; an unreadable secret is written only when typed
// into; dates of 1 or less store 0; placeholder names up to "~" or in
// quotes, an unterminated placeholder left as it is, values escaped and
// never read as placeholders.
#include "sections/vault/passwords/vault_clipboard.h"
#include "sections/vault/passwords/vault_item_pages.h"
#include "sections/vault/passwords/vault_preview.h"

#include <gtest/gtest.h>

namespace {

// Checks the editor's page table and save rules, the filling of preview templates and the joining
// of clipboard values, using values built in memory. The expected numbers and texts are written
// out literally, so a change to a page's boxes, their order or their labels has to be matched
// here. No test depends on state left by another.
TEST(VaultItemPages, BoxesByPage)
{
    int passwords = 0, links = 0;
    for (int page = 0; page < kVaultPageCount; ++page)
        for (const TVaultBox& box : VaultPageBoxes(page)) {
            const QString column = QString::fromLatin1(box.Column);
            // Each comparison adds 0 or 1. Pages 0, 1, 4 and 6 have two password columns and pages
            // 2, 3 and 5 have one, which makes 11.
            passwords += column == QLatin1String("Password") || column == QLatin1String("Password2");
            links += box.Kind == TVaultBoxKind::Link;
        }
    EXPECT_EQ(passwords, 11);
    // Pages 1, 2 and 3 have two links each, page 5 has three and page 6 has four: 13.
    EXPECT_EQ(links, 13);
    // Page 7 is the first number past the end, so this pins the upper bound.
    EXPECT_TRUE(VaultPageBoxes(7).empty());
    EXPECT_EQ(VaultPageTypeCode(2), 20);
    EXPECT_EQ(VaultPageTypeCode(6), 70);
    // ASSERT rather than EXPECT ends the test on null, before the next line dereferences the
    // result.
    ASSERT_TRUE(FindVaultBox(3, QStringLiteral("Field06")));
    EXPECT_STREQ(FindVaultBox(3, QStringLiteral("Field06"))->Label, "Card holder's name");
    EXPECT_STREQ(FindVaultBox(5, QStringLiteral("Field06"))->Label, "Support Mail");
    EXPECT_EQ(FindVaultBox(5, QStringLiteral("Field06"))->Kind, TVaultBoxKind::Link);
    EXPECT_EQ(FindVaultBox(0, QStringLiteral("Field01")), nullptr);
    EXPECT_EQ(FindVaultBox(1, QStringLiteral("Field02"))->MaxLength, 255);
    // The set sorts Password before UserName, yet the PIN label, bound to UserName, comes first:
    // the order is the page's, not the set's.
    EXPECT_EQ(VaultBoxLabels(2, {QStringLiteral("Password"), QStringLiteral("UserName")}),
              (QStringList{"PIN number", "Card ID number"}));
}

TEST(VaultItemPages, WritesKeepWhatDidNotOpen)
{
    TVaultPageValues values;
    values.Page = 0;
    values.Texts = {{QStringLiteral("UserName"), QStringLiteral("u")},
                    {QStringLiteral("Password"), QString()},
                    {QStringLiteral("Password2"), QStringLiteral("typed")},
                    {QStringLiteral("Comments"), QStringLiteral("misc")}};
    values.Dates = {{QStringLiteral("CreationDate"), 46000.25}, {QStringLiteral("ExpiryDate"), 1}};
    // Both passwords failed to open but only Password2 was typed into, so Password must be missing
    // from the writes and Password2 present.
    values.Unreadable = {QStringLiteral("Password"), QStringLiteral("Password2")};
    values.Touched = {QStringLiteral("Password2")};
    QStringList written;
    for (const TVaultColumnWrite& write : VaultPageWrites(values)) {
        written << write.Column;
        if (write.Column == QLatin1String("ExpiryDate")) {
            EXPECT_EQ(write.Date, 0);
        }
        if (write.Column == QLatin1String("CreationDate")) {
            EXPECT_EQ(write.Date, 46000.25);
        }
        // On this page every box that is not a date is expected to be secret, Comments and
        // UserName included.
        EXPECT_EQ(write.Secret, !write.IsDate) << write.Column.toStdString();
    }
    EXPECT_EQ(written, (QStringList{"Comments", "UserName", "Password2", "CreationDate", "ExpiryDate"}));
}

TEST(VaultPreviewTemplate, PlaceholderRules)
{
    const auto text = [](const QString& Column) {
        // The value holds markup, a carriage return and text shaped like a placeholder, so one
        // field tests escaping, the line break and that inserted text is not expanded again.
        if (Column == QLatin1String("Name"))
            return QStringLiteral("<b>\"A&B\"</b>\r|~Field=Password~|");
        return QStringLiteral("[") + Column + QStringLiteral("]");
    };
    // The lines cover spaces before a name, a quoted name containing the "~" that would otherwise
    // end it, a placeholder that is never closed and a line with none.
    const QStringList lines{QStringLiteral("<p>|~Field=Name~| and |~Field=  UserName~|</p>"),
                            QStringLiteral("|~Field=\"Odd~Name\"~| x |~Field=Open"),
                            QStringLiteral("no placeholder")};
    EXPECT_EQ(FillVaultTemplate(lines, text),
              QStringLiteral("<p>&lt;b&gt;&quot;A&amp;B&quot;&lt;/b&gt;<br>|~Field=Password~| and [UserName]</p>\n"
                             "[Odd~Name] x |~Field=Open\nno placeholder"));
}

TEST(VaultClipboard, JoinsWithCrLfSkippingEmptyValues)
{
    // The empty middle value must not leave a doubled line break behind.
    EXPECT_EQ(JoinClipboardValues({QStringLiteral("a"), QString(), QStringLiteral("c")}), QStringLiteral("a\r\nc"));
    EXPECT_EQ(JoinClipboardValues({QString(), QString()}), QString());
    EXPECT_EQ(JoinClipboardValues({QStringLiteral("only")}), QStringLiteral("only"));
}

}  // namespace
