// mindmap_probe: loads a small JSON map (keys are the field names of the
// canvas, its Cells and each cell's Connectors; a key left out keeps the value
// after construction) and prints connector end points, hit regions or the
// cells' positions after arranging, or renders the map into a PNG picture.
//   mindmap_probe geometry MAP
//   mindmap_probe hit MAP X Y
//   mindmap_probe arrange MAP WIDTH HEIGHT
//   mindmap_probe render MAP OUT.png [--size W H] [--scroll X Y] [--output] [--corner]
//   mindmap_probe export MAP KIND FILE
//   mindmap_probe events MAP SCRIPT [--size W H]
// For render the map may also give "FocusedCell" and "HotCell" (cell
// indexes), "FocusedConnector" and "HotConnector" ([cell, connector]
// indexes) and "BackImage" (canvas or cell): a PNG file name, or
// {"Width", "Height", "Color"} for a picture of one colour; "CellImages",
// "FlagImages" and "SmallImages" are lists of such pictures that become the
// canvas's image lists. The picture is
// 400 x 300 unless --size says otherwise. export saves the whole map as
// ExportImage does; an export error is printed and the exit code is 1.
// events runs a script of input on an offscreen canvas widget (600 x 400
// unless --size says otherwise; cells get editors when the map turns
// UseCellEditors on), one step a line:
//   press X Y [left|middle|right] [ctrl] [shift]
//   move X Y
//   release X Y [left|middle|right]     (the last pressed button by default)
//   wait MS                             (the canvas's clock moves on by MS)
//   key NAME [ctrl]   NAME: Left Right Up Down PageUp PageDown Escape NumPlus NumMinus
//   wheel DELTA
// Blank lines and lines starting with # are skipped. Each event the canvas
// fires is printed as "EVENT name" (OnMouseDown, OnMouseUp, OnModified,
// OnDoubleClick, OnFocusedCellChanged, OnPickingCell, OnScroll); at the end
// "scroll H V" (the positions) and one line per cell:
// "cell INDEX LEFT TOP WIDTH HEIGHT" with " selected" and " focused" where
// they hold, each followed by "connector CELL INDEX" with " focused" and
// " hot" for its focused or hot connector.
#include "platform/canvas/connector_geometry.h"
#include "platform/canvas/mindmap_export.h"
#include "platform/canvas/mindmap_painting.h"
#include "platform/canvas/mindscape.h"
#include "platform/canvas/mindscape_model.h"

#include "foundation/controls/pngimagelist/png_image_list.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextStream>
#include <QWheelEvent>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

// Lookup tables from a JSON key to the address of the member it sets, one table per member type.
// The pointers lead into the object the tables were built from, so use them only while that object
// lives and stays in place.
struct Fields {
    std::map<QString, int*> ints;
    std::map<QString, std::uint32_t*> colors;
    std::map<QString, bool*> bools;
    std::map<QString, QString*> texts;
    std::map<QString, TmmFont*> fonts;
    std::map<QString, TmmPoint*> points;
};

// Builds the key from the member's own name, so the two cannot drift apart: ZT_F(ints, c, Left)
// becomes f.ints["Left"] = &(c).Left. It expects a local Fields called f, and a table whose
// pointer type differs from the member's type does not compile.
#define ZT_F(kind, obj, name) f.kind[QStringLiteral(#name)] = &(obj).name

// Walks the keys of the JSON object rather than the tables, which is why a member whose key is
// left out is never touched. A key found in no table ends the program with exit code 2, unless it
// is one of the names that Load reads itself.
void Apply(const Fields& f, const QJsonObject& o)
{
    for (auto it = o.begin(); it != o.end(); ++it) {
        const QString k = it.key();
        const QJsonValue v = it.value();
        // A key that is present always writes its member, even with a value of the wrong type:
        // toInt gives 0 for "12" or 1.5. Colours go through double because a value such as
        // 4294967295 (0xFFFFFFFF) does not fit a 32-bit int.
        if (auto i = f.ints.find(k); i != f.ints.end()) *i->second = v.toInt();
        else if (auto c = f.colors.find(k); c != f.colors.end()) *c->second = static_cast<std::uint32_t>(v.toDouble());
        else if (auto b = f.bools.find(k); b != f.bools.end()) *b->second = v.toBool();
        else if (auto t = f.texts.find(k); t != f.texts.end()) *t->second = v.toString();
        else if (auto p = f.points.find(k); p != f.points.end()) {
            // at() beyond the end yields an undefined value and toInt turns that into 0, so [5]
            // becomes the point 5, 0.
            const QJsonArray a = v.toArray();
            *p->second = TmmPoint{a.at(0).toInt(), a.at(1).toInt()};
        } else if (auto fn = f.fonts.find(k); fn != f.fonts.end()) {
            // Each font attribute falls back to its present value, so a map can change the size
            // alone and keep the name, style and charset.
            const QJsonObject fo = v.toObject();
            TmmFont& font = *fn->second;
            font.Name = fo.value(QStringLiteral("Name")).toString(font.Name);
            font.Size = fo.value(QStringLiteral("Size")).toInt(font.Size);
            font.Style = fo.value(QStringLiteral("Style")).toInt(font.Style);
            font.Charset = fo.value(QStringLiteral("Charset")).toInt(font.Charset);
            if (fo.contains(QStringLiteral("Color")))
                font.Color = static_cast<std::uint32_t>(fo.value(QStringLiteral("Color")).toDouble());
        } else if (k != QStringLiteral("Cells") && k != QStringLiteral("Connectors") &&
                   k != QStringLiteral("BackImage") && k != QStringLiteral("FocusedCell") &&
                   k != QStringLiteral("HotCell") && k != QStringLiteral("FocusedConnector") &&
                   k != QStringLiteral("HotConnector") && k != QStringLiteral("CellImages") &&
                   k != QStringLiteral("FlagImages") && k != QStringLiteral("SmallImages")) {
            // The names excluded above are accepted at every level, since this function serves the
            // canvas, the cells and the connectors alike. Anything else is taken for a typing
            // error and stops the run instead of being skipped silently.
            std::fprintf(stderr, "unknown field %s\n", qPrintable(k));
            std::exit(2);
        }
    }
}

// Only members listed here can be set from the top level of a map, so a new canvas field needs a
// line of its own or Apply rejects its key.
Fields CanvasFields(TMindscapeModel& m)
{
    Fields f;
    ZT_F(ints, m, UpdateCount); ZT_F(bools, m, Modified);
    ZT_F(ints, m, DefaultCell_Width); ZT_F(ints, m, DefaultCell_Height);
    ZT_F(colors, m, DefaultCell_TitleBackground); ZT_F(colors, m, DefaultCell_BodyBackground);
    // The table follows the member's C++ type and not its meaning: the border width is a
    // std::uint32_t and therefore sits in colors. The same holds for BorderWidth in CellFields.
    ZT_F(colors, m, DefaultCell_BorderColor); ZT_F(colors, m, DefaultCell_BorderWidth);
    ZT_F(bools, m, DefaultCell_BorderVisible); ZT_F(bools, m, DefaultCell_ShadowVisible);
    ZT_F(colors, m, DefaultCell_ShadowColor); ZT_F(ints, m, DefaultCell_ShadowOffsetX);
    ZT_F(ints, m, DefaultCell_ShadowOffsetY); ZT_F(ints, m, DefaultCell_ShadowBlur);
    ZT_F(ints, m, DefaultCell_ShadowIntensity);
    ZT_F(colors, m, DefConnector_LineColor); ZT_F(ints, m, DefConnector_LineWidth);
    ZT_F(ints, m, DefConnector_ConnectorType); ZT_F(bools, m, DefConnector_StaticFromPos);
    ZT_F(ints, m, DefConnector_iFromPos); ZT_F(bools, m, DefConnector_StaticToPos);
    ZT_F(ints, m, DefConnector_iToPos); ZT_F(ints, m, DefConnector_ToArrowHeadSize);
    ZT_F(ints, m, DefConnector_ToArrowHeadTailSize); ZT_F(ints, m, DefConnector_ToArrowHeadType);
    ZT_F(colors, m, DefConnector_ToArrowColor); ZT_F(ints, m, DefConnector_FromArrowHeadSize);
    ZT_F(ints, m, DefConnector_FromArrowHeadTailSize); ZT_F(ints, m, DefConnector_FromArrowHeadType);
    ZT_F(colors, m, DefConnector_FromArrowColor);
    ZT_F(bools, m, SizeSetsDefaultWidth); ZT_F(bools, m, SizeAllCells); ZT_F(bools, m, ShowSizeHandles);
    ZT_F(bools, m, ShowConnectHandle); ZT_F(bools, m, ConnectorPointsValid); ZT_F(bools, m, CanMoveCells);
    ZT_F(ints, m, ContentWidth); ZT_F(ints, m, ContentHeight); ZT_F(ints, m, SelectedCount);
    ZT_F(ints, m, GridSize); ZT_F(ints, m, SnapDistance); ZT_F(bools, m, ShowGrid);
    ZT_F(bools, m, SnapToGrid); ZT_F(bools, m, AutoArrange);
    ZT_F(ints, m, PageMarginLeft); ZT_F(ints, m, PageMarginRight); ZT_F(ints, m, PageMarginTop);
    ZT_F(ints, m, PageMarginBottom); ZT_F(ints, m, CellSpacingH); ZT_F(ints, m, CellSpacingV);
    ZT_F(bools, m, CanSizeLeft); ZT_F(bools, m, CanSizeTop); ZT_F(bools, m, CanSizeRight);
    ZT_F(bools, m, CanSizeBottom); ZT_F(colors, m, CanvasColor); ZT_F(ints, m, BackDrawMode);
    ZT_F(bools, m, BackDraw); ZT_F(bools, m, FullDragPaint); ZT_F(bools, m, UseCellEditors);
    ZT_F(bools, m, ReadOnly); ZT_F(bools, m, Connecting); ZT_F(bools, m, Sizing);
    ZT_F(ints, m, ClientWidth); ZT_F(ints, m, ClientHeight); ZT_F(ints, m, HorzRange); ZT_F(ints, m, VertRange);
    ZT_F(ints, m, HorzPosition); ZT_F(ints, m, VertPosition);
    return f;
}

// The counterpart of CanvasFields for one entry of "Cells". Load applies the result at once, while
// it still holds the cell.
Fields CellFields(TmmObjectBase& c)
{
    Fields f;
    ZT_F(ints, c, InternalId); ZT_F(bools, c, Selected); ZT_F(bools, c, Moving); ZT_F(bools, c, Locked);
    ZT_F(bools, c, Visible); ZT_F(ints, c, RecordId); ZT_F(texts, c, CellID); ZT_F(texts, c, TitleText);
    ZT_F(texts, c, DescriptionText); ZT_F(texts, c, CommentsText); ZT_F(colors, c, BorderColor);
    ZT_F(colors, c, BorderWidth); ZT_F(bools, c, BorderVisible); ZT_F(bools, c, DescriptionVisible);
    ZT_F(bools, c, TitleVisible); ZT_F(bools, c, FooterVisible); ZT_F(bools, c, ShowImage);
    ZT_F(bools, c, ShowIcon); ZT_F(colors, c, TitleBackground); ZT_F(colors, c, FooterBackground);
    ZT_F(colors, c, BodyBackground); ZT_F(ints, c, BodyBackgroundAlpha); ZT_F(ints, c, IconImageIndex);
    ZT_F(ints, c, ImageIndex); ZT_F(fonts, c, TitleFont); ZT_F(fonts, c, DescriptionFont);
    ZT_F(ints, c, BackImageStyle); ZT_F(bools, c, ShowBackImage); ZT_F(ints, c, Top); ZT_F(ints, c, Left);
    ZT_F(ints, c, Width); ZT_F(ints, c, Height); ZT_F(ints, c, MinWidth); ZT_F(ints, c, MinHeight);
    ZT_F(ints, c, GroupIndex); ZT_F(bools, c, ShadowCacheValid); ZT_F(bools, c, ShadowVisible);
    ZT_F(ints, c, ShadowOffsetX); ZT_F(ints, c, ShadowOffsetY); ZT_F(ints, c, ShadowIntensity);
    ZT_F(colors, c, ShadowColor); ZT_F(ints, c, ShadowBlur); ZT_F(ints, c, TitleHeight);
    return f;
}

// LinkToId is listed although Load has already passed it to AddConnector; without the entry Apply
// would refuse the key as unknown.
Fields ConnectorFields(TmmConnector& c)
{
    Fields f;
    ZT_F(ints, c, LinkToId); ZT_F(ints, c, LinkType); ZT_F(colors, c, LineColor); ZT_F(ints, c, LineWidth);
    ZT_F(ints, c, ConnectorType); ZT_F(bools, c, StaticFromPos); ZT_F(points, c, FromPos);
    ZT_F(ints, c, iFromPos); ZT_F(bools, c, StaticToPos); ZT_F(points, c, ToPos); ZT_F(ints, c, iToPos);
    ZT_F(ints, c, ToArrowHeadSize); ZT_F(ints, c, ToArrowHeadTailSize); ZT_F(ints, c, ToArrowHeadType);
    ZT_F(colors, c, ToArrowColor); ZT_F(ints, c, FromArrowHeadSize); ZT_F(ints, c, FromArrowHeadTailSize);
    ZT_F(ints, c, FromArrowHeadType); ZT_F(colors, c, FromArrowColor);
    return f;
}

// A picture given by a PNG file name or {"Width", "Height", "Color"}.
QImage Picture(const QJsonValue& v)
{
    // Both branches deliver ARGB32, so callers get one pixel format whatever the file holds. A
    // file that cannot be read gives a null image and no message here.
    if (v.isString())
        return QImage(v.toString()).convertToFormat(QImage::Format_ARGB32);
    const QJsonObject o = v.toObject();
    // A missing or zero width or height gives a null image, on which the fill does nothing.
    QImage picture(o.value(QStringLiteral("Width")).toInt(), o.value(QStringLiteral("Height")).toInt(),
                   QImage::Format_ARGB32);
    // The number is a raw 0xAARRGGBB pixel, so the alpha byte counts: 4294901760 (0xFFFF0000) is
    // opaque red, while 16711680 (0x00FF0000) is fully transparent.
    picture.fill(static_cast<QRgb>(o.value(QStringLiteral("Color")).toDouble()));
    return picture;
}

// An image list of the pictures of v (an array), stored as PNG bytes as the
// program's lists keep them; nullptr when v is not an array.
TVelmPngImageList* ImageList(const QJsonValue& v, std::vector<std::unique_ptr<TVelmPngImageList>>& lists)
{
    // A key left out of the map arrives here as an undefined value, which is not an array either.
    if (!v.isArray())
        return nullptr;
    auto list = std::make_unique<TVelmPngImageList>();
    for (const QJsonValue& entry : v.toArray()) {
        QByteArray png;
        QBuffer buffer(&png);
        // The buffer writes straight into png, so the bytes are complete once save returns. Both
        // are made anew for each entry, which keeps one picture's bytes out of the next.
        buffer.open(QIODevice::WriteOnly);
        Picture(entry).save(&buffer, "PNG");
        list->AddPngStream(png);
    }
    // lists owns the image list and the caller gets a plain pointer. That pointer stays good when
    // the vector grows, because growing moves the unique_ptr and not the list it points to.
    lists.push_back(std::move(list));
    return lists.back().get();
}

// Fills the model in an order that matters: canvas fields, then cells with their connectors, then
// pictures, and last the focused and hot items, which are found by index among the loaded cells.
// Cells are appended, so the model should come in empty. An unreadable file or a bad map ends the
// program with exit code 2.
void Load(TMindscapeModel& m, const char* path, std::vector<std::unique_ptr<TVelmPngImageList>>& lists)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path);
        std::exit(2);
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    // A parse error leaves the document null, so this one test catches broken JSON as well as a
    // top level that is an array.
    if (!doc.isObject()) {
        std::fprintf(stderr, "%s: %s\n", path, qPrintable(error.errorString()));
        std::exit(2);
    }
    const QJsonObject top = doc.object();
    Apply(CanvasFields(m), top);
    const QJsonArray cells = top.value(QStringLiteral("Cells")).toArray();
    for (const QJsonValue& cv : cells) {
        auto cell = std::make_unique<TmmObjectBase>();
        // Links the cell back to the model that will own it.
        cell->Zurezuvid = &m;
        const QJsonObject co = cv.toObject();
        Apply(CellFields(*cell), co);
        // Has to follow Apply, because the map may have replaced the id the cell got at
        // construction.
        RaiseInternalIdCounter(cell->InternalId);
        for (const QJsonValue& kv : co.value(QStringLiteral("Connectors")).toArray()) {
            const QJsonObject ko = kv.toObject();
            // The connector is created from its target id alone (0 when the key is missing), and
            // the other keys are applied afterwards so that they override whatever AddConnector
            // set. If it returns null, the rest of this entry is ignored.
            TmmConnector* c = cell->AddConnector(ko.value(QStringLiteral("LinkToId")).toInt());
            if (c) Apply(ConnectorFields(*c), ko);
        }
        if (co.contains(QStringLiteral("BackImage")))
            cell->BackImage = Picture(co.value(QStringLiteral("BackImage")));
        // The vector holds unique_ptrs, so the cell's address does not change as more cells are
        // added; the focus and hot pointers set below depend on that.
        m.Cells.push_back(std::move(cell));
    }
    if (top.contains(QStringLiteral("BackImage")))
        m.BackImage = Picture(top.value(QStringLiteral("BackImage")));
    m.CellImages = ImageList(top.value(QStringLiteral("CellImages")), lists);
    m.FlagImages = ImageList(top.value(QStringLiteral("FlagImages")), lists);
    m.SmallImages = ImageList(top.value(QStringLiteral("SmallImages")), lists);
    // The default of -1 makes a missing key or a value that is no whole number mean "no cell".
    // With the usual default of 0 it would pick the first cell.
    const auto cellAt = [&m](const QJsonValue& v) -> TmmObjectBase* {
        const int i = v.toInt(-1);
        return i >= 0 && i < static_cast<int>(m.Cells.size()) ? m.Cells[static_cast<size_t>(i)].get() : nullptr;
    };
    // [2, 0] is the first connector of the third cell. A missing key gives an empty array, cellAt
    // then returns nullptr, and the test of cell comes first so that its Connectors are not
    // reached through a null pointer.
    const auto connectorAt = [&](const QJsonValue& v) -> TmmConnector* {
        const QJsonArray a = v.toArray();
        TmmObjectBase* cell = cellAt(a.at(0));
        const int i = a.at(1).toInt(-1);
        return cell && i >= 0 && i < static_cast<int>(cell->Connectors.size()) ? cell->Connectors[static_cast<size_t>(i)].get()
                                                                           : nullptr;
    };
    m.FocusedCell = cellAt(top.value(QStringLiteral("FocusedCell")));
    m.HotCell = cellAt(top.value(QStringLiteral("HotCell")));
    m.FocusedConnector = connectorAt(top.value(QStringLiteral("FocusedConnector")));
    m.HotConnector = connectorAt(top.value(QStringLiteral("HotConnector")));
}

// Options start at argv[4], after the command, the map and the output file. The map is already
// loaded, so --scroll overrides positions given there. Returns 2 for a bad option and 1 when the
// picture cannot be written.
int Render(TMindscapeModel& m, int argc, char** argv)
{
    int width = 400, height = 300;
    bool forOutput = false, corner = false;
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        // Both values must be there. With "--size 800" at the end, i is 4 and argc is 6, so the
        // test fails and the option is reported as unknown.
        if (option == "--size" && i + 2 < argc) {
            width = std::atoi(argv[++i]);
            height = std::atoi(argv[++i]);
        } else if (option == "--scroll" && i + 2 < argc) {
            m.HorzPosition = std::atoi(argv[++i]);
            m.VertPosition = std::atoi(argv[++i]);
        } else if (option == "--output") {
            forOutput = true;
        } else if (option == "--corner") {
            corner = true;
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    QImage picture(width, height, QImage::Format_ARGB32);
    // A new QImage has undefined pixels. Zero is fully transparent, so whatever RenderTo leaves
    // unpainted comes out transparent and the same on each run.
    picture.fill(0u);
    RenderTo(m, picture, corner, forOutput);
    if (!picture.save(QString::fromLocal8Bit(argv[3]), "PNG")) {
        std::fprintf(stderr, "cannot write %s\n", argv[3]);
        return 1;
    }
    return 0;
}

// One script step; false (with a message) for a line that is not one.
bool Step(TMindscape& canvas, TManualClock& clock, const QStringList& w, Qt::MouseButtons& held,
          Qt::MouseButton& last)
{
    // held and last carry the mouse state from one step to the next, so the caller must pass the
    // same two variables for the whole script.
    const QString op = w.value(0);
    // value() gives an empty string past the end of the list and toInt fails on it, so "press 10"
    // is rejected like "press 10 x".
    const auto number = [&](int i, bool& ok) { return w.value(i).toInt(&ok); };
    bool okX = false, okY = false;
    if (op == QLatin1String("press") || op == QLatin1String("move") || op == QLatin1String("release")) {
        const int x = number(1, okX), y = number(2, okY);
        if (!okX || !okY) return false;
        // For a release the default is the button of the latest press, which a button word can
        // still override. A move does not use the value.
        Qt::MouseButton button = op == QLatin1String("press") ? Qt::LeftButton : last;
        Qt::KeyboardModifiers modifiers;
        // Words may come in any order and the last button named wins. Modifiers are taken for a
        // press only, so "release 5 5 ctrl" is not a step.
        for (int i = 3; i < w.size(); ++i) {
            if (w[i] == QLatin1String("left")) button = Qt::LeftButton;
            else if (w[i] == QLatin1String("middle")) button = Qt::MiddleButton;
            else if (w[i] == QLatin1String("right")) button = Qt::RightButton;
            else if (w[i] == QLatin1String("ctrl") && op == QLatin1String("press")) modifiers |= Qt::ControlModifier;
            else if (w[i] == QLatin1String("shift") && op == QLatin1String("press")) modifiers |= Qt::ShiftModifier;
            else return false;
        }
        // The loop above lets button words through for a move as well, so they are refused here.
        if (op == QLatin1String("move") && w.size() > 3) return false;
        QEvent::Type type = QEvent::MouseMove;
        if (op == QLatin1String("press")) {
            type = QEvent::MouseButtonPress;
            // held changes before the event is built, because Qt's buttons() includes the button
            // just pressed and leaves out the one just released. After pressing left and then
            // right, a plain release drops right and leaves left held.
            held |= button;
            last = button;
        } else if (op == QLatin1String("release")) {
            type = QEvent::MouseButtonRelease;
            held &= ~Qt::MouseButtons(button);
        }
        const QPointF at(x, y);
        // Qt reports a move with no causing button; the buttons that are down travel in held,
        // which is how a drag is told from plain movement.
        QMouseEvent event(type, at, canvas.mapToGlobal(at), type == QEvent::MouseMove ? Qt::NoButton : button, held,
                          modifiers);
        QApplication::sendEvent(&canvas, &event);
        return true;
    }
    if (op == QLatin1String("wait") && w.size() == 2) {
        // No real time passes: only the manual clock moves, which keeps timing in a script
        // repeatable. A negative time is refused.
        const int ms = number(1, okX);
        if (!okX || ms < 0) return false;
        clock.Advance(ms);
        return true;
    }
    if (op == QLatin1String("wheel") && w.size() == 2) {
        const int delta = number(1, okX);
        if (!okX) return false;
        // The wheel turns over the middle of the canvas, wherever the last mouse step was. DELTA
        // is the vertical angle delta, in which one notch of a common mouse wheel is 120.
        const QPointF at(canvas.width() / 2.0, canvas.height() / 2.0);
        QWheelEvent event(at, canvas.mapToGlobal(at), QPoint(), QPoint(0, delta), held, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(&canvas, &event);
        return true;
    }
    if (op == QLatin1String("key") && (w.size() == 2 || (w.size() == 3 && w[2] == QLatin1String("ctrl")))) {
        // The flag marks keys of the numeric pad. Qt has the same key code for both plus keys and
        // tells them apart by KeypadModifier alone.
        static const std::map<QString, std::pair<int, bool>> keys = {
            {QStringLiteral("Left"), {Qt::Key_Left, false}},       {QStringLiteral("Right"), {Qt::Key_Right, false}},
            {QStringLiteral("Up"), {Qt::Key_Up, false}},           {QStringLiteral("Down"), {Qt::Key_Down, false}},
            {QStringLiteral("PageUp"), {Qt::Key_PageUp, false}},   {QStringLiteral("PageDown"), {Qt::Key_PageDown, false}},
            {QStringLiteral("Escape"), {Qt::Key_Escape, false}},   {QStringLiteral("NumPlus"), {Qt::Key_Plus, true}},
            {QStringLiteral("NumMinus"), {Qt::Key_Minus, true}}};
        const auto k = keys.find(w[1]);
        if (k == keys.end()) return false;
        Qt::KeyboardModifiers modifiers;
        if (k->second.second) modifiers |= Qt::KeypadModifier;
        if (w.size() == 3) modifiers |= Qt::ControlModifier;
        // The event goes straight to the canvas, so it arrives without keyboard focus. Only a
        // press is sent, no release.
        QKeyEvent event(QEvent::KeyPress, k->second.first, modifiers);
        QApplication::sendEvent(&canvas, &event);
        return true;
    }
    return false;
}

// Plays a script against a real widget. Options and script file are checked before the widget is
// built. The map is loaded before the handlers are attached, so loading prints no events, whereas
// sizing and showing the widget come after them. Returns 2 for a bad option, script file or step.
int Events(int argc, char** argv, std::vector<std::unique_ptr<TVelmPngImageList>>& imageLists)
{
    int width = 600, height = 400;
    for (int i = 4; i < argc; ++i) {
        const std::string option = argv[i];
        if (option == "--size" && i + 2 < argc) {
            width = std::atoi(argv[++i]);
            height = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "unknown option %s\n", option.c_str());
            return 2;
        }
    }
    QFile script(QString::fromLocal8Bit(argv[3]));
    if (!script.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::fprintf(stderr, "cannot read %s\n", argv[3]);
        return 2;
    }
    QWidget owner;
    // The canvas is a child of owner, which deletes it, so it must not be deleted here.
    auto* canvas = new TMindscape(&owner);
    TManualClock clock;
    canvas->SetClock(&clock);
    clock.Advance(10000);  // the first press is never a double click
    Load(*canvas, argv[2], imageLists);
    // Editors can be made only after loading, since both the cells and this switch come from the
    // map. Each cell is given its editor owner before CreateEditor runs.
    if (canvas->UseCellEditors)
        for (const auto& cell : canvas->Cells) {
            cell->EditorOwner = canvas->EditorOwner;
            cell->CreateEditor();
        }
    // Makes a handler that prints the given name. The handler keeps just the pointer, so the name
    // must outlive it, as string literals do.
    const auto print = [](const char* name) {
        return [name](TMindscape&) {
            std::printf("EVENT %s\n", name);
            std::fflush(stdout);
        };
    };
    // The two mouse events carry a button, shift state and position, so they cannot use the
    // handlers made by print.
    canvas->OnMouseDown = [](TMindscape&, TmmButton, TmmShiftState, int, int) { std::printf("EVENT OnMouseDown\n"); };
    canvas->OnMouseUp = [](TMindscape&, TmmButton, TmmShiftState, int, int) { std::printf("EVENT OnMouseUp\n"); };
    canvas->OnModified = print("OnModified");
    canvas->OnDoubleClick = print("OnDoubleClick");
    canvas->OnFocusedCellChanged = print("OnFocusedCellChanged");
    canvas->OnPickingCell = print("OnPickingCell");
    canvas->OnScroll = print("OnScroll");
    owner.resize(width, height);
    // No layout is involved, so the canvas needs its size set explicitly to fill its owner.
    canvas->setGeometry(0, 0, width, height);
    owner.show();
    // Lets pending show and resize events reach the canvas before its view is updated and the
    // first step runs.
    QApplication::processEvents();
    canvas->UpdateView();

    Qt::MouseButtons held;
    Qt::MouseButton last = Qt::LeftButton;
    int lineNumber = 0;
    while (!script.atEnd()) {
        // Counted before blank lines and comments are skipped, so the number in an error message
        // is the line's place in the script file.
        ++lineNumber;
        const QString line = QString::fromUtf8(script.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#'))) continue;
        // Runs of spaces count as one separator, but a tab does not separate words. A bad step
        // ends the run before the closing state is printed.
        if (!Step(*canvas, clock, line.split(QLatin1Char(' '), Qt::SkipEmptyParts), held, last)) {
            std::fprintf(stderr, "%s:%d: not a step: %s\n", argv[3], lineNumber, qPrintable(line));
            return 2;
        }
        // Delivers whatever the step left in the event queue, so that the next step meets a
        // settled canvas.
        QApplication::processEvents();
    }
    // clock is declared after owner and is therefore destroyed before owner deletes the canvas, so
    // the canvas has to let go of it first.
    canvas->SetClock(nullptr);
    std::printf("scroll %d %d\n", canvas->HorzPosition, canvas->VertPosition);
    for (std::size_t i = 0; i < canvas->Cells.size(); ++i) {
        const TmmObjectBase& c = *canvas->Cells[i];
        // The index is the cell's place in Cells, not its InternalId. Focus is found by comparing
        // addresses.
        std::printf("cell %zu %d %d %d %d%s%s\n", i, c.Left, c.Top, c.Width, c.Height, c.Selected ? " selected" : "",
                    canvas->FocusedCell == &c ? " focused" : "");
        for (std::size_t j = 0; j < c.Connectors.size(); ++j) {
            const TmmConnector* k = c.Connectors[j].get();
            // Other connectors are left out. One that is both focused and hot gets a single line,
            // such as "connector 0 1 focused hot".
            if (k == canvas->FocusedConnector || k == canvas->HotConnector)
                std::printf("connector %zu %zu%s%s\n", i, j, k == canvas->FocusedConnector ? " focused" : "",
                            k == canvas->HotConnector ? " hot" : "");
        }
    }
    return 0;
}

// Returns the exit code for wrong arguments, so main can simply return the call.
int Usage()
{
    std::fprintf(stderr, "usage: mindmap_probe geometry MAP | hit MAP X Y | arrange MAP WIDTH HEIGHT |\n"
                         "       render MAP OUT.png [--size W H] [--scroll X Y] [--output] [--corner] |\n"
                         "       export MAP KIND FILE | events MAP SCRIPT [--size W H]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    // Each command needs at least a map, so argv[2] may be read freely from here on.
    if (argc < 3) return Usage();
    const std::string command = argv[1];
    // Text and pictures need the application object; no screen is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Qt picks its platform plugin in this constructor, so the variable has to be set before it.
    QApplication application(argc, argv);
    std::vector<std::unique_ptr<TVelmPngImageList>> imageLists;  // outlive the canvas
    // Branches off before the model below is made, because Events loads the map into its own
    // canvas.
    if (command == "events" && argc >= 4)
        return Events(argc, argv, imageLists);
    TMindscapeModel m;
    Load(m, argv[2], imageLists);
    if (command == "render" && argc >= 4)
        return Render(m, argc, argv);
    if (command == "export" && argc == 5) {
        try {
            // KIND goes through atoi, so text that is no number counts as 0.
            ExportMindmapImage(m, std::atoi(argv[3]), QString::fromLocal8Bit(argv[4]));
        } catch (const EMindmapExportError& e) {
            std::fprintf(stderr, "%s\n", e.what());
            return 1;
        }
        return 0;
    }
    if (command == "geometry" && argc == 3) {
        // The map can set this flag itself, so it is cleared before the points are updated.
        m.ConnectorPointsValid = false;
        UpdateConnectorPoints(m);
        for (std::size_t i = 0; i < m.Cells.size(); ++i)
            for (const auto& c : m.Cells[i]->Connectors) {
                if (!m.FindCellByInternalId(c->LinkToId)) continue;  // not drawn
                // The two ends are named differently: the first number is the source cell's index,
                // the second the target's InternalId. "connector 0 7" runs from the first cell to
                // the one whose id is 7.
                std::printf("connector %zu %d %d %d %d,%d %d,%d\n", i, c->LinkToId, c->iFromPos, c->iToPos,
                            c->FromPos.X, c->FromPos.Y, c->ToPos.X, c->ToPos.Y);
            }
        return 0;
    }
    if (command == "hit" && argc == 5) {
        const int x = std::atoi(argv[3]), y = std::atoi(argv[4]);
        // Counts down with an unsigned index: the test comes before the decrement, so three cells
        // give 2, 1, 0 and an empty map prints nothing. Every cell is tested, not just the first
        // one hit.
        for (std::size_t i = m.Cells.size(); i-- > 0;)
            std::printf("cell %zu %d\n", i, m.Cells[i]->HitTest(x, y));
        return 0;
    }
    if (command == "arrange" && argc == 5) {
        // The size from the command line replaces any ClientWidth and ClientHeight of the map, and
        // must be in place before the cells are arranged.
        m.ClientWidth = std::atoi(argv[3]);
        m.ClientHeight = std::atoi(argv[4]);
        m.ArrangeCells();
        for (const auto& c : m.Cells) std::printf("%d %d\n", c->Left, c->Top);
        return 0;
    }
    // Reached by an unknown command or a wrong number of arguments. The map has been loaded by
    // then, so a bad map is reported first.
    return Usage();
}
