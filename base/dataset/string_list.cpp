// The line list with a change notice; see string_list.h.
#include "base/dataset/string_list.h"

// Joins and splits the lines and sends the change notice. Edits end in Changed, which calls
// OnChange at once or, inside an update group, sets pendingChange_ for the outermost EndUpdate.
std::string TStringList::Text() const {
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += '\n';
  }
  return text;
}

void TStringList::SetText(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    // CR LF is one break, so "a\r\n\r\nb" gives "a", "" and "b".
    start = end + ((text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n') ? 2 : 1);
  }
  Assign(lines);
}

void TStringList::Add(const std::string& line) {
  lines_.push_back(line);
  Changed();
}

void TStringList::Clear() {
  if (lines_.empty()) return;
  lines_.clear();
  Changed();
}

void TStringList::Assign(const std::vector<std::string>& lines) {
  lines_ = lines;
  Changed();
}

void TStringList::EndUpdate() {
  if (updateCount_ > 0) --updateCount_;
  if (updateCount_ == 0 && pendingChange_) {
    // Reset before the call, so an update group inside the handler does not repeat this notice.
    pendingChange_ = false;
    if (OnChange) OnChange(*this);
  }
}

void TStringList::Changed() {
  if (updateCount_ > 0) {
    pendingChange_ = true;
    return;
  }
  if (OnChange) OnChange(*this);
}
