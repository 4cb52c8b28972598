// The expression services of engine/core, answered by TRUVExpression.
#include "engine/sql/sql_services.h"

#include "engine/core/expression_services.h"
#include "engine/base/metadata_defs.h"
#include "engine/core/cursor.h"
#include "engine/sql/buffer_condition.h"
#include "engine/sql/expr_node.h"
#include "engine/sql/expression.h"

#include <memory>
#include <vector>

namespace ruv {

namespace {

// Holds the comparisons taken out of the expressions of a scan. Its destructor hands Entries to
// RestoreExtractedConditions, so the expressions are restored even where an exception skips the
// caller's own call.
class ExtractedComparisons : public TRUVExtractedConditions {
public:
    ~ExtractedComparisons() override
    {
        // Destructors are noexcept by default, so an exception leaving this one would end the
        // process through std::terminate.
        try {
            RestoreExtractedConditions(Entries);
        } catch (...) {
            // Only a damaged entry lands here; the caller restores first.
        }
    }

    std::vector<TRUVScanConditionBuffer> Entries;
};

// Key buffers of one field's cursor, freed with it.
class InListKeyBuffers : public TRUVInListKeys {
public:
    // Keeps only a reference: the cursor has to outlive this object, because the destructor still
    // calls it.
    explicit InListKeyBuffers(TRUVCursor& cursor) : cursor_(cursor) {}
    ~InListKeyBuffers() override
    {
        // Buffers go back to the cursor that allocated them. The try stands inside the loop so
        // that one failure does not keep the remaining buffers from being freed.
        for (uint8_t* buffer : owned_) {
            try {
                cursor_.FreeRecordBuffer(buffer);
            } catch (...) {
                // A guard failure cannot be reported from here.
            }
        }
    }
    InListKeyBuffers(const InListKeyBuffers&) = delete;
    InListKeyBuffers& operator=(const InListKeyBuffers&) = delete;

    void Add(const TRUVVariant& value, int32_t fieldNo)
    {
        // The buffer is entered in owned_ before it is filled, so it is still freed when
        // SetFieldValue raises; it reaches Keys only once it holds the value.
        owned_.push_back(cursor_.AllocRecordBuffer());
        cursor_.SetFieldValue(value, fieldNo, owned_.back(), true);
        Keys.push_back(owned_.back());
    }

private:
    TRUVCursor& cursor_;
    std::vector<uint8_t*> owned_;
};

// Forwards each service to TRUVExpression or to a function of this library. It has no data
// members, so one shared object can serve every caller.
class SqlServices final : public TRUVExpressionServices {
public:
    // A new expression that build has filled; nothing is left of it when
    // build raises.
    template <typename Build>
    static TRUVExpression* Made(Build&& build)
    {
        // The unique_ptr deletes the half-built expression when build raises. After release the
        // caller owns it and gives it back through FreeExpression.
        auto expression = std::make_unique<TRUVExpression>();
        build(*expression);
        return expression.release();
    }

    TRUVExpression* ParseFilter(TRUVCursor* cursor, const std::string& text, bool caseInsensitive,
                                bool partialCompare) override
    {
        return Made([&](TRUVExpression& e) { e.ParseFilter(cursor, text, caseInsensitive, partialCompare); });
    }

    TRUVExpression* BuildLocateCondition(TRUVCursor* cursor, const std::string& fieldNames,
                                         const std::vector<TRUVVariant*>& values, bool caseInsensitive,
                                         bool partialKey) override
    {
        return Made([&](TRUVExpression& e) {
            e.BuildLocateCondition(cursor, fieldNames, values, caseInsensitive, partialKey);
        });
    }

    TRUVExpression* BuildParentKeyCondition(TRUVCursor* parentCursor, TRUVCursor* childCursor,
                                            const TRUVIndexDef& primaryIndex,
                                            const TRUVConstraintDefForeignKey& foreignKey) override
    {
        return Made([&](TRUVExpression& e) {
            e.BuildParentKeyCondition(parentCursor, childCursor, primaryIndex, foreignKey);
        });
    }

    TRUVExpression* BuildChildKeyCondition(TRUVCursor* childCursor, TRUVCursor* parentCursor,
                                           const TRUVIndexDef& primaryIndex,
                                           const TRUVConstraintDefForeignKey& foreignKey) override
    {
        return Made([&](TRUVExpression& e) {
            e.BuildChildKeyCondition(childCursor, parentCursor, primaryIndex, foreignKey);
        });
    }

    // The counterpart of Made, whose expressions come from new.
    void FreeExpression(TRUVExpression* expression) override { delete expression; }

    void BindToCursor(TRUVExpression& expression, TRUVCursor* cursor) override { expression.BindToCursor(cursor); }

    void BindToRecordBuffer(TRUVExpression& expression, uint8_t* buffer) override
    {
        expression.BindToRecordBuffer(buffer);
    }

    bool IsTrue(TRUVExpression& expression) override { return expression.IsTrue(); }

    bool IsEmpty(const TRUVExpression& expression) override { return expression.IsEmpty(); }

    bool HasOverlongStringEquality(const TRUVExpression& expression) override
    {
        return expression.HasOverlongStringEquality();
    }

    bool FieldsRead(const TRUVExpression& expression, const uint8_t* buffer, std::vector<int32_t>& fields) override
    {
        return expression.FieldsReadFrom(buffer, fields);
    }

    std::unique_ptr<TRUVRecordTest> MakeRecordTest(TRUVExpression& expression, const uint8_t* buffer) override
    {
        return MakeBufferCondition(expression, buffer);
    }

    std::unique_ptr<TRUVExtractedConditions> ExtractIndexConditions(TRUVScanSearchConditionArray& conditions,
                                                                    const TRUVIndexDefs& indexDefs) override
    {
        auto extracted = std::make_unique<ExtractedComparisons>();
        try {
            // The ruv:: prefix is needed: inside this class the plain name finds the member
            // function of the same name, which hides the free one and takes other arguments.
            ruv::ExtractIndexConditions(conditions, indexDefs, extracted->Entries);
        } catch (...) {
            ruv::RestoreExtractedConditions(extracted->Entries);  // what earlier expressions gave up
            throw;
        }
        return extracted;
    }

    void RestoreExtractedConditions(TRUVExtractedConditions& extracted) override
    {
        // The downcast relies on the object having come from ExtractIndexConditions above, which
        // creates no other type. The object's destructor later passes the same Entries to the free
        // function again.
        ruv::RestoreExtractedConditions(static_cast<ExtractedComparisons&>(extracted).Entries);
    }

    // Turns an IN list that an index can seek into one key buffer per value. A null result means
    // that no such list was found.
    std::unique_ptr<TRUVInListKeys> InListKeys(TRUVExpression& expression, const TRUVIndexDefs& indexDefs) override
    {
        const TRUVIndexDef* index = nullptr;
        // The call also sets index, which is read only after the null check on list.
        TRUVExprNodeBoolean* list = expression.FindSeekableInList(indexDefs, index);
        if (list == nullptr)
            return nullptr;
        TRUVExprNodeField* field = list->InListSeekField(*index);
        // The buffers belong to the cursor of the list's field, so the keys must be released
        // before that cursor goes.
        auto keys = std::make_unique<InListKeyBuffers>(*field->Cursor);
        keys->IndexID = index->ObjectID;
        // Keys keep the order of the list, and a value written twice gives two keys; nothing is
        // sorted or merged here.
        for (const TRUVVariant* value : list->InListValues())
            keys->Add(*value, field->FieldNo);
        return keys;
    }
};

}  // namespace

TRUVExpressionServices& SqlExpressionServices()
{
    // Built on the first call and kept until the process ends, so its address does not change and
    // a repeated registration passes the same pointer.
    static SqlServices services;
    return services;
}

void RegisterSqlServices() { SetExpressionServices(&SqlExpressionServices()); }

}  // namespace ruv
