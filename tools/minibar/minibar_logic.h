// TMiniBarLogic: everything of the MiniBar that needs no screen. It holds the
// bar's definition (read through foundation/minibardef with the MiniBar's
// name table), the four-row bar picture, the bar's options, and answers what
// the window TSmallMain (small_main.h) asks on every mouse message and timer
// tick: which button is hot or pressed, which command a release runs, how
// large the window is under auto-hide, and the composed bitmap with its state
// rows, tint and fading. The free functions below give the placement of the
// seven positions, the bubble-hint text and the balloon's side, and the
// section code and permission of each command. The window only applies what
// this class answers; tests drive it headless.
#pragma once

#include "foundation/minibardef/minibar_definition.h"

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

// The MiniBar's options, section "MiniBar" of the settings file.
struct TMiniBarOptions {
    uint32_t Tint = 0;             // "MiniBarColor": 0 none, else ARGB multiplied into every pixel
    int PictureStyle = 1;          // "MiniBarStyle": 0 the picture file, else rendered
    bool BubbleHints = true;       // "ShowMiniBarBubbleHints"
    bool FadeIfMouseOut = false;   // "FadeIfMouseOut"
    bool AutoHide = true;          // "AutoHide"
    QString DefinitionFile;        // "MiniBarDefFile", a full path
    std::optional<int> Top, Left;  // the stored position, when both or either was stored
    // The alert window's keys, carried through unchanged until the alert
    // window exists (colours as Windows colour integers, blue high).
    int AlertDisplayTime = 30000;
    int AlertWindowColor = 0x00DCFFFF;    // RGB (255, 255, 220)
    int AlertWindowColorTo = 0x00BAE3F8;  // RGB (248, 227, 186)
    int AlertWindowPosition = 3;
    bool operator==(const TMiniBarOptions&) const = default;
};

// The default definition: the program folder's "System/MiniBar/Default.mbd".
QString DefaultDefinitionFile();

// Reads section "MiniBar" of fileName into options; keys that are absent keep
// their values. Position keys are read only when readPosition (the window is
// in its normal state). Nothing when the file or section is missing.
void LoadMiniBarOptions(const QString& fileName, bool readPosition, TMiniBarOptions& options);
// Writes section "MiniBar"; Top and Left (from position) only when
// writePosition. Throws EFileStreamError when the file cannot be written.
void SaveMiniBarOptions(const QString& fileName, const TMiniBarOptions& options, bool writePosition,
                        QPoint position);

// The seven positions (tags 0 .. 6) on a work area for a bar of size; halves
// round toward zero. Tags outside the table give the top centre.
QPoint BarPosition(int tag, const QRect& workArea, QSize size);
// The caption of position tag ("Top, Left" ...).
QString BarPositionCaption(int tag);
// The stored position when some screen's area holds the bar's top-left
// corner, else the top centre of workArea.
QPoint StoredOrDefaultPosition(const TMiniBarOptions& options, QSize size, const QRect& workArea,
                               const std::vector<QRect>& screens);

// The bubble hint of a button's hint text: the title before the first "|",
// the text after it wrapped at 50 columns.
struct TBubbleHint {
    QString Title;
    QString Text;
};
TBubbleHint MakeBubbleHint(const QString& hint);
// Breaks text into lines of at most columns characters where it can: after
// a tab, blank, "-" or ".", with "\r\n". Existing line breaks are kept.
QString WrapHintText(const QString& text, int columns = 50);

// Where the balloon goes for a button whose anchor (horizontal middle, bottom
// edge, screen pixels) is given: below the anchor when the bar's top is above
// the work area's height less the balloon's height, else above the point 20
// pixels over it; extending to the right when the anchor's x is less than the
// balloon's width, else to the left. Placement is TBalloon's (balloon.h).
struct TBalloonPlacement {
    QPoint Point;
    int Placement = 0;
};
TBalloonPlacement PlaceBubbleHint(QPoint anchor, int barTop, int workAreaHeight, QSize balloonSize);

// The section a command shows (app/sections/section_codes.h), -1 for
// the commands that show none.
int SectionOfCommand(uint32_t command);
// True when cursor lies in rect with the right and bottom edges excluded;
// Near grows rect by 5 pixels on every side first.
bool IsPointOverRect(const QRect& rect, QPoint cursor);
bool IsPointNearRect(const QRect& rect, QPoint cursor);

class TMiniBarLogic {
public:
    TMiniBarOptions Options;
    minibar::TMiniBarDefinition Definition;
    QImage Picture;  // four rows of the bar's height; ARGB32

    int BarWidth() const { return Definition.Bar.Width; }
    int BarHeight() const { return Definition.Bar.Height; }
    std::vector<minibar::TvFormObj>& Buttons() { return Definition.Buttons; }
    const std::vector<minibar::TvFormObj>& Buttons() const { return Definition.Buttons; }

    // Reads Options.DefinitionFile; when it does not exist the default
    // definition (found in either letter case) takes its place; when that is
    // missing too the bar is empty, 750 x 30. Throws EFileStreamError when a
    // file exists but cannot be read (the bar is then empty).
    void LoadBarDefinition();
    // The picture by the picture style: rendered from the definition with
    // images (the 29 "MiniBar_" pictures), or for style 0 the picture file
    // "System/MiniBar/minibar.png", rendered when that does not load.
    void BuildPicture(const std::vector<QImage>& images);
    // The width the window takes from the picture (the definition's width
    // when there is no picture).
    int PictureWidth() const { return Picture.isNull() ? BarWidth() : Picture.width(); }

    // Whether point (bar pixels) lies in a button, edges as IsPointOverRect.
    static bool InButton(const minibar::TvFormObj& button, QPoint point);
    // Sets every button's Hot from point, or clears them all when there is
    // none; true when something changed.
    bool UpdateHot(std::optional<QPoint> point);
    // The last hot, enabled button, or null.
    const minibar::TvFormObj* HintButton() const;
    // Enables the buttons that need a database: the database's folders are
    // open, a user is signed in and, for a section's button, hasPermission
    // grants that section's permission.
    void UpdateEnabled(bool foldersOpen, bool signedIn, const std::function<bool(int)>& hasPermission);
    // A left press at point: each button's Pressed := under point and
    // enabled. False when no button was pressed (the window then drags).
    bool Press(QPoint point);
    // A left release: the last hot, enabled, pressed button is taken and
    // every Pressed cleared. The taken button when its Kind is 0, else null.
    const minibar::TvFormObj* Release();

    // The window's size: the bar's, or under auto-hide away from the bar a
    // 3-pixel strip (3 high when the bar is wider than high, else 3 wide).
    QSize WindowSize(bool nearBar) const;
    // The composed window bitmap of size (ARGB32, not premultiplied): row 1
    // of the picture, the state rows of the buttons (skipped below 6 pixels),
    // the tint, and master alpha 32 when fading and not overBar.
    QImage Compose(QSize size, bool overBar) const;
    // The state a button shows: "normal", "hot", "pressed" or "disabled".
    static QString ButtonState(const minibar::TvFormObj& button);
};
