// The base SQL processor: it runs nothing; derived processors run the text.
#include "engine/sql/sql_processor.h"

#include "engine/core/cursor.h"

namespace ruv {

TRUVSQLProcessor::TRUVSQLProcessor(TRUVQuery* query) : Query(query) {}

TRUVSQLProcessor::~TRUVSQLProcessor() = default;

TRUVCursor* TRUVSQLProcessor::Execute()
{
    RowsAffected = 0;
    return nullptr;
}

void TRUVSQLProcessor::ExecuteNoResult()
{
    TRUVCursor* result = Execute();
    if (result != nullptr && result->OwnedByQuery)
        delete result;
}

void TRUVSQLProcessor::SetSQLText(const char* text)
{
    SQLText = text == nullptr ? std::string() : std::string(text);
}

}  // namespace ruv
