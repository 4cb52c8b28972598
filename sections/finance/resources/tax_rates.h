// The named tax rates of "Tax Rates.txt" in the Defaults folder of the data
// files folder, as plain rules: the one reader of a rate line that the tax
// rates dialog and the resource and transaction editors share, the writer of
// a line, the rate a user types, and the file itself (read and written as a
// list file of the program, app/settings/list_files.h: UTF-8 lines written
// atomically; a byte-order mark read in its encoding, otherwise UTF-8 with
// Windows-1252 for bytes that are not).
//
// A rate is held as a whole number of thousandths of a percent, the nearest
// one to the text read, so a list saved and read again keeps its rates.
// Numbers are written with "." and read with "." or ",".
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

inline constexpr char kTaxRatesFileName[] = "Tax Rates.txt";

struct TTaxRate {
    QString Name;
    int Rate = 0;  // thousandths of a percent

    bool operator==(const TTaxRate&) const = default;
};

// One line of the file: empty lines and lines without "=" give nothing
// (False); every "%" is removed, the name is the text before the first "=",
// the rate the whole text after it (0 when it is not a number).
bool ReadTaxRateLine(const QString& Line, TTaxRate& Rate);
// The rates of the lines that give one, in order.
std::vector<TTaxRate> ReadTaxRates(const QStringList& Lines);

// A rate text as a user types it ("12.5 %"): every "%" removed, blanks and
// control characters trimmed, as thousandths; 0 when it is not a number.
int ParseTaxRateText(const QString& Text);
// Thousandths as the file writes them: up to 15 significant digits, no
// trailing zeros ("17.5", "5", "0", "2.01").
QString TaxRateText(int Thousandths);
// The line of a rate: "Standard=17.5%".
QString TaxRateLine(const TTaxRate& Rate);

// The list a missing file stands for: Standard 17.50%, Reduced 5.00% and
// Zero 0.00%.
QStringList DefaultTaxRateLines();

// The file in DefaultsFolder.
QString TaxRatesFilePath(const QString& DefaultsFolder);
// The lines of the file at Path; the default lines when there is no file.
// False (and Lines empty) when the file exists but cannot be read.
bool LoadTaxRateLines(const QString& Path, QStringList& Lines);
// The rates of the file at Path (the defaults without one); what the
// editors' tax menus are built from.
std::vector<TTaxRate> LoadTaxRates(const QString& Path);
// Writes Rates to Path, one line each. False with Error otherwise.
bool SaveTaxRates(const QString& Path, const std::vector<TTaxRate>& Rates, QString& Error);
