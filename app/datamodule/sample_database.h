// The sample database the home page opens ("Open Sample Database"). The
// build writes it into the program folder's System folder, which may be
// read-only once installed; each user opens a copy of their own in their
// data folder, made from the shipped file the first time and kept from then
// on, so their changes survive and the shipped file is never written.
#pragma once

#include "base/datetime/datetime.h"

#include <QString>

// "Zentavo Sample Database.zt3", the name of the shipped file and the copy.
QString SampleDatabaseFileName();

// Makes Target (a database file) a copy of Shipped, with the full-text index
// the program keeps beside it, readable and writable by the owner only, and
// answers True. When Target exists already nothing is touched: it is the
// user's own copy. On False, Error holds the message for the user and no
// Target is left behind (a half-written copy is never taken for the user's).
// The report settings file beside the database file Database (its name with
// ".ztr"): the sample ships one with a report of each kind.
QString SampleReportsFileName(const QString& Database);

// The copy takes the shipped report settings beside it too, when there are
// some. Copied, when given, says whether this call made the copy.
bool CopySampleDatabase(const QString& Shipped, const QString& Target, QString& Error, bool* Copied = nullptr);

// The shipped sample is dated from the day it was made, 4 January 2027 (the
// clock of its script). Its first opening moves every date it holds by the
// days from then to Today, so the day it was made becomes today:
// appointments (a weekly series keeps its place among the other dates, its
// weekdays moving with it), tasks, journal pages, planner events (a
// planner's year follows its first event), transactions, messages and the
// items' creation dates. Reminders already past at the opening are dismissed.
int SampleDateShift(TDateTime Today);
// Moves the dates of the database File (a fresh copy, not open elsewhere) by
// SampleDateShift(Today) days, Today being the time of the opening; False
// with Error on a failure of the engine.
bool MoveSampleDates(const QString& File, TDateTime Today, QString& Error);
