// The RTF reader: one pass over the bytes with a stack of group states. Each
// group carries its destination (where its text goes), the character and
// paragraph properties and the Unicode fallback count; closing a group ends
// what it described (a font entry, a picture, a field part, a bookmark name).
//
// Text gathers into runs of one character formatting; a run becomes a text
// item whose style is found or added in the sheet. A paragraph's items wait
// until its end mark, because its properties are those in force at \par.
// Table paragraphs (\intbl, nested ones with \itapN) gather into cells and
// rows, one open table per nesting level; a table item is made when a
// paragraph of a shallower level, or the end of the input, arrives, and goes
// into the cell of the table around it. A row whose cells neither refine nor
// coarsen the previous row's column edges starts a table of its own: that is
// all that parts two tables written back to back.
//
// Pictures come from \pict groups in the text and from the "pib" property of
// a shape (\shp, also inside a SHAPE field); a \nonshppict fallback counts
// only when no \shppict group stands beside it, and a shape whose picture was
// read gives nothing more from its \shprslt.
#include "platform/richtext/rtf/rich_rtf.h"

#include "platform/richtext/document/document_reading.h"

#include "base/codepage/charsetmap.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cmath>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Bounds on what outside input may ask for.
constexpr int kMaxDepth = 200;             // nested groups
// Each table is checked before an entry is added, so the entry that would pass the bound throws.
// Fonts, styles and overrides are maps, and the check looks at the map's size before it knows
// whether the number is already there.
constexpr int kMaxTableEntries = 8192;     // fonts, colours, styles, lists, list overrides
constexpr int kMaxColumns = 256;           // columns of one table
// levelOf() and the \itap word cut a deeper level back to this one, so an excessive \itap lands in
// the deepest table instead of failing the read. The columns of a table, by contrast, fail once
// they pass their bound.
constexpr int kMaxNesting = 32;            // tables inside table cells, levels
constexpr qint64 kMaxTableCells = 1 << 20; // cells of one table
constexpr qsizetype kMaxPictureBytes = 64 * 1024 * 1024;
constexpr int kMaxListLevels = 9;
// appendBounded() cuts longer text at this length without failing. A link target may be four times
// as long, 4096 characters, because it is joined from two words of a field instruction.
constexpr int kMaxNameLength = 1024;       // font, style and bookmark names, field instructions

// Superscript and subscript as a vertical shift, percent of the font height.
constexpr int kSuperscriptShift = 33;

// The failure is thrown and nothing in RtfReader catches it, so it leaves read() at once, with the
// document half filled and groups still open. Code that calls this must not count on any later
// clean-up step of the reader.
[[noreturn]] void fail(const QString& message)
{
    throw RichReadFailure{message};
}

// A twip is 1/1440 inch and a pixel here 1/96 inch, hence 15 twips to a pixel. lround() rounds
// halves away from zero: 7 twips give 0, 8 give 1 and -8 give -1, so thin borders need the lower
// bound of 1 that their callers apply.
int twipsToPixels(int twips)
{
    return static_cast<int>(std::lround(twips / 15.0));
}

// Windows code pages of the RTF character-set numbers (\fcharset).
int codePageOfCharset(int charset, int documentCodePage)
{
    // Charsets 0 and 1 and any number not listed take the document's code page as it stands when
    // the font entry ends. \ansicpg therefore has to come before the font table to have an effect
    // on these fonts.
    switch (charset) {
    case 0: case 1: return documentCodePage;
    case 2: return 1252;  // symbol fonts: see symbolCharacter()
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 130: return 1361;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    case 254: return 437;
    case 255: return 850;
    default: return documentCodePage;
    }
}

// A new group copies its parent's destination and a destination word then changes it for that
// group alone. That is why popGroup() compares the closed group's value with the parent's: when
// both are equal, only an inner formatting group ended, and the entry, picture or field goes on.
enum class Dest {
    Text,           // document text
    Skip,           // everything dropped, nested groups included
    Container,      // an object or shape: text dropped, \result / \shprslt read
    FontTable,
    ColorTable,
    StyleSheet,
    StyleEntry,
    ListTable,
    List,
    ListLevel,
    LevelText,
    ListOverrideTable,
    ListOverride,
    OldList,        // \pn
    OldListBefore,  // \pntxtb
    OldListAfter,   // \pntxta
    Picture,
    ShapeInstruction,    // \shpinst: only its properties count
    ShapeProperty,       // \sp
    ShapePropertyName,   // \sn
    ShapePropertyValue,  // \sv
    NestedRowProps,      // \nesttableprops: a nested row's definition
    Field,
    FieldInstruction,
    Bookmark,
};

// The defaulted comparison serves twice: as equality, it decides where a run ends, and as an
// order, it makes this type the key of textStyles_. A field added here takes part in both by
// itself. Fields that don't change the look, such as charStyle, still split runs.
struct CharProps {
    int font = -1;
    int halfPoints = 24;
    int color = 0;  // colour table index; 0 the default colour
    int back = 0;
    bool bold = false, italic = false, underline = false, strike = false, caps = false;
    int script = 0;  // 1 superscript, -1 subscript
    int offset = 0;  // \up (positive) or \dn (negative), half-points
    int link = 0;    // index into the link targets; 0 no link
    int charStyle = -1;  // the \cs style, for the text style's name
    auto operator<=>(const CharProps&) const = default;
};

enum class BorderKind { None, Single, Double, Thick };

struct ParaProps {
    ParaAlignment alignment = ParaAlignment::Left;
    int firstIndent = 0, leftIndent = 0, rightIndent = 0;  // twips
    int spaceBefore = 0, spaceAfter = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    int shading = 0;  // colour index
    BorderKind border = BorderKind::None;
    // The sides are only used to recognise a horizontal line, an empty paragraph whose value is
    // exactly 2. The value is a bit set, so \brdrt and \brdrb together give 3, and \box gives 15.
    int borderSides = 0;  // 1 top, 2 bottom, 4 left, 8 right
    int borderColor = 0;
    int borderWidth = 0;  // twips
    bool rightToLeft = false;
    bool inTable = false;
    // Both -1 and 0 leave the decision to inTable, because levelOf() follows this value only when
    // it is above zero.
    int nesting = -1;  // \itap; -1 when not given
    bool pageBreakBefore = false;
    int listOverride = 0, listLevel = 0;
    int oldList = -1, oldListLevel = 0;  // list style of a \pn paragraph
    int style = -1;
};

// The whole state is copied when a group opens and thrown away when it closes, which is how
// formatting set inside braces ends with them. Anything that has to outlive its group must be a
// member of the reader, or be written to the parent's state after the pop, as popGroup() does for
// \pn.
struct GroupState {
    int id = 0;  // groups are numbered as they open
    Dest dest = Dest::Text;
    // Groups nested inside inherit this flag and the next one, so each of them stamps its closing
    // too. The flagged group itself closes last, and its stamp is the one that stands.
    bool shapePicture = false;  // a \shppict group
    bool fallbackPicture = false;  // a \nonshppict group that is read
    CharProps chars;
    ParaProps para;
    int unicodeSkip = 1;
};

struct FontEntry {
    QString name;
    int codePage = 0;
    bool symbol = false;
};

struct StyleEntry {
    QString name;
    bool character = false;
    CharProps chars;
    ParaProps para;
};

// The id is what \listoverride entries refer to. Once the \list group has closed there is at least
// one level, since popGroup() adds a default one to a list that has none.
struct ListDefinition {
    int id = 0;
    std::vector<ListLevel> levels;
};

struct CellDefinition {
    // Measured from the same origin as the row's left, not from the cell's own left edge; that
    // edge is the previous cell's right, or the row's left for the first cell.
    int right = 0;  // twips
    int color = 0;
    bool mergeFirst = false, merged = false, verticalFirst = false, verticalMerged = false;
    CellVerticalAlign verticalAlign = CellVerticalAlign::Default;
    int widthUnit = 0, width = 0;  // \clftsWidth, \clwWidth
    bool anyBorder = false;
    // The order has to match CellLeft to CellBottom in BorderTarget, because setBorderKind() finds
    // the index by subtracting CellLeft from the target.
    bool sides[4] = {false, false, false, false};  // left, top, right, bottom
    int borderColor = 0;
    int borderWidth = 0;
};

// Cell words describe the pending cell, and \cellx gives it its right edge, moves it to the list
// and starts a new one. Words after the last \cellx therefore stay in pending and never become a
// cell.
struct RowDefinition {
    int left = 0;
    int widthUnit = 0, width = 0;
    std::vector<CellDefinition> cells;
    CellDefinition pending;
};

// The definition is a copy taken when the row ends, because later rows may redefine it. The number
// of cells read may differ from the number defined, so indexing the definition by cell needs a
// bounds check.
struct TableRow {
    RowDefinition definition;
    std::vector<RichItems> cells;
};

// The table being read at one nesting level.
struct OpenTable {
    // Content moves upwards through these members: paragraphs gather in cell, the end of a cell
    // moves it to rowCells, and the end of a row turns rowCells into an entry of rows. At most one
    // cell and one row are unfinished at a time.
    RichItems cell;
    std::vector<RichItems> rowCells;
    std::vector<TableRow> rows;
    qint64 cells = 0;
    bool pageBreak = false;
};

// The nesting level of a paragraph: 0 the document, 1 a table cell, 2 a
// cell of a table inside a cell, ...
int levelOf(const ParaProps& p)
{
    // An explicit nesting level outranks \intbl: \itap2 gives 2 even without \intbl, while
    // \itap0\intbl gives 1.
    if (p.nesting > 0)
        return std::min(p.nesting, kMaxNesting);
    return p.inTable ? 1 : 0;
}

struct PictureState {
    QString format;
    int picw = 0, pich = 0, goalw = 0, goalh = 0, scalex = 100, scaley = 100;
    bool scaled = false;
    QByteArray data;
    // The first hex digit of a byte while its partner is awaited, -1 when none is. It lives
    // outside the scan because line breaks may fall between the two digits.
    int nibble = -1;
};

struct FieldState {
    QString instruction;
    int link = 0;
    bool skipResult = false;
    // evaluateField() is called when the instruction closes, when the result opens and when the
    // field closes. This flag lets only the first call work, so a picture is requested once and a
    // link target is added once.
    bool evaluated = false;
};

struct OldListState {
    ListKind kind = ListKind::Decimal;
    bool bullet = false;
    int level = 0;
    int start = 1;
    int font = -1;
    QString before, after;
};

// The border words name a side first and the line's kind, width and colour afterwards, so the
// reader remembers which side is meant. Row is there to catch the words that follow a row border,
// which would otherwise change the cell or paragraph named before it. The four cell values must
// stay adjacent and in this order, as they are used as a range and an index.
enum class BorderTarget { None, Paragraph, CellLeft, CellTop, CellRight, CellBottom, Row };

// The words this reader knows; any other is skipped (and after "\*" its
// whole group).
enum class Word {
    rtf, ansi, mac, pc, pca, ansicpg, deff, fonttbl, colortbl, stylesheet, f, fcharset, cpg,
    red, green, blue, s, cs, ds, ts, plain, pard, b, i, ul, ulnone, ulvariant, strike, striked,
    caps, scaps, super, sub, nosupersub, up, dn, fs, cf, cb, highlight, chcbpat, uc, u,
    par, line, page, pagebb, tab, ql, qr, qc, qj, qd, fi, li, ri, lin, rin, sb, sa, sl, slmult,
    cbpat, brdrt, brdrb, brdrl, brdrr, box, brdrs, brdrdb, brdrth, brdrnone, brdrw, brdrcf,
    brdrother, rtlpar, ltrpar, intbl, itap, cell, row, nestcell, nestrow, nesttableprops, trowd, cellx, trleft,
    trwWidth, trftsWidth, clwWidth, clftsWidth, clcbpat, clmgf, clmrg, clvmgf, clvmrg,
    clvertalt, clvertalc, clvertalb, clbrdrt, clbrdrl, clbrdrb, clbrdrr, trbrdrt, trbrdrl,
    trbrdrb, trbrdrr, trbrdrh, trbrdrv, listtable, list, listid, listlevel, levelnfc, levelnfcn,
    levelstartat, leveltext, listoverridetable, listoverride, ls, ilvl, pn, pnlvl, pnlvlblt,
    pnlvlbody, pnlvlcont, pndec, pnucrm, pnlcrm, pnucltr, pnlcltr, pnstart, pnf, pntxta, pntxtb,
    pict, pngblip, jpegblip, dibitmap, wbitmap, wmetafile, emfblip, macpict, picw, pich, picwgoal,
    pichgoal, picscalex, picscaley, bin, field, fldinst, fldrslt, bkmkstart, object, result, shp,
    shprslt, shppict, nonshppict, shpinst, shpleft, shpright, shptop, shpbottom, sp, sn, sv, upr, ud,
    zttablegap, skip, emdash, endash, bullet, lquote, rquote, ldblquote,
    rdblquote, emspace, enspace, qmspace, zwj, zwnj, ltrmark, rtlmark,
};

// Several spellings share one value where the reader treats them alike, such as the underline
// variants. Words mapped to skip drop the rest of their group even without a "\*" before them; an
// unknown word without "\*" is itself ignored and the text after it is read. The keys are
// literals, so the views stay valid.
const std::unordered_map<std::string_view, Word>& words()
{
    static const std::unordered_map<std::string_view, Word> table = {
        {"rtf", Word::rtf}, {"ansi", Word::ansi}, {"mac", Word::mac}, {"pc", Word::pc}, {"pca", Word::pca},
        {"ansicpg", Word::ansicpg}, {"deff", Word::deff}, {"fonttbl", Word::fonttbl}, {"colortbl", Word::colortbl},
        {"stylesheet", Word::stylesheet}, {"f", Word::f}, {"fcharset", Word::fcharset}, {"cpg", Word::cpg},
        {"red", Word::red}, {"green", Word::green}, {"blue", Word::blue}, {"s", Word::s}, {"cs", Word::cs},
        {"ds", Word::ds}, {"ts", Word::ts}, {"plain", Word::plain}, {"pard", Word::pard}, {"b", Word::b},
        {"i", Word::i}, {"ul", Word::ul}, {"ulnone", Word::ulnone}, {"uld", Word::ulvariant},
        {"uldb", Word::ulvariant}, {"uldash", Word::ulvariant}, {"uldashd", Word::ulvariant},
        {"uldashdd", Word::ulvariant}, {"ulth", Word::ulvariant}, {"ulw", Word::ulvariant},
        {"ulwave", Word::ulvariant}, {"ulhwave", Word::ulvariant}, {"ululdbwave", Word::ulvariant},
        {"ulthd", Word::ulvariant}, {"ulthdash", Word::ulvariant}, {"ulldash", Word::ulvariant},
        {"strike", Word::strike}, {"striked", Word::striked}, {"caps", Word::caps}, {"scaps", Word::scaps},
        {"super", Word::super}, {"sub", Word::sub}, {"nosupersub", Word::nosupersub}, {"up", Word::up},
        {"dn", Word::dn}, {"fs", Word::fs}, {"cf", Word::cf}, {"cb", Word::cb}, {"highlight", Word::highlight},
        {"chcbpat", Word::chcbpat}, {"uc", Word::uc}, {"u", Word::u}, {"par", Word::par}, {"line", Word::line},
        {"page", Word::page}, {"pagebb", Word::pagebb}, {"tab", Word::tab}, {"ql", Word::ql}, {"qr", Word::qr},
        {"qc", Word::qc}, {"qj", Word::qj}, {"qd", Word::qd}, {"fi", Word::fi}, {"li", Word::li}, {"ri", Word::ri},
        {"lin", Word::lin}, {"rin", Word::rin}, {"sb", Word::sb}, {"sa", Word::sa}, {"sl", Word::sl},
        {"slmult", Word::slmult}, {"cbpat", Word::cbpat}, {"brdrt", Word::brdrt}, {"brdrb", Word::brdrb},
        {"brdrl", Word::brdrl}, {"brdrr", Word::brdrr}, {"box", Word::box}, {"brdrs", Word::brdrs},
        {"brdrdb", Word::brdrdb}, {"brdrth", Word::brdrth}, {"brdrnone", Word::brdrnone}, {"brdrnil", Word::brdrnone},
        {"brdrtbl", Word::brdrnone}, {"brdrw", Word::brdrw}, {"brdrcf", Word::brdrcf},
        {"brdrdot", Word::brdrother}, {"brdrdash", Word::brdrother}, {"brdrdashsm", Word::brdrother},
        {"brdrhair", Word::brdrother}, {"brdrsh", Word::brdrother}, {"brdrinset", Word::brdrother},
        {"brdroutset", Word::brdrother}, {"brdrtriple", Word::brdrother}, {"brdrengrave", Word::brdrother},
        {"brdremboss", Word::brdrother}, {"brdrwavy", Word::brdrother},
        {"rtlpar", Word::rtlpar}, {"ltrpar", Word::ltrpar}, {"intbl", Word::intbl}, {"itap", Word::itap}, {"cell", Word::cell},
        {"row", Word::row}, {"nestcell", Word::nestcell}, {"nestrow", Word::nestrow}, {"nesttableprops", Word::nesttableprops}, {"trowd", Word::trowd},
        {"cellx", Word::cellx}, {"trleft", Word::trleft}, {"trwWidth", Word::trwWidth},
        {"trftsWidth", Word::trftsWidth}, {"clwWidth", Word::clwWidth}, {"clftsWidth", Word::clftsWidth},
        {"clcbpat", Word::clcbpat}, {"clmgf", Word::clmgf}, {"clmrg", Word::clmrg}, {"clvmgf", Word::clvmgf},
        {"clvmrg", Word::clvmrg}, {"clvertalt", Word::clvertalt}, {"clvertalc", Word::clvertalc},
        {"clvertalb", Word::clvertalb}, {"clbrdrt", Word::clbrdrt}, {"clbrdrl", Word::clbrdrl},
        {"clbrdrb", Word::clbrdrb}, {"clbrdrr", Word::clbrdrr}, {"trbrdrt", Word::trbrdrt},
        {"trbrdrl", Word::trbrdrl}, {"trbrdrb", Word::trbrdrb}, {"trbrdrr", Word::trbrdrr},
        {"trbrdrh", Word::trbrdrh}, {"trbrdrv", Word::trbrdrv}, {"listtable", Word::listtable},
        {"list", Word::list}, {"listid", Word::listid}, {"listlevel", Word::listlevel}, {"levelnfc", Word::levelnfc},
        {"levelnfcn", Word::levelnfcn}, {"levelstartat", Word::levelstartat}, {"leveltext", Word::leveltext},
        {"listoverridetable", Word::listoverridetable}, {"listoverride", Word::listoverride}, {"ls", Word::ls},
        {"ilvl", Word::ilvl}, {"pn", Word::pn}, {"pnlvl", Word::pnlvl}, {"pnlvlblt", Word::pnlvlblt},
        {"pnlvlbody", Word::pnlvlbody}, {"pnlvlcont", Word::pnlvlcont}, {"pndec", Word::pndec},
        {"pnucrm", Word::pnucrm}, {"pnlcrm", Word::pnlcrm}, {"pnucltr", Word::pnucltr}, {"pnlcltr", Word::pnlcltr},
        {"pnstart", Word::pnstart}, {"pnf", Word::pnf}, {"pntxta", Word::pntxta}, {"pntxtb", Word::pntxtb},
        {"pict", Word::pict}, {"pngblip", Word::pngblip}, {"jpegblip", Word::jpegblip}, {"dibitmap", Word::dibitmap},
        {"wbitmap", Word::wbitmap}, {"wmetafile", Word::wmetafile}, {"emfblip", Word::emfblip},
        {"macpict", Word::macpict}, {"pmmetafile", Word::macpict}, {"picw", Word::picw}, {"pich", Word::pich},
        {"picwgoal", Word::picwgoal}, {"pichgoal", Word::pichgoal}, {"picscalex", Word::picscalex},
        {"picscaley", Word::picscaley}, {"bin", Word::bin}, {"field", Word::field}, {"fldinst", Word::fldinst},
        {"fldrslt", Word::fldrslt}, {"bkmkstart", Word::bkmkstart}, {"object", Word::object},
        {"result", Word::result}, {"shp", Word::shp}, {"shprslt", Word::shprslt}, {"shppict", Word::shppict},
        {"nonshppict", Word::nonshppict}, {"shpinst", Word::shpinst},
        {"shpleft", Word::shpleft}, {"shpright", Word::shpright}, {"shptop", Word::shptop}, {"shpbottom", Word::shpbottom},
        {"sp", Word::sp}, {"sn", Word::sn}, {"sv", Word::sv},
        {"zttablegap", Word::zttablegap},
        {"upr", Word::upr}, {"ud", Word::ud}, {"emdash", Word::emdash}, {"endash", Word::endash},
        {"bullet", Word::bullet}, {"lquote", Word::lquote}, {"rquote", Word::rquote},
        {"ldblquote", Word::ldblquote}, {"rdblquote", Word::rdblquote}, {"emspace", Word::emspace},
        {"enspace", Word::enspace}, {"qmspace", Word::qmspace}, {"zwj", Word::zwj}, {"zwnj", Word::zwnj},
        {"ltrmark", Word::ltrmark}, {"rtlmark", Word::rtlmark},
        // Destinations whose content is not part of the document text.
        {"info", Word::skip}, {"header", Word::skip}, {"headerl", Word::skip}, {"headerr", Word::skip},
        {"headerf", Word::skip}, {"footer", Word::skip}, {"footerl", Word::skip}, {"footerr", Word::skip},
        {"footerf", Word::skip}, {"footnote", Word::skip}, {"listtext", Word::skip}, {"pntext", Word::skip},
        {"nonesttables", Word::skip}, {"bkmkend", Word::skip}, {"xe", Word::skip}, {"tc", Word::skip},
        {"txe", Word::skip}, {"rxe", Word::skip}, {"annotation", Word::skip}, {"atnid", Word::skip},
        {"atnauthor", Word::skip}, {"comment", Word::skip}, {"background", Word::skip}, {"objdata", Word::skip},
        {"objclass", Word::skip}, {"objname", Word::skip}, {"shptxt", Word::skip},
        {"levelnumbers", Word::skip}, {"listname", Word::skip}, {"ftnsep", Word::skip}, {"ftnsepc", Word::skip},
        {"ftncn", Word::skip}, {"aftnsep", Word::skip}, {"aftnsepc", Word::skip}, {"aftncn", Word::skip},
        {"revtbl", Word::skip}, {"filetbl", Word::skip}, {"pgdsctbl", Word::skip}, {"template", Word::skip},
        {"fldtype", Word::skip}, {"datafield", Word::skip}, {"formfield", Word::skip}, {"lfolevel", Word::skip},
        {"listpicture", Word::skip}, {"panose", Word::skip}, {"falt", Word::skip}, {"picprop", Word::skip},
        {"blipuid", Word::skip},
    };
    return table;
}

// One reader serves one read(): the position, tables and caches are never reset between runs. It
// keeps references to the bytes, the document and the options, which must outlive it. The scan
// collects raw bytes, control words change the top group state, and closing groups hand finished
// parts on; text reaches the document by way of run_, then paragraph_, then endParagraph().
class RtfReader {
public:
    RtfReader(const QByteArray& data, RichDocument& out, const RtfReadOptions& options)
        : data_(data), out_(out), options_(options)
    {
    }

    void read()
    {
        // This also guarantees that the first byte is an opening brace, so the stack has a group
        // before the first control word or text byte asks for state().
        if (!looksLikeRtf(data_))
            fail(QStringLiteral("Not RTF"));
        out_.reset();
        // Index 0 is the empty target that "no link" stands for. Runs and pictures use their link
        // as an index without a check, so this entry has to exist before any text is read.
        linkTargets_.push_back(QString());
        stack_.reserve(32);
        const qsizetype size = data_.size();
        const char* bytes = data_.constData();
        bool started = false;
        while (pos_ < size) {
            const char c = bytes[pos_];
            if (c == '{') {
                ++pos_;
                flushBytes();
                skipCount_ = 0;
                if (!stack_.empty())
                    pushGroup();
                else if (!started)
                    stack_.push_back(GroupState()), started = true;
                else
                    break;  // text after the document's group
                continue;
            }
            if (c == '}') {
                ++pos_;
                // The same order holds for closing: the bytes are decoded with the font and
                // destination of the group that is ending, before popGroup() brings back the
                // parent's.
                flushBytes();
                skipCount_ = 0;
                if (stack_.empty())
                    break;
                popGroup();
                if (stack_.empty())
                    break;
                continue;
            }
            if (stack_.empty()) {
                ++pos_;
                continue;
            }
            if (c == '\\') {
                readControl();
                continue;
            }
            ++pos_;
            // Raw line breaks only lay out the file. They are dropped before the fallback count is
            // looked at, so a fallback character that was wrapped to the next line is still the
            // one skipped.
            if (c == '\r' || c == '\n')
                continue;
            if (skipCount_ > 0) {
                --skipCount_;
                continue;
            }
            if (state().dest == Dest::Picture) {
                addHexDigit(c);
                continue;
            }
            // The tab goes straight to addText(), so the bytes before it have to go first or the
            // tab would overtake them.
            if (c == '\t') {
                flushBytes();
                addText(QStringLiteral("\t"));
                continue;
            }
            if (c == ';' && endsEntryOnSemicolon()) {
                flushBytes();
                endEntry();
                continue;
            }
            // Bytes wait here undecoded, together with those written as \'hh, so that a multi-byte
            // character reaches the converter whole. In code page 932, \'93\'fa is one character;
            // converting the two bytes one by one would spoil it.
            pendingBytes_ += c;
        }
        // An unbalanced end: the open groups close here.
        flushBytes();
        // Popping the last group runs finishDocument(), so input that was cut short keeps its last
        // paragraph and its open tables. After a balanced end the stack is already empty and this
        // does nothing.
        while (!stack_.empty())
            popGroup();
    }

private:
    // The stack must not be empty. The reference goes stale when a group is pushed or popped, so
    // it must not be kept across either.
    GroupState& state() { return stack_.back(); }

    // ---- groups ----

    void pushGroup()
    {
        // The outermost group counts as well, so 200 groups may be open and the 201st fails.
        if (static_cast<int>(stack_.size()) >= kMaxDepth)
            fail(QStringLiteral("RTF groups nested too deeply"));
        GroupState next = stack_.back();
        next.id = ++groupCount_;
        // A group inside a table entry is a new entry (font and style tables).
        if (next.dest == Dest::StyleSheet) {
            // Each group directly inside the style sheet is one style, so it starts from default
            // properties instead of those gathered around it. The number stays 0 for an entry that
            // gives neither \s nor \cs.
            next.dest = Dest::StyleEntry;
            next.chars = CharProps();
            next.chars.font = defaultFont_;
            next.para = ParaProps();
            styleEntry_ = StyleEntry();
            styleNumber_ = 0;
        }
        stack_.push_back(next);
    }

    // The work is split around the pop. What needs the closing group's own state happens before
    // it; what hands a result to the surroundings happens after it, when state() is the parent.
    // The comparisons of destinations below rely on that.
    void popGroup()
    {
        // The document has to be finished while its group is still on the stack, because the last
        // paragraph takes its properties from state().
        if (stack_.size() == 1)
            finishDocument();
        GroupState closed = std::move(stack_.back());
        stack_.pop_back();
        if (stack_.empty())
            return;
        // The group opened next is the one beside it.
        if (closed.shapePicture)
            shapePictureClosedAt_ = groupCount_;
        if (closed.fallbackPicture)
            fallbackClosedAt_ = groupCount_;
        switch (closed.dest) {
        case Dest::FontTable:
            // This catches a font entry that closes without its ";". After a ";" endEntry() has
            // emptied the name, so the usual entry isn't stored a second time.
            if (state().dest == Dest::FontTable && !fontName_.isEmpty())
                endEntry();
            break;
        case Dest::StyleEntry:
            if (state().dest == Dest::StyleSheet)
                storeStyle(closed);
            break;
        case Dest::Picture:
            if (state().dest != Dest::Picture)
                finishPicture();
            break;
        case Dest::FieldInstruction:
            // Evaluating here, before \fldrslt opens, makes the link known to the result's text
            // and puts a requested picture at the field's place in the paragraph.
            if (state().dest == Dest::Field)
                evaluateField();
            break;
        case Dest::Field:
            // A field without a result group is evaluated at the latest here. The pop pairs with
            // the push made by the \field word, which keeps fields_.back() the innermost open
            // field.
            if (state().dest != Dest::Field && !fields_.empty()) {
                evaluateField();
                fields_.pop_back();
            }
            break;
        case Dest::Bookmark:
            // The name can't be attached yet, since the text it marks follows. It waits for the
            // next item or table; another bookmark before that item replaces it.
            if (state().dest != Dest::Bookmark && !bookmark_.isEmpty())
                pendingCheckpoint_ = bookmark_;
            bookmark_.clear();
            break;
        case Dest::ListLevel:
            if (state().dest != Dest::ListLevel)
                finishListLevel();
            break;
        case Dest::List:
            // listStyleOfOverride() passes over lists without levels, so a default level keeps
            // such a list usable.
            if (state().dest != Dest::List && !lists_.empty() && lists_.back().levels.empty())
                lists_.back().levels.push_back(ListLevel());
            break;
        case Dest::ListOverride:
            // Number 0 is not stored, because \ls0 means no list: endParagraph() looks for a list
            // only when the number is above zero.
            if (state().dest != Dest::ListOverride && overrideNumber_ > 0)
                listOverrides_[overrideNumber_] = overrideList_;
            break;
        case Dest::OldList:
            if (state().dest != Dest::OldList) {
                // The result goes into the properties of the group around \pn, where it stays
                // until \pard or the end of that group. The order of the two assignments matters:
                // oldListStyle() also brings oldList_.level into range before the second one reads
                // it.
                state().para.oldList = oldListStyle();
                state().para.oldListLevel = oldList_.level;
            }
            break;
        default:
            break;
        }
    }

    // ---- the tokens ----

    void readControl()
    {
        // Reads one control symbol, \'hh byte or control word with its number and delimiter, and
        // leaves pos_ behind it. Each of these counts as one character of a Unicode fallback, so
        // the skip count is checked in each branch, after the token has been consumed.
        const qsizetype size = data_.size();
        const char* bytes = data_.constData();
        ++pos_;  // the backslash
        if (pos_ >= size)
            return;
        const char c = bytes[pos_];
        if (!isLetter(c)) {
            ++pos_;
            if (c == '\'') {
                int value = 0;
                for (int k = 0; k < 2; ++k) {
                    const int digit = pos_ < size ? hexValue(bytes[pos_]) : -1;
                    if (digit < 0)
                        break;
                    value = value * 16 + digit;
                    ++pos_;
                }
                if (skipCount_ > 0) {
                    --skipCount_;
                    return;
                }
                if (state().dest == Dest::Picture)
                    return;
                // Unlike the other tokens, this one doesn't flush first: the byte may be the
                // second half of a character whose first half is already waiting.
                pendingBytes_ += static_cast<char>(value);
                return;
            }
            flushBytes();
            if (skipCount_ > 0) {
                --skipCount_;
                return;
            }
            controlSymbol(c);
            return;
        }
        // The word may change the font, the destination or the paragraph, so the bytes before it
        // are decoded first under the old state.
        flushBytes();
        const qsizetype start = pos_;
        while (pos_ < size && isLetter(bytes[pos_]))
            ++pos_;
        const std::string_view name(bytes + start, static_cast<size_t>(pos_ - start));
        bool hasParameter = false;
        bool negative = false;
        long long parameter = 0;
        // A hyphen is a sign only when a digit follows it. In \par-x it stays in the input and
        // becomes text.
        if (pos_ < size && bytes[pos_] == '-' && pos_ + 1 < size && isDigit(bytes[pos_ + 1])) {
            negative = true;
            ++pos_;
        }
        while (pos_ < size && isDigit(bytes[pos_])) {
            hasParameter = true;
            // Further digits are consumed but no longer added once the number is this large, which
            // keeps it far inside long long however many digits the input has.
            if (parameter < 100000000000LL)
                parameter = parameter * 10 + (bytes[pos_] - '0');
            ++pos_;
        }
        if (negative)
            parameter = -parameter;
        // One space after a word is its delimiter and no text. A second space is text and is read
        // by the main loop.
        if (pos_ < size && bytes[pos_] == ' ')
            ++pos_;
        // Half the int range leaves room for a sum or difference of two parameters, such as a list
        // level's left plus first indent or a shape's right minus left, without overflow. The
        // widest difference, INT_MAX / 2 minus INT_MIN / 2, is just INT_MAX.
        const int value = static_cast<int>(std::clamp<long long>(parameter, INT_MIN / 2, INT_MAX / 2));
        // This has to come before the fallback and destination checks. The raw bytes may contain
        // braces and backslashes, so they must be jumped over even in skipped groups, or they
        // would be read as RTF. A length beyond the end of the data fails the read.
        if (name == "bin") {
            // Raw bytes follow; they count as one character of a fallback.
            if (!hasParameter || parameter < 0 || parameter > size - pos_)
                fail(QStringLiteral("Damaged \\bin length"));
            if (skipCount_ > 0)
                --skipCount_;
            else if (state().dest == Dest::Picture)
                appendPictureBytes(data_.mid(pos_, static_cast<qsizetype>(parameter)));
            pos_ += static_cast<qsizetype>(parameter);
            return;
        }
        if (skipCount_ > 0) {
            --skipCount_;
            return;
        }
        // "\*" concerns only the word right after it, so the flag is taken and cleared here
        // whether or not the word is known.
        const bool ignorable = ignorableNext_;
        ignorableNext_ = false;
        // No word is obeyed in a skipped group, so nothing inside can turn it back into text.
        // Nested groups copy the destination and are skipped the same way; reading resumes with
        // the parent's state at the closing brace.
        if (state().dest == Dest::Skip)
            return;
        const auto found = words().find(name);
        // Ignoring an unknown word loses only the word, and the group's text is still read. With
        // "\*" before it, the writer says that the group means nothing to a reader that doesn't
        // know the word, so the rest of the group goes too.
        if (found == words().end()) {
            if (ignorable)
                state().dest = Dest::Skip;
            return;
        }
        controlWord(found->second, hasParameter, value);
    }

    // A backslash before a line break in the file counts as \par, although a bare line break is
    // ignored. The escaped backslash and braces pass through addText(), so they also work in field
    // instructions and names, not only in document text.
    void controlSymbol(char c)
    {
        switch (c) {
        case '\\': case '{': case '}':
            addText(QString(QLatin1Char(c)));
            break;
        case '~': addText(QString(QChar(0x00A0))); break;
        case '_': addText(QString(QChar(0x2011))); break;
        case '-': break;  // optional hyphen
        case '*': ignorableNext_ = true; break;
        case '\r': case '\n': controlWord(Word::par, false, 0); break;
        case '\t': addText(QStringLiteral("\t")); break;
        default: break;
        }
    }

    static bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    static int hexValue(char c)
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    }

    // ---- text ----

    int currentCodePage()
    {
        // Unknown font numbers and fonts without a code page fall back to the document's. The
        // state's font is used, so two neighbouring runs may be decoded by different code pages.
        const auto font = fonts_.find(state().chars.font);
        if (font != fonts_.end() && font->second.codePage > 0)
            return font->second.codePage;
        return documentCodePage_;
    }

    bool currentFontIsSymbol()
    {
        const auto font = fonts_.find(state().chars.font);
        return font != fonts_.end() && font->second.symbol;
    }

    // Bytes of the Symbol font's upper half that stand for common characters.
    static QString symbolText(const QString& text)
    {
        QString out = text;
        for (QChar& ch : out) {
            // Symbol fonts are decoded as code page 1252, where byte B7 becomes U+00B7, the middle
            // dot. In such a font that byte draws a bullet, so it is replaced by the real bullet
            // character, which doesn't need the font.
            if (ch.unicode() == 0x00B7)
                ch = QChar(0x2022);  // bullet
        }
        return out;
    }

    // Call this before anything that changes the font, the destination or the group, and before
    // adding text by another way; otherwise waiting bytes are decoded under the wrong state or end
    // up out of order. Bytes in a skipped group, a container or a picture are dropped without
    // being decoded.
    void flushBytes()
    {
        if (pendingBytes_.empty())
            return;
        std::string bytes;
        bytes.swap(pendingBytes_);
        const Dest dest = state().dest;
        if (dest == Dest::Skip || dest == Dest::Container || dest == Dest::Picture)
            return;
        const std::u16string wide = CodePageStringToWide(bytes, currentCodePage());
        QString text = QString::fromUtf16(wide.data(), static_cast<qsizetype>(wide.size()));
        if (currentFontIsSymbol())
            text = symbolText(text);
        addText(text);
    }

    // Text in the current destination.
    void addText(const QString& text)
    {
        GroupState& s = state();
        // Destinations without a case here drop their text, for example what stands between the
        // groups of a field or a list table. Only the Text destination reaches the document; the
        // others gather a string that is used when their group or entry closes.
        switch (s.dest) {
        case Dest::Text:
            addDocumentText(text);
            break;
        case Dest::FontTable:
            appendBounded(fontName_, text);
            break;
        case Dest::StyleEntry:
            appendBounded(styleEntry_.name, text);
            break;
        case Dest::LevelText:
            appendBounded(levelText_, text);
            break;
        case Dest::OldListBefore:
            appendBounded(oldList_.before, text);
            break;
        case Dest::OldListAfter:
            appendBounded(oldList_.after, text);
            break;
        case Dest::FieldInstruction:
            if (!fields_.empty())
                appendBounded(fields_.back().instruction, text);
            break;
        case Dest::Bookmark:
            appendBounded(bookmark_, text);
            break;
        case Dest::ShapePropertyName:
            appendBounded(shapeProperty_, text);
            break;
        default:
            break;
        }
    }

    static void appendBounded(QString& target, const QString& text)
    {
        if (target.size() < kMaxNameLength)
            target += text.left(kMaxNameLength - target.size());
    }

    bool endsEntryOnSemicolon()
    {
        const Dest dest = state().dest;
        // Style entries are listed only so that the ";" doesn't become part of the name.
        // endEntry() does nothing for them, as a style is stored when its group closes.
        return dest == Dest::FontTable || dest == Dest::ColorTable || dest == Dest::StyleEntry;
    }

    // A ";" in a table: the entry ends.
    void endEntry()
    {
        switch (state().dest) {
        case Dest::FontTable: {
            if (fonts_.size() >= static_cast<size_t>(kMaxTableEntries))
                fail(QStringLiteral("Too many fonts"));
            FontEntry entry;
            entry.name = fontName_.trimmed();
            entry.symbol = fontCharset_ == 2;
            // An explicit \cpg outranks the charset, and the charset outranks the document's code
            // page: \fcharset204 alone gives 1251. The charset goes back to 1 below, so an entry
            // that names none uses the document's code page and not the one of the font before it.
            entry.codePage = fontCodePage_ > 0 ? fontCodePage_ : codePageOfCharset(fontCharset_, documentCodePage_);
            fonts_[fontNumber_] = entry;
            fontName_.clear();
            fontCharset_ = 1;
            fontCodePage_ = 0;
            break;
        }
        case Dest::ColorTable:
            if (colors_.size() >= static_cast<size_t>(kMaxTableEntries))
                fail(QStringLiteral("Too many colours"));
            // An entry without any component is stored as clNone, which colorAt() turns into the
            // caller's default. It still takes up an index: {\colortbl;\red255\green0\blue0;}
            // stores clNone at 0 and red at 1, so \cf1 is red.
            colors_.push_back(colorSeen_ ? RGBColor(red_, green_, blue_) : clNone);
            red_ = green_ = blue_ = 0;
            colorSeen_ = false;
            break;
        default:
            break;
        }
    }

    void addDocumentText(const QString& text)
    {
        if (text.isEmpty())
            return;
        const CharProps& props = state().chars;
        // Text continues the run as long as the properties are equal, whatever words or braces
        // came between. Here the old run becomes an item before the new properties are taken over.
        if (!run_.isEmpty() && !(props == runProps_))
            flushRun();
        if (run_.isEmpty())
            runProps_ = props;
        run_ += text;
    }

    // Turns the gathered run into an item with its style and link target. It has to run before any
    // other item is added to the paragraph and before the paragraph ends, or the text would land
    // behind what follows it.
    void flushRun()
    {
        if (run_.isEmpty())
            return;
        RichItem item = RichItem::makeText(run_, textStyleOf(runProps_));
        item.tag = linkTargets_[static_cast<size_t>(runProps_.link)];
        run_.clear();
        addItem(std::move(item));
    }

    // The only way into paragraph_. It also uses up what was waiting for an item: a bookmark's
    // name and the line break of \line. The first item never gets the break, as it starts the
    // paragraph anyway.
    void addItem(RichItem item)
    {
        if (pendingCheckpoint_) {
            item.checkpoint = pendingCheckpoint_;
            pendingCheckpoint_.reset();
        }
        item.newLine = pendingNewLine_ && !paragraph_.empty();
        pendingNewLine_ = false;
        paragraph_.push_back(std::move(item));
    }

    // ---- styles ----

    TColor colorAt(int index, TColor fallback) const
    {
        // Index 0, numbers outside the table and entries without components all give the fallback.
        // The callers choose it by purpose: clWindowText for text and borders, clNone for
        // backgrounds.
        if (index <= 0 || index >= static_cast<int>(colors_.size()) || colors_[static_cast<size_t>(index)] == clNone)
            return fallback;
        return colors_[static_cast<size_t>(index)];
    }

    // Finds or adds the sheet's style for these properties. Results are cached by the properties,
    // so the fonts, colours and styles they refer to have to be read before the first text that
    // uses them; a later change of those tables wouldn't reach a cached style.
    int textStyleOf(const CharProps& props)
    {
        const auto cached = textStyles_.find(props);
        if (cached != textStyles_.end())
            return cached->second;
        TextStyle style;
        const auto font = fonts_.find(props.font);
        if (font != fonts_.end() && !font->second.name.isEmpty())
            style.fontName = font->second.name;
        // Half-points are rounded up to whole points: \fs24 gives 12 and \fs21 gives 11.
        style.size = std::max(1, (props.halfPoints + 1) / 2);
        style.color = colorAt(props.color, clWindowText);
        style.backColor = colorAt(props.back, clNone);
        style.bold = props.bold;
        style.italic = props.italic;
        style.underline = props.underline;
        style.strikeOut = props.strike;
        style.allCaps = props.caps;
        style.hyperlink = props.link != 0;
        if (props.script != 0)
            style.verticalShift = props.script * kSuperscriptShift;
        else if (props.offset != 0 && props.halfPoints > 0)
            style.verticalShift = std::clamp(static_cast<int>(std::lround(props.offset * 100.0 / props.halfPoints)), -100, 100);
        const int number = out_.style.findTextStyle(style);
        int result = number;
        if (number < 0) {
            const auto named = styles_.find(props.charStyle + (1 << 20));
            // The test for charStyle >= 0 is needed because -1 plus the offset is still a valid
            // map key, just below the range of the character styles.
            if (props.charStyle >= 0 && named != styles_.end() && !named->second.name.isEmpty())
                style.name = named->second.name;
            else
                style.name = style.hyperlink ? QStringLiteral("Hyperlink") : QStringLiteral("Text %1").arg(out_.style.textStyles.size());
            result = out_.style.addTextStyle(style);
        }
        textStyles_[props] = result;
        return result;
    }

    // Turns paragraph properties into a style number, searching the sheet first and choosing a
    // name only for a style that is new. The colours are resolved here, so the colour table must
    // be complete. There is no cache as there is for text styles; each paragraph searches again.
    int paraStyleOf(const ParaProps& p)
    {
        ParaStyle style;
        style.alignment = p.alignment;
        style.firstIndent = twipsToPixels(p.firstIndent);
        style.leftIndent = twipsToPixels(p.leftIndent);
        style.rightIndent = twipsToPixels(p.rightIndent);
        style.spaceBefore = twipsToPixels(p.spaceBefore);
        style.spaceAfter = twipsToPixels(p.spaceAfter);
        // 240 is one line when \slmult is on, so 360 gives 150 percent. Without \slmult the value
        // is a height in twips and the style keeps its default spacing.
        if (p.lineMultiple && p.lineSpacing > 0)
            style.lineSpacing = std::clamp(static_cast<int>(std::lround(p.lineSpacing * 100.0 / 240)), 10, 1000);
        style.backColor = colorAt(p.shading, clNone);
        if (p.border != BorderKind::None) {
            style.borderStyle = p.border == BorderKind::Double ? ParaBorderStyle::Double
                              : p.border == BorderKind::Thick ? ParaBorderStyle::ThickOutside
                                                               : ParaBorderStyle::Single;
            style.borderColor = colorAt(p.borderColor, clWindowText);
            style.borderWidth = std::max(1, twipsToPixels(p.borderWidth));
        }
        style.rightToLeft = p.rightToLeft;
        const int number = out_.style.findParaStyle(style);
        if (number >= 0)
            return number;
        const auto named = styles_.find(p.style);
        style.name = named != styles_.end() && !named->second.name.isEmpty() ? named->second.name
                                                                             : QStringLiteral("Paragraph %1").arg(out_.style.paraStyles.size());
        return out_.style.addParaStyle(style);
    }

    void storeStyle(const GroupState& closed)
    {
        if (styles_.size() >= static_cast<size_t>(kMaxTableEntries))
            fail(QStringLiteral("Too many styles"));
        StyleEntry entry = styleEntry_;
        // The properties come from the state of the group that just closed, since the formatting
        // words inside a style entry change that state and not styleEntry_.
        entry.chars = closed.chars;
        entry.para = closed.para;
        entry.name = entry.name.trimmed();
        // The main loop drops a plain ";" but not one written as \'3b, which arrives as an
        // ordinary byte and is cut off here.
        if (entry.name.endsWith(QLatin1Char(';')))
            entry.name.chop(1);
        // Character styles are kept apart from paragraph styles by an offset.
        styles_[entry.character ? styleNumber_ + (1 << 20) : styleNumber_] = entry;
    }

    // ---- lists ----

    void finishListLevel()
    {
        if (lists_.empty())
            return;
        ListLevel level = listLevel_;
        // The level text: its first character is its length, characters
        // below 9 stand for the numbers of the levels.
        QString text;
        const QString raw = levelText_;
        // A worked case: \'02\'00.; arrives as the characters 2, 0, "." and ";". The length is
        // min(2, 3) = 2, so character 0 becomes "%0:s", the dot is copied, and the text is
        // "%0:s."; the closing ";" lies beyond the length. The second bound keeps the loop inside
        // a text shorter than it claims.
        const int length = raw.isEmpty() ? 0 : std::min<int>(raw[0].unicode(), static_cast<int>(raw.size()) - 1);
        for (int k = 1; k <= length; ++k) {
            const QChar ch = raw[k];
            if (ch.unicode() < 9)
                text += QStringLiteral("%%1:s").arg(ch.unicode());
            else
                text += ch;
        }
        if (level.kind == ListKind::Bullet) {
            level.text = text.isEmpty() ? QString(QChar(0x2022)) : text;
            const auto font = fonts_.find(listLevelFont_);
            if (font != fonts_.end() && font->second.symbol)
                level.text = symbolText(level.text);
        } else {
            level.text = text.isEmpty() ? QStringLiteral("%0:s.") : text;
        }
        const auto font = fonts_.find(listLevelFont_);
        if (font != fonts_.end() && !font->second.name.isEmpty())
            level.fontName = font->second.name;
        level.leftIndent = twipsToPixels(listLevelLeft_);
        // The marker hangs to the left of the text when the first indent is negative: left 720 and
        // first -360 put the text at 48 pixels and the marker at 24. A marker that would start
        // left of the margin is moved to 0.
        level.markerIndent = std::max(0, twipsToPixels(listLevelLeft_ + listLevelFirst_));
        level.firstIndent = 0;
        if (lists_.back().levels.size() < static_cast<size_t>(kMaxListLevels))
            lists_.back().levels.push_back(level);
    }

    // Formats outside 0 to 4 become bullets. finishListLevel() then uses the level's text as the
    // bullet itself, or U+2022 when the text is empty.
    static ListKind kindOfNumberFormat(int format)
    {
        switch (format) {
        case 0: return ListKind::Decimal;
        case 1: return ListKind::UpperRoman;
        case 2: return ListKind::LowerRoman;
        case 3: return ListKind::UpperAlpha;
        case 4: return ListKind::LowerAlpha;
        default: return ListKind::Bullet;
        }
    }

    // The list style of a \ls number, added to the sheet on first use.
    int listStyleOfOverride(int number)
    {
        // The way goes from the \ls number through its override to a list id, and from there to
        // the first list with that id. A failed search is remembered as -1 as well, and
        // endParagraph() then writes the paragraph without a marker. The list tables must
        // therefore be complete before the first list paragraph.
        const auto known = listStyleOfOverride_.find(number);
        if (known != listStyleOfOverride_.end())
            return known->second;
        int result = -1;
        const auto over = listOverrides_.find(number);
        const int id = over != listOverrides_.end() ? over->second : -1;
        for (const ListDefinition& list : lists_) {
            if (list.id == id && !list.levels.empty()) {
                ListStyle style;
                style.name = QStringLiteral("List %1").arg(out_.style.listStyles.size() + 1);
                style.levels = list.levels;
                result = out_.style.findOrAddListStyle(style);
                break;
            }
        }
        listStyleOfOverride_[number] = result;
        return result;
    }

    // Builds a list style from a \pn group, which describes a single level. With "(" before and
    // ")" after, a numbered list gets the text "(%0:s)"; a bullet list uses the text before as its
    // bullet.
    int oldListStyle()
    {
        ListLevel level;
        level.kind = oldList_.bullet ? ListKind::Bullet : oldList_.kind;
        QString before = oldList_.before, after = oldList_.after;
        const auto font = fonts_.find(oldList_.font);
        if (font != fonts_.end()) {
            if (!font->second.name.isEmpty())
                level.fontName = font->second.name;
            if (font->second.symbol) {
                before = symbolText(before);
                after = symbolText(after);
            }
        }
        level.text = oldList_.bullet ? (before.isEmpty() ? QString(QChar(0x2022)) : before)
                                     : before + QStringLiteral("%0:s") + after;
        level.startFrom = oldList_.start;
        ListStyle style;
        style.name = QStringLiteral("List %1").arg(out_.style.listStyles.size() + 1);
        // The one level described is repeated up to the paragraph's own level, so that level is a
        // valid index: level 2 gives three equal levels. The clamp below writes the corrected
        // level back for popGroup() to use.
        style.levels.assign(static_cast<size_t>(std::clamp(oldList_.level + 1, 1, kMaxListLevels)), level);
        oldList_.level = std::clamp(oldList_.level, 0, kMaxListLevels - 1);
        return out_.style.findOrAddListStyle(style);
    }

    // ---- pictures ----

    void addHexDigit(char c)
    {
        const int digit = hexValue(c);
        if (digit < 0)
            return;
        // Two digits make a byte, the first being the high half: F then 0 gives 240. Characters
        // that are no hex digits are ignored, so spaces in the data do no harm. The size is
        // checked only when a byte is complete.
        if (picture_.nibble < 0) {
            picture_.nibble = digit;
            return;
        }
        if (picture_.data.size() >= kMaxPictureBytes)
            fail(QStringLiteral("Picture too large"));
        picture_.data += static_cast<char>(picture_.nibble * 16 + digit);
        picture_.nibble = -1;
    }

    void appendPictureBytes(const QByteArray& bytes)
    {
        if (picture_.data.size() + bytes.size() > kMaxPictureBytes)
            fail(QStringLiteral("Picture too large"));
        picture_.data += bytes;
    }

    // A device-independent bitmap as a BMP file: the file header it lacks.
    static QByteArray bitmapFile(const QByteArray& dib)
    {
        // The size check covers the fields read below, of which the last ends at byte 36. The
        // header size comes from the data, so it is held against the real length before it enters
        // the offset.
        if (dib.size() < 40)
            return {};
        const auto* p = reinterpret_cast<const uchar*>(dib.constData());
        const quint32 headerSize = qFromLittleEndian<quint32>(p);
        if (headerSize < 12 || headerSize > static_cast<quint32>(dib.size()))
            return {};
        quint32 colors = 0;
        quint16 bitCount = 0;
        quint32 compression = 0;
        if (headerSize >= 40) {
            bitCount = qFromLittleEndian<quint16>(p + 14);
            compression = qFromLittleEndian<quint32>(p + 16);
            colors = qFromLittleEndian<quint32>(p + 32);
            // A colour count of 0 means the full palette for bitmaps of up to 8 bits: 1 << 8 = 256
            // entries.
            if (colors == 0 && bitCount <= 8)
                colors = 1u << bitCount;
            if (colors > 256)
                return {};
        }
        // The offset tells where the pixels begin: the 14 bytes of the file header, the bitmap
        // header, then 4 bytes for each palette entry. An 8-bit picture with a 40-byte header
        // gives 14 + 40 + 1024 = 1078. The checks above keep the sum far from overflowing.
        quint32 offset = 14 + headerSize + colors * 4;
        // With compression 3, a 40-byte header is followed by three colour masks of 4 bytes each;
        // larger headers hold the masks inside themselves.
        if (headerSize == 40 && compression == 3)
            offset += 12;
        QByteArray file("BM");
        uchar word[4];
        qToLittleEndian<quint32>(static_cast<quint32>(14 + dib.size()), word);
        file.append(reinterpret_cast<const char*>(word), 4);
        // The four reserved bytes of the file header. Together with "BM", the file size and the
        // offset they make up the 14 bytes counted above.
        file.append(4, '\0');
        qToLittleEndian<quint32>(offset, word);
        file.append(reinterpret_cast<const char*>(word), 4);
        return file + dib;
    }

    // Turns the gathered data into an item of the paragraph. It runs after the \pict group was
    // popped, so state() is the group around it: that tells whether the picture belongs to a shape
    // and which link it carries. The picture state is taken and reset first, so the early returns
    // leave nothing behind for the next picture.
    void finishPicture()
    {
        PictureState p = std::move(picture_);
        picture_ = PictureState();
        if (p.data.isEmpty())
            return;
        Picture picture;
        picture.format = p.format;
        picture.data = p.data;
        if (p.format == QLatin1String("dib")) {
            picture.format = QStringLiteral("bmp");
            picture.data = bitmapFile(p.data);
        } else if (p.format.isEmpty()) {
            // The format words are optional here; without one, the format is judged from the data.
            // A picture whose format stays unknown is dropped.
            picture.format = sniffPictureFormat(p.data);
        }
        if (picture.format.isEmpty() || picture.data.isEmpty())
            return;
        const bool metafile = picture.format == QLatin1String("wmf") || picture.format == QLatin1String("emf");
        // A shape's picture without a goal size is shown at the shape's size.
        if (state().dest == Dest::ShapePropertyValue) {
            if (p.goalw <= 0 && shapeRight_ > shapeLeft_)
                p.goalw = std::min(shapeRight_ - shapeLeft_, 1 << 24);
            if (p.goalh <= 0 && shapeBottom_ > shapeTop_)
                p.goalh = std::min(shapeBottom_ - shapeTop_, 1 << 24);
        }
        const QSize natural = metafile ? QSize() : pictureNaturalSize(picture);
        // The shown size: the goal (twips), else the natural size, scaled.
        auto shown = [&](int goal, int stored, int naturalSide, int scale) {
            // The goal is in twips, the natural size in pixels, and a metafile's stored size in
            // hundredths of a millimetre, 2540 to the inch. A goal of 1440 at a scale of 50 gives
            // 96 * 50 / 100 = 48 pixels; a stored 2540 gives 96. With no size known the result is
            // 0.
            double base = 0;
            if (goal > 0)
                base = goal / 15.0;
            else if (naturalSide > 0)
                base = naturalSide;
            else if (stored > 0)
                base = metafile ? stored * 96.0 / 2540.0 : stored;
            return static_cast<int>(std::lround(base * std::clamp(scale, 1, 10000) / 100.0));
        };
        int width = shown(p.goalw, p.picw, natural.isValid() ? natural.width() : 0, p.scalex);
        int height = shown(p.goalh, p.pich, natural.isValid() ? natural.height() : 0, p.scaley);
        // A side equal to the natural one is passed as 0, so that only a size that really differs
        // is written down as such. A metafile has no natural size here and keeps its numbers.
        if (natural.isValid() && width == natural.width())
            width = 0;
        if (natural.isValid() && height == natural.height())
            height = 0;
        width = std::clamp(width, 0, kMaxPictureSide);
        height = std::clamp(height, 0, kMaxPictureSide);
        const int link = state().chars.link;
        RichItem item = link ? RichItem::makeHotPicture(picture, width, height) : RichItem::makePicture(picture, width, height);
        item.tag = linkTargets_[static_cast<size_t>(link)];
        // The \shprslt that may follow checks this flag and is skipped, since it would show the
        // same picture again.
        if (state().dest == Dest::ShapePropertyValue)
            shapeGavePicture_ = true;
        // Text gathered before the picture has to become an item first, or the picture would stand
        // in front of it.
        flushRun();
        addItem(std::move(item));
    }

    // ---- fields ----

    // The words of a field instruction: quoted texts as one word, "\\" and
    // "\"" inside quotes taken literally.
    static QStringList instructionWords(const QString& text)
    {
        QStringList out;
        qsizetype k = 0;
        while (k < text.size()) {
            while (k < text.size() && text[k].isSpace())
                ++k;
            if (k >= text.size())
                break;
            QString word;
            // A backslash outside quotes is kept, so a switch arrives as a word that starts with
            // it: HYPERLINK "a b" \l "c" gives four words, the third being \l. A quote that never
            // closes takes the rest of the text.
            if (text[k] == QLatin1Char('"')) {
                ++k;
                while (k < text.size() && text[k] != QLatin1Char('"')) {
                    if (text[k] == QLatin1Char('\\') && k + 1 < text.size())
                        ++k;
                    word += text[k++];
                }
                ++k;
            } else {
                while (k < text.size() && !text[k].isSpace())
                    word += text[k++];
            }
            out << word;
        }
        return out;
    }

    void evaluateField()
    {
        FieldState& field = fields_.back();
        // A second call finds the work done and leaves link and skipResult as they are. There must
        // be an open field; callers either check fields_ or are in a group whose Field destination
        // came with a push.
        if (field.evaluated)
            return;
        field.evaluated = true;
        const QStringList parts = instructionWords(field.instruction);
        if (parts.isEmpty())
            return;
        const QString kind = parts[0].toUpper();
        if (kind == QLatin1String("HYPERLINK")) {
            QString target, anchor;
            // The first word that is no switch is the address. The texts after \o and \t are
            // stepped over, as they would otherwise be taken for it. "page.htm" with \l "part2"
            // gives "page.htm#part2", and \l "part2" alone gives "#part2".
            for (qsizetype k = 1; k < parts.size(); ++k) {
                const QString& part = parts[k];
                if (part.compare(QLatin1String("\\l"), Qt::CaseInsensitive) == 0 && k + 1 < parts.size())
                    anchor = parts[++k];
                else if ((part == QLatin1String("\\o") || part == QLatin1String("\\t")) && k + 1 < parts.size())
                    ++k;
                else if (!part.startsWith(QLatin1Char('\\')) && target.isEmpty())
                    target = part;
            }
            if (!anchor.isEmpty())
                target += QLatin1Char('#') + anchor;
            if (!target.isEmpty()) {
                linkTargets_.push_back(target.left(4 * kMaxNameLength));
                field.link = static_cast<int>(linkTargets_.size()) - 1;
            }
        } else if (kind == QLatin1String("INCLUDEPICTURE")) {
            QString location;
            for (qsizetype k = 1; k < parts.size(); ++k) {
                if (!parts[k].startsWith(QLatin1Char('\\'))) {
                    location = parts[k];
                    break;
                }
            }
            // The picture's bytes aren't in the document, so they are asked for through the
            // options. If there is no request function, or it brings nothing, the function returns
            // with skipResult unset and the field's stored result is read instead.
            if (location.isEmpty() || !options_.pictureRequest)
                return;
            const Picture picture = options_.pictureRequest(location);
            if (picture.isEmpty())
                return;
            RichItem item = RichItem::makePicture(picture);
            item.name = location;
            flushRun();
            addItem(std::move(item));
            // The item just added replaces the stored result, so \fldrslt is skipped; reading both
            // would show the picture twice.
            field.skipResult = true;
        }
    }

    // ---- paragraphs and tables ----

    // The paragraph ends (\par, or a cell's end): its items go to the
    // document or to the cell of its nesting level, tables of deeper levels
    // closing first. level >= 0 overrides the paragraph's own level.
    void endParagraph(int level = -1)
    {
        flushRun();
        GroupState& s = state();
        const ParaProps& p = s.para;
        if (level < 0)
            level = levelOf(p);
        const bool intoCell = level > 0;
        // Deeper tables end first, because their items have to be in this level's cell before the
        // paragraph that follows them. Then missing tables are opened, so that the index below
        // exists.
        closeTables(level);
        openTables(level);
        // The reference is taken only now, because closing and opening tables resizes tables_ and
        // may move its elements. Nothing after this point may do either while target is in use.
        RichItems& target = intoCell ? tables_[static_cast<size_t>(level) - 1].cell : out_.items;
        if (tableGap_) {
            // The writer's mark between two tables written back to back: the
            // paragraph only parts them and is no text of the document.
            tableGap_ = false;
            // Parting the tables has already happened: the paragraph's level made closeTables()
            // end the table before it. If the paragraph does hold items, it is kept like any
            // other.
            if (paragraph_.empty()) {
                pendingNewLine_ = false;
                return;
            }
        }
        if (paragraph_.empty() && p.border != BorderKind::None && p.borderSides == 2) {
            // An empty paragraph with only a bottom border: a horizontal line.
            ParaProps plain = p;
            plain.border = BorderKind::None;
            plain.borderSides = 0;
            RichItem line = RichItem::makeLine(colorAt(p.borderColor, clNone), std::max(1, twipsToPixels(p.borderWidth)), LineStyle::Plain);
            line.pageBreak = (pendingPageBreak_ || p.pageBreakBefore) && !intoCell;
            pendingPageBreak_ = false;
            if (pendingCheckpoint_) {
                line.checkpoint = pendingCheckpoint_;
                pendingCheckpoint_.reset();
            }
            target.append(std::move(line), true, paraStyleOf(plain));
            pendingNewLine_ = false;
            return;
        }
        // A paragraph exists in the target only through its items, so an empty one gets an empty
        // text, which also keeps the character style in force at its end.
        if (paragraph_.empty()) {
            pendingNewLine_ = false;
            addItem(RichItem::makeText(QString(), textStyleOf(s.chars)));
        }
        int listNo = -1, listLevel = 0;
        // A \ls list outranks the older \pn list when a paragraph carries both.
        if (p.listOverride > 0) {
            listNo = listStyleOfOverride(p.listOverride);
            listLevel = p.listLevel;
        } else if (p.oldList >= 0) {
            listNo = p.oldList;
            listLevel = p.oldListLevel;
        }
        const int paraNo = paraStyleOf(p);
        bool first = true;
        bool pageBreak = pendingPageBreak_ || p.pageBreakBefore;
        pendingPageBreak_ = false;
        if (intoCell) {
            // A break before a table goes to the outermost table's item.
            if (tablesAreFresh())
                tables_.front().pageBreak = tables_.front().pageBreak || pageBreak;
            pageBreak = false;
        }
        if (listNo >= 0 && listNo < static_cast<int>(out_.style.listStyles.size())) {
            const ListStyle& list = out_.style.listStyles[static_cast<size_t>(listNo)];
            // The paragraph may name a level the list doesn't have: \ilvl5 on a list of one level
            // uses level 0. The lower bound relies on a list style having at least one level.
            listLevel = std::clamp(listLevel, 0, static_cast<int>(list.levels.size()) - 1);
            RichItem marker = RichItem::makeListMarker(listNo, listLevel, list.levels[static_cast<size_t>(listLevel)].startFrom);
            marker.pageBreak = pageBreak;
            // The marker starts the paragraph in place of the first text item, so it takes the
            // paragraph style and the page break, and the text items then follow on the same
            // paragraph.
            target.append(std::move(marker), true, paraNo);
            first = false;
        }
        for (RichItem& item : paragraph_) {
            // Only one item may be appended with true, as that begins a new paragraph; the others
            // continue it.
            if (first) {
                item.pageBreak = pageBreak;
                target.append(std::move(item), true, paraNo);
                first = false;
            } else {
                target.append(std::move(item), false);
            }
        }
        paragraph_.clear();
        pendingNewLine_ = false;
    }

    // True while every open table is still empty.
    bool tablesAreFresh() const
    {
        for (const OpenTable& table : tables_)
            if (!table.rows.empty() || !table.rowCells.empty() || !table.cell.isEmpty())
                return false;
        return true;
    }

    // Open tables down to level (cells not yet begun).
    void openTables(int level)
    {
        // A paragraph may jump several levels at once. One with \itap3 at the start of the text
        // opens three tables, and the outer two stay empty until the inner ones end and go into
        // their cells.
        while (static_cast<int>(tables_.size()) < level)
            tables_.emplace_back();
    }

    // Every table deeper than level ends, innermost first, each going into
    // the cell around it.
    void closeTables(int level)
    {
        while (static_cast<int>(tables_.size()) > std::max(level, 0))
            finishTable();
    }

    // A cell of the table at level ends (\cell for the outermost level,
    // \nestcell for the others).
    void endCell(int level)
    {
        level = std::clamp(level, 1, kMaxNesting);
        // Text before the cell mark has no \par of its own, so the mark ends its paragraph. The
        // level is passed along because the paragraph's own properties needn't say that it is in a
        // table.
        if (!paragraph_.empty() || !run_.isEmpty())
            endParagraph(level);
        closeTables(level);
        openTables(level);
        // This is tested after closeTables(), since a nested table that just ended may have filled
        // the cell. A cell that ends with such a table gets no extra empty paragraph.
        if (tables_[static_cast<size_t>(level) - 1].cell.isEmpty())
            endParagraph(level);  // an empty cell still holds its paragraph
        // Taken anew after the calls above, which may have moved the elements of tables_.
        OpenTable& table = tables_[static_cast<size_t>(level) - 1];
        table.rowCells.push_back(std::move(table.cell));
        table.cell = RichItems();
        if (static_cast<int>(table.rowCells.size()) > kMaxColumns)
            fail(QStringLiteral("Too many table cells in a row"));
    }

    // A row of the table at level ends (\row, \nestrow) with its definition.
    void endRow(int level, const RowDefinition& definition)
    {
        level = std::clamp(level, 1, kMaxNesting);
        // Tables inside the row's last cell that were left open end first.
        closeTables(level);
        // The last cell may lack its mark; text still waiting, or content already in the cell, is
        // then ended as a cell of this row.
        if (!paragraph_.empty() || !run_.isEmpty()
            || (static_cast<int>(tables_.size()) >= level && !tables_[static_cast<size_t>(level) - 1].cell.isEmpty()))
            endCell(level);
        if (static_cast<int>(tables_.size()) < level)
            return;
        OpenTable& table = tables_[static_cast<size_t>(level) - 1];
        if (table.rowCells.empty())
            return;  // a row without cells holds nothing
        TableRow row;
        // A copy, because the definition stays in force: a following row without its own \trowd
        // uses it again.
        row.definition = definition;
        row.definition.pending = CellDefinition();
        row.cells = std::move(table.rowCells);
        table.rowCells.clear();
        // Empty cell marks past the row's definitions are no cells: a writer
        // that defines the row again after a nested table (LibreOffice) ends
        // it with as many marks as it defines. Past ones with content stay.
        while (row.cells.size() > row.definition.cells.size() && isEmptyCell(row.cells.back()))
            row.cells.pop_back();
        if (row.cells.empty())
            return;
        // By now the cells have moved into row and rowCells is empty. If they were still there,
        // finishTable() would take them as an unfinished row of the old table.
        if (!table.rows.empty() && startsNewTable(table.rows, row)) {
            finishTable();
            openTables(level);
        }
        // Fetched again, because the old table may have been removed and a new one opened in its
        // place.
        OpenTable& into = tables_[static_cast<size_t>(level) - 1];
        into.cells += static_cast<qint64>(row.cells.size());
        if (into.cells > kMaxTableCells)
            fail(QStringLiteral("Table too large"));
        into.rows.push_back(std::move(row));
    }

    // A cell that holds nothing but empty text.
    static bool isEmptyCell(const RichItems& cell)
    {
        for (const RichItem& item : cell.items())
            if (item.kind != ItemKind::Text || !item.text.isEmpty())
                return false;
        return true;
    }

    // The edges of a row's cells that hold content, in twips, left to right.
    static std::vector<int> rowEdges(const TableRow& row)
    {
        std::vector<int> edges;
        int left = row.definition.left;
        edges.push_back(left);
        for (size_t c = 0; c < row.cells.size(); ++c) {
            // A cell beyond the definitions is taken to be an inch wide. An edge that doesn't lie
            // right of the one before it is moved one twip past it, so the edges strictly increase
            // and no cell is empty in width: 0, 2880, 2880 becomes 0, 2880, 2881.
            int right = c < row.definition.cells.size() ? row.definition.cells[c].right : left + 1440;
            if (right <= left)
                right = left + 1;
            edges.push_back(right);
            left = right;
        }
        return edges;
    }

    // Rows of one table may merge or split cells, so a row's edges are among
    // the table's column edges so far, or those among the row's; a row with
    // another number of cells than the one before whose edges cross the
    // table's belongs to a second table written right after the first.
    static bool startsNewTable(const std::vector<TableRow>& rows, const TableRow& next)
    {
        // Rows with equal numbers of cells are kept together without looking at their edges. The
        // earlier rows must not be empty, which endRow() checks before it calls.
        if (rows.back().cells.size() == next.cells.size())
            return false;
        std::vector<int> a;
        for (const TableRow& row : rows) {
            const std::vector<int> edges = rowEdges(row);
            a.insert(a.end(), edges.begin(), edges.end());
        }
        const std::vector<int> b = rowEdges(next);
        // Writers round edges differently: a pixel either way is one edge.
        auto within = [](const std::vector<int>& inner, const std::vector<int>& outer) {
            return std::all_of(inner.begin(), inner.end(), [&](int edge) {
                return std::any_of(outer.begin(), outer.end(), [&](int other) { return std::abs(edge - other) <= 15; });
            });
        };
        // An example with the table's edges at 0, 3000, 6000: a row at 0, 1500, 3000, 6000 only
        // splits a cell and belongs to it. A row at 0, 2000, 4000, 6000 has edges the table lacks
        // and lacks the table's 3000, so it begins a new table.
        return !within(a, b) && !within(b, a);
    }

    // The innermost open table ends: its item goes into the cell around it,
    // or into the document.
    void finishTable()
    {
        if (tables_.empty())
            return;
        // The level is noted before the pop below. It chooses the row definition for an unfinished
        // row and later tells whether the item goes into a cell or into the document.
        const int level = static_cast<int>(tables_.size());
        {
            // A row left open (no \row before the table's end) keeps its
            // cells; the paragraph that ended the table is not one of them.
            OpenTable& open = tables_.back();
            if (!open.cell.isEmpty()) {
                open.rowCells.push_back(std::move(open.cell));
                open.cell = RichItems();
            }
            if (!open.rowCells.empty()) {
                TableRow row;
                row.definition = level == 1 ? row_ : nestedRow_;
                row.definition.pending = CellDefinition();
                row.cells = std::move(open.rowCells);
                open.rowCells.clear();
                open.rows.push_back(std::move(row));
            }
        }
        OpenTable open = std::move(tables_.back());
        tables_.pop_back();
        // A table that was opened but got no rows leaves no item.
        if (open.rows.empty())
            return;
        std::vector<TableRow> rows = std::move(open.rows);

        // The column grid: every cell edge of every row.
        struct Span {
            int left, right;
        };
        std::vector<std::vector<Span>> spans(rows.size());
        std::set<int> edges;
        for (size_t r = 0; r < rows.size(); ++r) {
            // Only cells with content count: a definition is no cell of its own.
            const std::vector<int> rowEdge = rowEdges(rows[r]);
            edges.insert(rowEdge.front());
            for (size_t c = 1; c < rowEdge.size(); ++c) {
                spans[r].push_back({rowEdge[c - 1], rowEdge[c]});
                edges.insert(rowEdge[c]);
                // A grid of n columns has n + 1 edges, hence the extra one. Checking inside the
                // loop stops a damaged table before the set grows far beyond the bound.
                if (edges.size() > static_cast<size_t>(kMaxColumns) + 1)
                    fail(QStringLiteral("Too many table columns"));
            }
        }
        // The set has sorted the edges and removed doubles, and each gap between neighbours is a
        // column. Rows at 0, 3000, 6000 and 0, 1500, 6000 give the grid 0, 1500, 3000, 6000 with
        // three columns, and the first row's first cell spans two of them.
        const std::vector<int> grid(edges.begin(), edges.end());
        const int columns = std::max(1, static_cast<int>(grid.size()) - 1);
        auto columnOf = [&](int edge) {
            return static_cast<int>(std::lower_bound(grid.begin(), grid.end(), edge) - grid.begin());
        };

        std::vector<PlacedCell> placed;
        // For each column, the index in placed of the cell that a \clvmrg cell below may extend,
        // or -1 when there is none.
        std::vector<int> openVertical(static_cast<size_t>(columns), -1);
        bool anyBorder = false;
        TColor borderColor = clWindowText;
        int borderWidth = 1;
        for (size_t r = 0; r < rows.size(); ++r) {
            TableRow& row = rows[r];
            // The index of the last cell placed in this row, which a \clmrg cell extends. With -1
            // there is nothing to extend, and the merged cell is placed as a cell of its own.
            int previous = -1;
            for (size_t c = 0; c < spans[r].size(); ++c) {
                const CellDefinition definition = c < row.definition.cells.size() ? row.definition.cells[c] : CellDefinition();
                const int startCol = columnOf(spans[r][c].left);
                const int endCol = columnOf(spans[r][c].right);
                if (startCol >= columns)
                    continue;
                const int colSpan = std::max(1, endCol - startCol);
                // A merged cell only widens the cell to its left; what it holds itself isn't taken
                // over. The minimum keeps the span inside the grid.
                if (definition.merged && previous >= 0) {
                    PlacedCell& into = placed[static_cast<size_t>(previous)];
                    into.cell.colSpan = std::min(columns - into.col, into.cell.colSpan + colSpan);
                    continue;
                }
                if (definition.verticalMerged) {
                    const int open = openVertical[static_cast<size_t>(startCol)];
                    // Only a cell of the same width is continued, since a merge must stay a
                    // rectangle. Started in row 2 and continued in row 4, the span becomes 4 - 2 +
                    // 1 = 3. If the widths differ, the cell is placed on its own.
                    if (open >= 0 && placed[static_cast<size_t>(open)].cell.colSpan == colSpan) {
                        PlacedCell& into = placed[static_cast<size_t>(open)];
                        into.cell.rowSpan = static_cast<int>(r) - into.row + 1;
                        previous = -1;
                        continue;
                    }
                }
                PlacedCell cell;
                cell.row = static_cast<int>(r);
                cell.col = startCol;
                cell.cell.colSpan = colSpan;
                if (c < row.cells.size())
                    cell.cell.items = std::move(row.cells[c]);
                if (cell.cell.items.isEmpty())
                    cell.cell.items.addParagraph(QString(), 0);
                cell.cell.color = colorAt(definition.color, clNone);
                cell.cell.verticalAlign = definition.verticalAlign;
                // Unit 3 is twips, and unit 2 is fiftieths of a percent, stored as a negative
                // percentage: 2500 becomes -50. Any other unit leaves the default width. The
                // table's own width below follows the same rule.
                if (definition.widthUnit == 3 && definition.width > 0)
                    cell.cell.bestWidth = twipsToPixels(definition.width);
                else if (definition.widthUnit == 2 && definition.width > 0)
                    cell.cell.bestWidth = -std::clamp(definition.width / 50, 1, 100);
                if (definition.anyBorder) {
                    cell.cell.borderLeft = definition.sides[0];
                    cell.cell.borderTop = definition.sides[1];
                    cell.cell.borderRight = definition.sides[2];
                    cell.cell.borderBottom = definition.sides[3];
                    if (definition.sides[0] || definition.sides[1] || definition.sides[2] || definition.sides[3]) {
                        // The table has one border colour and width, so the first cell that shows
                        // a border decides both; later cells only choose their sides.
                        if (!anyBorder) {
                            borderColor = colorAt(definition.borderColor, clWindowText);
                            borderWidth = std::max(1, twipsToPixels(definition.borderWidth));
                        }
                        anyBorder = true;
                    }
                }
                placed.push_back(std::move(cell));
                previous = static_cast<int>(placed.size()) - 1;
                // A cell without \clvmgf sets its columns back to -1, so a \clvmrg further down
                // can't reach across it to an older merge.
                for (int k = startCol; k < startCol + colSpan && k < columns; ++k)
                    openVertical[static_cast<size_t>(k)] = definition.verticalFirst ? previous : -1;
            }
        }
        // A grid far larger than the cells read is damage, not a table.
        if (static_cast<qint64>(rows.size()) * columns > 64 * (static_cast<qint64>(placed.size()) + 1))
            fail(QStringLiteral("Damaged table size"));
        // Spans that would cross another cell are cut back to one cell.
        std::vector<int> owner(static_cast<size_t>(rows.size()) * static_cast<size_t>(columns), -1);
        for (size_t k = 0; k < placed.size(); ++k) {
            PlacedCell& cell = placed[k];
            // After these clamps the cell lies inside the grid, which the indexing of owner below
            // depends on.
            cell.cell.colSpan = std::clamp(cell.cell.colSpan, 1, columns - cell.col);
            cell.cell.rowSpan = std::clamp(cell.cell.rowSpan, 1, static_cast<int>(rows.size()) - cell.row);
            bool clash = false;
            for (int r = cell.row; r < cell.row + cell.cell.rowSpan && !clash; ++r)
                for (int c = cell.col; c < cell.col + cell.cell.colSpan; ++c)
                    if (owner[static_cast<size_t>(r) * columns + c] >= 0)
                        clash = true;
            // First the cell shrinks to a single place; only if that place is taken too is it
            // dropped. The row of -1 marks it, and removal waits until the loop is done so that
            // the indexes in placed don't shift.
            if (clash) {
                cell.cell.rowSpan = cell.cell.colSpan = 1;
                if (owner[static_cast<size_t>(cell.row) * columns + cell.col] >= 0) {
                    cell.row = -1;  // dropped below
                    continue;
                }
            }
            for (int r = cell.row; r < cell.row + cell.cell.rowSpan; ++r)
                for (int c = cell.col; c < cell.col + cell.cell.colSpan; ++c)
                    owner[static_cast<size_t>(r) * columns + c] = static_cast<int>(k);
        }
        std::erase_if(placed, [](const PlacedCell& cell) { return cell.row < 0; });

        auto table = std::make_unique<RichTable>(0, 0);
        const RowDefinition& first = rows.front().definition;
        if (first.widthUnit == 3 && first.width > 0)
            table->bestWidth = twipsToPixels(first.width);
        else if (first.widthUnit == 2 && first.width > 0)
            table->bestWidth = -std::clamp(first.width / 50, 1, 100);
        if (anyBorder) {
            table->cellBorderWidth = borderWidth;
            table->cellBorderStyle = TableBorderStyle::Color;
            table->cellBorderColor = borderColor;
            table->cellBorderLightColor = borderColor;
        }
        if (!table->fillCells(static_cast<int>(rows.size()), columns, std::move(placed)))
            fail(QStringLiteral("Damaged table"));
        RichItem item;
        item.kind = ItemKind::Table;
        item.table = std::move(table);
        if (pendingCheckpoint_) {
            item.checkpoint = pendingCheckpoint_;
            pendingCheckpoint_.reset();
        }
        // Only a table in the document itself can carry a page break; one inside a cell drops it.
        item.pageBreak = open.pageBreak && level == 1;
        // The finished table was popped above, so the last open table is now the one around it.
        RichItems& into = level > 1 ? tables_.back().cell : out_.items;
        into.append(std::move(item), true, 0);
    }

    // The end of the document's group: its last paragraph (which needs no
    // \par) and the tables still open.
    void finishDocument()
    {
        flushBytes();
        flushRun();
        // Only a paragraph with items is ended here. Text that already closed with \par gets no
        // extra empty paragraph at the end.
        if (!paragraph_.empty())
            endParagraph();
        closeTables(0);
    }

    // ---- control words ----

    // The row definition that table words describe: a nested row's inside
    // \nesttableprops, else the outermost table's.
    RowDefinition& rowDefinition()
    {
        // Nested groups copy the destination, so words in braces inside \nesttableprops still
        // reach the nested definition.
        return state().dest == Dest::NestedRowProps ? nestedRow_ : row_;
    }

    // Applies a kind to the side named last. \brdrnone switches the side off but leaves anyBorder
    // set, as the cell has then stated its borders. With no target, or a row border as the target,
    // the kind is dropped.
    void setBorderKind(BorderKind kind)
    {
        switch (borderTarget_) {
        case BorderTarget::Paragraph:
            state().para.border = kind;
            break;
        case BorderTarget::CellLeft: case BorderTarget::CellTop: case BorderTarget::CellRight: case BorderTarget::CellBottom: {
            CellDefinition& cell = rowDefinition().pending;
            cell.anyBorder = true;
            cell.sides[static_cast<int>(borderTarget_) - static_cast<int>(BorderTarget::CellLeft)] = kind != BorderKind::None;
            break;
        }
        default:
            break;
        }
    }

    // Carries out one known word on the current group. A change of destination lasts until the
    // group's closing brace, where popGroup() picks up the result. The variable dest keeps the
    // destination from before the change; the cases test it because most words mean something only
    // in one place. The reference s stays valid, as no case pushes or pops a group.
    void controlWord(Word word, bool hasParameter, int value)
    {
        GroupState& s = state();
        // Switch words are on without a number or with any number but 0: \b and \b1 turn bold on,
        // \b0 turns it off.
        const bool on = !hasParameter || value != 0;
        const Dest dest = s.dest;
        switch (word) {
        // The header.
        case Word::rtf: case Word::ansi: break;
        case Word::mac: documentCodePage_ = 10000; break;
        case Word::pc: documentCodePage_ = 437; break;
        case Word::pca: documentCodePage_ = 850; break;
        case Word::ansicpg:
            // A page the converter doesn't support is ignored, and the one set before stays.
            if (value > 0 && IsConvertibleCodePage(value))
                documentCodePage_ = value;
            break;
        case Word::deff:
            defaultFont_ = value;
            // The body's groups copy this state, so text that names no font uses the default one
            // as well.
            s.chars.font = value;
            break;
        case Word::fonttbl: s.dest = Dest::FontTable; break;
        case Word::colortbl: s.dest = Dest::ColorTable; break;
        case Word::stylesheet: s.dest = Dest::StyleSheet; break;
        case Word::f:
            // The same word has three uses: it begins an entry in the font table, names the font
            // of a list level, or sets the text's font. In the table it also resets the entry, so
            // nothing of a font left unfinished leaks into this one.
            if (dest == Dest::FontTable) {
                fontNumber_ = value;
                fontName_.clear();
                fontCharset_ = 1;
                fontCodePage_ = 0;
            } else if (dest == Dest::ListLevel) {
                listLevelFont_ = value;
            } else {
                s.chars.font = value;
            }
            break;
        case Word::fcharset: if (dest == Dest::FontTable) fontCharset_ = value; break;
        case Word::cpg: if (dest == Dest::FontTable && value > 0 && IsConvertibleCodePage(value)) fontCodePage_ = value; break;
        case Word::red: red_ = std::clamp(value, 0, 255); colorSeen_ = true; break;
        case Word::green: green_ = std::clamp(value, 0, 255); colorSeen_ = true; break;
        case Word::blue: blue_ = std::clamp(value, 0, 255); colorSeen_ = true; break;
        case Word::s:
            if (dest == Dest::StyleEntry) {
                styleNumber_ = value;
            } else if (dest == Dest::Text) {
                const auto style = styles_.find(value);
                if (style != styles_.end()) {
                    // A style brings its whole set of properties, but table and list membership
                    // belong to the paragraph and the link to the field around the text. They are
                    // carried over, as \intbl or \ls may come before \s and would otherwise be
                    // lost.
                    ParaProps para = style->second.para;
                    para.inTable = s.para.inTable;
                    para.nesting = s.para.nesting;
                    para.listOverride = s.para.listOverride;
                    para.listLevel = s.para.listLevel;
                    para.pageBreakBefore = s.para.pageBreakBefore || para.pageBreakBefore;
                    s.para = para;
                    const int link = s.chars.link;
                    s.chars = style->second.chars;
                    s.chars.link = link;
                }
                // The number is kept even when the style is unknown; paraStyleOf() then finds no
                // name for it and makes one up.
                s.para.style = value;
            }
            break;
        case Word::cs:
            if (dest == Dest::StyleEntry) {
                styleNumber_ = value;
                styleEntry_.character = true;
            } else if (dest == Dest::Text) {
                // A character style replaces the character properties as a whole, including what
                // was set before it in the group; only the link remains. Direct formatting has to
                // follow \cs to have an effect.
                const auto style = styles_.find(value + (1 << 20));
                if (style != styles_.end()) {
                    const int link = s.chars.link;
                    s.chars = style->second.chars;
                    s.chars.link = link;
                }
                s.chars.charStyle = value;
            }
            break;
        case Word::ds: case Word::ts:
            if (dest == Dest::StyleEntry)
                s.dest = Dest::Skip;  // section and table styles carry nothing we keep
            break;
        case Word::plain: {
            // The link comes from the field and is no formatting, so \plain inside a link's text
            // must not end it.
            const int link = s.chars.link;
            s.chars = CharProps();
            s.chars.charStyle = -1;
            s.chars.font = defaultFont_;
            s.chars.link = link;
            break;
        }
        case Word::pard: {
            s.para = ParaProps();  // table membership too: \intbl and \itap come again
            borderTarget_ = BorderTarget::None;
            break;
        }
        // Character formatting.
        case Word::b: s.chars.bold = on; break;
        case Word::i: s.chars.italic = on; break;
        case Word::ul: case Word::ulvariant: s.chars.underline = on; break;
        case Word::ulnone: s.chars.underline = false; break;
        case Word::strike: case Word::striked: s.chars.strike = on; break;
        case Word::caps: case Word::scaps: s.chars.caps = on; break;
        case Word::super: s.chars.script = 1; break;
        case Word::sub: s.chars.script = -1; break;
        case Word::nosupersub: s.chars.script = 0; s.chars.offset = 0; break;
        // Without a number the shift is 6 half-points, and \dn stores the same as a negative
        // value. An explicit 0 ends the shift.
        case Word::up: s.chars.offset = hasParameter ? std::clamp(value, 0, 3276) : 6; break;
        case Word::dn: s.chars.offset = -(hasParameter ? std::clamp(value, 0, 3276) : 6); break;
        case Word::fs:
            // A list level stores whole points while text keeps half-points, hence the division:
            // \fs24 sets 12 here and 24 below.
            if (dest == Dest::ListLevel)
                listLevel_.fontSize = std::clamp(hasParameter ? value / 2 : 12, 1, 1638);
            else
                s.chars.halfPoints = std::clamp(hasParameter ? value : 24, 2, 3276);
            break;
        case Word::cf: s.chars.color = value; break;
        case Word::cb: case Word::highlight: case Word::chcbpat: s.chars.back = value; break;
        case Word::uc: s.unicodeSkip = std::clamp(value, 0, 16); break;
        case Word::u: {
            const int code = value < 0 ? value + 65536 : value;
            if (code >= 0 && code <= 0xFFFF)
                addText(QString(QChar(static_cast<char16_t>(code))));
            skipCount_ = s.unicodeSkip;
            break;
        }
        case Word::emdash: addText(QString(QChar(0x2014))); break;
        case Word::endash: addText(QString(QChar(0x2013))); break;
        case Word::bullet: addText(QString(QChar(0x2022))); break;
        case Word::lquote: addText(QString(QChar(0x2018))); break;
        case Word::rquote: addText(QString(QChar(0x2019))); break;
        case Word::ldblquote: addText(QString(QChar(0x201C))); break;
        case Word::rdblquote: addText(QString(QChar(0x201D))); break;
        case Word::emspace: addText(QString(QChar(0x2003))); break;
        case Word::enspace: addText(QString(QChar(0x2002))); break;
        case Word::qmspace: addText(QString(QChar(0x2005))); break;
        case Word::zwj: addText(QString(QChar(0x200D))); break;
        case Word::zwnj: addText(QString(QChar(0x200C))); break;
        case Word::ltrmark: addText(QString(QChar(0x200E))); break;
        case Word::rtlmark: addText(QString(QChar(0x200F))); break;
        case Word::tab: addText(QStringLiteral("\t")); break;
        // Breaks.
        case Word::par:
            if (dest == Dest::Text)
                endParagraph();
            break;
        case Word::line:
            if (dest == Dest::Text) {
                flushRun();
                // The break isn't an item of its own but a mark on the next item, which is why the
                // run before it is ended first.
                pendingNewLine_ = true;
            }
            break;
        case Word::page:
            if (dest == Dest::Text) {
                // The text before the break becomes a paragraph of its own. Tables are closed only
                // when the current paragraph lies outside them; then the break applies to what
                // follows the table.
                flushRun();
                if (!paragraph_.empty())
                    endParagraph();
                if (levelOf(s.para) == 0)
                    closeTables(0);
                pendingPageBreak_ = true;
            }
            break;
        case Word::pagebb: s.para.pageBreakBefore = on; break;
        // Paragraph formatting.
        case Word::ql: s.para.alignment = ParaAlignment::Left; break;
        case Word::qr: s.para.alignment = ParaAlignment::Right; break;
        case Word::qc: s.para.alignment = ParaAlignment::Center; break;
        case Word::qj: case Word::qd: s.para.alignment = ParaAlignment::Justify; break;
        case Word::fi:
            if (dest == Dest::ListLevel) listLevelFirst_ = value; else s.para.firstIndent = value;
            break;
        case Word::li: case Word::lin:
            if (dest == Dest::ListLevel) listLevelLeft_ = value; else s.para.leftIndent = value;
            break;
        case Word::ri: case Word::rin: s.para.rightIndent = value; break;
        case Word::sb: s.para.spaceBefore = value; break;
        case Word::sa: s.para.spaceAfter = value; break;
        case Word::sl: s.para.lineSpacing = value; break;
        case Word::slmult: s.para.lineMultiple = on; break;
        case Word::cbpat: s.para.shading = value; break;
        case Word::brdrt: case Word::brdrb: case Word::brdrl: case Word::brdrr: case Word::box:
            borderTarget_ = BorderTarget::Paragraph;
            // The sides add up, so \brdrt followed by \brdrb keeps both. The kind, width and
            // colour are shared by them, and the last ones given count.
            s.para.borderSides |= word == Word::brdrt ? 1 : word == Word::brdrb ? 2 : word == Word::brdrl ? 4 : word == Word::brdrr ? 8 : 15;
            break;
        case Word::brdrs: case Word::brdrother: setBorderKind(BorderKind::Single); break;
        case Word::brdrdb: setBorderKind(BorderKind::Double); break;
        case Word::brdrth: setBorderKind(BorderKind::Thick); break;
        case Word::brdrnone: setBorderKind(BorderKind::None); break;
        case Word::brdrw:
            if (borderTarget_ == BorderTarget::Paragraph)
                s.para.borderWidth = std::clamp(value, 0, 1000);
            else if (borderTarget_ >= BorderTarget::CellLeft && borderTarget_ <= BorderTarget::CellBottom)
                rowDefinition().pending.borderWidth = std::clamp(value, 0, 1000);
            break;
        case Word::brdrcf:
            if (borderTarget_ == BorderTarget::Paragraph)
                s.para.borderColor = value;
            else if (borderTarget_ >= BorderTarget::CellLeft && borderTarget_ <= BorderTarget::CellBottom)
                rowDefinition().pending.borderColor = value;
            break;
        case Word::rtlpar: s.para.rightToLeft = true; break;
        case Word::ltrpar: s.para.rightToLeft = false; break;
        // Tables.
        case Word::intbl: s.para.inTable = on; break;
        case Word::itap: s.para.nesting = std::clamp(value, 0, kMaxNesting); break;
        case Word::cell:
            if (dest == Dest::Text)
                endCell(1);
            break;
        case Word::row:
            if (dest == Dest::Text)
                endRow(1, row_);
            break;
        case Word::nestcell:
            if (dest == Dest::Text)
                endCell(std::max(2, levelOf(s.para)));
            break;
        case Word::nesttableprops:
            // A nested row's definition comes after its cells, just before
            // its \nestrow.
            if (dest == Dest::Text)
                s.dest = Dest::NestedRowProps;
            break;
        case Word::nestrow:
            // The group of \nesttableprops copied the paragraph properties around it, so the
            // nesting level is still known inside it.
            if (dest == Dest::Text || dest == Dest::NestedRowProps)
                endRow(std::max(2, levelOf(s.para)), nestedRow_);
            break;
        case Word::trowd:
            rowDefinition() = RowDefinition();
            borderTarget_ = BorderTarget::None;
            break;
        case Word::trleft: rowDefinition().left = value; break;
        case Word::trwWidth: rowDefinition().width = value; break;
        case Word::trftsWidth: rowDefinition().widthUnit = value; break;
        case Word::cellx:
            if (rowDefinition().cells.size() >= static_cast<size_t>(kMaxColumns))
                fail(QStringLiteral("Too many table cells in a row"));
            rowDefinition().pending.right = value;
            // The words for a cell come before its \cellx, so the pending cell is complete at this
            // point. The border target is cleared so that border words after it don't fall on the
            // next cell before that names a side.
            rowDefinition().cells.push_back(rowDefinition().pending);
            rowDefinition().pending = CellDefinition();
            borderTarget_ = BorderTarget::None;
            break;
        case Word::clwWidth: rowDefinition().pending.width = value; break;
        case Word::clftsWidth: rowDefinition().pending.widthUnit = value; break;
        case Word::clcbpat: rowDefinition().pending.color = value; break;
        case Word::clmgf: rowDefinition().pending.mergeFirst = true; break;
        case Word::clmrg: rowDefinition().pending.merged = true; break;
        case Word::clvmgf: rowDefinition().pending.verticalFirst = true; break;
        case Word::clvmrg: rowDefinition().pending.verticalMerged = true; break;
        case Word::clvertalt: rowDefinition().pending.verticalAlign = CellVerticalAlign::Top; break;
        case Word::clvertalc: rowDefinition().pending.verticalAlign = CellVerticalAlign::Middle; break;
        case Word::clvertalb: rowDefinition().pending.verticalAlign = CellVerticalAlign::Bottom; break;
        case Word::clbrdrl: borderTarget_ = BorderTarget::CellLeft; rowDefinition().pending.anyBorder = true; break;
        case Word::clbrdrt: borderTarget_ = BorderTarget::CellTop; rowDefinition().pending.anyBorder = true; break;
        case Word::clbrdrr: borderTarget_ = BorderTarget::CellRight; rowDefinition().pending.anyBorder = true; break;
        case Word::clbrdrb: borderTarget_ = BorderTarget::CellBottom; rowDefinition().pending.anyBorder = true; break;
        case Word::trbrdrt: case Word::trbrdrl: case Word::trbrdrb: case Word::trbrdrr: case Word::trbrdrh: case Word::trbrdrv:
            borderTarget_ = BorderTarget::Row;
            break;
        // Lists.
        case Word::listtable: s.dest = Dest::ListTable; break;
        case Word::list:
            if (dest == Dest::ListTable) {
                if (lists_.size() >= static_cast<size_t>(kMaxTableEntries))
                    fail(QStringLiteral("Too many lists"));
                lists_.push_back(ListDefinition());
                s.dest = Dest::List;
            }
            break;
        case Word::listid:
            // In a \list group this is the list's own id; in an override it names the list
            // referred to. popGroup() joins the override's two numbers when its group closes.
            if (dest == Dest::List && !lists_.empty())
                lists_.back().id = value;
            else if (dest == Dest::ListOverride)
                overrideList_ = value;
            break;
        case Word::listlevel:
            if (dest == Dest::List) {
                s.dest = Dest::ListLevel;
                // The level is gathered in members, because its parts come from nested groups
                // whose states are lost on closing. They are reset here so that nothing is carried
                // over from the level before.
                listLevel_ = ListLevel();
                levelText_.clear();
                listLevelFont_ = -1;
                listLevelFirst_ = listLevelLeft_ = 0;
            }
            break;
        case Word::levelnfc: case Word::levelnfcn:
            if (dest == Dest::ListLevel)
                listLevel_.kind = kindOfNumberFormat(value);
            break;
        case Word::levelstartat:
            if (dest == Dest::ListLevel)
                listLevel_.startFrom = std::clamp(value, 0, 32767);
            break;
        case Word::leveltext:
            if (dest == Dest::ListLevel) {
                s.dest = Dest::LevelText;
                levelText_.clear();
            }
            break;
        case Word::listoverridetable: s.dest = Dest::ListOverrideTable; break;
        case Word::listoverride:
            if (dest == Dest::ListOverrideTable) {
                if (listOverrides_.size() >= static_cast<size_t>(kMaxTableEntries))
                    fail(QStringLiteral("Too many lists"));
                s.dest = Dest::ListOverride;
                overrideList_ = 0;
                overrideNumber_ = 0;
            }
            break;
        case Word::ls:
            if (dest == Dest::ListOverride)
                overrideNumber_ = value;
            else
                s.para.listOverride = value;
            break;
        case Word::ilvl: s.para.listLevel = std::clamp(value, 0, kMaxListLevels - 1); break;
        case Word::pn:
            // Only a \pn in the document text describes the paragraph around it; elsewhere the
            // group is skipped.
            if (dest == Dest::Text) {
                s.dest = Dest::OldList;
                oldList_ = OldListState();
            } else {
                s.dest = Dest::Skip;
            }
            break;
        // \pnlvl counts from 1, while the levels here count from 0.
        case Word::pnlvl: if (dest == Dest::OldList) oldList_.level = std::clamp(value - 1, 0, kMaxListLevels - 1); break;
        case Word::pnlvlblt: if (dest == Dest::OldList) oldList_.bullet = true; break;
        case Word::pnlvlbody: case Word::pnlvlcont: break;
        case Word::pndec: oldList_.kind = ListKind::Decimal; break;
        case Word::pnucrm: oldList_.kind = ListKind::UpperRoman; break;
        case Word::pnlcrm: oldList_.kind = ListKind::LowerRoman; break;
        case Word::pnucltr: oldList_.kind = ListKind::UpperAlpha; break;
        case Word::pnlcltr: oldList_.kind = ListKind::LowerAlpha; break;
        case Word::pnstart: oldList_.start = std::clamp(value, 0, 32767); break;
        case Word::pnf: oldList_.font = value; break;
        case Word::pntxta: if (dest == Dest::OldList) s.dest = Dest::OldListAfter; break;
        case Word::pntxtb: if (dest == Dest::OldList) s.dest = Dest::OldListBefore; break;
        // Pictures.
        case Word::pict:
            // In a shape, the name read from \sn decides whether the value is its picture;
            // pictures of other properties are skipped. This relies on \sn coming before \sv in
            // the property's group.
            if (dest == Dest::Text || (dest == Dest::ShapePropertyValue && shapeProperty_ == QLatin1String("pib"))) {
                s.dest = Dest::Picture;
                picture_ = PictureState();
            } else {
                s.dest = Dest::Skip;
            }
            break;
        case Word::pngblip: picture_.format = QStringLiteral("png"); break;
        case Word::jpegblip: picture_.format = QStringLiteral("jpeg"); break;
        case Word::dibitmap: picture_.format = QStringLiteral("dib"); break;
        case Word::wmetafile: picture_.format = QStringLiteral("wmf"); break;
        case Word::emfblip: picture_.format = QStringLiteral("emf"); break;
        case Word::wbitmap: case Word::macpict:
            if (dest == Dest::Picture)
                s.dest = Dest::Skip;  // device-dependent forms this system cannot show
            break;
        case Word::picw: picture_.picw = std::clamp(value, 0, 1 << 20); break;
        case Word::pich: picture_.pich = std::clamp(value, 0, 1 << 20); break;
        case Word::picwgoal: picture_.goalw = std::clamp(value, 0, 1 << 24); break;
        case Word::pichgoal: picture_.goalh = std::clamp(value, 0, 1 << 24); break;
        case Word::picscalex: picture_.scalex = value; break;
        case Word::picscaley: picture_.scaley = value; break;
        case Word::bin: break;
        // Fields, bookmarks, objects.
        case Word::field:
            if (dest == Dest::Text) {
                // Fields nest through their results, so the open ones are bounded like groups.
                if (fields_.size() >= static_cast<size_t>(kMaxDepth))
                    fail(QStringLiteral("RTF groups nested too deeply"));
                fields_.push_back(FieldState());
                s.dest = Dest::Field;
            } else {
                s.dest = Dest::Skip;
            }
            break;
        case Word::fldinst:
            s.dest = dest == Dest::Field ? Dest::FieldInstruction : Dest::Skip;
            break;
        case Word::fldrslt:
            if (dest == Dest::Field && !fields_.empty()) {
                // The instruction has normally been evaluated when its group closed; this covers a
                // result that opens without that, and does nothing otherwise.
                evaluateField();
                if (fields_.back().skipResult) {
                    s.dest = Dest::Skip;
                } else {
                    s.dest = Dest::Text;
                    // Groups inside the result copy the link with the character properties. A
                    // field without a link of its own leaves the surrounding field's link in
                    // place.
                    if (fields_.back().link)
                        s.chars.link = fields_.back().link;
                }
            } else {
                s.dest = Dest::Skip;
            }
            break;
        case Word::bkmkstart:
            if (dest == Dest::Text) {
                s.dest = Dest::Bookmark;
                bookmark_.clear();
            } else {
                s.dest = Dest::Skip;
            }
            break;
        case Word::object: case Word::shp: case Word::upr:
            if (dest == Dest::Text) {
                s.dest = Dest::Container;
                if (word == Word::shp) {
                    // Each shape starts without a picture and without a size, so an earlier one
                    // can't suppress this shape's result or size its picture.
                    shapeGavePicture_ = false;
                    shapeLeft_ = shapeRight_ = shapeTop_ = shapeBottom_ = 0;
                }
            }
            break;
        case Word::result: case Word::ud:
            if (dest == Dest::Container)
                s.dest = Dest::Text;
            break;
        case Word::shprslt:
            // The result stands in for the shape's picture when that is read.
            if (dest == Dest::Container)
                s.dest = shapeGavePicture_ ? Dest::Skip : Dest::Text;
            break;
        case Word::shpinst:
            s.dest = dest == Dest::Container ? Dest::ShapeInstruction : Dest::Skip;
            break;
        case Word::shpleft: shapeLeft_ = value; break;
        case Word::shpright: shapeRight_ = value; break;
        case Word::shptop: shapeTop_ = value; break;
        case Word::shpbottom: shapeBottom_ = value; break;
        case Word::sp:
            if (dest == Dest::ShapeInstruction)
                s.dest = Dest::ShapeProperty;
            break;
        case Word::sn:
            if (dest == Dest::ShapeProperty) {
                s.dest = Dest::ShapePropertyName;
                shapeProperty_.clear();
            }
            break;
        case Word::sv:
            if (dest == Dest::ShapeProperty)
                s.dest = Dest::ShapePropertyValue;
            break;
        case Word::shppict:
            // The picture inside is read; a fallback read before it from a
            // \nonshppict beside it gives way.
            if (dest == Dest::Text) {
                s.shapePicture = true;
                flushRun();
                // Groups are numbered as they open, so the next one after a closed group has the
                // number noted plus 1. If \nonshppict is group 7 and its \pict group 8, then 8 is
                // noted when 7 closes, and a \shppict beside it opens as 9. The checks on index
                // and kind make sure that the item removed is a picture still in this paragraph.
                if (s.id == fallbackClosedAt_ + 1 && fallbackIndex_ >= 0 && fallbackIndex_ < static_cast<int>(paragraph_.size())
                    && paragraph_[static_cast<size_t>(fallbackIndex_)].kind == ItemKind::Picture)
                    paragraph_.erase(paragraph_.begin() + fallbackIndex_);
                fallbackIndex_ = -1;
            }
            break;
        case Word::nonshppict:
            // Only for readers without \shppict: read when no \shppict
            // stands beside it.
            if (dest != Dest::Text || s.id == shapePictureClosedAt_ + 1) {
                s.dest = Dest::Skip;
            } else {
                flushRun();
                s.fallbackPicture = true;
                // After the flush this is the place where the fallback's picture will go, if it
                // gives one.
                fallbackIndex_ = static_cast<int>(paragraph_.size());
            }
            break;
        case Word::zttablegap:
            // The mark concerns the whole paragraph, so it is kept in a member until
            // endParagraph() uses it up; the group's own content is dropped.
            if (dest == Dest::Text)
                tableGap_ = true;
            s.dest = Dest::Skip;
            break;
        case Word::skip:
            s.dest = Dest::Skip;
            break;
        }
    }

    const QByteArray& data_;
    RichDocument& out_;
    const RtfReadOptions& options_;
    qsizetype pos_ = 0;
    std::vector<GroupState> stack_;
    // The characters of a Unicode fallback still to be skipped. Opening or closing a group sets it
    // to 0.
    int skipCount_ = 0;
    bool ignorableNext_ = false;
    // These bytes must belong to the current group and font, so whatever changes either of them
    // calls flushBytes() first.
    std::string pendingBytes_;
    int documentCodePage_ = 1252;
    int defaultFont_ = -1;

    int groupCount_ = 0;

    // Pictures of shapes.
    QString shapeProperty_;       // the \sn of the shape property being read
    bool shapeGavePicture_ = false;
    int shapeLeft_ = 0, shapeRight_ = 0, shapeTop_ = 0, shapeBottom_ = 0;  // twips
    // The start value has to be below -1: the outermost group has the number 0, which would count
    // as standing beside a group closed at -1.
    int shapePictureClosedAt_ = -2;  // groupCount_ when the last \shppict group closed
    int fallbackClosedAt_ = -2;      // groupCount_ when the last \nonshppict read closed
    int fallbackIndex_ = -1;         // that fallback picture's place in the paragraph

    // Tables of the header.
    std::map<int, FontEntry> fonts_;
    int fontNumber_ = 0, fontCharset_ = 1, fontCodePage_ = 0;
    QString fontName_;
    std::vector<TColor> colors_;
    int red_ = 0, green_ = 0, blue_ = 0;
    bool colorSeen_ = false;
    // Paragraph styles are kept under their own numbers and character styles under theirs plus 1
    // << 20, so \s1 and \cs1 don't overwrite each other.
    std::map<int, StyleEntry> styles_;
    StyleEntry styleEntry_;
    int styleNumber_ = 0;
    std::vector<ListDefinition> lists_;
    ListLevel listLevel_;
    QString levelText_;
    int listLevelFont_ = -1, listLevelFirst_ = 0, listLevelLeft_ = 0;
    std::map<int, int> listOverrides_;  // \ls number -> \listid
    int overrideList_ = 0, overrideNumber_ = 0;
    // A cache of sheet numbers by \ls number; -1 records that no list was found.
    std::map<int, int> listStyleOfOverride_;
    OldListState oldList_;

    // The text being read.
    std::map<CharProps, int> textStyles_;
    std::vector<QString> linkTargets_;
    // runProps_ is meaningful only while run_ holds text; it is set again when a new run begins.
    QString run_;
    CharProps runProps_;
    // The items of the paragraph being read. They can't go to the document earlier, because the
    // paragraph's level, style and list are known only at its end.
    std::vector<RichItem> paragraph_;
    bool pendingNewLine_ = false;
    bool pendingPageBreak_ = false;
    std::optional<QString> pendingCheckpoint_;
    QString bookmark_;
    PictureState picture_;
    // One entry for each open \field group, innermost last, so a field inside another field's
    // result has its own instruction and link.
    std::vector<FieldState> fields_;
    // A member of the reader and not of the group, so a closing brace doesn't restore it; \pard,
    // \trowd and \cellx clear it.
    BorderTarget borderTarget_ = BorderTarget::None;

    // The table being read.
    RowDefinition row_;
    RowDefinition nestedRow_;            // the last \nesttableprops
    std::vector<OpenTable> tables_;      // one per nesting level, outermost first
    bool tableGap_ = false;              // the paragraph holds the writer's \zttablegap
};

}  // namespace

bool looksLikeRtf(const QByteArray& data)
{
    // The opening must be the very first bytes; a space or byte order mark before it makes the
    // data no RTF. read() relies on this for its first group.
    return data.startsWith("{\\rtf");
}

bool loadRichRtf(const QByteArray& data, RichDocument& target, QString* error, const RtfReadOptions& options)
{
    // A new reader is made inside the callback, since one reader can't read twice. It fills the
    // document handed to it, and damaged input leaves the callback as a RichReadFailure.
    return loadRichDocument([&](RichDocument& out) { RtfReader(data, out, options).read(); }, target, error);
}

bool insertRichRtf(const QByteArray& data, RichDocument& target, int after, QString* error, const RtfReadOptions& options)
{
    // The same read as for loading; only what is done with the resulting document differs, and
    // after is passed on for its place in the target.
    return insertRichDocument([&](RichDocument& out) { RtfReader(data, out, options).read(); }, target, after, error);
}
