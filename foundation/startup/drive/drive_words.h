// The word splitting the driver's calendar and reminder commands share: an
// argument's words, a run in double quotes counting as one word, and a text
// printed as one word (in double quotes when empty or holding blanks).
#pragma once

#include <QString>
#include <QStringList>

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
