// Auto-correction in an editor: the word right before the caret is replaced
// by its entry in the spell checker's auto-correct list. The editor window
// calls it on Enter, Space, an apostrophe or a word delimiter, before the
// key is handled.
#pragma once

class RichEdit;
class SpellChecker;

// True when a word was replaced (one undo step; the caret after it).
bool autoCorrectBeforeCaret(RichEdit& edit, const SpellChecker& checker);
