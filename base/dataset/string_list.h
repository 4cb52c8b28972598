// A list of text lines with a change notice, the form in which a query keeps
// its SQL text. Lines are UTF-8. OnChange runs once per change: once for each
// single edit, or once at the EndUpdate that closes a group of edits which
// changed something.
#pragma once

#include <functional>
#include <string>
#include <vector>

class TStringList {
 public:
  using TNotifyEvent = std::function<void(TStringList&)>;

  int Count() const { return int(lines_.size()); }
  const std::string& operator[](int index) const { return lines_.at(size_t(index)); }
  const std::vector<std::string>& Lines() const { return lines_; }

  // The lines joined, each followed by a line break ("\n").
  std::string Text() const;
  // Splits at CR LF, LF or CR into lines (a last line break adds no empty
  // line) and replaces the contents.
  void SetText(const std::string& text);
  void Add(const std::string& line);
  void Clear();
  void Assign(const std::vector<std::string>& lines);

  // Edits between BeginUpdate and the matching EndUpdate send one notice at
  // the end (when something changed). Pairs nest.
  void BeginUpdate() { ++updateCount_; }
  void EndUpdate();

  TNotifyEvent OnChange;

 private:
  void Changed();

  std::vector<std::string> lines_;
  int updateCount_ = 0;
  bool pendingChange_ = false;
};
