// The component definition lists and the converters between them and the
// engine's metadata definitions.
#include "engine/components/component_defs.h"

#include "engine/base/ansi_case.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/variant.h"
#include "engine/core/constraint_manager.h"
#include "base/dataset/definitions.h"

#include <algorithm>
#include <stdexcept>

namespace ruv {

namespace {

// Returns a new variant even for a null source, so the result can be dereferenced and shares no
// ownership with the source.
std::unique_ptr<TRUVVariant> CopyValue(const TRUVVariant* source)
{
    auto value = std::make_unique<TRUVVariant>();
    if (source)
        value->Assign(*source, true);
    return value;
}

// A missing pointer and a variant holding null both count as not set. The constructor creates null
// variants, so testing the pointer alone would take every new definition for one with a value.
bool IsSet(const std::unique_ptr<TRUVVariant>& value) { return value && !value->IsNull(); }

// Strips blanks, tabs and line ends at both ends and keeps inner ones: " Last Name " gives "Last
// Name". Text made up of nothing else gives an empty string.
std::string Trim(const std::string& text)
{
    size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

bool ListContains(const std::vector<std::string>& names, const std::string& name)
{
    return std::any_of(names.begin(), names.end(), [&](const std::string& n) { return AnsiSameText(n, name); });
}

// Builds the form SplitColumnList takes apart: City and Street become "City;Street". An empty list
// gives an empty text.
std::string JoinNames(const std::vector<std::string>& names)
{
    std::string text;
    for (const auto& name : names) {
        if (!text.empty())
            text += ';';
        text += name;
    }
    return text;
}

// The limit counts bytes of the std::string: a name of 300 bytes keeps its first 255, one of 255
// stays whole.
std::string Limit255(const std::string& name) { return name.size() > 255 ? name.substr(0, 255) : name; }

}  // namespace

// The three values start as null variants rather than null pointers. EngineDefsToAdvFieldDefs
// assigns through them without a check and depends on this.
TRUVAdvFieldDef::TRUVAdvFieldDef()
    : DefaultValue(std::make_unique<TRUVVariant>()), MinValue(std::make_unique<TRUVVariant>()),
      MaxValue(std::make_unique<TRUVVariant>())
{
}

// Defined here because the header only forward-declares TRUVVariant, and unique_ptr needs the
// complete type to delete it.
TRUVAdvFieldDef::~TRUVAdvFieldDef() = default;

void TRUVAdvFieldDef::Assign(const TRUVAdvFieldDef& source)
{
    if (&source == this)
        return;
    Name = source.Name;
    DataType = source.DataType;
    Required = source.Required;
    Size = source.Size;
    // Each value gets a variant of its own, replacing the old one, so pointers taken earlier to
    // this definition's values no longer hold.
    DefaultValue = CopyValue(source.DefaultValue.get());
    MinValue = CopyValue(source.MinValue.get());
    MaxValue = CopyValue(source.MaxValue.get());
    AutoincIncrement = source.AutoincIncrement;
    AutoincInitialValue = source.AutoincInitialValue;
    AutoincMinValue = source.AutoincMinValue;
    AutoincMaxValue = source.AutoincMaxValue;
    AutoincCycled = source.AutoincCycled;
    BlobCompressionAlgorithm = source.BlobCompressionAlgorithm;
    BlobCompressionMode = source.BlobCompressionMode;
    BlobBlockSize = source.BlobBlockSize;
}

TRUVAdvFieldDef* TRUVAdvFieldDefs::Add()
{
    // Each definition has its own heap object, so the returned pointer stays good while the list
    // grows. It ends with Delete, Clear or Assign. The list keeps ownership.
    items_.push_back(std::make_unique<TRUVAdvFieldDef>());
    return items_.back().get();
}

void TRUVAdvFieldDefs::Delete(const std::string& name)
{
    for (auto it = items_.begin(); it != items_.end(); ++it) {
        if (AnsiSameText((*it)->Name, name)) {
            // Erasing invalidates the iterator, so the method leaves at once. A second definition
            // of the same name stays in the list.
            items_.erase(it);
            return;
        }
    }
    throw ERUVException::Fmt(30349, "Field '%s' not found", name.c_str());
}

TRUVAdvFieldDef* TRUVAdvFieldDefs::Find(const std::string& name) const
{
    for (const auto& item : items_)
        if (AnsiSameText(item->Name, name))
            return item.get();
    return nullptr;
}

bool TRUVAdvFieldDefs::HasVariableStrings() const
{
    return std::any_of(items_.begin(), items_.end(),
                       [](const auto& item) { return IsVarStringAdvancedType(item->DataType); });
}

void TRUVAdvFieldDefs::Assign(const TRUVAdvFieldDefs& source)
{
    // Without this check, assigning a list to itself would clear the items it is about to copy.
    if (&source == this)
        return;
    Clear();
    for (const auto& item : source.items_)
        Add()->Assign(*item);
}

TRUVForeignKeyDef* TRUVForeignKeyDefs::GetItem(int32_t index) const
{
    // Find relies on this range check: IndexOf gives -1 for an unknown name, which comes out here
    // as nullptr.
    if (index < 0 || index >= GetCount())
        return nullptr;
    return items_[static_cast<size_t>(index)].get();
}

TRUVForeignKeyDef* TRUVForeignKeyDefs::Add()
{
    items_.push_back(std::make_unique<TRUVForeignKeyDef>());
    return items_.back().get();
}

int32_t TRUVForeignKeyDefs::IndexOf(const std::string& name) const
{
    // The wanted name is upper-cased once before the loop. Among equal names the lowest position
    // wins.
    const std::string upper = AnsiUpperCase(name);
    for (size_t i = 0; i < items_.size(); ++i)
        if (AnsiUpperCase(items_[i]->Name) == upper)
            return static_cast<int32_t>(i);
    return -1;
}

TRUVForeignKeyDef* TRUVForeignKeyDefs::Find(const std::string& name) const { return GetItem(IndexOf(name)); }

void TRUVForeignKeyDefs::Assign(const TRUVForeignKeyDefs& source)
{
    // Clear would empty the source as well if both were the same list.
    if (&source == this)
        return;
    Clear();
    for (const auto& item : source.items_)
        Add()->Assign(*item);
}

void TRUVForeignKeyDefs::RenameReferencedTable(const std::string& oldName, const std::string& newName)
{
    // Matches on the referenced table, not on the key's own name, and goes through the whole list
    // because several keys can point to one table.
    const std::string upper = AnsiUpperCase(oldName);
    for (auto& item : items_)
        if (AnsiUpperCase(item->ReferencedTableName) == upper)
            item->ReferencedTableName = newName;
}

std::vector<std::string> SplitColumnList(const std::string& text)
{
    std::vector<std::string> names;
    // Without this exit an empty text would give one empty name, and callers that test for an
    // empty list, such as ForeignKeyDefsToConstraints, would miss the case.
    if (text.empty())
        return names;
    std::string list = text;
    std::replace(list.begin(), list.end(), ',', ';');
    size_t start = 0;
    for (;;) {
        size_t end = list.find(';', start);
        // The part after the last separator is added too, even when empty. "A, B;;C" gives A, B,
        // an empty name and C; "A;" gives A and an empty name.
        names.push_back(Trim(list.substr(start, end == std::string::npos ? std::string::npos : end - start)));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return names;
}

bool FieldDefsContain(const TFieldDefs& fieldDefs, const std::string& name)
{
    const std::string upper = AnsiUpperCase(name);
    for (int i = 0; i < fieldDefs.Count(); ++i)
        if (AnsiUpperCase(fieldDefs[i].Name) == upper)
            return true;
    return false;
}

uint8_t CompressionToEngineNumber(TCompressionAlgorithm value)
{
    // The engine number is the enum's own value, so 2 stays 2, while 4 or more falls back to 0.
    // CompressionFromEngineNumber applies the same bound the other way.
    return static_cast<uint8_t>(value) <= 3 ? static_cast<uint8_t>(value) : 0;
}

TCompressionAlgorithm CompressionFromEngineNumber(uint8_t value)
{
    return value <= 3 ? static_cast<TCompressionAlgorithm>(value) : TCompressionAlgorithm::caNone;
}

// Carries over name, type and size only. Required is not passed on, since the engine side
// expresses it as a NOT NULL constraint, which AdvFieldDefsToEngineDefs creates.
void FieldDefsToEngineFieldDefs(const TFieldDefs& fieldDefs, TRUVFieldDefs& engineDefs)
{
    engineDefs.Clear();
    for (int i = 0; i < fieldDefs.Count(); ++i) {
        TRUVFieldDef* def = engineDefs.AddFieldDef();
        def->Name = Limit255(fieldDefs[i].Name);
        def->SetDataType(FieldTypeToAdvancedType(fieldDefs[i].DataType), fieldDefs[i].Size);
    }
}

void AdvFieldDefsToFieldDefs(const TRUVAdvFieldDefs& advDefs, TFieldDefs& fieldDefs)
{
    fieldDefs.Clear();
    for (int32_t i = 0; i < advDefs.GetCount(); ++i) {
        const TRUVAdvFieldDef* def = advDefs.GetItem(i);
        // The dataset definition has room for these four properties here; defaults, value ranges,
        // autoincrement and BLOB settings are not passed on.
        fieldDefs.Add(def->Name, AdvancedTypeToFieldType(def->DataType), def->Size, def->Required);
    }
}

void FieldDefsToAdvFieldDefs(const TFieldDefs& fieldDefs, TRUVAdvFieldDefs& advDefs)
{
    advDefs.Clear();
    for (int i = 0; i < fieldDefs.Count(); ++i) {
        // Add supplies the class defaults, so what the dataset side does not give keeps them: null
        // default and range values, an increment of 1 and no compression.
        TRUVAdvFieldDef* def = advDefs.Add();
        def->Name = fieldDefs[i].Name;
        def->DataType = FieldTypeToAdvancedType(fieldDefs[i].DataType);
        def->Size = fieldDefs[i].Size;
        def->Required = fieldDefs[i].Required;
    }
}

void AdvFieldDefsToEngineDefs(const TRUVAdvFieldDefs& advDefs, TRUVFieldDefs& engineDefs,
                              const TRUVIndexDefs& indexDefs, bool noConstraints, TRUVConstraintDefs& constraints)
{
    engineDefs.Clear();
    // Cleared even when noConstraints is set, so the caller gets an empty list and not leftovers.
    // ForeignKeyDefsToConstraints appends without clearing, so foreign keys must be added after
    // this call.
    constraints.Clear();
    for (int32_t i = 0; i < advDefs.GetCount(); ++i) {
        const TRUVAdvFieldDef* adv = advDefs.GetItem(i);
        TRUVFieldDef* def = engineDefs.AddFieldDef();
        def->Name = adv->Name;
        def->SetDataType(adv->DataType, adv->Size);
        def->AutoincIncrement = adv->AutoincIncrement;
        def->AutoincInitialValue = adv->AutoincInitialValue;
        def->AutoincMinValue = adv->AutoincMinValue;
        def->AutoincMaxValue = adv->AutoincMaxValue;
        def->AutoincCycled = adv->AutoincCycled;
        def->DefaultValue.Clear();
        if (adv->DefaultValue)
            def->DefaultValue.Assign(*adv->DefaultValue, true);
        def->BlobCompressionAlgorithm = CompressionToEngineNumber(adv->BlobCompressionAlgorithm);
        def->BlobCompressionMode = adv->BlobCompressionMode;
        def->BlobBlockSize = adv->BlobBlockSize;
        if (noConstraints)
            continue;
        // Slot 2 of References names the constrained field, here by name. EngineDefsToAdvFieldDefs
        // reads the same slot by object ID, so both sides must agree on it.
        if (adv->Required)
            constraints.AddNotNull()->References[2].Name = adv->Name;
        // One bound is enough for a CHECK. With no minimum and a maximum of 100, the check takes a
        // null minimum beside the 100; with both null, no check is added.
        if (IsSet(adv->MinValue) || IsSet(adv->MaxValue)) {
            TRUVConstraintDefCheck* check = constraints.AddCheck();
            check->References[2].Name = adv->Name;
            if (adv->MinValue)
                check->MinValue.Assign(*adv->MinValue, true);
            if (adv->MaxValue)
                check->MaxValue.Assign(*adv->MaxValue, true);
        }
    }
    if (noConstraints)
        return;
    // Runs after the field loop, so index constraints follow the NOT NULL and CHECK ones in the
    // list. AddIndexConstraint decides what each index contributes.
    for (int32_t i = 0; i < indexDefs.GetCount(); ++i)
        AddIndexConstraint(constraints, *indexDefs.GetIndexDef(i));
}

void EngineDefsToAdvFieldDefs(const TRUVFieldDefs& visibleFields, const TRUVFieldDefs& tableFields,
                              const TRUVConstraintDefs& constraints, TRUVAdvFieldDefs& advDefs)
{
    advDefs.Clear();
    for (int32_t i = 0; i < visibleFields.GetCount(); ++i) {
        const TRUVFieldDef* field = visibleFields.GetFieldDef(i);
        // One definition is added per visible field in the same order, so position i means the
        // same field in both lists. The lookup below depends on that.
        TRUVAdvFieldDef* def = advDefs.Add();
        def->Name = field->Name;
        def->DataType = field->AdvancedType;
        def->Size = field->Size;
        def->AutoincIncrement = field->AutoincIncrement;
        def->AutoincInitialValue = field->AutoincInitialValue;
        def->AutoincMinValue = field->AutoincMinValue;
        def->AutoincMaxValue = field->AutoincMaxValue;
        def->AutoincCycled = field->AutoincCycled;
        def->BlobCompressionAlgorithm = CompressionFromEngineNumber(field->BlobCompressionAlgorithm);
        def->BlobCompressionMode = field->BlobCompressionMode;
        def->BlobBlockSize = field->BlobBlockSize;
        def->DefaultValue->Assign(field->DefaultValue, true);
    }
    // Goes from object ID to table position, then to the visible field with that TableFieldNo, and
    // takes the definition at its index. If ID 7 sits at table position 4 and visible field 1 has
    // TableFieldNo 4, the result is item 1. An ID the table lacks raises the caller's code; a
    // field that is merely not visible gives nullptr, and its constraint is passed over.
    auto visibleFor = [&](int32_t fieldID, int32_t code) -> TRUVAdvFieldDef* {
        int32_t position = tableFields.IndexOfID(fieldID);
        if (position < 0)
            throw ERUVException::Fmt(code, "Field #%d not found", fieldID);
        for (int32_t i = 0; i < visibleFields.GetCount(); ++i)
            if (visibleFields.GetFieldDef(i)->TableFieldNo == position)
                return advDefs.GetItem(i);
        return nullptr;  // the field is not among the visible ones
    };
    for (int32_t i = 0; i < constraints.GetCount(); ++i) {
        const TRUVConstraintDef* constraint = constraints.GetConstraintDef(i);
        switch (constraint->Kind) {
        case ckNotNull:
            if (TRUVAdvFieldDef* def = visibleFor(constraint->References[2].ID, 30032))
                def->Required = true;
            break;
        case ckCheck:
            if (TRUVAdvFieldDef* def = visibleFor(constraint->References[2].ID, 30031)) {
                // Kind is what tells the concrete class, so the cast is valid only under this case
                // label.
                const auto* check = static_cast<const TRUVConstraintDefCheck*>(constraint);
                def->MinValue->Assign(check->MinValue, true);
                def->MaxValue->Assign(check->MaxValue, true);
            }
            break;
        // These kinds are accepted but set nothing, because a field definition has no place for
        // keys. Foreign keys are read by ConstraintsToForeignKeyDefs; any kind not listed raises
        // an error.
        case ckPrimaryKey:
        case ckForeignKey:
        case ckUnique:
        case ckForeignKeyAction:
            break;
        default:
            throw ERUVException(30039, "Not implemented yet");
        }
    }
}

void EngineDefsToFieldDefs(const TRUVFieldDefs& engineDefs, const TRUVConstraintDefs& constraints,
                           TFieldDefs& fieldDefs)
{
    fieldDefs.Clear();
    for (int32_t i = 0; i < engineDefs.GetCount(); ++i) {
        const TRUVFieldDef* field = engineDefs.GetFieldDef(i);
        // Fields start as not required, and the second loop raises the flag. It needs all fields
        // in place first, because it addresses them by position.
        fieldDefs.Add(field->Name, AdvancedTypeToFieldType(field->AdvancedType), field->Size, false);
    }
    for (int32_t i = 0; i < constraints.GetCount(); ++i) {
        const TRUVConstraintDef* constraint = constraints.GetConstraintDef(i);
        if (constraint->Kind != ckNotNull)
            continue;
        int32_t position = engineDefs.IndexOfID(constraint->References[2].ID);
        // A position in engineDefs is also the position in fieldDefs, as both were filled in step.
        // Unlike EngineDefsToAdvFieldDefs, a constraint whose field is not found is skipped
        // without an error.
        if (position >= 0)
            fieldDefs[position].Required = true;
    }
}

void BuildEngineIndexDef(TRUVIndexDef& def, const std::string& name, const std::string& fields,
                         const TRUVAdvFieldDefs* advDefs, const TFieldDefs* fieldDefs, const std::string& caseInsFields,
                         const std::string& descFields, uint8_t options)
{
    if (name.empty())
        throw ERUVException::Fmt(20048, "Invalid index name '%s'", name.c_str());
    if (fields.empty())
        throw ERUVException::Fmt(20049, "Cannot find index field '%s'", fields.c_str());
    def.Name = name;
    def.IndexKind = 0;
    def.Unique = (options & ixUnique) != 0;
    def.Primary = (options & ixPrimary) != 0;
    // Empty parts are kept as names and must pass the lookup below like any other. With ordinary
    // field lists, "ID;" therefore fails with 20050 on its second, empty name.
    const std::vector<std::string> names = SplitColumnList(fields);
    const std::vector<std::string> descending = SplitColumnList(descFields);
    const std::vector<std::string> caseInsensitive = SplitColumnList(caseInsFields);
    def.SetColumnCount(static_cast<int32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& fieldName = names[i];
        // A match in either list is enough. With both pointers null no name is known, and the
        // first column raises 20050.
        bool known = (fieldDefs && FieldDefsContain(*fieldDefs, fieldName)) || (advDefs && advDefs->Find(fieldName));
        if (!known)
            throw ERUVException::Fmt(20050, "Cannot find index field '%s'", fieldName.c_str());
        TRUVIndexColumn& column = def.GetColumn(static_cast<int32_t>(i));
        column.FieldName = fieldName;
        // The option flag covers all columns, the list only those it names. For fields "A;B" with
        // descFields "B" and no flag, A ascends and B descends. A listed name that is not an index
        // column has no effect. Case sensitivity on the next line follows the same rule.
        column.Descending = ListContains(descending, fieldName) || (options & ixDescending) != 0;
        column.CaseInsensitive = ListContains(caseInsensitive, fieldName) || (options & ixCaseInsensitive) != 0;
    }
}

void IndexDefsToEngineIndexDefs(const TIndexDefs& indexDefs, const TRUVAdvFieldDefs* advDefs,
                                const TFieldDefs* fieldDefs, TRUVIndexDefs& engineDefs)
{
    engineDefs.Clear();
    for (int i = 0; i < indexDefs.Count(); ++i) {
        const TIndexDef& index = indexDefs[i];
        // The definition is already in engineDefs when its content is checked. If an index is
        // refused, the exception leaves the earlier ones and this unfinished one in the list, so
        // the caller must not use it.
        BuildEngineIndexDef(*engineDefs.AddIndexDef(), index.Name, index.Fields, advDefs, fieldDefs,
                            index.CaseInsFields, index.DescFields, index.Options);
    }
}

void CopyIndexDefs(const TIndexDefs& source, TIndexDefs& target)
{
    // Source and target must be different lists, because the target is emptied before anything is
    // read.
    target.Clear();
    for (int i = 0; i < source.Count(); ++i) {
        const TIndexDef& index = source[i];
        // Add takes three of the properties; the descending and case-insensitive lists are set on
        // the returned entry afterwards.
        TIndexDef& copy = target.Add(index.Name, index.Fields, index.Options);
        copy.DescFields = index.DescFields;
        copy.CaseInsFields = index.CaseInsFields;
    }
}

void EngineIndexDefsToIndexDefs(const TRUVIndexDefs& engineDefs, TIndexDefs& indexDefs)
{
    indexDefs.Clear();
    for (int32_t i = 0; i < engineDefs.GetCount(); ++i) {
        const TRUVIndexDef* def = engineDefs.GetIndexDef(i);
        std::vector<std::string> fields, descending, caseInsensitive;
        for (int32_t c = 0; c < def->GetColumnCount(); ++c) {
            const TRUVIndexColumn& column = def->GetColumn(c);
            fields.push_back(column.FieldName);
            if (column.Descending)
                descending.push_back(column.FieldName);
            if (column.CaseInsensitive)
                caseInsensitive.push_back(column.FieldName);
        }
        // Only the primary and unique flags are restored. Direction and case go into the two name
        // lists, so an index on "A;B" built with ixDescending comes back with DescFields "A;B" and
        // without that flag.
        TIndexOptions options = 0;
        if (def->Primary)
            options |= ixPrimary;
        if (def->Unique)
            options |= ixUnique;
        TIndexDef& index = indexDefs.Add(def->Name, JoinNames(fields), options);
        index.DescFields = JoinNames(descending);
        index.CaseInsFields = JoinNames(caseInsensitive);
    }
}

void ForeignKeyDefsToConstraints(const TRUVForeignKeyDefs& foreignKeys, TRUVConstraintDefs& constraints)
{
    // Appends to constraints without clearing, so what AdvFieldDefsToEngineDefs put there stays.
    // The column check comes before AddForeignKey, so a key without columns adds no constraint of
    // its own, though those of earlier keys remain.
    for (int32_t i = 0; i < foreignKeys.GetCount(); ++i) {
        const TRUVForeignKeyDef* def = foreignKeys.GetItem(i);
        const std::vector<std::string> columns = SplitColumnList(def->Columns);
        if (columns.empty())
            throw ERUVException::Fmt(11418,
                                     "Error - no columns specified in foreign key definition, key name = %s, "
                                     "reference table name = %s",
                                     def->Name.c_str(), def->ReferencedTableName.c_str());
        TRUVConstraintDefForeignKey* constraint = constraints.AddForeignKey();
        constraint->Name = Limit255(def->Name);
        // Slot 0 of References names the referenced table, and ConstraintsToForeignKeyDefs reads
        // it back from there. The referencing columns go into Columns, in the order of the text.
        constraint->References[0].Name = def->ReferencedTableName;
        constraint->ObjectID = -1;
        constraint->MatchType = def->MatchType;
        constraint->DeleteAction = def->OnDeleteAction;
        constraint->UpdateAction = def->OnUpdateAction;
        for (const auto& name : columns)
            constraint->Columns.push_back(TRUVConstraintColumn{name, -1});
    }
}

void ConstraintsToForeignKeyDefs(const TRUVConstraintDefs& constraints, TRUVForeignKeyDefs& foreignKeys)
{
    // The target is cleared here, unlike in the opposite direction, so the result holds just the
    // foreign keys found in constraints, in their order.
    foreignKeys.Clear();
    for (int32_t i = 0; i < constraints.GetCount(); ++i) {
        const TRUVConstraintDef* constraint = constraints.GetConstraintDef(i);
        if (constraint->Kind != ckForeignKey)
            continue;
        const auto* key = static_cast<const TRUVConstraintDefForeignKey*>(constraint);
        TRUVForeignKeyDef* def = foreignKeys.Add();
        def->Name = key->Name;
        def->ReferencedTableName = key->References[0].Name;
        def->MatchType = key->MatchType;
        def->OnDeleteAction = key->DeleteAction;
        def->OnUpdateAction = key->UpdateAction;
        std::vector<std::string> columns;
        for (const auto& column : key->Columns)
            columns.push_back(column.FieldName);
        // The columns return as one text separated by ";", even if the definition was first
        // written with commas: "A,B" comes back as "A;B".
        def->Columns = JoinNames(columns);
    }
}

}  // namespace ruv
