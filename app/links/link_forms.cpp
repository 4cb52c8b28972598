// Reading the link forms and the dates of links (see link_forms.h).
#include "app/links/link_forms.h"

#include "base/datetime/datetime_format.h"

#include <QRegularExpression>

#include <cmath>

namespace {

// Splits the rest of a link at its separators and turns the pieces into numbers, dates and texts.
// The readers share LinkNumber, which gives a fallback instead of an error, and the date readers,
// of which ReadLinkDate tries the fixed form before the user's. Writing and fixed reading both
// take their settings from here, so neither depends on the user's date format.
TFormatSettings fixedLinkDateSettings()
{
    TFormatSettings settings;
    settings.dateSeparator = '-';
    settings.shortDateFormat = "dd-mm-yyyy";
    return settings;
}

} // namespace

int LinkNumber(const QString& Text, int Fallback)
{
    bool ok = false;
    // Trailing letters, an empty text or a value beyond int clear ok, so "5x" gives Fallback.
    const int value = Text.trimmed().toInt(&ok, 10);
    return ok ? value : Fallback;
}

TFolderItemLink ReadFolderItemLink(const QString& Rest)
{
    const int slash = Rest.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {0, LinkNumber(Rest)};
    // Only the first "/" splits: "1/2/3" leaves "2/3" for the item, which is no number and reads
    // as 0.
    return {LinkNumber(Rest.left(slash)), LinkNumber(Rest.mid(slash + 1))};
}

TPlannerLink ReadPlannerLink(const QString& Rest)
{
    const int slash = Rest.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return {LinkNumber(Rest), LinkNumber(Rest)};
    return {LinkNumber(Rest.left(slash)), LinkNumber(Rest.mid(slash + 1))};
}

TNoteLink ReadNoteLink(const QString& Link)
{
    static const QRegularExpression notePrefix(QStringLiteral("plennick://id\\."),
                                               QRegularExpression::CaseInsensitiveOption);
    QString rest = Link.trimmed();
    rest.remove(notePrefix);
    TNoteLink note;
    // The anchor is cut off before the search words are looked for, so a "&q=" behind the "#"
    // stays in the anchor.
    if (const int hash = rest.indexOf(QLatin1Char('#')); hash >= 0) {
        note.anchor = rest.mid(hash + 1);
        rest.truncate(hash);
    }
    if (const int search = rest.indexOf(QLatin1String("&q=")); search >= 0) {
        note.search = rest.mid(search + 3);
        rest.truncate(search);
    }
    // -1 keeps a link without a number apart from "id.0", which reads as 0.
    note.id = LinkNumber(rest, -1);
    return note;
}

TJournalLink ReadJournalLink(const QString& Rest)
{
    QString rest = Rest;
    if (const int id = rest.indexOf(QLatin1String("id.")); id >= 0)
        rest.remove(id, 3);
    const int at = rest.indexOf(QLatin1Char('@'));
    const QString dateText = at < 0 ? rest : rest.left(at);
    TJournalLink link;
    link.date = ReadLinkDate(dateText).value_or(0);
    if (at >= 0)
        link.id = LinkNumber(rest.mid(at + 1));
    return link;
}

TCalendarLink ReadCalendarLink(const QString& Rest, bool FixedForm)
{
    const int at = Rest.indexOf(QLatin1Char('@'));
    const QString dateText = at < 0 ? Rest : Rest.left(at);
    TCalendarLink link;
    link.date = FixedForm ? ReadFixedLinkDate(dateText).value_or(std::floor(Today()))
                          : ReadLinkDate(dateText).value_or(0);
    QString event = at < 0 ? QString() : Rest.mid(at + 1);
    // In the form that is not fixed, "bad@7" has date 0, so its event id stays 0 although 7 is a
    // number.
    if (link.date > 0 && !event.isEmpty()) {
        if (const int caret = event.indexOf(QLatin1Char('^')); caret >= 0)
            event.truncate(caret);
        link.eventId = LinkNumber(event);
    }
    return link;
}

QString LinkDateText(TDateTime Value)
{
    return QString::fromStdString(FormatDateTime("dd-mm-yyyy", std::floor(Value), fixedLinkDateSettings()));
}

std::optional<TDateTime> ReadFixedLinkDate(const QString& Text)
{
    static const QRegularExpression fixedForm(QStringLiteral("^\\s*\\d{1,2}-\\d{1,2}-\\d{4}\\s*$"));
    // The shape is tested before parsing: "3-2-08" fails here for its short year, while
    // "31-02-2008" passes and is left to TryStrToDate.
    if (!fixedForm.match(Text).hasMatch())
        return std::nullopt;
    return TryStrToDate(Text.toStdString(), fixedLinkDateSettings());
}

std::optional<TDateTime> ReadLinkDate(const QString& Text)
{
    if (std::optional<TDateTime> fixed = ReadFixedLinkDate(Text))
        return fixed;
    return TryStrToDate(Text.trimmed().toStdString(), DefaultFormatSettings());
}
