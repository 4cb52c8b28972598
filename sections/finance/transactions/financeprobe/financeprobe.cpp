// financeprobe: one new transaction saved on the database file DB in folder
// FOLDER-ID through an editor's save plan, as an administrator; the
// reference is the time's, made free as the editors make it.
//
//   financeprobe sale DB FOLDER-ID [purchase]
//     A sales (or purchase) transaction; standard input gives its lines,
//     one a line: SERIAL|DESCRIPTION<TAB>QTY<TAB>UNITCOST<TAB>RATE. SERIAL
//     (may be empty) is a resource's serial number, looked up exactly; a
//     first field without "|" is the description alone. QTY is a whole
//     number, UNITCOST and RATE (a percent) decimal numbers with ".".
//     Prints the header's id.
//   financeprobe bank DB FOLDER-ID
//     A bank transaction; standard input gives its lines, one a line:
//     PAYEE<TAB>DESCRIPTION<TAB>DEPOSIT<TAB>WITHDRAWAL (amounts with ".",
//     empty for none). Prints the id of every row written, one a line.
//   financeprobe general DB FOLDER-ID FIELD=VALUE...
//     A general transaction of the fields given: Description,
//     ItemReference, Quantity, UnitCost, NetAmount, TaxAmount, GrossAmount,
//     TaxPercent (each amount runs its rule in the order given),
//     Importance, CustomText1..3, CustomAmount1..3, ContactId, ResourceId,
//     TransType. Prints the row's id.
//
//   financeprobe sheet-body DB FOLDER-ID OUT
//     The stored workbook (DocumentBody) of spreadsheet folder FOLDER-ID
//     written to the file OUT as it is; prints its DocumentSize and the
//     number of bytes written. Exit 1 when the folder has no SpreadSheets row.
//
// Exit 0 when saved, 1 when the database refused (the reason on standard
// error), 2 on bad arguments or input.
#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "sections/finance/frame/item_entry_texts.h"
#include "sections/finance/transactions/ledger_rules.h"
#include "sections/finance/transactions/bank_save_plan.h"
#include "sections/finance/transactions/general_save_plan.h"
#include "sections/finance/transactions/sales_save_plan.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLocale>
#include <QStringList>
#include <QTextStream>

#include <cstdio>

namespace {

bool readLine(Tdm& Module, const QString& Text, TSalesLineData& Line)
{
    const QStringList fields = Text.split(QLatin1Char('\t'));
    if (fields.size() != 4)
        return false;
    const QLocale c = QLocale::c();
    bool rateOk = false;
    const double rate = c.toDouble(fields[3].trimmed(), &rateOk);
    if (!rateOk)
        return false;
    const qsizetype bar = fields[0].indexOf(QLatin1Char('|'));
    const QString serial = bar < 0 ? QString() : fields[0].left(bar);
    Line.Description = bar < 0 ? fields[0] : fields[0].mid(bar + 1);
    Line.TaxPercent = rate;
    if (!serial.isEmpty()) {
        const std::optional<TLineResource> found = ResourceBySerial(Module, serial);
        SetLineSerialText(Line, serial, found ? &*found : nullptr);
    }
    SetLineQuantityText(Line, fields[1], c);
    SetLineUnitCostText(Line, fields[2], c);
    return true;
}

// A bank line of the probe's input.
bool readBankLine(const QString& Text, TBankLineData& Line)
{
    const QStringList fields = Text.split(QLatin1Char('\t'));
    if (fields.size() != 4)
        return false;
    const QLocale c = QLocale::c();
    Line.Payee = fields[0];
    Line.Description = fields[1];
    if (!fields[2].trimmed().isEmpty())
        SetBankDepositText(Line, fields[2], c);
    if (!fields[3].trimmed().isEmpty())
        SetBankWithdrawalText(Line, fields[3], c);
    return true;
}

// One FIELD=VALUE argument of a general transaction.
bool readGeneralField(const QString& Argument, TGeneralRecord& Record)
{
    const qsizetype equals = Argument.indexOf(QLatin1Char('='));
    if (equals <= 0)
        return false;
    const QString field = Argument.left(equals);
    const QString value = Argument.mid(equals + 1);
    const QLocale c = QLocale::c();
    bool ok = true;
    const auto number = [&] { return c.toDouble(value, &ok); };
    const auto whole = [&] { return c.toInt(value, &ok); };
    const struct {
        const char* Name;
        TAmountField Field;
    } amounts[] = {{"Quantity", TAmountField::Quantity}, {"UnitCost", TAmountField::UnitCost},
                   {"NetAmount", TAmountField::Net},     {"TaxAmount", TAmountField::Tax},
                   {"GrossAmount", TAmountField::Gross}, {"TaxPercent", TAmountField::Percent}};
    for (const auto& amount : amounts) {
        if (field != QLatin1String(amount.Name))
            continue;
        TGeneralAmounts& a = Record.Amounts;
        switch (amount.Field) {
        case TAmountField::Quantity: a.Quantity = whole(); break;
        case TAmountField::UnitCost: a.UnitCost = number(); break;
        case TAmountField::Net: a.Net = number(); break;
        case TAmountField::Tax: a.Tax = number(); break;
        case TAmountField::Gross: a.Gross = number(); break;
        case TAmountField::Percent: a.Percent = number(); break;
        }
        ApplyAmountRule(a, amount.Field);
        return ok;
    }
    for (int n = 0; n < 3; ++n) {
        if (field == QStringLiteral("CustomText%1").arg(n + 1)) {
            Record.CustomTexts[size_t(n)] = value;
            return true;
        }
        if (field == QStringLiteral("CustomAmount%1").arg(n + 1)) {
            Record.CustomAmounts[size_t(n)] = number();
            return ok;
        }
    }
    if (field == QLatin1String("Description"))
        Record.Description = value;
    else if (field == QLatin1String("ItemReference"))
        Record.ItemReference = value;
    else if (field == QLatin1String("Importance"))
        Record.Importance = whole();
    else if (field == QLatin1String("ContactId"))
        Record.ContactId = whole();
    else if (field == QLatin1String("ResourceId"))
        Record.ResourceId = whole();
    else if (field == QLatin1String("TransType"))
        Record.TransType = whole();
    else
        return false;
    return ok;
}

int usage()
{
    std::fprintf(stderr, "usage: financeprobe sale DB FOLDER-ID [purchase]\n"
                         "       financeprobe bank DB FOLDER-ID\n"
                         "       financeprobe general DB FOLDER-ID FIELD=VALUE...\n"
                         "       financeprobe sheet-body DB FOLDER-ID OUT\n");
    return 2;
}

// The lines of standard input that are not blank.
QStringList inputLines()
{
    QStringList lines;
    QTextStream input(stdin);
    while (!input.atEnd()) {
        const QString text = input.readLine();
        if (!text.trimmed().isEmpty())
            lines << text;
    }
    return lines;
}

// The probe's save on the open module; 0, 1 or 2 as the exit code.
int saveTransaction(Tdm& Module, const QString& Mode, int Folder, const QStringList& Arguments)
{
    const QString reference =
        FreeReference(ReferenceOfTime(Now()), [&Module](const QString& Ref) { return ReferenceTaken(Module, Ref); });
    TSaveResult saved;
    if (Mode == QLatin1String("sale")) {
        TSalesHeader header;
        header.FinanceType = Arguments.value(0) == QLatin1String("purchase") ? ftPurchaseHeader : ftSalesHeader;
        header.FolderId = Folder;
        header.TransDate = Now();
        header.Reference = reference;
        std::vector<TSalesLineData> lines;
        for (const QString& text : inputLines()) {
            TSalesLineData line;
            if (!readLine(Module, text, line)) {
                std::fprintf(stderr, "bad line: %s\n", text.toUtf8().constData());
                return 2;
            }
            lines.push_back(line);
        }
        saved = SaveSalesTransaction(Module, header, lines);
    } else if (Mode == QLatin1String("bank")) {
        TBankHeader header;
        header.FolderId = Folder;
        header.TransDate = Now();
        header.Reference = reference;
        std::vector<TBankLineData> lines;
        for (const QString& text : inputLines()) {
            TBankLineData line;
            if (!readBankLine(text, line)) {
                std::fprintf(stderr, "bad line: %s\n", text.toUtf8().constData());
                return 2;
            }
            lines.push_back(line);
        }
        saved = SaveBankTransaction(Module, header, lines);
    } else {
        TGeneralRecord record;
        record.FolderId = Folder;
        record.TransDate = Now();
        record.Reference = reference;
        for (const QString& argument : Arguments)
            if (!readGeneralField(argument, record)) {
                std::fprintf(stderr, "bad field: %s\n", argument.toUtf8().constData());
                return 2;
            }
        saved = SaveGeneralTransaction(Module, record);
    }
    if (saved.Outcome != TSaveOutcome::Saved) {
        std::fprintf(stderr, "not saved: %s\n", saved.Message.toUtf8().constData());
        return 1;
    }
    if (Mode == QLatin1String("bank")) {
        for (int id : saved.LineIds)
            if (id > 0)
                std::printf("%d\n", id);
    } else {
        std::printf("%d\n", saved.TransactionId);
    }
    return 0;
}

}  // namespace

// The stored workbook of spreadsheet Folder into the file Out.
int writeSheetBody(Tdm& Module, int Folder, const QString& Out)
{
    TVelmDBTable& sheets = *Module.SpreadSheets;
    if (!sheets.GetActive() || !sheets.Locate("SpreadSheetId", TVariant::FromInteger(Folder))) {
        std::fprintf(stderr, "no spreadsheet %d\n", Folder);
        return 1;
    }
    const QByteArray body = ItemBlobBytes(sheets, "DocumentBody");
    QFile file(Out);
    if (!file.open(QIODevice::WriteOnly) || file.write(body) != body.size()) {
        std::fprintf(stderr, "cannot write %s\n", Out.toLocal8Bit().constData());
        return 2;
    }
    std::printf("size=%d bytes=%lld\n", sheets.GetAsInteger("DocumentSize"), static_cast<long long>(body.size()));
    return 0;
}

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = argc >= 2 ? QString::fromLocal8Bit(argv[1]) : QString();
    bool folderOk = false;
    const int folder = argc >= 4 ? QString::fromLocal8Bit(argv[3]).toInt(&folderOk) : 0;
    QStringList arguments;
    for (int n = 4; n < argc; ++n)
        arguments << QString::fromLocal8Bit(argv[n]);
    const bool known = (mode == QLatin1String("sale") &&
                        (arguments.isEmpty() || (arguments.size() == 1 && arguments[0] == QLatin1String("purchase")))) ||
                       (mode == QLatin1String("bank") && arguments.isEmpty()) || mode == QLatin1String("general") ||
                       (mode == QLatin1String("sheet-body") && arguments.size() == 1);
    if (!known || !folderOk || folder <= 0)
        return usage();
    TScopedDynaMessPresenter presenter([](TteDynaMess& Dialog) {
        std::fprintf(stderr, "message: %s\n", Dialog.MessageLabel->text().toUtf8().constData());
        return int(mrCancelSlot);
    });
    UseProgramResources(ZentavoArtwork());
    ruv::StartDatabaseEngine();
    int result = 0;
    {
        Tdm module;
        TVelmDB& db = *module.Zentv;
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(argv[2]);
        try {
            db.SetConnected(true);
        } catch (const std::exception& error) {
            std::fprintf(stderr, "cannot open %s: %s\n", argv[2], error.what());
            return 1;
        }
        if (!module.OpenTables()) {
            std::fprintf(stderr, "cannot open the tables of %s\n", argv[2]);
            return 1;
        }
        module.StartAdministratorSession();
        result = mode == QLatin1String("sheet-body") ? writeSheetBody(module, folder, arguments[0])
                                                     : saveTransaction(module, mode, folder, arguments);
        for (TVelmDBTable* table : module.ZentvTables())
            table->SetActive(false);
        db.SetConnected(false);
    }
    ruv::StopDatabaseEngine();
    return result;
}
