// The text of a phrase's stored body (PhraseProperties.DocumentBody, or a
// phrase folder's Notes): the bytes up to the first zero byte, read as UTF-8
// when they are valid UTF-8, else as Windows-1252 (older files). Phrases are
// written as UTF-8.
#pragma once

#include <QString>

class TStream;

// Empty for a null stream (dm_phrases.cpp).
QString PhraseBodyText(TStream* Stream);
