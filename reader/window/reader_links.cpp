// The reader's links and history; see reader_links.h.
#include "reader/window/reader_links.h"

#include "reader/window/reader_utils.h"

namespace {

// Classifies link text by a fixed order of tests, splits internal note links into their parts,
// words the hint over a link and steps through the shown notes. LinkHintText relies on
// ParseInternalLink, which relies on GetLinkKind, so a change to the order of tests reaches hints
// as well. The history is separate: its methods share entries_ and position_, where -1 means that
// no note is current.
struct PrefixKind {
  const char* Prefix;
  int Kind;
};

// Prefixes stand in upper case because they are compared with upper-cased text; a lower-case entry
// would never match.
const PrefixKind kPrefixKinds[] = {
    {"PLENNICK://GO.", lkNoteTitle}, {"HTTP://", lkHttp},   {"HTTPS://", lkHttps},        {"FTP://", lkFtp},
    {"FILE:///", lkFile},            {"GOPHER://", lkGopher}, {"MAILTO:", lkMail},         {"NEWS:", lkNews},
    {"TELNET:", lkTelnet},           {"WAIS:", lkWais},     {"WWW.", lkWww},              {"FTP.", lkFtpHost},
    {"PLENNICK://ID.", lkNoteId},
};

const QString kIdPrefix = QStringLiteral("plennick://id.");
const QString kTitlePrefix = QStringLiteral("plennick://go.");

}  // namespace

int GetLinkKind(const QString& Text) {
  const QString upper = Text.toUpper();
  if (upper.contains(QStringLiteral(":\\")) || upper.contains(QStringLiteral("|\\"))) return lkFile;
  if (LooksLikeEmailAddress(upper)) return lkMail;
  for (const PrefixKind& rule : kPrefixKinds) {
    if (upper.startsWith(QLatin1String(rule.Prefix))) return rule.Kind;
  }
  return lkNone;
}

TInternalLink ParseInternalLink(const QString& Link) {
  TInternalLink result;
  const int kind = GetLinkKind(Link);
  if (kind != lkNoteId && kind != lkNoteTitle) return result;
  result.Kind = kind;
  QString rest = Link;
  rest.remove(kind == lkNoteId ? kIdPrefix : kTitlePrefix, Qt::CaseInsensitive);
  const qsizetype hash = rest.indexOf(QLatin1Char('#'));
  if (hash >= 0) {
    result.Anchor = rest.mid(hash + 1);
    rest.truncate(hash);
  }
  if (kind == lkNoteId) {
    bool ok = false;
    // toInt gives 0 on failure, so ok is what tells a bad number from note 0.
    const int32_t id = rest.toInt(&ok);
    result.Id = ok ? id : -1;
  } else {
    result.Title = rest.toLower();
  }
  return result;
}

QString LinkHintText(const QString& Hint, const QString& Target,
                     const std::function<QString(int32_t)>& NoteTitle) {
  QString target = Target;
  // Trimming serves the parse alone; a target that is no id link is shown with its spaces.
  const TInternalLink link = ParseInternalLink(Target.trimmed());
  if (link.Kind == lkNoteId && NoteTitle) {
    // An id that is not a number reaches NoteTitle as -1.
    target = NoteTitle(link.Id);
    if (!link.Anchor.isEmpty()) target += QStringLiteral(" (") + link.Anchor + QLatin1Char(')');
  }
  QString hint = Hint;
  if (!hint.isEmpty()) hint += QLatin1Char(' ');
  if (target.isEmpty()) {
    hint += QStringLiteral("Left Click to launch this hyperlink");
  } else {
    hint += QStringLiteral("Left Click to launch \r\n") + target;
  }
  return hint + QStringLiteral("|Left Click to launch: ") + target;
}

void TReaderHistory::Clear() {
  entries_.clear();
  position_ = -1;
}

void TReaderHistory::Record(int32_t NoteId) {
  // Drops what lies after the position. With 1, 2, 3, 4 at position 1, recording 9 leaves 1, 2, 9
  // at position 2; at position -1 the list is emptied first.
  entries_.resize(size_t(position_ + 1));
  entries_.push_back(NoteId);
  position_ = int(entries_.size()) - 1;
  if (int(entries_.size()) > MaxEntries) {
    entries_.erase(entries_.begin());
    // Erasing the front moves every index down by one, so the position follows to stay on the new
    // entry.
    --position_;
  }
}

std::optional<int32_t> TReaderHistory::Back(const std::function<bool(int32_t)>& Exists) {
  for (int i = position_ - 1; i >= 0; --i) {
    if (Exists(entries_[size_t(i)])) {
      // Skipped entries stay in the list and are asked about again on a later move.
      position_ = i;
      return entries_[size_t(i)];
    }
  }
  return std::nullopt;
}

std::optional<int32_t> TReaderHistory::Forward(const std::function<bool(int32_t)>& Exists) {
  if (position_ < 0) return std::nullopt;
  for (int i = position_ + 1; i < int(entries_.size()); ++i) {
    if (Exists(entries_[size_t(i)])) {
      position_ = i;
      return entries_[size_t(i)];
    }
  }
  return std::nullopt;
}
