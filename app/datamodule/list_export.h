// The list export file: what an item list shows, written as comma- or
// tab-separated text. The walk and the writer work on any item model, so a
// window's list, a proxy over it or a test model all export alike; the data
// module's export command (dm_export.cpp) asks for the file and calls these.
//
// The file is UTF-8 with a byte-order mark, so spreadsheet programs and
// Python's csv module ("utf-8-sig") read every letter; lines end in CR LF;
// every field is enclosed in double quotes with its inner quotes doubled.
#pragma once

#include <QChar>
#include <QModelIndex>
#include <QString>
#include <QStringList>

#include <functional>

class QAbstractItemModel;
class QIODevice;

// One field per column of Model in column order (hidden columns too): the
// column's caption, or its tool tip when the caption is empty.
QStringList ListExportHeader(const QAbstractItemModel& Model);

// Calls Visit for the first column's index of every row of Model in tree
// order (a row, then its child rows), rows of collapsed branches included.
// Rows the model has not fetched yet are fetched as the walk reaches them.
void WalkListRows(QAbstractItemModel& Model, const std::function<void(const QModelIndex& Row)>& Visit);

// The display text of every column of Row's row.
QStringList ListExportRow(const QAbstractItemModel& Model, const QModelIndex& Row);

// Fields as one line of the file, without its line end.
QString ListExportLine(const QStringList& Fields, QChar Separator);

// Writes the whole file for Model to Out: the byte-order mark, the header and
// one line per row. False when Out refuses bytes (Out's error string says why).
bool WriteListExport(QAbstractItemModel& Model, QChar Separator, QIODevice& Out);
