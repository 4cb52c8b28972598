// The feed parser: the bytes of a downloaded feed (RSS 0.91, 0.92 and 2.0,
// RSS 1.0 / RDF with Dublin Core, Atom 1.0 and 0.3, iTunes extensions) into
// the feed's title and link and its items in feed order. The receive thread
// turns each item into a stored message; downloading is the caller's.
//
// Text: the encoding comes from a byte-order mark, else the XML declaration
// (read through the charset map), else UTF-8. Entities and CDATA are resolved;
// HTML content stays HTML text; the HTML named entities are known without a
// declaration. Dates are RFC 822/2822 or W3C date-times; an unreadable date
// gives 0.
//
// A feed is outside input: no external entity or external DTD is ever
// fetched or read (a declared external entity refuses the feed), entity
// expansion is capped, and so is the input size. Damaged XML is refused.
#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <stdexcept>

#include "base/datetime/datetime.h"

class FeedError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct FeedLimits {
  qint64 maxBytes = 50ll * 1024 * 1024;
  // Characters one entity reference may expand into.
  int maxEntityExpansion = 64 * 1024;
};

struct FeedItem {
  QString link;
  QString guid;         // the RSS guid, the Atom id
  QString title;        // trimmed
  QString description;  // the summary
  QString content;      // content:encoded, the Atom content
  QString comments;     // link to the comments
  TDateTime date = 0;   // local time; 0 when missing or unreadable
  qint64 dateUtc = 0;   // seconds since 1970 UTC, valid when hasDate
  bool hasDate = false;
  QString authorName;
  QString authorEmail;
  QString authorUrl;
  QStringList categories;
  QString enclosureUrl;
  qint64 enclosureLength = 0;
  QString enclosureType;
};

struct Feed {
  QString title;
  QString link;
  QList<FeedItem> items;
};

// Parses a feed. Every link, comments link, author address and enclosure
// address is resolved (RFC 3986) against the xml:base in force at its
// element, nested bases resolved in turn, with documentUrl (the address the
// feed came from; none: addresses stay relative) as the last base.
// THROWS FeedError (with a message for the user) when the
// input is too large, is not well-formed XML, is no feed, declares an
// external entity, uses an entity it does not declare, or expands entities
// beyond the limit.
Feed ParseFeed(const QByteArray& bytes, const FeedLimits& limits = {}, const QString& documentUrl = {});

// A W3C date-time ("2003-12-13T18:30:02Z", "2003-12-13T18:30:02.25+01:00",
// "2003-12-13", "2003-12"); false when unreadable.
bool ParseW3cDate(const QString& text, qint64& unixSeconds);

// An RFC 822 date as feeds write them, else a W3C date-time.
bool ParseFeedDate(const QString& text, qint64& unixSeconds);
