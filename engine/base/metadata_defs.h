// Metadata definitions of a table: its fields, indexes, constraints and
// sequences, the owning lists that hold them, the record layout computed from
// the fields, and the byte-exact stream forms in which the storage layer
// keeps fields, indexes and constraints inside every database file. Table
// objects, managers, cursors, DDL commands and components build, copy and
// look these up; definitions are copied between layers, never shared.
#pragma once

#include "engine/base/data_types.h"
#include "engine/base/variant.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVStream;

// The largest value a sequence of a base type can hand out: the column's own
// maximum for the integer types, int64's otherwise.
int64_t SequenceTypeMaximum(TRUVBaseFieldType type);

// Stream form (every definition starts with it): name as a length byte and
// the characters, then the int32 object ID.
class TRUVMetaObjectDef {
public:
    TRUVMetaObjectDef() = default;
    virtual ~TRUVMetaObjectDef();
    TRUVMetaObjectDef(const TRUVMetaObjectDef&) = delete;
    TRUVMetaObjectDef& operator=(const TRUVMetaObjectDef&) = delete;

    // Copies name and object ID; subclasses add their own fields. The
    // source is expected to be of the same class.
    virtual void Assign(const TRUVMetaObjectDef& source);
    virtual void LoadFromStream(TRUVStream& stream);
    // A name longer than 255 characters raises std::out_of_range.
    virtual void SaveToStream(TRUVStream& stream);

    std::string Name;
    int32_t ObjectID = -1;  // -1 (or 0 for some kinds) until the database hands one out
};

class TRUVSequenceDef : public TRUVMetaObjectDef {
public:
    void Assign(const TRUVMetaObjectDef& source) override;
    void LoadFromStream(TRUVStream& stream) override;
    void SaveToStream(TRUVStream& stream) override;
    // Current + increment. A value past the maximum (the smaller of
    // MaxValue and what DataType can hold), or one int64 cannot hold,
    // restarts at MinValue when Cycled, else raises 30009 "Sequence '%s'
    // overflow" and leaves the current value as it was.
    virtual int64_t NextValue();

    TRUVBaseFieldType DataType = BaseType::UInt32;
    int64_t MinValue = 0;
    int64_t MaxValue = 4294967295LL;
    int64_t CurrentValue = 0;  // the last value handed out
    int64_t Increment = 1;
    bool Cycled = true;
};

// Format versions from which variable-string fields carry BLOB settings.
constexpr double VarStringBlobSettingsVersion = 2.099;

// A BLOB field's place in a record buffer: an 8-byte pointer to the value's
// block (a temporary table keeps the value's Int64 position in its BLOB file
// there instead), then the 2-byte loaded marker (engine/storage/blob_place.h
// reads and writes it). Stored records keep their own 6-byte reference;
// only buffers in memory have this shape.
constexpr int32_t BlobBufferPlaceSize = 10;

class TRUVFieldDef : public TRUVMetaObjectDef {
public:
    // Copies every field except TableFieldNo and FormatVersion.
    void Assign(const TRUVMetaObjectDef& source) override;
    // Loading ends with CalcDataSizes.
    void LoadFromStream(TRUVStream& stream) override;
    void SaveToStream(TRUVStream& stream) override;

    // Stores the advanced type, derives the base type and the sizes.
    // A type without a base type raises 30007.
    void SetDataType(TRUVAdvancedFieldType advancedType, int32_t size);
    // Buffer size from the base type and size (BlobBufferPlaceSize for the
    // BLOB kinds); stored size 6 for BLOB and
    // variable-string base types (a reference to outside data), else the same.
    void CalcDataSizes();
    bool HasBlobSettingsInStream() const;

    TRUVBaseFieldType BaseType = 0;
    TRUVAdvancedFieldType AdvancedType = 0;
    int32_t Size = 0;            // declared size (characters or bytes)
    int32_t StoredDataSize = 0;  // bytes in the stored record
    int32_t BufferDataSize = 0;  // bytes in a record buffer
    int32_t StoredOffset = 0;
    int32_t BufferOffset = 0;
    int32_t TableFieldNo = 0;  // position in the table's fields (a cursor's projection copies)
    int32_t SequenceID = -1;
    TRUVVariant DefaultValue;  // null: no default
    uint8_t BlobCompressionAlgorithm = 0;
    uint8_t BlobCompressionMode = 0;
    int32_t BlobBlockSize = 102400;
    int64_t AutoincIncrement = 1;
    int64_t AutoincInitialValue = 0;
    int64_t AutoincMinValue = 0;
    int64_t AutoincMaxValue = INT64_MAX;
    bool AutoincCycled = false;
    double FormatVersion = 0;  // set by the owning list before each load and save
};

class TRUVIndexColumn {
public:
    std::string FieldName;
    bool Descending = false;
    bool CaseInsensitive = false;
};

class TRUVIndexDef : public TRUVMetaObjectDef {
public:
    TRUVIndexDef() { ObjectID = 0; }

    void Assign(const TRUVMetaObjectDef& source) override;
    // Reading sizes the columns to the count before the rest; the loaded
    // index is never temporary.
    void LoadFromStream(TRUVStream& stream) override;
    // A column name that is empty or longer than 255 raises std::out_of_range.
    void SaveToStream(TRUVStream& stream) override;

    int32_t GetColumnCount() const { return static_cast<int32_t>(columns_.size()); }
    // An index outside the columns raises std::out_of_range.
    TRUVIndexColumn& GetColumn(int32_t index) { return *columns_.at(static_cast<size_t>(index)); }
    const TRUVIndexColumn& GetColumn(int32_t index) const { return *columns_.at(static_cast<size_t>(index)); }
    // Grows with empty columns or drops columns from the end.
    void SetColumnCount(int32_t count);

    uint8_t IndexKind = 0;
    bool Unique = false;
    bool Primary = false;
    int32_t RootPage = -1;  // -1 while the index has no tree
    bool Temporary = false; // lives in memory only; never streamed

private:
    std::vector<std::unique_ptr<TRUVIndexColumn>> columns_;
};

// Constraint kinds.
constexpr uint8_t ckPrimaryKey = 0;
constexpr uint8_t ckForeignKey = 1;
constexpr uint8_t ckUnique = 2;
constexpr uint8_t ckNotNull = 3;
constexpr uint8_t ckCheck = 4;
constexpr uint8_t ckForeignKeyAction = 5;

// Referential action and match codes.
constexpr uint8_t faNone = 0, faCascade = 1, faSetNull = 2, faSetDefault = 3, faNoAction = 4;
constexpr uint8_t fmNone = 0, fmFull = 1, fmPartial = 2;

struct TRUVConstraintReference {
    std::string Name;
    int32_t ID = 0;
};

struct TRUVConstraintColumn {
    std::string FieldName;
    int32_t FieldID = 0;
};

// A constraint: its kind and three references (name, object ID) whose
// meaning depends on the kind; see the subclasses.
class TRUVConstraintDef : public TRUVMetaObjectDef {
public:
    explicit TRUVConstraintDef(uint8_t kind) : Kind(kind) {}
    void Assign(const TRUVMetaObjectDef& source) override;

    const uint8_t Kind;
    TRUVConstraintReference References[3];  // references 1, 2, 3
};

// NOT NULL: reference 2 = the table, reference 3 = the field.
class TRUVConstraintDefNotNull : public TRUVConstraintDef {
public:
    TRUVConstraintDefNotNull() : TRUVConstraintDef(ckNotNull) { ObjectID = 0; }
    void LoadFromStream(TRUVStream& stream) override;
    void SaveToStream(TRUVStream& stream) override;
};

// CHECK: a value range of one field; either bound may be null.
class TRUVConstraintDefCheck : public TRUVConstraintDef {
public:
    TRUVConstraintDefCheck() : TRUVConstraintDef(ckCheck) { ObjectID = 0; }
    void Assign(const TRUVMetaObjectDef& source) override;
    void LoadFromStream(TRUVStream& stream) override;
    void SaveToStream(TRUVStream& stream) override;

    TRUVVariant MinValue;
    TRUVVariant MaxValue;
};

// UNIQUE: reference 2 = the table, reference 3 = the enforcing index.
class TRUVConstraintDefUnique : public TRUVConstraintDef {
public:
    TRUVConstraintDefUnique() : TRUVConstraintDef(ckUnique) {}
    void Assign(const TRUVMetaObjectDef& source) override;
    void LoadFromStream(TRUVStream& stream) override;
    void SaveToStream(TRUVStream& stream) override;

    std::vector<TRUVConstraintColumn> Columns;

protected:
    explicit TRUVConstraintDefUnique(uint8_t kind) : TRUVConstraintDef(kind) {}
};

class TRUVConstraintDefPrimary : public TRUVConstraintDefUnique {
public:
    TRUVConstraintDefPrimary() : TRUVConstraintDefUnique(ckPrimaryKey) {}
};

// The entry kept in a referenced table for each foreign key that points at
// it: reference 1 = the referencing table, reference 2 = the foreign key.
class TRUVConstraintDefForeignKeyAction : public TRUVConstraintDef {
public:
    TRUVConstraintDefForeignKeyAction() : TRUVConstraintDef(ckForeignKeyAction) {}
    void Assign(const TRUVMetaObjectDef& source) override;
    void LoadFromStream(TRUVStream& stream) override;
    void SaveToStream(TRUVStream& stream) override;

    std::vector<TRUVConstraintColumn> Columns;
    uint8_t DeleteAction = faNone;
    uint8_t UpdateAction = faNone;
    uint8_t MatchType = fmNone;

protected:
    explicit TRUVConstraintDefForeignKeyAction(uint8_t kind) : TRUVConstraintDef(kind) {}
};

// FOREIGN KEY: reference 1 = the referenced table, reference 2 = its action
// entry there.
class TRUVConstraintDefForeignKey : public TRUVConstraintDefForeignKeyAction {
public:
    TRUVConstraintDefForeignKey() : TRUVConstraintDefForeignKeyAction(ckForeignKey) {}
};

// An owning, ordered list of definitions. Stream form: int32 count, then
// the items (subclasses).
class TRUVMetaObjectDefs {
public:
    TRUVMetaObjectDefs() = default;
    virtual ~TRUVMetaObjectDefs();
    TRUVMetaObjectDefs(const TRUVMetaObjectDefs&) = delete;
    TRUVMetaObjectDefs& operator=(const TRUVMetaObjectDefs&) = delete;

    virtual int32_t GetCount() const { return static_cast<int32_t>(items_.size()); }
    // Takes ownership and appends.
    virtual void Add(TRUVMetaObjectDef* def);
    // A new empty definition of the list's item class, appended. The base
    // raises 30339.
    virtual TRUVMetaObjectDef* InternalAddCreated();
    // Clears, reads the count into LoadedCount; subclasses read the items.
    virtual void LoadFromStream(TRUVStream& stream);
    // Writes the count; subclasses write the items.
    virtual void SaveToStream(TRUVStream& stream);
    // Copies every item of source in order; a name already present raises
    // 10424 and leaves the items copied so far.
    virtual void Assign(const TRUVMetaObjectDefs& source);
    virtual void Delete(int32_t index);
    virtual void Insert(int32_t index, TRUVMetaObjectDef* def);
    virtual void Move(int32_t currentIndex, int32_t newIndex);
    virtual void Clear();

    // Out-of-range indexes raise std::out_of_range.
    TRUVMetaObjectDef* GetItem(int32_t index) const { return items_.at(static_cast<size_t>(index)).get(); }
    // Replaces (and frees) the item at index.
    void SetItem(int32_t index, TRUVMetaObjectDef* def);
    // First item whose name matches without regard to case, or -1 / nullptr.
    int32_t IndexOfName(const std::string& name) const;
    TRUVMetaObjectDef* FindByName(const std::string& name) const;
    int32_t IndexOfID(int32_t id) const;
    TRUVMetaObjectDef* FindByID(int32_t id) const;

    int32_t LoadedCount = 0;

protected:
    virtual const char* ClassName() const { return "TRUVMetaObjectDefs"; }

private:
    std::vector<std::unique_ptr<TRUVMetaObjectDef>> items_;
};

class TRUVFieldDefs : public TRUVMetaObjectDefs {
public:
    TRUVMetaObjectDef* InternalAddCreated() override;
    void LoadFromStream(TRUVStream& stream) override;
    void SaveToStream(TRUVStream& stream) override;

    TRUVFieldDef* GetFieldDef(int32_t index) const { return static_cast<TRUVFieldDef*>(GetItem(index)); }
    TRUVFieldDef* AddFieldDef() { return static_cast<TRUVFieldDef*>(InternalAddCreated()); }
    TRUVFieldDef* FindFieldDef(const std::string& name) const
    {
        return static_cast<TRUVFieldDef*>(FindByName(name));
    }
    // Record layout: a null bitmap of one bit a field (set = null) first,
    // then every field at the running buffer and stored offsets; also sets
    // the three flags below.
    void CalcRecordLayout();
    // For definitions read from a stream, before their layout is worked out:
    // every field has a size and the record's size (summed without overflow)
    // stays well inside int32; 10131 otherwise.
    void CheckLoadedSizes() const;
    // Bytes of the null bitmap: ceil(count / 8).
    int32_t GetNullBitmapSize() const { return (GetCount() + 7) / 8; }
    // Bytes of a record buffer's data: last buffer offset + its size (the
    // bitmap alone when there are no fields).
    int32_t GetRecordDataSize() const;

    bool HasBlobOrVarStringFields = false;
    bool HasAutoincFields = false;
    bool HasDefaultValues = false;
    double FormatVersion = 0;
    // A number unique in the process, new at every CalcRecordLayout (0
    // before the first): what a reader works out from the fields' kinds,
    // sizes, offsets and compression holds while the stamp is the one it
    // was worked out under, since those change only with a new layout.
    uint64_t LayoutStamp = 0;
};

class TRUVIndexDefs : public TRUVMetaObjectDefs {
public:
    TRUVMetaObjectDef* InternalAddCreated() override;
    void LoadFromStream(TRUVStream& stream) override;
    // Writes only the indexes that are not temporary (and their count).
    void SaveToStream(TRUVStream& stream) override;
    virtual TRUVIndexDef* GetIndexDef(int32_t index) const { return static_cast<TRUVIndexDef*>(GetItem(index)); }
    virtual void SetIndexDef(int32_t index, TRUVIndexDef* def) { SetItem(index, def); }

    TRUVIndexDef* AddIndexDef() { return static_cast<TRUVIndexDef*>(InternalAddCreated()); }
    TRUVIndexDef* FindIndexDef(const std::string& name) const
    {
        return static_cast<TRUVIndexDef*>(FindByName(name));
    }
    // First index marked primary, or nullptr.
    TRUVIndexDef* GetPrimaryIndex() const;
    // Object ID of the first index whose leading columns match the field
    // names; "ASC"/"DESC" and "CASE"/"NO_CASE" at a position also demand
    // that direction / case rule. Missing lists raise 10389-10391, lists of
    // unequal length 10276 / 10277. -1 when none qualifies.
    int32_t FindIndexByFields(const std::vector<std::string>* fieldNames, const std::vector<std::string>* directions,
                              const std::vector<std::string>* cases) const;

protected:
    const char* ClassName() const override { return "TRUVIndexDefs"; }
};

class TRUVConstraintDefs : public TRUVMetaObjectDefs {
public:
    // Items are created by their kind; a kind outside 0-5 raises 30316.
    void LoadFromStream(TRUVStream& stream) override;
    void SaveToStream(TRUVStream& stream) override;
    // Kinds outside 0-5 raise 30035.
    void Assign(const TRUVMetaObjectDefs& source) override;
    void Delete(int32_t index) override;
    void Clear() override;

    TRUVConstraintDef* GetConstraintDef(int32_t index) const
    {
        return static_cast<TRUVConstraintDef*>(GetItem(index));
    }
    TRUVConstraintDefPrimary* AddPrimaryKey();
    TRUVConstraintDefForeignKey* AddForeignKey();
    TRUVConstraintDefUnique* AddUnique();
    TRUVConstraintDefNotNull* AddNotNull();
    TRUVConstraintDefCheck* AddCheck();
    TRUVConstraintDefForeignKeyAction* AddForeignKeyAction();
    // A new definition of the kind, appended; 30035 for an unknown kind.
    TRUVConstraintDef* AddByKind(uint8_t kind);
    // Whether an action entry asks for ON DELETE / ON UPDATE work.
    bool HasDeleteActions() const;
    bool HasUpdateActions() const;

    bool HasForeignKeys = false;
    bool IsReferenced = false;

protected:
    const char* ClassName() const override { return "TRUVConstraintDefs"; }
};

// The sequences of a table. Its stream form is the count alone: the table
// object writes the sequences themselves.
class TRUVSequenceDefs : public TRUVMetaObjectDefs {
public:
    TRUVMetaObjectDef* InternalAddCreated() override;
    TRUVSequenceDef* GetSequenceDef(int32_t index) const { return static_cast<TRUVSequenceDef*>(GetItem(index)); }
    TRUVSequenceDef* AddSequenceDef() { return static_cast<TRUVSequenceDef*>(InternalAddCreated()); }

protected:
    const char* ClassName() const override { return "TRUVSequenceDefs"; }
};

}  // namespace ruv
