// The bookmark's preview card (see bookmark_preview.h).
#include "sections/vault/bookmarks/bookmark_preview.h"

#include "data/front/velm_db_table.h"
#include "sections/vault/bookmarks/bookmark_entries.h"

namespace {

// Fills the preview card's template by cutting the column name out of each placeholder and asking
// the caller for that column's text, with the password column answered apart from the others.
bool placeholderNameCharacter(QChar C)
{
    return C.isLetterOrNumber() || QStringLiteral("-./:\\_").contains(C);
}

}  // namespace

QString FillPreviewTemplate(const QStringList& Lines, const std::function<QString(const QString& Column)>& FieldText)
{
    const auto nameOf = [](const QString& Token) {
        qsizetype from = 0;
        while (from < Token.size() && Token[from] == QLatin1Char(' '))
            ++from;
        qsizetype to = from;
        while (to < Token.size() && placeholderNameCharacter(Token[to]))
            ++to;
        // For " Title~" the blank is skipped and the name stops at "~", giving "Title"; a token
        // without name characters gives an empty name.
        return Token.mid(from, to - from);
    };
    return FillPreviewTokens(Lines, nameOf, FieldText);
}

QString BookmarkPreviewFieldText(const TVelmDBTable& Table, const QString& Column)
{
    // Caught before the general lookup, so a set password yields only the stars and an empty one
    // nothing.
    if (Column.compare(QLatin1String("Password"), Qt::CaseInsensitive) == 0 && Table.FieldExists("Password"))
        return Table.GetAsWideString("Password").isEmpty() ? QString() : QString::fromLatin1(kPreviewPasswordStars);
    return PreviewFieldText(Table, Column, [](const QString& Memo) { return BookmarkPlainComments(Memo); });
}
