// Web research: the list of search services a selected text can be looked up
// with, and the encoding of that text into a search address. The list is the
// user's "WebResearch.txt" in the data files folder, one service a line (a
// name, a space, an address holding "{TEXT}"; the last space divides them),
// or the four built-in services when the file does not exist. The editor
// window's context menu and the data module's rich-text menu both build
// their "Research" submenus from it; opening the address is Tdm::OpenLink.
#pragma once

#include <QByteArray>
#include <QString>
#include <vector>

struct TWebResearchEntry {
    QString Name;
    QString Address;  // holds "{TEXT}" where the encoded text goes
};

// The text as a query value: encoded as UTF-8, a blank becomes "+", the
// characters * - . 0-9 = @ A-Z _ a-z stay, every other byte becomes "%" and
// two upper-case hexadecimal digits.
QString URLEncodeText(const QString& Text);

// The entries of a list file's bytes: UTF-8 (with or without its BOM),
// UTF-16 with its BOM, else Windows-1252; a line without a space is an
// address with an empty name; empty lines are left out. Sorted by name
// without regard to case.
std::vector<TWebResearchEntry> ParseWebResearchList(const QByteArray& Bytes);
// The four built-in services, sorted.
std::vector<TWebResearchEntry> DefaultWebResearchList();
// The list of FileName, or the built-in one when the file does not exist.
std::vector<TWebResearchEntry> ReadWebResearchList(const QString& FileName);
// "WebResearch.txt" in the data files folder.
QString WebResearchFileName();

// Address with its first "{TEXT}" replaced by URLEncodeText(Text).
QString WebResearchAddress(const TWebResearchEntry& Entry, const QString& Text);
// The research entry's caption for a selected text (trimmed): "Research
// \"TEXT\" on the Web", the text cut to its first 40 characters and "..."
// when longer.
QString WebResearchCaption(const QString& Text);
