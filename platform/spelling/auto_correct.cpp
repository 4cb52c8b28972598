/*
 * Replaces the word that ends at the caret with the checker's correction: the text before the
 * caret is split by the document's own enumerator, and the last word found is selected and typed
 * over.
 */
#include "platform/spelling/auto_correct.h"

#include "platform/richtext/document/document_text.h"
#include "platform/richtext/edit/rich_edit.h"
#include "platform/spelling/spell_checker.h"

bool autoCorrectBeforeCaret(RichEdit& edit, const SpellChecker& checker)
{
    if (!edit.canChange() || edit.hasSelection())
        return false;
    const EditPlace caret = edit.caret();
    const RichItems& level = edit.caretLevel();
    const ItemOffset at = itemAtPosition(level, caret.pos);
    if (at.item < 0 || level[at.item].kind != ItemKind::Text || at.offset <= 0)
        return false;
    // The last word of the item's text before the caret, split as the
    // document's words are; it must end at the caret.
    RichItems head;
    head.addParagraph(level[at.item].text.left(at.offset), 0, 0);
    DocumentWord last;
    enumerateWords(head, [&](const DocumentWord& word) { last = word; });
    // After "teh " the last word ends at 3 but the caret is at 4, so nothing is replaced.
    if (last.text.isEmpty() || last.offset + last.text.size() != at.offset)
        return false;
    const QString right = checker.autoCorrection(last.text);
    if (right.isEmpty() || right == last.text)
        return false;
    // The word lies inside one text item, so its start is its length back from the caret: 10
    // becomes 7 for "teh".
    const EditPlace from{caret.path, caret.pos - static_cast<int>(last.text.size())};
    edit.beginUndoGroup();
    edit.select(from, caret);
    const bool done = edit.insertText(right);
    edit.endUndoGroup();
    return done;
}
