// The formatting steps of richdoc_probe edit scripts (one line each; colours
// are #RRGGBB or none; every step works on the editor's selection or caret):
//
//   caret PLACE                  the caret to PLACE (ITEM.ROW.COL/ per cell, then the position)
//   select-cells ITEM R1 C1 R2 C2  a selection from cell R1,C1 to R2,C2 of the top-level table ITEM
//   apply bold|italic|underline|strikeout|overline|allcaps on|off|toggle
//   apply font NAME              (the rest of the line), apply size N,
//   apply color C, apply back-color C,
//   apply grow|shrink|grow-point|shrink-point, apply case lower|upper|title|cycle
//   link TARGET [TEXT BACK HOVER HOVER-BACK], unlink
//   para align left|center|right|justify, para indent-inc, para indent-dec,
//   para indents LEFT RIGHT FIRST, para space BEFORE AFTER, para spacing PERCENT,
//   para color C, para nowrap on|off, para rtl on|off
//   list bullets|numbering|none|level-up|level-down
//   table insert-rows above|below N, table insert-cols left|right N,
//   table delete-rows|delete-cols|delete|merge, table split ROWS COLS,
//   table select table|rows|cols|cell, table valign top|middle|bottom|default,
//   table borders left|right|top|bottom|all|none [on|off],
//   table property NAME VALUE (width: N or N% or 0; color, border-color,
//     border-width, cell-border-width, padding, hspacing, vspacing,
//     border-hspacing, border-vspacing),
//   table cell-property NAME VALUE (color, border-color, width, height),
//   table back-image TAG [FILE]
//   item size W H, item valign baseline|middle|top|bottom, item line-color C,
//   item line-width N, item line-style plain|3d|rectangle
//   document margins L R T B, document color C, document picture FILE none|stretched|tiled|centered
//   symbol CODE [FONT]           a character by its number (decimal or 0x hex)
//   grid on|off                  dotted guides of borderless tables (the whole process)
#pragma once

#include <QString>
#include <QStringList>

class RichEdit;

// Runs a step when it is one of these: true when handled (error set when it
// failed), false for any other step.
bool runFormatStep(RichEdit& edit, const QString& command, const QStringList& words, QString* error, bool* failed);
