/*
 * Checks the sticky message byte by byte, without a network: the length prefix at its limits, the
 * refusal of an oversized note, and the exact body with default and with set values.
 */
#include "sections/notes/transfer/sticky_message.h"

#include <gtest/gtest.h>

namespace {

// The body after the prefix of a message whose text makes it Length bytes.
QByteArray messageOfLength(int Length, QByteArray& Message)
{
    TStickyParams params;
    params.Rtf = false;
    BuildStickyMessage(Message, params);
    // With no text the body is short enough for a one-byte prefix, so the size less 1 is the fixed
    // part; the rest is filled with one-byte letters.
    const int fixed = int(Message.size()) - 1;
    params.Text = QString(Length - fixed, QLatin1Char('x'));
    EXPECT_TRUE(BuildStickyMessage(Message, params));
    return Message;
}

TEST(BuildStickyMessage, LengthPrefixInOneOrThreeBytes)
{
    QByteArray m;
    messageOfLength(254, m);
    ASSERT_EQ(m.size(), 255);
    EXPECT_EQ(quint8(m[0]), 254);
    // 255 is the first length in the long form, so the size is 3 + 255 = 258 and the length bytes
    // are 255 and 0.
    messageOfLength(255, m);
    ASSERT_EQ(m.size(), 258);
    EXPECT_EQ(quint8(m[0]), 255);
    EXPECT_EQ(quint8(m[1]), 255);
    EXPECT_EQ(quint8(m[2]), 0);
    messageOfLength(65535, m);
    EXPECT_EQ(quint8(m[1]), 255);
    EXPECT_EQ(quint8(m[2]), 255);
}

TEST(BuildStickyMessage, RefusesWhatThePrefixCannotSay)
{
    TStickyParams params;
    params.Text = QString(70000, QLatin1Char('x'));
    // Old content shows that a refusal also clears the caller's buffer.
    QByteArray m = "old";
    EXPECT_FALSE(BuildStickyMessage(m, params));
    EXPECT_TRUE(m.isEmpty());
}

TEST(BuildStickyMessage, DefaultsAndParts)
{
    TStickyParams params;
    params.Rtf = false;
    params.Text = "one\r\ntwo\r\nthree";
    QByteArray m;
    ASSERT_TRUE(BuildStickyMessage(m, params));
    // mid(1) drops the prefix, a single byte for a body this short.
    EXPECT_EQ(m.mid(1), QByteArray("#sticky FORM=-13|0|0|0|400|0|0|0|0|0|0|0|0|Comic Sans MS|0|0|0|255|255|180\n"
                                   "TEXT=one^Mtwo^Mthree\n"));
    params.Rtf = true;
    params.Text = "{\\rtf1 x}";
    params.Width = 320;
    params.StayOnTop = true;
    params.BackColor = QColor(1, 2, 3);
    QFont font(QStringLiteral("Serif"));
    font.setPixelSize(20);
    font.setBold(true);
    font.setItalic(true);
    params.Font = font;
    params.FontColor = QColor(10, 20, 30);
    ASSERT_TRUE(BuildStickyMessage(m, params));
    EXPECT_EQ(m.mid(1), QByteArray("#sticky FORM=-20|0|0|0|700|1|0|0|0|0|0|0|0|Serif|10|20|30|1|2|3\n"
                                   "W=320\nO=O_SS\nRTF={\\rtf1 x}\n"));
}

}  // namespace
