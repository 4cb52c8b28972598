// The word splitting the driver's commands share: an
// argument's words, a run in double quotes counting as one word, and a text
// printed as one word (in double quotes when empty or holding blanks).
#pragma once

#include <QString>
#include <QStringList>

#include <utility>

inline QStringList DriveQuotedWords(const QString& Text)
{
    QStringList words;
    QString word;
    bool quoted = false, inWord = false;
    for (QChar c : Text) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            inWord = true;
        } else if (c.isSpace() && !quoted) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

inline QString DriveShownWord(const QString& Text)
{
    return Text.isEmpty() || Text.contains(QLatin1Char(' ')) ? QLatin1Char('"') + Text + QLatin1Char('"') : Text;
}

// A first word in double quotes (or up to the first blank) and the rest.
inline std::pair<QString, QString> DriveFirstWord(const QString& Text)
{
    const QString trimmed = Text.trimmed();
    if (trimmed.startsWith(QLatin1Char('"'))) {
        const qsizetype close = trimmed.indexOf(QLatin1Char('"'), 1);
        if (close > 0)
            return {trimmed.mid(1, close - 1), trimmed.mid(close + 1).trimmed()};
    }
    const qsizetype blank = trimmed.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {trimmed, QString()};
    return {trimmed.left(blank), trimmed.mid(blank + 1).trimmed()};
}
