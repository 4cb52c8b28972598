// Environment variables changed for one test and put back afterwards, also
// when the test stops early at a failed assertion. Header only, plain C++.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <string>
#include <vector>

class ScopedEnvironment {
 public:
  ScopedEnvironment() = default;
  // Restores every variable changed through this object, latest change first.
  ~ScopedEnvironment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->existed)
        setenv(it->name.c_str(), it->value.c_str(), 1);
      else
        unsetenv(it->name.c_str());
      if (it->name == "TZ") tzset();
    }
  }
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

  // Sets name to value (the local clock follows a change of TZ at once).
  void Set(const std::string& name, const std::string& value) {
    remember(name);
    setenv(name.c_str(), value.c_str(), 1);
    if (name == "TZ") tzset();
  }
  void Unset(const std::string& name) {
    remember(name);
    unsetenv(name.c_str());
    if (name == "TZ") tzset();
  }

 private:
  struct Saved {
    std::string name;
    bool existed;
    std::string value;
  };

  void remember(const std::string& name) {
    const char* value = getenv(name.c_str());
    saved_.push_back({name, value != nullptr, value ? value : ""});
  }

  std::vector<Saved> saved_;
};
