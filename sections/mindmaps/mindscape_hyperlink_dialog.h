// The hyperlink dialog of the mind map blocks' editors (the rich-text
// "Hyperlink..." command, F12): the link's target, typed or chosen among the
// database's items ("Database Item...", the record chooser of the data
// module), and the link's four colours. "OK" takes the values; "&Go" first
// follows the link (Tdm::OpenLink, the visit counted) and then takes them;
// any other close takes nothing. A test answers the dialog through a
// presenter instead of showing it. Main thread only.
#pragma once

#include "platform/richtext/actions/rich_actions.h"

#include <QDialog>

#include <functional>
#include <optional>

class ColorButton;
class QLineEdit;
class QPushButton;

enum class TBlockHyperlinkClose { Cancel, Ok, Go };

class TBlockHyperlinkDialog : public QDialog {
public:
    TBlockHyperlinkDialog(const HyperlinkChoice& Current, QWidget* Parent = nullptr);
    // The target and colours the dialog shows now.
    HyperlinkChoice Choice() const;
    TBlockHyperlinkClose Closed() const { return FClosed; }

    QLineEdit* edTarget;
    ColorButton *cbText, *cbBack, *cbHoverText, *cbHoverBack;
    QPushButton *btnDatabaseItem, *btnGo, *btnOk, *btnCancel;

private:
    TBlockHyperlinkClose FClosed = TBlockHyperlinkClose::Cancel;
};

// Shows the dialog modally (or asks the presenter): the choice after "OK" or
// "&Go", nothing otherwise.
std::optional<HyperlinkChoice> AskBlockHyperlink(QWidget* Parent, const HyperlinkChoice& Current);

// A test's answer: it may change the dialog's controls and says how the
// dialog closed. An empty presenter shows the dialog again.
using TBlockHyperlinkPresenter = std::function<TBlockHyperlinkClose(TBlockHyperlinkDialog& Dialog)>;
TBlockHyperlinkPresenter SetBlockHyperlinkPresenter(TBlockHyperlinkPresenter Presenter);
