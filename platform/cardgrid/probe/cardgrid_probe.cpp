// cardgrid_probe: runs a script of input on an offscreen business-card grid
// and prints what the grid did.
//   cardgrid_probe events CARDS SCRIPT
// CARDS is a text file, one card a line: its caption, then optional
// key=value fields separated by spaces (a word without "=" belongs to the
// text before it, so captions and values may hold spaces):
//   width=N height=N
//   line=KIND:TEXT        repeatable; "\n" in TEXT is a line break
//   key=N                 the key of the next line (else one more than the last);
//                         a line whose key the card has already is skipped and
//                         reported as "skipped line CARD KEY"
//   picture=WxH[:RRGGBB]  a picture of one colour, or picture=FILE
//   header=COLOUR body=COLOUR   RRGGBB or AARRGGBB
//   shadow=1|0
// SCRIPT has one step a line (blank lines and lines starting with # skipped):
//   size W H                   the grid's size (600 x 400 at start)
//   set PROPERTY VALUE         a grid property by its name (numbers, true/false, colours as hex)
//   press X Y [left|middle|right] [ctrl] [shift]
//   move X Y
//   release X Y                (the last pressed button)
//   wait MS                    the grid's clock moves on by MS
//   key NAME [ctrl]            A Num1 NumPlus NumMinus PageUp PageDown Home End Up Down
//   wheel DELTA
//   arrange [recalc]           ArrangeCells, then Refresh
//   paint FILE [border]        PaintTo into a PNG picture of the grid's size
// Each event the grid fires is printed as "EVENT name details":
//   EVENT OnModified | OnDoubleClick | OnScroll | OnStartDrag
//   EVENT OnFocusedCellChanged FOCUSED            (list position, -1 for none)
//   EVENT OnMouseClickUp BUTTON X Y CARD
//   EVENT OnLaunchHyperLink URL CARD KEY
// At the end: "scroll H V", "cursor NAME" (the pan cursor's name while
// panning), and one line per card: "card INDEX LEFT TOP WIDTH HEIGHT" with
// " selected", " focused" and " collapsed" where they hold.
// Errors go to standard error with exit code 1.
#include "platform/cardgrid/cardgrid_painting.h"
#include "platform/cardgrid/contact_grid.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTextStream>
#include <QWheelEvent>

#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>

namespace {

[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

int number(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok);
    if (!ok)
        fail(QStringLiteral("not a number: ") + text);
    return value;
}

TColor32 colour32(const QString& text)
{
    bool ok = false;
    const uint value = text.toUInt(&ok, 16);
    if (!ok)
        fail(QStringLiteral("not a colour: ") + text);
    return text.size() <= 6 ? (0xFF000000u | value) : value;
}

bool truth(const QString& text)
{
    const QString t = text.toLower();
    if (t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("on"))
        return true;
    if (t == QLatin1String("0") || t == QLatin1String("false") || t == QLatin1String("off"))
        return false;
    fail(QStringLiteral("not true or false: ") + text);
}

void printLine(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

QImage pictureOf(const QString& value)
{
    const QStringList parts = value.split(QLatin1Char(':'));
    const QStringList size = parts.first().split(QLatin1Char('x'));
    bool w = false, h = false;
    if (size.size() == 2) {
        const int width = size[0].toInt(&w);
        const int height = size[1].toInt(&h);
        if (w && h) {
            QImage picture(width, height, QImage::Format_ARGB32);
            picture.fill(QColor::fromRgba(parts.size() > 1 ? colour32(parts[1]) : 0xFF3060C0u));
            return picture;
        }
    }
    QImage picture(value);
    if (picture.isNull())
        fail(QStringLiteral("no picture: ") + value);
    return picture;
}

void addCard(TvelmContactGrid& grid, const QString& text)
{
    // Words without "=" belong to the caption or value before them.
    QStringList fields;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (fields.isEmpty() || word.contains(QLatin1Char('=')))
            fields.append(word);
        else
            fields.last() += QLatin1Char(' ') + word;
    }
    if (fields.isEmpty())
        return;
    TcgCellObject* card = grid.AddCell(0, 0);
    card->Caption = fields.takeFirst();
    int key = 0;
    for (const QString& field : fields) {
        const QString name = field.section(QLatin1Char('='), 0, 0);
        const QString value = field.section(QLatin1Char('='), 1);
        if (name == QLatin1String("width")) {
            card->Width = number(value);
        } else if (name == QLatin1String("height")) {
            card->Height = number(value);
        } else if (name == QLatin1String("key")) {
            key = number(value) - 1;
        } else if (name == QLatin1String("line")) {
            TcgCellData* line = card->AddCellData(++key);
            if (!line) {
                printLine(QStringLiteral("skipped line %1 %2").arg(grid.Cells.size() - 1).arg(key));
                continue;
            }
            line->Kind = number(value.section(QLatin1Char(':'), 0, 0));
            line->Text = value.section(QLatin1Char(':'), 1).replace(QLatin1String("\\n"), QLatin1String("\n"));
        } else if (name == QLatin1String("picture")) {
            card->Picture = pictureOf(value);
            card->ShowPicture = true;
        } else if (name == QLatin1String("header")) {
            card->HeaderColor = colour32(value);
        } else if (name == QLatin1String("body")) {
            card->BodyColor = colour32(value);
        } else if (name == QLatin1String("shadow")) {
            card->ShowShadow = truth(value);
        } else {
            fail(QStringLiteral("unknown card field: ") + name);
        }
    }
}

void setProperty(TvelmContactGrid& g, const QString& name, const QString& value)
{
    const std::map<QString, int*> ints = {
        {"Orientation", &g.Orientation},   {"ColumnCount", &g.ColumnCount},     {"MarginLeft", &g.MarginLeft},
        {"MarginRight", &g.MarginRight},   {"MarginTop", &g.MarginTop},         {"MarginBottom", &g.MarginBottom},
        {"SpacingH", &g.SpacingH},         {"SpacingV", &g.SpacingV},           {"GridStep", &g.GridStep},
        {"SnapDistance", &g.SnapDistance}, {"BorderWidth", &g.BorderWidth},     {"BackPictureMode", &g.BackPictureMode},
        {"UpdateLock", &g.UpdateLock},     {"DefCellWidth", &g.DefCellWidth},   {"DefCellHeight", &g.DefCellHeight},
        {"DefBorderWidth", &g.DefBorderWidth}, {"DefShadowOffsetX", &g.DefShadowOffsetX},
        {"DefShadowOffsetY", &g.DefShadowOffsetY}, {"DefShadowBlur", &g.DefShadowBlur},
        {"DefShadowAlpha", &g.DefShadowAlpha}};
    const std::map<QString, bool*> bools = {
        {"AutoArrange", &g.AutoArrange},       {"FixedColumns", &g.FixedColumns},
        {"SnapToGrid", &g.SnapToGrid},         {"ShowGridLines", &g.ShowGridLines},
        {"ResizeLeft", &g.ResizeLeft},         {"ResizeTop", &g.ResizeTop},
        {"ResizeRight", &g.ResizeRight},       {"ResizeBottom", &g.ResizeBottom},
        {"ResizeAllCells", &g.ResizeAllCells}, {"SyncCardWidth", &g.SyncCardWidth},
        {"AutoHeight", &g.AutoHeight},         {"ShowBackPicture", &g.ShowBackPicture},
        {"UseHeaderPicture", &g.UseHeaderPicture}, {"ShowArrows", &g.ShowArrows},
        {"ShowSelection", &g.ShowSelection},   {"PaintDraggedCells", &g.PaintDraggedCells},
        {"AutoHideScrollBars", &g.AutoHideScrollBars}, {"ShowHorzScrollBar", &g.ShowHorzScrollBar},
        {"Modified", &g.Modified},             {"DefShowBorder", &g.DefShowBorder},
        {"DefShowShadow", &g.DefShowShadow}};
    const std::map<QString, TColor32*> colours = {
        {"BackColor", &g.BackColor},           {"DefHeaderColor", &g.DefHeaderColor},
        {"DefBodyColor", &g.DefBodyColor},     {"DefBorderColor", &g.DefBorderColor},
        {"DefShadowColor", &g.DefShadowColor}};
    if (auto it = ints.find(name); it != ints.end())
        *it->second = number(value);
    else if (auto b = bools.find(name); b != bools.end())
        *b->second = truth(value);
    else if (auto c = colours.find(name); c != colours.end())
        *c->second = colour32(value);
    else if (name == QLatin1String("BackPicture"))
        g.BackPicture = pictureOf(value);
    else if (name == QLatin1String("HeaderPicture"))
        g.HeaderPicture = pictureOf(value);
    else
        fail(QStringLiteral("unknown property: ") + name);
    g.Resize();
}

Qt::MouseButton buttonNamed(const QString& name)
{
    if (name == QLatin1String("middle")) return Qt::MiddleButton;
    if (name == QLatin1String("right")) return Qt::RightButton;
    return Qt::LeftButton;
}

const char* buttonName(TcgButton button)
{
    switch (button) {
    case TcgButton::Middle: return "middle";
    case TcgButton::Right: return "right";
    default: return "left";
    }
}

void pressKey(TvelmContactGrid& grid, const QString& name, bool ctrl)
{
    const std::map<QString, std::pair<Qt::Key, bool>> keys = {
        {"A", {Qt::Key_A, false}},          {"Num1", {Qt::Key_1, true}},       {"NumPlus", {Qt::Key_Plus, true}},
        {"NumMinus", {Qt::Key_Minus, true}}, {"PageUp", {Qt::Key_PageUp, false}}, {"PageDown", {Qt::Key_PageDown, false}},
        {"Home", {Qt::Key_Home, false}},    {"End", {Qt::Key_End, false}},     {"Up", {Qt::Key_Up, false}},
        {"Down", {Qt::Key_Down, false}}};
    const auto it = keys.find(name);
    if (it == keys.end())
        fail(QStringLiteral("unknown key: ") + name);
    Qt::KeyboardModifiers modifiers;
    if (ctrl) modifiers |= Qt::ControlModifier;
    if (it->second.second) modifiers |= Qt::KeypadModifier;
    QTest::keyClick(&grid, it->second.first, modifiers);
}

void runScript(TvelmContactGrid& grid, TManualClock& clock, const QStringList& lines)
{
    Qt::MouseButton lastButton = Qt::LeftButton;
    Qt::KeyboardModifiers lastModifiers;
    for (const QString& raw : lines) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        const QString& step = w[0];
        const auto arg = [&](int i) {
            if (i >= w.size())
                fail(QStringLiteral("missing argument: ") + line);
            return w[i];
        };
        if (step == QLatin1String("size")) {
            grid.resize(number(arg(1)), number(arg(2)));
            grid.Resize();
        } else if (step == QLatin1String("set")) {
            setProperty(grid, arg(1), line.section(QLatin1Char(' '), 2).trimmed());
        } else if (step == QLatin1String("press")) {
            lastButton = Qt::LeftButton;
            lastModifiers = {};
            for (int i = 3; i < w.size(); ++i) {
                if (w[i] == QLatin1String("ctrl")) lastModifiers |= Qt::ControlModifier;
                else if (w[i] == QLatin1String("shift")) lastModifiers |= Qt::ShiftModifier;
                else lastButton = buttonNamed(w[i]);
            }
            QTest::mousePress(&grid, lastButton, lastModifiers, QPoint(number(arg(1)), number(arg(2))));
        } else if (step == QLatin1String("move")) {
            QTest::mouseMove(&grid, QPoint(number(arg(1)), number(arg(2))));
        } else if (step == QLatin1String("release")) {
            QTest::mouseRelease(&grid, lastButton, lastModifiers, QPoint(number(arg(1)), number(arg(2))));
        } else if (step == QLatin1String("wait")) {
            clock.Advance(number(arg(1)));
        } else if (step == QLatin1String("key")) {
            pressKey(grid, arg(1), w.size() > 2 && w[2] == QLatin1String("ctrl"));
        } else if (step == QLatin1String("wheel")) {
            const QPointF at(grid.width() / 2.0, grid.height() / 2.0);
            QWheelEvent wheel(at, grid.mapToGlobal(at), QPoint(), QPoint(0, number(arg(1))), Qt::NoButton,
                              Qt::NoModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&grid, &wheel);
        } else if (step == QLatin1String("arrange")) {
            grid.ArrangeCells(w.size() > 1 && w[1] == QLatin1String("recalc"));
            grid.Refresh();
        } else if (step == QLatin1String("paint")) {
            QImage picture(grid.size(), QImage::Format_ARGB32);
            picture.fill(Qt::black);
            PaintTo(grid, picture, w.size() > 2 && w[2] == QLatin1String("border"));
            if (!picture.save(arg(1), "PNG"))
                fail(QStringLiteral("cannot write ") + arg(1));
        } else {
            fail(QStringLiteral("unknown step: ") + line);
        }
    }
}

QStringList readLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        fail(QStringLiteral("cannot read ") + path);
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
}

int events(const QString& cardsPath, const QString& scriptPath)
{
    TManualClock clock;
    clock.Advance(100000);  // far from the clock's start, so the first press is no double click
    TvelmContactGrid grid;
    grid.SetClock(&clock);
    grid.resize(600, 400);
    grid.show();
    grid.Resize();
    for (const QString& line : readLines(cardsPath))
        if (!line.trimmed().isEmpty() && !line.trimmed().startsWith(QLatin1Char('#')))
            addCard(grid, line.trimmed());
    grid.ArrangeCells(false);
    grid.Refresh();

    const auto index = [&](TcgCellObject* card) { return QString::number(grid.IndexOfCell(card)); };
    grid.OnModified = [](TcgGridModel&) { printLine(QStringLiteral("EVENT OnModified")); };
    grid.OnDoubleClick = [](TcgGridModel&) { printLine(QStringLiteral("EVENT OnDoubleClick")); };
    grid.OnScroll = [](TcgGridModel&) { printLine(QStringLiteral("EVENT OnScroll")); };
    grid.OnStartDrag = [](TcgGridModel&) { printLine(QStringLiteral("EVENT OnStartDrag")); };
    grid.OnFocusedCellChanged = [&](TcgGridModel& g) {
        printLine(QStringLiteral("EVENT OnFocusedCellChanged ") + index(g.FocusedCell));
    };
    grid.OnMouseClickUp = [&](TcgGridModel&, TcgButton button, TcgShiftState, int x, int y, TcgCellObject* card) {
        printLine(QStringLiteral("EVENT OnMouseClickUp %1 %2 %3 %4").arg(buttonName(button)).arg(x).arg(y).arg(index(card)));
    };
    grid.OnLaunchHyperLink = [&](TcgGridModel&, const QString& url, TcgCellObject* card, TcgCellData* line) {
        printLine(QStringLiteral("EVENT OnLaunchHyperLink %1 %2 %3").arg(url, index(card)).arg(line->Key));
    };

    runScript(grid, clock, readLines(scriptPath));

    printLine(QStringLiteral("scroll %1 %2").arg(grid.HorzBar.Position).arg(grid.VertBar.Position));
    QString cursor = QStringLiteral("default");
    switch (grid.Input().Cursor()) {
    case TcgCursor::SizeNS: cursor = QStringLiteral("sizens"); break;
    case TcgCursor::SizeWE: cursor = QStringLiteral("sizewe"); break;
    case TcgCursor::HandPoint: cursor = QStringLiteral("hand"); break;
    case TcgCursor::Move: cursor = QStringLiteral("move"); break;
    case TcgCursor::Pan: cursor = grid.Input().PanCursorName(); break;
    default: break;
    }
    printLine(QStringLiteral("cursor ") + cursor);
    for (std::size_t i = 0; i < grid.Cells.size(); ++i) {
        const TcgCellObject& card = *grid.Cells[i];
        QString out = QStringLiteral("card %1 %2 %3 %4 %5").arg(i).arg(card.Left).arg(card.Top).arg(card.Width).arg(card.Height);
        if (card.Selected) out += QStringLiteral(" selected");
        if (grid.FocusedCell == &card) out += QStringLiteral(" focused");
        if (card.Collapsed) out += QStringLiteral(" collapsed");
        printLine(out);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() != 4 || args[1] != QLatin1String("events")) {
        std::fprintf(stderr, "usage: cardgrid_probe events CARDS SCRIPT\n");
        return 2;
    }
    try {
        return events(args[2], args[3]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "cardgrid_probe: %s\n", error.what());
        return 1;
    }
}
