/*
 * Two stateless checks on an attachment's name, neither touching the file itself. One cleans the
 * name and gives it back only if something visible is left; the other looks up the text after the
 * last dot in a fixed list.
 */
#include "sections/mail/window/mail_attachment_rules.h"

#include "platform/mime/mime_message.h"
#include "sections/mail/window/mail_picture_cache.h"

#include <QStringList>

namespace mail {

QString ProposedAttachmentSaveName(const QString& Name)
{
    const QString cleaned = RemoveFileNameChars(Name);
    bool meaningful = false;
    // One character other than a blank, dot or control character is enough: "..." proposes
    // nothing, ". a" passes at the "a".
    for (const QChar c : cleaned)
        if (!(c.isSpace() || c == QLatin1Char('.') || c.category() == QChar::Other_Control)) {
            meaningful = true;
            break;
        }
    return meaningful ? SafeBaseFileName(cleaned) : QString();
}

bool IsProgramAttachmentName(const QString& Name)
{
    static const QStringList extensions = {
        QStringLiteral("exe"), QStringLiteral("com"), QStringLiteral("scr"), QStringLiteral("js"),
        QStringLiteral("jse"), QStringLiteral("sh"), QStringLiteral("bash"), QStringLiteral("csh"),
        QStringLiteral("zsh"), QStringLiteral("desktop"), QStringLiteral("bat"), QStringLiteral("cmd"),
        QStringLiteral("msi"), QStringLiteral("pif"), QStringLiteral("cpl"), QStringLiteral("vbs"),
        QStringLiteral("vbe"), QStringLiteral("wsf"), QStringLiteral("wsh"), QStringLiteral("ps1"),
        QStringLiteral("jar"), QStringLiteral("run"), QStringLiteral("bin"), QStringLiteral("appimage"),
        QStringLiteral("py"), QStringLiteral("pl"), QStringLiteral("rb"), QStringLiteral("elf"),
        QStringLiteral("so"), QStringLiteral("deb"), QStringLiteral("rpm"), QStringLiteral("apk"),
        QStringLiteral("lnk"), QStringLiteral("hta"), QStringLiteral("reg"), QStringLiteral("command"),
    };
    const QString name = Name.trimmed();
    // The last dot decides: "a.txt.exe" counts as a program, "a.exe.txt" does not. The blanks
    // around the name and after the dot are trimmed, so "a. EXE " still yields "exe".
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    return dot >= 0 && extensions.contains(name.mid(dot + 1).trimmed().toLower());
}

}  // namespace mail
