// The driver's search window commands (see drive.h):
//   search field TAG|FIELD|TEXT[|case]  the field search of section TAG on
//                    FIELD for TEXT ("case": as typed), in the window the
//                    data module's "Database Search" made: "SEARCH rows=<n>
//                    status=<status bar>"
//   search sql STATEMENT  the SQL tab runs STATEMENT: the same line
//   search row N     the grid's row N (from 0): "SEARCH row <cells by tab>"
//   search goto N    "Go to Record" on row N: "SEARCH goto enabled|disabled
//                    section=<current section>"
//   search shot NAME the window as NAME.png (into $ZENTAVO_SCREENSHOTS, else
//                    build/screenshots): "SCREENSHOT <path>"
//   search full WORDS  the full search of WORDS on the first tab: "SEARCH
//                    full results=<n> status=<status bar>"
//   search result N  the full search's result N (from 1): "SEARCH result
//                    <n>\t<kind>\t<id>\t<link>\t<title>\t<extract>"
//   search open N    clicks result N's title link in the results view:
//                    "SEARCH open section=<current section>"
//   search link URL  clicks the view's link to URL (the index page's
//                    "ztsys://BuildFTindex"): "SEARCH link section=<current section>"
//   search view      the results view's first paragraph: "SEARCH view <text>"
//   search close     closes the window: "SEARCH closed|open"
#include "program/drive/drive.h"

#include "app/datamodule/dm.h"
#include "platform/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/document/rich_document.h"
#include "tools/search/all_search_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableView>

namespace {

TAllSearchForm* searchWindow(TDriveContext& Context)
{
    auto* form = dm ? dynamic_cast<TAllSearchForm*>(dm->QuerySearcher.data()) : nullptr;
    if (!form)
        Context.Fail(QStringLiteral("search: the search window is not open (run \"action actLaunchQuerySearcher\")"));
    return form;
}

void printOutcome(TDriveContext& Context, TAllSearchForm& Form)
{
    Context.Print(QStringLiteral("SEARCH rows=%1 status=%2").arg(Form.Results->rowCount()).arg(Form.StatusBar->text()));
}

} // namespace

ZT_DRIVE_COMMAND(search)
{
    const QString command = Argument.section(QLatin1Char(' '), 0, 0);
    const QString rest = Argument.section(QLatin1Char(' '), 1);
    TAllSearchForm* form = searchWindow(Context);
    if (!form)
        return;
    if (command == QLatin1String("field")) {
        const QStringList parts = rest.split(QLatin1Char('|'));
        if (parts.size() < 3)
            return Context.Fail(QStringLiteral("search field needs TAG|FIELD|TEXT"));
        form->SelectTab(TAllSearchForm::tabField);
        form->ChooseSection(parts[0].toInt());
        form->ChooseField(parts[1]);
        if (form->FieldName() != parts[1])
            return Context.Fail(QStringLiteral("search field: no field \"%1\" (%2)")
                                    .arg(parts[1], form->FieldList().join(QLatin1Char(','))));
        form->edSearchText->setText(parts[2]);
        form->cbCaseSensitive->setChecked(parts.value(3) == QLatin1String("case"));
        form->actBeginSearch->trigger();
        printOutcome(Context, *form);
    } else if (command == QLatin1String("sql")) {
        form->SelectTab(TAllSearchForm::tabSql);
        form->SQLText->setPlainText(rest);
        form->actBeginSearch->trigger();
        printOutcome(Context, *form);
    } else if (command == QLatin1String("row") || command == QLatin1String("goto")) {
        const TSearchResultRow* row = form->Results->RowAt(rest.toInt());
        if (!row)
            return Context.Fail(QStringLiteral("search %1: no row %2").arg(command, rest));
        if (command == QLatin1String("row"))
            return Context.Print(QStringLiteral("SEARCH row ") + row->Cells.join(QLatin1Char('\t')));
        form->vst->setCurrentIndex(form->Results->index(rest.toInt(), 1));
        form->UpdateActions();
        const bool enabled = form->actLocateRecord->isEnabled();
        if (enabled)
            form->actLocateRecord->trigger();
        QApplication::processEvents();
        Context.Print(QStringLiteral("SEARCH goto %1 section=%2")
                          .arg(enabled ? QStringLiteral("enabled") : QStringLiteral("disabled"))
                          .arg(dm->CurrentSection()));
    } else if (command == QLatin1String("shot")) {
        QString folder = qEnvironmentVariable("ZENTAVO_SCREENSHOTS");
        if (folder.isEmpty())
            folder = QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots")).absolutePath();
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + rest.trimmed() + QStringLiteral(".png");
        if (rest.trimmed().isEmpty() || rest.contains(QLatin1Char('/')) || !form->grab().save(path))
            return Context.Fail(QStringLiteral("search shot: cannot write %1").arg(path));
        Context.Print(QStringLiteral("SCREENSHOT ") + path);
    } else if (command == QLatin1String("full")) {
        form->SelectTab(TAllSearchForm::tabFull);
        form->edSearchWords->setText(rest);
        form->actBeginSearch->trigger();
        Context.Print(QStringLiteral("SEARCH full results=%1 status=%2")
                          .arg(form->FullResults.size())
                          .arg(form->StatusBar->text()));
    } else if (command == QLatin1String("result")) {
        const int n = rest.toInt();
        if (n < 1 || n > form->FullResults.size())
            return Context.Fail(QStringLiteral("search result: no result %1").arg(rest));
        const TFullSearchResult& result = form->FullResults[n - 1];
        Context.Print(QStringLiteral("SEARCH result %1\t%2\t%3\t%4\t%5\t%6")
                          .arg(result.Number)
                          .arg(result.Kind)
                          .arg(result.Id)
                          .arg(result.Link, result.Title, result.Extract));
    } else if (command == QLatin1String("open") || command == QLatin1String("link")) {
        QString link = rest.trimmed();
        if (command == QLatin1String("open")) {
            const int n = rest.toInt();
            if (n < 1 || n > form->FullResults.size())
                return Context.Fail(QStringLiteral("search open: no result %1").arg(rest));
            link = form->FullResults[n - 1].Link;
        }
        // The link's place in the view, found as the pointer would.
        TvelmRichView* view = form->rvft;
        const QSize size = view->viewport()->size();
        for (int y = 0; y < size.height(); y += 3)
            for (int x = 0; x < size.width(); x += 4) {
                const ItemHit hit = view->itemAt(QPoint(x, y));
                if (hit && hit.item().tag == link) {
                    view->onJump(view->jumpTarget(hit), hit);
                    QApplication::processEvents();
                    return Context.Print(QStringLiteral("SEARCH %1 section=%2").arg(command).arg(dm->CurrentSection()));
                }
            }
        Context.Fail(QStringLiteral("search %1: %2 is not in sight").arg(command, rest));
    } else if (command == QLatin1String("view")) {
        const RichItems& items = form->rvft->document().items;
        QString first;
        for (const RichItem& item : items.items())
            if (item.kind == ItemKind::Text && !item.text.trimmed().isEmpty()) {
                first = item.text;
                break;
            }
        Context.Print(QStringLiteral("SEARCH view ") + first);
    } else if (command == QLatin1String("close")) {
        form->close();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Context.Print(dm->QuerySearcher ? QStringLiteral("SEARCH open") : QStringLiteral("SEARCH closed"));
    } else {
        Context.Fail(QStringLiteral("search: unknown command \"%1\"").arg(command));
    }
}
