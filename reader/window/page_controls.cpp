// The controls of a reader's page; see page_controls.h.
#include "reader/window/page_controls.h"

#include <QLabel>
#include <QtEndian>

#include <cstring>

#include "platform/richtext/document/controls.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/embeddednote/embedded_note.h"
#include "reader/views/doodle_view.h"
#include "reader/window/annotation_marker.h"

// Turns the controls embedded in a page's rich text into Qt widgets. Registration ties the class
// names to the objects that hold a control's stored properties, and the factory later matches on
// the same names to pick a widget for each item. Annotations and embedded notes get their jump
// callback from the page's resources, while a doodle is filled from its raw property bytes. A
// placeholder control gets a boxed notice instead.
const QString UnshownContentNotice = QStringLiteral("This content cannot be shown.");

namespace {

// The doodle's stored properties, kept as they are.
class DoodleObject : public RichControl {
 public:
  void readProperties(const ControlProperties& properties) override { properties_ = properties; }
  ControlProperties writeProperties() const override { return properties_; }
  // The first entry with this name wins; a missing property and one stored empty both come back as
  // an empty array.
  QByteArray value(const QString& name) const {
    for (const auto& [key, bytes] : properties_)
      if (key == name) return bytes;
    return {};
  }

 private:
  ControlProperties properties_;
};

// "Scale" as a 4-byte or 8-byte little-endian floating value, or as text.
float scaleOf(const QByteArray& bytes) {
  if (bytes.size() == 4) {
    float value = 0;
    // Assembling the bits as an integer first keeps the result independent of the host's byte
    // order: bytes 00 00 00 3F become 0x3F000000, which is 0.5.
    const quint32 raw = qFromLittleEndian<quint32>(bytes.constData());
    std::memcpy(&value, &raw, sizeof value);
    return value;
  }
  if (bytes.size() == 8) {
    double value = 0;
    const quint64 raw = qFromLittleEndian<quint64>(bytes.constData());
    std::memcpy(&value, &raw, sizeof value);
    return float(value);
  }
  bool ok = false;
  const float value = QString::fromLatin1(bytes).trimmed().toFloat(&ok);
  // Text that does not parse as a number falls back to 1.0, so "1.5" gives 1.5 and "abc" gives
  // 1.0.
  return ok ? value : 1.0f;
}

}  // namespace

void RegisterReaderPageControls() {
  RegisterEmbeddedNoteClass();
  reader::RegisterAnnotationClass();
  ControlRegistry::instance().registerClass(QString::fromLatin1(kDoodleClass),
                                            [] { return std::make_unique<DoodleObject>(); });
}

QWidget* CreateReaderPageControl(const RichItem& Item, QWidget* Parent, const TReaderPageResources& Resources) {
  const std::function<void(const QString&)>& OnJump = Resources.OnJump;
  const ControlItem& control = Item.control;
  if (!control.isPlaceholder() && control.className == QLatin1String(reader::kAnnotationClass)) {
    auto* marker =
        new reader::TVelmRVAnnotate(dynamic_cast<const reader::AnnotationObject*>(control.live.get()), Parent);
    // Without two positive dimensions the marker keeps the size it was constructed with.
    if (control.width > 0 && control.height > 0) marker->resize(control.width, control.height);
    marker->Images16 = Resources.AnnotationImages;
    marker->ImagesSmall = Resources.AnnotationImagesSmall;
    marker->Images = Resources.Images;
    marker->OnJump = OnJump;
    return marker;
  }
  if (!control.isPlaceholder() && control.className == QLatin1String(kEmbeddedNoteClass)) {
    QWidget* widget = CreateEmbeddedNoteWidget(Item, Parent);
    if (auto* note = dynamic_cast<TVelmRVE*>(widget)) {
      note->setReadOnly(true);
      // The lambda holds its own copy of the callback, so it stays valid after Resources is gone.
      note->onJump = [OnJump](const QString& target, const ItemHit&) {
        if (OnJump) OnJump(target);
      };
    }
    return widget;
  }
  if (!control.isPlaceholder() && control.className == QLatin1String(kDoodleClass)) {
    const auto* object = dynamic_cast<const DoodleObject*>(control.live.get());
    auto* doodle = new reader::TVelmPaint(Parent);
    doodle->resize(control.width, control.height);
    if (object) {
      doodle->SetBitmapData(object->value(QStringLiteral("Data")));
      const QByteArray scale = object->value(QStringLiteral("Scale"));
      if (!scale.isEmpty()) doodle->SetScale(scaleOf(scale));
      const QByteArray colour = object->value(QStringLiteral("Color"));
      if (colour.size() == 4) {
        // Red sits in the lowest byte: 10 20 30 00 reads as 0x00302010, giving red 0x10, green
        // 0x20 and blue 0x30. The top byte is ignored.
        const quint32 value = qFromLittleEndian<quint32>(colour.constData());
        doodle->Color = QColor(int(value & 0xFF), int((value >> 8) & 0xFF), int((value >> 16) & 0xFF));
      }
    }
    doodle->Loaded();
    return doodle;
  }
  // A live control of any other class yields null, so callers must check the result.
  if (!control.isPlaceholder()) return nullptr;
  auto* notice = new QLabel(UnshownContentNotice, Parent);
  notice->setFrameShape(QFrame::Box);
  notice->setAlignment(Qt::AlignCenter);
  notice->setWordWrap(true);
  return notice;
}
