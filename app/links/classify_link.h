// ClassifyLinkText: the kind of link a text begins with, for the hyperlink
// hints of the rich-text editors and the mind-map window (kind 100 is a
// note link). Prefixes are compared ignoring case, in a fixed order.
#pragma once

#include <QString>

#include <cstdint>

// 1 http (and mms), 2 https, 3 ftp, 4 file (also a text holding ":\" or
// "|\"), 5 gopher, 8 mail (also a bare mail address), 9 news, 10 telnet,
// 11 wais, 12 "www.", 13 "ftp.", 20 dialer, 100 note, 101 contact,
// 102 calendar, 103 task, 104 notes folder, 105 mind map, 106 planner,
// 107 journal, 108 mail message, 109 bookmark; 0 anything else.
uint8_t ClassifyLinkText(const QString& Text);
