// The driver's sign-in command (see drive.h):
//   signin USER PASSWORD  Tdm::SignIn with the user name (up to the first blank)
//                         and the password (the rest of the line); prints
//                         "SIGNIN ok" or "SIGNIN refused"
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"

ZT_DRIVE_COMMAND(signin)
{
    if (!dm)
        return Context.Fail(QStringLiteral("signin: the data module is gone"));
    const QString line = Argument.trimmed();
    const qsizetype blank = line.indexOf(QLatin1Char(' '));
    const QString user = blank < 0 ? line : line.left(blank);
    const QString password = blank < 0 ? QString() : line.mid(blank + 1);
    Context.Print(dm->SignIn(user, password) ? QStringLiteral("SIGNIN ok") : QStringLiteral("SIGNIN refused"));
}
