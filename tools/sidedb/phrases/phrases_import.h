// The import of the older quotations program's data files: its categories
// ("Categories.qtd") become phrase folders below the top phrases folder, its
// quotations ("Quotes.qtd") phrases of those folders. The authors file is not
// read. Integers are 32-bit little-endian, texts Windows-1252 (stored as
// UTF-8 like every phrase).
#pragma once

#include <QByteArray>
#include <QString>

class Tdm;

// Folders from a categories file; False (nothing written) when the file is
// too short or its header differs. A record cut short ends the import.
bool ImportPhraseCategories(Tdm& Module, const QByteArray& Bytes);
// Phrases from a quotes file (versions 2.0 and 2.1); quotations whose
// category has no imported folder are skipped. False when the header or the
// length is wrong, or a record is cut short (rows written before it stay).
bool ImportPhraseQuotes(Tdm& Module, const QByteArray& Bytes);
// Both files of Folder ("Quotes.qtd", "Categories.qtd" and "Authors.qtd"
// must all be there, else Error says so). True when both imports worked;
// Error is the message to show otherwise (empty when the files only held
// nothing to import).
bool ImportTarnelleFolder(Tdm& Module, const QString& Folder, QString& Error);
