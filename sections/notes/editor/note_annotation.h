// The annotation marker as the notes editor shows it ("TVelmRVAnnotate"): a
// small picture in the text that opens a floating note on a click (and on
// Alt+Enter at the caret) and previews the note's text in a hint while the
// pointer rests on it. The note's title and text are typed in the floating
// window and go straight back into the document's object, so saving the
// document stores them. Main thread only.
#pragma once

#include <QLineEdit>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

#include "platform/richtext/annotation/annotation_object.h"

class QMenu;
class TVelmPngImageList;
class TVelmRVE;
struct RichItem;

// The title of a new marker for the item at the caret (null: none).
QString NewAnnotationTitle(const RichItem* Item);

// The marker pictures: 16 pixels high for markers of that height, the small
// ones (10 pixels) for every other height; ten colours, each + 10 when open.
TVelmPngImageList* AnnotationImages16();
TVelmPngImageList* AnnotationImagesSmall();

class TVelmRVAnnotate : public QWidget {
public:
    TVelmRVAnnotate(std::shared_ptr<AnnotationObject> Object, QWidget* Parent = nullptr);
    ~TVelmRVAnnotate() override;

    TVelmPngImageList* Images16 = nullptr;
    TVelmPngImageList* ImagesSmall = nullptr;
    // Set by the window: a click on the marker (after it opened or closed),
    // an edit of the note, a link clicked in it, and the marker's menu.
    std::function<void()> OnClick;
    std::function<void()> OnChange;
    std::function<void(TVelmRVE* Editor)> OnEditorMade;
    QMenu* PopupMenu = nullptr;
    // The note cannot be changed (the document is read-only).
    bool ReadOnly = false;

    // Opens the note below the marker (without taking the focus) or closes
    // it, keeping its size.
    void Click();
    bool IsOpen() const { return open_; }
    bool IsHovered() const { return hovered_; }
    QString TitleCaption() const { return object_->TitleCaption; }
    void SetTitleCaption(const QString& Value);
    int ImageIndexOpen() const { return object_->ImageIndexOpen; }
    void SetImageIndexOpen(int Index);
    int ShownImageIndex() const { return object_->ImageIndexOpen + (open_ ? 10 : 0); }
    // The hint shown while the pointer rests on the marker (empty while open).
    QString HintText() const;
    AnnotationObject& Object() const { return *object_; }
    QWidget* Popup() const { return popup_; }
    QLineEdit* TitleEdit() const { return titleEdit_; }
    TVelmRVE* Editor() const { return editor_; }

protected:
    void paintEvent(QPaintEvent* Event) override;
    void mouseReleaseEvent(QMouseEvent* Event) override;
    void contextMenuEvent(QContextMenuEvent* Event) override;
    void enterEvent(QEnterEvent* Event) override;
    void leaveEvent(QEvent* Event) override;
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    void makePopup();
    void changed();

    std::shared_ptr<AnnotationObject> object_;
    bool open_ = false;
    bool hovered_ = false;
    QPointer<QWidget> popup_;
    QPointer<QLineEdit> titleEdit_;
    QPointer<TVelmRVE> editor_;
};
