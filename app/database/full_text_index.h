// The full-text index file beside a main database: its name and the SQL
// texts that create its 31 tables (the lexicon FTLexicon and the occurrence
// tables FTBase_3 .. FTBase_32, one per word length).
#pragma once

#include <QString>

constexpr int kFirstFullTextLength = 3;
constexpr int kLastFullTextLength = 32;

// The main file's name with the extension ".zt3si" in place of its own
// (Archive.zt3 -> Archive.zt3si); empty for an empty name.
QString FullTextIndexFileName(const QString& MainFileName);

// "FTBase_<Length>".
QString FullTextTableName(int Length);
// The CREATE text of FTBase_<Length> and its three indexes.
QString FullTextTableCreateText(int Length);
// The CREATE text of FTLexicon and its two indexes.
QString LexiconCreateText();

class TVelmDB;

// On a connected index database: runs the CREATE text of every FTBase_n
// (n ascending) and of FTLexicon that the database lacks; tables that exist
// are left as they are. Engine errors pass to the caller.
void CreateMissingFullTextTables(TVelmDB& IndexDatabase);
