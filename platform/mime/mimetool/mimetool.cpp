// mimetool tree FILE: one JSON line for the message, then one per part.
// A refused message exits with status 2 and its error on standard error.

#include <QCryptographicHash>
#include <QDateTime>
#include <QTimeZone>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <iostream>

#include "platform/mime/mime_message.h"

namespace {

const char* PriorityName(MimePriority priority) {
  switch (priority) {
    case MimePriority::Highest: return "highest";
    case MimePriority::High: return "high";
    case MimePriority::Normal: return "normal";
    case MimePriority::Low: return "low";
    case MimePriority::Lowest: return "lowest";
  }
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
  std::cout << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 || std::string(argv[1]) != "tree") {
    std::cerr << "usage: mimetool tree FILE\n";
    return 1;
  }
  QFile file(QString::fromLocal8Bit(argv[2]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::cerr << "cannot read " << argv[2] << "\n";
    return 1;
  }
  try {
    const MimeMessage message = MimeMessage::parse(file.readAll(), MimeMode::Decoded);
    QJsonObject top;
    top["subject"] = message.subject();
    top["from"] = message.from().address;
    top["to"] = message.to().addresses().join(QStringLiteral(", "));
    top["cc"] = message.cc().addresses().join(QStringLiteral(", "));
    top["bcc"] = message.bcc().addresses().join(QStringLiteral(", "));
    qint64 seconds = 0;
    top["date"] = message.dateUtc(seconds)
                      ? QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate)
                      : QString();
    top["priority"] = PriorityName(message.priority());
    top["charset"] = message.charset().toLower();
    Print(top);
    for (qsizetype i = 0; i < message.parts().size(); ++i) {
      const MimePart& part = message.parts()[i];
      const bool container = part.kind == MimePartKind::Container;
      QJsonObject line;
      line["index"] = static_cast<int>(i);
      line["parent"] = part.parent;
      line["kind"] = KindName(part.kind);
      line["type"] = part.contentType;
      line["charset"] = part.charset.toLower();
      line["filename"] = part.fileName;
      line["cid"] = part.contentId;
      line["disposition"] = part.disposition;
      line["size"] = container ? 0 : static_cast<qint64>(part.body.size());
      line["sha256"] = container ? QString()
                                 : QString::fromLatin1(
                                       QCryptographicHash::hash(part.body, QCryptographicHash::Sha256).toHex());
      Print(line);
    }
  } catch (const MimeError& error) {
    std::cerr << error.what() << "\n";
    return 2;
  }
  return 0;
}
