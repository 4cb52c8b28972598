// The map commands of the mind maps window as plain rules over the canvas
// model: blocks placed, linked, rotated, scattered, arranged and nudged,
// connectors made and styled, the default block and connector styles. None
// of them touches the database or a window: the window (mindscape_form.h)
// adds the rows, the editors, the change mark and the refresh around them,
// and the tests drive them on a canvas model of their own.
#pragma once

#include "platform/canvas/mindmap_cell.h"

#include <functional>
#include <vector>

class TMindscapeModel;

// ---- Connector styles

// The 15 style fields of a connector (colours, width, shape, heads, fixed
// sides), everything but LinkToId, LinkType and the cached points.
void CopyConnectorStyle(const TmmConnector& From, TmmConnector& To);
// The canvas's DefConnector_ fields := the 15 fields of Connector.
void SetConnectorAsDefault(TMindscapeModel& Canvas, const TmmConnector& Connector);
// Every other connector of every cell takes the 15 fields of Connector;
// ConnectorPointsValid cleared.
void ApplyConnectorStyleToAll(TMindscapeModel& Canvas, const TmmConnector& Connector);
// The canvas's DefaultCell_ size, colours, border and shadow := Cell's.
void SetAsDefaultBlockStyle(TMindscapeModel& Canvas, const TmmObjectBase& Cell);

// ---- Blocks

// A block made by "Add Linked Note Block": a new block below the focused
// one (30 pixels under it, same left) or at the default place without one;
// every other selected block gets a connector to it in the default style;
// the new block ends up the only selected one and focused.
TmmObjectBase* AddLinkedBlock(TMindscapeModel& Canvas);
// The end of connecting mode on a picked block (the focused one): with more
// than one block selected, every other selected block gets a connector to
// it in the default style (an existing one to it is kept); then only the
// picked block stays selected. The last new connector becomes the focused
// one; nullptr when none was made.
TmmConnector* ConnectSelectedToFocused(TMindscapeModel& Canvas);
// Point turned by Angle radians about Centre (anticlockwise on a screen),
// rounded to whole pixels.
TmmPoint RotatePoint(TmmPoint Point, TmmPoint Centre, double Angle);
// Every selected block but the focused one turned by 5 degrees about the
// focused block's top-left corner. False (nothing moved) without a focused
// block or with fewer than two selected.
bool RotateAroundFocused(TMindscapeModel& Canvas);
// Each block (only the selected ones with SelectedOnly) goes to a random
// place inside a Width x Height canvas, at least 5 pixels from its top and
// left edges; a block larger than the canvas less 10 pixels goes to (5, 5).
// Random(n) answers a number in [0, n).
void ScatterCells(TMindscapeModel& Canvas, bool SelectedOnly, int Width, int Height,
                  const std::function<int(int Bound)>& Random);
// Blocks laid out in Order in rows that wrap at the canvas's client width
// less its side margins, separated by CellSpacingH and CellSpacingV.
void ArrangeInColumns(TMindscapeModel& Canvas, const std::vector<TmmObjectBase*>& Order);
// The selected blocks from the last in the list to the first (the order the
// title font, colour and icon commands walk).
std::vector<TmmObjectBase*> SelectedFromLast(const TMindscapeModel& Canvas);
std::vector<TmmObjectBase*> SelectedCells(const TMindscapeModel& Canvas);

// ---- Keyboard nudges

enum class TNudgeKey { Up, Down, Left, Right };
// Alt with an arrow moves Cell by Step, Alt+Ctrl (Size) sizes it; going up
// or left happens only while the top (left) edge stays more than Step
// beyond the page margin, also when sizing. True when Cell changed (its
// shadow cache and the canvas's connector points are then cleared).
bool NudgeCell(TMindscapeModel& Canvas, TmmObjectBase& Cell, TNudgeKey Key, bool Size, int Step);
