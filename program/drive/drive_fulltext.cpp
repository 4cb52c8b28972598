// The driver's full-text index commands (see drive.h):
//   index               "INDEX words=<lexicon rows>", then "OWNER <code> <rows>"
//                       for each owner code of the open database's index;
//                       "INDEX none" while no index database is connected
//   indexshot NAME      the index window, once it shows a record line of the
//                       next pass, into the screenshot folder as NAME.png
//                       (prints "SCREENSHOT <path>" when it is written)
#include "program/drive/drive.h"

#include "app/database/full_text_index.h"
#include "app/datamodule/dm.h"
#include "app/fulltext/db_ft_progress_form.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QTimer>

#include <cstdio>

namespace {

const int kIndexOwnerCodes[] = {102, 202, 302, 403, 503, 602, 802, 1102, 1400, 1502, 1750};

int countOf(TVelmDB& Index, const QString& Sql)
{
    TVelmDBQuery query(&Index);
    query.GetSQL()->SetText(Sql.toStdString());
    query.Open();
    query.First();
    return query.GetEof() ? 0 : query.GetAsInteger("N");
}

QString indexShotFolder()
{
    const QString folder = qEnvironmentVariable("ZENTAVO_SCREENSHOTS");
    return folder.isEmpty()
               ? QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/../screenshots")).absolutePath()
               : folder;
}

}  // namespace

ZT_DRIVE_COMMAND(index)
{
    if (!dm || !dm->VyrFT || !dm->VyrFT->GetConnected()) {
        Context.Print(QStringLiteral("INDEX none"));
        return;
    }
    TVelmDB& index = *dm->VyrFT;
    Context.Print(QStringLiteral("INDEX words=%1").arg(countOf(index, QStringLiteral("SELECT COUNT(*) AS N FROM FTLexicon"))));
    for (const int owner : kIndexOwnerCodes) {
        int rows = 0;
        for (int n = kFirstFullTextLength; n <= kLastFullTextLength; ++n)
            rows += countOf(index, QStringLiteral("SELECT COUNT(*) AS N FROM %1 WHERE OwnerTableid=%2")
                                       .arg(FullTextTableName(n))
                                       .arg(owner));
        Context.Print(QStringLiteral("OWNER %1 %2").arg(owner).arg(rows));
    }
}

ZT_DRIVE_COMMAND(indexshot)
{
    const QString name = Argument.trimmed();
    if (name.isEmpty() || name.contains(QLatin1Char('/')))
        return Context.Fail(QStringLiteral("indexshot needs a plain name, not \"%1\"").arg(Argument));
    // The pass runs inside the action and lets events run at each step, so
    // a timer sees the window mid-pass.
    auto* watch = new QTimer(QCoreApplication::instance());
    // At every pass of the event loop: a quick pass lets events run only a
    // few times.
    watch->setInterval(0);
    QObject::connect(watch, &QTimer::timeout, watch, [watch, name] {
        TDBFTProgressForm* window = DBFTProgressForm;
        if (!window || !window->isVisible() || !window->LabelMsg->text().startsWith(QLatin1String("Record")))
            return;
        const QString folder = indexShotFolder();
        QDir().mkpath(folder);
        const QString path = folder + QLatin1Char('/') + name + QStringLiteral(".png");
        if (window->grab().save(path)) {
            std::printf("SCREENSHOT %s\n", qPrintable(path));
            std::fflush(stdout);
        }
        watch->stop();
        watch->deleteLater();
    });
    watch->start();
}
