// Built-in sample documents for tests, benchmarks and richdoc_probe.
//
// "all" holds every item kind, style field and table feature of the model
// (text outside the Basic Multilingual Plane, a control of the registered test
// class and one of an unknown class, a checkpoint, a page break, a background
// picture); "big" about 1 MB of text in varied styles with links, a table every
// 100 paragraphs and a small picture every 200; "pages" about 100 A4 pages of
// text at 20 mm margins. Every sample is the same on every run.
#pragma once

#include "platform/richtext/document/rich_document.h"

#include <QImage>
#include <QStringList>

#include <optional>

// The class name of the control class registerSampleControls() registers, and
// of the one it never registers.
inline constexpr const char* kSampleControlClass = "SampleGauge";
inline constexpr const char* kUnknownControlClass = "ForeignWidget";

// Registers the sample control class (idempotent).
void registerSampleControls();

QStringList sampleNames();
// The sample of name, or nothing for an unknown name. Registers the sample
// control class first.
std::optional<RichDocument> makeSample(const QString& name);

// Small pictures the samples use, made the same way each time.
Picture samplePng(int width, int height);
Picture sampleJpeg();
Picture sampleGif();
// The image in a file format Qt writes ("PNG", "JPEG", "BMP", ...).
QByteArray encodeImage(const QImage& image, const char* format);
// Bytes in a format Qt has no reader for.
Picture samplePcx();
