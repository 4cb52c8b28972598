// A private MariaDB server for tests, started once per test program: in a
// private folder (mode 0700) a data directory is initialised, mariadbd runs
// on a free port of 127.0.0.1 with its socket, error log and general query log
// in the same folder, a utf8mb4 database and a user with a password are made,
// and at the end the server is stopped (SIGTERM, bounded wait) and the folder
// removed. When mariadbd is missing or does not come up, Available() is false
// and SkipReason() holds why (with the server's last log lines).
//
// Header only, POSIX; the administration goes through the mariadb
// command-line client over the socket as root, never through the code under
// test.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "testing/support/python_reference.h"
#include "testing/support/temp_dir.h"

class MariaDbTestServer {
 public:
  static constexpr const char* kDatabase = "ztfront";
  static constexpr const char* kUser = "ztuser";
  static constexpr const char* kPassword = "pw-'quote\"-\\slash";

  // ServerArguments go to mariadbd after the fixture's own (a test
  // certificate's "--ssl-cert=...", say).
  explicit MariaDbTestServer(std::vector<std::string> ServerArguments = {})
      : serverArguments_(std::move(ServerArguments)) {
    Start();
  }
  ~MariaDbTestServer() { Stop(); }
  MariaDbTestServer(const MariaDbTestServer&) = delete;
  MariaDbTestServer& operator=(const MariaDbTestServer&) = delete;

  bool Available() const { return running_; }
  const std::string& SkipReason() const { return skipReason_; }
  uint16_t Port() const { return port_; }
  std::string GeneralLogPath() const { return dir_.file("general.log"); }

  // Runs SQL as root through the command-line client in batch mode (tab
  // separated, no column names) and returns its output; exitCode -1 or
  // non-zero on failure.
  ProgramResult Sql(const std::string& sql, const std::string& database = kDatabase) const {
    return RunProgram({client_, "--no-defaults", "--protocol=socket", "--socket=" + dir_.file("mysqld.sock"), "-uroot",
                       "-N", "-B", "--default-character-set=utf8mb4", "-D", database, "-e", sql});
  }
  // One value of a one-row, one-column query ("" when none).
  std::string Value(const std::string& sql) const {
    std::string output = Sql(sql).output;
    while (!output.empty() && (output.back() == '\n' || output.back() == '\r')) output.pop_back();
    return output;
  }

 private:
  static std::string FindProgram(const std::string& name) {
    // The PATH decides, so a run can leave the server out; without a PATH
    // the usual folders stand in.
    std::vector<std::string> folders;
    if (const char* path = getenv("PATH")) {
      std::stringstream parts(path);
      std::string folder;
      while (std::getline(parts, folder, ':')) folders.push_back(folder);
    } else {
      folders = {"/usr/sbin", "/usr/local/sbin", "/usr/bin", "/usr/local/bin"};
    }
    for (const std::string& folder : folders) {
      const std::string candidate = folder + "/" + name;
      if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return {};
  }

  static uint16_t FreePort() {
    const int probe = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    uint16_t port = 0;
    if (bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
      port = ntohs(address.sin_port);
    close(probe);
    return port;
  }

  std::string LastLogLines() const {
    std::ifstream log(dir_.file("error.log"));
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(log, line)) lines.push_back(line);
    std::string tail;
    for (size_t i = lines.size() > 8 ? lines.size() - 8 : 0; i < lines.size(); ++i) tail += "\n  " + lines[i];
    return tail.empty() ? " (no server log)" : tail;
  }

  void Start() {
    const std::string server = FindProgram("mariadbd");
    const std::string installer = FindProgram("mariadb-install-db");
    client_ = FindProgram("mariadb");
    if (server.empty() || installer.empty() || client_.empty()) {
      skipReason_ = "mariadbd, mariadb-install-db or mariadb is not on the PATH (Debian mariadb-server; mariadbd is "
                    "in /usr/sbin)";
      return;
    }
    if (dir_.path().empty()) {
      skipReason_ = "no private folder for the server";
      return;
    }
    const passwd* me = getpwuid(getuid());
    const std::string user = me ? me->pw_name : "root";
    const std::string data = dir_.file("data");
    // The server's own temporary files stay in the private folder too, so
    // servers of test programs running side by side never meet in /tmp.
    const std::string temporary = dir_.file("tmp");
    std::filesystem::create_directory(temporary);
    const ProgramResult installed =
        RunProgram({installer, "--no-defaults", "--auth-root-authentication-method=normal", "--skip-test-db",
                    "--datadir=" + data, "--user=" + user, "--tmpdir=" + temporary});
    if (installed.exitCode != 0) {
      skipReason_ = "mariadb-install-db failed";
      return;
    }
    port_ = FreePort();
    std::vector<std::string> arguments = {
        server, "--no-defaults", "--datadir=" + data, "--socket=" + dir_.file("mysqld.sock"),
        "--bind-address=127.0.0.1", "--port=" + std::to_string(port_), "--skip-name-resolve",
        "--general-log=1", "--general-log-file=" + GeneralLogPath(), "--log-error=" + dir_.file("error.log"),
        "--pid-file=" + dir_.file("mysqld.pid"), "--tmpdir=" + temporary, "--user=" + user};
    arguments.insert(arguments.end(), serverArguments_.begin(), serverArguments_.end());
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
      const int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(null, STDERR_FILENO);
      execv(argv[0], argv.data());
      _exit(127);
    }
    if (pid_ < 0) {
      skipReason_ = "the server could not be started";
      return;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        skipReason_ = "mariadbd ended at start:" + LastLogLines();
        return;
      }
      if (Sql("SELECT 1", "mysql").exitCode == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    const std::string setup = std::string("CREATE DATABASE ") + kDatabase +
                              " CHARACTER SET utf8mb4 COLLATE utf8mb4_bin; CREATE USER '" + kUser +
                              "'@'127.0.0.1' IDENTIFIED BY 'pw-\\'quote\"-\\\\slash'; GRANT ALL ON " + kDatabase +
                              ".* TO '" + kUser + "'@'127.0.0.1';";
    if (Sql(setup, "mysql").exitCode != 0) {
      skipReason_ = "mariadbd did not come up in 60 seconds:" + LastLogLines();
      Stop();
      return;
    }
    running_ = true;
  }

  void Stop() {
    running_ = false;
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int status = 0;
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    pid_ = -1;
  }

  std::vector<std::string> serverArguments_;
  TestTempDir dir_;
  std::string client_;
  std::string skipReason_;
  uint16_t port_ = 0;
  pid_t pid_ = -1;
  bool running_ = false;
};
