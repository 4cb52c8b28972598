// Foreign keys against SQLite: the same parent and child tables, the same
// seeded random sequence of inserts, updates and deletes, applied here
// through the local cursor and in SQLite (Python's standard sqlite3 module,
// PRAGMA foreign_keys = ON) by a small script this test writes. For each of
// refuse (as RESTRICT), CASCADE, SET NULL and SET DEFAULT on delete and on
// update, with keys of one and two columns and NULLs under MATCH SIMPLE, on
// memory and on disk tables, the same operations must be refused and the
// same rows must remain.
#include "engine/sql/foreign_key_suite.h"

#include "testing/support/temp_dir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>

namespace ruv::fksuite {
namespace {

// Runs each statement of the input file (one a line, after the schema
// statements up to a line "--") and prints, a line each, "ok", "refused"
// (an integrity error) or "none" (an update or delete that met no row);
// then "P" and the parent rows, "C" and the child rows, as comma lists.
constexpr const char* SqliteScript = R"PY(
import sqlite3, sys
lines = open(sys.argv[1]).read().split("\n")
cut = lines.index("--")
db = sqlite3.connect(":memory:", isolation_level=None)
db.execute("PRAGMA foreign_keys = ON")
for statement in lines[:cut]:
    db.execute(statement)
out = []
for statement in lines[cut + 1:]:
    if not statement:
        continue
    try:
        count = db.execute(statement).rowcount
        out.append("none" if count == 0 and not statement.startswith("INSERT") else "ok")
    except sqlite3.IntegrityError:
        out.append("refused")
def rows(query):
    text = lambda v: "null" if v is None else str(v)
    return sorted(",".join(text(v) for v in row) for row in db.execute(query))
print("\n".join(out))
print("P")
print("\n".join(rows("SELECT a, b, v FROM p")))
print("C")
print("\n".join(rows("SELECT id, x, y FROM c")))
)PY";

struct DifferentialCase {
    FkEngine engine;
    int width;
    uint8_t onDelete;
    uint8_t onUpdate;
};

const char* ActionName(uint8_t action)
{
    const char* names[] = {"Restrict", "Cascade", "SetNull", "SetDefault", "NoAction"};
    return action <= faNoAction ? names[action] : "Unknown";
}

void PrintTo(const DifferentialCase& c, std::ostream* out)
{
    *out << c.engine.name << " width " << c.width << " delete " << ActionName(c.onDelete) << " update "
         << ActionName(c.onUpdate);
}

std::string ActionSql(uint8_t action)
{
    switch (action) {
    case faCascade:
        return "CASCADE";
    case faSetNull:
        return "SET NULL";
    case faSetDefault:
        return "SET DEFAULT";
    default:
        return "RESTRICT";
    }
}

std::string Sql(const Value& value) { return value ? std::to_string(*value) : "NULL"; }

std::string RunPython(const std::string& script, const std::string& input)
{
    const std::string command = "/usr/bin/python3 '" + script + "' '" + input + "'";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return std::string();
    std::string output;
    char chunk[4096];
    size_t got = 0;
    while ((got = fread(chunk, 1, sizeof chunk, pipe)) > 0)
        output.append(chunk, got);
    pclose(pipe);
    return output;
}

std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

std::vector<std::string> Described(const std::vector<Row>& rows)
{
    std::vector<std::string> texts;
    for (const Row& row : rows)
        texts.push_back(Describe(row));
    std::sort(texts.begin(), texts.end());
    return texts;
}

class ForeignKeyDifferential : public ::testing::TestWithParam<DifferentialCase> {};

TEST_P(ForeignKeyDifferential, SameRefusalsAndRowsAsSqlite)
{
    const DifferentialCase& c = GetParam();
    std::unique_ptr<FkDatabase> db = c.engine.make();
    const bool two = c.width == 2;
    const std::vector<std::string> parentKey = two ? std::vector<std::string>{"A", "B"} : std::vector<std::string>{"A"};
    const std::vector<std::string> childKey = two ? std::vector<std::string>{"X", "Y"} : std::vector<std::string>{"X"};
    db->Create({"P", {"A", "B", "V"}, parentKey});
    db->Create({"C", {"ID", "X", "Y"}, {"ID"}, {std::nullopt, 0, 0}},
               {{"FK", childKey, "P", c.onDelete, c.onUpdate, fmNone}});

    std::ostringstream input;
    input << "CREATE TABLE p (a INTEGER NOT NULL, b INTEGER NOT NULL, v INTEGER, PRIMARY KEY ("
          << (two ? "a, b" : "a") << "))\n";
    input << "CREATE TABLE c (id INTEGER PRIMARY KEY, x INTEGER DEFAULT 0, y INTEGER DEFAULT 0, FOREIGN KEY ("
          << (two ? "x, y" : "x") << ") REFERENCES p (" << (two ? "a, b" : "a") << ") ON DELETE "
          << ActionSql(c.onDelete) << " ON UPDATE " << ActionSql(c.onUpdate) << ")\n";
    input << "--\n";

    TRUVLocalCursor& parent = db->Open("P");
    TRUVLocalCursor& child = db->Open("C");
    std::vector<std::string> ours;
    auto outcome = [](int32_t code) { return code == 0 ? "ok" : code == 1 ? "none" : "refused"; };
    auto parentWhere = [&](const Row& key) {
        return " WHERE a = " + Sql(key[0]) + (two ? " AND b = " + Sql(key[1]) : std::string());
    };

    // The parent all defaults name stays; no operation touches it.
    ours.push_back(outcome(FkDatabase::Insert(parent, {0, 0, 0})));
    input << "INSERT INTO p VALUES (0, 0, 0)\n";

    std::mt19937 random(89u * 16u + unsigned(c.width) * 4u + c.onDelete * 8u + c.onUpdate);
    auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto parentKeyValue = [&] { return two ? Row{pick(1, 4), pick(0, 1)} : Row{pick(1, 5)}; };
    auto childKeyValue = [&]() -> Row {
        Value x = pick(0, 9) < 2 ? std::nullopt : Value(pick(0, 5));
        Value y = two ? (pick(0, 9) < 2 ? std::nullopt : Value(pick(0, 1))) : Value(pick(0, 3));
        return {x, y};
    };
    for (int step = 0; step < 160; ++step) {
        const int kind = pick(0, 6);
        std::string statement;
        int32_t code = 0;
        if (kind == 0 || kind == 1) {  // insert a parent
            Row key = parentKeyValue();
            Row row = two ? Row{key[0], key[1], pick(0, 9)} : Row{key[0], pick(0, 1), pick(0, 9)};
            code = FkDatabase::Insert(parent, row);
            statement = "INSERT INTO p VALUES (" + Sql(row[0]) + ", " + Sql(row[1]) + ", " + Sql(row[2]) + ")";
        } else if (kind == 2) {  // insert a child
            const Row key = childKeyValue();
            const Row row{pick(1, 10), key[0], key[1]};
            code = FkDatabase::Insert(child, row);
            statement = "INSERT INTO c VALUES (" + Sql(row[0]) + ", " + Sql(row[1]) + ", " + Sql(row[2]) + ")";
        } else if (kind == 3) {  // update a parent: its key, or only its value
            const Row key = parentKeyValue();
            Row row;
            if (pick(0, 2) == 0)
                row = two ? Row{key[0], key[1], pick(0, 9)} : Row{key[0], pick(0, 1), pick(0, 9)};
            else
                row = two ? Row{pick(1, 4), pick(0, 1), pick(0, 9)} : Row{pick(1, 5), pick(0, 1), pick(0, 9)};
            code = FkDatabase::Update(parent, key, row);
            statement = "UPDATE p SET a = " + Sql(row[0]) + ", b = " + Sql(row[1]) + ", v = " + Sql(row[2]) +
                        parentWhere(key);
        } else if (kind == 4) {  // update a child's key
            const int32_t id = pick(1, 10);
            const Row key = childKeyValue();
            code = FkDatabase::Update(child, id, {id, key[0], key[1]});
            statement = "UPDATE c SET x = " + Sql(key[0]) + ", y = " + Sql(key[1]) + " WHERE id = " + std::to_string(id);
        } else if (kind == 5) {  // delete a parent
            const Row key = parentKeyValue();
            code = FkDatabase::Delete(parent, key);
            statement = "DELETE FROM p" + parentWhere(key);
        } else {  // delete a child
            const int32_t id = pick(1, 10);
            code = FkDatabase::Delete(child, id);
            statement = "DELETE FROM c WHERE id = " + std::to_string(id);
        }
        ours.push_back(std::string(outcome(code)) + " " + statement);
        input << statement << "\n";
    }

    TestTempDir dir;
    {
        std::ofstream(dir.file("compare.py")) << SqliteScript;
        std::ofstream(dir.file("input.sql")) << input.str();
    }
    const std::vector<std::string> theirs = Lines(RunPython(dir.file("compare.py"), dir.file("input.sql")));
    ASSERT_GE(theirs.size(), ours.size() + 2) << "the SQLite script gave no answer";
    for (size_t i = 0; i < ours.size(); ++i) {
        const std::string& mine = ours[i];
        EXPECT_EQ(mine.substr(0, mine.find(' ')), theirs[i]) << "step " << i << ": " << mine;
    }
    auto section = [&](const std::string& from, const std::string& to) {
        auto begin = std::find(theirs.begin(), theirs.end(), from);
        auto end = to.empty() ? theirs.end() : std::find(theirs.begin(), theirs.end(), to);
        return std::vector<std::string>(begin + 1, end);
    };
    EXPECT_EQ(Described(FkDatabase::Rows(parent)), section("P", "C"));
    EXPECT_EQ(Described(FkDatabase::Rows(child)), section("C", ""));
}

std::vector<DifferentialCase> Cases()
{
    std::vector<DifferentialCase> cases;
    for (const FkEngine& engine : FkEngines())
        for (int width : {1, 2})
            for (uint8_t action : {faNone, faCascade, faSetNull, faSetDefault})
                cases.push_back({engine, width, action, action});
    // Different actions on the two sides.
    for (const FkEngine& engine : FkEngines()) {
        cases.push_back({engine, 2, faCascade, faSetNull});
        cases.push_back({engine, 1, faSetNull, faCascade});
    }
    return cases;
}

std::string CaseName(const ::testing::TestParamInfo<DifferentialCase>& info)
{
    const DifferentialCase& c = info.param;
    return c.engine.name + "Width" + std::to_string(c.width) + "Delete" + ActionName(c.onDelete) + "Update" +
           ActionName(c.onUpdate);
}

INSTANTIATE_TEST_SUITE_P(Sqlite, ForeignKeyDifferential, ::testing::ValuesIn(Cases()), CaseName);

}  // namespace
}  // namespace ruv::fksuite
