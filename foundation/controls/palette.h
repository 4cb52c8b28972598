// The theme palette: one process-wide table of colours from which every themed
// control and window paints, plus the interface font. At start the table holds
// system colour references; SetThemeBaseColor derives every entry from one base
// colour. Colours are 32-bit values in the packed form the settings store:
// either $00BBGGRR (an RGB value) or $FF0000nn (a reference to system colour nn),
// resolved to RGB only where a colour is computed or drawn.
#pragma once

#include <QString>

#include <cstdint>

class QColor;
class QWidget;

using TColor = std::uint32_t;

// Indexes of the system colours that a reference may name.
enum TSystemColorIndex : int {
    COLOR_SCROLLBAR = 0, COLOR_BACKGROUND = 1, COLOR_ACTIVECAPTION = 2,
    COLOR_INACTIVECAPTION = 3, COLOR_MENU = 4, COLOR_WINDOW = 5, COLOR_WINDOWFRAME = 6,
    COLOR_MENUTEXT = 7, COLOR_WINDOWTEXT = 8, COLOR_CAPTIONTEXT = 9, COLOR_ACTIVEBORDER = 10,
    COLOR_INACTIVEBORDER = 11, COLOR_APPWORKSPACE = 12, COLOR_HIGHLIGHT = 13,
    COLOR_HIGHLIGHTTEXT = 14, COLOR_BTNFACE = 15, COLOR_BTNSHADOW = 16, COLOR_GRAYTEXT = 17,
    COLOR_BTNTEXT = 18, COLOR_INACTIVECAPTIONTEXT = 19, COLOR_BTNHIGHLIGHT = 20,
    COLOR_3DDKSHADOW = 21, COLOR_3DLIGHT = 22, COLOR_INFOTEXT = 23, COLOR_INFOBK = 24,
    COLOR_HOTLIGHT = 26, COLOR_GRADIENTACTIVECAPTION = 27, COLOR_GRADIENTINACTIVECAPTION = 28,
    COLOR_MENUHILIGHT = 29, COLOR_MENUBAR = 30,
};

constexpr TColor SystemColorReference(int index) { return 0xFF000000u | static_cast<TColor>(index); }
constexpr bool IsSystemColorReference(TColor c) { return (c & 0xFF000000u) == 0xFF000000u; }
constexpr TColor RGBColor(int r, int g, int b)
{
    return static_cast<TColor>(r & 0xFF) | (static_cast<TColor>(g & 0xFF) << 8) | (static_cast<TColor>(b & 0xFF) << 16);
}
constexpr int RedOf(TColor c) { return static_cast<int>(c & 0xFF); }
constexpr int GreenOf(TColor c) { return static_cast<int>((c >> 8) & 0xFF); }
constexpr int BlueOf(TColor c) { return static_cast<int>((c >> 16) & 0xFF); }

// "No colour": the stored value 536870911.
constexpr TColor clNone = 0x1FFFFFFFu;
constexpr TColor clBtnFace = SystemColorReference(COLOR_BTNFACE);
constexpr TColor clWindow = SystemColorReference(COLOR_WINDOW);
constexpr TColor clBtnHighlight = SystemColorReference(COLOR_BTNHIGHLIGHT);
constexpr TColor clBtnShadow = SystemColorReference(COLOR_BTNSHADOW);
constexpr TColor clGrayText = SystemColorReference(COLOR_GRAYTEXT);

// The table. Entries hold references or RGB values; read them at paint time.
struct TThemePalette {
    TColor BtnFace, FaceShade, BtnHighlight, BtnShadow, DkShadow3D, Light3D, Menu, MenuText,
        HighlightText, Highlight, ScrollBar, Background, ActiveCaption, InactiveCaption, Window,
        WindowFrame, WindowText, CaptionText, ActiveBorder, InactiveBorder, AppWorkSpace, GrayText,
        BtnText, InactiveCaptionText, InfoText, InfoBk, HotLight, GradientActiveCaption,
        GradientInactiveCaption, MenuHighlight, MenuBar, Hyperlink, Warning, GenHeaders;
    bool DarkTheme;
    QString UIFontName;  // "MS Shell Dlg 2" at start
    int UIFontSize;      // points; 8 at start
    QString MenuFontName;  // empty until the settings set it
    int MenuFontSize;      // 0 until the settings set it
};

// The one table of the process (main thread only).
extern TThemePalette ThemePalette;

// Puts the table back to its start values (system references, interface font).
void ResetThemePalette();

// Rebuilds the table from Color. Only the literal reference clBtnFace resets the
// table to system colours; any other value derives every entry from it.
void SetThemeBaseColor(TColor Color);

// Listener is called after every SetThemeBaseColor (main thread), for example
// to repaint chrome that reads the table; adding one twice adds it once.
void AddThemePaletteListener(void (*Listener)());

// SetThemeBaseColor, then ApplyFormColors on the application's main form.
void ApplyThemeBaseColor(TColor Color);

// The window that ApplyThemeBaseColor recolours; set by the program start-up.
void SetApplicationMainForm(QWidget* form);
QWidget* ApplicationMainForm();

// Gives Form the face colour, text colour and interface font of the table and
// repaints it when it is visible and not minimised. A null Form is ignored.
void ApplyFormColors(QWidget* Form);

// Finds an entry by its colour name ("btnface", "GenHeaders", ...), ignoring case.
bool FindThemeColorByName(const QString& name, TColor& color);

// The RGB value of a colour: references are resolved through the application's
// palette (or classic defaults without an application). Result is $00BBGGRR.
TColor ResolveColor(TColor Color);
QColor ToQColor(TColor Color);

// HSL lightness of the resolved colour, 0..255.
int ColorLightness(TColor Color);

// Adds Delta to each channel of the resolved colour, each clamped to 0..255.
TColor ShiftColor(TColor Color, int Delta);

// Per channel (c1 * Weight + c2 * (255 - Weight)) >> 8. REQUIRES: 0 <= Weight <= 255.
TColor BlendColors(TColor Color1, TColor Color2, int Weight);

// The font family that stands in for a stored font name ("MS Shell Dlg 2",
// "Tahoma", "Segoe UI" have no counterpart here; "Arial", "Times New Roman"
// and "Courier New" take their metric-compatible Liberation faces when those
// are installed, "Verdana" DejaVu Sans); other names stay.
QString MapFontFamily(const QString& name);
// Whether name is one of the Windows dialog faces MapFontFamily replaces by
// this desktop's sans-serif face ("MS Shell Dlg 2", "Tahoma", ...).
bool IsDialogFontFace(const QString& name);
