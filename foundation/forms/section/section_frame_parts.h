// What the section windows with a navigator share in building and keeping
// their frame: the body that takes the place of PanelBodyBack's stretch,
// the record tabs' panel in its darker face colour, and the visibility of
// their own toolbars in the sections "<Section>\Toolbar_<name>".
#pragma once

#include <QString>

#include <initializer_list>

class QObject;
class QToolBar;
class QWidget;
class TBaseSubForm;
class TvelmRegistry;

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
