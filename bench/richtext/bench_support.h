// Shared by the rich-text benchmarks: the offscreen application and the
// sample documents, each made once per program.
#pragma once

#include "platform/richtext/probe/samples.h"

#include <QGuiApplication>

// The program's application object, made on first use on the offscreen
// platform; App is QGuiApplication, or QApplication for widget benchmarks.
template <class App = QGuiApplication>
App& application()
{
    static int argc = 1;
    static char name[] = "richtext_bench";
    static char* argv[] = {name, nullptr};
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static App app(argc, argv);
    return app;
}

// The "big" sample (about 1 MB of text) and the "pages" sample.
inline const RichDocument& bigDocument()
{
    static const RichDocument document = *makeSample(QStringLiteral("big"));
    return document;
}

inline const RichDocument& pagesDocument()
{
    static const RichDocument document = *makeSample(QStringLiteral("pages"));
    return document;
}
