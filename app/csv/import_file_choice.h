// What every section's file import shares: the data module's open dialog
// set up for one existing file in the remembered import folder, and the
// hourglass that shows while the import works.
#pragma once

#include <QString>

class Tdm;

// The open dialog (Module.od) for one existing file, starting in the last
// import folder with FilterIndex; False when cancelled. Afterwards the
// file's folder is the last import folder and od.FilterIndex the chosen one.
bool ChooseImportFile(Tdm& Module, const QString& Title, const QString& Filter, int FilterIndex);

// The hourglass while an import works, lifted for the questions and
// messages it shows; back in every case.
class TImportBusyCursor {
public:
    TImportBusyCursor();
    ~TImportBusyCursor();
    TImportBusyCursor(const TImportBusyCursor&) = delete;
    TImportBusyCursor& operator=(const TImportBusyCursor&) = delete;

    template <class F>
    static auto Lifted(F&& Step)
    {
        struct TBack {
            TBack() { Lift(); }
            ~TBack() { Restore(); }
        } back;
        return Step();
    }

private:
    static void Lift();
    static void Restore();
};
