// The index file's name and table texts (see full_text_index.h). The texts
// are exactly those the index files of every earlier version were made with.
#include "app/database/full_text_index.h"

#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "engine/components/database.h"

#include <QFileInfo>

#include <strings.h>

#include <algorithm>
#include <string>
#include <vector>

// Builds the name and the SQL of the full-text index file and creates the tables it lacks. The
// text functions are pure and depend on the word length alone; CreateMissingFullTextTables goes
// through the lengths, checks each table by name and runs the matching text. Since only absent
// tables are created, a call that an engine error broke off can be repeated and goes on with the
// rest.
QString FullTextIndexFileName(const QString& MainFileName)
{
    if (MainFileName.isEmpty())
        return {};
    const QFileInfo info(MainFileName);
    // The suffix is what follows the last dot, without the dot: "Arch.ive.zt2" gives "zt2", so
    // four characters are cut and "Arch.ive" is left.
    const QString suffix = info.suffix();
    QString base = MainFileName;
    // A name such as ".profile" is all suffix; cutting it would leave nothing but the folder, so
    // it is kept whole and becomes ".profile.zt3si".
    if (!suffix.isEmpty() && !info.fileName().startsWith(QLatin1Char('.') + suffix))
        base.chop(suffix.size() + 1);
    return base + QStringLiteral(".zt3si");
}

QString FullTextTableName(int Length)
{
    return QStringLiteral("FTBase_") + QString::number(Length);
}

QString FullTextTableCreateText(int Length)
{
    const QString table = FullTextTableName(Length);
    // The length ends the names of the three indexes as well as the table's: 7 gives FTBase_7 with
    // ByRec7, ByTableRecWord7 and ByWordId7.
    const QString n = QString::number(Length);
    return QStringLiteral("CREATE TABLE ") + table + QStringLiteral(" (") + QStringLiteral("OwnerTableid SIGNEDINT32,") +
           QStringLiteral("OwnerRecId SIGNEDINT32,") + QStringLiteral("WordId SIGNEDINT32,") +
           QStringLiteral("WrdPosition SIGNEDINT32 ") + QStringLiteral(");") + QStringLiteral("CREATE INDEX ByRec") + n +
           QStringLiteral(" ON ") + table + QStringLiteral(" (OwnerRecId);") + QStringLiteral("CREATE INDEX ByTableRecWord") +
           n + QStringLiteral(" ON ") + table + QStringLiteral(" (OwnerTableid,OwnerRecId,WordId);") +
           QStringLiteral("CREATE INDEX ByWordId") + n + QStringLiteral(" ON ") + table + QStringLiteral(" (WordId);");
}

QString LexiconCreateText()
{
    return QStringLiteral(
        "CREATE TABLE FTLexicon (WordText WIDECHAR (40),id  AUTOINC (AUTOINC INITIALVALUE 0 INCREMENT 1 NOMINVALUE "
        "NOMAXVALUE NOCYCLED),PRIMARY KEY PrimaryKey (id));CREATE UNIQUE INDEX @id ON FTLexicon (id);CREATE INDEX "
        "ByWordText ON FTLexicon (WordText);");
}

void CreateMissingFullTextTables(TVelmDB& IndexDatabase)
{
    // Each text gets a query object of its own and may hold several statements, as the CREATE
    // TABLE with its indexes does.
    const auto run = [&IndexDatabase](const QString& text) {
        TVelmDBQuery query(&IndexDatabase);
        query.GetSQL()->SetText(text.toStdString());
        query.ExecSQL();
    };
    // A local file's table list is read once, not once a table.
    std::vector<std::string> listed;
    // Null for a database that is not local; exists then asks the database about each name instead
    // of using the list.
    ruv::TRUVDatabase* local = IndexDatabase.Kind() == dbkLocal ? IndexDatabase.EngineDatabase() : nullptr;
    if (local != nullptr)
        local->GetTableNames(&listed);
    const auto exists = [&](const std::string& name) {
        if (local == nullptr)
            return IndexDatabase.TableExists(name);
        // Names are compared without regard to case, so a table listed as "FTBASE_3" counts as
        // FTBase_3 and is not created a second time.
        return std::any_of(listed.begin(), listed.end(),
                           [&](const std::string& table) { return strcasecmp(table.c_str(), name.c_str()) == 0; });
    };
    // Both ends are included, which makes 30 tables. The list was read before the loop and does
    // not show the ones created here, but each name is asked for only once.
    for (int n = kFirstFullTextLength; n <= kLastFullTextLength; ++n)
        if (!exists(FullTextTableName(n).toStdString()))
            run(FullTextTableCreateText(n));
    if (!exists("FTLexicon"))
        run(LexiconCreateText());
}
