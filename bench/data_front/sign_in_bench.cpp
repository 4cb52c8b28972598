// Signing one user in through the data module (Tdm::SignIn: the Resources
// lookup by the bound user name, the password check, LastVisit and the
// user's state) on a copy of the template holding 10,000 user rows, beside
// OpenSSL's PKCS5_PBKDF2_HMAC called directly with the same salt and round
// count. The counter "ratio" is sign-in time / hash time: what the lookup
// and the session add to the slow hash a sign-in must pay anyway.
#include "app/datamodule/dm.h"
#include "app/users/password_forms.h"
#include "bench/data_front/bench_application.h"
#include "bench/engine_support/engine_bench.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_query.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "program/startup/program/zentavo_artwork.h"

#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdlib>
#include <memory>
#include <string>

namespace ruv {
namespace {

constexpr int kUserRows = 10000;
constexpr int kSignedInRow = 7321;

void BM_SignInAmongTenThousandUsers(benchmark::State& state)
{
    bench::BenchApplication();
    bench::EngineUse engine;
    bench::BenchFolder folder;
    qputenv("ZENTAVO_HOME", QByteArray::fromStdString(folder.File("home")));
    const std::string file = folder.File("office.zt3");
    schema::WriteTemplate(file);
    const std::string salt(users::kHashSaltSize, '\x2a');
    const std::string password = "correct horse";
    const std::string stored = users::HashPasswordWith(TSecretText(password), salt, users::kHashIterations);

    Tdm module;
    module.Zentv->UseLocalEngine("Zentv");
    module.Zentv->SetDatabaseFileName(file);
    module.Zentv->SetConnected(true);
    module.OpenTables();
    // One transaction for the rows, so filling the table costs no sync a row.
    const auto run = [&module](const std::string& sql) {
        TVelmDBQuery query(module.Zentv.get());
        query.GetSQL()->SetText(sql);
        query.ExecSQL();
    };
    run("START TRANSACTION");
    {
        TVelmDBQuery insert(module.Zentv.get());
        insert.GetSQL()->SetText(
            "INSERT INTO Resources (Username, Password, Status, Caption) VALUES (:Username, :Password, 3, :Username);");
        for (int row = 1; row <= kUserRows; ++row) {
            insert.ParamByName("Username").SetAsWideString(u"user" + QString::number(row).toStdU16String());
            insert.ParamByName("Password").SetAsWideString(
                QString::fromStdString(row == kSignedInRow ? stored : "pbkdf2-sha256$1$x$y").toStdU16String());
            insert.ExecSQL();
        }
    }
    run("COMMIT");
    const QString userName = QStringLiteral("user%1").arg(kSignedInRow);
    bench::SideBySide(state, {.measured =
                                  [&] {
                                      if (!module.SignIn(userName, QString::fromStdString(password)))
                                          state.SkipWithError("the user was not signed in");
                                  },
                              .yardstick =
                                  [&] {
                                      unsigned char key[users::kHashKeySize];
                                      PKCS5_PBKDF2_HMAC(password.data(), int(password.size()),
                                                        reinterpret_cast<const unsigned char*>(salt.data()),
                                                        int(salt.size()), users::kHashIterations, EVP_sha256(),
                                                        int(sizeof key), key);
                                      benchmark::DoNotOptimize(key);
                                  },
                              .beforeMeasured = [&] { module.EndUserSession(); }});
    for (TVelmDBTable* table : module.ZentvTables())
        table->SetActive(false);
    module.Zentv->SetConnected(false);
}
BENCHMARK(BM_SignInAmongTenThousandUsers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
}  // namespace ruv
