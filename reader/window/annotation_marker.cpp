// The annotation marker of a reader's page; see annotation_marker.h.
#include "reader/window/annotation_marker.h"

#include <QEnterEvent>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>

#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/embeddednote/embedded_note.h"

namespace reader {

// Shows one annotation as a small picture and toggles a floating copy of its note. The title,
// picture index and popup size are copied from the stored object at the start, but the note text
// is read from it later, on hover and on the first open, so the object must outlive the marker. A
// click builds the popup if needed and flips the open state, which in turn selects the picture
// painted.
TVelmRVAnnotate::TVelmRVAnnotate(const AnnotationObject* object, QWidget* parent)
    : QWidget(parent), object_(object) {
  if (object != nullptr) {
    title_ = object->TitleCaption;
    imageIndexOpen_ = object->ImageIndexOpen;
    lastWidth_ = object->LastWidth > 0 ? object->LastWidth : 200;
    lastHeight_ = object->LastHeight > 0 ? object->LastHeight : 200;
  }
  resize(10, 16);
  setCursor(Qt::PointingHandCursor);
  setMouseTracking(true);
}

// The popup has no parent, so Qt would not delete it. If it is already gone, the QPointer is null
// and the delete does nothing.
TVelmRVAnnotate::~TVelmRVAnnotate() { delete popup_; }

// Open pictures sit 10 places after the closed ones: a stored index of 3 gives 3 when closed and
// 13 when open.
int TVelmRVAnnotate::ShownImageIndex() const { return imageIndexOpen_ + (open_ ? 10 : 0); }

// Builds the window once; later opens reuse it. A null object leaves popup_ null, which Click
// reads as nothing to open.
void TVelmRVAnnotate::makePopup() {
  if (popup_ || object_ == nullptr) return;
  // A floating tool window of its own (no parent: it may stand outside the
  // page), deleted with the marker.
  auto* popup = new QWidget(nullptr, Qt::Tool | Qt::WindowStaysOnTopHint);
  popup->setAttribute(Qt::WA_ShowWithoutActivating);
  popup->setObjectName(QStringLiteral("AnnotationPopup"));
  popup->setWindowTitle(title_);
  auto* layout = new QVBoxLayout(popup);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* title = new QLineEdit(title_, popup);
  title->setObjectName(QStringLiteral("AnnotationTitle"));
  title->setReadOnly(true);
  layout->addWidget(title);
  layout->addSpacing(6);
  auto* editor = new TVelmRVE(popup);
  editor->setObjectName(QStringLiteral("AnnotationEditor"));
  // Images is read only while the popup is built, so set it before the first open.
  if (Images) {
    RichViewResources resources;
    resources.images = Images;
    editor->setResources(resources);
  }
  editor->document() = object_->Note;
  editor->documentLoaded();
  editor->setReadOnly(true);
  // OnJump is looked up at each jump, so a handler assigned after the popup was built still takes
  // effect.
  editor->onJump = [this](const QString& target, const ItemHit&) {
    if (OnJump) OnJump(target);
  };
  layout->addWidget(editor, 1);
  popup_ = popup;
  editor_ = editor;
}

void TVelmRVAnnotate::Click() {
  if (open_) {
    if (popup_) {
      lastWidth_ = popup_->width();
      lastHeight_ = popup_->height();
      // The tool window may already be hidden by other means; its size and the state are still
      // recorded.
      if (popup_->isVisible()) popup_->hide();
    }
    open_ = false;
  } else {
    makePopup();
    if (popup_) {
      popup_->resize(lastWidth_, lastHeight_);
      // The popup is a top-level window, so the marker's lower left corner has to be turned into
      // screen coordinates.
      popup_->move(mapToGlobal(QPoint(0, height())));
      if (!popup_->isVisible()) popup_->show();
      open_ = true;
    }
  }
  update();
}

void TVelmRVAnnotate::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  TVelmPngImageList* list = height() == 16 ? Images16 : ImagesSmall;
  const int index = ShownImageIndex();
  // An index outside the list, such as the default -1, draws no picture, yet the hover frame below
  // still appears.
  if (list != nullptr && index >= 0 && index < list->Count()) list->Draw(painter, 0, 0, index);
  if (hovered_) {
    painter.setPen(palette().color(QPalette::Highlight));
    painter.setBrush(Qt::NoBrush);
    // A one-pixel outline reaches one pixel past its rectangle, so a 10 by 16 marker needs 9 by 15
    // to keep the right and bottom edges visible.
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TVelmRVAnnotate::mouseReleaseEvent(QMouseEvent* event) {
  // The marker still gets the release after the pointer was dragged off it; the position test lets
  // the user cancel that way.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) Click();
}

void TVelmRVAnnotate::enterEvent(QEnterEvent*) {
  hovered_ = true;
  if (!open_ && object_ != nullptr) {
    const QString title = title_.isEmpty() && popup_ ? popup_->windowTitle() : title_;
    const QString hint = AnnotationHintText(plainText(object_->Note));
    QToolTip::showText(mapToGlobal(QPoint(4, 4)), title.isEmpty() ? hint : title + QLatin1Char('\n') + hint, this);
  }
  update();
}

void TVelmRVAnnotate::leaveEvent(QEvent*) {
  hovered_ = false;
  QToolTip::hideText();
  update();
}

}  // namespace reader
