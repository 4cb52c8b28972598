// The page settings every print of the program uses: the four margins in
// whole millimetres and the header and footer (enabled flag, template,
// alignment, font). The data module keeps one for the program's run
// (Tdm::PrintPageSettings), the page setup dialog edits it, and every
// printing window sets the preview's margins from it. Nothing of it is
// written to the settings file.
#pragma once

#include "foundation/controls/palette.h"

#include <QString>

// 0 left, 1 centred, 2 right.
enum TPrintTextAlignment : int { ptaLeft = 0, ptaCenter = 1, ptaRight = 2 };

struct TPrintTextSettings {
    bool Enabled = false;
    QString Text;  // the template, with its placeholders
    int Alignment = ptaLeft;
    int FontSize = 10;  // points
    TColor FontColor = RGBColor(0, 0, 0);
    QString FontName = QStringLiteral("Verdana");
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    bool operator==(const TPrintTextSettings&) const = default;
};

inline constexpr char kDefaultFooterText[] = "Page: [PageNumber] of [PageCount]";

struct TPrintPageSettings {
    int LeftMargin = 20, RightMargin = 20, TopMargin = 20, BottomMargin = 20;
    TPrintTextSettings Header;
    TPrintTextSettings Footer{true, QString::fromLatin1(kDefaultFooterText), ptaCenter};
    bool operator==(const TPrintPageSettings&) const = default;
};
