// An HTML page as Python's html.parser reads it, for the tests of the
// preview cards: the start tags in order (with the href of those that have
// one) and the text a reader sees, character references resolved. Header
// only; empty fields when python3 is missing.
#pragma once

#include "testing/support/python_reference.h"

#include <fstream>
#include <string>

struct ParsedHtmlPage {
  std::string tags, text;
};

inline ParsedHtmlPage ParseHtmlPage(const std::string& Html) {
  TestTempDir dir;
  std::ofstream(dir.file("card.html"), std::ios::binary) << Html;
  const std::string out = RunPython(dir, R"(
import sys, html.parser
class P(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tags = []
        self.text = ''
    def handle_starttag(self, tag, attrs):
        href = dict(attrs).get('href')
        self.tags.append(tag + ('=' + href if href else ''))
    def handle_data(self, data):
        self.text += data
p = P()
p.feed(open(sys.argv[1] + '/card.html', encoding='utf-8').read())
sys.stdout.write(' '.join(p.tags) + '\n' + p.text)
)");
  const size_t cut = out.find('\n');
  return cut == std::string::npos ? ParsedHtmlPage{} : ParsedHtmlPage{out.substr(0, cut), out.substr(cut + 1)};
}
