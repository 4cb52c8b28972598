// What the section windows with a navigator share in building and keeping
// their frame: the body that takes the place of PanelBodyBack's stretch,
// the record tabs' panel in its darker face colour, and the visibility of
// their own toolbars in the sections "<Section>\Toolbar_<name>", and the
// window's placement as the mind maps and planner windows keep it.
#pragma once

#include <QString>

#include <functional>
#include <initializer_list>

class QAction;
class QLabel;
class QObject;
class QToolBar;
class QWidget;
class TBaseSubForm;
class TvelmRegistry;

// The one line over a pane with nothing to show, named Name: What, a dash
// and a link Caption that runs the command Command answers when clicked
// (Update first brings the commands' states up to date); while there is no
// such command or it is hidden or off, Refusal is said instead. Hidden until
// the window shows it; the caller places it.
QLabel* MakeEmptyPaneLine(QWidget* Parent, const QString& Name, const QString& What, const QString& Caption,
                          const std::function<QAction*()>& Command, const std::function<void()>& Update,
                          const QString& Refusal);

// A new widget named Name in Form's PanelBodyBack, stretched between the
// section header and the status bar; Watcher (when given) sees its resizes.
QWidget* AddSectionBody(TBaseSubForm& Form, const QString& Name, QObject* Watcher);
// Panel's background: the palette's face colour with each of red, green and
// blue lowered by 32 (at least 0).
void ShadeRecordTabsPanel(QWidget* Panel);
// Each toolbar's "Visible" of "<Section>\Toolbar_<object name>", when stored.
void ReadToolbarVisibility(TvelmRegistry& Registry, const QString& Section, std::initializer_list<QToolBar*> Bars);
// Writes each toolbar's visibility within Window there.
void WriteToolbarVisibility(TvelmRegistry& Registry, const QString& Section, std::initializer_list<QToolBar*> Bars,
                            QWidget* Window);

// A window's place on the screen as its settings section keeps it:
// "Maximized" and, when not maximized, "Top", "Left", "Width", "Height".
struct TWindowPlacement {
    bool HasPlacement = false;  // the window has a border (not when docked)
    bool Maximized = false;
    int Top = 0, Left = 0, Width = 0, Height = 0;
    bool PlacementRead = false;  // the file held Width and Height
};
// Reads the placement keys the open key of Registry holds (none unless
// Placement.HasPlacement; the sizes only when not maximized).
void ReadWindowPlacement(TvelmRegistry& Registry, TWindowPlacement& Placement);
// Writes "Maximized" and, when not maximized, the sizes (nothing unless
// Placement.HasPlacement).
void WriteWindowPlacement(TvelmRegistry& Registry, const TWindowPlacement& Placement);
// Maximizes Window, or gives it the sizes read (when both were read and are
// above 0); nothing unless Placement.HasPlacement.
void ApplyWindowPlacement(QWidget& Window, const TWindowPlacement& Placement);
// Takes Window's state and, when not maximized, its place and size.
void CaptureWindowPlacement(const QWidget& Window, TWindowPlacement& Placement);
