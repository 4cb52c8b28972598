// Global hot keys: the stored texts as combinations, and the answer of a
// windowing system without the service (the tests run offscreen; the real
// grab under Xvfb is checked through the MiniBar, tools/minibar).
#include "platform/hotkeys/global_hotkeys.h"

#include <gtest/gtest.h>

namespace {

TEST(HotKeyFromText, ReadsTheStoredTexts)
{
    struct Case { const char* text; bool valid; Qt::Key key; Qt::KeyboardModifiers modifiers; };
    const Case cases[] = {
        {"Ctrl+Alt+N", true, Qt::Key_N, Qt::ControlModifier | Qt::AltModifier},
        {"Shift+Ctrl+F5", true, Qt::Key_F5, Qt::ShiftModifier | Qt::ControlModifier},
        {"Meta+Home", true, Qt::Key_Home, Qt::MetaModifier},
        {"F12", true, Qt::Key_F12, Qt::NoModifier},
        {"None", false, Qt::Key_unknown, {}},
        {"", false, Qt::Key_unknown, {}},
        {"Ctrl+NoSuchKey", false, Qt::Key_unknown, {}},
    };
    for (const Case& c : cases) {
        const auto key = HotKeyFromText(c.text);
        ASSERT_EQ(key.has_value(), c.valid) << c.text;
        if (!key)
            continue;
        EXPECT_EQ(key->key(), c.key) << c.text;
        EXPECT_EQ(key->keyboardModifiers(), c.modifiers) << c.text;
        EXPECT_EQ(HotKeyFromText(HotKeyText(*key)), key) << c.text;
    }
}

TEST(TGlobalHotKeys, WithoutTheServiceNothingRegisters)
{
    TGlobalHotKeys keys;
    int pressed = 0;
    keys.OnHotKey = [&](int) { ++pressed; };
    EXPECT_FALSE(keys.Available());
    EXPECT_FALSE(keys.Register(2, *HotKeyFromText("Ctrl+Alt+N")));
    EXPECT_FALSE(keys.IsRegistered(2));
    keys.Unregister(2);
    keys.UnregisterAll();
    EXPECT_EQ(pressed, 0);
}

} // namespace
