// The annotation marker as a reader's page shows it ("TVelmRVAnnotate"): a
// small picture in the text that opens a floating read-only note on a click
// and previews the note's text in a hint while the pointer rests on it.
//
// The stored control keeps its properties as they are; "VelmRVAnnotate" holds
// a 32-bit little-endian length n, then n bytes of the note in the native
// form; "TitleCaption" is the note's title, "ImageIndexOpen" the picture
// shown (+ 10 while the note is open), "LastWidth" and "LastHeight" the
// note's size (200 by 200 when not stored). Numbers are 4 bytes
// little-endian, or text; texts are UTF-8. Pages are read-only here, so the
// marker never writes anything back. Main thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>

#include "platform/richtext/document/controls.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/document/text_document.h"

class TVelmPngImageList;
class TVelmRVE;

namespace reader {

inline constexpr const char* kAnnotationClass = "TVelmRVAnnotate";
inline constexpr const char* kAnnotationProperty = "VelmRVAnnotate";

// The live object of a marker inside a page.
class AnnotationObject : public RichControl {
 public:
  void readProperties(const ControlProperties& properties) override;
  ControlProperties writeProperties() const override { return properties_; }

  QString TitleCaption;
  int ImageIndexOpen = -1;
  int LastWidth = 200, LastHeight = 200;
  RichDocument Note;
  bool NoteRead = false;  // "VelmRVAnnotate" held a readable note

 private:
  ControlProperties properties_;
};

// Registers the class with the control registry (idempotent).
void RegisterAnnotationClass();

// The hint of a marker: the first 250 characters of the note's plain text,
// trimmed, wrapped at 50 columns (breaking after a tab, blank, "-" or "."),
// followed by "...".
QString AnnotationHintText(const QString& plain);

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
