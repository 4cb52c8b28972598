// The bookmark tests' web server (testdata/bookmark_test_server.py) on
// 127.0.0.1 and a free port, plain or TLS: the browser tests' server
// runner with this script. Tests define ZT_BOOKMARK_TEST_DATA as that
// folder.
#pragma once

#include "sections/vault/browser/browser_engine_test_support.h"

class TBookmarkTestServer : public TTestWebServer {
public:
    TBookmarkTestServer() : TTestWebServer(QStringLiteral(ZT_BOOKMARK_TEST_DATA "/bookmark_test_server.py")) {}
};
