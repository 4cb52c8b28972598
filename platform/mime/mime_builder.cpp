// The message builder (see mime_builder.h).

#include "platform/mime/mime_builder.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include "platform/mime/mime_encode.h"

namespace {

// Turns a flat list of parts, or a single body, into the bytes of a MIME message, and edits that
// list beforehand. Parts name their container by index, and a container has to stand before its
// children, since both removal and writing rely on that order. write() works from the inside out:
// a leaf is encoded into headers and body, and a multipart joins its finished children around a
// boundary chosen once their bytes are known. The message's own type and parameters live outside
// the list, so the outermost container of a loaded message is not a part.
const QByteArray kLineEnd = "\r\n";

// The body is kept apart from the headers so that write() can put the top entity's Content- lines
// among the message's own headers. bytes() adds the empty line between the two, so headers must
// not end with one.
struct Entity {
  QByteArray headers;  // header lines, each ended
  QByteArray body;
  QByteArray bytes() const { return headers + kLineEnd + body; }
};

// These headers are made anew from the types and encodings chosen here. fromMessage() and write()
// both skip them, so a loaded or hand-set Content-Type cannot stand beside the new one.
bool IsContentHeader(const QByteArray& name) {
  return name.toLower().startsWith("content-") || name.compare("MIME-Version", Qt::CaseInsensitive) == 0;
}

// A boundary is 5 + 28 = 33 characters long, within the 70 that RFC 2046 allows. In
// quoted-printable "=" is followed by two hex digits or a line end, and base64 has no "_", so "=_"
// does not occur in bodies encoded either way.
QByteArray NewBoundary() {
  static const char kAlphabet[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
  QByteArray boundary = "=_zt_";
  // bounded(62) gives 0 to 61; the array's last element, at 62, is the closing NUL and must stay
  // out of reach.
  for (int i = 0; i < 28; ++i) boundary += kAlphabet[QRandomGenerator::system()->bounded(62)];
  return boundary;
}

// abc-123 becomes <abc-123>, an id that already starts with "<" stays as it is, and a blank one
// gives an empty result, for which LeafEntity() writes no Content-ID.
QByteArray ContentIdOf(const QByteArray& id) {
  const QByteArray trimmed = UnfoldLineBreaks(id).trimmed();
  if (trimmed.isEmpty() || trimmed.startsWith('<')) return trimmed;
  return '<' + trimmed + '>';
}

Entity LeafEntity(const MimeBuildPart& part) {
  Entity entity;
  // Lower case matters beyond looks: the type is compared with "message/rfc822" below to choose
  // the encoding.
  const QByteArray type = part.contentType.isEmpty()
                              ? QByteArray(part.kind == MimePartKind::Text ? "text/plain" : "application/octet-stream")
                              : part.contentType.trimmed().toLower();
  MimeParamList params;
  // Only text gets this parameter. A charset that fromMessage() copied into an attachment is not
  // written.
  if (part.kind == MimePartKind::Text && !part.charset.isEmpty())
    params.append({"charset", QString::fromLatin1(part.charset)});
  params += part.params;
  QByteArray typeLine = type + EncodeMimeParams(params);
  const bool attachment = part.kind != MimePartKind::Text;
  if (attachment && !part.fileName.isEmpty()) {
    // Older readers look for the name here, in RFC 2047 form.
    const QByteArray name = EncodeHeaderText(part.fileName);
    // Backslashes are doubled before quotes are escaped; the other way round, the backslash added
    // for a quote would be doubled too and the quote would end the string early.
    typeLine += "; name=\"" + QByteArray(name).replace('\\', "\\\\").replace('"', "\\\"") + '"';
  }
  entity.headers += FormatHeaderLine("Content-Type", typeLine, kLineEnd);
  if (type == "message/rfc822") {
    // RFC 2046 forbids base64 and quoted-printable for message/rfc822, so an attached message goes
    // out readable, with its line ends made CR LF. One byte of 0x80 or above turns the label from
    // 7bit to 8bit.
    entity.body = NormalizeLineEnds(part.body, kLineEnd);
    bool ascii = std::all_of(part.body.begin(), part.body.end(), [](char c) { return (c & 0x80) == 0; });
    entity.headers += FormatHeaderLine("Content-Transfer-Encoding", ascii ? "7bit" : "8bit", kLineEnd);
  } else if (attachment) {
    entity.body = EncodeBase64Lines(part.body, kLineEnd);
    entity.headers += FormatHeaderLine("Content-Transfer-Encoding", "base64", kLineEnd);
  } else if (IsSevenBitText(part.body)) {
    entity.body = NormalizeLineEnds(part.body, kLineEnd);
    entity.headers += FormatHeaderLine("Content-Transfer-Encoding", "7bit", kLineEnd);
  } else {
    entity.body = EncodeQuotedPrintable(part.body, kLineEnd);
    entity.headers += FormatHeaderLine("Content-Transfer-Encoding", "quoted-printable", kLineEnd);
  }
  // Text parts get no disposition, and their fileName is not written either; a Content-ID is
  // possible for both kinds.
  if (attachment) {
    QByteArray disposition = part.disposition == MimeDisposition::Inline ? "inline" : "attachment";
    if (!part.fileName.isEmpty()) disposition += EncodeMimeParams({{"filename", part.fileName}});
    entity.headers += FormatHeaderLine("Content-Disposition", disposition, kLineEnd);
  }
  const QByteArray contentId = ContentIdOf(part.contentId);
  if (!contentId.isEmpty()) entity.headers += FormatHeaderLine("Content-ID", contentId, kLineEnd);
  return entity;
}

// The children become bytes before the boundary is drawn, because it is checked against all they
// hold: headers, bodies and the boundaries already chosen inside nested multiparts.
Entity MultipartEntity(const QByteArray& type, const MimeParamList& params, const QList<Entity>& children) {
  QList<QByteArray> childBytes;
  for (const Entity& child : children) childBytes.append(child.bytes());
  QByteArray boundary;
  bool clash = true;
  while (clash) {
    boundary = NewBoundary();
    clash = std::any_of(childBytes.begin(), childBytes.end(),
                        [&](const QByteArray& bytes) { return bytes.contains(boundary); });
  }
  MimeParamList all;
  // A boundary handed in with the parameters is dropped: it was not checked against these
  // children, and the header must name just the one used below.
  for (const auto& param : params)
    if (param.first.compare("boundary", Qt::CaseInsensitive) != 0) all.append(param);
  all.append({"boundary", QString::fromLatin1(boundary)});
  Entity entity;
  entity.headers = FormatHeaderLine("Content-Type", type.trimmed().toLower() + EncodeMimeParams(all), kLineEnd);
  // The line end before each delimiter belongs to the delimiter, so every
  // child's own last line end is kept by adding one more.
  QByteArray body;
  for (const QByteArray& bytes : childBytes) body += "--" + boundary + kLineEnd + bytes + kLineEnd;
  body += "--" + boundary + "--" + kLineEnd;
  entity.body = body;
  return entity;
}

}  // namespace

// Needs at least one part, as the first is read without a check and stands for the message itself.
// Its kind decides the rest: text becomes the single body, an attachment the only part, and a
// container hands its type to the message while the parts below it are copied.
MimeBuilder MimeBuilder::fromMessage(const MimeMessage& message) {
  MimeBuilder builder;
  for (const MimeHeader& header : message.headers().all())
    if (!IsContentHeader(header.name)) builder.headers_.append(header);
  const QList<MimePart>& parts = message.parts();
  const MimePart& top = parts.front();
  builder.charset_ = top.charset.toLatin1();
  builder.contentType_ = top.contentType.toLatin1();
  // The three names left out are written from other fields: charset from the part's charset,
  // boundary by MultipartEntity(), name from fileName.
  auto keptParams = [](const MimePart& part) {
    MimeParamList params;
    for (const MimeParam& param : part.contentTypeParams)
      if (param.name != "charset" && param.name != "boundary" && param.name != "name")
        params.append({param.name, param.value});
    return params;
  };
  builder.contentParams_ = keptParams(top);
  if (top.kind == MimePartKind::Text) {
    builder.body_ = top.body;
    return builder;
  }
  auto toBuildPart = [&](const MimePart& part, int parent) {
    MimeBuildPart built;
    built.kind = part.kind;
    built.parent = parent;
    built.contentType = part.contentType.toLatin1();
    built.params = keptParams(part);
    built.charset = part.charset.toLatin1();
    built.body = part.kind == MimePartKind::Container ? QByteArray() : part.body;
    built.fileName = part.fileName;
    built.contentId = part.contentId.toLatin1();
    built.disposition = part.disposition == QLatin1String("inline") ? MimeDisposition::Inline
                                                                     : MimeDisposition::Attachment;
    return built;
  };
  if (top.kind == MimePartKind::Attachment) {  // a message that is one file
    // With no type left, write() wraps the file in multipart/mixed, so text can be added beside
    // it.
    builder.contentType_.clear();
    builder.contentParams_.clear();
    builder.parts_.append(toBuildPart(top, -1));
    return builder;
  }
  // Part 0 is the message itself and is not copied, so indexes fall by one: a parent of 0 becomes
  // -1, a parent of 3 becomes 2.
  for (qsizetype i = 1; i < parts.size(); ++i)
    builder.parts_.append(toBuildPart(parts[i], parts[i].parent <= 0 ? -1 : parts[i].parent - 1));
  return builder;
}

void MimeBuilder::setDate(qint64 unixSeconds) { headers_.set("Date", FormatMailDateLocal(unixSeconds)); }

// The header counts from 1 and the enum from 0, so the value 0 is written as "1" and 4 as "5".
void MimeBuilder::setPriority(MimePriority priority) {
  if (priority == MimePriority::Normal)
    headers_.remove("X-Priority");
  else
    headers_.set("X-Priority", QByteArray::number(static_cast<int>(priority) + 1));
}

void MimeBuilder::setContentType(const QByteArray& type, const MimeParamList& params) {
  // write() looks for the prefix "multipart/" in lower case.
  contentType_ = type.trimmed().toLower();
  contentParams_ = params;
}

void MimeBuilder::setHeader(const QByteArray& name, const QString& text) {
  if (text.trimmed().isEmpty())
    headers_.remove(name);
  else
    headers_.setText(name, text);
}

// The index returned holds only until a removal renumbers the list. A child can name it only once
// the container exists, which puts children after their container.
int MimeBuilder::addContainer(const QByteArray& type, const MimeParamList& params, int parent) {
  MimeBuildPart part;
  part.kind = MimePartKind::Container;
  part.parent = parent;
  part.contentType = type;
  part.params = params;
  parts_.append(part);
  return static_cast<int>(parts_.size() - 1);
}

int MimeBuilder::addText(const QByteArray& body, const QByteArray& type, const QByteArray& charset, int parent) {
  MimeBuildPart part;
  part.kind = MimePartKind::Text;
  part.parent = parent;
  part.contentType = type;
  part.charset = charset;
  part.body = body;
  parts_.append(part);
  return static_cast<int>(parts_.size() - 1);
}

int MimeBuilder::addAttachment(const QByteArray& data, const QString& fileName, const QByteArray& type,
                               const QByteArray& contentId, MimeDisposition disposition, int parent) {
  MimeBuildPart part;
  part.kind = MimePartKind::Attachment;
  part.parent = parent;
  part.contentType = type.isEmpty() ? QByteArray("application/octet-stream") : type;
  part.body = data;
  part.fileName = fileName;
  part.contentId = contentId;
  part.disposition = disposition;
  parts_.append(part);
  return static_cast<int>(parts_.size() - 1);
}

int MimeBuilder::addAttachmentFile(const QString& path, QString* error, const QString& fileName,
                                   const QByteArray& type, const QByteArray& contentId, MimeDisposition disposition,
                                   int parent, qint64 maxBytes) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) {
    if (error) *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
    return -1;
  }
  if (file.size() > maxBytes) {
    if (error) *error = QStringLiteral("%1 is larger than %2 bytes").arg(path).arg(maxBytes);
    return -1;
  }
  // One byte more than allowed is asked for, to catch a file that grew after the size check: with
  // a limit of 10, 10 bytes pass and an 11th fails.
  const QByteArray data = file.read(maxBytes + 1);
  if (data.size() > maxBytes || file.error() != QFileDevice::NoError) {
    if (error) *error = QStringLiteral("Cannot read %1: %2").arg(path, file.errorString());
    return -1;
  }
  return addAttachment(data, fileName.isEmpty() ? QFileInfo(path).fileName() : fileName, type, contentId,
                       disposition, parent);
}

// One forward pass is enough because a parent comes before its children: its fate and its new
// index are known when they are reached. Dropping parts 0, 1 and 2 of five moves 3 to 0 and 4 to
// 1.
void MimeBuilder::removeWhere(const std::function<bool(int)>& drop, bool keepChildren) {
  const qsizetype count = parts_.size();
  QList<bool> gone(count, false);
  QList<int> newIndex(count, -1);
  QList<MimeBuildPart> kept;
  for (qsizetype i = 0; i < count; ++i) {
    const int parent = parts_[i].parent;
    gone[i] = drop(static_cast<int>(i)) || (!keepChildren && parent >= 0 && gone[parent]);
    if (gone[i]) continue;
    MimeBuildPart part = parts_[i];
    int ancestor = parent;
    while (ancestor >= 0 && gone[ancestor]) ancestor = parts_[ancestor].parent;
    // Without keepChildren a kept part's parent is kept as well, so the climb above does nothing
    // and only the renumbering counts.
    part.parent = ancestor < 0 ? -1 : newIndex[ancestor];
    newIndex[i] = static_cast<int>(kept.size());
    kept.append(part);
  }
  // Replaced only after the loop, since the tests passed in read parts_ by the old indexes.
  parts_ = kept;
}

// An index outside the list matches nothing and leaves the parts as they are.
void MimeBuilder::removePart(int index) {
  removeWhere([index](int i) { return i == index; }, false);
}

// The single body is not touched; clearBody() empties that.
void MimeBuilder::removeTextParts() {
  removeWhere([this](int i) { return parts_[i].kind != MimePartKind::Attachment; }, true);
}

void MimeBuilder::removeAttachments() {
  removeWhere([this](int i) { return parts_[i].kind == MimePartKind::Attachment; }, true);
}

void MimeBuilder::clearBody() {
  parts_.clear();
  body_.clear();
}

QByteArray MimeBuilder::write() const {
  // The parts as a tree; the single body, when there are parts as well,
  // comes first.
  QList<MimeBuildPart> parts = parts_;
  // The body takes index 0, so parents that are indexes move up by one while -1 stays.
  if (!body_.isEmpty() && !parts.isEmpty()) {
    MimeBuildPart bodyPart;
    bodyPart.contentType = "text/plain";
    bodyPart.charset = charset_;
    bodyPart.body = body_;
    for (MimeBuildPart& part : parts)
      if (part.parent >= 0) ++part.parent;
    parts.prepend(bodyPart);
  }
  // A std::function, because the lambda calls itself for nested containers.
  std::function<Entity(int)> entityOf = [&](int index) -> Entity {
    const MimeBuildPart& part = parts[index];
    if (part.kind != MimePartKind::Container) return LeafEntity(part);
    QList<Entity> children;
    // Searching from index + 1 is enough, as children follow their container; they are written in
    // list order.
    for (qsizetype i = index + 1; i < parts.size(); ++i)
      if (parts[i].parent == index) children.append(entityOf(static_cast<int>(i)));
    return MultipartEntity(part.contentType.isEmpty() ? QByteArray("multipart/mixed") : part.contentType, part.params,
                           children);
  };
  QList<int> topLevel;
  for (qsizetype i = 0; i < parts.size(); ++i)
    if (parts[i].parent < 0) topLevel.append(static_cast<int>(i));

  Entity top;
  const bool multipartType = contentType_.startsWith("multipart/");
  if (parts.isEmpty()) {
    MimeBuildPart single;
    // A multipart type makes no sense without parts, so it gives way to text/plain and its
    // parameters are dropped.
    single.contentType = contentType_.isEmpty() || multipartType ? QByteArray("text/plain") : contentType_;
    single.params = multipartType ? MimeParamList() : contentParams_;
    single.charset = charset_;
    single.body = body_;
    top = LeafEntity(single);
  } else if (!multipartType && topLevel.size() == 1 && parts[topLevel.front()].kind != MimePartKind::Attachment) {
    top = entityOf(topLevel.front());  // one text part (or one container) is the message's own body
  } else {
    // A lone attachment is wrapped too, unlike a lone text part. A message type that is not
    // multipart is ignored here.
    QList<Entity> children;
    for (int index : topLevel) children.append(entityOf(index));
    top = MultipartEntity(multipartType ? contentType_ : QByteArray("multipart/mixed"),
                          multipartType ? contentParams_ : MimeParamList(), children);
  }

  QByteArray out;
  for (const MimeHeader& header : headers_.all())
    if (!IsContentHeader(header.name)) out += FormatHeaderLine(header.name, header.value, kLineEnd);
  // The defaults go into the output only, not into headers_, so each call draws a new Message-ID.
  if (!headers_.contains("Date"))
    out += FormatHeaderLine("Date", FormatMailDateLocal(QDateTime::currentSecsSinceEpoch()), kLineEnd);
  if (!headers_.contains("Message-ID")) {
    const QString from = ParseAddressList(headers_.rawValue("From")).addresses().value(0);
    const QString domain = from.mid(from.lastIndexOf(QLatin1Char('@')) + 1);
    out += FormatHeaderLine("Message-ID", NewMessageId(from.contains(QLatin1Char('@')) ? domain.toLatin1() : QByteArray()),
                            kLineEnd);
  }
  out += "MIME-Version: 1.0" + kLineEnd;
  out += top.headers + kLineEnd + top.body;
  return out;
}
