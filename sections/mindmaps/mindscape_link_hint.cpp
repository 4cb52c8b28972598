// The blocks' editor hints (see mindscape_link_hint.h).
#include "sections/mindmaps/mindscape_link_hint.h"

namespace {

// Builds the texts shown when the pointer rests on a link or a picture in a block. For a link,
// HyperlinkClickWord supplies the click and NoteLinkTitle a readable target, both of which
// LinkHint takes as plain strings; PictureKindWord does the same for PictureHint. The functions
// keep no state and reach note names only through the callback passed in.
const QString kNoteLinkPrefix = QStringLiteral("plennick://id.");

}  // namespace

QString HyperlinkClickWord(int HyperlinkClickMode)
{
    switch (HyperlinkClickMode) {
    case 1: return QStringLiteral("Left Click");
    case 3: return QStringLiteral("Double Click");
    default: return QStringLiteral("Ctrl+LeftClick");
    }
}

QString NoteLinkTitle(const QString& Target, const std::function<QString(int NoteId)>& NoteName)
{
    if (!Target.startsWith(kNoteLinkPrefix, Qt::CaseInsensitive) || !NoteName)
        return Target;
    QString rest = Target.mid(kNoteLinkPrefix.size());
    QString anchor;
    const qsizetype hash = rest.indexOf(QLatin1Char('#'));
    if (hash >= 0) {
        anchor = rest.mid(hash + 1);
        rest.truncate(hash);
    }
    // The id ends where its digits end ("&q=" words may follow).
    qsizetype digits = 0;
    while (digits < rest.size() && rest[digits].isDigit())
        ++digits;
    // With no digits, or a number too large for int, toInt() gives 0 and the callback is asked for
    // note 0.
    QString title = NoteName(rest.left(digits).toInt());
    if (!anchor.isEmpty())
        title += QStringLiteral(" (") + anchor + QLatin1Char(')');
    return title;
}

QString LinkHint(const QString& Hint, const QString& ClickWord, const QString& Target)
{
    QString hint = Hint;
    if (!hint.isEmpty())
        hint += QLatin1Char(' ');
    if (Target.isEmpty())
        hint += ClickWord + QStringLiteral(" to launch this hyperlink");
    else
        hint += ClickWord + QStringLiteral(" to launch \r\n") + Target;
    // The part after the bar repeats the click and target but leaves out Hint.
    return hint + QLatin1Char('|') + ClickWord + QStringLiteral(" to launch: ") + Target;
}

QString PictureHint(const QString& Hint, const QString& FileName, int Width, int Height, const QString& Kind)
{
    QString hint = Hint;
    if (!hint.isEmpty())
        hint += QLatin1Char(' ');
    // arg() applies to the literal alone, before the joining, so a "%1" within a file name stays
    // as it is.
    return hint + FileName + QStringLiteral(" (Width: %1  Height: %2  Type: %3)").arg(Width).arg(Height).arg(Kind);
}

QString PictureKindWord(const QString& Format)
{
    const QString format = Format.toLower();
    if (format == QLatin1String("bmp"))
        return QStringLiteral("bitmap");
    if (format == QLatin1String("ico"))
        return QStringLiteral("icon");
    if (format == QLatin1String("wmf") || format == QLatin1String("emf"))
        return QStringLiteral("metafile");
    // TPngImage, TJPEGImage, TGifImage less their first letter, lower case.
    if (format == QLatin1String("jpg"))
        return QStringLiteral("jpegimage");
    return format + QStringLiteral("image");
}
