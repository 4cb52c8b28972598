// Formatting steps of richdoc_probe edit scripts (see format_steps.h).
#include "platform/richtext/probe/format_steps.h"

#include "platform/richtext/edit/rich_edit.h"
#include "platform/richtext/view/rich_painting.h"

#include <QFile>

#include <map>
#include <optional>

namespace {

// Turns a colour word into a TColor: "none" gives clNone, and '#' with six hex digits is split
// into red, green and blue bytes. "#FF8000" becomes 0xFF8000, so red is 0xFF (255), green 0x80
// (128) and blue 0. Other text, the empty string included, gives nullopt, which callers must test
// before they use the value.
std::optional<TColor> parseColor(const QString& text)
{
    if (text == QLatin1String("none"))
        return clNone;
    if (text.size() == 7 && text.startsWith(QLatin1Char('#'))) {
        // toUInt returns 0 on failure, which would otherwise read as black, so this flag is what
        // tells "#000000" from bad digits.
        bool ok = false;
        const uint rgb = text.mid(1).toUInt(&ok, 16);
        if (ok)
            return RGBColor((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
    }
    return std::nullopt;
}

// Reads a place written as zero or more cell steps and a final position, separated by slashes. "7"
// gives an empty path and position 7; "2.0.1/5" gives one CellStep{2, 0, 1} and position 5; more
// steps before the last slash reach deeper nested cells. A step without exactly three dotted
// parts, or a last part that isn't a number, gives nullopt.
std::optional<EditPlace> parsePlace(const QString& text)
{
    EditPlace place;
    const QStringList parts = text.split(QLatin1Char('/'));
    // Stops one short of the end because the last part is the position, not a cell step.
    for (int i = 0; i + 1 < parts.size(); ++i) {
        const QStringList step = parts[i].split(QLatin1Char('.'));
        if (step.size() != 3)
            return std::nullopt;
        place.path.push_back(CellStep{step[0].toInt(), step[1].toInt(), step[2].toInt()});
    }
    bool ok = false;
    // split on an empty string still yields one empty part, so back() is valid here and empty
    // input fails in toInt instead.
    place.pos = parts.back().toInt(&ok);
    if (!ok)
        return std::nullopt;
    return place;
}

// The result has three states: on, off and not a switch word. Callers test the optional first and
// then dereference it, since a plain truth test only says that the word was valid, not that it was
// "on". Matching is case-sensitive.
std::optional<bool> parseSwitch(const QString& text)
{
    if (text == QLatin1String("on"))
        return true;
    if (text == QLatin1String("off"))
        return false;
    return std::nullopt;
}

// Runs a document operation on the editor.
template <class Operation>
bool run(RichEdit& edit, Operation operation)
{
    // The operation's own bool goes back to applyOperation, and its result back to the caller. The
    // steps below discard that result, so an operation that returns false is not reported as a
    // script error.
    return edit.applyOperation([&](DocumentEditor& editor, const EditSelection& selection) {
        return operation(editor, selection);
    });
}

// Character formatting. words[0] names the step and words[1] holds its value; value() yields an
// empty string for a missing word, so short commands need no size check. Returns false only after
// setting *error. The returns use the comma operator: the assignment or edit runs first, then the
// bool is the result.
bool applyStep(RichEdit& edit, const QStringList& words, const QString& rest, QString* error)
{
    static const std::map<QString, FontFlag> flags{
        {QStringLiteral("bold"), FontFlag::Bold},         {QStringLiteral("italic"), FontFlag::Italic},
        {QStringLiteral("underline"), FontFlag::Underline}, {QStringLiteral("strikeout"), FontFlag::StrikeOut},
        {QStringLiteral("overline"), FontFlag::Overline}, {QStringLiteral("allcaps"), FontFlag::AllCaps}};
    const QString what = words.value(0), value = words.value(1);
    // The flag names are looked up first, so all six share the same on, off and toggle handling.
    if (const auto flag = flags.find(what); flag != flags.end()) {
        // Toggling goes through the editor's own call because no target value is known here; on
        // and off are passed as an explicit value.
        if (value == QLatin1String("toggle"))
            return edit.toggleFontFlag(flag->second), true;
        const std::optional<bool> on = parseSwitch(value);
        if (!on)
            return *error = QStringLiteral("on, off or toggle expected"), false;
        edit.applyTextChange(setFontFlag(flag->second, *on));
        return true;
    }
    // Uses the whole argument text rather than value, since font names may contain spaces: from
    // "font Times New Roman", section drops the first word and keeps "Times New Roman", where
    // value would be just "Times".
    if (what == QLatin1String("font"))
        return edit.applyTextChange(setFontName(rest.section(QLatin1Char(' '), 1))), true;
    if (what == QLatin1String("size"))
        return edit.applyTextChange(setFontSize(value.toInt())), true;
    if (what == QLatin1String("color") || what == QLatin1String("back-color")) {
        const std::optional<TColor> color = parseColor(value);
        if (!color)
            return *error = QStringLiteral("bad colour: ") + value, false;
        edit.applyTextChange(what == QLatin1String("color") ? setTextColor(*color) : setTextBackColor(*color));
        return true;
    }
    // Both spellings share one call, and the -point form only turns its argument to true. The
    // shrink pair works the same way.
    if (what == QLatin1String("grow") || what == QLatin1String("grow-point"))
        return edit.applyTextChange(growFont(what == QLatin1String("grow-point"))), true;
    if (what == QLatin1String("shrink") || what == QLatin1String("shrink-point"))
        return edit.applyTextChange(shrinkFont(what == QLatin1String("shrink-point"))), true;
    if (what == QLatin1String("case")) {
        static const std::map<QString, CaseChange> kinds{{QStringLiteral("lower"), CaseChange::Lower},
                                                         {QStringLiteral("upper"), CaseChange::Upper},
                                                         {QStringLiteral("title"), CaseChange::Title},
                                                         {QStringLiteral("cycle"), CaseChange::Cycle}};
        const auto kind = kinds.find(value);
        if (kind == kinds.end())
            return *error = QStringLiteral("bad case: ") + value, false;
        run(edit, [&](DocumentEditor& e, const EditSelection& s) { return changeCase(e, s, kind->second); });
        return true;
    }
    return *error = QStringLiteral("unknown apply step: ") + what, false;
}

// Paragraph formatting, with the same word layout and error convention as applyStep. Changes go
// through applyParaChange rather than applyTextChange.
bool paraStep(RichEdit& edit, const QStringList& words, QString* error)
{
    const QString what = words.value(0), value = words.value(1);
    // A missing or non-numeric word counts as 0, so "indents 20" passes 20, 0, 0 and "space 6"
    // passes 6, 0.
    auto number = [&](int index) { return words.value(index).toInt(); };
    if (what == QLatin1String("align")) {
        static const std::map<QString, ParaAlignment> aligns{{QStringLiteral("left"), ParaAlignment::Left},
                                                             {QStringLiteral("center"), ParaAlignment::Center},
                                                             {QStringLiteral("right"), ParaAlignment::Right},
                                                             {QStringLiteral("justify"), ParaAlignment::Justify}};
        const auto align = aligns.find(value);
        if (align == aligns.end())
            return *error = QStringLiteral("bad alignment: ") + value, false;
        return edit.applyParaChange(setAlignment(align->second)), true;
    }
    // One step either way: the sign of kIndentStep decides the direction, so an increase followed
    // by a decrease asks for opposite changes of the same size.
    if (what == QLatin1String("indent-inc") || what == QLatin1String("indent-dec"))
        return edit.applyParaChange(changeLeftIndent(what == QLatin1String("indent-inc") ? kIndentStep : -kIndentStep)),
               true;
    if (what == QLatin1String("indents"))
        return edit.applyParaChange(setIndents(number(1), number(2), number(3))), true;
    if (what == QLatin1String("space"))
        return edit.applyParaChange(setSpacing(number(1), number(2))), true;
    if (what == QLatin1String("spacing"))
        return edit.applyParaChange(setLineSpacing(number(1))), true;
    if (what == QLatin1String("color")) {
        const std::optional<TColor> color = parseColor(value);
        if (!color)
            return *error = QStringLiteral("bad colour: ") + value, false;
        return edit.applyParaChange(setParaColor(*color)), true;
    }
    if (what == QLatin1String("nowrap") || what == QLatin1String("rtl")) {
        const std::optional<bool> on = parseSwitch(value);
        if (!on)
            return *error = QStringLiteral("on or off expected"), false;
        return edit.applyParaChange(what == QLatin1String("nowrap") ? setNoWrap(*on) : setRightToLeft(*on)), true;
    }
    return *error = QStringLiteral("unknown para step: ") + what, false;
}

// List formatting needs only the step name, so the caller passes the first word alone and further
// words are ignored.
bool listStep(RichEdit& edit, const QString& what, QString* error)
{
    if (what == QLatin1String("bullets") || what == QLatin1String("numbering")) {
        const ListStyle list = what == QLatin1String("bullets") ? defaultBulletList() : defaultNumberedList();
        return run(edit, [&](DocumentEditor& e, const EditSelection& s) { return applyList(e, s, list); }), true;
    }
    if (what == QLatin1String("none"))
        return run(edit, [](DocumentEditor& e, const EditSelection& s) { return removeList(e, s); }), true;
    if (what == QLatin1String("level-up") || what == QLatin1String("level-down")) {
        // Going up means a larger level number: level-up passes +1 and level-down passes -1.
        const int delta = what == QLatin1String("level-up") ? 1 : -1;
        return run(edit, [&](DocumentEditor& e, const EditSelection& s) { return changeListLevel(e, s, delta); }), true;
    }
    return *error = QStringLiteral("unknown list step: ") + what, false;
}

using CellList = std::vector<std::pair<int, int>>;

// Sets one property on the table or on its cells. The value is parsed up front as a colour, as a
// percentage and as a number, and the property name then picks the reading it needs. That choice
// fills in change, which is applied at the end; if it is still empty, no name and value pair
// matched.
bool tableProperty(RichEdit& edit, bool cell, const QString& name, const QString& value, QString* error)
{
    const std::optional<TColor> color = parseColor(value);
    // The percent sign is remembered here and stripped before the conversion: "50%" gives percent
    // true and amount 50, while "12.7" gives percent false, amount 12.7 and whole 12.
    const bool percent = value.endsWith(QLatin1Char('%'));
    const double amount = QString(value).remove(QLatin1Char('%')).trimmed().toDouble();
    const int whole = static_cast<int>(amount);
    std::function<bool(RichTable&, const CellList&)> change;
    // Wraps a setter for one cell into a change over all the listed cells, each given as a row and
    // column pair. set is captured by value because the reference may be to a temporary that is
    // gone when change runs. With no cells it returns false, since nothing was altered.
    auto forCells = [&](const std::function<void(RichCell&)>& set) {
        change = [set](RichTable& t, const CellList& cells) {
            for (const auto& [r, c] : cells)
                set(t.cell(r, c));
            return !cells.empty();
        };
    };
    // The counterpart for properties of the table itself: it ignores the cell list and returns
    // true even when that list is empty.
    auto forTable = [&](const std::function<void(RichTable&)>& set) {
        change = [set](RichTable& t, const CellList&) {
            set(t);
            return true;
        };
    };
    if (cell) {
        // A colour property matches only if the value parsed as a colour. Otherwise the chain
        // falls through and change stays empty, which becomes the error below. Setting the colour
        // also switches backStyle to ColorOnly.
        if (name == QLatin1String("color") && color)
            forCells([c = *color](RichCell& x) { x.color = c; x.backStyle = TableBackStyle::ColorOnly; });
        else if (name == QLatin1String("border-color") && color)
            forCells([c = *color](RichCell& x) { x.borderColor = c; });
        else if (name == QLatin1String("width"))
            forCells([w = bestWidthFromBox(amount, percent)](RichCell& x) { x.bestWidth = w; });
        else if (name == QLatin1String("height"))
            forCells([h = bestWidthFromBox(amount, percent)](RichCell& x) { x.bestHeight = h; });
    } else {
        // Widths keep the fraction and the percent flag: "40%" calls bestWidthFromBox(40.0, true).
        // Border widths, padding and spacings use the truncated whole number instead.
        if (name == QLatin1String("width"))
            forTable([w = bestWidthFromBox(amount, percent)](RichTable& t) { t.bestWidth = w; });
        else if (name == QLatin1String("color") && color)
            forTable([c = *color](RichTable& t) { t.color = c; t.backStyle = TableBackStyle::ColorOnly; });
        else if (name == QLatin1String("border-color") && color)
            forTable([c = *color](RichTable& t) { t.borderColor = c; });
        else if (name == QLatin1String("border-width"))
            forTable([whole](RichTable& t) { t.borderWidth = whole; });
        else if (name == QLatin1String("cell-border-width"))
            forTable([whole](RichTable& t) { t.cellBorderWidth = whole; });
        else if (name == QLatin1String("padding"))
            forTable([whole](RichTable& t) { t.cellPadding = whole; });
        else if (name == QLatin1String("hspacing"))
            forTable([whole](RichTable& t) { t.cellHSpacing = whole; });
        else if (name == QLatin1String("vspacing"))
            forTable([whole](RichTable& t) { t.cellVSpacing = whole; });
        else if (name == QLatin1String("border-hspacing"))
            forTable([whole](RichTable& t) { t.borderHSpacing = whole; });
        else if (name == QLatin1String("border-vspacing"))
            forTable([whole](RichTable& t) { t.borderVSpacing = whole; });
    }
    // Covers an unknown property name as well as a colour that didn't parse, which is why the
    // message shows both words.
    if (!change)
        return *error = QStringLiteral("bad table property: ") + name + QLatin1Char(' ') + value, false;
    run(edit, [&](DocumentEditor& e, const EditSelection& s) { return changeTable(e, s, change); });
    return true;
}

// Loads the file into memory as it stands; the format is worked out from the bytes, not from the
// file name. When the file can't be opened, *error is set here, so callers just return false. An
// empty file that opens gives a Picture with no data.
std::optional<Picture> readPicture(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read ") + path;
        return std::nullopt;
    }
    const QByteArray data = file.readAll();
    return Picture{sniffPictureFormat(data), data};
}

// Table editing steps. Most run a document operation on the current selection, while select
// changes only the editor's selection and so calls the editor directly. Unknown names and bad
// keywords set *error and return false before anything is run.
bool tableStep(RichEdit& edit, const QStringList& words, QString* error)
{
    const QString what = words.value(0), value = words.value(1);
    // The fallback applies only when the word is absent; a word that is present but not a number
    // gives 0. "split 2" therefore asks for 2 rows and 1 column.
    auto number = [&](int index, int fallback) { return words.size() > index ? words[index].toInt() : fallback; };
    if (what == QLatin1String("insert-rows") || what == QLatin1String("insert-cols")) {
        // Only "below" and "right" insert after the selection; other words, or none, insert before
        // it. Both are accepted for rows and for columns.
        const bool after = value == QLatin1String("below") || value == QLatin1String("right");
        // At least one row or column is requested: "insert-rows below 0" still asks for 1.
        const int count = std::max(1, number(2, 1));
        return run(edit, [&](DocumentEditor& e, const EditSelection& s) {
                   return what == QLatin1String("insert-rows") ? insertRows(e, s, after, count)
                                                                : insertColumns(e, s, after, count);
               }),
               true;
    }
    if (what == QLatin1String("delete-rows"))
        return run(edit, [](DocumentEditor& e, const EditSelection& s) { return deleteRows(e, s); }), true;
    if (what == QLatin1String("delete-cols"))
        return run(edit, [](DocumentEditor& e, const EditSelection& s) { return deleteColumns(e, s); }), true;
    if (what == QLatin1String("delete"))
        return run(edit, [](DocumentEditor& e, const EditSelection& s) { return deleteTable(e, s); }), true;
    if (what == QLatin1String("merge"))
        return run(edit, [](DocumentEditor& e, const EditSelection& s) { return mergeCells(e, s); }), true;
    if (what == QLatin1String("split")) {
        const int rows = number(1, 1), cols = number(2, 1);
        return run(edit, [&](DocumentEditor& e, const EditSelection& s) { return splitCell(e, s, rows, cols); }), true;
    }
    if (what == QLatin1String("select")) {
        static const std::map<QString, TablePart> parts{{QStringLiteral("table"), TablePart::Table},
                                                        {QStringLiteral("rows"), TablePart::Rows},
                                                        {QStringLiteral("cols"), TablePart::Columns},
                                                        {QStringLiteral("cell"), TablePart::Cell}};
        const auto part = parts.find(value);
        if (part == parts.end())
            return *error = QStringLiteral("bad table part: ") + value, false;
        return edit.selectTablePart(part->second), true;
    }
    if (what == QLatin1String("valign")) {
        static const std::map<QString, CellVerticalAlign> aligns{{QStringLiteral("top"), CellVerticalAlign::Top},
                                                                 {QStringLiteral("middle"), CellVerticalAlign::Middle},
                                                                 {QStringLiteral("bottom"), CellVerticalAlign::Bottom},
                                                                 {QStringLiteral("default"), CellVerticalAlign::Default}};
        const auto align = aligns.find(value);
        if (align == aligns.end())
            return *error = QStringLiteral("bad alignment: ") + value, false;
        return run(edit, [&](DocumentEditor& e, const EditSelection& s) { return setCellVerticalAlign(e, s, align->second); }),
               true;
    }
    if (what == QLatin1String("borders")) {
        // "none" shares AllSides with "all"; the two differ only in the on flag worked out below.
        static const std::map<QString, int> sides{{QStringLiteral("left"), SideLeft},   {QStringLiteral("right"), SideRight},
                                                  {QStringLiteral("top"), SideTop},     {QStringLiteral("bottom"), SideBottom},
                                                  {QStringLiteral("all"), AllSides},    {QStringLiteral("none"), AllSides}};
        const auto side = sides.find(value);
        if (side == sides.end())
            return *error = QStringLiteral("bad side: ") + value, false;
        // "none" clears the borders whatever follows it. For other sides a third word "off" clears
        // and anything else sets, so "borders left" turns the left border on and "borders left
        // off" turns it off.
        const bool on = value == QLatin1String("none") ? false : words.value(2) != QLatin1String("off");
        return run(edit, [&](DocumentEditor& e, const EditSelection& s) { return setCellBorders(e, s, side->second, on); }),
               true;
    }
    // Here the second word is the property name and the third its value, so one function serves
    // both scopes, with the flag choosing cells over table.
    if (what == QLatin1String("property") || what == QLatin1String("cell-property"))
        return tableProperty(edit, what == QLatin1String("cell-property"), value, words.value(2), error);
    if (what == QLatin1String("back-image")) {
        const int tag = value.toInt();
        Picture picture;
        // The file is optional: without a third word an empty Picture goes along with the tag
        // number. A failed read returns before the operation starts, so the document isn't
        // touched, and *error already holds the message.
        if (words.size() > 2) {
            const std::optional<Picture> read = readPicture(words[2], error);
            if (!read)
                return false;
            picture = *read;
        }
        return run(edit, [&](DocumentEditor& e, const EditSelection& s) {
                   // Two callbacks are nested: run supplies the editor and selection, then
                   // changeTable supplies the table and its cells, which applyBackImageTag needs
                   // together.
                   return changeTable(e, s, [&](RichTable& t, const CellList& cells) {
                       return applyBackImageTag(t, cells, tag, picture);
                   });
               }),
               true;
    }
    return *error = QStringLiteral("unknown table step: ") + what, false;
}

// Changes the current item. Each branch checks its words and builds a change that tests the item's
// kind, and the single run at the end applies it. Bad words return earlier, so no edit starts with
// half-read arguments.
bool itemStep(RichEdit& edit, const QStringList& words, QString* error)
{
    const QString what = words.value(0), value = words.value(1);
    std::function<bool(RichItem&)> change;
    if (what == QLatin1String("size")) {
        const int w = words.value(1).toInt(), h = words.value(2).toInt();
        change = [w, h](RichItem& item) {
            // Controls keep their size in the nested control member, pictures in the item itself,
            // so the kind must be tested before writing. Other kinds are left as they are and
            // return false.
            if (item.kind == ItemKind::Control) {
                item.control.width = w;
                item.control.height = h;
                return true;
            }
            if (item.kind != ItemKind::Picture && item.kind != ItemKind::HotPicture)
                return false;
            item.width = w;
            item.height = h;
            return true;
        };
    } else if (what == QLatin1String("valign")) {
        static const std::map<QString, VerticalAlign> aligns{
            {QStringLiteral("baseline"), VerticalAlign::Baseline}, {QStringLiteral("middle"), VerticalAlign::Middle},
            {QStringLiteral("top"), VerticalAlign::Top},           {QStringLiteral("bottom"), VerticalAlign::Bottom}};
        const auto align = aligns.find(value);
        if (align == aligns.end())
            return *error = QStringLiteral("bad alignment: ") + value, false;
        // Follows the same split as the size step: the alignment is written to control for
        // controls and to the item for both picture kinds.
        change = [a = align->second](RichItem& item) {
            if (item.kind == ItemKind::Control)
                item.control.verticalAlign = a;
            else if (item.kind == ItemKind::Picture || item.kind == ItemKind::HotPicture)
                item.verticalAlign = a;
            else
                return false;
            return true;
        };
    } else if (what == QLatin1String("line-color")) {
        const std::optional<TColor> color = parseColor(value);
        if (!color)
            return *error = QStringLiteral("bad colour: ") + value, false;
        // The comma with true makes the result depend only on the kind: the assigned colour's own
        // value, which may be zero, must not decide whether the item counts as changed.
        change = [c = *color](RichItem& item) { return item.kind == ItemKind::Line && (item.lineColor = c, true); };
    } else if (what == QLatin1String("line-width")) {
        // Keeps the line at least 1 wide, so a width of 0, a negative one or a word that isn't a
        // number becomes 1.
        change = [w = std::max(1, value.toInt())](RichItem& item) {
            return item.kind == ItemKind::Line && (item.lineWidth = w, true);
        };
    } else if (what == QLatin1String("line-style")) {
        static const std::map<QString, LineStyle> styles{{QStringLiteral("plain"), LineStyle::Plain},
                                                         {QStringLiteral("3d"), LineStyle::ThreeD},
                                                         {QStringLiteral("rectangle"), LineStyle::Rectangle}};
        const auto style = styles.find(value);
        if (style == styles.end())
            return *error = QStringLiteral("bad line style: ") + value, false;
        change = [s = style->second](RichItem& item) { return item.kind == ItemKind::Line && (item.lineStyle = s, true); };
    } else {
        return *error = QStringLiteral("unknown item step: ") + what, false;
    }
    // The result is dropped on purpose of the step's contract: a current item of the wrong kind
    // leaves the step successful, and only bad script words make it fail.
    run(edit, [&](DocumentEditor& e, const EditSelection& s) { return changeCurrentItem(e, s, change); });
    return true;
}

// Works on a copy of the document's fields and hands the whole set back once at the end. Fields
// that the step doesn't name keep their values, and an error return leaves the document as it was.
bool documentStep(RichEdit& edit, const QStringList& words, QString* error)
{
    const QString what = words.value(0), value = words.value(1);
    DocumentFields fields = edit.document().fields;
    if (what == QLatin1String("margins")) {
        // The order is left, right, top, bottom, and a missing word sets that margin to 0:
        // "margins 10 10" also clears the top and bottom margins.
        fields.leftMargin = words.value(1).toInt();
        fields.rightMargin = words.value(2).toInt();
        fields.topMargin = words.value(3).toInt();
        fields.bottomMargin = words.value(4).toInt();
    } else if (what == QLatin1String("color")) {
        const std::optional<TColor> color = parseColor(value);
        if (!color)
            return *error = QStringLiteral("bad colour: ") + value, false;
        fields.backColor = *color;
    } else if (what == QLatin1String("picture")) {
        static const std::map<QString, BackgroundStyle> styles{
            {QStringLiteral("none"), BackgroundStyle::None}, {QStringLiteral("stretched"), BackgroundStyle::Stretched},
            {QStringLiteral("tiled"), BackgroundStyle::Tiled}, {QStringLiteral("centered"), BackgroundStyle::Centered}};
        const auto style = styles.find(words.value(2));
        // The file is read before the placement word is judged, so when both are bad the read
        // error is the one reported. Both must be good before either field is changed.
        const std::optional<Picture> picture = readPicture(value, error);
        if (!picture)
            return false;
        if (style == styles.end())
            return *error = QStringLiteral("bad placement: ") + words.value(2), false;
        fields.backPicture = *picture;
        fields.backStyle = style->second;
    } else {
        return *error = QStringLiteral("unknown document step: ") + what, false;
    }
    edit.setDocumentFields(fields);
    return true;
}

}  // namespace

// Entry point that picks the handler for a command; words holds the arguments without the command
// itself. The return value says only whether the command is known here, while *failed says whether
// it went wrong. Callers must check the return value first, because for an unknown command neither
// *failed nor *error is written. Both pointers must be valid.
bool runFormatStep(RichEdit& edit, const QString& command, const QStringList& words, QString* error, bool* failed)
{
    // Rebuilds the argument text with single spaces between words, for the font name in applyStep.
    const QString rest = words.join(QLatin1Char(' '));
    bool ok = true;
    if (command == QLatin1String("caret")) {
        const std::optional<EditPlace> place = parsePlace(words.value(0));
        if (!place)
            ok = (*error = QStringLiteral("bad place: ") + words.value(0), false);
        else
            edit.setCaret(*place);
    } else if (command == QLatin1String("select-cells")) {
        auto n = [&](int i) { return words.value(i).toInt(); };
        // The five numbers are one shared first number and two row and column pairs: "select-cells
        // 3 0 0 1 2" uses the steps {3, 0, 0} and {3, 1, 2}. The order matters, because the second
        // call passes true to extend the selection from the place the first one set.
        edit.setCaret(EditPlace{{CellStep{n(0), n(1), n(2)}}, 0});
        edit.setCaret(EditPlace{{CellStep{n(0), n(3), n(4)}}, 0}, true);
    } else if (command == QLatin1String("apply")) {
        ok = applyStep(edit, words, rest, error);
    } else if (command == QLatin1String("link")) {
        LinkColors colors;
        const QString target = words.value(0);
        // Colours count only when all four follow the target, in the order text, back, hover,
        // hover back. With fewer words they are ignored and the default LinkColors are used.
        if (words.size() >= 5) {
            const auto text = parseColor(words[1]), back = parseColor(words[2]), hover = parseColor(words[3]),
                       hoverBack = parseColor(words[4]);
            // This return skips the common ending, so it has to set *failed itself; the final true
            // still means that the command was recognised.
            if (!text || !back || !hover || !hoverBack)
                return *error = QStringLiteral("bad colour"), *failed = true, true;
            colors = LinkColors{*text, *back, *hover, *hoverBack};
        }
        run(edit, [&](DocumentEditor& e, const EditSelection& s) { return makeHyperlink(e, s, target, colors); });
    } else if (command == QLatin1String("unlink")) {
        run(edit, [](DocumentEditor& e, const EditSelection& s) { return removeHyperlink(e, s); });
    } else if (command == QLatin1String("para")) {
        ok = paraStep(edit, words, error);
    } else if (command == QLatin1String("list")) {
        ok = listStep(edit, words.value(0), error);
    } else if (command == QLatin1String("table")) {
        ok = tableStep(edit, words, error);
    } else if (command == QLatin1String("item")) {
        ok = itemStep(edit, words, error);
    } else if (command == QLatin1String("document")) {
        ok = documentStep(edit, words, error);
    } else if (command == QLatin1String("symbol")) {
        bool number = false;
        // Base 0 lets the prefix choose the notation, so "65" and "0x41" both give 65, while a
        // leading zero means octal: "041" gives 33. The remaining words are joined again so that
        // the second argument may contain spaces.
        const uint code = words.value(0).toUInt(&number, 0);
        if (!number)
            ok = (*error = QStringLiteral("bad character number: ") + words.value(0), false);
        else
            edit.insertSymbol(static_cast<char32_t>(code), words.mid(1).join(QLatin1Char(' ')));
    } else if (command == QLatin1String("grid")) {
        const std::optional<bool> on = parseSwitch(words.value(0));
        if (!on)
            ok = (*error = QStringLiteral("on or off expected"), false);
        else {
            // The grid style is set through a free function that isn't given the editor, so the
            // viewport has to be told to repaint or the change might not show until something else
            // redraws it.
            SetTableGridStyle(*on ? TableGridStyle::Dotted : TableGridStyle::Clear);
            edit.viewport()->update();
        }
    } else {
        // Lets the caller try the command elsewhere or report it as unknown.
        return false;
    }
    *failed = !ok;
    return true;
}
