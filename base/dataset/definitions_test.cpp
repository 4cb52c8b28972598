// Field and index definitions: lookups by name and which index serves a list
// of fields.
#include "base/dataset/definitions.h"

#include <gtest/gtest.h>

#include "base/dataset/database_error.h"
#include "base/dataset/fields.h"

TEST(TFieldDefs, NamesFoundWithoutCaseAndNumberedInOrder) {
  TFieldDefs defs;
  defs.Add("Id", ftAutoInc);
  defs.Add("Title", ftString, 40, true);
  EXPECT_EQ(defs.IndexOf("TITLE"), 1);
  EXPECT_EQ(defs.IndexOf("none"), -1);
  EXPECT_EQ(defs.Find("title").FieldNo, 2);
  EXPECT_TRUE(defs.Find("title").Required);
  EXPECT_THROW(defs.Find("none"), EDatabaseError);
  std::unique_ptr<TField> field(defs[1].CreateField(nullptr, nullptr));
  EXPECT_EQ(field->ClassName(), "TStringField");
  EXPECT_EQ(field->Size(), 40);
  EXPECT_EQ(field->DataSize(), 41);
  EXPECT_TRUE(field->Required());
  EXPECT_EQ(field->FieldName(), "Title");
}

TEST(TIndexDefs, WhichIndexServesTheFields) {
  TIndexDefs defs;
  defs.Add("ByName", "Last;First", ixCaseInsensitive);
  defs.Add("ByLast", "Last", 0);
  defs.Add("Primary", "Id", ixPrimary | ixUnique);
  defs.Add("ByDateDown", "Date", ixDescending);
  TIndexDef& mixed = defs.Add("ByCityZip", "City;Zip", 0);
  mixed.DescFields = "Zip";
  mixed.CaseInsFields = "city";
  struct Case {
    std::string fields;
    bool caseInsensitive;
    std::string index;  // "" = none serves
  };
  const std::vector<Case> cases = {
      {"Last", false, "ByLast"},          // the exact index before the prefix one
      {"last;first", false, "ByName"},    // names without case
      {"Last", true, "ByName"},           // only the case-insensitive one serves
      {"First", false, ""},               // not a prefix
      {"Id", false, "Primary"},
      {"Date", false, ""},                // a descending index serves no ascending order
      {"City", false, "ByCityZip"},       // prefix of a longer index
      {"City", true, "ByCityZip"},        // City is in CaseInsFields
      {"City;Zip", false, ""},            // Zip sorts descending
      {"Las", false, ""},                 // whole names only
      {"", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fields);
    TIndexDef* index = defs.GetIndexForFields(c.fields, c.caseInsensitive);
    EXPECT_EQ(index ? index->Name : std::string(), c.index);
    if (!c.caseInsensitive) {
      if (c.index.empty())
        EXPECT_THROW(defs.FindIndexForFields(c.fields), EDatabaseError);
      else
        EXPECT_EQ(defs.FindIndexForFields(c.fields).Name, c.index);
    }
  }
  EXPECT_EQ(defs.Find("byname").Fields, "Last;First");
  try {
    defs.FindIndexForFields("Nope");
    FAIL();
  } catch (const EDatabaseError& error) {
    EXPECT_STREQ(error.what(), "No index for fields 'Nope'");
  }
}
