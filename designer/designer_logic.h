// The rules of Barwright's window that need no screen: the caption, the
// protected default definition, zoom steps and the track bar, sizing a button
// with the mouse or the keys, the inspector's numbers and choices, and the
// window's settings.
#pragma once

#include <QRect>
#include <QRectF>
#include <QString>
#include <QStringList>

class QImage;
class TvelmRegistry;

namespace barwright {

// The file name of a definition never saved.
inline constexpr const char* kUntitled = "untitled.mbd";

// "Velm MiniBar Editor - " and the file name without its folder, then
// " (Has Changed) " while modified.
QString DesignerCaption(const QString& openFilename, bool modified);

// The definition that ships with the program ("System/MiniBar/default.mbd"
// in the program folder), which is never overwritten.
QString ProtectedDefinitionFile();

// True when fileName names ProtectedDefinitionFile(), compared in lower case
// after making both paths absolute and clean.
bool IsProtectedDefinition(const QString& fileName);

// Zoom: the scale stays within 0.2 and 20; the track bar (20..500) shows
// scale x 100 / 2 rounded, and a track bar position p gives p / 100 x 2.
inline constexpr double kMinScale = 0.2;
inline constexpr double kMaxScale = 20.0;
inline constexpr int kTrackMin = 20;
inline constexpr int kTrackMax = 500;
double ClampScale(double scale);
int TrackPositionForScale(double scale);
double ScaleForTrackPosition(int position);
// One wheel step: up multiplies by 1.01, down divides; clamped.
double WheelScale(double scale, bool up);
// Zoom In / Zoom Out: times or divided by 1.1; clamped.
double StepScale(double scale, bool zoomIn);

// What a drag on the selection frame does.
enum class TDragState { Move, SizeL, SizeT, SizeR, SizeB, SizeLT, SizeRT, SizeLB, SizeRB };

// The resize handler: the button's new rectangle from the frame's rectangle
// before (old) and after (dragged) a step of a drag. With ctrl on a resize
// (any state but Move) the button is sized about the old centre: half the
// width from the dragged left or right edge, half the height from the
// dragged top or bottom edge, each at least 2. The edges are then rounded to
// whole pixels, halves to the even neighbour.
QRect ResizedButtonRect(const QRectF& old, const QRectF& dragged, TDragState state, bool ctrl);

// An arrow key on the canvas: Left/Right/Up/Down move the rectangle by one
// pixel; with ctrl the right edge moves left/right or the bottom edge up/down
// by one pixel, the width and height staying at least 4. False (rect left
// alone) for any other key.
bool ArrowKeyRect(int key, bool ctrl, QRect& rect);

// An inspector number: the text as a whole number, or previous when it is
// not one; then at least minimum.
int InspectorNumber(const QString& text, int previous, int minimum);
inline constexpr int kMinBarSize = 8;
inline constexpr int kMinButtonSize = 4;

// A definition file holds Windows-1252 text: the characters of text that
// have no byte there (each once, in order of first appearance), empty when
// all of text can be written. A caption or hint with any of them is refused
// with CannotHoldMessage, so that saving never turns a letter into "?".
QString CharactersOutsideDefinitionText(const QString& text);
QString CannotHoldMessage(const QString& item, const QString& characters);

// The inspector's choices and the numbers they stand for.
QStringList DisplayChoices();    // "-None-", "Caption Only", "Icon Only", "Caption and Icon"
QStringList AlignmentChoices();  // "Center", "Left"
int DisplayModeOfChoice(const QString& choice);  // -1..2; 0 for an unknown text
QString DisplayChoiceOf(int displayMode);        // "-None-" for -1 and any number out of range
int AlignmentOfChoice(const QString& choice);    // 0 Center, 1 Left
QString AlignmentChoiceOf(int alignment);

// The canvas stage: 8-pixel squares, RGB(245, 245, 245) where the square's
// row and column parities agree (the top-left square), white elsewhere.
QImage CheckerboardTile();

// The window's settings ("Settings.ini", section kSettingsSection).
inline constexpr const char* kSettingsSection = "Software\\Velm\\MiniBarDesigner";
struct TDesignerSettings {
  bool Maximized = false;
  int Top = 100, Left = 100, Width = 900, Height = 600;
  bool SplitterHShrunken = false;
  int PanelNavHeight = 200;
  bool SplitterVShrunken = false;
  int PanelLeftWidth = 260;
  QString OpenFilename = QString::fromLatin1(kUntitled);
  QString LastOpenPath;
  int ToolbarImages = 0;  // 0 32 pixels, 1 24, 2 16

  // A key missing on reading leaves the current value.
  void Load(TvelmRegistry& registry);
  // Placement only when not maximised; a splitter's size only when it is not
  // collapsed.
  void Save(TvelmRegistry& registry) const;
};

// The settings file of the window.
QString DesignerSettingsFile();

}  // namespace barwright
