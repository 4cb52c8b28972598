// How the dataset layer compares names of fields, parameters, indexes and
// components: without regard to the case of ASCII letters (Windows-1252 or
// UTF-8 bytes above 127 compare as they are).
#pragma once

#include <string_view>

inline bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = char(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = char(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}
