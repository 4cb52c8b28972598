// The URL splitter on the RFC 3986 examples, site names, file links, mail
// names, HTTP phrases against Python's http module, and HTML to text.

#include "foundation/utils/web_texts.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <fstream>
#include <random>
#include <sstream>

#include "foundation/utils/test_support.h"

// Runs the URL, mail, HTTP and HTML text helpers over tables of inputs and expected results. Each
// table row streams its input into the failure message, so a broken row can be told from its
// neighbours. The tests share no state and can run in any order; those that need a file or a
// Python process make their own TestTempDir. One test feeds random markup from a fixed seed and
// checks only general properties of the result, since no expected text exists for it.
TEST(ParseUrl, Rfc3986ExamplesAndOurForms) {
  // The inner braces fill UrlParts by position, so the rows depend on the order of its fields:
  // inserting or moving a field there shifts the expected values here.
  struct Case {
    const char* url;
    UrlParts parts;  // protocol, user, password, host, port, path
  } cases[] = {
      // RFC 3986 section 1.1.2.
      {"ftp://ftp.is.co.za/rfc/rfc1808.txt", {"ftp", "", "", "ftp.is.co.za", "", "/rfc/rfc1808.txt"}},
      {"http://www.ietf.org/rfc/rfc2396.txt", {"http", "", "", "www.ietf.org", "", "/rfc/rfc2396.txt"}},
      {"ldap://[2001:db8::7]/c=GB?objectClass?one", {"ldap", "", "", "[2001:db8::7]", "", "/c=GB?objectClass?one"}},
      {"mailto:John.Doe@example.com", {"mailto", "John.Doe", "", "example.com", "", ""}},
      {"telnet://192.0.2.16:80/", {"telnet", "", "", "192.0.2.16", "80", "/"}},
      // Schemes without "//" other than mailto are not recognised: the
      // splitter serves web and mail links, and these read as host:port.
      {"news:comp.infosystems.www.servers.unix", {"", "", "", "news", "comp.infosystems.www.servers.unix", ""}},
      {"tel:+1-816-555-1212", {"", "", "", "tel", "+1-816-555-1212", ""}},
      // A URN (RFC 8141's example) likewise.
      {"urn:isbn:0451450523", {"", "", "", "urn:isbn", "0451450523", ""}},
      // RFC 3986 section 3.
      {"foo://example.com:8042/over/there?name=ferret#nose",
       {"foo", "", "", "example.com", "8042", "/over/there?name=ferret#nose"}},
      // User information, ports, IPv6 with a port.
      {"http://user:pa:ss@www.example.com:8080/a/b?c", {"http", "user", "pa:ss", "www.example.com", "8080", "/a/b?c"}},
      {"ftp://anonymous@ftp.example.org/pub", {"ftp", "anonymous", "", "ftp.example.org", "", "/pub"}},
      {"http://[::1]:8080/", {"http", "", "", "[::1]", "8080", "/"}},
      // Forms without a protocol.
      {"//www.example.com/x", {"http", "", "", "www.example.com", "", "/x"}},
      {"/relative/path", {"http", "", "", "", "", "/relative/path"}},
      {"http:/x", {"http", "", "", "", "", "/x"}},
      {"HTTP:", {"http", "", "", "", "", ""}},
      {"www.example.com:81", {"", "", "", "www.example.com", "81", ""}},
      {"user@host", {"", "user", "", "host", "", ""}},
      {"", {"", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    // The parts are compared one by one with EXPECT, so a URL split in the wrong place shows all
    // its wrong parts at once, for example a port that ended up in the host.
    const UrlParts parts = ParseUrl(QString::fromLatin1(c.url));
    EXPECT_EQ(parts.protocol, c.parts.protocol) << c.url;
    EXPECT_EQ(parts.user, c.parts.user) << c.url;
    EXPECT_EQ(parts.password, c.parts.password) << c.url;
    EXPECT_EQ(parts.host, c.parts.host) << c.url;
    EXPECT_EQ(parts.port, c.parts.port) << c.url;
    EXPECT_EQ(parts.path, c.parts.path) << c.url;
  }
}

TEST(UrlTexts, RootsIconsAndFileNames) {
  // The last "/" of "a/b/c" has index 3, which counts as position 4; counting from 1 leaves 0 free
  // for "not found".
  EXPECT_EQ(LastPos(QStringLiteral("/"), QStringLiteral("a/b/c")), 4);
  EXPECT_EQ(LastPos(QStringLiteral("x"), QStringLiteral("abc")), 0);
  EXPECT_EQ(UrlRoot(QStringLiteral("http://www.Example.com/a/b")), "http://www.Example.com");
  // The prefix is removed whatever its case and put back in lower case, while the host keeps the
  // case it came with.
  EXPECT_EQ(UrlRoot(QStringLiteral("HTTP://x.org")), "http://x.org");
  EXPECT_EQ(FaviconFileName(QStringLiteral("http://www.example.com/favicon.ico")), "www.example.com");
  // The colon before the port is not among the kept characters, so the port digits run straight on
  // from the host.
  EXPECT_EQ(FaviconFileName(QStringLiteral("http://h.com:8080/favicon.ico")), "h.com8080");
  EXPECT_EQ(UrlFileName(QStringLiteral("http://x.com/dir/page.html")), "page.html");
  EXPECT_EQ(UrlFileName(QStringLiteral("c:page")), "page");
  // Characters a file name may not hold are left out, not replaced: "what?is*this" closes up to
  // "whatisthis".
  EXPECT_EQ(UrlToFileName(QStringLiteral("http://x.com/a/what?is*this")), "whatisthis");
  EXPECT_EQ(UrlToFileName(QStringLiteral("http://x.com/") + QString(300, u'n')).size(), 200);
  // The lowest byte is red: 0x00FF8040 holds red 40, green 80 and blue FF, so the bytes appear in
  // reverse order in the HTML form.
  EXPECT_EQ(ColorToHtml(0x00FF8040), "#4080FF");
  EXPECT_EQ(ColorToHtml(0x000000FF), "#FF0000");
}

TEST(UrlTexts, FileLinksBecomePaths) {
  EXPECT_EQ(FileUrlToPath(QStringLiteral("file:///home/me/My%20Notes/caf%C3%A9.txt")),
            QString::fromUtf8("/home/me/My Notes/café.txt"));
  // A lone E9 byte is not valid UTF-8, so the Windows-1252 reading applies. The incomplete "%2" at
  // the end is no escape and stays as it is.
  EXPECT_EQ(FileUrlToPath(QStringLiteral("FILE:///tmp/caf%E9%2")), QString::fromUtf8("/tmp/café%2"));
}

TEST(UrlTexts, SiteNames) {
  struct Case {
    const char* url;
    const char* fromUrl;
    const char* fromHost;
  } cases[] = {
      {"http://www.example.com/index.html", "Example", "Example"},
      {"https://news.bbc.co.uk/sport/", "Bbc", "Bbc"},
      {"http://example.com/x", "Example", "Example"},
      {"http://www.my-site.org/a/b", "My-site", "My-site"},
      // Without a "/" after the host the first attempt finds nothing, and so
      // does the second.
      {"http://www.example.com", "", "Example"},
      {"localhost", "", "Localhost"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    // Both functions get the same url, so the rows show where they part: for "localhost" the first
    // returns nothing and the second "Localhost".
    EXPECT_EQ(SiteNameFromUrl(QString::fromLatin1(c.url)), QString::fromLatin1(c.fromUrl)) << c.url;
    EXPECT_EQ(SiteNameFromHost(QString::fromLatin1(c.url)), QString::fromLatin1(c.fromHost)) << c.url;
  }
}

TEST(MailAddress, NamesAndAddresses) {
  // Quotes come off only as matching pairs, and repeatedly: the doubled quotes around Nested both
  // go, while a name that opens with one kind and closes with the other keeps both.
  struct Case {
    const char* text;
    const char* name;
    const char* address;
  } cases[] = {
      {"\"John Smith\" <john@example.com>", "John Smith", "john@example.com"},
      {"'Jo' < jo@example.com >", "Jo", "jo@example.com"},
      {"john@example.com (John Smith)", "John Smith", "john@example.com"},
      {"\"\"Nested\"\" <n@example.com>", "Nested", "n@example.com"},
      {"\"Mismatched' <m@example.com>", "\"Mismatched'", "m@example.com"},
      {"plain@example.org", "", "plain@example.org"},
      {"<only@example.org>", "", "only@example.org"},
  };
  for (const Case& c : cases) {
    // Both results start out filled, so a row that expects an empty name also proves that the old
    // value is overwritten and not merely left alone.
    QString name = QStringLiteral("old");
    QString address = QStringLiteral("old");
    ParseMailAddress(QString::fromLatin1(c.text), name, address);
    EXPECT_EQ(name, QString::fromLatin1(c.name)) << c.text;
    EXPECT_EQ(address, QString::fromLatin1(c.address)) << c.text;
  }
}

TEST(HttpStatus, ReasonPhrasesAgreeWithPython) {
  TestTempDir dir;
  // HTTPStatus raises an error for a number it does not know, so the ranges list only codes Python
  // has a phrase for. The script prints one "code phrase" line for each.
  const std::string output = RunPython(dir,
      "import http\n"
      "codes = [100, 101] + list(range(200, 207)) + list(range(300, 306)) + list(range(400, 418)) + "
      "list(range(500, 506))\n"
      "for c in codes:\n"
      "    print(c, http.HTTPStatus(c).phrase)\n");
  std::istringstream lines(output);
  int checked = 0;
  for (std::string line; std::getline(lines, line);) {
    // Only the first blank separates, because phrases hold blanks too: "404 Not Found" splits into
    // 404 and "Not Found".
    const size_t blank = line.find(' ');
    const int code = std::stoi(line.substr(0, blank));
    std::string phrase = line.substr(blank + 1);
    // The link checker keeps the older names of these two.
    if (code == 302) phrase = "Moved Temporarily";
    if (code == 406) phrase = "None Acceptable";
    EXPECT_EQ(HttpStatusText(code).toStdString(), phrase) << code;
    ++checked;
  }
  // Without this count the test would pass on empty output, as the loop would compare nothing. The
  // ranges give 2 + 7 + 6 + 18 + 6 = 39 codes, so changing them means changing this number.
  EXPECT_EQ(checked, 39) << "python3 did not answer";
  EXPECT_EQ(HttpStatusText(0), "Not Checked");
  EXPECT_EQ(HttpStatusText(-1), "No Connection");
  EXPECT_EQ(HttpStatusText(1000), "Unknown Error");
  // The first five codes each lie just past the end of a known range, and 999 lies just below the
  // special value 1000.
  for (int code : {102, 207, 306, 418, 506, 999}) EXPECT_EQ(HttpStatusText(code), "Unknown Response") << code;
}

TEST(HtmlToText, EntitiesAreDecodedOnce) {
  // The rows also cover the limits of numeric references: 1114112 is 0x110000, one past the last
  // code point, and gives "X", as do references without usable digits. A reference cut off by the
  // end of the text is still decoded.
  struct Case {
    const char* html;
    const char* text;
  } cases[] = {
      // An escaped "&lt;" stays the text "&lt;" (it used to become "<").
      {"&amp;lt;", "&lt;"},
      {"&#38;lt;", "&lt;"},
      {"&amp;amp;", "&amp;"},
      {"a&lt;b&gt;c &amp; d&nbsp;e", "a<b>c & d e"},
      // A decoded "<" is text, never the start of a tag.
      {"&lt;b&gt;bold&lt;/b&gt;", "<b>bold</b>"},
      {"&#65;&#x42;&#X43;", "ABC"},
      {"&foo; & &", "&foo; & &"},
      {"&#0;|&#1114112;|&#abc;|&#;", "X|X|X|X"},
      {"cut &#65", "cut A"},
  };
  for (const Case& c : cases) EXPECT_EQ(HtmlToPlainText(QString::fromLatin1(c.html)), c.text) << c.html;
  // References beyond the 16-bit range give their character.
  EXPECT_EQ(HtmlToPlainText(QStringLiteral("smile &#128512; &#x1F600;")), QString::fromUtf8("smile 😀 😀"));
  // 128512 is 0x1F600, which takes two UTF-16 units, so the result is a string of size 2 and not a
  // single QChar.
  EXPECT_EQ(HtmlEntityToChar(QStringLiteral("#128512")), QString::fromUtf8("😀"));
  // 55296 is 0xD800. It lies inside 1..0x10FFFF, so it is not answered with "X", but half a
  // surrogate pair would make the string invalid and the replacement character stands in.
  EXPECT_EQ(HtmlEntityToChar(QStringLiteral("#55296")), QString(QChar(0xFFFD)));  // a lone surrogate
  EXPECT_EQ(HtmlEntityToChar(QStringLiteral("amp")), "&");
  // An empty reference does not start with "#" and so takes the same way out as "amp".
  EXPECT_EQ(HtmlEntityToChar(QString()), "&");
  // StripHtmlTags alone keeps the named entities.
  EXPECT_EQ(StripHtmlTags(QStringLiteral("<i>a &amp; b</i>&#33;")), "a &amp; b!");
}

TEST(HtmlToText, TagsBlanksAndScripts) {
  EXPECT_EQ(HtmlToPlainText(QStringLiteral("  <p>Hello <b>World</b></p>\r\n")), "Hello World");
  // CR and LF become one blank each, so a Windows line end leaves two.
  EXPECT_EQ(StripHtmlTags(QStringLiteral("a\tb\r\nc")), "a b  c");
  // A tag that is never closed swallows the rest of the text; the blank before it then falls to
  // the trimming.
  EXPECT_EQ(HtmlToPlainText(QStringLiteral("before <a href=\"x\" unclosed")), "before");
  // The script holds "<", ">" and a quoted tag, none of which may be taken for markup. "<scripts>"
  // only begins like a script element, so its text stays, and "</script >" closes one in spite of
  // the blank.
  const QString page = QStringLiteral(
      "<html><head><title>T</title>\n"
      "<style type=\"text/css\">p > a { color: red }</style>\n"
      "<SCRIPT language=\"javascript\">if (a < b && c > d) { document.write('<b>x</b>'); }</SCRIPT>\n"
      "</head><body><p>Visible</p><scripts>kept</scripts><script>x</script ></body></html>");
  // The three blanks are the line ends after the title, style and script elements; removed tags
  // leave nothing behind, so "Visible" and "kept" touch.
  EXPECT_EQ(HtmlToPlainText(page), "T   Visiblekept");
  EXPECT_EQ(HtmlToPlainText(QStringLiteral("a<script>never closed")), "a");
}

TEST(HtmlToText, NestedListsKeepTheirLines) {
  // The indentation matters here: a line end followed by two spaces makes three blanks, which
  // become one line break and one blank left over. Single blanks inside an item stay blanks.
  const QString html = QStringLiteral(
      "<ul>\n"
      "  <li>One</li>\n"
      "  <li>Two\n"
      "    <ol>\n"
      "      <li>Two &amp; a half</li>\n"
      "    </ol>\n"
      "  </li>\n"
      "</ul>\n"
      "<p>After</p>");
  EXPECT_EQ(HtmlToPlainText(html).simplified(), "One Two Two & a half After");
  const QString lines = HtmlToPlainTextLines(html);
  QStringList words;
  // Deeper indentation gives several breaks in a row and odd leftover blanks, so empty lines are
  // skipped and the others trimmed before comparing.
  for (const QString& line : lines.split(QStringLiteral("\r\n"))) {
    if (!line.trimmed().isEmpty()) words.append(line.trimmed());
  }
  EXPECT_EQ(words, QStringList({"One", "Two", "Two & a half", "After"}));
  // The blanks after "<ul>" become a break as well; it must go in the final trimming, which
  // therefore has to come after the pairs are replaced.
  EXPECT_FALSE(lines.startsWith(u'\r'));
}

TEST(HtmlFileDescription, MetaTagForms) {
  TestTempDir dir;
  // Content is written to disk as raw bytes. An unquoted value ends at the first blank, and a
  // value whose closing quote is missing counts as no description.
  struct Case {
    const char* content;
    const char* description;
  } cases[] = {
      {"<html><head><meta name=\"description\" content=\"A site about things\"></head>", "A site about things"},
      {"<meta http-equiv=\"description\" CONTENT = 'single quoted'>", "single quoted"},
      {"<meta name=description content=plain-value_1.2/x:y rest>", "plain-value_1.2/x:y"},
      {"<meta name=\"description\"\r\n content=\" spans\r\nlines \">", "spans  lines"},
      // The tag is found whatever its case, and a quoted value ends at its own quote.
      {"<META NAME=\"description\" content=\"upper case tag\">", "upper case tag"},
      {"<Meta Name=\"Description\" content=\"it's here\">", "it's here"},
      {"<meta name=\"description\" content='say \"hi\" twice'>", "say \"hi\" twice"},
      {"<meta name=\"keywords\" content=\"k\">", ""},
      {"<meta name=\"description\" content=\"no end", ""},
      {"<meta name=\"description\" content=\"caf\xE9 in Windows-1252\">", "caf\xC3\xA9 in Windows-1252"},
  };
  int index = 0;
  for (const Case& c : cases) {
    const std::string path = dir.path() + "/page" + std::to_string(index++) + ".html";
    // Binary mode keeps the CR LF of the "spans" row unchanged on every platform. The stream is a
    // temporary, so the file is flushed and closed at the end of this statement, before it is read
    // back.
    std::ofstream(path, std::ios::binary) << c.content;
    EXPECT_EQ(GetHtmlFileDescription(QString::fromStdString(path)), QString::fromUtf8(c.description)) << c.content;
  }
  EXPECT_EQ(GetHtmlFileDescription(QString::fromStdString(dir.path() + "/missing.html")), "");
}

TEST(HtmlToText, RandomMarkupIsHandledWithinBounds) {
  // The characters are chosen so that tags, numeric references and pieces of script and style come
  // up often; evenly spread text would seldom reach those branches.
  const QString alphabet = QStringLiteral("<>&#;x0123456789abscriptSTYLE/ \n\"'");
  // The generator's sequence is fixed by the C++ standard, so a failing round comes up again on
  // the next run.
  std::mt19937 random(4242);
  for (int round = 0; round < 5000; ++round) {
    QString html;
    for (int i = static_cast<int>(random() % 40); i > 0; --i) html += alphabet[random() % alphabet.size()];
    const QString text = HtmlToPlainText(html);
    ASSERT_LE(text.size(), html.size() * 2) << html.toStdString();
    // A random decimal reference can name a surrogate, such as 55296; it must not leave half a
    // pair in the text.
    ASSERT_TRUE(text.isValidUtf16()) << html.toStdString();
    // The result is not looked at: the call only has to return for input that is no URL at all.
    ParseUrl(html);
  }
}

TEST(LinkScanner, AddressPrefixesAndMailAddresses) {
  struct Case {
    const char* text;
    bool url;
    bool mail;
  } cases[] = {
      {"www.example.org", true, false},
      {"WWW.Example.org", true, false},
      {"www.", false, false},  // nothing after the prefix
      {"ftp.example.org", true, false},
      {"HTTPS://example.org/a", true, false},
      {"mailto:a@b.example", true, true},
      {"news:comp.lang", true, false},
      {"plennick://id.12", true, false},
      {"plennick://go.x", false, false},
      {"note://5", true, false},
      {"javascript:alert(1)", false, false},
      {"/home/user/file.txt", false, false},
      {"user@example.org", false, true},
      {"first.last@example", false, false},  // the last "." lies before the at sign
      {"@example.org", false, false},        // at sign first
      {"a@b.", false, true},
      {"dir\\a@b.org", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(IsURL(QString::fromUtf8(c.text)), c.url) << c.text;
    EXPECT_EQ(IsEmailAddress(QString::fromUtf8(c.text)), c.mail) << c.text;
  }
  // The prefix comes back in lower case, so it need not match the text it was found in letter for
  // letter.
  EXPECT_EQ(URLPrefix("WWW.example.org"), "www.");
  EXPECT_EQ(URLPrefix("text"), "");
}
