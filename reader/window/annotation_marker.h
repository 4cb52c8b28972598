// The annotation marker as a reader's page shows it ("TVelmRVAnnotate"): a
// small picture in the text that opens a floating read-only note on a click
// and previews the note's text in a hint while the pointer rests on it.
//
// The stored control (platform/richtext/annotation) keeps its properties as
// they are: pages are read-only here, so the marker never writes anything
// back. Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "platform/richtext/annotation/annotation_object.h"
#include "platform/richtext/document/controls.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/document/text_document.h"

class TVelmPngImageList;
class TVelmRVE;

namespace reader {

// The stored object, its registration and the hint text are the editor's too.
using ::AnnotationHintText;
using ::AnnotationObject;
using ::kAnnotationClass;
using ::kAnnotationProperty;
using ::RegisterAnnotationClass;

class TVelmRVAnnotate : public QWidget {
 public:
  // object may be null (a marker whose properties did not read): nothing
  // opens then.
  TVelmRVAnnotate(const AnnotationObject* object, QWidget* parent = nullptr);
  ~TVelmRVAnnotate() override;

  // The window's annotation pictures: for markers 16 pixels high, and the
  // small ones for every other height. Without a list nothing is drawn.
  TVelmPngImageList* Images16 = nullptr;
  TVelmPngImageList* ImagesSmall = nullptr;
  // The note's link clicks and its image-list items go to the window.
  std::function<void(const QString& target)> OnJump;
  ImageListSource Images;

  // Opens the note below the marker (without taking the focus) or closes it,
  // keeping its size.
  void Click();
  bool IsOpen() const { return open_; }
  bool IsHovered() const { return hovered_; }
  QString TitleCaption() const { return title_; }
  // The floating note and its read-only editor (made on the first open).
  QWidget* Popup() const { return popup_; }
  TVelmRVE* Editor() const { return editor_; }
  // The picture index drawn now.
  int ShownImageIndex() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;

 private:
  void makePopup();

  const AnnotationObject* object_;
  QString title_;
  int imageIndexOpen_ = -1;
  int lastWidth_ = 200, lastHeight_ = 200;
  bool open_ = false;
  bool hovered_ = false;
  QPointer<QWidget> popup_;
  QPointer<TVelmRVE> editor_;
};

}  // namespace reader
