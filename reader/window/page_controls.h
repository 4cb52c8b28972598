// The controls a reader's page may hold: the embedded note ("TVelmRVE",
// shown read-only, its link clicks handed to the window), the annotation
// marker ("TVelmRVAnnotate", annotation_marker.h: the window's annotation
// pictures, its note read-only with link clicks and image-list items handed to
// the window) and the doodle ("TVelmPaint", its stored "Data", "Scale" and
// "Color" shown in the doodle view, which pans). Every other class stays a
// placeholder that says its content cannot be shown; nothing else is ever
// created.
#pragma once

#include <QString>

#include <functional>

#include "platform/richtext/document/text_document.h"

class QWidget;
class TVelmPngImageList;
struct RichItem;

inline constexpr const char* kDoodleClass = "TVelmPaint";

// Registers the three classes with the control registry (idempotent).
void RegisterReaderPageControls();

// What the window hands the controls of its page.
struct TReaderPageResources {
  // The link clicks of embedded notes and annotations.
  std::function<void(const QString&)> OnJump;
  // The pictures of image-list items inside annotations.
  ImageListSource Images;
  // The annotation pictures: for markers 16 pixels high, and the small ones.
  TVelmPngImageList* AnnotationImages = nullptr;
  TVelmPngImageList* AnnotationImagesSmall = nullptr;
};

// The widget of a control item of a page, for the view's controlFactory.
QWidget* CreateReaderPageControl(const RichItem& Item, QWidget* Parent, const TReaderPageResources& Resources);

// The notice of a placeholder.
extern const QString UnshownContentNotice;  // "This content cannot be shown."
