// The tag pass ahead of Qt's HTML reader (html_prepass.h). One forward scan;
// every branch either copies, rewrites or drops what it has just read, so
// the work and the output stay proportional to the input.
#include "platform/richtext/htmlimport/html_prepass.h"

#include <QColor>

#include <unordered_map>

namespace {

// Walks a page's tags in one forward scan and rewrites them, so that Qt's HTML reader meets
// bounded nesting and plain text instead of form controls. Pass copies the text between tags and
// gives each '<' to markup, which reads the tag with readTag and passes it to openTag or closeTag;
// whichever handles it returns the index where the scan resumes. Both share the stack of open
// elements and the counts of left-out tags, so that an end tag goes the way of its start tag.
// startFromPrefix and ruleIndex decode the numbers the pass has written into the page.
constexpr int kMaxListStart = 32767;

struct Attribute {
    QString name;   // lower case
    QString value;  // as written (entities left for the reader)
    bool hasValue = false;
};

// The end field stays 0 while name is empty, so a caller has to test the name before it uses end.
// Attributes are kept in page order, repeated ones included.
struct Tag {
    QString name;  // lower case; empty for something that is no tag
    bool closing = false;
    bool selfClosing = false;
    std::vector<Attribute> attributes;
    qsizetype end = 0;  // just past the tag's '>'

    const Attribute* find(QLatin1String attribute) const
    {
        // The first of several equal names wins: size=3 size=9 reads as 3.
        for (const Attribute& each : attributes)
            if (each.name == attribute)
                return &each;
        return nullptr;
    }
    QString value(QLatin1String attribute) const
    {
        const Attribute* found = find(attribute);
        // An absent attribute and one without a value look alike here; where mere presence counts,
        // as for checked or noshade, callers ask find instead.
        return found ? found->value : QString();
    }
};

bool isNameChar(QChar ch)
{
    // The colon keeps a prefixed name such as o:p in one piece.
    return ch.isLetterOrNumber() || ch == QLatin1Char('-') || ch == QLatin1Char('_') || ch == QLatin1Char(':');
}

bool isBlank(QChar ch)
{
    return ch == QLatin1Char(' ') || ch == QLatin1Char('\t') || ch == QLatin1Char('\n') || ch == QLatin1Char('\r')
        || ch == QLatin1Char('\f');
}

// Reads the tag starting at html[at] == '<'; an empty name when what
// follows is no tag (the '<' is then text).
Tag readTag(const QString& html, qsizetype at)
{
    Tag tag;
    const qsizetype size = html.size();
    qsizetype i = at + 1;
    if (i < size && html[i] == QLatin1Char('/')) {
        tag.closing = true;
        ++i;
    }
    const qsizetype nameStart = i;
    while (i < size && isNameChar(html[i]))
        ++i;
    // A name must begin with a letter, so "a < b" or "<5" comes back with an empty name and end
    // still 0.
    if (i == nameStart || !html[nameStart].isLetter())
        return tag;
    tag.name = html.mid(nameStart, i - nameStart).toLower();
    while (i < size) {
        while (i < size && (isBlank(html[i]) || html[i] == QLatin1Char('/'))) {
            // Slashes between attributes are skipped like blanks; only one directly before '>'
            // marks the tag as self-closing.
            if (html[i] == QLatin1Char('/') && i + 1 < size && html[i + 1] == QLatin1Char('>'))
                tag.selfClosing = true;
            ++i;
        }
        if (i >= size)
            break;
        if (html[i] == QLatin1Char('>')) {
            tag.end = i + 1;
            return tag;
        }
        Attribute attribute;
        const qsizetype attributeStart = i;
        // The name stops short of a final "/>", so "checked/>" yields the attribute checked and
        // still sets selfClosing on the next round.
        while (i < size && !isBlank(html[i]) && html[i] != QLatin1Char('>') && html[i] != QLatin1Char('=')
               && !(html[i] == QLatin1Char('/') && i + 1 < size && html[i + 1] == QLatin1Char('>')))
            ++i;
        attribute.name = html.mid(attributeStart, i - attributeStart).toLower();
        while (i < size && isBlank(html[i]))
            ++i;
        if (i < size && html[i] == QLatin1Char('=')) {
            ++i;
            while (i < size && isBlank(html[i]))
                ++i;
            attribute.hasValue = true;
            if (i < size && (html[i] == QLatin1Char('"') || html[i] == QLatin1Char('\''))) {
                const QChar quote = html[i++];
                const qsizetype valueStart = i;
                // A '>' inside quotes belongs to the value. Without the closing quote the value,
                // and the tag with it, runs to the end of the page.
                while (i < size && html[i] != quote)
                    ++i;
                attribute.value = html.mid(valueStart, i - valueStart);
                if (i < size)
                    ++i;
            } else {
                const qsizetype valueStart = i;
                // A slash does not end an unquoted value: href=a/b/ directly before '>' gives
                // "a/b/" and leaves selfClosing false.
                while (i < size && !isBlank(html[i]) && html[i] != QLatin1Char('>'))
                    ++i;
                attribute.value = html.mid(valueStart, i - valueStart);
            }
        }
        if (!attribute.name.isEmpty())
            tag.attributes.push_back(std::move(attribute));
        else if (i < size && html[i] != QLatin1Char('>'))
            ++i;  // a stray character: step over it
    }
    tag.end = size;  // an unterminated tag runs to the end
    return tag;
}

// Index just past the first case-insensitive "</name" ... ">" from at, or
// the end; *contentEnd (when given) gets where that close tag begins.
qsizetype skipPastClose(const QString& html, qsizetype at, const QString& name, qsizetype* contentEnd = nullptr)
{
    // Without a close tag both results are the page's size, so the caller takes the whole rest.
    // That also ends the scan, which keeps repeated searches for missing close tags from adding
    // up.
    const QString needle = QStringLiteral("</") + name;
    qsizetype close = html.indexOf(needle, at, Qt::CaseInsensitive);
    if (close < 0) {
        if (contentEnd)
            *contentEnd = html.size();
        return html.size();
    }
    if (contentEnd)
        *contentEnd = close;
    const qsizetype gt = html.indexOf(QLatin1Char('>'), close);
    return gt < 0 ? html.size() : gt + 1;
}

// Text of an attribute value or a raw content as safe page text: the
// entities stay for the reader, markup characters do not.
QString asText(const QString& raw)
{
    // The ampersand is copied as it stands, because the input may already hold entities: "a<b
    // &amp; c" becomes "a&lt;b &amp; c", not a doubly escaped text.
    QString out;
    out.reserve(raw.size());
    for (QChar ch : raw) {
        if (ch == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (ch == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += ch;
    }
    return out;
}

bool isVoid(const QString& name)
{
    // Names listed here never go onto the stack of open elements. One left out would take up a
    // nesting level until an element around it is closed.
    static const QStringList kVoid = {"area", "base", "basefont", "br", "col", "embed", "frame", "hr", "img", "input",
                                      "isindex", "keygen", "link", "meta", "param", "source", "track", "wbr"};
    return kVoid.contains(name);
}

// Elements whose end tag may be left out: a new one of the same kind (or a
// row for cells) closes the open one.
bool closesOpen(const QString& opening, const QString& open)
{
    if (opening == QLatin1String("li"))
        return open == QLatin1String("li");
    if (opening == QLatin1String("td") || opening == QLatin1String("th"))
        return open == QLatin1String("td") || open == QLatin1String("th");
    if (opening == QLatin1String("tr"))
        return open == QLatin1String("tr") || open == QLatin1String("td") || open == QLatin1String("th");
    if (opening == QLatin1String("option"))
        return open == QLatin1String("option");
    if (opening == QLatin1String("dt") || opening == QLatin1String("dd"))
        return open == QLatin1String("dt") || open == QLatin1String("dd");
    if (opening == QLatin1String("p"))
        return open == QLatin1String("p");
    return false;
}

// The elements that bound the closing above: a list item never closes one
// outside its own list, a cell never one outside its own table.
bool isScope(const QString& name)
{
    return name == QLatin1String("table") || name == QLatin1String("ul") || name == QLatin1String("ol")
        || name == QLatin1String("div") || name == QLatin1String("body") || name == QLatin1String("blockquote");
}

QString controlText(const Tag& tag)
{
    // A missing or unlisted type falls through to the last line and is shown as a text box, so a
    // button with the value Go gives "[Go]".
    const QString type = tag.value(QLatin1String("type")).trimmed().toLower();
    const QString value = tag.value(QLatin1String("value"));
    if (type == QLatin1String("hidden") || type == QLatin1String("image"))
        return QString();
    if (type == QLatin1String("checkbox") || type == QLatin1String("radio"))
        return QStringLiteral("[%1]").arg(tag.find(QLatin1String("checked")) ? QStringLiteral("X") : QStringLiteral(" "));
    if (type == QLatin1String("password"))
        return QStringLiteral("[") + QString(value.size(), QLatin1Char('*')) + QStringLiteral("]");
    if (value.isEmpty() && type == QLatin1String("submit"))
        return QStringLiteral("[Submit]");
    if (value.isEmpty() && type == QLatin1String("reset"))
        return QStringLiteral("[Reset]");
    return QStringLiteral("[") + asText(value) + QStringLiteral("]");
}

// The chosen entry of a choice list between at and end: the selected
// option's text, else the first option's.
QString chosenOption(const QString& html, qsizetype at, qsizetype end)
{
    // The flags are kept apart from the strings so that an option with empty text still counts as
    // the first or the selected one. If several are selected, the first of them wins.
    QString first, selected;
    bool haveFirst = false, haveSelected = false;
    qsizetype i = at;
    while (i < end) {
        const qsizetype lt = html.indexOf(QLatin1Char('<'), i);
        if (lt < 0 || lt >= end)
            break;
        Tag tag = readTag(html, lt);
        if (tag.name.isEmpty()) {
            // This '<' begins no tag and tag.end is 0, so the scan must step on by itself or it
            // would start over.
            i = lt + 1;
            continue;
        }
        // A tag left open inside the list can run past its end; the limit keeps the option text
        // within the list.
        i = std::min(tag.end, end);
        if (tag.closing || tag.name != QLatin1String("option"))
            continue;
        qsizetype textEnd = html.indexOf(QLatin1Char('<'), i);
        if (textEnd < 0 || textEnd > end)
            textEnd = end;
        const QString text = html.mid(i, textEnd - i).simplified();
        if (!haveFirst) {
            first = text;
            haveFirst = true;
        }
        if (!haveSelected && tag.find(QLatin1String("selected"))) {
            selected = text;
            haveSelected = true;
        }
        i = textEnd;
    }
    return asText(haveSelected ? selected : first);
}

// Holds the state of a single scan. The page is kept by reference and must outlive the object, and
// run moves the result out, so an object serves for one run. Throughout, tableDepth_ equals the
// number of "table" entries in open_.
class Pass {
public:
    explicit Pass(const QString& html) : in_(html) { out_.html.reserve(html.size() + html.size() / 16); }

    PreparedHtml run()
    {
        qsizetype i = 0;
        const qsizetype size = in_.size();
        while (i < size) {
            const qsizetype lt = in_.indexOf(QLatin1Char('<'), i);
            if (lt < 0) {
                out_.html += QStringView(in_).mid(i);
                break;
            }
            out_.html += QStringView(in_).mid(i, lt - i);
            // Every path through markup returns an index beyond lt, and the loop ends only because
            // of that; a new branch has to keep to it.
            i = markup(lt);
        }
        return std::move(out_);
    }

private:
    // Handles the markup at lt; returns where the scan goes on.
    qsizetype markup(qsizetype lt)
    {
        if (in_.mid(lt, 4) == QLatin1String("<!--")) {
            // The search starts behind the four opening characters, so their dashes cannot count
            // as the closing ones. A comment that is never closed swallows the rest of the page.
            const qsizetype close = in_.indexOf(QLatin1String("-->"), lt + 4);
            return close < 0 ? in_.size() : close + 3;
        }
        if (lt + 1 < in_.size() && (in_[lt + 1] == QLatin1Char('!') || in_[lt + 1] == QLatin1Char('?'))) {
            const qsizetype gt = in_.indexOf(QLatin1Char('>'), lt);
            return gt < 0 ? in_.size() : gt + 1;
        }
        Tag tag = readTag(in_, lt);
        // Only the '<' itself is consumed; what follows is scanned again as ordinary text, so "1 <
        // 2" comes out as "1 &lt; 2".
        if (tag.name.isEmpty()) {
            out_.html += QLatin1String("&lt;");
            return lt + 1;
        }
        const QStringView written = QStringView(in_).mid(lt, tag.end - lt);
        if (tag.closing)
            return closeTag(tag, written);
        return openTag(tag, written, lt);
    }

    qsizetype openTag(const Tag& tag, QStringView written, qsizetype lt)
    {
        const QString& name = tag.name;
        if (name == QLatin1String("style") || name == QLatin1String("script") || name == QLatin1String("title")) {
            // Raw contents: copied whole, with their close tag, untouched.
            const qsizetype past = skipPastClose(in_, tag.end, name);
            out_.html += QStringView(in_).mid(lt, past - lt);
            return past;
        }
        if (name == QLatin1String("input")) {
            out_.html += controlText(tag);
            return tag.end;
        }
        if (name == QLatin1String("textarea")) {
            // Tags inside a text area are its text, not markup, so the content is taken in one
            // piece and escaped rather than scanned.
            qsizetype contentEnd = 0;
            const qsizetype past = skipPastClose(in_, tag.end, name, &contentEnd);
            out_.html += QStringLiteral("[") + asText(in_.mid(tag.end, contentEnd - tag.end)) + QStringLiteral("]");
            return past;
        }
        if (name == QLatin1String("select")) {
            qsizetype contentEnd = 0;
            const qsizetype past = skipPastClose(in_, tag.end, name, &contentEnd);
            out_.html += QStringLiteral("[") + chosenOption(in_, tag.end, contentEnd) + QStringLiteral("]");
            return past;
        }
        // Unlike the other controls, a button's content goes on through the normal scan, which
        // keeps markup in its caption. The closing bracket follows at the end tag, and
        // openButtons_ stops a stray end tag from writing one.
        if (name == QLatin1String("button")) {
            out_.html += QLatin1Char('[');
            ++openButtons_;
            return tag.end;
        }
        // The first body tag with a background that is not blank decides; the tag itself is still
        // handled below like any other element.
        if (name == QLatin1String("body") && out_.bodyBackground.isEmpty())
            out_.bodyBackground = tag.value(QLatin1String("background")).trimmed();
        if (name == QLatin1String("hr")) {
            rule(tag);
            return tag.end;
        }
        // No end tag is expected for these, so they are copied without taking a level in open_.
        if (isVoid(name) || tag.selfClosing) {
            out_.html += written;
            return tag.end;
        }
        closeImplied(name);
        // Inner tables are counted along, so that the end tag which ends the suppression is the
        // one matching the table that began it.
        if (isTablePart(name) && suppressedTables_ > 0) {
            if (name == QLatin1String("table"))
                ++suppressedTables_;
            return tag.end;
        }
        // Measured after closeImplied, so that list items without end tags count as neighbours: a
        // thousand of them in one list take one level, not a thousand.
        const bool tooDeep = static_cast<int>(open_.size()) >= kMaxHtmlNesting;
        // A table that is too deep goes here even when general nesting is the cause, since its
        // rows and cells have to lose their tags with it; dropped_ would remember the table alone.
        if (name == QLatin1String("table") && (tooDeep || tableDepth_ >= kMaxHtmlTableNesting)) {
            ++suppressedTables_;
            return tag.end;
        }
        if (tooDeep) {
            // With 256 div elements open, the 257th is counted here; the first end tag for div is
            // then swallowed, and the second closes level 256.
            ++dropped_[name];
            return tag.end;
        }
        open_.push_back(name);
        if (name == QLatin1String("table"))
            ++tableDepth_;
        // listStart edits the end of the output, so it must run right after the tag is appended.
        out_.html += written;
        if (name == QLatin1String("ol"))
            listStart(tag);
        return tag.end;
    }

    qsizetype closeTag(const Tag& tag, QStringView written)
    {
        const QString& name = tag.name;
        if (name == QLatin1String("button")) {
            if (openButtons_ > 0) {
                out_.html += QLatin1Char(']');
                --openButtons_;
            }
            return tag.end;
        }
        if (isTablePart(name) && suppressedTables_ > 0) {
            if (name == QLatin1String("table"))
                --suppressedTables_;
            return tag.end;
        }
        // Left-out elements lie deeper than those on the stack, so their end tags are used up
        // first. Otherwise such an end tag would close an outer element of the same name too
        // early.
        auto droppedOne = dropped_.find(name);
        if (droppedOne != dropped_.end() && droppedOne->second > 0) {
            --droppedOne->second;
            return tag.end;
        }
        // Close up to the nearest open element of this name; a close tag
        // with none open is passed on for the reader to ignore.
        for (size_t k = open_.size(); k-- > 0;)
            if (open_[k] == name) {
                // Elements opened inside the one being closed go with it, so a missing end tag
                // costs a level only until its parent ends.
                while (open_.size() > k)
                    pop();
                break;
            }
        out_.html += written;
        return tag.end;
    }

    void closeImplied(const QString& opening)
    {
        // Walks outwards from the innermost element. With ul, li, b open, a new li closes b and
        // li; with ul, li, ul open, it meets the inner ul first and closes nothing. Only the stack
        // changes: no end tags are written.
        for (size_t k = open_.size(); k-- > 0;) {
            if (closesOpen(opening, open_[k])) {
                while (open_.size() > k)
                    pop();
                return;
            }
            if (isScope(open_[k]))
                return;
        }
    }

    void pop()
    {
        // Entries must leave open_ through here, or tableDepth_ would no longer match it.
        if (open_.back() == QLatin1String("table"))
            --tableDepth_;
        open_.pop_back();
    }

    static bool isTablePart(const QString& name)
    {
        static const QStringList kParts = {"table", "tr", "td", "th", "tbody", "thead", "tfoot", "caption", "colgroup"};
        return kParts.contains(name);
    }

    void listStart(const Tag& tag)
    {
        bool ok = false;
        const int start = tag.value(QLatin1String("start")).trimmed().toInt(&ok);
        if (!ok || !out_.html.endsWith(QLatin1Char('>')))
            return;
        // The reader applies every style attribute in turn, so this one,
        // written last, sets the prefix whatever the page's own says.
        out_.html.chop(1);
        // A self-closing tag never gets here, but an unquoted last value may end in a slash, as in
        // type=a/ before the '>'. Left in place, it would stand between that value and the new
        // attribute.
        if (out_.html.endsWith(QLatin1Char('/')))
            out_.html.chop(1);
        // A start of 5 gives the prefix "#zt5#", -3 gives "#zt0#" and 40000 gives "#zt32767#", all
        // within the range startFromPrefix accepts.
        out_.html += QStringLiteral(" style=\"-qt-list-number-prefix:'#zt%1#'\">").arg(std::clamp(start, 0, kMaxListStart));
    }

    void rule(const Tag& tag)
    {
        HtmlRule rule;
        rule.shaded = tag.find(QLatin1String("noshade")) == nullptr;
        bool ok = false;
        const int size = tag.value(QLatin1String("size")).trimmed().toInt(&ok);
        // Zero, negative or unreadable sizes keep the default thickness; larger ones stop at 100.
        if (ok && size > 0)
            rule.size = std::min(size, 100);
        const QColor color = QColor::fromString(tag.value(QLatin1String("color")).trimmed());
        if (color.isValid())
            rule.color = RGBColor(color.red(), color.green(), color.blue());
        // Stored before its number is taken, so the first rule is written with width 1 and
        // ruleIndex(1) leads back to entry 0. The page's own attributes are not copied.
        out_.rules.push_back(rule);
        out_.html += QStringLiteral("<hr width=\"%1\">").arg(out_.rules.size());
    }

    const QString& in_;
    PreparedHtml out_;
    std::vector<QString> open_;
    std::unordered_map<QString, int> dropped_;
    int tableDepth_ = 0;
    int suppressedTables_ = 0;
    int openButtons_ = 0;
};

}  // namespace

PreparedHtml prepareHtml(const QString& html)
{
    return Pass(html).run();
}

std::optional<int> startFromPrefix(const QString& prefix)
{
    // The shortest valid prefix has five characters, such as "#zt7#"; "#zt#" passes the first two
    // tests but carries no number.
    if (!prefix.startsWith(QLatin1String("#zt")) || !prefix.endsWith(QLatin1Char('#')) || prefix.size() < 5)
        return std::nullopt;
    bool ok = false;
    const int start = prefix.mid(3, prefix.size() - 4).toInt(&ok);
    if (!ok || start < 0 || start > kMaxListStart)
        return std::nullopt;
    return start;
}

std::optional<size_t> ruleIndex(double width, const std::vector<HtmlRule>& rules)
{
    // The negated comparison also turns away NaN, and the range is tested before the conversion to
    // size_t, which is undefined for values that do not fit. With three rules, 3 gives index 2,
    // while 0, 2.5 and 4 give nothing.
    if (!(width >= 1) || width > static_cast<double>(rules.size()) || width != static_cast<double>(static_cast<size_t>(width)))
        return std::nullopt;
    return static_cast<size_t>(width) - 1;
}
