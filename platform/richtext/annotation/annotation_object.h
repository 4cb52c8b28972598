// The annotation marker's stored object ("TVelmRVAnnotate"): what a document
// keeps of a marker, read and written by the notes editor and the reader.
//
// "VelmRVAnnotate" holds a 32-bit little-endian length n, then n bytes of the
// note in the native form; "TitleCaption" is the note's title, "ImageIndexOpen"
// the picture shown (+ 10 while the note is open), "LastWidth" and
// "LastHeight" the note's size (200 by 200 when not stored). Numbers are read
// as 4 bytes little-endian or as text and written as 4 bytes; texts are UTF-8.
// Main thread only.
#pragma once

#include <QByteArray>
#include <QString>

#include "platform/richtext/document/controls.h"
#include "platform/richtext/document/rich_document.h"

inline constexpr const char* kAnnotationClass = "TVelmRVAnnotate";
inline constexpr const char* kAnnotationProperty = "VelmRVAnnotate";

class AnnotationObject : public RichControl {
public:
    void readProperties(const ControlProperties& properties) override;
    // The properties as read while nothing changed; after MarkChanged the
    // values below, every other stored property kept in its place.
    ControlProperties writeProperties() const override;

    // Something below was changed and is to be stored.
    void MarkChanged() { changed_ = true; }
    bool Changed() const { return changed_; }
    // A new note (typed in the marker's editor): stored from now on in place
    // of whatever was read.
    void SetNote(RichDocument note);

    QString TitleCaption;
    int ImageIndexOpen = -1;
    int LastWidth = 200, LastHeight = 200;
    RichDocument Note;
    bool NoteRead = false;     // "VelmRVAnnotate" held a readable note
    bool NoteDamaged = false;  // "VelmRVAnnotate" was there but did not read

private:
    ControlProperties properties_;
    bool changed_ = false;
};

// The stored "VelmRVAnnotate" value of a note: length, then the native form.
QByteArray AnnotationNoteValue(const RichDocument& note);

// Registers the class with the control registry (idempotent).
void RegisterAnnotationClass();

// The hint of a marker: the first 250 characters of the note's plain text,
// trimmed, wrapped at 50 columns (breaking after a tab, blank, "-" or "."),
// followed by "...".
QString AnnotationHintText(const QString& plain);
