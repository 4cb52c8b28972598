// The driver's home window command (see drive.h):
//   home                  prints "HOME content=<welcome|signin|user>
//                         db=<LabelDBName> since=<Label9>" for the home window
//   home signin USER PASSWORD  types both into the sign-in panel and presses
//                         its OK as a user does, then prints the line above
//   home cards            prints the dashboard's cards, one "CARD N TITLE"
//                         line per card and one "LINE KIND TEXT | LINK |
//                         PICTURE[ | red]" per card line
//   home click N TEXT     clicks the link line of card N whose text is TEXT
//   home collapse|expand  "Collapse All" or "Expand All Information Panels"
//   home intro            prints the links of the side panel and the page
//                         beside it, one "INTRO TEXT|TARGET" line per link
//   home introclick TEXT  clicks the first of these links whose text is TEXT,
//                         as the user does (the program's own page: no question)
//   home print PDF        "Print Home Page Summary..." into the PDF file PDF
//                         (the print dialog answered), then prints
//                         "HOME printed=<0|1>"

#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "tools/home/home_form.h"
#include "tools/home/home_pages.h"

#include "foundation/winutils/print_dialogs.h"
#include "platform/cardgrid/contact_grid.h"

#include <QAction>
#include <QLabel>
#include <QPrinter>
#include <QFileInfo>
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
    } else if (line == QLatin1String("cards")) {
        for (const QString& entry : window->DashboardListing())
            Context.Print(entry.left(5).toUpper() + entry.mid(5));
        return;
    } else if (line.startsWith(QLatin1String("click "))) {
        const QString rest = line.mid(6).trimmed();
        const qsizetype blank = rest.indexOf(QLatin1Char(' '));
        const int number = rest.left(blank).toInt();
        const QString text = blank < 0 ? QString() : rest.mid(blank + 1);
        TvelmContactGrid* grid = window->DashboardGrid();
        if (grid)
            for (const auto& card : grid->Cells)
                if (card->Number == number)
                    for (const auto& entry : card->Lines)
                        if (entry->Kind == 1 && entry->Text == text) {
                            window->HomeGridLaunchHyperLink(entry->Text, entry.get());
                            return;
                        }
        return Context.Fail(QStringLiteral("home: no link line ") + rest);
    } else if (line == QLatin1String("collapse") || line == QLatin1String("expand")) {
        window->UpdateDashboardActions();
        QAction* action = line == QLatin1String("collapse") ? window->actCollapseAll() : window->actExpandAll();
        if (!action->isEnabled())
            return Context.Fail(QStringLiteral("home: ") + action->text() + QStringLiteral(" is not available"));
        action->trigger();
    } else if (line == QLatin1String("intro") || line.startsWith(QLatin1String("introclick "))) {
        const QString wanted = line.mid(11).trimmed();
        for (RichView* view : {static_cast<RichView*>(window->rveHome()), static_cast<RichView*>(window->rveIntro())})
            for (const auto& [text, target] : home::DocumentLinkTexts(view->document())) {
                if (line == QLatin1String("intro")) {
                    Context.Print(QStringLiteral("INTRO ") + text + QLatin1Char('|') + target);
                } else if (text == wanted) {
                    view->onJump(target, {});
                    return;
                }
            }
        if (line != QLatin1String("intro"))
            return Context.Fail(QStringLiteral("home: no page link ") + wanted);
        return;
    } else if (line.startsWith(QLatin1String("print "))) {
        const QString pdf = line.mid(6).trimmed();
        dm->Printer().setOutputFormat(QPrinter::PdfFormat);
        TScopedPrintPresenters presenters([&pdf](TPrintDialog& Dialog, QPrinter& Printer) {
            Printer.setOutputFileName(pdf);
            Dialog.PrintRange = TPrintDialog::TPrintRange::AllPages;
            return true;
        });
        window->UpdateDashboardActions();
        if (!window->actPrintHome()->isEnabled())
            return Context.Fail(QStringLiteral("home: printing is not available"));
        window->actPrintHome()->trigger();
        Context.Print(QStringLiteral("HOME printed=%1").arg(QFileInfo(pdf).size() > 0 ? 1 : 0));
        return;
    } else if (!line.isEmpty()) {
        return Context.Fail(QStringLiteral("home: unknown argument ") + line);
    }
    Context.Print(QStringLiteral("HOME content=%1 db=%2 since=%3")
                      .arg(homeContent(*window), window->LabelDBName()->text(), window->Label9()->text()));
}
