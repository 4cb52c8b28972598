// Test helpers of this folder: the shared temporary folder and Python
// reference, and readable QString values in failure messages.
#pragma once

#include <QString>

#include <ostream>

#include "testing/support/python_reference.h"

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }
