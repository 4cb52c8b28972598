// Shared by the scrolling tests and the scrolled wrappers' tests: a shown
// host window whose test puts the palette back to the system colours
// afterwards, and event settling.
#pragma once

#include "foundation/controls/palette.h"

#include <QApplication>
#include <QWidget>

#include <gtest/gtest.h>

inline void settle()
{
    for (int i = 0; i < 5; ++i)
        QApplication::processEvents();
}

class ShownHost : public ::testing::Test {
protected:
    void SetUp() override
    {
        host.resize(640, 420);
        host.show();
    }
    void TearDown() override { SetThemeBaseColor(clBtnFace); }
    QWidget host;
};
