// A result column of an open TVelmDBQuery found once by its name, for a
// loop that reads the same columns of every row: on the local engine each
// read goes straight to the engine field instead of looking the name up
// again. On a MySQL server (and for a name the result lacks) every read is
// the query's own read by name, with its answers and errors.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

#include <cstdint>
#include <string>

class TField;
class TVelmDBQuery;

class TQueryColumn {
 public:
  // REQUIRES: Query is open and stays open (its fields unchanged) while
  // the column is read.
  TQueryColumn(const TVelmDBQuery& Query, std::string Name);

  // The result has the column (case ignored).
  bool Exists() const { return exists_; }
  // The current row's value is NULL (a column the result lacks reads NULL).
  bool IsNull() const;
  // The current row's value as the query's getters of the same name give it.
  int32_t AsInteger() const;
  uint32_t AsLongWord() const;
  bool AsBoolean() const;
  double AsFloat() const;
  TDateTime AsDateTime() const;
  QString AsWideString() const;

 private:
  const TVelmDBQuery& query_;
  std::string name_;
  TField* field_ = nullptr;  // the engine's field on the local engine
  bool exists_ = false;
};
