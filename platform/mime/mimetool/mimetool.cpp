// A test driver of the message object:
//   mimetool tree FILE            one JSON line for the message, then one per part
//                                 (addresses as their full texts, "name <address>")
//   mimetool raw IN OUT           a raw load written back
//   mimetool edit IN OUT [--set NAME=VALUE]... [--remove NAME]...
//                                 a raw load, header edits, a raw write-back
//   mimetool build MESSAGE.json OUT  a message built from a JSON description
//   mimetool mbox-write OUT IN... the messages as one mbox file
//   mimetool mbox-read MBOX DIR   each message of the mbox as DIR/N.eml
// A refused message exits with status 2 and its error on standard error;
// usage and file errors with status 1.

#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <QStringList>

#include <cstdio>
#include <stdexcept>
#include <iostream>

#include "platform/mime/mbox.h"
#include "platform/mime/mime_builder.h"
#include "platform/mime/mime_message.h"
#include "base/codepage/charsetmap.h"

namespace {

// Runs one command per process on files named by its arguments. main chooses the command by its
// name and argument count; the helpers return 0 or throw, and main alone turns exceptions into
// exit statuses. raw and edit share one function that loads, changes headers and writes back,
// while build passes a JSON description to a MimeBuilder step by step and writes the result last.
// The tree command lives in main itself and prints JSON objects one per line, so a script can
// compare them line by line.
const char* PriorityName(MimePriority priority) {
  switch (priority) {
    case MimePriority::Highest: return "highest";
    case MimePriority::High: return "high";
    case MimePriority::Normal: return "normal";
    case MimePriority::Low: return "low";
    case MimePriority::Lowest: return "lowest";
  }
  // Reached only by a value outside the enumerators. The switch has no default, so a compiler can
  // warn when a new enumerator is not handled.
  return "normal";
}

const char* KindName(MimePartKind kind) {
  switch (kind) {
    case MimePartKind::Container: return "container";
    case MimePartKind::Text: return "text";
    case MimePartKind::Attachment: return "attachment";
  }
  return "attachment";
}

void Print(const QJsonObject& object) {
  // The compact form has no line breaks, and breaks inside strings are escaped, so one object is
  // exactly one line. QJsonObject sorts its keys, so the order of assignment does not show in the
  // output.
  std::cout << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
}

QByteArray ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  return file.readAll();
}

void WriteFile(const QString& path, const QByteArray& bytes) {
  QFile file(path);
  // write returns -1 on failure and may return less than was asked, so comparing with the full
  // size covers both.
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
    throw std::runtime_error("cannot write " + path.toStdString());
}

int Raw(const QString& in, const QString& out, const QStringList& edits) {
  MimeMessage message = MimeMessage::parse(ReadFile(in), MimeMode::Raw);
  // Edits apply from left to right, so a --remove after a --set of the same name takes the new
  // header away again.
  for (qsizetype i = 0; i < edits.size(); ++i) {
    // An option without a word after it fails this test and ends in the "unknown edit" error
    // below, so the loop never reads past the list.
    if (edits[i] == QLatin1String("--set") && i + 1 < edits.size()) {
      const QString edit = edits[++i];
      // Only the first equals sign splits: "Subject=a=b" sets Subject to "a=b". A result of 0
      // means an empty name and -1 no sign at all; both are refused.
      const qsizetype eq = edit.indexOf(QLatin1Char('='));
      if (eq <= 0) throw std::runtime_error("--set wants NAME=VALUE");
      message.headers().setText(edit.left(eq).toUtf8(), edit.mid(eq + 1));
    } else if (edits[i] == QLatin1String("--remove") && i + 1 < edits.size()) {
      message.headers().remove(edits[++i].toUtf8());
    } else {
      throw std::runtime_error("unknown edit " + edits[i].toStdString());
    }
  }
  // The output file is opened only now, so a refused message or a bad edit leaves an existing file
  // untouched.
  WriteFile(out, message.rawBytes());
  return 0;
}

MimeParamList ParamsOf(const QJsonValue& value) {
  MimeParamList params;
  // A missing or non-object value turns into an empty object and so into no parameters. Parameters
  // come out in key order, not in the order of the JSON text.
  const QJsonObject object = value.toObject();
  for (auto it = object.begin(); it != object.end(); ++it) params.append({it.key().toUtf8(), it.value().toString()});
  return params;
}

// Text in the charset's bytes, as the message window converts it.
QByteArray InCharset(const QString& text, const QString& charset) {
  // The view points into the QString without copying, so it holds only while text is alive and
  // unchanged.
  const std::string bytes = WideToCodePageString(std::u16string_view(reinterpret_cast<const char16_t*>(text.utf16()),
                                                                     static_cast<size_t>(text.size())),
                                                 CharsetToCodePage(charset.toStdString()));
  // The length is passed along because the bytes may contain NUL in some charsets.
  return QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// The description: {"from", "to", "cc", "bcc", "replyTo", "subject": text,
// "date": seconds since 1970, "priority": 0-4, "charset", "contentType",
// "contentTypeParams": {}, "headers": [[name, text]...], "removeHeaders": [],
// "body": text (written in the charset), "parts": [{"kind": "container" |
// "text" | "attachment", "parent": index, "type", "params": {}, "charset",
// "text", "dataBase64", "file", "fileName", "cid", "disposition": "inline" |
// "attachment"}], "removeTextParts": bool, "removeAttachments": bool}.
int Build(const QString& descriptionPath, const QString& out) {
  QJsonParseError parseError;
  const QJsonObject description = QJsonDocument::fromJson(ReadFile(descriptionPath), &parseError).object();
  // Checking after the conversion is enough: failed JSON gives an empty object, and nothing has
  // been built from it yet.
  if (parseError.error != QJsonParseError::NoError) throw std::runtime_error("bad JSON: " + parseError.errorString().toStdString());
  MimeBuilder builder;
  builder.setFrom(description["from"].toString());
  builder.setTo(description["to"].toString());
  builder.setCc(description["cc"].toString());
  builder.setBcc(description["bcc"].toString());
  builder.setReplyTo(description["replyTo"].toString());
  // Subject, date and body are set only when their key exists, so a missing subject differs from
  // an empty one. The address fields above are always set, with empty text when missing.
  if (description.contains("subject")) builder.setSubject(description["subject"].toString());
  // JSON numbers arrive as doubles, which hold whole seconds exactly up to 2^53; a fraction is cut
  // off.
  if (description.contains("date")) builder.setDate(static_cast<qint64>(description["date"].toDouble()));
  // The number is cast straight to the enum, so descriptions depend on the order of its
  // enumerators. A missing key gives 2.
  builder.setPriority(static_cast<MimePriority>(description["priority"].toInt(2)));
  const QString charset = description["charset"].toString();
  builder.setCharset(charset.toLatin1());
  builder.setContentType(description["contentType"].toString().toLatin1(), ParamsOf(description["contentTypeParams"]));
  for (const QJsonValue& header : description["headers"].toArray())
    builder.addHeader(header.toArray()[0].toString().toUtf8(), header.toArray()[1].toString());
  for (const QJsonValue& name : description["removeHeaders"].toArray()) builder.removeHeader(name.toString().toUtf8());
  if (description.contains("body")) builder.setBody(InCharset(description["body"].toString(), charset));
  // Parts are added in array order, and a part names its parent by index, so a container should
  // come before the parts inside it.
  for (const QJsonValue& value : description["parts"].toArray()) {
    const QJsonObject part = value.toObject();
    const QString kind = part["kind"].toString();
    // A part without a parent passes -1, the same value the parser reports for a part at the top.
    const int parent = part["parent"].toInt(-1);
    const QByteArray type = part["type"].toString().toLatin1();
    if (kind == QLatin1String("container")) {
      builder.addContainer(type, ParamsOf(part["params"]), parent);
    } else if (kind == QLatin1String("text")) {
      const QString partCharset = part["charset"].toString();
      builder.addText(InCharset(part["text"].toString(), partCharset), type, partCharset.toLatin1(), parent);
    } else {
      // Only the exact word "inline" gives Inline; a missing or other value means Attachment. In
      // the same way, any kind other than container and text has led to this branch.
      const MimeDisposition disposition = part["disposition"].toString() == QLatin1String("inline")
                                              ? MimeDisposition::Inline
                                              : MimeDisposition::Attachment;
      const QByteArray cid = part["cid"].toString().toLatin1();
      // When both are given, "file" wins and "dataBase64" is not read.
      if (part.contains("file")) {
        QString error;
        // A negative result means failure, with its reason in error; it ends the whole build
        // before the output is opened.
        if (builder.addAttachmentFile(part["file"].toString(), &error, part["fileName"].toString(), type, cid,
                                      disposition, parent) < 0)
          throw std::runtime_error(error.toStdString());
      } else {
        builder.addAttachment(QByteArray::fromBase64(part["dataBase64"].toString().toLatin1()),
                              part["fileName"].toString(), type, cid, disposition, parent);
      }
    }
  }
  // Both removals come after the loop, so they act on parts that have already been added.
  if (description["removeTextParts"].toBool()) builder.removeTextParts();
  if (description["removeAttachments"].toBool()) builder.removeAttachments();
  WriteFile(out, builder.write());
  return 0;
}

int MboxWrite(const QString& out, const QStringList& inputs) {
  QFile file(out);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) throw std::runtime_error("cannot write " + out.toStdString());
  MboxWriter writer(file);
  // The fixed time keeps the output the same from run to run. With no inputs the loop does nothing
  // and the mbox file is left empty.
  for (const QString& input : inputs)
    if (!writer.write(ReadFile(input), 1700000000)) throw std::runtime_error("cannot write " + out.toStdString());
  return 0;
}

int MboxRead(const QString& path, const QString& dir) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.toStdString());
  MboxReader reader(file);
  MboxMessage message;
  int count = 0;
  while (reader.next(message)) {
    // The count goes up before use, so the names start at 1.eml. The folder must already exist,
    // because opening a QFile does not create it.
    WriteFile(dir + QStringLiteral("/%1.eml").arg(++count), message.bytes);
    // Separator lines are printed in the same order as the numbered files, so line N belongs to
    // N.eml.
    std::cout << message.fromLine.toStdString() << "\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string command = argc > 1 ? argv[1] : "";
  try {
    if (command == "raw" && argc == 4) return Raw(argv[2], argv[3], {});
    // With exactly four arguments the list of edits is empty, and edit does the same as raw.
    if (command == "edit" && argc >= 4) return Raw(argv[2], argv[3], QStringList(argv + 4, argv + argc));
    if (command == "build" && argc == 4) return Build(argv[2], argv[3]);
    if (command == "mbox-write" && argc >= 3) return MboxWrite(argv[2], QStringList(argv + 3, argv + argc));
    if (command == "mbox-read" && argc == 4) return MboxRead(argv[2], argv[3]);
    // A known command with the wrong number of arguments also falls through to here and gets the
    // usage text.
    if (command != "tree" || argc != 3) {
      std::cerr << "usage: mimetool tree FILE | raw IN OUT | edit IN OUT [--set NAME=VALUE]... [--remove NAME]...\n"
                   "       | build MESSAGE.json OUT | mbox-write OUT IN... | mbox-read MBOX DIR\n";
      return 1;
    }
    const MimeMessage message = MimeMessage::parse(ReadFile(argv[2]), MimeMode::Decoded);
    QJsonObject top;
    top["subject"] = message.subject();
    // Full texts ("name <address>"), so that the display names the parser
    // keeps can be checked from outside.
    top["from"] = message.from().text();
    top["to"] = message.to().text();
    top["cc"] = message.cc().text();
    top["bcc"] = message.bcc().text();
    qint64 seconds = 0;
    // dateUtc fills seconds before the first branch reads it. Without a usable date the field is
    // an empty string, which differs from the text for second 0.
    top["date"] = message.dateUtc(seconds)
                      ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate)
                      : QString();
    top["priority"] = PriorityName(message.priority());
    // Lower case here and for the parts makes the comparison independent of how the message spells
    // the charset.
    top["charset"] = message.charset().toLower();
    Print(top);
    for (qsizetype i = 0; i < message.parts().size(); ++i) {
      const MimePart& part = message.parts()[i];
      const bool container = part.kind == MimePartKind::Container;
      QJsonObject line;
      line["index"] = static_cast<int>(i);
      // The parent is an index into the same list, so it matches the "index" of another line, or
      // is -1 at the top.
      line["parent"] = part.parent;
      line["kind"] = KindName(part.kind);
      line["type"] = part.contentType;
      line["charset"] = part.charset.toLower();
      line["filename"] = part.fileName;
      line["cid"] = part.contentId;
      line["disposition"] = part.disposition;
      line["size"] = container ? 0 : static_cast<qint64>(part.body.size());
      // The hash covers the body after transfer decoding, so it checks the content without
      // printing it. Containers show size 0 and an empty hash.
      line["sha256"] = container ? QString()
                                 : QString::fromLatin1(
                                       QCryptographicHash::hash(part.body, QCryptographicHash::Sha256).toHex());
      Print(line);
    }
  } catch (const MimeError& error) {
    std::cerr << error.what() << "\n";
    // A status of its own lets a calling script tell a message the parser refused from a file it
    // could not read.
    return 2;
  } catch (const std::runtime_error& error) {
    std::cerr << error.what() << "\n";
    return 1;
  }
  return 0;
}
