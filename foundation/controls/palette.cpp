// Theme palette: the start values, the derivation from a base colour, colour
// arithmetic, and the resolution of system colour references to RGB through the
// application's Qt palette (classic defaults when no application exists).
#include "foundation/controls/palette.h"

#include <QApplication>
#include <QColor>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cassert>
#include <vector>

// Holds the one global palette and derives its entries from a base colour. An entry is either
// plain RGB or a reference to a system colour; references are kept as they are and become RGB in
// ResolveColor, which asks the Qt palette at that moment. SetThemeBaseColor is the way to change
// colours: it rebuilds the entries first and calls the registered listeners afterwards. The colour
// arithmetic resolves its inputs and returns plain RGB, so a derived entry no longer follows the
// system colour it came from.
TThemePalette ThemePalette;

namespace {

// A QPointer turns null when the form is destroyed, so the form may go away without being
// unregistered here.
QPointer<QWidget> mainForm;

// Holds a pointer to member, not a colour, so a lookup by name reads the palette's value of that
// moment.
struct NamedEntry {
    const char* name;
    TColor TThemePalette::*entry;
};

// Colour names by which themed content refers to the entries.
constexpr NamedEntry namedEntries[] = {
    {"btnface", &TThemePalette::BtnFace}, {"btnhighlight", &TThemePalette::BtnHighlight},
    {"btnshadow", &TThemePalette::BtnShadow}, {"3dDkShadow", &TThemePalette::DkShadow3D},
    {"3dLight", &TThemePalette::Light3D}, {"Menu", &TThemePalette::Menu},
    {"MenuText", &TThemePalette::MenuText}, {"HighlightText", &TThemePalette::HighlightText},
    {"Highlight", &TThemePalette::Highlight}, {"ScrollBar", &TThemePalette::ScrollBar},
    {"Background", &TThemePalette::Background}, {"ActiveCaption", &TThemePalette::ActiveCaption},
    {"InactiveCaption", &TThemePalette::InactiveCaption}, {"Window", &TThemePalette::Window},
    {"WindowFrame", &TThemePalette::WindowFrame}, {"WindowText", &TThemePalette::WindowText},
    {"CaptionText", &TThemePalette::CaptionText}, {"ActiveBorder", &TThemePalette::ActiveBorder},
    {"InactiveBorder", &TThemePalette::InactiveBorder}, {"AppWorkSpace", &TThemePalette::AppWorkSpace},
    {"GrayText", &TThemePalette::GrayText}, {"BtnText", &TThemePalette::BtnText},
    {"InactiveCaptionText", &TThemePalette::InactiveCaptionText}, {"InfoText", &TThemePalette::InfoText},
    {"InfoBk", &TThemePalette::InfoBk}, {"HotLight", &TThemePalette::HotLight},
    {"GradientActiveCaption", &TThemePalette::GradientActiveCaption},
    {"GradientInactiveCaption", &TThemePalette::GradientInactiveCaption},
    {"MenuHighlight", &TThemePalette::MenuHighlight}, {"MenuBar", &TThemePalette::MenuBar},
    {"Hyperlink", &TThemePalette::Hyperlink}, {"Warning", &TThemePalette::Warning},
    {"GenHeaders", &TThemePalette::GenHeaders},
};

// Gives a reference, not a colour, so entries filled with it follow later changes of the
// application's Qt palette.
TColor sys(int index) { return SystemColorReference(index); }

// Every entry that follows the system colour of its own name.
void setSystemEntries(TThemePalette& p)
{
    p.BtnFace = sys(COLOR_BTNFACE);
    p.FaceShade = sys(COLOR_BTNFACE);
    p.BtnHighlight = sys(COLOR_BTNHIGHLIGHT);
    p.BtnShadow = sys(COLOR_BTNSHADOW);
    p.DkShadow3D = sys(COLOR_3DDKSHADOW);
    p.Light3D = sys(COLOR_3DLIGHT);
    p.Menu = sys(COLOR_MENU);
    p.MenuText = sys(COLOR_MENUTEXT);
    p.HighlightText = sys(COLOR_HIGHLIGHTTEXT);
    p.Highlight = sys(COLOR_HIGHLIGHT);
    p.ScrollBar = sys(COLOR_SCROLLBAR);
    p.Background = sys(COLOR_BACKGROUND);
    p.ActiveCaption = sys(COLOR_ACTIVECAPTION);
    p.InactiveCaption = sys(COLOR_INACTIVECAPTION);
    p.Window = sys(COLOR_WINDOW);
    p.WindowFrame = sys(COLOR_WINDOWFRAME);
    p.WindowText = sys(COLOR_WINDOWTEXT);
    p.GrayText = sys(COLOR_GRAYTEXT);
    p.BtnText = sys(COLOR_BTNTEXT);
    p.InfoText = sys(COLOR_INFOTEXT);
    p.InfoBk = sys(COLOR_INFOBK);
    // This entry and the two below have no system colour of their own. rebuildPalette replaces all
    // three after calling this function, so these values stay only after ResetThemePalette.
    p.GenHeaders = sys(COLOR_BTNHIGHLIGHT);
    p.Hyperlink = RGBColor(0, 0, 255);
    p.Warning = RGBColor(255, 0, 0);
}

// Entries that always keep their system colour, whatever the base colour.
void setFixedSystemEntries(TThemePalette& p)
{
    p.CaptionText = sys(COLOR_CAPTIONTEXT);
    p.ActiveBorder = sys(COLOR_ACTIVEBORDER);
    p.InactiveBorder = sys(COLOR_INACTIVEBORDER);
    p.AppWorkSpace = sys(COLOR_APPWORKSPACE);
    p.InactiveCaptionText = sys(COLOR_INACTIVECAPTIONTEXT);
    p.HotLight = sys(COLOR_HOTLIGHT);
    p.GradientActiveCaption = sys(COLOR_GRADIENTACTIVECAPTION);
    p.GradientInactiveCaption = sys(COLOR_GRADIENTINACTIVECAPTION);
    p.MenuHighlight = sys(COLOR_MENUHILIGHT);
    p.MenuBar = sys(COLOR_MENUBAR);
}

// Clamping turns the large shifts into near white and near black. For c = (200,200,200), Window is
// 255, WindowText and MenuText 0, Highlight 100, GrayText 100 and GenHeaders 239 in every channel.
void setLightEntries(TThemePalette& p, TColor c)
{
    p.DarkTheme = false;
    p.Window = ShiftColor(c, +200);
    p.WindowText = ShiftColor(c, -200);
    p.HighlightText = ShiftColor(c, +200);
    p.Highlight = ShiftColor(c, -100);
    p.MenuText = ShiftColor(c, -200);
    p.BtnText = p.WindowText;
    // Derived from MenuText, which therefore has to be set first.
    p.GrayText = ShiftColor(p.MenuText, +100);
    p.InfoText = sys(COLOR_INFOTEXT);
    p.InfoBk = sys(COLOR_INFOBK);
    p.Hyperlink = RGBColor(0, 0, 0x80);
    p.Warning = RGBColor(0xFF, 0, 0);
    p.GenHeaders = ShiftColor(p.Window, -16);
}

// The counterpart for dark bases, with the text light. For c = (48,54,66), Window is (80,86,98),
// Highlight (148,154,166), HighlightText black and MenuText (248,254,255), its blue clamped.
// GrayText comes from that clamped value and is (148,154,155).
void setDarkEntries(TThemePalette& p, TColor c)
{
    const TColor white = RGBColor(255, 255, 255);
    p.DarkTheme = true;
    p.Window = ShiftColor(c, +32);
    p.WindowText = white;
    p.HighlightText = ShiftColor(c, -200);
    p.Highlight = ShiftColor(c, +100);
    p.MenuText = ShiftColor(c, +200);
    p.BtnText = white;
    p.GrayText = ShiftColor(p.MenuText, -100);
    p.InfoText = white;
    p.InfoBk = ShiftColor(c, +32);
    // A shift of +150 lightens the pure colour for a dark background: blue becomes (150,150,255),
    // and the red below (255,150,150).
    p.Hyperlink = ShiftColor(RGBColor(0, 0, 0xFF), +150);
    p.Warning = ShiftColor(RGBColor(0xFF, 0, 0), +150);
    p.GenHeaders = ShiftColor(c, +48);
}

// Classic desktop colours, used only when no application palette exists.
TColor classicSystemColor(int index)
{
    switch (index) {
    case COLOR_SCROLLBAR: return RGBColor(0xC8, 0xC8, 0xC8);
    case COLOR_BACKGROUND: return RGBColor(0, 0, 0);
    case COLOR_ACTIVECAPTION: return RGBColor(0x99, 0xB4, 0xD1);
    case COLOR_INACTIVECAPTION: return RGBColor(0xBF, 0xCD, 0xDB);
    case COLOR_MENU: case COLOR_BTNFACE: case COLOR_MENUBAR: return RGBColor(0xF0, 0xF0, 0xF0);
    case COLOR_WINDOW: case COLOR_HIGHLIGHTTEXT: case COLOR_BTNHIGHLIGHT: return RGBColor(0xFF, 0xFF, 0xFF);
    case COLOR_WINDOWFRAME: return RGBColor(0x64, 0x64, 0x64);
    case COLOR_ACTIVEBORDER: return RGBColor(0xB4, 0xB4, 0xB4);
    case COLOR_INACTIVEBORDER: return RGBColor(0xF4, 0xF7, 0xFC);
    case COLOR_APPWORKSPACE: return RGBColor(0xAB, 0xAB, 0xAB);
    case COLOR_HIGHLIGHT: case COLOR_MENUHILIGHT: return RGBColor(0x33, 0x99, 0xFF);
    case COLOR_BTNSHADOW: return RGBColor(0xA0, 0xA0, 0xA0);
    case COLOR_GRAYTEXT: return RGBColor(0x6D, 0x6D, 0x6D);
    case COLOR_INACTIVECAPTIONTEXT: return RGBColor(0x43, 0x4E, 0x54);
    case COLOR_3DDKSHADOW: return RGBColor(0x69, 0x69, 0x69);
    case COLOR_3DLIGHT: return RGBColor(0xE3, 0xE3, 0xE3);
    case COLOR_INFOBK: return RGBColor(0xFF, 0xFF, 0xE1);
    case COLOR_HOTLIGHT: return RGBColor(0x00, 0x66, 0xCC);
    case COLOR_GRADIENTACTIVECAPTION: return RGBColor(0xB9, 0xD1, 0xEA);
    case COLOR_GRADIENTINACTIVECAPTION: return RGBColor(0xD7, 0xE4, 0xF2);
    // Indexes without a case end here, among them the text colours of menus, windows and buttons,
    // which are black.
    default: return RGBColor(0, 0, 0);
    }
}

// The Qt palette colour that plays the part of a system colour.
bool qtSystemColor(int index, QColor& out)
{
    // The palette of QGuiApplication needs a GUI application. Without one the function returns
    // false with out untouched, and ResolveColor takes the classic colour instead.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return false;
    const QPalette pal = QGuiApplication::palette();
    QPalette::ColorGroup group = QPalette::Active;
    QPalette::ColorRole role;
    switch (index) {
    case COLOR_SCROLLBAR: case COLOR_BTNFACE: case COLOR_ACTIVEBORDER: case COLOR_INACTIVEBORDER:
        role = QPalette::Button; break;
    case COLOR_BACKGROUND: case COLOR_APPWORKSPACE: case COLOR_BTNSHADOW: role = QPalette::Dark; break;
    case COLOR_ACTIVECAPTION: case COLOR_HIGHLIGHT: case COLOR_MENUHILIGHT:
    case COLOR_GRADIENTACTIVECAPTION: role = QPalette::Highlight; break;
    case COLOR_INACTIVECAPTION: case COLOR_GRADIENTINACTIVECAPTION: role = QPalette::Mid; break;
    case COLOR_MENU: case COLOR_MENUBAR: role = QPalette::Window; break;
    case COLOR_WINDOW: role = QPalette::Base; break;
    case COLOR_WINDOWFRAME: case COLOR_3DDKSHADOW: role = QPalette::Shadow; break;
    case COLOR_MENUTEXT: role = QPalette::WindowText; break;
    case COLOR_WINDOWTEXT: role = QPalette::Text; break;
    case COLOR_CAPTIONTEXT: case COLOR_HIGHLIGHTTEXT: role = QPalette::HighlightedText; break;
    // Gray text is the normal text role in the disabled group; most other indexes read the active
    // group set above.
    case COLOR_GRAYTEXT: group = QPalette::Disabled; role = QPalette::Text; break;
    case COLOR_BTNTEXT: role = QPalette::ButtonText; break;
    case COLOR_INACTIVECAPTIONTEXT: group = QPalette::Disabled; role = QPalette::WindowText; break;
    case COLOR_BTNHIGHLIGHT: role = QPalette::Light; break;
    case COLOR_3DLIGHT: role = QPalette::Midlight; break;
    case COLOR_INFOTEXT: role = QPalette::ToolTipText; break;
    case COLOR_INFOBK: role = QPalette::ToolTipBase; break;
    case COLOR_HOTLIGHT: role = QPalette::Link; break;
    default: return false;
    }
    out = pal.color(group, role);
    return true;
}

// Keeps a shifted channel in 0..255, so that it cannot spill into a neighbouring channel when the
// colour is packed.
int clampChannel(int v) { return std::clamp(v, 0, 255); }

// Fills the palette during static initialisation, before main. ThemePalette is defined earlier in
// the same file and is therefore already constructed when this runs.
struct PaletteStarter {
    PaletteStarter() { ResetThemePalette(); }
} paletteStarter;

} // namespace

// Returns to the start values, fonts included, without calling the listeners. It differs from
// SetThemeBaseColor(clBtnFace), which leaves the fonts alone and derives GenHeaders, FaceShade and
// GrayText by shifting.
void ResetThemePalette()
{
    setSystemEntries(ThemePalette);
    setFixedSystemEntries(ThemePalette);
    ThemePalette.DarkTheme = false;
    ThemePalette.UIFontName = QStringLiteral("MS Shell Dlg 2");
    ThemePalette.UIFontSize = 8;
    ThemePalette.MenuFontName.clear();
    ThemePalette.MenuFontSize = 0;
}

namespace {

std::vector<void (*)()>& paletteListeners()
{
    // A local static is created on first use, so listeners can be added from static initialisers
    // of other files, whatever their order.
    static std::vector<void (*)()> listeners;
    return listeners;
}

void rebuildPalette(TColor Color)
{
    TThemePalette& p = ThemePalette;
    p.BtnFace = Color;
    // Compares the reference itself, not the resolved colour: a plain RGB that happens to equal
    // the system face still takes the derived path below.
    if (Color == clBtnFace) {
        setSystemEntries(p);
        setFixedSystemEntries(p);
        // These lines must follow setSystemEntries, which sets the same entries. ShiftColor
        // resolves the reference now, so the results are fixed RGB: a white window gives
        // (239,239,239), and black menu text gives a GrayText of (100,100,100).
        p.GenHeaders = ShiftColor(sys(COLOR_WINDOW), -16);
        p.FaceShade = ShiftColor(sys(COLOR_BTNFACE), -16);
        p.GrayText = ShiftColor(sys(COLOR_MENUTEXT), +100);
        p.Hyperlink = RGBColor(0, 0, 0x80);
        p.Warning = RGBColor(0xFF, 0, 0);
        p.DarkTheme = false;
        return;
    }
    // The shifts from here on apply to light and dark bases alike. For (70,90,120), DkShadow3D is
    // (6,26,56), BtnHighlight (102,122,152) and BtnShadow (22,42,72).
    p.DkShadow3D = ShiftColor(Color, -64);
    p.Light3D = ShiftColor(Color, +48);
    p.FaceShade = ShiftColor(Color, -32);
    p.BtnHighlight = ShiftColor(Color, +32);
    p.BtnShadow = ShiftColor(Color, -48);
    p.Menu = Color;
    p.ScrollBar = Color;
    p.Background = p.BtnShadow;
    p.ActiveCaption = sys(COLOR_ACTIVECAPTION);
    p.InactiveCaption = sys(COLOR_INACTIVECAPTION);
    p.WindowFrame = sys(COLOR_WINDOWFRAME);
    // The limit lies below the middle of the 0..255 scale: a medium gray of 110 still counts as
    // light and gets dark text, while (70,90,120), at about 95, gets light text.
    if (ColorLightness(Color) >= 100)
        setLightEntries(p, Color);
    else
        setDarkEntries(p, Color);
    setFixedSystemEntries(p);
}

}  // namespace

void SetThemeBaseColor(TColor Color)
{
    // The rebuild is complete before the first listener runs, so a listener that repaints or
    // copies colours sees the whole new palette.
    rebuildPalette(Color);
    for (void (*listener)() : paletteListeners())
        listener();
}

// Null and a function already in the list are ignored, so repeated installation does not make a
// listener run twice. Listeners are called in the order they were added.
void AddThemePaletteListener(void (*Listener)())
{
    auto& listeners = paletteListeners();
    if (Listener != nullptr && std::find(listeners.begin(), listeners.end(), Listener) == listeners.end())
        listeners.push_back(Listener);
}

void ApplyThemeBaseColor(TColor Color)
{
    SetThemeBaseColor(Color);
    // With no main form set, or after it has been destroyed, this passes null and only the palette
    // changes.
    ApplyFormColors(mainForm.data());
}

void SetApplicationMainForm(QWidget* form) { mainForm = form; }
QWidget* ApplicationMainForm() { return mainForm.data(); }

void ApplyFormColors(QWidget* Form)
{
    if (!Form)
        return;
    // Starts from the form's own palette and replaces just two roles, so the others keep their
    // colours.
    QPalette pal = Form->palette();
    pal.setColor(QPalette::Window, ToQColor(ThemePalette.BtnFace));
    pal.setColor(QPalette::WindowText, ToQColor(ThemePalette.WindowText));
    Form->setPalette(pal);
    // Makes Qt fill the form with the Window role set above before it paints.
    Form->setAutoFillBackground(true);
    QFont font(MapFontFamily(ThemePalette.UIFontName));
    font.setPointSize(ThemePalette.UIFontSize);
    Form->setFont(font);
    // Qt repaints the frame and every child on update(); no move is needed.
    if (Form->isVisible() && !Form->isMinimized())
        Form->update();
}

// Upper and lower case do not matter. The value found may still be a system reference, so a caller
// that needs RGB has to resolve it; when the name is unknown, color stays unchanged.
bool FindThemeColorByName(const QString& name, TColor& color)
{
    for (const NamedEntry& e : namedEntries) {
        if (name.compare(QLatin1String(e.name), Qt::CaseInsensitive) == 0) {
            color = ThemePalette.*(e.entry);
            return true;
        }
    }
    return false;
}

TColor ResolveColor(TColor Color)
{
    // A plain colour keeps its low 24 bits; whatever stands in the top byte is dropped.
    if (!IsSystemColorReference(Color))
        return Color & 0x00FFFFFFu;
    // The low byte of a reference is the system colour index.
    const int index = static_cast<int>(Color & 0xFF);
    QColor qc;
    if (qtSystemColor(index, qc))
        return RGBColor(qc.red(), qc.green(), qc.blue());
    return classicSystemColor(index);
}

QColor ToQColor(TColor Color)
{
    const TColor rgb = ResolveColor(Color);
    return QColor(RedOf(rgb), GreenOf(rgb), BlueOf(rgb));
}

// The HSL lightness, the mean of the largest and smallest channel, scaled to 0..255 and cut to a
// whole number. (48,54,66) gives about 57, from (66 + 48) / 2; the middle channel has no
// influence.
int ColorLightness(TColor Color)
{
    const TColor rgb = ResolveColor(Color);
    const float r = static_cast<float>(RedOf(rgb)) / 255.0f;
    const float g = static_cast<float>(GreenOf(rgb)) / 255.0f;
    const float b = static_cast<float>(BlueOf(rgb)) / 255.0f;
    const float lightness = (std::max({r, g, b}) + std::min({r, g, b})) / 2.0f;
    const float scaled = lightness * 255.0f;
    return static_cast<int>(scaled);
}

// Each channel is clamped on its own, so a strong shift can change the hue: (240,100,10) shifted
// by +32 becomes (255,132,42). Shifting back does not always restore the colour.
TColor ShiftColor(TColor Color, int Delta)
{
    const TColor rgb = ResolveColor(Color);
    return RGBColor(clampChannel(RedOf(rgb) + Delta), clampChannel(GreenOf(rgb) + Delta),
                    clampChannel(BlueOf(rgb) + Delta));
}

// Weight is the share of Color1 and must be in 0..255. The two shares add up to 255 but the sum is
// divided by 256, so results come out slightly dark: white mixed with white gives 254. With weight
// 210, channels of 160 and 240 give (33600 + 10800) >> 8 = 173.
TColor BlendColors(TColor Color1, TColor Color2, int Weight)
{
    assert(Weight >= 0 && Weight <= 255);
    const TColor a = ResolveColor(Color1);
    const TColor b = ResolveColor(Color2);
    auto mix = [Weight](int c1, int c2) { return (c1 * Weight + c2 * (255 - Weight)) >> 8; };
    return RGBColor(mix(RedOf(a), RedOf(b)), mix(GreenOf(a), GreenOf(b)), mix(BlueOf(a), BlueOf(b)));
}

bool IsDialogFontFace(const QString& name)
{
    static const char* const windowsFaces[] = {"MS Shell Dlg 2", "MS Shell Dlg", "Tahoma", "Segoe UI",
                                               "MS Sans Serif", "Microsoft Sans Serif"};
    for (const char* face : windowsFaces)
        if (name.compare(QLatin1String(face), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString MapFontFamily(const QString& name)
{
    // Dialog faces are answered first, without asking the font database whether the replacement is
    // installed.
    if (IsDialogFontFace(name))
        return QStringLiteral("DejaVu Sans");
    // The common document faces take their metric-compatible stand-ins
    // (fonts-liberation2), so lines break where they did; Verdana has none,
    // and DejaVu Sans, drawn from the same wide humanist shapes, comes
    // closest. A stand-in that is not installed leaves the name to fontconfig.
    static const struct {
        const char* face;
        const char* standIn;
    } documentFaces[] = {
        {"Verdana", "DejaVu Sans"},        {"Arial", "Liberation Sans"},     {"Helvetica", "Liberation Sans"},
        {"Times New Roman", "Liberation Serif"}, {"Times", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
    };
    for (const auto& entry : documentFaces)
        if (name.compare(QLatin1String(entry.face), Qt::CaseInsensitive) == 0) {
            const QString standIn = QString::fromLatin1(entry.standIn);
            return QFontDatabase::hasFamily(standIn) ? standIn : name;
        }
    // Other names pass through unchanged, so a form may name a font of its own.
    return name;
}
