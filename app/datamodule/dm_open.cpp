// Opening the main database's tables and the dbBoss accessors (see dm.h).
#include "app/datamodule/dm.h"

#include "app/splash/splash_form.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/open/schema_open.h"
#include "data/schema/schema.h"
#include "engine/components/database.h"
#include "engine/components/table.h"
#include "foundation/controls/palette.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/folders/folders.h"

#include <QStringList>

#include <algorithm>
#include <map>
#include <stdexcept>

const std::array<int, 12> Tdm::SpecialFolderTypes = {1370, 1310, 1360, 1350, 1340, 1330,
                                                     1320, 1100, 1760, 1770, 1780, 1790};

void Tdm::ReadDBValue(int Mode, const QString& Key, QString& Value)
{
    schema::ReadDBValue(*Zentv, Mode, Key, Value);
}

bool Tdm::WriteDBValue(const QString& Key, const QString& Value)
{
    return schema::WriteDBValue(*Zentv, Key, Value);
}

namespace {

// Nothing is created on a server (its tables are made by whoever set the
// database up), so a database lacking the program's tables must fail to open
// rather than show empty windows that lose every row written to them.
template <typename Tables>
void requireServerTables(TVelmDB& db, const Tables& tables, const QString& script)
{
    QStringList present;
    TVelmDBQuery query(&db);
    query.GetSQL()->SetText("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = DATABASE();");
    query.Open();
    for (query.First(); !query.GetEof(); query.Next())
        present << query.GetAsWideString("TABLE_NAME");
    query.Close();
    QStringList missing;
    for (TVelmDBTable* table : tables) {
        const QString name = QString::fromStdString(table->GetTableName());
        if (!present.contains(name))
            missing << name;
    }
    if (missing.isEmpty())
        return;
    QString text = QStringLiteral("The database \"%1\" on the server does not hold Zentavo's tables.")
                       .arg(QString::fromStdString(db.DatabaseName()));
    if (missing.size() < int(tables.size()))
        text += QStringLiteral(" Missing: ") + missing.join(QStringLiteral(", ")) + QLatin1Char('.');
    // The next step: the script that makes the tables, which drops nothing.
    text += QStringLiteral("\n\nTo make them, load the script \"%1\" into this database with the mariadb client, for "
                           "example: mariadb -h HOST -u USER -p %2 < \"%1\"")
                .arg(script, QString::fromStdString(db.DatabaseName()));
    throw std::runtime_error(text.toLocal8Bit().toStdString());
}

} // namespace

bool Tdm::OpenTables()
{
    if (!Zentv->GetConnected())
        return false;
    CloseSplashForm();
    StepOpenProgress(QStringLiteral("Opening tables..."));

    const auto all = ZentvTables();
    // The table objects outlive a database: one the engine kept read-only
    // (a file it cannot write) would leave them read-only for the next file.
    if (const ruv::TRUVDatabase* engine = Zentv->Kind() == dbkLocal ? Zentv->EngineDatabase() : nullptr)
        for (TVelmDBTable* table : all)
            if (ruv::TRUVTable* local = table->EngineTable(); local && !local->Active())
                local->SetReadOnly(engine->ReadOnly);
    if (Zentv->Kind() == dbkMySQL)
        requireServerTables(*Zentv, all, ProgramFile(QString::fromLatin1(schema::kMariaDbSetupScriptName)));
    // The tables the schema's questions open stay open for the activation
    // below, which opens the others: each table opens once.
    const schema::TPrepareReport report = schema::PrepareTables(
        *Zentv, std::vector<TVelmDBTable*>(all.begin(), all.end()), [this](const QString& text) { StepOpenProgress(text); },
        true);
    if (std::find(report.stepsRun.begin(), report.stepsRun.end(), 5) != report.stepsRun.end())
        if (RefreshCalendarStorage)
            RefreshCalendarStorage();

    StepOpenProgress(QStringLiteral("Activating Tables data..."));
    for (TVelmDBTable* table :
         {Folders.get(), Contacts.get(), PlannerProperties.get(), PlannerRecs.get(), Links.get(), NoteProperties.get(),
          DiaryProperties.get(), MindMapProperties.get(), MindMapRecs.get(), CellLinks.get(), Resources.get(),
          SpreadSheets.get(), FinanceTrans.get(), DayViewEvents.get(), FlagMarkers.get(), AppCategories.get(),
          AppTypes.get(), TaskTypes.get(), TaskCategories.get(), PlannerCategories.get(), TaskEvents.get(),
          Vault.get(), Bookmarks.get(), EmailList.get(), EmailBody.get(), EmailAccounts.get(), EmailRules.get(),
          pop3UIDL.get(), ResourceTypes.get(), ResourceCategories.get(), FileLinkProperties.get(),
          FinanceTransTypes.get(), FinanceTransCategories.get()}) {
        table->SetActive(true);
        StepOpenProgress({});
    }
    DatabaseOpen = Folders->GetActive();

    StepOpenProgress(QStringLiteral("Preloading data cache..."));
    FillFlagCache();

    // The special folders are found in one read of the table: FolderType
    // has no index, so each type looked up alone (and every type the
    // database has no folder of) costs a walk over all the folders. Each
    // type gets its first folder.
    SpecialFolderIds.clear();
    std::map<int, int> special;
    if (DatabaseOpen) {
        QStringList types;
        for (int type : SpecialFolderTypes)
            types << QString::number(type);
        TVelmDBQuery query(Zentv.get());
        query.GetSQL()->SetText("SELECT id, FolderType FROM Folders WHERE FolderType IN (" +
                                types.join(QLatin1Char(',')).toStdString() + ")");
        query.Open();
        for (query.First(); !query.GetEof(); query.Next()) {
            const int id = query.GetAsInteger("id");
            auto [at, made] = special.emplace(query.GetAsInteger("FolderType"), id);
            if (!made)
                at->second = std::min(at->second, id);
        }
        query.Close();
    }
    for (int type : SpecialFolderTypes) {
        const auto found = special.find(type);
        SpecialFolderIds.emplace_back(type, found == special.end() ? 0 : found->second);
        StepOpenProgress({});
    }

    LoadDatabaseState(EngineDatabaseFileName());
    StepOpenProgress({});

    StepOpenProgress(QStringLiteral("Opening Full Text Index..."));
    OpenFullTextIndex();

    StepOpenProgress(QStringLiteral("Final Stage of opening database..."));
    SessionActive = true;
    EndUserSession();
    // A vault window still open is locked at its first entry.
    VaultLeaveTime = 0;
    // The database's state may carry its own base colour.
    if (Options.SaveThemeColorPerDatabase) {
        ThemePalette.BtnFace = TColor(DatabaseState.MainThemeColor);
        ApplyThemeToAllWindows();
    }

    // Sign-in mode: without an administrator nobody could ever sign in, so
    // sign-in is switched off.
    const QString signIn = QStringLiteral("signin");
    QString mode;
    ReadDBValue(1, QStringLiteral("dbmode"), mode);
    if (mode == signIn) {
        bool administrator = false;
        TVelmDBQuery query(Zentv.get());
        query.GetSQL()->SetText("SELECT id,Status FROM Resources;");
        query.Open();
        for (query.First(); !query.GetEof() && !administrator; query.Next())
            administrator = query.GetAsInteger("Status") == 1;
        query.Close();
        if (!administrator) {
            WriteDBValue(QStringLiteral("dbau"), {});
            WriteDBValue(QStringLiteral("dbap"), {});
            WriteDBValue(QStringLiteral("dbmode"), {});
            DynaMessOK(mkWarning, QStringLiteral("This database required signing in, but none of its users is an "
                                                 "administrator. Signing in has been switched off."));
        }
        // Read again: the mode as it stands now.
        ReadDBValue(1, QStringLiteral("dbmode"), mode);
    }
    if (mode != signIn)
        StartAdministratorSession();

    CloseOpenProgress();
    return true;
}
