// Field and index definitions; see definitions.h.
#include "base/dataset/definitions.h"

#include <algorithm>

#include "base/dataset/database_error.h"
#include "base/dataset/dataset.h"
#include "base/dataset/fields.h"
#include "base/dataset/name_compare.h"

// Keeps a dataset's lists of field and index definitions, turns a field definition into a field
// object and picks the index that serves a requested order. Update hands the filling to the
// dataset and then marks the list as updated; a later Add takes that mark away. Both lists find
// names with one linear search, so the first of two equal names wins. For the index choice the
// semicolon lists are split into names, and the indexes are tried first for an exact match, then
// for a prefix.
std::vector<std::string> SplitFieldNames(const std::string& names) {
  std::vector<std::string> result;
  size_t start = 0;
  // The last name ends at names.size(), which sets start one past it and ends the loop. "A; B;;"
  // gives "A" and "B"; an empty list makes one pass that adds nothing.
  while (start <= names.size()) {
    size_t end = names.find(';', start);
    if (end == std::string::npos) end = names.size();
    std::string name = names.substr(start, end - start);
    const size_t first = name.find_first_not_of(' ');
    if (first != std::string::npos) result.push_back(name.substr(first, name.find_last_not_of(' ') - first + 1));
    start = end + 1;
  }
  return result;
}

namespace {

// Position of the first definition of that name in a list, or -1.
template <typename Def>
int IndexOfName(const std::vector<std::unique_ptr<Def>>& items, const std::string& name) {
  for (size_t i = 0; i < items.size(); ++i)
    if (SameName(items[i]->Name, name)) return int(i);
  return -1;
}

}  // namespace

// --- field definitions ------------------------------------------------------

TField* TFieldDef::CreateField(TComponent* owner, TDataSet* dataSet) const {
  TField* field = CreateFieldOfType(DataType, owner);
  field->SetFieldName(Name);
  // A BLOB definition of size 0 leaves the field's own size alone. Other types pass even 0 on, in
  // place of the 20 a string field starts with.
  if (!IsBlobFieldType(DataType) || Size > 0) field->SetSize(Size);
  field->SetRequired(Required);
  if (InternalCalcField) field->SetFieldKind(TFieldKind::fkInternalCalc);
  if (auto* floatField = dynamic_cast<TFloatField*>(field); floatField && Precision > 0)
    floatField->Precision = Precision;
  // Joined last, so the dataset's list receives a field that already has its name and size.
  if (dataSet) field->SetDataSet(dataSet);
  return field;
}

TFieldDef& TFieldDefs::Add(const std::string& name, TFieldType dataType, int size, bool required) {
  auto def = std::make_unique<TFieldDef>();
  def->Name = name;
  def->DataType = dataType;
  def->Size = size;
  def->Required = required;
  def->FieldNo = Count() + 1;
  items_.push_back(std::move(def));
  updated_ = false;
  // The reference survives later Adds, since the list moves pointers and not definitions; Clear
  // ends it.
  return *items_.back();
}

int TFieldDefs::IndexOf(const std::string& name) const { return IndexOfName(items_, name); }

TFieldDef& TFieldDefs::Find(const std::string& name) const {
  const int index = IndexOf(name);
  if (index < 0) DatabaseError("Field '" + name + "' not found", dataSet_);
  return *items_[size_t(index)];
}

void TFieldDefs::Update() {
  if (!dataSet_) return;
  updated_ = false;
  dataSet_->InitFieldDefs();
  // Set after the fill, because Add clears the mark for each definition the dataset appends.
  updated_ = true;
}

// --- index definitions ------------------------------------------------------

TIndexDef& TIndexDefs::Add(const std::string& name, const std::string& fields, TIndexOptions options) {
  auto def = std::make_unique<TIndexDef>();
  def->Name = name;
  def->Fields = fields;
  def->Options = options;
  items_.push_back(std::move(def));
  updated_ = false;
  return *items_.back();
}

int TIndexDefs::IndexOf(const std::string& name) const { return IndexOfName(items_, name); }

TIndexDef& TIndexDefs::Find(const std::string& name) const {
  const int index = IndexOf(name);
  if (index < 0) DatabaseError("Index '" + name + "' not found", dataSet_);
  return *items_[size_t(index)];
}

namespace {

bool ListHolds(const std::vector<std::string>& list, const std::string& name) {
  return std::any_of(list.begin(), list.end(), [&](const std::string& item) { return SameName(item, name); });
}

// Whether index serves an ascending order on `asked` (and without case when
// caseInsensitive), exactly or as a prefix of its fields.
bool Serves(const TIndexDef& index, const std::vector<std::string>& asked, bool caseInsensitive, bool exact) {
  if (index.Options & (ixDescending | ixExpression)) return false;
  const std::vector<std::string> fields = SplitFieldNames(index.Fields);
  // Checked before the loop, which reads fields[i] for each asked name.
  if (fields.size() < asked.size() || (exact && fields.size() != asked.size())) return false;
  const std::vector<std::string> descending = SplitFieldNames(index.DescFields);
  const std::vector<std::string> caseless = SplitFieldNames(index.CaseInsFields);
  for (size_t i = 0; i < asked.size(); ++i) {
    if (!SameName(fields[i], asked[i])) return false;
    if (ListHolds(descending, asked[i])) return false;
    if (caseInsensitive && !(index.Options & ixCaseInsensitive) && !ListHolds(caseless, asked[i])) return false;
  }
  return true;
}

}  // namespace

TIndexDef* TIndexDefs::GetIndexForFields(const std::string& fields, bool caseInsensitive) const {
  const std::vector<std::string> asked = SplitFieldNames(fields);
  // An empty request would pass Serves as a prefix of any ascending index.
  if (asked.empty()) return nullptr;
  // Two passes over the list: with "Last;First" standing before "Last", a request for "Last" still
  // gets the second, found in the exact pass.
  for (bool exact : {true, false})
    for (const auto& index : items_)
      if (Serves(*index, asked, caseInsensitive, exact)) return index.get();
  return nullptr;
}

TIndexDef& TIndexDefs::FindIndexForFields(const std::string& fields) const {
  TIndexDef* index = GetIndexForFields(fields, false);
  if (!index) DatabaseError("No index for fields '" + fields + "'", dataSet_);
  return *index;
}

void TIndexDefs::Update() {
  if (!dataSet_) return;
  dataSet_->UpdateIndexDefs();
  updated_ = true;
}
