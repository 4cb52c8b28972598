// The quotes and phrases window ("TCommonPhrasesForm", a tool window) as a
// phrase chooser: the data module shows its OK/Cancel bar, runs it modally
// and reads the focused phrase (Tdm's insert-phrase submenus).
#pragma once

#include <QString>

class TPhraseChooser {
public:
    virtual ~TPhraseChooser() = default;
    virtual void ShowModalControlBar() = 0;
    virtual QString GetSelectedPhrase() const = 0;
};
