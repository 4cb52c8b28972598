// The Tools menu's "Edit Mailer White List" and "Edit Black List": each
// opens the spam checks' sender list file ("whitelist.txt", "blacklist.txt"
// of the data files folder, one address a line) in the desktop's text
// editor, as the other lists of that menu are edited. A list that has no
// file yet is written first from what the mail slice holds; an empty list
// is then one blank line, which the desktop takes for text. While the
// program runs, a list file that changes on disk is read again, so the
// user's edits count at once and the mail window's next change of the list
// writes them back instead of the old entries.
#pragma once

class Tdm;

// Registers the two commands ("actEditWhiteList", "actEditBlackList") with
// Module, which puts them in place of the Tools menu's stand-ins. Once per
// module; calling it again does nothing more.
void InstallSenderListEditing(Tdm& Module);
