// importexport_probe: the import/export wizard run offscreen, for checks
// from outside the program.
//
//   importexport_probe steps
//       for every step 0 .. 70 the page, header text, Back and Next the
//       wizard shows after ShowStep from its start page, tab separated, and
//       any message it showed ("message: ...")
//   importexport_probe export DB STEP FORMAT OUT [--range folder:ID|all|selected:IDS|shown:IDS]
//                             [--resource RID] [--user ID]
//       the export page of STEP with format FORMAT, the file OUT and the
//       range (IDS: comma separated; the section's list then shows them,
//       selected or not); --resource: the appointments' resource; --user:
//       as the Resources row ID signed in (else the administrator). Prints
//       the number of records written, or the messages shown.
//   importexport_probe csv DB TABLE FILE --map N=FIELD,... [--separator tab]
//                          [--folder ID] [--resource RID]
//       the "Import from CSV" dialog over FILE into TABLE (its kind's fields;
//       for another table the fields the map names), column N (from 1)
//       mapped to FIELD through the field menu, then "&Begin Importing".
//       Prints the messages shown, "not offered: FIELD" for a field the menu
//       does not hold, the status line and the dialog's result.
//   importexport_probe vcard DB FILE --folder ID
//       every card of the vCard file FILE as a contact of folder ID; prints
//       the number of contacts added and, when any, "skipped N".
//   importexport_probe import DB STEP FILE [--folder ID] [--password PW]
//       the import page of STEP with FILE and folder ID (none: the folder
//       chooser opens and is cancelled), Start pressed; a password prompt
//       is answered with PW (none: Cancel). Prints the messages shown
//       ("message: ..."), "prompt: CAPTION|FILE" for each password prompt
//       and the number of records stored; "not finished" when the page
//       stayed.
//
// Exit code 0; 1 when the export did not finish; 2 for bad arguments or a
// database that does not open.
#include "app/datamodule/dm.h"
#include "app/users/permissions.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/dialogs/passwd_form.h"
#include "program/startup/program/zentavo_artwork.h"
#include "app/csv/csv_import_form.h"
#include "app/csv/csv_import_kinds.h"
#include "tools/importexport/csv_secret_protectors.h"
#include "tools/importexport/import_export_form.h"
#include "tools/importexport/list_window_stand_in.h"
#include "tools/importexport/vcard_import.h"
#include "app/choosers/chooser_links.h"

#include <QApplication>
#include <QFileInfo>
#include <QLabel>
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QToolButton>

#include <cstdio>
#include <exception>

namespace {

int usage()
{
    std::fputs("usage: importexport_probe steps | export DB STEP FORMAT OUT [--range folder:ID|all|selected:IDS|"
               "shown:IDS] [--resource RID] [--user ID] | csv DB TABLE FILE --map N=FIELD,... [--separator tab] "
               "[--folder ID] [--resource RID] | vcard DB FILE --folder ID | import DB STEP FILE [--folder ID] "
               "[--password PW]\n",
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

void signInAsAdministrator(Tdm& Module)
{
    TSignedInUser& user = Module.CurrentUser;
    user.Status = 1;
    user.IsAdministrator = true;
    user.Permissions = QByteArray(users::kPermissionBlockSize, '\0');
    users::GrantEverything(user.Permissions);
    users::MarkSignedIn(user.Permissions);
    Module.UserSignedIn = true;
}

// The Resources row Id as the signed-in user.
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
    user.TimeBlockLinks = resources.GetAsWideString("TimeBlockLinks");
    user.Permissions = users::SignInPermissionBlock(TableBlobBytes(resources, "ItemSettings"));
    users::MarkSignedIn(user.Permissions);
    user.FolderList = users::ReadFolderList(TableBlobBytes(resources, "FolderSettings"));
    Module.UserSignedIn = true;
    return true;
}

std::vector<int> idList(const QString& Text)
{
    std::vector<int> ids;
    for (const QString& part : Text.split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids.push_back(part.toInt());
    return ids;
}

int steps(QStringList& Messages)
{
    Tdm module;
    for (int step = 0; step <= 70; ++step) {
        TImportExportForm form(module);
        Messages.clear();
        form.ShowStep(step);
        QString line = QStringList{QString::number(step),
                                   form.PageControl1->currentWidget()->objectName(), form.HeaderLabel->text(),
                                   QString::number(form.BackStep), QString::number(form.NextStep)}
                           .join(QLatin1Char('\t'));
        for (const QString& message : Messages)
            line += QStringLiteral("\tmessage: ") + message;
        print(line);
    }
    return 0;
}

int exportFile(const QStringList& Args, QStringList& Messages)
{
    if (Args.size() < 5)
        return usage();
    Tdm module;
    if (!openDatabase(module, Args[1])) {
        std::fputs("importexport_probe: the database does not open\n", stderr);
        return 2;
    }
    module.DatabaseOpen = true;
    const int step = Args[2].toInt();
    const int format = Args[3].toInt();
    QString range = QStringLiteral("folder:0");
    QString resource;
    int userId = 0;
    for (int i = 5; i < Args.size(); ++i) {
        if (Args[i] == QLatin1String("--range") && i + 1 < Args.size())
            range = Args[++i];
        else if (Args[i] == QLatin1String("--resource") && i + 1 < Args.size())
            resource = Args[++i];
        else if (Args[i] == QLatin1String("--user") && i + 1 < Args.size())
            userId = Args[++i].toInt();
        else
            return usage();
    }
    if (userId > 0) {
        if (!signInAs(module, userId)) {
            std::fputs("importexport_probe: no such user\n", stderr);
            return 2;
        }
    } else {
        signInAsAdministrator(module);
    }
    const QString mode = range.section(QLatin1Char(':'), 0, 0);
    const QString value = range.section(QLatin1Char(':'), 1);
    const TExportKind* kind = ExportKindOfStep(step);
    std::unique_ptr<TListWindowStandIn> list;
    if (kind && (mode == QLatin1String("selected") || mode == QLatin1String("shown"))) {
        const std::vector<int> ids = idList(value);
        list = std::make_unique<TListWindowStandIn>(kind->Section, ids,
                                                    mode == QLatin1String("selected") ? ids : std::vector<int>{});
        module.SectionWindows[kind->Section] = list.get();
    }
    int result = 0;
    {
        TImportExportForm form(module);
        form.ShowStep(step);
        if (!form.SelectExportFormat(format))
            Messages << QStringLiteral("no format %1").arg(format);
        form.edExportFile->setText(Args[4]);
        if (mode == QLatin1String("folder")) {
            form.rbExportSpecificFolder->setChecked(true);
            form.eb_ItemExportFolder->setProperty("Tag", value.toInt());
        } else if (mode == QLatin1String("all")) {
            form.rbExportAllRecords->setChecked(true);
        } else if (mode == QLatin1String("selected")) {
            form.rbExportSelectedRecords->setChecked(true);
        } else if (mode == QLatin1String("shown")) {
            form.rbExportShownRecords->setChecked(true);
        } else {
            return usage();
        }
        if (!resource.isEmpty())
            form.cbUser->setProperty("Hint", resource);
        form.velmButton4->click();
        for (const QString& message : Messages)
            print(QStringLiteral("message: ") + message);
        if (form.CurrentStep == 1)
            print(QString::number(form.LastExportCount));
        else
            result = 1;
    }
    module.SectionWindows[kind ? kind->Section : 0] = nullptr;
    module.CloseDatabase();
    return result;
}

int importCsv(const QStringList& Args, QStringList& Messages)
{
    if (Args.size() < 4)
        return usage();
    Tdm module;
    if (!openDatabase(module, Args[1])) {
        std::fputs("importexport_probe: the database does not open\n", stderr);
        return 2;
    }
    module.DatabaseOpen = true;
    signInAsAdministrator(module);
    RegisterCsvSecretProtectors();
    const QString table = Args[2];
    QStringList mapping;
    QString separator = QStringLiteral(",");
    int folder = -1;
    QString resource;
    for (int i = 4; i < Args.size(); ++i) {
        if (Args[i] == QLatin1String("--map") && i + 1 < Args.size())
            mapping = Args[++i].split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (Args[i] == QLatin1String("--separator") && i + 1 < Args.size())
            separator = Args[++i] == QLatin1String("tab") ? QStringLiteral("\t") : Args[i];
        else if (Args[i] == QLatin1String("--folder") && i + 1 < Args.size())
            folder = Args[++i].toInt();
        else if (Args[i] == QLatin1String("--resource") && i + 1 < Args.size())
            resource = Args[++i];
        else
            return usage();
    }
    TVelmDBTable* target = nullptr;
    for (TVelmDBTable* candidate : module.ZentvTables())
        if (candidate && QString::fromStdString(candidate->GetTableName()).compare(table, Qt::CaseInsensitive) == 0)
            target = candidate;
    if (!target) {
        std::fputs("importexport_probe: no such table\n", stderr);
        return 2;
    }
    int result = 0;
    {
        TImportCSVForm form(module);
        form.Separator = separator;
        bool known = false;
        for (TCsvImportKind kind : {TCsvImportKind::Appointments, TCsvImportKind::Tasks, TCsvImportKind::Contacts,
                                    TCsvImportKind::Resources, TCsvImportKind::Bookmarks,
                                    TCsvImportKind::FinanceTransactions})
            if (CsvImportTable(module, kind) == target) {
                known = true;
                for (const TCsvImportField& field : CsvImportFields(kind))
                    form.AddField(QString::fromLatin1(field.FieldName), QString::fromLatin1(field.Caption), field.Kind);
            }
        if (!known)
            for (const QString& entry : mapping)
                form.AddField(entry.section(QLatin1Char('='), 1), QString(), 0);
        form.BuildFieldMenu();
        form.TargetTable = target;
        form.FileName = Args[3];
        form.FolderId = folder;
        form.ResourceId = resource;
        form.show();
        for (int i = 0; i < 5; ++i)
            QCoreApplication::processEvents();
        for (const QString& entry : mapping) {
            const int column = entry.section(QLatin1Char('='), 0, 0).toInt() - 1;
            const QString field = entry.section(QLatin1Char('='), 1);
            QAction* action = form.FieldMenuEntry(form.FieldIndexOf(field));
            if (!action) {
                print(QStringLiteral("not offered: ") + field);
                continue;
            }
            form.ClickedColumn = column;
            action->trigger();
        }
        form.btnOK->click();
        for (const QString& message : Messages)
            print(QStringLiteral("message: ") + message);
        print(form.Label1->text());
        print(QStringLiteral("result %1").arg(form.result()));
        result = form.result() == 1 ? 0 : 1;
    }
    module.CloseDatabase();
    return result;
}

int importVCard(const QStringList& Args)
{
    if (Args.size() != 5 || Args[3] != QLatin1String("--folder"))
        return usage();
    Tdm module;
    if (!openDatabase(module, Args[1])) {
        std::fputs("importexport_probe: the database does not open\n", stderr);
        return 2;
    }
    module.DatabaseOpen = true;
    signInAsAdministrator(module);
    const TVCardImportResult result = ImportVCardContacts(module, Args[2], Args[4].toInt());
    print(QString::number(result.Added));
    if (result.Skipped > 0)
        print(QStringLiteral("skipped %1").arg(result.Skipped));
    module.CloseDatabase();
    return result.Read ? 0 : 1;
}

int importFile(const QStringList& Args, QStringList& Messages)
{
    if (Args.size() < 4)
        return usage();
    int folder = 0;
    bool answer = false;
    QString password;
    for (int i = 4; i < Args.size(); ++i) {
        if (Args[i] == QLatin1String("--folder") && i + 1 < Args.size())
            folder = Args[++i].toInt();
        else if (Args[i] == QLatin1String("--password") && i + 1 < Args.size()) {
            answer = true;
            password = Args[++i];
        } else
            return usage();
    }
    Tdm module;
    if (!openDatabase(module, Args[1])) {
        std::fputs("importexport_probe: the database does not open\n", stderr);
        return 2;
    }
    module.DatabaseOpen = true;
    signInAsAdministrator(module);
    module.RunChooseFolderDialog = [](QDialog&) { return int(QDialog::Rejected); };
    QStringList prompts;
    const TPasswdPresenter previous = SetPasswdPresenter([&](TPasswdForm& Form) {
        prompts << Form.windowTitle() + QLatin1Char('|') + Form.Label3->text();
        if (!answer)
            return 2;
        Form.TeEdit1->setText(password);
        return 1;
    });
    int result = 0;
    {
        TImportExportForm form(module);
        form.ShowStep(Args[2].toInt());
        form.edFile->setText(Args[3]);
        form.eb_ItemFolder->setProperty("Tag", folder);
        form.velmButton2->click();
        for (const QString& prompt : prompts)
            print(QStringLiteral("prompt: ") + prompt);
        for (const QString& message : Messages)
            print(QStringLiteral("message: ") + message);
        if (form.CurrentStep == 1) {
            print(QString::number(std::max(form.LastImportCount, 0)));
        } else {
            print(QStringLiteral("not finished"));
            result = 1;
        }
    }
    SetPasswdPresenter(previous);
    module.CloseDatabase();
    return result;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication application(argc, argv);
    UseProgramResources(ZentavoArtwork());
    const QStringList args = application.arguments().mid(1);
    QStringList messages;
    TScopedDynaMessPresenter presenter([&messages](TteDynaMess& Dialog) {
        messages << Dialog.MessageLabel->text().replace(QLatin1Char('\n'), QLatin1Char(' '));
        return 1;
    });
    if (args.value(0) == QLatin1String("steps") && args.size() == 1)
        return steps(messages);
    const QString command = args.value(0);
    if (command != QLatin1String("export") && command != QLatin1String("csv") && command != QLatin1String("vcard") &&
        command != QLatin1String("import"))
        return usage();
    ruv::StartDatabaseEngine();
    int result = 0;
    try {
        if (command == QLatin1String("csv"))
            result = importCsv(args, messages);
        else if (command == QLatin1String("vcard"))
            result = importVCard(args);
        else if (command == QLatin1String("import"))
            result = importFile(args, messages);
        else
            result = exportFile(args, messages);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "importexport_probe: %s\n", error.what());
        result = 2;
    }
    ruv::StopDatabaseEngine();
    return result;
}
