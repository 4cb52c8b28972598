// Spelling over a formatted document: the misspelled words in document order,
// split by the document model's word enumerator.
#pragma once

#include "platform/richtext/document/document_text.h"

#include <vector>

class SpellChecker;

std::vector<DocumentWord> misspelledWords(const RichItems& items, const SpellChecker& checker);
