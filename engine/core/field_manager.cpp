// Field definitions of a table and the values new records start with.
#include "engine/core/field_manager.h"

#include "engine/base/byte_order.h"
#include "engine/base/data_types.h"
#include "base/errors/errors.h"
#include "engine/base/metadata_defs.h"
#include "engine/base/variant.h"
#include "engine/core/sequence_manager.h"
#include "engine/storage/arrays.h"

#include <algorithm>
#include <cstring>

namespace ruv {

TRUVBaseFieldManager::TRUVBaseFieldManager(TRUVTableData* tableData, TRUVBaseSequenceManager* sequenceManager)
    : FieldDefs(std::make_unique<TRUVFieldDefs>()), TableData(tableData), SequenceManager(sequenceManager)
{
}

// Defined here and not in the header, because the header only declares TRUVFieldDefs, and the
// unique_ptr that owns it needs the complete type to delete it.
TRUVBaseFieldManager::~TRUVBaseFieldManager() = default;

void TRUVBaseFieldManager::LoadFromStream(TRUVStream& stream)
{
    FieldDefs->FormatVersion = FormatVersion;
    FieldDefs->LoadFromStream(stream);
}

void TRUVBaseFieldManager::SaveToStream(TRUVStream& stream)
{
    FieldDefs->FormatVersion = FormatVersion;
    FieldDefs->SaveToStream(stream);
}

void TRUVBaseFieldManager::FillDefaultValues(TRUVBaseSession* session, uint8_t* recordBuffer, bool withAutoinc)
{
    if (!FieldDefs->HasDefaultValues && !FieldDefs->HasAutoincFields)
        return;
    for (int32_t i = 0; i < FieldDefs->GetCount(); ++i) {
        TRUVFieldDef* field = FieldDefs->GetFieldDef(i);
        uint8_t* value = recordBuffer + field->BufferOffset;
        // A field with a null default is passed over here with its bytes and null flag untouched,
        // so the caller has to hand in a buffer whose flags are already set up.
        if (!field->DefaultValue.IsNull()) {
            field->DefaultValue.CopyDataTo(value, field->BufferDataSize);
            SetBufferBit(false, i, recordBuffer);
        }
        if (withAutoinc && IsAutoIncAdvancedType(field->AdvancedType)) {
            // Tables built without sequences (temporary tables) have none to draw from.
            if (SequenceManager == nullptr)
                throw ERUVException::Fmt(30010, "Sequence #%d not found", static_cast<int>(field->SequenceID));
            uint8_t bytes[8];
            StoreInt64LE(bytes, SequenceManager->NextValue(session, field->SequenceID));
            // At most eight bytes are copied, and a narrower field keeps only the low ones. The
            // value 300 is stored as 2C 01 followed by zeros, so a two-byte field gets 2C 01 and
            // still reads 300, while 65536 would leave it 0. Bytes of a field beyond the eighth
            // are not written.
            std::memcpy(value, bytes, static_cast<size_t>(std::min<int32_t>(field->BufferDataSize, 8)));
            SetBufferBit(false, i, recordBuffer);
        }
    }
}

}  // namespace ruv
