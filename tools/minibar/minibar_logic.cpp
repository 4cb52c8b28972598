// The MiniBar's plain logic (see minibar_logic.h).
#include "tools/minibar/minibar_logic.h"

#include "app/sections/section_codes.h"
#include "foundation/minibardef/minibar_drawing.h"
#include "foundation/minibardef/minibar_folders.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"

#include <QFileInfo>

#include <algorithm>

using minibar::TvFormObj;

namespace {

// Keeps the bar's settings, geometry, hint texts and button states apart from any window.
// LoadBarDefinition fills Definition, BuildPicture then loads or renders Picture, and Compose
// assembles a frame from that picture by the Hot, Down and Enabled flags of the buttons.
// UpdateHot, UpdateEnabled, Press and Release change those flags between frames, so their effect
// shows with the next Compose.
const QString kSection = QStringLiteral("MiniBar");


// The section whose right a database button needs (the bookmarks menu needs
// the bookmarks right without showing the section); -1 for none.
int RightSectionOfCommand(uint32_t command)
{
    // Command 20 has no entry in SectionOfCommand, so it borrows the right of section 10, which
    // command 19 maps to.
    return command == 20 ? 10 : SectionOfCommand(command);
}

bool isBreakCharacter(QChar c)
{
    return c == u'\t' || c == u' ' || c == u'-' || c == u'.';
}

}  // namespace

QString DefaultDefinitionFile()
{
    return ProgramFile(QStringLiteral("System/MiniBar/Default.mbd"));
}

// Overwrites only the options that have a stored value, so the caller's defaults survive a missing
// section or a missing name.
void LoadMiniBarOptions(const QString& fileName, bool readPosition, TMiniBarOptions& options)
{
    TvelmRegistry registry(fileName);
    if (!registry.KeyExists(kSection) || !registry.OpenKey(kSection, false))
        return;
    auto has = [&](const char* name) { return registry.ValueExists(QString::fromLatin1(name)); };
    auto integer = [&](const char* name) { return registry.ReadInteger(QString::fromLatin1(name)); };
    auto boolean = [&](const char* name) { return registry.ReadBool(QString::fromLatin1(name)); };
    // Top and Left are read one by one and either may stay unset; StoredOrDefaultPosition fills
    // the gap.
    if (readPosition) {
        if (has("Top"))
            options.Top = integer("Top");
        if (has("Left"))
            options.Left = integer("Left");
    }
    // The tint is stored as a signed integer; the casts here and in SaveMiniBarOptions keep its
    // bits, so a value with the top bit set comes back unchanged.
    if (has("MiniBarColor"))
        options.Tint = uint32_t(integer("MiniBarColor"));
    if (has("MiniBarStyle"))
        options.PictureStyle = integer("MiniBarStyle");
    if (has("ShowMiniBarBubbleHints"))
        options.BubbleHints = boolean("ShowMiniBarBubbleHints");
    if (has("FadeIfMouseOut"))
        options.FadeIfMouseOut = boolean("FadeIfMouseOut");
    if (has("AutoHide"))
        options.AutoHide = boolean("AutoHide");
    if (has("MiniBarDefFile"))
        options.DefinitionFile = registry.ReadString(QStringLiteral("MiniBarDefFile"));
    if (has("AlertWindow.DisplayTime"))
        options.AlertDisplayTime = std::max(5, integer("AlertWindow.DisplayTime"));
    if (has("AlertWindow.WindowColor"))
        options.AlertWindowColor = integer("AlertWindow.WindowColor");
    if (has("AlertWindow.WindowColorTo"))
        options.AlertWindowColorTo = integer("AlertWindow.WindowColorTo");
    if (has("AlertWindow.WindowPosition"))
        options.AlertWindowPosition = integer("AlertWindow.WindowPosition");
    registry.CloseKey();
}

void SaveMiniBarOptions(const QString& fileName, const TMiniBarOptions& options, bool writePosition,
                        QPoint position)
{
    TvelmRegistry registry(fileName);
    if (!registry.OpenKey(kSection, true))
        return;
    if (writePosition) {
        registry.WriteInteger(QStringLiteral("Top"), position.y());
        registry.WriteInteger(QStringLiteral("Left"), position.x());
    }
    registry.WriteInteger(QStringLiteral("MiniBarColor"), int(options.Tint));
    registry.WriteInteger(QStringLiteral("MiniBarStyle"), options.PictureStyle);
    registry.WriteBool(QStringLiteral("ShowMiniBarBubbleHints"), options.BubbleHints);
    registry.WriteBool(QStringLiteral("FadeIfMouseOut"), options.FadeIfMouseOut);
    registry.WriteBool(QStringLiteral("AutoHide"), options.AutoHide);
    registry.WriteString(QStringLiteral("MiniBarDefFile"), options.DefinitionFile);
    registry.WriteInteger(QStringLiteral("AlertWindow.DisplayTime"), options.AlertDisplayTime);
    registry.WriteInteger(QStringLiteral("AlertWindow.WindowColor"), options.AlertWindowColor);
    registry.WriteInteger(QStringLiteral("AlertWindow.WindowColorTo"), options.AlertWindowColorTo);
    registry.WriteInteger(QStringLiteral("AlertWindow.WindowPosition"), options.AlertWindowPosition);
    registry.CloseKey();
    registry.UpdateFile();
}

// Tag 1 has no case of its own: it takes the default, top centre, as does any unknown tag.
// StoredOrDefaultPosition relies on this for its fallback.
QPoint BarPosition(int tag, const QRect& workArea, QSize size)
{
    // The work area's right and bottom are the first pixels outside it.
    const int right = workArea.x() + workArea.width();
    const int bottom = workArea.y() + workArea.height();
    const int centreX = (right - size.width()) / 2;
    switch (tag) {
    case 0: return {workArea.x(), workArea.y()};
    case 2: return {right - size.width(), workArea.y()};
    case 3: return {workArea.x(), bottom - size.height()};
    case 4: return {centreX, bottom - size.height()};
    case 5: return {right - size.width(), bottom - size.height()};
    case 6: return {centreX, (bottom - size.height()) / 2};
    default: return {centreX, workArea.y()};
    }
}

QString BarPositionCaption(int tag)
{
    // The index is a tag of BarPosition, so the order must follow the cases there.
    static const char* const captions[] = {"Top, Left",    "Top, Center",    "Top, Right",    "Bottom, Left",
                                           "Bottom, Center", "Bottom, Right", "Center, Center"};
    return tag >= 0 && tag < 7 ? QString::fromLatin1(captions[tag]) : QString();
}

QPoint StoredOrDefaultPosition(const TMiniBarOptions& options, QSize size, const QRect& workArea,
                               const std::vector<QRect>& screens)
{
    const QPoint fallback = BarPosition(1, workArea, size);
    // This asks whether a value is present, not whether it is zero: a stored 0, 0 is a real place.
    if (!options.Top && !options.Left)
        return fallback;
    // With only Left stored as 40, the bar goes to x 40 and the y of the default place.
    const QPoint stored(options.Left.value_or(fallback.x()), options.Top.value_or(fallback.y()));
    const QRect bar(stored, size);
    for (const QRect& screen : screens)
        if (screen.intersects(bar))
            return stored;
    return fallback;
}

// Cuts a line after its last break character once it grows longer than columns. Line ends already
// in the text are kept and start the count afresh. A word longer than columns stays whole, since
// there is no place to cut it.
QString WrapHintText(const QString& text, int columns)
{
    QString result;
    QString line;
    int lastBreak = -1;  // index in line just after the last break character
    for (const QChar c : text) {
        if (c == u'\n' || c == u'\r') {
            result += line;
            result += c;
            line.clear();
            lastBreak = -1;
            continue;
        }
        line += c;
        if (isBreakCharacter(c))
            lastBreak = int(line.size());
        if (line.size() > columns && lastBreak > 0 && lastBreak < line.size()) {
            result += line.left(lastBreak) + QStringLiteral("\r\n");
            line = line.mid(lastBreak);
            lastBreak = -1;
            for (int i = 0; i < line.size(); ++i)
                if (isBreakCharacter(line[i]))
                    lastBreak = i + 1;
        }
    }
    return result + line;
}

// Only the first bar splits: "Mail|Read | write" gives "Mail" and "Read | write". A hint without a
// bar comes back whole and unwrapped, with an empty second part.
TBubbleHint MakeBubbleHint(const QString& hint)
{
    const qsizetype bar = hint.indexOf(u'|');
    if (bar < 0)
        return {hint, QString()};
    return {hint.left(bar), WrapHintText(hint.mid(bar + 1))};
}

TBalloonPlacement PlaceBubbleHint(QPoint anchor, int barTop, int workAreaHeight, QSize balloonSize)
{
    // With the anchor at x 100, a balloon 200 wide has no room to the left, so its tail goes on
    // the left and it extends to the right.
    const bool toTheRight = anchor.x() < balloonSize.width();
    // Balloon placements: 0 tail bottom right, 1 bottom left, 2 top right, 3 top left.
    if (barTop < workAreaHeight - balloonSize.height())
        return {anchor, toTheRight ? 3 : 2};
    // Too little room below: the balloon stands above its tail, which is moved up 20 pixels.
    return {QPoint(anchor.x(), anchor.y() - 20), toTheRight ? 1 : 0};
}

// The two numberings do not run in step: command 10 gives section 7, command 11 section 9. Section
// 0 is a real result, so callers must test for a negative value, not for zero.
int SectionOfCommand(uint32_t command)
{
    switch (command) {
    case 4: return 1;
    case 5: return 2;
    case 6: return 3;
    case 7: return 4;
    case 8: return 5;
    case 9: return 6;
    case 10: return 7;
    case 11: return 9;
    case 17: return 0;
    case 18: return 11;
    case 19: return 10;
    case 41: return 12;
    case 42: return 13;
    default: return -1;
    }
}

// The left and top edges count, the right and bottom ones do not, so rectangles side by side share
// no pixel and an empty one holds no point.
bool IsPointOverRect(const QRect& rect, QPoint cursor)
{
    return cursor.x() >= rect.x() && cursor.x() < rect.x() + rect.width() && cursor.y() >= rect.y() &&
           cursor.y() < rect.y() + rect.height();
}

bool IsPointNearRect(const QRect& rect, QPoint cursor)
{
    // A rectangle from x 100 with width 100 accepts 95 to 204.
    return IsPointOverRect(rect.adjusted(-5, -5, 5, 5), cursor);
}

void TMiniBarLogic::LoadBarDefinition()
{
    // Emptied first, so no buttons of an earlier definition remain when no file is found.
    Definition = {};
    QString file = Options.DefinitionFile;
    if (file.isEmpty() || !QFileInfo(file).isFile()) {
        // The default definition, written "Default.mbd" and shipped as
        // "default.mbd": either letter case names it.
        file = minibar::FindDefinitionFile(QStringLiteral("Default.mbd"));
        // The option takes the name of the fallback, so a later save stores that instead of the
        // unusable one. If nothing is found it names the default path and Definition stays empty.
        Options.DefinitionFile = file.isEmpty() ? DefaultDefinitionFile() : file;
        if (file.isEmpty())
            return;
    }
    minibar::LoadMiniBarDefinition(file, minibar::TNameTable::MiniBar, Definition);
}

void TMiniBarLogic::BuildPicture(const std::vector<QImage>& images)
{
    // Style 0 tries the picture file, where 0 means success, and falls through to rendering if
    // that fails. Rendering reads Definition, so the definition must be loaded before.
    if (Options.PictureStyle == 0 &&
        minibar::LoadBarPictureFile(ProgramFile(QStringLiteral("System/MiniBar/minibar.png")), Picture) == 0)
        return;
    Picture = minibar::RenderBarPicture(Definition, images);
}

bool TMiniBarLogic::InButton(const TvFormObj& button, QPoint point)
{
    return IsPointOverRect(QRect(button.Left, button.Top, button.Width, button.Height), point);
}

bool TMiniBarLogic::UpdateHot(std::optional<QPoint> point)
{
    bool changed = false;
    for (TvFormObj& button : Definition.Buttons) {
        const uint8_t hot = point && InButton(button, *point) ? 1 : 0;
        // Compared before the assignment below, which would hide the change. Without a point every
        // flag becomes 0.
        changed = changed || hot != button.Hot;
        button.Hot = hot;
    }
    return changed;
}

const TvFormObj* TMiniBarLogic::HintButton() const
{
    const TvFormObj* found = nullptr;
    for (const TvFormObj& button : Definition.Buttons)
        if (button.Hot && button.Enabled)
            found = &button;
    return found;
}

void TMiniBarLogic::UpdateEnabled(bool foldersOpen, bool signedIn, const std::function<bool(int)>& hasPermission)
{
    for (TvFormObj& button : Definition.Buttons) {
        // Buttons that need no database keep the Enabled value they have.
        if (!button.NeedsDatabase)
            continue;
        bool enabled = foldersOpen && signedIn;
        const int section = RightSectionOfCommand(button.Command);
        if (enabled && section >= 0) {
            const TSectionInfo* info = SectionInfo(section);
            const int permission = info ? info->Permission : 0;
            // Permission 0, also used when the section has no info, needs no right. Any other
            // needs hasPermission to agree, and an empty hasPermission refuses.
            enabled = permission == 0 || (hasPermission && hasPermission(permission));
        }
        button.Enabled = enabled ? 1 : 0;
    }
}

bool TMiniBarLogic::Press(QPoint point)
{
    bool any = false;
    for (TvFormObj& button : Definition.Buttons) {
        // Buttons not under the point lose their Down flag here, so a new press leaves nothing
        // from an earlier one.
        button.Down = button.Enabled && InButton(button, point) ? 1 : 0;
        any = any || button.Down;
    }
    return any;
}

const TvFormObj* TMiniBarLogic::Release()
{
    const TvFormObj* taken = nullptr;
    for (TvFormObj& button : Definition.Buttons) {
        if (button.Hot && button.Enabled && button.Down)
            taken = &button;
    }
    // Cleared only after the search above, which needs the flags.
    for (TvFormObj& button : Definition.Buttons)
        button.Down = 0;
    // A button of another Kind can be pressed and released but gives null.
    return taken && taken->Kind == 0 ? taken : nullptr;
}

QSize TMiniBarLogic::WindowSize(bool nearBar) const
{
    const int width = PictureWidth();
    const int height = BarHeight();
    if (!Options.AutoHide || nearBar)
        return {width, height};
    // The hidden bar keeps a strip along its longer side: 600 by 40 becomes 600 by 3, and 40 by
    // 600 becomes 3 by 600. A square bar takes the second form.
    return height < width ? QSize(width, 3) : QSize(3, height);
}

QImage TMiniBarLogic::Compose(QSize size, bool overBar) const
{
    QImage bitmap(size, QImage::Format_ARGB32);
    // A new QImage has undefined pixels; what the picture does not cover must stay transparent.
    bitmap.fill(0);
    if (Picture.isNull() || size.isEmpty())
        return bitmap;
    // The loops below read scan lines as QRgb with plain alpha, which needs exactly this format.
    const QImage picture = Picture.format() == QImage::Format_ARGB32
                               ? Picture
                               : Picture.convertToFormat(QImage::Format_ARGB32);
    const int rowHeight = BarHeight();
    auto copyRect = [&](int left, int top, int width, int height, int fromTop) {
        for (int y = 0; y < height; ++y) {
            const int targetY = top + y;
            const int sourceY = fromTop + y;
            if (targetY < 0 || targetY >= size.height() || sourceY < 0 || sourceY >= picture.height())
                continue;
            const auto* source = reinterpret_cast<const QRgb*>(picture.constScanLine(sourceY));
            auto* target = reinterpret_cast<QRgb*>(bitmap.scanLine(targetY));
            // Columns are clipped to both images, as the rows are above, so a button that reaches
            // past an edge touches no memory outside them.
            for (int x = std::max(left, 0); x < std::min({left + width, size.width(), picture.width()}); ++x)
                target[x] = source[x];
        }
    };
    copyRect(0, 0, size.width(), std::min(size.height(), rowHeight), 0);
    // The 3-pixel strip of a hidden bar shows no button states.
    if (size.width() >= 6 && size.height() >= 6) {
        for (const TvFormObj& button : Definition.Buttons) {
            int row = 0;
            if (!button.Enabled)
                row = 3;
            else if (button.Hot && button.Down)
                row = 2;
            else if (button.Hot)
                row = 1;
            // The picture stacks the bar four times: normal, hot, pressed, disabled. In a bar 40
            // high, a pressed button at Top 4 is copied from y 84, over the normal one already
            // there.
            if (row > 0)
                copyRect(button.Left, button.Top, button.Width, button.Height, button.Top + row * rowHeight);
        }
    }
    const uint32_t tint = Options.Tint;
    const int master = Options.FadeIfMouseOut && !overBar ? 32 : 255;
    // A tint of 0 means no tinting, not black.
    if (tint == 0 && master == 255)
        return bitmap;
    for (int y = 0; y < size.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(bitmap.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            QRgb pixel = line[x];
            int red = qRed(pixel), green = qGreen(pixel), blue = qBlue(pixel);
            if (tint != 0) {
                // Red 200 with a tint red of 128 becomes 100. The divisor 256 makes even a tint of
                // 255 darken slightly, 200 to 199.
                red = red * qRed(tint) / 256;
                green = green * qGreen(tint) / 256;
                blue = blue * qBlue(tint) / 256;
            }
            // A faded bar scales alpha by 32 / 255, so an opaque pixel gets alpha 32 and a
            // transparent one stays transparent.
            line[x] = qRgba(red, green, blue, qAlpha(pixel) * master / 255);
        }
    }
    return bitmap;
}

// Tests the flags in the same order as Compose picks its row, so disabled wins over hot and the
// name matches the picture.
QString TMiniBarLogic::ButtonState(const TvFormObj& button)
{
    if (!button.Enabled)
        return QStringLiteral("disabled");
    if (button.Hot && button.Down)
        return QStringLiteral("pressed");
    if (button.Hot)
        return QStringLiteral("hot");
    return QStringLiteral("normal");
}
