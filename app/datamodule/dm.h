// Tdm: the data module, one object created by the program start-up after the
// splash window and before the MiniBar, destroyed after the MiniBar. Its
// slices (databases, tables, actions, timers, link dispatch) are added by the
// subsystems that own them; this part holds its life cycle and the start-up
// settings it loads at creation and saves at exit.
#pragma once

#include <QObject>

class Tdm : public QObject {
public:
    explicit Tdm(QObject* Owner = nullptr);  // loads the settings
    ~Tdm() override;
    Tdm(const Tdm&) = delete;
    Tdm& operator=(const Tdm&) = delete;

    // Reads section "App" of "ZentavoSettings.ini": CheckDefaultMailClient and
    // WantGecko, each only when present. A file that cannot be read leaves
    // both as they are (the start-up has already told the user).
    void LoadSettings();
    // Writes the same values back (at exit, when the MiniBar closes). Throws
    // EFileStreamError when the file cannot be written.
    void SaveSettings();
};

// The data module while it exists (null otherwise).
extern Tdm* dm;
