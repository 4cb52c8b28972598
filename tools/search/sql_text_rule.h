// What the SQL tab may run for a user without the administration right: one
// statement, a query (SELECT, a parenthesised SELECT, SELECTs joined by
// UNION, INTERSECT or EXCEPT) that writes nothing (no INTO, no row locks).
// The text is read by a real tokenizer of its dialect, never by its first
// word: a local file's text by the engine's own lexer (so ";" splits
// commands exactly where the engine splits them), a MariaDB text by the
// server's rules (quotes with and without backslash escapes, backticks,
// "#", "-- " and "/* */" comments; "/*! */" code comments are refused).
// search_runs.cpp applies the verdict; the window and search_probe call it.
#pragma once

#include <QString>
#include <QStringList>

enum class TSqlDialect { LocalEngine, MariaDB };

enum class TSqlTextKind {
    ReadOnlyQuery,  // exactly one statement, a query without INTO
    Other,          // more statements, or one that is no such query
    Unreadable      // the tokenizer refuses the text (Error holds its message)
};

struct TSqlTextVerdict {
    TSqlTextKind Kind = TSqlTextKind::Other;
    // The statements as the tokenizer splits them, each without its ";".
    QStringList Commands;
    // Whether the last statement leaves rows for the grid (a query without INTO).
    bool LastIsQuery = false;
    QString Error;
};

// Reads Sql as the dialect's tokenizer reads it. Never throws.
TSqlTextVerdict CheckSqlText(const QString& Sql, TSqlDialect Dialect);
