// Query parameters: the ":name" parser on a table of SQL texts, lookups by
// name and the copying of values.
#include "base/dataset/params.h"

#include <gtest/gtest.h>

#include "base/dataset/component.h"
#include "base/dataset/database_error.h"

// Checks the marker parser over a table of SQL texts, then lookups, the error for a missing name,
// and value copying on small lists built by hand. Each table row is parsed twice, once creating
// parameters and once not, and both runs must return the same text. The expected names are listed
// in order of first appearance and in the spelling used there.
TEST(TParamsParseSQL, FindsMarkersOutsideLiteralsAndReplacesThem) {
  struct Case {
    std::string sql;
    std::string parsed;
    std::vector<std::string> names;
  };
  // In the last row the hex escapes end at "t" because it is no hex digit; a letter from a to f
  // there would be taken into the escape.
  const std::vector<Case> cases = {
      {"SELECT * FROM t WHERE a = :a", "SELECT * FROM t WHERE a = ?", {"a"}},
      {"SELECT ':x', \":y\", `:z`, [:w] FROM t WHERE b=:b", "SELECT ':x', \":y\", `:z`, [:w] FROM t WHERE b=?", {"b"}},
      {"UPDATE t SET a=:Value WHERE id=:id OR parent=:ID", "UPDATE t SET a=? WHERE id=? OR parent=?", {"Value", "id"}},
      {"SELECT * FROM t WHERE at = '12:30' AND x = :x_1", "SELECT * FROM t WHERE at = '12:30' AND x = ?", {"x_1"}},
      {"SELECT * FROM t WHERE name = :\"my name\"", "SELECT * FROM t WHERE name = ?", {"my name"}},
      {"SELECT 'it''s :no', :yes", "SELECT 'it''s :no', ?", {"yes"}},
      {"SELECT a : b, c::d FROM t", "SELECT a : b, c::d FROM t", {}},
      {"SELECT :a,:b", "SELECT ?,?", {"a", "b"}},
      {"SELECT :\xc3\xa9t\xc3\xa9", "SELECT ?", {"\xc3\xa9t\xc3\xa9"}},
  };
  for (const Case& c : cases) {
    // Adds the SQL text to a failure message, since all rows share the same checks.
    SCOPED_TRACE(c.sql);
    TParams params;
    EXPECT_EQ(params.ParseSQL(c.sql, true), c.parsed);
    // Stops the test on a wrong count, because the loop below indexes the list by the expected
    // names.
    ASSERT_EQ(params.Count(), int(c.names.size()));
    for (size_t i = 0; i < c.names.size(); ++i) {
      EXPECT_EQ(params[int(i)].Name, c.names[i]);
      EXPECT_EQ(params[int(i)].ParamType, TParamType::ptInput);
    }
    TParams untouched;
    EXPECT_EQ(untouched.ParseSQL(c.sql, false), c.parsed);
    EXPECT_EQ(untouched.Count(), 0);
  }
}

TEST(TParamsLookup, ByNameWithoutCaseAndTheMissingName) {
  TComponent owner;
  owner.SetName("Query1");
  TParams params(&owner);
  params.CreateParam(ftInteger, "Id", TParamType::ptInput);
  // Compares addresses: both lookups must reach the same object, not an equal one.
  EXPECT_EQ(&params.ParamByName("ID"), params.FindParam("id"));
  EXPECT_EQ(params.FindParam("none"), nullptr);
  try {
    params.ParamByName("none");
    // Reached if ParamByName returns instead of throwing.
    FAIL();
  } catch (const EDatabaseError& error) {
    // The "Query1: " prefix comes from the owner given to the list.
    EXPECT_STREQ(error.what(), "Query1: Parameter 'none' not found");
  }
}

TEST(TParamValues, SettersSetTypeAndValueAndAssignValuesGoesByName) {
  TParams source, target;
  source.CreateParam(ftUnknown, "a", TParamType::ptInput).SetAsInteger(5);
  source.CreateParam(ftUnknown, "b", TParamType::ptInput).SetAsString("x");
  source.CreateParam(ftUnknown, "c", TParamType::ptInput).SetAsDateTime(39479.5);
  // "B" takes the value of "b" despite the case; "z" has no partner in source and must stay null
  // and unbound.
  target.CreateParam(ftUnknown, "B", TParamType::ptInput);
  target.CreateParam(ftUnknown, "z", TParamType::ptInput);
  target.AssignValues(source);
  EXPECT_EQ(target[0].DataType, ftString);
  EXPECT_EQ(target[0].AsString(), "x");
  EXPECT_TRUE(target[0].Bound);
  EXPECT_TRUE(target[1].IsNull());
  EXPECT_FALSE(target[1].Bound);
  EXPECT_EQ(target[1].AsInteger(), 0);
  EXPECT_EQ(source[0].DataType, ftInteger);
  EXPECT_EQ(source[2].DataType, ftDateTime);
  TParam untyped;
  untyped.SetValue(TVariant::FromWideString(u"w"));
  EXPECT_EQ(untyped.DataType, ftWideString);
  // Clear drops the value but not the inferred type.
  untyped.Clear();
  EXPECT_TRUE(untyped.IsNull());
  EXPECT_EQ(untyped.DataType, ftWideString);
}
