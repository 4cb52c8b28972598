// make_template FILE: writes the installation template database, the file
// whose presence in the program folder tells Zentavo it is installed and
// from which new databases are made: the final structure of every table of
// the schema and its structure version (data/schema/schema_engine.h). The
// database is made under a temporary name in FILE's folder and then renamed
// onto FILE, so an interrupted build never leaves half a template behind.
//
// make_template --via-sql FILE: makes a new database the way opening one
// does: an empty file, then the CREATE TABLE texts and the upgrade steps
// through the data front (data/schema/open), so its structure can be
// compared with the template's.
//
// make_template --index FILE: writes the empty full-text index that a new
// database gets beside it (the lexicon and the 30 occurrence tables), made
// under a temporary name and renamed onto FILE like the template.
//
// make_template --mariadb FILE: writes the script that makes a database on
// a MariaDB server ready for the program (schema::MariaDbSetupScript), the
// same way through a temporary name.
//
// make_template --describe FILE: prints the structure of any database file
// in one fixed text form (TABLE, COLUMN, INDEX and DBVALUE lines), for tests
// and checks.
#include "app/database/full_text_index.h"
#include "data/front/velm_db.h"
#include "data/schema/open/schema_open.h"
#include "data/schema/schema.h"
#include "data/schema/schema_engine.h"
#include "engine/components/database.h"
#include "engine/components/session.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

int Describe(const char* file)
{
    try {
        const std::string text = schema::DescribeDatabase(file);
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_template: cannot read %s: %s\n", file, error.what());
        return 1;
    }
}

// Writes FILE through write() on a temporary name in its folder, then
// renames it onto FILE.
int WriteThroughTemporary(const char* file, const std::function<void(const std::string&)>& write)
{
    namespace fs = std::filesystem;
    const fs::path target = fs::absolute(file);
    const fs::path temporary =
        target.parent_path() / (".~" + target.filename().string() + "." + std::to_string(::getpid()));
    try {
        fs::create_directories(target.parent_path());
        fs::remove(temporary);
        write(temporary.string());
        fs::rename(temporary, target);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_template: cannot make %s: %s\n", target.c_str(), error.what());
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return 1;
    }
}

int Make(const char* file)
{
    return WriteThroughTemporary(file, [](const std::string& name) { schema::WriteTemplate(name); });
}

int MakeIndex(const char* file)
{
    return WriteThroughTemporary(file, [](const std::string& name) {
        TVelmDB db("VyrFT");
        db.UseLocalEngine("VyrFT");
        db.SetDatabaseFileName(name);
        db.EngineDatabase()->CreateDatabase();
        db.SetConnected(true);
        CreateMissingFullTextTables(db);
        db.SetConnected(false);
    });
}

int MariaDbScript(const char* file)
{
    const std::string temporary = std::string(file) + ".part";
    std::FILE* out = std::fopen(temporary.c_str(), "wb");
    if (!out) {
        std::fprintf(stderr, "make_template: cannot write %s\n", temporary.c_str());
        return 1;
    }
    const std::string script = schema::MariaDbSetupScript();
    const bool written = std::fwrite(script.data(), 1, script.size(), out) == script.size();
    if (std::fclose(out) != 0 || !written || std::rename(temporary.c_str(), file) != 0) {
        std::fprintf(stderr, "make_template: cannot write %s\n", file);
        std::remove(temporary.c_str());
        return 1;
    }
    return 0;
}

int ViaSql(const char* file)
{
    namespace fs = std::filesystem;
    if (fs::exists(file)) {
        std::fprintf(stderr, "make_template: %s exists already\n", file);
        return 1;
    }
    try {
        TVelmDB db("Zentv");
        db.UseLocalEngine("Zentv");
        db.SetDatabaseFileName(fs::absolute(file).string());
        db.EngineDatabase()->CreateDatabase();
        db.SetConnected(true);
        schema::PrepareTables(db, {}, {});
        db.SetConnected(false);
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "make_template: cannot make %s: %s\n", file, error.what());
        std::error_code ignored;
        fs::remove(file, ignored);
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const bool describe = argc == 3 && std::strcmp(argv[1], "--describe") == 0;
    const bool viaSql = argc == 3 && std::strcmp(argv[1], "--via-sql") == 0;
    const bool index = argc == 3 && std::strcmp(argv[1], "--index") == 0;
    const bool mariadb = argc == 3 && std::strcmp(argv[1], "--mariadb") == 0;
    if (mariadb)
        return MariaDbScript(argv[2]);
    if (argc != 2 && !describe && !viaSql && !index) {
        std::fprintf(stderr,
                     "usage: make_template FILE\n       make_template --via-sql FILE\n"
                     "       make_template --index FILE\n       make_template --mariadb FILE\n"
                     "       make_template --describe FILE\n");
        return 2;
    }
    ruv::StartDatabaseEngine();
    const int status = describe ? Describe(argv[2])
                       : viaSql ? ViaSql(argv[2])
                       : index  ? MakeIndex(argv[2])
                                : Make(argv[1]);
    ruv::StopDatabaseEngine();
    return status;
}
