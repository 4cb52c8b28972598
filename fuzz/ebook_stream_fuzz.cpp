// libFuzzer target: any bytes read as an e-book, first as a book file and then
// as a program file with a book appended. The reader must never throw, never
// allocate more than the input warrants, and keep its tree consistent: every
// node's parent comes before it and lists it among its children. A crash, a
// leak or a read past a buffer is a fault. The password callback answers
// alternately with the right-looking and a cancelled password.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include <QByteArray>

#include "foundation/ebook/ebook_stream.h"

namespace {

void checkTree(const zt::ebook::Book& book) {
  for (size_t i = 0; i < book.nodes.size(); ++i) {
    const int parent = book.nodes[i].parent;
    if (parent >= static_cast<int>(i) || parent < -1) std::abort();
    if (parent < 0) continue;
    const std::vector<int>& children = book.nodes[static_cast<size_t>(parent)].children;
    if (std::find(children.begin(), children.end(), static_cast<int>(i)) == children.end()) std::abort();
  }
  if (book.selected >= static_cast<int>(book.nodes.size())) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zt::ebook;
  if (size > (1u << 22)) return 0;
  const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
  LoadOptions options;
  options.now = [] { return 46000.0; };
  bool answer = (size % 2) == 0;
  options.askPassword = [&](const PasswordRequest&) -> std::optional<QString> {
    if (answer) return QStringLiteral("password");
    return std::nullopt;
  };
  const LoadResult result = LoadFromBytes(bytes, 0, options);
  if (result.status == LoadStatus::Loaded) checkTree(result.book);
  // The same bytes as a program file: a start anywhere in them.
  if (size >= 4) {
    const qint64 start = static_cast<qint64>(data[0] | (data[1] << 8)) % static_cast<qint64>(size);
    const LoadResult appended = LoadFromBytes(bytes, start, options);
    if (appended.status == LoadStatus::Loaded) checkTree(appended.book);
  }
  return 0;
}
