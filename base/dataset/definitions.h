// Field and index definitions: what a dataset says its table holds. The
// dataset fills its lists when asked (Update) and makes its default field
// objects from the field definitions. Names are compared without regard to
// ASCII case; the lists own their items.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/dataset/field_type.h"

class TDataSet;
class TField;
class TComponent;

class TFieldDef {
 public:
  std::string Name;
  TFieldType DataType = ftUnknown;
  int Size = 0;
  bool Required = false;
  int FieldNo = 0;  // 1-based position, set by the list
  int Precision = 0;
  bool InternalCalcField = false;

  // A new field object for this definition (name, size, required, kind),
  // owned by owner and joined to dataSet (when given). Raises EDatabaseError
  // for a type without a field kind.
  TField* CreateField(TComponent* owner, TDataSet* dataSet) const;
};

class TFieldDefs {
 public:
  explicit TFieldDefs(TDataSet* dataSet = nullptr) : dataSet_(dataSet) {}
  int Count() const { return int(items_.size()); }
  TFieldDef& operator[](int index) const { return *items_.at(size_t(index)); }
  // Appends a definition numbered Count + 1 and returns it.
  TFieldDef& Add(const std::string& name, TFieldType dataType, int size = 0, bool required = false);
  void Clear() { items_.clear(); }
  // Position of the definition of that name, or -1.
  int IndexOf(const std::string& name) const;
  // The definition of that name; raises EDatabaseError "Field '<name>' not
  // found" when there is none.
  TFieldDef& Find(const std::string& name) const;
  // The list was filled by its dataset since it last changed.
  bool Updated() const { return updated_; }
  void SetUpdated(bool value) { updated_ = value; }
  // Asks the dataset to fill the list afresh (nothing without a dataset).
  void Update();

 private:
  TDataSet* dataSet_;
  std::vector<std::unique_ptr<TFieldDef>> items_;
  bool updated_ = false;
};

enum TIndexOption : uint8_t {
  ixPrimary = 1,
  ixUnique = 2,
  ixDescending = 4,
  ixCaseInsensitive = 8,
  ixExpression = 16,
};
using TIndexOptions = uint8_t;

class TIndexDef {
 public:
  std::string Name;
  std::string Fields;         // field names separated by ";"
  TIndexOptions Options = 0;  // TIndexOption bits
  std::string DescFields;     // the fields of Fields that sort descending
  std::string CaseInsFields;  // the fields of Fields that compare without case
};

class TIndexDefs {
 public:
  explicit TIndexDefs(TDataSet* dataSet = nullptr) : dataSet_(dataSet) {}
  int Count() const { return int(items_.size()); }
  TIndexDef& operator[](int index) const { return *items_.at(size_t(index)); }
  TIndexDef& Add(const std::string& name, const std::string& fields, TIndexOptions options = 0);
  void Clear() { items_.clear(); }
  int IndexOf(const std::string& name) const;
  // Raises EDatabaseError "Index '<name>' not found" when there is none.
  TIndexDef& Find(const std::string& name) const;

  // The first index whose fields are exactly `fields`, else the first whose
  // fields begin with them (whole names); names compare without case. An
  // index serves only when it sorts the asked fields ascending (no
  // ixDescending, none of them in DescFields, no expression) and, when
  // caseInsensitive is asked, compares them without case (ixCaseInsensitive,
  // or all of them in CaseInsFields). Null when none serves.
  TIndexDef* GetIndexForFields(const std::string& fields, bool caseInsensitive) const;
  // As GetIndexForFields(fields, false); raises EDatabaseError "No index for
  // fields '<fields>'" when none serves.
  TIndexDef& FindIndexForFields(const std::string& fields) const;

  bool Updated() const { return updated_; }
  void SetUpdated(bool value) { updated_ = value; }
  // Asks the dataset to fill the list afresh (nothing without a dataset).
  void Update();

 private:
  TDataSet* dataSet_;
  std::vector<std::unique_ptr<TIndexDef>> items_;
  bool updated_ = false;
};

// Splits a ";"-separated list of names (blanks around names are dropped;
// empty names are skipped).
std::vector<std::string> SplitFieldNames(const std::string& names);
