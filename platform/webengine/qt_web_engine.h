// The program's web engine: Qt WebEngine with one profile for every tab,
// kept in the data folder under "webengine". Pages never start anything:
// addresses of schemes the browser does not show go back to the view's owner
// (TWebViewEvents::ExternalLink), a certificate that does not verify refuses
// the page, and downloads are only saved where the chooser says, without an
// executable bit. Nothing outside this folder includes the engine's headers.
#pragma once

#include "platform/webengine/web_view.h"

// The one engine of the program, made on first use (a QApplication must
// exist). It lives until the application ends.
TWebEngine& ProgramWebEngine();

// The engine's start switches: without a sandbox when the program runs as
// root (the engine's sandbox refuses to start there otherwise) and without
// the graphics card on the offscreen platform. Call before the first view;
// switches already set in the environment are kept.
void PrepareWebEngineStart();

// The folder the profile keeps its storage in.
QString WebEngineStorageFolder();
