// The MariaDB server a test program shares among its tests
// (mariadb_test_server.h): started on the first test that asks for it, so a
// run that needs none starts none, and stopped when the program ends. Test
// programs call RunTestsWithMariaDbServer from main; a test that needs the
// server begins with REQUIRE_MARIADB_SERVER(), which skips it with the reason
// where no server can run (fails under CI=true, see outside_reference.h).
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "data/front/mariadb_test_server.h"
#include "data/front/velm_db.h"
#include "testing/support/outside_reference.h"

namespace mariadb_test {

inline std::unique_ptr<MariaDbTestServer>& ServerSlot() {
  static std::unique_ptr<MariaDbTestServer> slot;
  return slot;
}

// The program's server, started on first use.
inline MariaDbTestServer& Server() {
  std::unique_ptr<MariaDbTestServer>& slot = ServerSlot();
  if (!slot) slot = std::make_unique<MariaDbTestServer>();
  return *slot;
}

class ServerEnvironment : public ::testing::Environment {
 public:
  void TearDown() override { ServerSlot().reset(); }
};

// Chooses MySQL on db and connects it to the server as the test user.
inline void ConnectAsTestUser(TVelmDB& db) {
  db.UseMySQL(MariaDbTestServer::kDatabase);
  db.MySQLClient()->Host = "127.0.0.1";
  db.MySQLClient()->Port = Server().Port();
  db.MySQLClient()->User = MariaDbTestServer::kUser;
  db.MySQLClient()->SetPassword(MariaDbTestServer::kPassword);
  db.SetConnected(true);
}

inline int RunTestsWithMariaDbServer(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new ServerEnvironment);
  return RUN_ALL_TESTS();
}

}  // namespace mariadb_test

// The skip (or, under CI=true, the failure) has to return from the test's
// own body (or SetUp), hence a macro.
#define REQUIRE_MARIADB_SERVER()                                                          \
  do {                                                                                    \
    if (!::mariadb_test::Server().Available())                                            \
      return ::MissingReference(::mariadb_test::Server().SkipReason());                   \
  } while (false)
