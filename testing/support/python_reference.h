// Running an outside program from a test, above all Python 3 as an
// independent reference: the program gets an argument list (no shell, so
// paths need no quoting) and its standard output comes back. Header only,
// plain C++ (POSIX).
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>
#include <vector>

#include "testing/support/temp_dir.h"

struct ProgramResult {
  int exitCode = -1;   // -1 when the program could not be started or was killed
  std::string output;  // what it wrote to standard output
};

// Runs arguments[0] (looked up in PATH) with the rest as its arguments and
// waits for it. Standard error goes to the test's own.
inline ProgramResult RunProgram(const std::vector<std::string>& arguments) {
  ProgramResult result;
  if (arguments.empty()) return result;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return result;
  const pid_t child = fork();
  if (child < 0) {
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    return result;
  }
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execvp(argv[0], argv.data());
    _exit(127);
  }
  close(pipeEnds[1]);
  char buffer[4096];
  for (;;) {
    const ssize_t count = read(pipeEnds[0], buffer, sizeof buffer);
    if (count > 0)
      result.output.append(buffer, static_cast<size_t>(count));
    else if (count == 0 || errno != EINTR)
      break;
  }
  close(pipeEnds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  return result;
}

// python3 on the script file with the arguments, in the C locale (English
// names, "." in numbers).
inline ProgramResult RunPythonFile(const std::string& scriptPath, const std::vector<std::string>& arguments) {
  std::vector<std::string> command = {"env", "LC_ALL=C", "python3", scriptPath};
  command.insert(command.end(), arguments.begin(), arguments.end());
  return RunProgram(command);
}

// Writes script into dir as "script.py", runs it with the folder as its one
// argument and returns what it printed; empty when python3 is missing.
inline std::string RunPython(const TestTempDir& dir, const std::string& script) {
  const std::string scriptPath = dir.file("script.py");
  std::ofstream(scriptPath) << script;
  return RunPythonFile(scriptPath, {dir.path()}).output;
}

// RunPython in a folder of its own.
inline std::string RunPython(const std::string& script) {
  TestTempDir dir;
  return RunPython(dir, script);
}

// The value of Key in Section of the settings file File as Python's
// configparser reads it (names case-sensitive, no interpolation); "<none>"
// when it is not there.
inline std::string PythonIniValue(const std::string& file, const std::string& section, const std::string& key) {
  std::string value = RunProgram({"/usr/bin/python3", "-c",
                                  "import configparser,sys\n"
                                  "p=configparser.RawConfigParser(strict=False,interpolation=None)\n"
                                  "p.optionxform=str\np.read(sys.argv[1],encoding='utf-8')\n"
                                  "print(p.get(sys.argv[2],sys.argv[3],fallback='<none>'))\n",
                                  file, section, key})
                          .output;
  while (!value.empty() && (value.back() == '\n' || value.back() == '\r')) value.pop_back();
  return value;
}
