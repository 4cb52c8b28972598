// Helpers shared by the foundation tests: a private temporary folder and a
// Python 3 run as an independent reference. Header only, plain C++.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

class TestTempDir {
 public:
  TestTempDir() {
    char dirTemplate[] = "/tmp/zt_foundation_testXXXXXX";
    const char* made = mkdtemp(dirTemplate);
    path_ = made ? made : "";
  }
  ~TestTempDir() {
    if (!path_.empty()) std::filesystem::remove_all(path_);
  }
  TestTempDir(const TestTempDir&) = delete;
  TestTempDir& operator=(const TestTempDir&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Runs script with python3 in the C locale, with the folder as its argument,
// and returns what it printed; empty when python3 is missing.
inline std::string RunPython(const TestTempDir& dir, const std::string& script) {
  const std::string scriptPath = dir.path() + "/script.py";
  std::ofstream(scriptPath) << script;
  std::string output;
  if (FILE* pipe = popen(("LC_ALL=C python3 " + scriptPath + " " + dir.path()).c_str(), "r")) {
    char buffer[4096];
    size_t count;
    while ((count = fread(buffer, 1, sizeof buffer, pipe)) > 0) output.append(buffer, count);
    pclose(pipe);
  }
  return output;
}

// RunPython in a folder of its own.
inline std::string RunPython(const std::string& script) {
  TestTempDir dir;
  return RunPython(dir, script);
}
