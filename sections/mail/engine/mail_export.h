// The selected messages written to files, as "Export > Mail Messages..."
// and the mail tool write them: one text file of the stored raw texts one
// after the other, or one ".eml" file per message holding exactly its stored
// bytes. An ".eml" export never replaces a file: a name that exists is
// passed over for the next numbered one.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

class Tdm;

namespace mail {

// FileName for N = 1, else FileName with " (N)" before its extension
// ("Mail.eml", "Mail (2).eml"; without an extension at the end).
QString NumberedFileName(const QString& FileName, int N);

// Writes the stored raw text of each message of Ids that still exists, each
// followed by CR LF, into FileName, replacing it (atomically). Messages that
// are gone are passed over. The number of messages written; -1 with Error
// when the file cannot be written (nothing is then left half-written).
int ExportMessagesAsText(Tdm& Module, const std::vector<int>& Ids, const QString& FileName, QString& Error);

// Writes each message of Ids that still exists into a file of its own,
// byte for byte its stored text: the first at FileName, the next ones at
// NumberedFileName(FileName, 2), (3), ...; every name that exists already is
// passed over, so no file is replaced. Written receives the files made, in
// order. False with Error when a file cannot be written (the files written
// before stay).
bool ExportMessagesAsEml(Tdm& Module, const std::vector<int>& Ids, const QString& FileName, QStringList& Written,
                         QString& Error);

}  // namespace mail
