// The contacts window's details card (see contact_preview.h).
#include "sections/contacts/window/contact_preview.h"

#include "data/front/velm_db_table.h"
#include "foundation/controls/palette.h"
#include "foundation/utils/date_texts.h"
#include "sections/contacts/window/contact_columns.h"
#include "sections/finance/frame/preview_card.h"

#include <QColor>

#include <cmath>

namespace {

// A multi-value line split at its first tab; false without one.
bool splitLine(const QString& Line, QString& Label, QString& Value)
{
    // Later tabs stay in the value: "Home", tab, "1", tab, "2" gives the label "Home" and a value
    // that still holds a tab. Without a tab, Label and Value are left untouched.
    const qsizetype tab = Line.indexOf(QLatin1Char('\t'));
    if (tab < 0)
        return false;
    Label = Line.left(tab);
    Value = Line.mid(tab + 1);
    return true;
}

// CR LF is replaced before the lone CR; the other way round each CR LF would become two line feeds
// and give an extra empty line. An empty memo gives one empty line, which the callers drop because
// it has no tab.
QStringList memoLines(const QString& Memo)
{
    QString text = Memo;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'));
}

// A system colour as the palette shows it, for the cells' bgcolor.
QString cellColour(TColor Colour) { return ToQColor(Colour).name(); }

// Both arguments go in as HTML, so the caller must have escaped them. The four values are put in
// by one arg call, so a "%1" within a contact's text is not taken for a placeholder.
QString row(const QString& LabelHtml, const QString& ValueHtml)
{
    return QStringLiteral("<tr><td width=120 bgcolor=\"%1\"><DIV align=right>%2</DIV></td>"
                          "<td bgcolor=\"%3\">%4</td></tr>")
        .arg(cellColour(ThemePalette.BtnHighlight), LabelHtml, cellColour(ThemePalette.Window), ValueHtml);
}

// Escapes both parts itself, so callers pass plain text; text escaped beforehand would be escaped
// twice.
QString link(const QString& Target, const QString& Text)
{
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(EscapePreviewText(Target), EscapePreviewText(Text));
}

// Takes the plain value and returns HTML ready for row(). A URL that IsContactWebAddress does not
// recognise is shown as text without a link.
QString valueHtml(const QString& Value, TContactPreviewRows Kind)
{
    switch (Kind) {
    case TContactPreviewRows::Telephones: return link(QStringLiteral("dialer://") + Value, Value);
    case TContactPreviewRows::Mails: return link(QStringLiteral("mailto:") + Value, Value);
    case TContactPreviewRows::URLs:
        return IsContactWebAddress(Value) ? link(Value, Value) : EscapePreviewText(Value);
    case TContactPreviewRows::ExtraFields: break;
    }
    return EscapePreviewText(Value);
}

// The due text of a date moved into Today's year.
QString dueText(TDateTime Date, TDateTime Today)
{
    // Dates are counted in days, and a value of 1 or less stands for no date.
    if (Date <= 1)
        return {};
    const int year = DecodeDate(Today).year;
    // Both sides are cut to whole days so that the time of day does not count. With today 7 March,
    // a birthday on 10 March gives 3 and one on 1 March gives -6.
    return ContactDueText(int(std::trunc(SetDateYear(year, Date)) - std::trunc(Today)));
}

}  // namespace

// Skips leading spaces, then takes either a quoted name or the longest run of name characters. The
// result is empty when the token has neither.
QString ContactPreviewFieldName(const QString& Token)
{
    qsizetype at = 0;
    while (at < Token.size() && Token[at] == QLatin1Char(' '))
        ++at;
    if (at < Token.size() && (Token[at] == QLatin1Char('"') || Token[at] == QLatin1Char('\''))) {
        // Either kind of quote ends the name, whichever kind began it; without a closing quote the
        // name runs to the end of the token.
        qsizetype end = at + 1;
        while (end < Token.size() && Token[end] != QLatin1Char('"') && Token[end] != QLatin1Char('\''))
            ++end;
        return Token.mid(at + 1, end - at - 1);
    }
    const qsizetype start = at;
    for (; at < Token.size(); ++at) {
        const QChar c = Token[at];
        const bool letter = (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                            (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        // The range from "-" to ":" takes in the full stop, the slash and the digits, so
        // "FullName>" gives "FullName" and a space ends an unquoted name.
        if (!letter && !(c >= QLatin1Char('-') && c <= QLatin1Char(':')) && c != QLatin1Char('\\') &&
            c != QLatin1Char('_'))
            break;
    }
    return Token.mid(start, at - start);
}

bool IsContactWebAddress(const QString& Value)
{
    for (const char* start : {"http://", "https://", "ftp://", "www."})
        if (Value.startsWith(QLatin1String(start), Qt::CaseInsensitive))
            return true;
    return false;
}

// Lines without a tab, or with an empty label or value, give no row. Labels are escaped here and
// values in valueHtml, so the result must not be escaped again.
QString ContactPreviewRowsHtml(const QString& Memo, TContactPreviewRows Kind)
{
    QString rows;
    for (const QString& line : memoLines(Memo)) {
        QString label, value;
        if (splitLine(line, label, value) && !label.isEmpty() && !value.isEmpty())
            rows += row(EscapePreviewText(label), valueHtml(value, Kind));
    }
    // Extra fields without a usable line still give one blank row, while the other kinds give an
    // empty string.
    if (rows.isEmpty() && Kind == TContactPreviewRows::ExtraFields)
        rows = row(QStringLiteral(" "), QStringLiteral(" "));
    return rows;
}

// The comparison heeds case. Kind may be null when just the answer is wanted, and it is left
// unchanged when the answer is False.
bool IsContactPreviewRowsName(const QString& Name, TContactPreviewRows* Kind)
{
    static const std::pair<const char*, TContactPreviewRows> names[] = {
        {"ExtraFields", TContactPreviewRows::ExtraFields},
        {"TelephoneNumbers", TContactPreviewRows::Telephones},
        {"URLs", TContactPreviewRows::URLs},
        {"EmailAddresses", TContactPreviewRows::Mails},
    };
    for (const auto& [name, kind] : names)
        if (Name == QLatin1String(name)) {
            if (Kind)
                *Kind = kind;
            return true;
        }
    return false;
}

// Tries the multi-value names first, then the names worked out from a date, and hands any other
// name to PreviewFieldText. Multi-value names give HTML, which FillContactPreview relies on when
// it decides what to escape.
QString ContactPreviewFieldText(const TVelmDBTable& Contacts, const QString& Name, TDateTime Today)
{
    TContactPreviewRows kind;
    if (IsContactPreviewRowsName(Name, &kind))
        return ContactPreviewRowsHtml(Contacts.GetWideMemo(Name.toStdString()), kind);
    const bool anniversary = Name.startsWith(QLatin1String("Anniversary"));
    if (Name == QLatin1String("AnniversaryAge") || Name == QLatin1String("AnniversaryType") ||
        Name == QLatin1String("AnniversaryDue") || Name == QLatin1String("Age") ||
        Name == QLatin1String("BirthdayDue") || Name == QLatin1String("Zodiac")) {
        // AnniversaryAge, AnniversaryType and AnniversaryDue read the Anniversary column; Age,
        // BirthdayDue and Zodiac read Birthday.
        const TDateTime date = Contacts.GetAsDateTime(anniversary ? "Anniversary" : "Birthday");
        if (date <= 1)
            return {};
        if (Name == QLatin1String("AnniversaryType"))
            return AnniversaryText(date);
        if (Name.endsWith(QLatin1String("Due")))
            return dueText(date, Today);
        if (Name == QLatin1String("Zodiac"))
            return ZodiacSign(date);
        // Just AnniversaryAge and Age get this far.
        return AgeText(date);
    }
    return PreviewFieldText(Contacts, Name, {});
}

QString FillContactPreview(const QStringList& Lines, const std::function<QString(const QString& Name)>& FieldText)
{
    // Shared with the fill function below, which sets it but never clears it; closeSection resets
    // it before filling a section.
    bool filled = false;
    const auto fill = [&](const QStringList& Part) {
        return FillPreviewTokensHtml(Part, ContactPreviewFieldName, [&](const QString& Name) {
            const QString text = FieldText(Name);
            if (!text.trimmed().isEmpty())
                filled = true;
            // The multi-value rows are HTML already, and escaping them would show their tags as
            // text.
            return IsContactPreviewRowsName(Name) ? text : EscapePreviewText(text);
        });
    };
    // The lines from "<!--section-->" to "<!--/section-->" (one line or
    // several) are one section of the card: left out, heading and all, when
    // every field in it is empty, so no card shows or prints a heading over
    // blank space.
    QStringList parts;
    QStringList section;
    bool inSection = false;
    const auto closeSection = [&] {
        // Reset here rather than where the section starts, so that a field filled on an earlier
        // line cannot keep an empty section.
        filled = false;
        const QString text = fill(section);
        if (filled)
            parts << text;
        section.clear();
        inSection = false;
    };
    for (const QString& line : Lines) {
        if (!inSection && line.contains(QLatin1String(kCardSectionStart))) {
            // The opening line goes on to the code below, so that it joins the section and can
            // also close it when both markers stand on one line.
            inSection = true;
        } else if (!inSection) {
            // A line outside a section is kept even when its fields are empty.
            parts << fill({line});
            continue;
        }
        section << line;
        if (line.contains(QLatin1String(kCardSectionEnd)))
            closeSection();
    }
    // A section without an end marker runs to the last line and is held to the same rule.
    if (inSection)
        closeSection();
    QString page = parts.join(QLatin1Char('\n'));
    page.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return page;
}

std::vector<TContactLinkItem> ContactLinkItems(const QString& Memo, int MinLength)
{
    std::vector<TContactLinkItem> items;
    for (const QString& line : memoLines(Memo)) {
        QString label, value;
        // The same test as in ContactPreviewRowsHtml, so a line that gives no row on the card
        // gives no item here.
        if (!splitLine(line, label, value) || label.isEmpty() || value.isEmpty())
            continue;
        // The length is that of the whole trimmed line, label and tab included: "Home", tab, "123"
        // counts 8 and is kept with a MinLength of 8 but dropped with 9.
        if (line.trimmed().size() < MinLength)
            continue;
        items.push_back({label, value});
    }
    return items;
}
