// feedtool FILE [ADDRESS]: one JSON line for the feed ("title", "link"), then one per
// item; ADDRESS, the address the feed came from, is the last base of its
// relative addresses. A refused feed exits with status 2 and its error on standard error.

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <iostream>

#include "platform/feeds/feed_parser.h"

namespace {

void Print(const QJsonObject& object) {
  std::cout << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString() << "\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2 && argc != 3) {
    std::cerr << "usage: feedtool FILE [ADDRESS]\n";
    return 1;
  }
  QFile file(QString::fromLocal8Bit(argv[1]));
  if (!file.open(QIODevice::ReadOnly)) {
    std::cerr << "cannot read " << argv[1] << "\n";
    return 1;
  }
  try {
    const Feed feed = ParseFeed(file.readAll(), {}, argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString());
    Print(QJsonObject{{"title", feed.title}, {"link", feed.link}});
    for (const FeedItem& item : feed.items) {
      QJsonObject line;
      line["link"] = item.link;
      line["guid"] = item.guid;
      line["title"] = item.title;
      line["description"] = item.description;
      line["content"] = item.content;
      line["comments"] = item.comments;
      line["date"] = item.hasDate ? QDateTime::fromSecsSinceEpoch(item.dateUtc, Qt::UTC).toString(Qt::ISODate) : QString();
      line["author"] = item.authorName;
      line["email"] = item.authorEmail;
      line["authorurl"] = item.authorUrl;
      line["categories"] = QJsonArray::fromStringList(item.categories);
      line["enclosure_url"] = item.enclosureUrl;
      line["enclosure_length"] = item.enclosureLength;
      line["enclosure_type"] = item.enclosureType;
      Print(line);
    }
  } catch (const FeedError& error) {
    std::cerr << error.what() << "\n";
    return 2;
  }
  return 0;
}
