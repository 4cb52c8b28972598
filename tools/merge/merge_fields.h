// The template language of the mail merge: a letter or label is an ordinary
// single-note document whose text holds words in braces. A word in braces is
// a field ({FirstName}, {Sys.LongDate}) replaced by the contact's value, or
// belongs to a condition:
//
//   {if equal}{Country}{value:France}{begin}Bonjour{end}
//   {if not equal}{Country}{value:France}{begin}Hello{end}
//
// keeps the text between {begin} and {end} only when the condition holds.
// A token lies inside one text item (one run of one formatting): "{" opens
// it (a later "{" before any "}" opens it again), the next "}" closes it;
// a "}" with nothing open is plain text. Kinds and comparisons are exact
// (letter case counts). Conditions never nest: the first {end} after a
// failed {begin} ends the skip, and a skip without {end} runs to the end of
// its document level. Each table cell is merged on its own.
//
// Plain code over the document model (rich_document.h); the window gives
// the values through a TMergeFieldValue, so tests need no database.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <QString>

#include <functional>

enum class TMergeTokenKind { Begin, End, IfEqual, IfNotEqual, Constant, Field };

// The kind of a token's text (the text between the braces).
TMergeTokenKind MergeTokenKind(const QString& Token);

// The value of a field token (the token's text); empty for unknown names.
using TMergeFieldValue = std::function<QString(const QString& Field)>;

// The walk's state, one per document level.
struct TParserInfo {
    enum class TState { Normal, ExpectField, ExpectConstant, ExpectBegin, Skipping };
    TState State = TState::Normal;
    bool Negation = false;  // the condition is "if not equal"
    QString FieldValue;
    QString Constant;
};

// Merges one document level (the whole document or one cell) in place, with
// a fresh state: text items by MergeTextItem, tables cell by cell (each cell
// with a state of its own), any other item removed while a failed condition
// skips and kept otherwise.
void MergeFields(RichItems& Level, const TMergeFieldValue& Value);

// Merges the text item at Index with the state carried in from the items
// before it. A field's value is inserted without being scanned again; a
// value of several lines (CR LF, CR or LF between them) continues the
// current paragraph with its first line and starts a new paragraph, in the
// same styles, with each further line. Returns the index of the item to
// look at next (the item may have been split or removed).
// REQUIRES: Level[Index] is a text item.
int MergeTextItem(RichItems& Level, int Index, TParserInfo& Info, const TMergeFieldValue& Value);

// The whole document merged: MergeFields on its items, then normalised.
void MergeDocument(RichDocument& Document, const TMergeFieldValue& Value);
