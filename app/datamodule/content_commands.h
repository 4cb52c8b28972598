// The rules of the data module's general content commands that need no
// screen: the subject of a reply made from selected content, the column
// chooser's menu layout, and which focused widgets the general clipboard
// commands serve. The commands themselves are dm_content_commands.cpp.
#pragma once

#include <QString>

#include <functional>
#include <vector>

class QMenu;
class QWidget;
class RichEdit;
class RichView;

// The subject "Compose Reply from Content..." gives a message's subject:
// kept when it holds "Re:" anywhere (any case), else "Re: " before it.
QString ReplySubjectFromContent(const QString& Subject);

// One column of a list header as the column chooser shows it.
struct TListHeaderColumn {
    QString Caption;
    QString Hint;
    bool Visible = true;
};

// How many check items a level of the column chooser takes before its
// separator and "More..." submenu: 19 on the menu itself, 20 below.
inline constexpr int kHeaderMenuTopItems = 19;
inline constexpr int kHeaderMenuMoreItems = 20;

// Fills Menu (emptied first) with a check item per column in column order,
// its data the column index; after the top level's 19 items a separator and
// "More..." take the next 20, and so on; the top level ends with a separator
// and "Cancel". OnClick gets the column of a clicked item.
void FillListHeaderMenu(QMenu& Menu, const std::vector<TListHeaderColumn>& Columns,
                        const std::function<void(int Column)>& OnClick);

// The rich-text view (or editor) that has the focus itself or through its
// viewport; null for any other widget.
RichView* FocusedRichView(const QWidget* Focus);
RichEdit* FocusedRichEdit(const QWidget* Focus);

// The general clipboard commands' rules for the focused widget (null: no
// window of the program has the focus). Copy and cut go to any focused
// widget; paste to an edit box while the clipboard holds text, to a
// rich-text editor, or to a widget inside the web browser window.
bool GenCopyAllowed(const QWidget* Focus);
bool GenPasteAllowed(const QWidget* Focus, bool ClipboardHasText);
