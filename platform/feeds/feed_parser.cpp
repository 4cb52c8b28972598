// The feed parser (see feed_parser.h). The XML is read into a small tree of
// elements and texts first; the dialects are then read off that tree.

#include "platform/feeds/feed_parser.h"

#include <QDateTime>
#include <QUrl>
#include <QRegularExpression>
#include <QXmlStreamEntityResolver>
#include <QXmlStreamReader>

#include <algorithm>
#include <cstring>
#include <vector>

#include "base/codepage/charsetmap.h"
#include "base/codepage/codepage.h"
#include "platform/mime/mime_decode.h"
#include "platform/mime/mime_message.h"

namespace {

// Turns a feed's raw bytes into a Feed. ParseFeed checks the size, DecodeInput makes text of the
// bytes, ReadTree builds a Tree from it and Dialects reads the channel and items off that tree.
// The tree is a flat vector whose nodes refer to each other by index, with the root element at 0;
// a missing element is -1, which the text, address and attribute lookups accept. Broken documents
// end in a FeedError, while an absent field or unreadable date leaves that part of the item unset.
struct HtmlEntity {
  const char* name;
  char32_t codePoint;
};
// Must be sorted by name in strcmp order, because the resolver searches it with lower_bound.
constexpr HtmlEntity kHtmlEntities[] = {
#include "platform/feeds/html_entities.inc"
};

const QString kAtom10 = QStringLiteral("http://www.w3.org/2005/Atom");
const QString kAtom03 = QStringLiteral("http://purl.org/atom/ns#");
const QString kContent = QStringLiteral("http://purl.org/rss/1.0/modules/content/");
const QString kDublinCore = QStringLiteral("http://purl.org/dc/elements/1.1/");
const QString kItunes = QStringLiteral("http://www.itunes.com/dtds/podcast-1.0.dtd");
const QString kRdf = QStringLiteral("http://www.w3.org/1999/02/22-rdf-syntax-ns#");
const QString kRss10 = QStringLiteral("http://purl.org/rss/1.0/");
const QString kRss09 = QStringLiteral("http://my.netscape.com/rdf/simple/0.9/");

// Also bounds the recursion of Tree::appendMarkup, which goes one call deeper for each nested
// element.
constexpr int kMaxDepth = 256;

class HtmlEntityResolver : public QXmlStreamEntityResolver {
 public:
  // The reader asks here for names the document does not declare. A name missing from the table is
  // kept in unknown, so that ReadTree can name it in its error.
  QString resolveUndeclaredEntity(const QString& name) override {
    const QByteArray key = name.toLatin1();
    const auto* end = std::end(kHtmlEntities);
    const auto* found = std::lower_bound(std::begin(kHtmlEntities), end, key,
                                         [](const HtmlEntity& e, const QByteArray& k) { return std::strcmp(e.name, k.constData()) < 0; });
    // lower_bound gives the first entry not less than the key, which for an unlisted name is
    // merely its neighbour, so equality is checked as well.
    if (found != end && key == found->name) {
      const char32_t ch = found->codePoint;
      return QString::fromUcs4(&ch, 1);
    }
    unknown = name;
    return {};
  }
  QString unknown;
};

// Reference resolved against base (RFC 3986); as it stands without a base or
// when either does not parse.
QString Resolved(const QString& base, const QString& reference) {
  if (base.isEmpty() || reference.isEmpty()) return reference;
  const QUrl baseUrl(base);
  const QUrl referenceUrl(reference);
  if (!baseUrl.isValid() || !referenceUrl.isValid()) return reference;
  // An absolute reference is returned exactly as written, without being encoded anew.
  if (!referenceUrl.isRelative()) return reference;
  // With a base path of /a/b the reference c gives /a/c.
  return baseUrl.resolved(referenceUrl).toString(QUrl::FullyEncoded);
}

// A text node uses only isText and text; the other fields belong to elements. Children are indices
// into Tree::nodes, in document order, because pointers would break when the vector grows.
struct Node {
  bool isText = false;
  QString ns, name, qualifiedName, text;
  QString base;  // elements: the xml:base in force (RFC 3986 resolved), else the document's address
  QXmlStreamAttributes attributes;
  std::vector<int> children;
};

class Tree {
 public:
  std::vector<Node> nodes;

  const Node& at(int index) const { return nodes[static_cast<size_t>(index)]; }

  // The first child element with the local name in one of the namespaces.
  int child(int parent, const QString& name, std::initializer_list<const QString*> namespaces) const {
    // Document order decides which child is found; the order of the namespaces in the list gives
    // no preference.
    for (int index : at(parent).children) {
      const Node& node = at(index);
      if (node.isText || node.name != name) continue;
      for (const QString* ns : namespaces)
        if (node.ns == *ns) return index;
    }
    return -1;
  }

  std::vector<int> children(int parent, const QString& name, std::initializer_list<const QString*> namespaces) const {
    std::vector<int> result;
    for (int index : at(parent).children) {
      const Node& node = at(index);
      if (node.isText || node.name != name) continue;
      // The loop does not stop at a match, so a namespace listed twice would return the element
      // twice.
      for (const QString* ns : namespaces)
        if (node.ns == *ns) result.push_back(index);
    }
    return result;
  }

  // The element's text: its characters, or its inner markup when it holds
  // elements.
  QString text(int index) const {
    // Accepting -1 lets callers pass the result of child() straight in; a missing element reads as
    // empty text.
    if (index < 0) return {};
    const Node& node = at(index);
    // Decided before anything is written, because it governs the escaping of the text. Text alone
    // comes out as its plain characters, but beside a child element an ampersand must be escaped
    // for the result to be valid markup.
    const bool markup = std::any_of(node.children.begin(), node.children.end(), [&](int child) { return !at(child).isText; });
    QString out;
    for (int child : node.children) {
      if (!at(child).isText) appendMarkup(child, out);
      else out += markup ? Escape(at(child).text, false) : at(child).text;
    }
    return out;
  }

  // An address the element holds (its text, or an attribute's value)
  // resolved against the element's base.
  QString address(int index, const QString& value) const {
    return index < 0 ? value : Resolved(at(index).base, value);
  }

  QString attribute(int index, const char* name) const {
    return index < 0 ? QString() : at(index).attributes.value(QLatin1String(name)).toString();
  }

 private:
  // Quotes matter only in attribute values, which appendMarkup puts between double quotes.
  static QString Escape(const QString& text, bool attribute) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
      if (c == u'&') out += QLatin1String("&amp;");
      else if (c == u'<') out += QLatin1String("&lt;");
      else if (c == u'>') out += QLatin1String("&gt;");
      else if (attribute && c == u'"') out += QLatin1String("&quot;");
      else out += c;
    }
    return out;
  }

  // Writes the element and all below it back as markup, with names prefixed as in the source. An
  // empty element gets a start and an end tag.
  void appendMarkup(int index, QString& out) const {
    const Node& node = at(index);
    out += u'<' + node.qualifiedName;
    for (const QXmlStreamAttribute& attribute : node.attributes)
      out += u' ' + attribute.qualifiedName().toString() + QLatin1String("=\"") + Escape(attribute.value().toString(), true) + u'"';
    out += u'>';
    for (int child : node.children) {
      if (at(child).isText) out += Escape(at(child).text, false);
      else appendMarkup(child, out);
    }
    out += QLatin1String("</") + node.qualifiedName + u'>';
  }
};

// A byte order mark decides first, then the encoding named in the XML declaration; without either
// the bytes are read as UTF-8.
QString DecodeInput(const QByteArray& bytes) {
  auto fromUtf16 = [&](bool littleEndian) {
    QString text;
    text.reserve((bytes.size() - 2) / 2);
    // Starts behind the two-byte mark and drops an odd last byte: 7 bytes give 2 code units, from
    // bytes 2-3 and 4-5.
    for (qsizetype i = 2; i + 1 < bytes.size(); i += 2) {
      // Little endian has the low byte first, so 41 00 becomes 0x0041; big endian reads the same
      // unit from 00 41.
      const auto low = static_cast<unsigned char>(bytes[littleEndian ? i : i + 1]);
      const auto high = static_cast<unsigned char>(bytes[littleEndian ? i + 1 : i]);
      text.append(QChar(static_cast<char16_t>(high << 8 | low)));
    }
    return text;
  };
  auto fromWide = [](const std::u16string& wide) {
    return QString(reinterpret_cast<const QChar*>(wide.data()), static_cast<qsizetype>(wide.size()));
  };
  if (bytes.startsWith("\xEF\xBB\xBF"))
    return fromWide(utf8ToUtf16(std::string_view(bytes.constData() + 3, static_cast<size_t>(bytes.size() - 3))));
  if (bytes.startsWith("\xFF\xFE")) return fromUtf16(true);
  if (bytes.startsWith("\xFE\xFF")) return fromUtf16(false);
  const std::string_view all(bytes.constData(), static_cast<size_t>(bytes.size()));
  if (bytes.startsWith("<?xml")) {
    const qsizetype end = bytes.indexOf("?>");
    // A declaration that does not close within the first 1024 bytes is not searched for an
    // encoding, and the input is read as UTF-8.
    if (end > 0 && end < 1024) {
      static const QRegularExpression encodingPattern(QStringLiteral("encoding\\s*=\\s*[\"']([^\"']+)[\"']"));
      const QRegularExpressionMatch match = encodingPattern.match(QString::fromLatin1(bytes.left(end)));
      if (match.hasMatch()) {
        const QByteArray name = match.captured(1).trimmed().toLatin1();
        const int32_t codePage = CharsetToCodePage(std::string_view(name.constData(), static_cast<size_t>(name.size())));
        if (codePage != kUtf8CodePage) return fromWide(CodePageStringToWide(all, codePage));
      }
    }
  }
  return fromWide(utf8ToUtf16(all));
}

// The declaration says how the bytes were encoded; they are text now.
void DropDeclaration(QString& text) {
  if (!text.startsWith(QLatin1String("<?xml"))) return;
  const qsizetype end = text.indexOf(QLatin1String("?>"));
  // The line break behind the declaration stays, so after a one-line declaration the line numbers
  // in error messages still match the feed.
  if (end > 0) text.remove(0, end + 2);
}

// The stack holds the indices of the open elements, innermost last. The first element read becomes
// node 0, the root that Dialects starts from; text outside the root is dropped.
Tree ReadTree(const QString& text, const FeedLimits& limits, const QString& documentUrl) {
  QXmlStreamReader reader(text);
  HtmlEntityResolver resolver;
  reader.setEntityResolver(&resolver);
  // Bounds how far declared entities may grow when they are built from one another.
  reader.setEntityExpansionLimit(limits.maxEntityExpansion);
  Tree tree;
  std::vector<int> stack;
  while (!reader.atEnd()) {
    switch (reader.readNext()) {
      case QXmlStreamReader::DTD:
        // The DTD comes before the root element, so a feed with an external entity is refused
        // before any content is read. A system or public identifier marks an entity as external.
        for (const QXmlStreamEntityDeclaration& entity : reader.entityDeclarations())
          if (!entity.systemId().isEmpty() || !entity.publicId().isEmpty())
            throw FeedError("The feed declares the external entity \"" + entity.name().toString().toStdString() +
                            "\"; external entities are never read");
        break;
      case QXmlStreamReader::StartElement: {
        // The check runs before the push, so 256 open elements are accepted and the 257th is
        // refused.
        if (stack.size() >= kMaxDepth) throw FeedError("The feed's elements are nested too deeply");
        Node node;
        node.ns = reader.namespaceUri().toString();
        node.name = reader.name().toString();
        node.qualifiedName = reader.qualifiedName().toString();
        node.attributes = reader.attributes();
        const QString parentBase = stack.empty() ? documentUrl : tree.nodes[static_cast<size_t>(stack.back())].base;
        const QStringView declared = node.attributes.value(QStringLiteral("http://www.w3.org/XML/1998/namespace"),
                                                           QStringLiteral("base"));
        // Without an xml:base of its own the element inherits its parent's base. A relative one is
        // resolved against it, so nested bases add up: b/ inside /a/ gives /a/b/.
        node.base = declared.isNull() ? parentBase : Resolved(parentBase, declared.trimmed().toString());
        tree.nodes.push_back(std::move(node));
        const int index = static_cast<int>(tree.nodes.size() - 1);
        if (!stack.empty()) tree.nodes[static_cast<size_t>(stack.back())].children.push_back(index);
        stack.push_back(index);
        break;
      }
      case QXmlStreamReader::EndElement:
        stack.pop_back();
        break;
      case QXmlStreamReader::Characters:
        if (!stack.empty()) {
          Node& parent = tree.nodes[static_cast<size_t>(stack.back())];
          // The reader may deliver one run of text in several pieces, for example around a CDATA
          // section. They are joined here, so two text nodes do not follow each other directly.
          if (!parent.children.empty() && tree.nodes[static_cast<size_t>(parent.children.back())].isText) {
            tree.nodes[static_cast<size_t>(parent.children.back())].text += reader.text();
          } else {
            Node node;
            node.isText = true;
            node.text = reader.text().toString();
            tree.nodes.push_back(std::move(node));
            // The parent is looked up again because push_back may have moved the nodes and left
            // the reference above dangling.
            tree.nodes[static_cast<size_t>(stack.back())].children.push_back(static_cast<int>(tree.nodes.size() - 1));
          }
        }
        break;
      case QXmlStreamReader::EntityReference:
        throw FeedError("The feed uses the entity \"" + reader.name().toString().toStdString() +
                        "\", which it does not declare");
      default:
        break;
    }
  }
  // An error also ends the loop above, so it is examined here. The unknown entity comes first,
  // because it names the cause more exactly than the reader's own message.
  if (reader.hasError()) {
    std::string message;
    if (!resolver.unknown.isEmpty())
      message = "The feed uses the entity \"" + resolver.unknown.toStdString() + "\", which it does not declare";
    else if (reader.error() == QXmlStreamReader::PrematureEndOfDocumentError)
      message = "The feed ends before its document is complete";
    else
      message = "The feed is not well-formed XML: " + reader.errorString().toStdString();
    throw FeedError(message + " (line " + std::to_string(reader.lineNumber()) + ")");
  }
  // Dialects reads node 0 without checking, so the tree must hold at least one node.
  if (tree.nodes.empty()) throw FeedError("The feed is empty");
  return tree;
}

// The first text that parses wins, so callers go from the preferred source to the fallbacks. An
// unreadable date leaves hasDate false and the next source still gets its turn.
void SetDate(FeedItem& item, const QString& text) {
  if (item.hasDate || text.trimmed().isEmpty()) return;
  qint64 seconds = 0;
  if (!ParseFeedDate(text, seconds)) return;
  item.hasDate = true;
  item.dateUtc = seconds;
  item.date = DateTimeFromLocalUnixTime(seconds);
}

// Blank names are dropped; repeated ones are kept.
void AddCategory(FeedItem& item, const QString& name) {
  const QString trimmed = name.trimmed();
  if (!trimmed.isEmpty()) item.categories.append(trimmed);
}

// Does nothing once a name or an address is set, so here too the order of the calls is the order
// of preference.
void SetAuthorText(FeedItem& item, const QString& text) {
  if (!item.authorName.isEmpty() || !item.authorEmail.isEmpty()) return;
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return;
  if (!trimmed.contains(u'@')) {
    item.authorName = trimmed;
    return;
  }
  const MimeAddressList list = ParseAddressList(trimmed.toUtf8());
  // Text with an @ that yields no address is still kept, as the name.
  if (list.items.isEmpty()) {
    item.authorName = trimmed;
    return;
  }
  // Of several addresses only the first is used.
  item.authorName = list.items.front().name;
  item.authorEmail = list.items.front().address;
}

// Keeps a reference to the tree, which must outlive it. read() picks the dialect from the root
// element and leaves the items to readRssItem or readAtomEntry.
class Dialects {
 public:
  explicit Dialects(const Tree& tree) : t_(tree) {}

  Feed read() {
    Feed feed;
    const Node& root = t_.at(0);
    if (root.name == QLatin1String("rss")) {
      const int channel = t_.child(0, QStringLiteral("channel"), {&kNone});
      if (channel < 0) throw FeedError("The RSS feed has no channel");
      readChannel(channel, feed);
      for (int item : t_.children(channel, QStringLiteral("item"), {&kNone})) feed.items.append(readRssItem(item));
    } else if (root.name == QLatin1String("RDF") && root.ns == kRdf) {
      // In RDF the items stand beside the channel, not inside it, so they can be read even when
      // the channel is missing.
      const int channel = t_.child(0, QStringLiteral("channel"), {&kRss10, &kRss09, &kNone});
      if (channel >= 0) readChannel(channel, feed);
      for (int item : t_.children(0, QStringLiteral("item"), {&kRss10, &kRss09, &kNone})) feed.items.append(readRssItem(item));
    } else if (root.name == QLatin1String("feed") && (root.ns == kAtom10 || root.ns == kAtom03)) {
      // Set before any Atom lookup, since the Atom methods search in this namespace and
      // readAtomEntry tells 0.3 from 1.0 by it. It points into the root node, which stays put
      // because the tree is const here.
      atom_ = &root.ns;
      feed.title = atomText(t_.child(0, QStringLiteral("title"), {atom_})).trimmed();
      // No item is passed, so enclosure links of the feed itself are ignored.
      feed.link = atomLinks(0, nullptr);
      for (int entry : t_.children(0, QStringLiteral("entry"), {atom_})) feed.items.append(readAtomEntry(entry));
    } else {
      throw FeedError("The document is no RSS, RDF or Atom feed");
    }
    return feed;
  }

 private:
  void readChannel(int channel, Feed& feed) const {
    feed.title = t_.text(t_.child(channel, QStringLiteral("title"), {&kNone, &kRss10, &kRss09})).trimmed();
    const int link = t_.child(channel, QStringLiteral("link"), {&kNone, &kRss10, &kRss09});
    feed.link = t_.address(link, t_.text(link).trimmed());
  }

  QString rss(int item, const char* name) const {
    return t_.text(t_.child(item, QString::fromLatin1(name), {&kNone, &kRss10, &kRss09}));
  }

  FeedItem readRssItem(int index) const {
    FeedItem item;
    item.title = rss(index, "title").trimmed();
    if (item.title.isEmpty()) item.title = t_.text(t_.child(index, QStringLiteral("title"), {&kDublinCore})).trimmed();
    const int link = t_.child(index, QStringLiteral("link"), {&kNone, &kRss10, &kRss09});
    item.link = t_.address(link, t_.text(link).trimmed());
    const int guid = t_.child(index, QStringLiteral("guid"), {&kNone});
    item.guid = t_.text(guid).trimmed();
    // RDF items carry their identifier as an attribute of the item element.
    if (item.guid.isEmpty()) item.guid = t_.at(index).attributes.value(kRdf, QStringLiteral("about")).toString().trimmed();
    // A guid without isPermaLink counts as a permanent link; only the value false, in upper or
    // lower case, rules it out. An identifier from the RDF attribute alone does not become the
    // link, since a guid element is required.
    if (item.link.isEmpty() && guid >= 0 && t_.attribute(guid, "isPermaLink").trimmed().toLower() != QLatin1String("false"))
      item.link = item.guid;  // a permanent-link GUID is the item's address
    item.description = rss(index, "description");
    if (item.description.isEmpty())
      item.description = t_.text(t_.child(index, QStringLiteral("summary"), {&kItunes}));
    item.content = t_.text(t_.child(index, QStringLiteral("encoded"), {&kContent}));
    const int comments = t_.child(index, QStringLiteral("comments"), {&kNone, &kRss10, &kRss09});
    item.comments = t_.address(comments, t_.text(comments).trimmed());
    // The item's own date is preferred; the Dublin Core date is used only when that one is missing
    // or unreadable.
    SetDate(item, rss(index, "pubDate"));
    SetDate(item, t_.text(t_.child(index, QStringLiteral("date"), {&kDublinCore})));
    SetAuthorText(item, rss(index, "author"));
    SetAuthorText(item, t_.text(t_.child(index, QStringLiteral("creator"), {&kDublinCore})));
    SetAuthorText(item, t_.text(t_.child(index, QStringLiteral("author"), {&kItunes})));
    for (int category : t_.children(index, QStringLiteral("category"), {&kNone})) AddCategory(item, t_.text(category));
    for (int subject : t_.children(index, QStringLiteral("subject"), {&kDublinCore})) AddCategory(item, t_.text(subject));
    const int enclosure = t_.child(index, QStringLiteral("enclosure"), {&kNone});
    if (enclosure >= 0) {
      item.enclosureUrl = t_.address(enclosure, t_.attribute(enclosure, "url").trimmed());
      // Text that is no number converts to 0 and a negative number is raised to 0, so both "12 MB"
      // and "-5" give 0.
      item.enclosureLength = std::max<qint64>(0, t_.attribute(enclosure, "length").trimmed().toLongLong());
      item.enclosureType = t_.attribute(enclosure, "type").trimmed();
    }
    return item;
  }

  // Atom text constructs: "text", "html", "xhtml" (1.0) and the modes
  // "xml", "escaped", "base64" (0.3).
  QString atomText(int index) const {
    if (index < 0) return {};
    const QString type = t_.attribute(index, "type").trimmed().toLower();
    const QString mode = t_.attribute(index, "mode").trimmed().toLower();
    // The mode is checked before the type, because base64 content must be decoded whatever its
    // type says.
    if (mode == QLatin1String("base64")) return QString::fromUtf8(DecodeBase64(t_.text(index).toLatin1()));
    if (type == QLatin1String("xhtml") || type == QLatin1String("application/xhtml+xml")) {
      // Returns the inside of the first div child. Without one the element's whole content is
      // used, as for the other types.
      for (int child : t_.at(index).children)  // the wrapping div is not content
        if (!t_.at(child).isText && t_.at(child).name == QLatin1String("div")) return t_.text(child);
    }
    return t_.text(index);
  }

  // The alternate link's address; the first enclosure link goes to item.
  QString atomLinks(int parent, FeedItem* item) const {
    QString alternate;
    for (int link : t_.children(parent, QStringLiteral("link"), {atom_})) {
      const QString rel = t_.attribute(link, "rel").trimmed().toLower();
      const QString href = t_.address(link, t_.attribute(link, "href").trimmed());
      // A link without rel counts as alternate. The first one with an address wins, as an empty
      // href leaves the place open for the next.
      if ((rel.isEmpty() || rel == QLatin1String("alternate")) && alternate.isEmpty()) alternate = href;
      if (rel == QLatin1String("enclosure") && item && item->enclosureUrl.isEmpty()) {
        item->enclosureUrl = href;
        item->enclosureLength = std::max<qint64>(0, t_.attribute(link, "length").trimmed().toLongLong());
        item->enclosureType = t_.attribute(link, "type").trimmed();
      }
    }
    return alternate;
  }

  FeedItem readAtomEntry(int index) const {
    FeedItem item;
    // Atom 0.3 and 1.0 use different element names for the dates and the author's address; this
    // flag selects them below.
    const bool old = *atom_ == kAtom03;
    item.title = atomText(t_.child(index, QStringLiteral("title"), {atom_})).trimmed();
    item.link = atomLinks(index, &item);
    item.guid = t_.text(t_.child(index, QStringLiteral("id"), {atom_})).trimmed();
    item.description = atomText(t_.child(index, QStringLiteral("summary"), {atom_}));
    item.content = atomText(t_.child(index, QStringLiteral("content"), {atom_}));
    // The publication date is preferred to the date of the last change.
    SetDate(item, t_.text(t_.child(index, old ? QStringLiteral("issued") : QStringLiteral("published"), {atom_})));
    SetDate(item, t_.text(t_.child(index, old ? QStringLiteral("modified") : QStringLiteral("updated"), {atom_})));
    SetDate(item, t_.text(t_.child(index, QStringLiteral("date"), {&kDublinCore})));
    const int author = t_.child(index, QStringLiteral("author"), {atom_});
    if (author >= 0) {
      // Written directly from the author element, so the SetAuthorText calls below take effect
      // only when both its name and its email are empty.
      item.authorName = t_.text(t_.child(author, QStringLiteral("name"), {atom_})).trimmed();
      item.authorEmail = t_.text(t_.child(author, QStringLiteral("email"), {atom_})).trimmed();
      const int uri = t_.child(author, old ? QStringLiteral("url") : QStringLiteral("uri"), {atom_});
      item.authorUrl = t_.address(uri, t_.text(uri).trimmed());
    }
    SetAuthorText(item, t_.text(t_.child(index, QStringLiteral("creator"), {&kDublinCore})));
    SetAuthorText(item, t_.text(t_.child(index, QStringLiteral("author"), {&kItunes})));
    for (int category : t_.children(index, QStringLiteral("category"), {atom_})) {
      // The label is used only when the term is missing or blank.
      QString name = t_.attribute(category, "term");
      if (name.trimmed().isEmpty()) name = t_.attribute(category, "label");
      AddCategory(item, name);
    }
    for (int subject : t_.children(index, QStringLiteral("subject"), {&kDublinCore})) AddCategory(item, t_.text(subject));
    return item;
  }

  static inline const QString kNone;
  const Tree& t_;
  const QString* atom_ = &kAtom10;
};

}  // namespace

// Parts may be left off from the right: 2005 alone means midnight UTC on 1 January 2005.
// unixSeconds is written only on success.
bool ParseW3cDate(const QString& text, qint64& unixSeconds) {
  static const QRegularExpression pattern(QStringLiteral(
      "^(\\d{4})(?:-(\\d{2})(?:-(\\d{2})(?:[Tt ](\\d{2}):(\\d{2})(?::(\\d{2})(?:[.,]\\d+)?)?\\s*(Z|z|[+-]\\d{2}:?\\d{2})?)?)?)?$"));
  const QRegularExpressionMatch match = pattern.match(text.trimmed());
  if (!match.hasMatch()) return false;
  const int year = match.captured(1).toInt();
  const int month = match.captured(2).isEmpty() ? 1 : match.captured(2).toInt();
  const int day = match.captured(3).isEmpty() ? 1 : match.captured(3).toInt();
  const QDate date(year, month, day);
  const int hour = match.captured(4).toInt(), minute = match.captured(5).toInt(), second = match.captured(6).toInt();
  // QTime accepts seconds up to 59, so a leap second of 60 is taken as 59 instead of failing the
  // whole date.
  const QTime time(hour, minute, second == 60 ? 59 : second);
  // The pattern checks only the number of digits; a month of 13 or a 30 February is caught here.
  if (!date.isValid() || !time.isValid()) return false;
  int offset = 0;
  const QString zone = match.captured(7);
  // Longer than one character means a numeric offset. Z and a missing zone keep the offset 0 and
  // so count as UTC.
  if (zone.size() > 1) {
    const QString digits = QString(zone.mid(1)).remove(u':');
    // The offset in minutes: +05:30 gives 330, and subtracting it turns 12:00 local time into
    // 06:30 UTC.
    offset = (digits.left(2).toInt() * 60 + digits.mid(2, 2).toInt()) * (zone[0] == u'-' ? -1 : 1);
  }
  unixSeconds = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch() - offset * 60;
  return true;
}

bool ParseFeedDate(const QString& text, qint64& unixSeconds) {
  // The mail form is tried first; the W3C form is tried only when that fails.
  return ParseMailDate(text.toUtf8(), unixSeconds) || ParseW3cDate(text, unixSeconds);
}

Feed ParseFeed(const QByteArray& bytes, const FeedLimits& limits, const QString& documentUrl) {
  // Checked on the raw bytes, before decoding makes a second copy of them.
  if (bytes.size() > limits.maxBytes)
    throw FeedError("The feed is larger than " + std::to_string(limits.maxBytes) + " bytes");
  QString text = DecodeInput(bytes);
  DropDeclaration(text);
  // A named local, so that the tree lives as long as the Dialects object that refers to it.
  const Tree tree = ReadTree(text, limits, documentUrl);
  return Dialects(tree).read();
}
