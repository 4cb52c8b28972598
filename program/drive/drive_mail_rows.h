// What the driver's mail commands share: selecting list rows by subject.
#pragma once

#include <QString>

class TMailsForm;

// Selects the rows of Subjects ("|" between them; the first becomes the
// focused row); False with the subject not listed in Missing.
bool SelectMailSubjects(TMailsForm& Window, const QString& Subjects, QString& Missing);
