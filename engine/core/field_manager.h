// TRUVBaseFieldManager: owner of one table's field definitions. It loads and
// saves them in the database's format version and fills default and
// autoincrement values into new record buffers.
#pragma once

#include <cstdint>
#include <memory>

namespace ruv {

class TRUVBaseSequenceManager;
class TRUVBaseSession;
class TRUVFieldDefs;
class TRUVStream;
class TRUVTableData;

// The format version the field definitions are written in.
constexpr double FieldStorageFormatVersion = 4.1;

class TRUVBaseFieldManager {
public:
    // sequenceManager: the table's sequences (not owned).
    TRUVBaseFieldManager(TRUVTableData* tableData, TRUVBaseSequenceManager* sequenceManager);
    virtual ~TRUVBaseFieldManager();
    TRUVBaseFieldManager(const TRUVBaseFieldManager&) = delete;
    TRUVBaseFieldManager& operator=(const TRUVBaseFieldManager&) = delete;

    // Both hand the format version to the field list first.
    virtual void LoadFromStream(TRUVStream& stream);
    virtual void SaveToStream(TRUVStream& stream);

    // For every field in order: a non-null default is copied in and the
    // field's null flag cleared; then, with withAutoinc, an autoincrement
    // field takes its sequence's next value for the session (its low bytes,
    // little-endian, as many as the field holds), replacing any default.
    // Does nothing when the layout recorded neither defaults nor
    // autoincrement fields.
    void FillDefaultValues(TRUVBaseSession* session, uint8_t* recordBuffer, bool withAutoinc);

    std::unique_ptr<TRUVFieldDefs> FieldDefs;
    TRUVTableData* TableData;
    TRUVBaseSequenceManager* SequenceManager;
    double FormatVersion = FieldStorageFormatVersion;
};

}  // namespace ruv
