// The scanner walks each text item with a cursor, cutting candidates at word
// delimiters and at scheme marks inside a word, and keeps the candidates the
// two link tests accept. Items are split in place, from the last item to the
// first, so the indices still to visit never move.
#include "app/linkscan/link_scanner.h"

#include "foundation/utils/web_texts.h"

#include <QStringList>

#include <algorithm>
#include <array>
#include <functional>
#include <iterator>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

constexpr QStringView kWordDelimiters = u" \"';<>[]";
constexpr QStringView kMailStartDelimiters = u" \"';<>[],:";
constexpr QStringView kTrailingCharacters = u" \"';<>[],:.";

// Lower case: folded text is compared with them.
constexpr std::string_view kSchemeMarks[] = {"http:",   "https:",  "ftp:",        "file:",     "www.",
                                             "gopher:", "mailto:", "plennick://", "dialer://", "news:",
                                             "telnet:", "wais:",   "ftp.",        "mms:"};
// The first letters of the marks.
constexpr QStringView kSchemeMarkStarts = u"hfwgmpdnt";

// Which of the sets above a character below 128 belongs to: the scanner
// asks for every character of the text.
enum : unsigned char { kWordDelimiter = 1, kMailStartDelimiter = 2, kTrailing = 4, kMarkStart = 8 };
constexpr std::array<unsigned char, 128> kCharacterSets = [] {
    std::array<unsigned char, 128> sets{};
    const auto mark = [&sets](QStringView characters, unsigned char set) {
        for (qsizetype i = 0; i < characters.size(); ++i)
            sets[characters[i].unicode()] |= set;
    };
    mark(kWordDelimiters, kWordDelimiter);
    mark(kMailStartDelimiters, kMailStartDelimiter);
    mark(kTrailingCharacters, kTrailing);
    mark(kSchemeMarkStarts, kMarkStart);
    return sets;
}();

bool inSet(QChar c, unsigned char set)
{
    return c.unicode() < 128 && (kCharacterSets[c.unicode()] & set) != 0;
}

const char* const kDomainCheckedPrefixes[] = {"HTTP://", "HTTPS://", "FTP://", "WWW.", "FTP.", "MAILTO:", "MAILTO://"};

// The known top-level domains, upper case, without the leading ".".
const char* const kTopLevelDomains[] = {
    "AD", "AE", "AF", "AG", "AI", "AL", "AM", "AN", "AO", "AQ", "AR", "AS", "AT", "AU", "AW", "AZ", "BA", "BB",
    "BD", "BE", "BF", "BG", "BH", "BI", "BJ", "BM", "BN", "BO", "BR", "BS", "BT", "BV", "BW", "BY", "BZ", "CA",
    "CC", "CF", "CG", "CH", "CI", "CK", "CL", "CM", "CN", "CO", "CR", "CS", "CU", "CV", "CX", "CY", "CZ", "DE",
    "DJ", "DK", "DM", "DO", "DZ", "EC", "EE", "EG", "EH", "ER", "ES", "ET", "FI", "FJ", "FK", "FM", "FO", "FR",
    "FX", "GA", "GB", "GD", "GE", "GF", "GH", "GI", "GL", "GM", "GN", "GP", "GQ", "GR", "GS", "GT", "GU", "GW",
    "GY", "HK", "HM", "HN", "HR", "HT", "HU", "ID", "IE", "IL", "IN", "IO", "IQ", "IR", "IS", "IT", "JM", "JO",
    "JP", "KE", "KG", "KH", "KI", "KM", "KN", "KP", "KR", "KW", "KY", "KZ", "LA", "LB", "LC", "LI", "LK", "LR",
    "LS", "LT", "LU", "LV", "LY", "MA", "MC", "MD", "MG", "MH", "MK", "ML", "MM", "MN", "MO", "MP", "MQ", "MR",
    "MS", "MT", "MU", "MV", "MW", "MX", "MY", "MZ", "NA", "NC", "NE", "NF", "NG", "NI", "NL", "NO", "NP", "NR",
    "NT", "NU", "NZ", "OM", "PA", "PE", "PF", "PG", "PH", "PK", "PL", "PM", "PN", "PR", "PT", "PW", "PY", "QA",
    "RE", "RO", "RU", "RW", "SA", "SC", "SD", "SE", "SG", "SH", "SI", "SJ", "SK", "SL", "SM", "SN", "SO", "SR",
    "ST", "SU", "SV", "SY", "SZ", "TC", "TD", "TF", "TG", "TH", "TJ", "TK", "TM", "TN", "TO", "TP", "TR", "TT",
    "TV", "TW", "TZ", "UA", "UG", "UK", "UM", "US", "UY", "UZ", "VA", "VC", "VE", "VG", "VI", "VN", "VU", "WF",
    "WS", "YE", "YT", "YU", "ZA", "ZM", "ZR", "ZW", "COM", "EDU", "GOV", "INT", "MIL", "NET", "ORG", "ARPA",
    "NATO", "INFO", "SEX"};

bool knownTopLevelDomain(const QString& lastPart)
{
    if (!lastPart.startsWith(u'.'))
        return false;
    const QStringView name = QStringView(lastPart).mid(1);
    return std::any_of(std::begin(kTopLevelDomains), std::end(kTopLevelDomains),
                       [&](const char* known) { return name == QLatin1String(known); });
}

// The host of an address: after the scheme, before the path, without the
// user, the password and the port.
QString hostOf(const QString& text)
{
    QString rest = text;
    if (const qsizetype scheme = text.indexOf(QLatin1String("://")); scheme >= 0)
        rest = text.mid(scheme + 3);
    else if (text.left(7).toLower() == QLatin1String("mailto:"))
        rest = text.mid(text.indexOf(u':') + 1);
    if (const qsizetype slash = rest.indexOf(u'/'); slash >= 0)
        rest.truncate(slash);
    const qsizetype colon = rest.lastIndexOf(u':');
    const qsizetype at = rest.lastIndexOf(u'@');
    if (colon < 0 && at < 0)
        return rest;
    if (colon > at)
        return rest.mid(at + 1, colon - at - 1);
    return rest.mid(at + 1);
}

bool passesDomainCheck(const QString& text)
{
    const QString upper = text.toUpper();
    const bool checked = std::any_of(std::begin(kDomainCheckedPrefixes), std::end(kDomainCheckedPrefixes),
                                     [&](const char* prefix) { return upper.startsWith(QLatin1String(prefix)); });
    if (!checked)
        return true;
    const QString host = hostOf(text);
    const qsizetype dot = host.lastIndexOf(u'.');
    return knownTopLevelDomain(dot < 0 ? QString() : host.mid(dot).toUpper());
}

// The 1-based position of the first scheme mark in word, 0 when none: one
// pass over word trying every mark at each place, rather than a search of
// word for each mark. Eight-bit text matches the marks in either case.
qsizetype firstSchemeMark(QStringView word, bool eightBit)
{
    const auto folded = [eightBit](QChar c) { return eightBit ? c.toCaseFolded() : c; };
    for (qsizetype at = 0; at < word.size(); ++at) {
        const QChar first = folded(word[at]);
        if (!inSet(first, kMarkStart))
            continue;
        for (const std::string_view mark : kSchemeMarks) {
            if (first != QLatin1Char(mark[0]) || word.size() - at < qsizetype(mark.size()))
                continue;
            size_t k = 1;
            while (k < mark.size() && folded(word[at + qsizetype(k)]) == QLatin1Char(mark[k]))
                ++k;
            if (k == mark.size())
                return at + 1;
        }
    }
    return 0;
}

// Where the next candidate at the start of rest ends: 1 skips one character,
// 0 takes all of rest, any other r takes its first r - 1 characters.
//
// A scheme mark starts a new candidate only inside the current word (up to
// the first delimiter), so the words before an address never join it.
qsizetype candidateEnd(QStringView rest, bool eightBit)
{
    qsizetype delimiter = 0;
    for (qsizetype i = 0; i < rest.size(); ++i)
        if (inSet(rest[i], kWordDelimiter)) {
            delimiter = i + 1;
            break;
        }
    const QStringView word = delimiter ? rest.left(delimiter - 1) : rest;
    const qsizetype mark = firstSchemeMark(word, eightBit);
    if (mark >= 2)
        return mark - 1;
    if (delimiter)
        return delimiter;
    if (mark == 1 || !eightBit)
        return 0;
    // A label in front of a mail address ("Mail:someone@host.com") is split
    // off at the nearest start delimiter before the "@".
    const qsizetype at = rest.indexOf(u'@');
    if (at < 0)
        return 0;
    for (qsizetype i = at; i >= 0; --i)
        if (inSet(rest[i], kMailStartDelimiter))
            return i + 1;
    return 0;
}

struct Piece {
    qsizetype start = 0, length = 0;
    bool link = false;
};

// The pieces of text (plain and link, in order) when it holds a link, else
// none.
std::vector<Piece> findLinks(const QString& text, bool eightBit, bool checkDomains)
{
    std::vector<Piece> pieces;
    qsizetype cursor = 0, plainFrom = 0, dot = -1;
    while (cursor < text.size()) {
        // Both kinds of address hold a "." (a mail address after its "@"),
        // and every candidate lies inside one word: the words before the
        // one holding the next "." give no link and are passed over in one
        // search for it.
        if (dot < cursor && (dot = text.indexOf(u'.', cursor)) < 0)
            break;
        qsizetype wordStart = dot;
        while (wordStart > cursor && !inSet(text[wordStart - 1], kWordDelimiter))
            --wordStart;
        cursor = wordStart;
        const QStringView rest = QStringView(text).mid(cursor);
        const qsizetype end = candidateEnd(rest, eightBit);
        if (end == 1) {
            ++cursor;
            continue;
        }
        qsizetype length = end == 0 ? rest.size() : end - 1;
        qsizetype dropped = 0;
        if (length > 0 && inSet(rest[length - 1], kTrailing)) {
            --length;
            dropped = 1;
        }
        const QStringView candidateView = rest.left(length);
        bool link = false;
        if (candidateView.contains(u'.')) {
            const QString candidate = candidateView.toString();
            link = LooksLikeWebAddress(candidate, checkDomains) || LooksLikeMailAddress(candidate);
        }
        if (link) {
            if (cursor > plainFrom)
                pieces.push_back({plainFrom, cursor - plainFrom, false});
            pieces.push_back({cursor, length, true});
            plainFrom = cursor + length;
        }
        cursor += length + dropped;
    }
    if (!pieces.empty() && plainFrom < text.size())
        pieces.push_back({plainFrom, text.size() - plainFrom, false});
    return pieces;
}

// The pieces found in texts of the document being rescanned, by the text's
// characters: a copy of an item whose text was left as it is shares them
// (the document holds them meanwhile), so its marking need not search it
// again.
class TFoundLinks {
public:
    const std::vector<Piece>& Find(const QString& text, bool eightBit, bool checkDomains)
    {
        Entry& entry = entries_[text.constData()];
        if (!entry.known || entry.size != text.size() || entry.eightBit != eightBit ||
            entry.checkDomains != checkDomains)
            entry = Entry{true, text.size(), eightBit, checkDomains, findLinks(text, eightBit, checkDomains)};
        return entry.pieces;
    }

private:
    struct Entry {
        bool known = false;
        qsizetype size = 0;
        bool eightBit = false, checkDomains = false;
        std::vector<Piece> pieces;
    };
    std::unordered_map<const QChar*, Entry> entries_;
};

bool isUnicodeStyle(const RichDocument& document, int styleNo)
{
    const auto& styles = document.style.textStyles;
    return styleNo >= 0 && styleNo < int(styles.size()) ? styles[size_t(styleNo)].unicode : true;
}

bool isLinkStyle(const RichDocument& document, int styleNo)
{
    const auto& styles = document.style.textStyles;
    return styleNo >= 0 && styleNo < int(styles.size()) && styles[size_t(styleNo)].hyperlink;
}

// The pieces item splits into around its links (the first made of the item
// itself, which is left moved from); none, leaving it, when it has no link
// or the link style is its own.
std::vector<RichItem> splitItem(RichItem& original, bool eightBit, bool checkDomains,
                                const TURLStyleCallback& callback, QObject* editor, TFoundLinks* found)
{
    const std::vector<Piece> pieces =
        found ? found->Find(original.text, eightBit, checkDomains) : findLinks(original.text, eightBit, checkDomains);
    if (pieces.empty())
        return {};
    const int linkStyle = callback(editor, original.styleNo, true);
    if (linkStyle == original.styleNo)
        return {};
    const QString text = original.text;
    const int plainStyle = original.styleNo;
    RichItem continuation = original;
    continuation.newParagraph = false;
    continuation.newLine = false;
    continuation.pageBreak = false;
    continuation.checkpoint.reset();
    std::vector<RichItem> split;
    split.reserve(pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
        RichItem piece = i == 0                     ? std::move(original)
                         : i + 1 == pieces.size() ? std::move(continuation)
                                                  : continuation;
        piece.text = text.mid(pieces[i].start, pieces[i].length);
        piece.styleNo = pieces[i].link ? linkStyle : plainStyle;
        split.push_back(std::move(piece));
    }
    return split;
}

// Runs scan over every cell that holds items; a cell it changed tells the
// table. True when any did.
bool forEachCell(RichTable& table, const std::function<bool(RichItems&)>& scan)
{
    bool changed = false;
    for (int row = 0; row < table.rows(); ++row)
        for (int col = 0; col < table.cols(); ++col) {
            RichCell& cell = table.cell(row, col);
            if (!cell.covered && scan(cell.items)) {
                changed = true;
                table.changed();
            }
        }
    return changed;
}

bool markLevel(const RichDocument& document, RichItems& items, bool checkDomains, const TURLStyleCallback& callback,
               QObject* editor, TFoundLinks* found = nullptr)
{
    bool result = false;
    // The items split, last first: the scan runs from the end (the link
    // styles come in that order), and the level is put together once after
    // it rather than widened at every split.
    std::vector<std::pair<int, std::vector<RichItem>>> splits;
    for (int index = items.count() - 1; index >= 0; --index) {
        RichItem& item = items[index];
        if (item.kind == ItemKind::Table && item.table) {
            result |= forEachCell(*item.table, [&](RichItems& cellItems) {
                return markLevel(document, cellItems, false, callback, editor, found);
            });
        } else if (item.kind == ItemKind::Text) {
            if (!item.tag.isEmpty()) {
                callback(editor, item.styleNo, true);
                result = true;
            } else if (std::vector<RichItem> split = splitItem(item, !isUnicodeStyle(document, item.styleNo),
                                                               checkDomains, callback, editor, found);
                       !split.empty()) {
                splits.emplace_back(index, std::move(split));
                result = true;
            }
        }
    }
    if (splits.empty())
        return result;
    std::vector<RichItem> level;
    size_t added = 0;
    for (const auto& split : splits)
        added += split.second.size() - 1;
    level.reserve(size_t(items.count()) + added);
    auto next = splits.rbegin();
    for (int index = 0; index < items.count(); ++index) {
        if (next != splits.rend() && next->first == index) {
            std::move(next->second.begin(), next->second.end(), std::back_inserter(level));
            ++next;
        } else {
            level.push_back(std::move(items[index]));
        }
    }
    items.assign(std::move(level));
    return result;
}

bool unmarkLevel(const RichDocument& document, RichItems& items, const TURLStyleCallback& callback, QObject* editor)
{
    bool result = false;
    for (int index = items.count() - 1; index >= 0; --index) {
        RichItem& item = items[index];
        if (item.kind == ItemKind::Table && item.table) {
            result |= forEachCell(*item.table, [&](RichItems& cellItems) {
                return unmarkLevel(document, cellItems, callback, editor);
            });
        } else if (item.kind == ItemKind::Text && isLinkStyle(document, item.styleNo)) {
            if (!item.tag.isEmpty()) {
                result = true;
                continue;
            }
            const int plainStyle = callback(editor, item.styleNo, false);
            if (plainStyle != item.styleNo) {
                item.styleNo = plainStyle;
                result = true;
            }
        }
    }
    return result;
}

// Items a[0, an) and b[0, bn) have the same kinds, styles and texts, table
// cells included.
bool sameItems(const RichItem* a, size_t an, const RichItem* b, size_t bn)
{
    if (an != bn)
        return false;
    for (size_t n = 0; n < an; ++n) {
        const RichItem& x = a[n];
        const RichItem& y = b[n];
        if (x.kind != y.kind || x.styleNo != y.styleNo || x.text != y.text)
            return false;
        if (x.kind == ItemKind::Table && x.table && y.table) {
            if (x.table->rows() != y.table->rows() || x.table->cols() != y.table->cols())
                return false;
            for (int row = 0; row < x.table->rows(); ++row)
                for (int col = 0; col < x.table->cols(); ++col) {
                    const std::vector<RichItem>& xs = x.table->cell(row, col).items.items();
                    const std::vector<RichItem>& ys = y.table->cell(row, col).items.items();
                    if (!sameItems(xs.data(), xs.size(), ys.data(), ys.size()))
                        return false;
                }
        }
    }
    return true;
}

// The paragraph and line starts, page breaks and paragraph styles of the
// items of two runs of one length are the same, and neither holds a table.
bool sameBreaks(const RichItem* a, const RichItem* b, size_t count)
{
    for (size_t n = 0; n < count; ++n)
        if (a[n].newParagraph != b[n].newParagraph || a[n].newLine != b[n].newLine ||
            a[n].pageBreak != b[n].pageBreak || a[n].paraNo != b[n].paraNo || a[n].kind == ItemKind::Table)
            return false;
    return true;
}

// True when unmarking, tidying and (unless clearOnly) marking leave the
// paragraph items[begin, end) as it is and call no callback for it: it has
// no table, no link style, no item with a target, no run the tidying would
// join or drop, no break or paragraph style it would mend, and no text the
// marking would split. It errs on the side of false.
bool quietParagraph(const RichDocument& work, const std::vector<RichItem>& items, size_t begin, size_t end,
                    bool clearOnly, bool checkDomains, TFoundLinks& found)
{
    const RichItem& first = items[begin];
    if (!first.newParagraph || first.newLine)
        return false;
    for (size_t i = begin; i < end; ++i) {
        const RichItem& item = items[i];
        if (item.kind == ItemKind::Table)
            return false;
        if (i > begin && (item.paraNo != first.paraNo || item.pageBreak))
            return false;
        if (item.kind != ItemKind::Text)
            continue;
        if (!item.tag.isEmpty() || isLinkStyle(work, item.styleNo))
            return false;
        if (item.text.isEmpty() && end - begin > 1)
            return false;
        if (i > begin && items[i - 1].kind == ItemKind::Text && items[i - 1].styleNo == item.styleNo)
            return false;
        if (!clearOnly && !found.Find(item.text, !isUnicodeStyle(work, item.styleNo), checkDomains).empty())
            return false;
    }
    return true;
}

}  // namespace

bool LooksLikeWebAddress(const QString& Text, bool CheckDomain)
{
    if (!IsURL(Text))
        return false;
    return !CheckDomain || passesDomainCheck(Text);
}

bool MarkLinksInDocument(RichDocument& Document, bool CheckDomains, const TURLStyleCallback& Callback, QObject* Editor)
{
    return markLevel(Document, Document.items, CheckDomains, Callback, Editor);
}

bool UnmarkLinksInDocument(RichDocument& Document, const TURLStyleCallback& Callback, QObject* Editor)
{
    const bool result = unmarkLevel(Document, Document.items, Callback, Editor);
    if (result)
        Document.items.normalize();
    return result;
}

std::vector<TLinkScanEdit> RescanLinks(const RichItems& Items, RichDocument& Work, bool ClearOnly, bool CheckDomains,
                                       const TURLStyleCallback& Callback, QObject* Editor)
{
    // The unmarking, its tidying and the marking each keep to the paragraphs
    // (a join never crosses a paragraph start), so the paragraphs they leave
    // alone need no copy. The rest is copied in stretches of neighbouring
    // paragraphs and put through the passes as the whole document would be:
    // every stretch unmarked from the last to the first, all tidied when
    // anything was unmarked, then all marked from the last to the first.
    const std::vector<RichItem>& items = Items.items();
    TFoundLinks found;
    std::vector<std::pair<size_t, size_t>> stretches;
    for (size_t begin = 0; begin < items.size();) {
        size_t end = begin + 1;
        while (end < items.size() && !items[end].newParagraph)
            ++end;
        if (!quietParagraph(Work, items, begin, end, ClearOnly, CheckDomains, found)) {
            if (!stretches.empty() && stretches.back().second == begin)
                stretches.back().second = end;
            else
                stretches.emplace_back(begin, end);
        }
        begin = end;
    }
    std::vector<RichItems> copies(stretches.size());
    for (size_t n = 0; n < stretches.size(); ++n)
        copies[n].assign(std::vector<RichItem>(items.begin() + std::ptrdiff_t(stretches[n].first),
                                               items.begin() + std::ptrdiff_t(stretches[n].second)));
    bool unmarked = false;
    for (size_t n = copies.size(); n-- > 0;)
        unmarked = unmarkLevel(Work, copies[n], Callback, Editor) || unmarked;
    if (unmarked)
        for (RichItems& copy : copies)
            copy.normalize();
    if (!ClearOnly)
        for (size_t n = copies.size(); n-- > 0;)
            markLevel(Work, copies[n], CheckDomains, Callback, Editor, &found);

    std::vector<bool> same(copies.size());
    bool changed = false;
    for (size_t n = 0; n < copies.size(); ++n) {
        const auto [begin, end] = stretches[n];
        same[n] = sameItems(copies[n].items().data(), size_t(copies[n].count()), items.data() + begin, end - begin);
        changed = changed || !same[n];
    }
    std::vector<TLinkScanEdit> edits;
    if (!changed)
        return edits;
    for (size_t n = 0; n < copies.size(); ++n) {
        const auto [begin, end] = stretches[n];
        if (same[n] && sameBreaks(copies[n].items().data(), items.data() + begin, end - begin))
            continue;
        edits.push_back({int(begin), int(end), copies[n].takeAll()});
    }
    return edits;
}
