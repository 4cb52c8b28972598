// The controls a reader's page may hold: the embedded note ("TVelmRVE",
// shown read-only, its link clicks handed to the window) and the doodle
// ("TVelmPaint", its stored "Data", "Scale" and "Color" shown in the views
// issue's doodle view, which pans). Every other class stays a placeholder
// that says its content cannot be shown; nothing else is ever created.
#pragma once

#include <QString>

#include <functional>

class QWidget;
struct RichItem;

inline constexpr const char* kDoodleClass = "TVelmPaint";

// Registers both classes with the control registry (idempotent).
void RegisterReaderPageControls();

// The widget of a control item of a page, for the view's controlFactory.
// OnJump receives the link clicks of embedded notes.
QWidget* CreateReaderPageControl(const RichItem& Item, QWidget* Parent,
                                 const std::function<void(const QString&)>& OnJump);

// The notice of a placeholder.
extern const QString UnshownContentNotice;  // "This content cannot be shown."
