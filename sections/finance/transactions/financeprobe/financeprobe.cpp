// financeprobe sale DB FOLDER-ID [purchase]: one new sales (or purchase)
// transaction saved on the database file DB in folder FOLDER-ID through
// the editor's save plan, as an administrator. Standard input gives its
// lines, one a line:
//   SERIAL|DESCRIPTION<TAB>QTY<TAB>UNITCOST<TAB>RATE
// SERIAL (may be empty) is a resource's serial number, looked up exactly;
// a first field without "|" is the description alone. QTY is a whole
// number, UNITCOST and RATE (a percent) decimal numbers with ".". The
// reference is the time's, made free as the editor makes it. Prints the
// header's id; exit 0 when saved, 1 when the database refused (the reason
// on standard error), 2 on bad arguments or input.
#include "app/datamodule/dm.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "engine/components/session.h"
#include "foundation/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "foundation/startup/program/zentavo_artwork.h"
#include "sections/finance/transactions/ledger_rules.h"
#include "sections/finance/transactions/sales_save_plan.h"

#include <QApplication>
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

}  // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool purchase = argc == 5 && QByteArray(argv[4]) == "purchase";
    bool folderOk = false;
    const int folder = argc >= 4 ? QString::fromLocal8Bit(argv[3]).toInt(&folderOk) : 0;
    if ((argc != 4 && !purchase) || QByteArray(argv[1]) != "sale" || !folderOk || folder <= 0) {
        std::fprintf(stderr, "usage: financeprobe sale DB FOLDER-ID [purchase]\n");
        return 2;
    }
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
        TSalesHeader header;
        header.FinanceType = purchase ? ftPurchaseHeader : ftSalesHeader;
        header.FolderId = folder;
        header.TransDate = Now();
        header.Reference = FreeReference(ReferenceOfTime(Now()),
                                         [&module](const QString& Ref) { return ReferenceTaken(module, Ref); });
        std::vector<TSalesLineData> lines;
        QTextStream input(stdin);
        while (!input.atEnd()) {
            const QString text = input.readLine();
            if (text.trimmed().isEmpty())
                continue;
            TSalesLineData line;
            if (!readLine(module, text, line)) {
                std::fprintf(stderr, "bad line: %s\n", text.toUtf8().constData());
                return 2;
            }
            lines.push_back(line);
        }
        const TSaveResult saved = SaveSalesTransaction(module, header, lines);
        if (saved.Outcome == TSaveOutcome::Saved) {
            std::printf("%d\n", saved.TransactionId);
        } else {
            std::fprintf(stderr, "not saved: %s\n", saved.Message.toUtf8().constData());
            result = 1;
        }
        for (TVelmDBTable* table : module.ZentvTables())
            table->SetActive(false);
        db.SetConnected(false);
    }
    ruv::StopDatabaseEngine();
    return result;
}
