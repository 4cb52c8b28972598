// Help: topics and searches go to the help viewer, the e-book reader program
// "Help/zthelp" in the program folder. The request is written first as
// "LastParams" in the key store under "Software\Velm\vUdov Avavav\"; a
// running viewer holds the single-instance lock "zthelp" (foundation/instance)
// and is handed the arguments over its socket; otherwise the viewer is
// started with "-nosplash" and the request as separate arguments.
#pragma once

#include <QString>

// Shows Topic ("Welcome" when empty; ".html", ".htm" and double quotes
// removed). 1 when the viewer was started, 0 when a running viewer took the
// topic or there is no viewer (then nothing is shown or reported).
int ShowHelpTopic(const QString& Topic);

// Searches the help for Text (double quotes removed); results as ShowHelpTopic.
int ShowHelpSearch(const QString& Text);

// The topic as the viewer gets it (the cleaning of ShowHelpTopic).
QString CleanHelpTopic(const QString& Topic);

// The key of "LastParams" and the instance name of the viewer.
QString HelpRequestKey();
QString HelpViewerInstanceName();
