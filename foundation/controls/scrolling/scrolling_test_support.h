// Shared by the scrolling tests: a shown host window whose test puts the
// palette back to the system colours afterwards.
#pragma once

#include "foundation/controls/palette.h"

#include <QWidget>

#include <gtest/gtest.h>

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
