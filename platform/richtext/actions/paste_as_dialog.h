// The "Paste As" dialog: the kinds the clipboard's content can be pasted as
// (rich_clipboard.h, in their order, with their titles), a preview of the
// chosen kind, and for the JPEG kind the quality and progressive options.
// Its place, the preview switch, the JPEG options and the kind chosen last
// (preselected next time when offered again) live in section "PasteAsForm"
// of the settings file: read at creation, written when the dialog goes.
#pragma once

#include "platform/richtext/clipboard/rich_clipboard.h"

#include <QDialog>

#include <optional>

class QCheckBox;
class QLabel;
class QMimeData;
class QSpinBox;
class QTreeWidget;
class RichView;
class TFastIniFile;

inline constexpr char kPasteAsSection[] = "PasteAsForm";

class PasteAsDialog : public QDialog {
public:
    // data: what is offered (the clipboard's content; it must outlive the
    // dialog); settings may be null (nothing read or written).
    PasteAsDialog(const QMimeData* data, const ClipboardHooks& hooks, TFastIniFile* settings, QWidget* parent = nullptr);
    ~PasteAsDialog() override;

    // The focused row's kind; nothing when no row is focused.
    std::optional<PasteKind> chosenKind() const;
    int jpegQuality() const;
    bool jpegProgressive() const;
    // The encoded size a row shows (0 until its preview measured it).
    qint64 rowSize(PasteKind kind) const;

private:
    void updatePreview();
    void readSettings();
    void writeSettings();

    const QMimeData* data_;
    ClipboardHooks hooks_;
    TFastIniFile* settings_;
    QTreeWidget* list_;
    QCheckBox *showPreview_, *progressive_;
    QSpinBox* quality_;
    RichView* preview_;
    QLabel* picture_;
};
