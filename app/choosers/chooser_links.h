// The program's one builder of an item's internal link ("task://3/17",
// "journal://12/20/2026@5", ...) from its kind and id, over the data
// module's table objects: the chooser, the search window, the full-text
// results and the reports call it.
#pragma once

#include <QByteArray>
#include <QString>

class Tdm;
class TVelmDBTable;

// Empty when the kind has no link or its row is not found.
QString ItemLinkOf(Tdm& Module, int Kind, int Id);

// The bytes of a BLOB column of the table's current row (empty when none).
QByteArray TableBlobBytes(TVelmDBTable& Table, const char* Column);
