// chooser_probe: the item chooser's plain parts over a database file, for
// checks from outside the program.
//
//   chooser_probe link DB KIND ID      the item's internal link (empty line: none)
//   chooser_probe list DB NODETYPE NODEID [--user ID] [--address-mode TEXT]
//                                      the rows the list shows for that node,
//                                      one "kind<TAB>id<TAB>name<TAB>details<TAB>date<TAB>checked"
//                                      a line (date as the shared date text);
//                                      --user: as the Resources row ID signed
//                                      in (else the administrator);
//                                      --address-mode: address mode with TEXT
//                                      as the recipients
//   chooser_probe slot TYPE            the remembered-node slot of a folder type
//
// Exit code 0, 2 for bad arguments or a database that does not open.
#include "app/datamodule/dm.h"
#include "app/users/permissions.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "program/startup/program/zentavo_artwork.h"
#include "foundation/utils/date_texts.h"
#include "app/choosers/chooser_links.h"
#include "app/choosers/chooser_rows.h"
#include "app/choosers/chooser_tables.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>
#include <exception>

namespace {

int usage()
{
    std::fputs("usage: chooser_probe link DB KIND ID | list DB NODETYPE NODEID [--user ID] [--address-mode TEXT] | "
               "slot TYPE\n",
               stderr);
    return 2;
}

void print(const QString& Line) { std::printf("%s\n", Line.toUtf8().constData()); }

bool openDatabase(Tdm& Module, const QString& File)
{
    TVelmDB& db = *Module.Zentv;
    db.UseLocalEngine("Zentv");
    db.SetDatabaseFileName(QFileInfo(File).absoluteFilePath().toStdString());
    db.SetConnected(true);
    Module.SetMainDatabase(QFileInfo(File).absoluteFilePath(), QString());
    return Module.OpenTables();
}

// The Resources row Id as the signed-in user: its rights, folders, mail
// group and status.
bool signInAs(Tdm& Module, int Id)
{
    TVelmDBTable& resources = *Module.Resources;
    if (!resources.Locate("id", TVariant::FromInteger(Id)))
        return false;
    TSignedInUser& user = Module.CurrentUser;
    user.Id = Id;
    user.ResourceID = resources.GetAsWideString("ResourceID");
    user.Status = resources.GetAsInteger("Status");
    user.IsAdministrator = user.Status == 1;
    user.EmailGroup = resources.GetAsInteger("eMailGroupNumber");
    user.Permissions = users::SignInPermissionBlock(TableBlobBytes(resources, "ItemSettings"));
    users::MarkSignedIn(user.Permissions);
    user.FolderList = users::ReadFolderList(TableBlobBytes(resources, "FolderSettings"));
    Module.UserSignedIn = true;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    const QStringList args = application.arguments().mid(1);
    if (args.value(0) == QLatin1String("slot") && args.size() == 2) {
        print(QString::number(SectionSlotOfFolderType(args[1].toInt())));
        return 0;
    }
    const bool link = args.value(0) == QLatin1String("link") && args.size() == 4;
    const bool list = args.value(0) == QLatin1String("list") && args.size() >= 4;
    if (!link && !list)
        return usage();
    ruv::StartDatabaseEngine();
    int result = 0;
    try {
        Tdm module;
        if (!openDatabase(module, args[1])) {
            std::fputs("chooser_probe: the database does not open\n", stderr);
            result = 2;
        } else if (link) {
            print(ItemLinkOf(module, args[2].toInt(), args[3].toInt()));
        } else {
            TChooserListOptions options;
            for (int i = 4; i < args.size(); ++i) {
                if (args[i] == QLatin1String("--user") && i + 1 < args.size()) {
                    if (!signInAs(module, args[++i].toInt())) {
                        std::fputs("chooser_probe: no such user\n", stderr);
                        result = 2;
                    }
                } else if (args[i] == QLatin1String("--address-mode") && i + 1 < args.size()) {
                    options.AddressMode = true;
                    options.Recipients = RecipientAddresses(args[++i]);
                } else {
                    result = usage();
                }
            }
            const int nodeType = args[2].toInt();
            const int viewAll = ViewAllPermissionOf(nodeType);
            options.ViewAll = viewAll > 0 && module.HasPermission(viewAll);
            options.EmailGroupNumber = module.CurrentUser.EmailGroup;
            if (result == 0)
                for (const TChooserRow& row : ReadChooserRows(*module.Zentv, nodeType, args[3].toInt(), options))
                    print(QStringList{QString::number(row.Kind), QString::number(row.Id), row.Name, row.Details,
                                      DateTimeToDisplayText(row.Date),
                                      row.Checkable ? (row.Checked ? "1" : "0") : ""}
                              .join(QLatin1Char('\t')));
        }
        if (module.Connected())
            module.CloseDatabase();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "chooser_probe: %s\n", error.what());
        result = 2;
    }
    ruv::StopDatabaseEngine();
    return result;
}
