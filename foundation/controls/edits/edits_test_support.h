// Shared by the edit tests: a shown host window, event settling, colour
// probes and screenshots under build/screenshots.
#pragma once

#include "foundation/controls/palette.h"

#include <QApplication>
#include <QDir>
#include <QWidget>

#include <gtest/gtest.h>

inline QRgb rgbOf(TColor color) { return ToQColor(color).rgb(); }

inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

inline void saveScreenshot(QWidget& widget, const char* file)
{
    QDir().mkpath(ZT_BINARY_DIR "/screenshots");
    EXPECT_TRUE(widget.grab().save(QStringLiteral(ZT_BINARY_DIR "/screenshots/") + QString::fromLatin1(file)));
}

class EditsHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(400, 300);
        host.move(0, 0);
        host.show();
        host.activateWindow();
        settle();
    }
    void TearDown() override { SetThemeBaseColor(clBtnFace); }
    QWidget host;
};
