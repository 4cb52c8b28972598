// resourceprobe: the resources section's plain rules from the command line,
// for tests that check them against files written by other programs.
//
//   resourceprobe taxrates FILE   one line "RATE name<TAB>thousandths" per
//                                 row the tax rates reader takes from FILE
//
// Exit codes: 0 done, 1 the file cannot be read, 2 bad arguments.
#include "sections/finance/resources/tax_rates.h"

#include "app/settings/list_files.h"

#include <QString>
#include <QStringList>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc != 3 || std::strcmp(argv[1], "taxrates") != 0) {
        std::fprintf(stderr, "usage: resourceprobe taxrates FILE\n");
        return 2;
    }
    QStringList lines;
    if (!ReadListFile(QString::fromLocal8Bit(argv[2]), lines)) {
        std::fprintf(stderr, "cannot read %s\n", argv[2]);
        return 1;
    }
    for (const TTaxRate& rate : ReadTaxRates(lines))
        std::printf("RATE %s\t%d\n", rate.Name.toUtf8().constData(), rate.Rate);
    return 0;
}
