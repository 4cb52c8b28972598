// charsetconv NAME            bytes of charset NAME on stdin -> UTF-8 on stdout
// charsetconv --encode NAME   UTF-8 on stdin -> bytes of charset NAME on stdout
// charsetconv --codepage NAME prints the code page number of NAME

#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>

#include "base/codepage/charsetmap.h"
#include "base/codepage/codepage.h"

namespace {

std::string ReadAll() {
  std::string data;
  char buffer[65536];
  size_t count;
  while ((count = std::fread(buffer, 1, sizeof buffer, stdin)) > 0) data.append(buffer, count);
  return data;
}

void WriteAll(const std::string& data) { std::fwrite(data.data(), 1, data.size(), stdout); }

int Usage() {
  std::cerr << "usage: charsetconv NAME | charsetconv --encode NAME | charsetconv --codepage NAME\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && argv[1][0] != '-') {
    WriteAll(utf16ToUtf8(CodePageStringToWide(ReadAll(), CharsetToCodePage(argv[1]))));
    return 0;
  }
  if (argc != 3) return Usage();
  const std::string option = argv[1];
  if (option == "--encode") {
    WriteAll(WideToCodePageString(utf8ToUtf16(ReadAll()), CharsetToCodePage(argv[2])));
    return 0;
  }
  if (option == "--codepage") {
    std::cout << CharsetToCodePage(argv[2]) << "\n";
    return 0;
  }
  return Usage();
}
