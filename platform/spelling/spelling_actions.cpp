/*
 * Creates the spelling actions and applies them to the current editor, which is either a RichEdit
 * or a QPlainTextEdit. setEditor and setPlainEditor each clear the other pointer, so the handlers
 * find at most one editor. The checker, the thesaurus and the as-you-type setting are reached
 * through callbacks at the moment of use. Live spelling is started for rich editors only, as a
 * named child object that liveSpellingOf finds again.
 */
#include "platform/spelling/spelling_actions.h"

#include "platform/richtext/edit/rich_edit.h"
#include "platform/spelling/live_spelling.h"
#include "platform/spelling/spell_check.h"
#include "platform/spelling/spell_checker.h"
#include "platform/spelling/spelling_dialogs.h"
#include "platform/spelling/thesaurus.h"

#include <QAction>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

const char kLiveSpellingName[] = "liveSpelling";

}  // namespace

SpellingActions::SpellingActions(std::function<SpellChecker&()> checker, std::function<const Thesaurus&()> thesaurus,
                                 std::function<bool()> spellAsYouType, std::function<void(bool)> setSpellAsYouType,
                                 QObject* parent)
    : QObject(parent),
      checker_(std::move(checker)),
      thesaurus_(std::move(thesaurus)),
      spellAsYouType_(std::move(spellAsYouType)),
      setSpellAsYouType_(std::move(setSpellAsYouType))
{
    tnaThesaurusLookup = new QAction(tr("Lookup Word in Thesaurus..."), this);
    tnaThesaurusLookup->setObjectName(QStringLiteral("tnaThesaurusLookup"));
    tnaSpelling = new QAction(tr("Check Spelling..."), this);
    tnaSpelling->setObjectName(QStringLiteral("tnaSpelling"));
    tnaSpellOptions = new QAction(tr("Spelling Options and Dictionaries"), this);
    tnaSpellOptions->setObjectName(QStringLiteral("tnaSpellOptions"));
    tnaSpellAsYouType = new QAction(tr("Spell As You Type"), this);
    tnaSpellAsYouType->setObjectName(QStringLiteral("tnaSpellAsYouType"));
    tnaSpellAsYouType->setCheckable(true);

    connect(tnaSpelling, &QAction::triggered, this, [this] {
        if (edit_ && edit_->canChange())
            checkSpelling(checker_(), *edit_);
        else if (plain_ && !plain_->isReadOnly())
            checkSpelling(checker_(), *plain_);
        // Comes after the check, so the live marks follow whatever the checker accepts by now.
        if (edit_)
            if (LiveSpelling* live = liveSpellingOf(*edit_))
                live->recheck();
    });
    connect(tnaThesaurusLookup, &QAction::triggered, this, [this] {
        if (edit_ && edit_->canChange())
            lookUpThesaurus(thesaurus_(), *edit_);
        else if (plain_ && !plain_->isReadOnly())
            lookUpThesaurus(thesaurus_(), *plain_);
    });
    connect(tnaSpellOptions, &QAction::triggered, this, [this] {
        // The cast gives both branches one type, as neither editor class derives from the other.
        SpellOptionsDialog dialog(checker_(), edit_ ? static_cast<QWidget*>(edit_) : plain_);
        if (dialog.exec() == QDialog::Accepted && edit_)
            if (LiveSpelling* live = liveSpellingOf(*edit_))
                live->recheck();
    });
    connect(tnaSpellAsYouType, &QAction::triggered, this, [this] { toggleSpellAsYouType(); });
    // Already calls spellAsYouType_, so that callback has to work while the constructor runs.
    updateStates();
}

LiveSpelling* SpellingActions::liveSpellingOf(RichEdit& edit)
{
    return edit.findChild<LiveSpelling*>(QLatin1String(kLiveSpellingName), Qt::FindDirectChildrenOnly);
}

void SpellingActions::setEditor(RichEdit* edit)
{
    edit_ = edit;
    plain_ = nullptr;
    startLiveSpelling();
    updateStates();
}

void SpellingActions::setPlainEditor(QPlainTextEdit* edit)
{
    plain_ = edit;
    edit_ = nullptr;
    updateStates();
}

void SpellingActions::startLiveSpelling()
{
    if (!edit_ || !spellAsYouType_())
        return;
    // An existing object is switched on again, so repeated toggling leaves one per editor.
    if (LiveSpelling* live = liveSpellingOf(*edit_)) {
        live->setEnabled(true);
        return;
    }
    auto* live = new LiveSpelling(edit_);
    live->setObjectName(QLatin1String(kLiveSpellingName));
    // Asks the checker on each call, so words ignored later count as well.
    live->alsoAccepted = [this](const QString& word) { return checker_().isIgnored(word); };
}

void SpellingActions::toggleSpellAsYouType()
{
    const bool on = !spellAsYouType_();
    // Stored before startLiveSpelling(), which reads the setting back and would return at once if
    // it were still off.
    setSpellAsYouType_(on);
    if (on)
        startLiveSpelling();
    else if (edit_)
        if (LiveSpelling* live = liveSpellingOf(*edit_))
            live->setEnabled(false);
    updateStates();
}

void SpellingActions::updateStates()
{
    const bool editable = (edit_ && edit_->canChange()) || (plain_ && !plain_->isReadOnly());
    tnaThesaurusLookup->setEnabled(editable);
    tnaSpelling->setEnabled(editable);
    tnaSpellOptions->setEnabled(true);
    // Needs a visible editor: one set before it is shown leaves the action disabled until
    // updateStates() runs again.
    tnaSpellAsYouType->setEnabled(edit_ && edit_->isVisible() && edit_->canChange());
    // setChecked does not emit triggered, so this cannot call toggleSpellAsYouType() again.
    tnaSpellAsYouType->setChecked(spellAsYouType_());
}
