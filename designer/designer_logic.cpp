// Barwright's window rules without a screen.
#include "designer/designer_logic.h"

#include "base/codepage/codepage.h"
#include "foundation/settings/ini_values.h"
#include "foundation/settings/velm_registry.h"
#include "foundation/folders/folders.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <Qt>

#include <algorithm>
#include <cmath>

namespace barwright {

// Computes what the editor window shows and stores, as free functions and one settings struct that
// need no window. Each zoom function ends in ClampScale, so its result can go straight to the
// canvas. A mouse drag passes through ResizedButtonRect and an arrow key through ArrowKeyRect,
// both giving whole-pixel rectangles. The choice functions translate between list texts and stored
// numbers by position in the list. TDesignerSettings opens and closes its registry section within
// each Load or Save, using the same value names in both.
QString DesignerCaption(const QString& openFilename, bool modified) {
  QString caption = QStringLiteral("Velm MiniBar Editor - ") + QFileInfo(openFilename).fileName();
  if (modified) caption += QStringLiteral(" (Has Changed) ");
  return caption;
}

QString ProtectedDefinitionFile() { return ProgramFile(QStringLiteral("System/MiniBar/default.mbd")); }

bool IsProtectedDefinition(const QString& fileName) {
  if (fileName.isEmpty()) return false;
  // Applied to both sides, so a relative name, ".." parts and letter case make no difference. The
  // comparison is on the path text; the file need not exist.
  const auto clean = [](const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()).toLower(); };
  return clean(fileName) == clean(ProtectedDefinitionFile());
}

// Walks the text by whole characters, not by UTF-16 units, so a surrogate pair is reported as one
// character.
QString CharactersOutsideDefinitionText(const QString& text) {
  QString outside;
  for (qsizetype at = 0; at < text.size();) {
    // A surrogate without its partner keeps its own value and is then counted as outside.
    const char32_t ch = text.at(at).isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()
                            ? QChar::surrogateToUcs4(text.at(at), text.at(at + 1))
                            : text.at(at).unicode();
    const qsizetype length = ch > 0xFFFF ? 2 : 1;
    // unicodeToAnsiChar answers '?' for a character without a byte, so a real question mark has to
    // be let through before that test.
    const bool fits = ch == U'?' || (!QChar::isSurrogate(ch) && unicodeToAnsiChar(ch) != '?');
    const QString character = text.mid(at, length);
    if (!fits && !outside.contains(character)) outside += character;
    at += length;
  }
  return outside;
}

// The item is lower-cased because it stands inside a sentence, and %1 is filled in at both places.
QString CannotHoldMessage(const QString& item, const QString& characters) {
  return QStringLiteral("The %1 cannot hold %2: a MiniBar definition file keeps Western European "
                        "(Windows-1252) characters only. The %1 stays as it was.")
      .arg(item.toLower(), characters);
}

double ClampScale(double scale) { return std::clamp(scale, kMinScale, kMaxScale); }

// Not reversible at the ends: 0.2 gives 10, raised to 20, and every scale from 10 up shows as 500.
// Setting the scale from the shown position would turn 20.0 into 10.0.
int TrackPositionForScale(double scale) {
  return std::clamp(static_cast<int>(std::lround(scale * 100.0 / 2.0)), kTrackMin, kTrackMax);
}

// The bar's own range of 20..500 reaches scales 0.4 to 10; a position of 5 gives 0.1, which is
// raised to 0.2.
double ScaleForTrackPosition(int position) { return ClampScale(position / 100.0 * 2.0); }

double WheelScale(double scale, bool up) { return ClampScale(up ? scale * 1.01 : scale / 1.01); }

double StepScale(double scale, bool zoomIn) { return ClampScale(zoomIn ? scale * 1.1 : scale / 1.1); }

// For example, old (10, 10, 20, 10) with the right edge dragged to 34 and ctrl on: the centre is
// 20, half the width 14, so the button runs from 6 to 34 and is 28 wide. Without ctrl the dragged
// edges are only rounded, and no minimum size is applied.
QRect ResizedButtonRect(const QRectF& old, const QRectF& dragged, TDragState state, bool ctrl) {
  double left = dragged.left();
  double top = dragged.top();
  double right = dragged.right();
  double bottom = dragged.bottom();
  if (ctrl && state != TDragState::Move) {
    const double cx = (old.left() + old.right()) / 2;
    const double cy = (old.top() + old.bottom()) / 2;
    // The old halves are the starting values, so dragging a single edge leaves the other dimension
    // as it was.
    double halfWidth = old.width() / 2;
    double halfHeight = old.height() / 2;
    // Two separate switches, because a corner state appears in both and sets both halves.
    switch (state) {
      case TDragState::SizeL: case TDragState::SizeLT: case TDragState::SizeLB: halfWidth = cx - left; break;
      case TDragState::SizeR: case TDragState::SizeRT: case TDragState::SizeRB: halfWidth = right - cx; break;
      default: break;
    }
    switch (state) {
      case TDragState::SizeT: case TDragState::SizeLT: case TDragState::SizeRT: halfHeight = cy - top; break;
      case TDragState::SizeB: case TDragState::SizeLB: case TDragState::SizeRB: halfHeight = bottom - cy; break;
      default: break;
    }
    // Also covers an edge dragged past the centre, where the half comes out negative.
    halfWidth = std::max(halfWidth, 2.0);
    halfHeight = std::max(halfHeight, 2.0);
    left = cx - halfWidth;
    right = cx + halfWidth;
    top = cy - halfHeight;
    bottom = cy + halfHeight;
  }
  // nearbyint rounds halves to the even neighbour in the default rounding mode.
  const int l = static_cast<int>(std::nearbyint(left));
  const int t = static_cast<int>(std::nearbyint(top));
  const int r = static_cast<int>(std::nearbyint(right));
  const int b = static_cast<int>(std::nearbyint(bottom));
  // Width and height are passed as differences, since QRect's own right() and bottom() lie one
  // less than the edge.
  return QRect(l, t, r - l, b - t);
}

// rect is changed in place. With ctrl the top left corner stays, and both dimensions pass through
// the minimum, so a height of 3 becomes 4 even on Left or Right.
bool ArrowKeyRect(int key, bool ctrl, QRect& rect) {
  int dx = 0;
  int dy = 0;
  switch (key) {
    case Qt::Key_Left: dx = -1; break;
    case Qt::Key_Right: dx = 1; break;
    case Qt::Key_Up: dy = -1; break;
    case Qt::Key_Down: dy = 1; break;
    default: return false;
  }
  if (ctrl) {
    rect.setWidth(std::max(rect.width() + dx, kMinButtonSize));
    rect.setHeight(std::max(rect.height() + dy, kMinButtonSize));
  } else {
    rect.translate(dx, dy);
  }
  return true;
}

int InspectorNumber(const QString& text, int previous, int minimum) {
  int32_t number = 0;
  // previous is subject to the minimum as well: "abc" with previous 2 and minimum 4 gives 4.
  if (!ParseIniInteger(text.trimmed(), number)) number = previous;
  return std::max(number, minimum);
}

QStringList DisplayChoices() {
  return {QStringLiteral("-None-"), QStringLiteral("Caption Only"), QStringLiteral("Icon Only"),
          QStringLiteral("Caption and Icon")};
}

QStringList AlignmentChoices() { return {QStringLiteral("Center"), QStringLiteral("Left")}; }

// The mode is the list position less one: "-None-" at 0 is -1, "Caption and Icon" at 3 is 2.
// Reordering DisplayChoices would change the meaning of stored numbers.
int DisplayModeOfChoice(const QString& choice) {
  const qsizetype i = DisplayChoices().indexOf(choice);
  return i < 0 ? 0 : static_cast<int>(i) - 1;
}

// Out-of-range numbers share the text of -1, so 7 comes back from DisplayModeOfChoice as -1.
QString DisplayChoiceOf(int displayMode) {
  return displayMode >= 0 && displayMode <= 2 ? DisplayChoices().at(displayMode + 1) : DisplayChoices().at(0);
}

// Any text but "Left" counts as centred, as does any number but 1 in the reverse direction.
int AlignmentOfChoice(const QString& choice) { return choice == u"Left" ? 1 : 0; }

QString AlignmentChoiceOf(int alignment) { return AlignmentChoices().at(alignment == 1 ? 1 : 0); }

// Two squares by two, the smallest tile that repeats without a seam. Pixel (9, 3) has column
// parity 1 and row parity 0, so it is white.
QImage CheckerboardTile() {
  QImage tile(16, 16, QImage::Format_RGB32);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x)
      tile.setPixel(x, y, (x / 8) % 2 == (y / 8) % 2 ? qRgb(245, 245, 245) : qRgb(255, 255, 255));
  return tile;
}

// When the section cannot be opened, all fields keep their values, so a fresh struct yields its
// defaults.
void TDesignerSettings::Load(TvelmRegistry& registry) {
  if (!registry.OpenKey(QString::fromLatin1(kSettingsSection), false)) return;
  const auto readBool = [&](const char* name, bool& value) {
    if (registry.ValueExists(QString::fromLatin1(name))) value = registry.ReadBool(QString::fromLatin1(name));
  };
  const auto readInt = [&](const char* name, int& value) {
    if (registry.ValueExists(QString::fromLatin1(name))) value = registry.ReadInteger(QString::fromLatin1(name));
  };
  const auto readString = [&](const char* name, QString& value) {
    if (registry.ValueExists(QString::fromLatin1(name))) value = registry.ReadString(QString::fromLatin1(name));
  };
  readBool("Maximized", Maximized);
  readInt("Top", Top);
  readInt("Left", Left);
  readInt("Width", Width);
  readInt("Height", Height);
  readBool("SplitterH.shrunken", SplitterHShrunken);
  readInt("PanelNav.height", PanelNavHeight);
  readBool("SplitterV.shrunken", SplitterVShrunken);
  readInt("PanelLeft.width", PanelLeftWidth);
  readString("OpenFilename", OpenFilename);
  readString("LastOpenPath", LastOpenPath);
  readInt("tbObjects.images", ToolbarImages);
  // The one number checked on reading; anything outside the three sizes falls back to 32 pixels.
  if (ToolbarImages < 0 || ToolbarImages > 2) ToolbarImages = 0;
  registry.CloseKey();
}

void TDesignerSettings::Save(TvelmRegistry& registry) const {
  if (!registry.OpenKey(QString::fromLatin1(kSettingsSection), true)) return;
  registry.WriteBool(QStringLiteral("Maximized"), Maximized);
  // The bounds of a maximised window are not written, so they do not replace the normal placement
  // stored earlier. The collapsed splitters below follow the same rule.
  if (!Maximized) {
    registry.WriteInteger(QStringLiteral("Top"), Top);
    registry.WriteInteger(QStringLiteral("Left"), Left);
    registry.WriteInteger(QStringLiteral("Width"), Width);
    registry.WriteInteger(QStringLiteral("Height"), Height);
  }
  registry.WriteBool(QStringLiteral("SplitterH.shrunken"), SplitterHShrunken);
  if (!SplitterHShrunken) registry.WriteInteger(QStringLiteral("PanelNav.height"), PanelNavHeight);
  registry.WriteBool(QStringLiteral("SplitterV.shrunken"), SplitterVShrunken);
  if (!SplitterVShrunken) registry.WriteInteger(QStringLiteral("PanelLeft.width"), PanelLeftWidth);
  registry.WriteString(QStringLiteral("OpenFilename"), OpenFilename);
  registry.WriteString(QStringLiteral("LastOpenPath"), LastOpenPath);
  registry.WriteInteger(QStringLiteral("tbObjects.images"), ToolbarImages);
  registry.CloseKey();
}

QString DesignerSettingsFile() { return SettingsFile(QStringLiteral("Settings.ini")); }

}  // namespace barwright
