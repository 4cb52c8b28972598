// The editor window's spelling commands: "Check Spelling...", "Lookup Word
// in Thesaurus..." (both for a rich-text editor or a plain multi-line control
// that has the focus and is not read-only), "Spelling Options and
// Dictionaries" (always) and "Spell As You Type" (a visible editor that is
// not read-only; checked while the setting is on; switching it on starts
// live spelling in the editor, off stops it and removes its marks).
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class LiveSpelling;
class QAction;
class QPlainTextEdit;
class RichEdit;
class SpellChecker;
class Thesaurus;

class SpellingActions : public QObject {
public:
    // checker and thesaurus give the data module's objects; the setting is
    // read through spellAsYouType and written through setSpellAsYouType.
    SpellingActions(std::function<SpellChecker&()> checker, std::function<const Thesaurus&()> thesaurus,
                    std::function<bool()> spellAsYouType, std::function<void(bool)> setSpellAsYouType,
                    QObject* parent = nullptr);

    QAction* tnaThesaurusLookup;
    QAction* tnaSpelling;
    QAction* tnaSpellOptions;
    QAction* tnaSpellAsYouType;

    // The editor the commands work on (null: none); live spelling starts in
    // it when the setting is on.
    void setEditor(RichEdit* edit);
    void setPlainEditor(QPlainTextEdit* edit);
    // Enabled and checked states from the editor and the setting.
    void updateStates();

    // The live spelling of an editor, null when it has none.
    static LiveSpelling* liveSpellingOf(RichEdit& edit);

private:
    void toggleSpellAsYouType();
    void startLiveSpelling();

    std::function<SpellChecker&()> checker_;
    std::function<const Thesaurus&()> thesaurus_;
    std::function<bool()> spellAsYouType_;
    std::function<void(bool)> setSpellAsYouType_;
    QPointer<RichEdit> edit_;
    QPointer<QPlainTextEdit> plain_;
};
