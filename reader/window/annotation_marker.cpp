// The annotation marker of a reader's page; see annotation_marker.h.
#include "reader/window/annotation_marker.h"

#include <QEnterEvent>
#include <QFrame>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtEndian>

#include "foundation/controls/pngimagelist/png_image_list.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "platform/richtext/native/rich_native.h"

namespace reader {

namespace {

int annotationNumber(const QByteArray& bytes, int fallback) {
  if (bytes.size() == 4) return qFromLittleEndian<qint32>(bytes.constData());
  bool ok = false;
  const int value = QString::fromLatin1(bytes).trimmed().toInt(&ok);
  return ok ? value : fallback;
}

}  // namespace

void AnnotationObject::readProperties(const ControlProperties& properties) {
  properties_ = properties;
  for (const auto& [name, value] : properties) {
    if (name == QLatin1String(kAnnotationProperty)) {
      NoteRead = false;
      if (value.size() < 4) continue;
      const qint64 length = qFromLittleEndian<quint32>(value.constData());
      if (length > value.size() - 4) continue;
      RichDocument read;
      if (loadRichNative(value.mid(4, qsizetype(length)), read)) {
        Note = std::move(read);
        NoteRead = true;
      }
    } else if (name == QLatin1String("TitleCaption")) {
      TitleCaption = QString::fromUtf8(value);
    } else if (name == QLatin1String("ImageIndexOpen")) {
      ImageIndexOpen = annotationNumber(value, -1);
    } else if (name == QLatin1String("LastWidth")) {
      LastWidth = annotationNumber(value, 200);
    } else if (name == QLatin1String("LastHeight")) {
      LastHeight = annotationNumber(value, 200);
    }
  }
}

void RegisterAnnotationClass() {
  ControlRegistry::instance().registerClass(QString::fromLatin1(kAnnotationClass),
                                            [] { return std::make_unique<AnnotationObject>(); });
}

QString AnnotationHintText(const QString& plain) {
  const QString text = plain.left(250).trimmed();
  constexpr int kColumns = 50;
  auto breaksAfter = [](QChar c) {
    return c == QLatin1Char('\t') || c == QLatin1Char(' ') || c == QLatin1Char('-') || c == QLatin1Char('.');
  };
  QString out;
  QString line;
  for (const QChar c : text) {
    if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
      if (c == QLatin1Char('\n')) {
        out += line + QLatin1Char('\n');
        line.clear();
      }
      continue;
    }
    line += c;
    if (line.size() > kColumns) {
      // Break after the last break character that leaves a line of at most
      // the width; a line without one stays whole.
      int at = -1;
      for (int i = std::min<int>(kColumns, int(line.size())) - 1; i >= 0; --i)
        if (breaksAfter(line[i])) {
          at = i + 1;
          break;
        }
      if (at > 0) {
        out += line.left(at) + QLatin1Char('\n');
        line = line.mid(at);
      }
    }
  }
  return out + line + QStringLiteral("...");
}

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

TVelmRVAnnotate::~TVelmRVAnnotate() { delete popup_; }

int TVelmRVAnnotate::ShownImageIndex() const { return imageIndexOpen_ + (open_ ? 10 : 0); }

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
  if (Images) {
    RichViewResources resources;
    resources.images = Images;
    editor->setResources(resources);
  }
  editor->document() = object_->Note;
  editor->documentLoaded();
  editor->setReadOnly(true);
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
      if (popup_->isVisible()) popup_->hide();
    }
    open_ = false;
  } else {
    makePopup();
    if (popup_) {
      popup_->resize(lastWidth_, lastHeight_);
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
  if (list != nullptr && index >= 0 && index < list->Count()) list->Draw(painter, 0, 0, index);
  if (hovered_) {
    painter.setPen(palette().color(QPalette::Highlight));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
  }
}

void TVelmRVAnnotate::mouseReleaseEvent(QMouseEvent* event) {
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
