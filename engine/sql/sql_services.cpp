#include "engine/sql/sql_services.h"

#include "engine/core/table_data.h"
#include "engine/sql/expression.h"

namespace ruv {

void RegisterSqlServices()
{
    TRUVTableData::SetExpressionTest([](TRUVExpression& expression, const uint8_t* recordBuffer) {
        // Field references only read the buffer; binding takes it as writable
        // because cursors hand their own buffers to it.
        expression.BindToRecordBuffer(const_cast<uint8_t*>(recordBuffer));
        return expression.IsTrue();
    });
}

}  // namespace ruv
