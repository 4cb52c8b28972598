// The base SQL processor: it runs nothing; derived processors run the text.
#include "engine/core/sql_processor.h"

#include "engine/core/cursor.h"

#include <memory>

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
    std::unique_ptr<TRUVCursor> dropped(Execute());
}

void TRUVSQLProcessor::SetSQLText(const char* text)
{
    SQLText = text == nullptr ? std::string() : std::string(text);
}

}  // namespace ruv
