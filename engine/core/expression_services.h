// What the engine core asks of the expression layer. Filter texts, Locate
// conditions, foreign-key conditions and the index scan conditions of the
// record search all need the expression object, which lives in engine/sql,
// a layer above this one. The core therefore talks to expressions only
// through the abstract TRUVExpressionServices below; engine/sql registers its
// implementation when the engine starts (RegisterSqlServices, called by
// StartDatabaseEngine). TRUVExpression stays an incomplete type here: the
// core holds pointers to expressions and hands them back to the services.
//
// Expressions made through the services belong to the caller, who frees them
// with FreeExpression. Without registered services every call that needs one
// raises 30040 "Not implemented yet".
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ruv {

class TRUVConstraintDefForeignKey;
class TRUVCursor;
class TRUVExpression;
class TRUVIndexDef;
class TRUVIndexDefs;
class TRUVScanSearchConditionArray;
class TRUVVariant;

// A condition's test made once for a search and asked for each record: the
// same answer as IsTrue on the record buffer the condition is bound to, read
// straight from the buffer's bytes.
class TRUVRecordTest {
public:
    virtual ~TRUVRecordTest() = default;
    // False when this record's bytes are outside what the test reads
    // directly; the caller then asks IsTrue.
    virtual bool Test(bool& isTrue) = 0;
};

// The comparisons ExtractIndexConditions took out of their expressions, with
// the key buffers it made for them; the services' own shape behind it.
class TRUVExtractedConditions {
public:
    virtual ~TRUVExtractedConditions() = default;
};

// The keys of a "field IN (constants)" condition that an index serves: one
// record buffer per constant that is not NULL, each holding it in the
// index's first column. The entries equal to them over that column hold
// every record the condition can be true of (and perhaps more: the
// condition itself stays to be tested). The services' own shape frees the
// buffers.
class TRUVInListKeys {
public:
    virtual ~TRUVInListKeys() = default;

    int32_t IndexID = -1;
    std::vector<const uint8_t*> Keys;
};

class TRUVExpressionServices {
public:
    virtual ~TRUVExpressionServices() = default;

    // A new expression parsed from a dataset filter text for cursor; its
    // field references are bound to the cursor. Parse errors raise the
    // grammar's engine errors and make nothing.
    virtual TRUVExpression* ParseFilter(TRUVCursor* cursor, const std::string& text, bool caseInsensitive,
                                        bool partialCompare) = 0;
    // A new condition "each named field equals its value" for Locate;
    // fieldNames is a ";"-list, one value per name (else 30112). A NULL value
    // finds NULL fields.
    virtual TRUVExpression* BuildLocateCondition(TRUVCursor* cursor, const std::string& fieldNames,
                                                 const std::vector<TRUVVariant*>& values, bool caseInsensitive,
                                                 bool partialKey) = 0;
    // New conditions of a foreign key: the parent record the child cursor's
    // record refers to, and the child records of the parent cursor's record.
    virtual TRUVExpression* BuildParentKeyCondition(TRUVCursor* parentCursor, TRUVCursor* childCursor,
                                                    const TRUVIndexDef& primaryIndex,
                                                    const TRUVConstraintDefForeignKey& foreignKey) = 0;
    virtual TRUVExpression* BuildChildKeyCondition(TRUVCursor* childCursor, TRUVCursor* parentCursor,
                                                   const TRUVIndexDef& primaryIndex,
                                                   const TRUVConstraintDefForeignKey& foreignKey) = 0;
    // Frees an expression made by these services; nullptr is ignored.
    virtual void FreeExpression(TRUVExpression* expression) = 0;

    // Binds the field references to the cursor's fields.
    virtual void BindToCursor(TRUVExpression& expression, TRUVCursor* cursor) = 0;
    // Makes the field references read from buffer until bound elsewhere.
    virtual void BindToRecordBuffer(TRUVExpression& expression, uint8_t* buffer) = 0;
    // The condition's truth on the buffer it is bound to; NULL is false.
    virtual bool IsTrue(TRUVExpression& expression) = 0;
    // True when nothing is left of the condition (all of it became index
    // conditions): it then accepts every record.
    virtual bool IsEmpty(const TRUVExpression& expression) = 0;
    // True when the condition asks a text field to equal a constant longer
    // than the field, so no record can match.
    virtual bool HasOverlongStringEquality(const TRUVExpression& expression) = 0;
    // The table field numbers the condition reads from buffer (the one it is
    // bound to). False when it may read more than that, so the whole record
    // must be there; the default knows nothing and says so.
    virtual bool FieldsRead(const TRUVExpression& /*expression*/, const uint8_t* /*buffer*/,
                            std::vector<int32_t>& /*fields*/)
    {
        return false;
    }

    // A direct test of the condition as it stands now, bound to buffer; it
    // reads the condition's nodes, so it is made after the last change of
    // the tree and dropped before the next. nullptr when some part of the
    // condition has no direct form; the default makes none.
    virtual std::unique_ptr<TRUVRecordTest> MakeRecordTest(TRUVExpression& /*expression*/, const uint8_t* /*buffer*/)
    {
        return nullptr;
    }

    // Moves the comparisons of a field with a constant that an index of
    // indexDefs can serve out of the expression conditions of the array into
    // index conditions appended to it. Must be followed by
    // RestoreExtractedConditions on every path.
    virtual std::unique_ptr<TRUVExtractedConditions>
    ExtractIndexConditions(TRUVScanSearchConditionArray& conditions, const TRUVIndexDefs& indexDefs) = 0;
    // Puts every extracted comparison back where it was taken from and frees
    // the key buffers; afterwards the list is empty.
    virtual void RestoreExtractedConditions(TRUVExtractedConditions& extracted) = 0;

    // The keys of the first "field IN (constants)" of the expression (alone
    // or under its top AND) whose field leads an index of indexDefs that can
    // seek every constant; nullptr when there is none (the default).
    virtual std::unique_ptr<TRUVInListKeys> InListKeys(TRUVExpression& /*expression*/,
                                                       const TRUVIndexDefs& /*indexDefs*/)
    {
        return nullptr;
    }
};

// Registers the services (not owned; they must outlive every engine call);
// nullptr removes them.
void SetExpressionServices(TRUVExpressionServices* services);
// True once a higher layer has registered its services.
bool HasExpressionServices();
// The registered services; 30040 "Not implemented yet" when none are.
TRUVExpressionServices& ExpressionServices();

}  // namespace ruv
