// The in-place edit family: a plain edit (TMFEdit, with an input mask), an
// edit with a button at its right (TMFButtonEdit), a combo box (TMFComboEdit)
// and a date-time picker (TMFDateTimeEdit). They share a colour while
// focused, a "required" colour while empty, an underline-only look, focus
// movement on Enter and Esc and an optional capital first letter; the trees of
// the contact editor and the mail rules borrow them as cell editors.
//
// TMFEditExtras holds what the four share; each class calls it from its own
// focus, key, text and paint handling.
#pragma once

#include "foundation/controls/palette.h"
#include "foundation/controls/panel.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QLineEdit>

#include <functional>

class QToolButton;
class QKeyEvent;
class QPainter;

enum TEditStyle { esUnderline, esCtl2D, esCtl3D };
// Members of the Keys set; Keys is a bit set of them.
enum TKeySet : unsigned { ksReturn = 1, ksEscape = 2 };
enum TGlyphStyle {
    gsCustom, gsDefault, gsCheck, gsDate, gsDirectory, gsDropDown, gsEllipsis, gsFile, gsHelp, gsHome,
    gsMail, gsOpen, gsSave, gsSearch, gsTime
};

constexpr TColor clYellow = 0x00FFFF;

class TMFEditExtras {
public:
    virtual ~TMFEditExtras() = default;

    // The background. Setting it clears ParentColor.
    void SetColor(TColor Value);
    // The colour shown: the parent's background while ParentColor, else Color.
    TColor Color() const;
    void SetParentColor(bool Value);
    bool ParentColor() const { return FParentColor; }
    TColor SavedColor() const { return FSavedColor; }

    void SetAlignment(TAlignment Value);
    TAlignment Alignment() const { return FAlignment; }
    // Not offered by the date-time edit (its style stays esCtl3D).
    void SetEditStyle(TEditStyle Value);
    TEditStyle EditStyle() const { return FEditStyle; }
    void SetFocusedColor(TColor Value);
    TColor FocusedColor() const { return FFocusedColor; }
    // A set of ksReturn and ksEscape.
    void SetKeys(unsigned Value) { FKeys = Value; }
    unsigned Keys() const { return FKeys; }
    // Only in esUnderline style (the date-time edit only repaints).
    void SetLineStyle(TBevelStyle Value);
    TBevelStyle LineStyle() const { return FLineStyle; }
    void SetRequired(bool Value);
    bool Required() const { return FRequired; }
    void SetRequiredColor(TColor Value);
    TColor RequiredColor() const { return FRequiredColor; }
    void SetFirstCharUpperCase(bool Value) { FFirstCharUpperCase = Value; }
    bool FirstCharUpperCase() const { return FFirstCharUpperCase; }
    // Selects all text when the focus arrives other than by a mouse click.
    bool AutoSelect = true;

protected:
    explicit TMFEditExtras(QWidget& Control, bool HasEditStyle);

    // The control's current text.
    virtual QString ExtrasText() const = 0;
    virtual void ApplyAlignment(Qt::Alignment Value) = 0;
    // Qt's frame on (esCtl2D, esCtl3D) or off (esUnderline).
    virtual void ApplyFrame(bool Framed) { (void)Framed; }
    virtual void EditStyleChanged() {}
    // Moves the focus to the next (or previous) control of the window.
    virtual void MoveFocus(bool Next) = 0;
    virtual void SelectAllText() = 0;
    // True while a list of the control is dropped down.
    virtual bool ListDropped() const { return false; }

    void ExtrasFocusIn(Qt::FocusReason Reason);
    void ExtrasFocusOut();
    void ExtrasTextChanged();
    // The key rules. Returns true when the key is used up; otherwise a
    // non-empty Replacement is the text the key types instead (capital first
    // letter).
    bool ExtrasKeyPress(const QKeyEvent& Event, QString& Replacement);
    // The underline after the control painted itself.
    void PaintUnderline();
    void ParentChanged();

private:
    void applyColor();

    QWidget& FControl;
    bool FHasEditStyle;
    TColor FColor = clWindow;
    bool FParentColor = false;
    TColor FSavedColor = clWindow;
    TAlignment FAlignment = taLeftJustify;
    TEditStyle FEditStyle = esCtl3D;
    TColor FFocusedColor = clWindow;
    unsigned FKeys = 0;
    TBevelStyle FLineStyle = bsRaised;
    bool FRequired = false;
    TColor FRequiredColor = clYellow;
    bool FFirstCharUpperCase = false;
};

// The plain edit; EditMask takes Qt's input mask syntax.
class TMFCustomEdit : public QLineEdit, public TMFEditExtras {
public:
    explicit TMFCustomEdit(QWidget* parent = nullptr);
    void SetEditMask(const QString& Mask) { setInputMask(Mask); }
    QString EditMask() const { return inputMask(); }

protected:
    QString ExtrasText() const override { return text(); }
    void ApplyAlignment(Qt::Alignment Value) override { setAlignment(Value); }
    void ApplyFrame(bool Framed) override { setFrame(Framed); }
    void MoveFocus(bool Next) override { focusNextPrevChild(Next); }
    void SelectAllText() override { selectAll(); }

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

class TMFEdit : public TMFCustomEdit {
public:
    using TMFCustomEdit::TMFCustomEdit;
};

// An edit with a button at its right whose width follows its height.
class TMFCustomButtonEdit : public TMFCustomEdit {
public:
    explicit TMFCustomButtonEdit(QWidget* parent = nullptr);

    void SetGlyphStyle(TGlyphStyle Value);
    TGlyphStyle GlyphStyle() const { return FGlyphStyle; }
    // The button's picture; gsCustom leaves it as set here.
    void SetGlyph(const QIcon& Glyph);

    // Assigning connects the button's click, clearing disconnects it.
    void SetOnButtonClick(std::function<void(QObject* Sender)> Event);
    const std::function<void(QObject* Sender)>& OnButtonClick() const { return FOnButtonClick; }
    // True while OnButtonClick runs.
    bool InButtonClick() const { return FInButtonClick; }
    QToolButton* Button() const { return FButton; }

    // The picture of a glyph style: none for gsDefault and gsCustom, a drawn
    // arrow for gsDropDown, the program's "<NAME>GLYPH" bitmap for the others.
    static QIcon StyleGlyph(TGlyphStyle Style);

protected:
    void EditStyleChanged() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buttonClicked();

    QToolButton* FButton;
    TGlyphStyle FGlyphStyle = gsDefault;
    std::function<void(QObject* Sender)> FOnButtonClick;
    QMetaObject::Connection FClickConnection;
    bool FInButtonClick = false;
};

class TMFButtonEdit : public TMFCustomButtonEdit {
public:
    using TMFCustomButtonEdit::TMFCustomButtonEdit;
};

// The combo box; with an editable text the extras act on its line edit.
class TMFCustomComboEdit : public QComboBox, public TMFEditExtras {
public:
    explicit TMFCustomComboEdit(QWidget* parent = nullptr);

protected:
    QString ExtrasText() const override { return currentText(); }
    void ApplyAlignment(Qt::Alignment Value) override;
    void ApplyFrame(bool Framed) override { setFrame(Framed); }
    void MoveFocus(bool Next) override { focusNextPrevChild(Next); }
    void SelectAllText() override;
    bool ListDropped() const override;

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchLineEdit();
    QLineEdit* FWatched = nullptr;
};

class TMFComboEdit : public TMFCustomComboEdit {
public:
    using TMFCustomComboEdit::TMFCustomComboEdit;
};

class TMFCustomDateTimeEdit : public QDateTimeEdit, public TMFEditExtras {
public:
    explicit TMFCustomDateTimeEdit(QWidget* parent = nullptr);

protected:
    QString ExtrasText() const override { return text(); }
    void ApplyAlignment(Qt::Alignment Value) override { setAlignment(Value); }
    void MoveFocus(bool Next) override { focusNextPrevChild(Next); }
    void SelectAllText() override { selectAll(); }

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;
};

class TMFDateTimeEdit : public TMFCustomDateTimeEdit {
public:
    using TMFCustomDateTimeEdit::TMFCustomDateTimeEdit;
};
