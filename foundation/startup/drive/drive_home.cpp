// The driver's home window command (see drive.h):
//   home                  prints "HOME content=<welcome|signin|user>
//                         db=<LabelDBName> since=<Label9>" for the home window
//   home signin USER PASSWORD  types both into the sign-in panel and presses
//                         its OK as a user does, then prints the line above
#include "foundation/startup/drive/drive.h"

#include "app/datamodule/dm.h"
#include "foundation/controls/richwrappers/rich_view_wrapper.h"
#include "tools/home/home_form.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

QString homeContent(const THomeForm& Home)
{
    if (Home.SectionAccessPanel()->isVisibleTo(const_cast<THomeForm*>(&Home)))
        return QStringLiteral("signin");
    return Home.rveIntro()->isVisibleTo(const_cast<THomeForm*>(&Home)) ? QStringLiteral("welcome")
                                                                       : QStringLiteral("user");
}

}  // namespace

ZT_DRIVE_COMMAND(home)
{
    auto* window = dm ? dynamic_cast<THomeForm*>(dm->SectionWindow(0)) : nullptr;
    if (!window)
        return Context.Fail(QStringLiteral("home: the home window is not open"));
    const QString line = Argument.trimmed();
    if (line.startsWith(QLatin1String("signin"))) {
        const QString rest = line.mid(6).trimmed();
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        window->sapUserName()->setText(blank < 0 ? rest : rest.left(blank));
        window->sapPassword()->setText(blank < 0 ? QString() : rest.mid(blank + 1));
        window->sapOK()->click();
    } else if (!line.isEmpty()) {
        return Context.Fail(QStringLiteral("home: unknown argument ") + line);
    }
    Context.Print(QStringLiteral("HOME content=%1 db=%2 since=%3")
                      .arg(homeContent(*window), window->LabelDBName()->text(), window->Label9()->text()));
}
