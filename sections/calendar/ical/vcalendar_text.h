// vCalendar 1.0 text made safe for libical's older vCalendar parser. That
// parser decodes quoted-printable and base64 values itself, and some
// malformed values cost it memory and time out of all proportion to their
// size (a run of "=" signs) or crash it (a base64 value of padding alone).
// So the reader hands it only normalised text: folded lines and soft line
// breaks joined, every value decoded here by the linear decoders of the
// mail layer and its character set honoured, then written back in one
// canonical form (plain ASCII, or quoted-printable "=XX" escapes of UTF-8
// on one line), and only the components and properties the calendar reads.
// The output is never longer than nine times the input (a Windows-1252
// byte escaped as three bytes of UTF-8) plus a line end per line.
//
// Plain Qt Core; ical_event_reader.cpp is the one caller.
#pragma once

#include <QByteArray>

// The largest calendar file read at all: room for well over 100,000 events.
inline constexpr qsizetype kMaxCalendarFileBytes = 256 * 1024 * 1024;

// The property that carries the run time of a vCalendar AALARM or DALARM
// (a date-time as the file wrote it) into the converted event.
inline constexpr char kVCalendarAlarmProperty[] = "X-ZENTAVO-VCAL-ALARM";

// The normalised form of vCalendar 1.0 Text (any line ends, CRLF out).
QByteArray NormaliseVCalendar(const QByteArray& Text);
