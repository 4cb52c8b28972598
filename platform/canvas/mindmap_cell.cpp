// Mind-map cells and connectors.
#include "platform/canvas/mindmap_cell.h"

#include "platform/canvas/mindscape_model.h"
#include "foundation/utils/text_utils.h"
#include "platform/richtext/embeddednote/embedded_note.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cstdint>
#include <random>

// The last number given out. The constructor raises it before use, so the first cell after a reset
// gets 1, not 0.
int InternalIdCounter = 0;

void RaiseInternalIdCounter(int Id) { InternalIdCounter = std::max(InternalIdCounter, Id); }

namespace {
int idCounterResets = 0;
}  // namespace

// The next cell gets 1 again, a number a living cell may still hold; the count lets others notice
// that.
void ResetInternalIdCounter()
{
    InternalIdCounter = 0;
    ++idCounterResets;
}

int InternalIdCounterResets() { return idCounterResets; }

QString NewCellID()
{
    // A random (version 4) UUID in upper case. A cell's id only has to
    // differ from every other's, so the bits come from a generator seeded
    // once from the system's source instead of asking that source for each
    // cell: a large overview makes thousands of cells at a time.
    thread_local std::mt19937_64 bits = [] {
        std::seed_seq seed{QRandomGenerator::system()->generate(), QRandomGenerator::system()->generate(),
                           QRandomGenerator::system()->generate(), QRandomGenerator::system()->generate()};
        return std::mt19937_64(seed);
    }();
    uint64_t high = bits();
    uint64_t low = bits();
    high = (high & ~uint64_t(0xF000)) | 0x4000;                     // version 4
    // The top two bits become 10, so the fourth group starts with 8, 9, A or B.
    low = (low & ~(uint64_t(0xC) << 60)) | (uint64_t(0x8) << 60);  // RFC 4122 variant
    static constexpr char kHex[] = "0123456789ABCDEF";
    char text[36];
    int at = 0;
    // Writes the lowest Digits hex digits of Value, highest first. The mask drops what lies above,
    // so high can be passed whole for its last four.
    const auto put = [&](uint64_t Value, int Digits) {
        for (int shift = (Digits - 1) * 4; shift >= 0; shift -= 4)
            text[at++] = kHex[(Value >> shift) & 0xF];
    };
    put(high >> 32, 8);
    text[at++] = '-';
    put(high >> 16, 4);
    text[at++] = '-';
    put(high, 4);
    text[at++] = '-';
    put(low >> 48, 4);
    text[at++] = '-';
    put(low, 12);
    // The 32 digits and 4 hyphens fill text exactly and leave no terminator, hence the explicit
    // length.
    return QString::fromLatin1(text, 36);
}

TmmFont DefaultCellFont()
{
    TmmFont f;
    f.Name = QStringLiteral("MS Shell Dlg 2");
    return f;
}

TmmObjectBase::TmmObjectBase()
    : InternalId(++InternalIdCounter), CellID(NewCellID()), TitleFont(DefaultCellFont()),
      DescriptionFont(DefaultCellFont())
{
}

TmmObjectBase::~TmmObjectBase()
{
    // The editor is also a child widget of the canvas window, and deleting it here takes it out of
    // that parent. The cell must therefore go before the window does.
    delete FEditor;
}

namespace {

// What every cell's editor is set to, but for the canvas's colour and menu.
void setUpEditor(TVelmRVE& Editor)
{
    Editor.hide();
    Editor.SetScrollBars(true, true);
    Editor.SetBorderStyle(bsNone);
    Editor.setMargins(2, 2, 2, 2);
}

// The document of a new cell editor, taken once from one made for it.
const RichDocument& newEditorDocument()
{
    // One throwaway editor serves as the pattern, which saves making a widget just to get a cell's
    // document. The copy is not freed, so the reference holds until the program ends.
    static const RichDocument* document = [] {
        TVelmRVE editor;
        setUpEditor(editor);
        return new RichDocument(editor.document());
    }();
    return *document;
}

}  // namespace

void TmmObjectBase::CreateEditor()
{
    if (!EditorOwner || !Zurezuvid || HasEditor())
        return;
    if (!Zurezuvid->EditorParent())
        return;
    FEditorWanted = true;
    FEditorColor = PlainColor(Zurezuvid->DefaultCell_BodyBackground);
}

TVelmRVE* TmmObjectBase::Editor()
{
    if (FEditor || !FEditorWanted)
        return FEditor;
    QWidget* canvas = Zurezuvid ? Zurezuvid->EditorParent() : nullptr;
    if (!canvas)
        return nullptr;
    // Must come before FEditorWanted is cleared: with neither an editor nor that flag,
    // Description() returns nullptr and the waiting text would have no document to go into.
    if (FPending)
        Description();
    FEditorWanted = false;
    FEditor = new TVelmRVE(canvas);
    setUpEditor(*FEditor);
    FEditor->SetColor(PlainColor(Zurezuvid->DefaultCell_BodyBackground));
    FEditor->SetPopupMenu(Zurezuvid->EditorPopupMenu());
    // The kept document replaces the editor's own as a whole; from here on Description() hands out
    // the editor's.
    if (FDescription) {
        FEditor->setColor(FEditorColor);
        FEditor->document() = std::move(*FDescription);
        FDescription.reset();
        FEditor->documentLoaded();
    }
    if (Zurezuvid->OnEditorMade)
        Zurezuvid->OnEditorMade(*this);
    return FEditor;
}

// The pointer is good only until Editor() moves the kept document away or SetStoredDescription
// drops it.
RichDocument* TmmObjectBase::Description()
{
    if (FEditor)
        return &FEditor->document();
    if (!FEditorWanted)
        return nullptr;
    if (!FDescription) {
        FDescription = std::make_unique<RichDocument>(newEditorDocument());
        FDescription->fields.backColor = FEditorColor;
    }
    if (FPending) {
        // Cleared first: the reader asks for this document itself.
        FPending = false;
        if (Zurezuvid && Zurezuvid->OnReadDescription)
            Zurezuvid->OnReadDescription(*this, FStored);
    }
    return FDescription.get();
}

void TmmObjectBase::SetStoredDescription(const QString& Text)
{
    // CreateEditor must have run first, or the text is ignored.
    if (!HasEditor())
        return;
    FStored = Text;
    FHasStored = true;
    FPending = !FEditor;
    if (FEditor) {
        // An editor that is there already reads the text at once.
        if (Zurezuvid && Zurezuvid->OnReadDescription)
            Zurezuvid->OnReadDescription(*this, FStored);
        return;
    }
    // A document made before is what a new editor holds again until read.
    FDescription.reset();
}

void TmmObjectBase::KeepStoredDescription(const QString* Text)
{
    if (Text) {
        // A text still waiting is the one a save kept.
        if (!FPending)
            FStored = *Text;
        FHasStored = true;
        return;
    }
    // Clearing FStored would lose a text not yet read, so it goes into the document first.
    if (FPending)
        Description();
    FHasStored = false;
    FStored.clear();
}

std::uint32_t TmmObjectBase::EditorColor() const { return FEditor ? FEditor->color() : FEditorColor; }

void TmmObjectBase::SetEditorColor(std::uint32_t Color)
{
    if (FEditor) {
        FEditor->SetColor(Color);
        return;
    }
    FEditorColor = Color;
    // Description() reads a waiting text first, so the colour is set after the reader has run. The
    // document then no longer matches the stored text, which is forgotten.
    if (RichDocument* document = Description()) {
        document->fields.backColor = Color;
        KeepStoredDescription(nullptr);
    }
}

TmmConnector* TmmObjectBase::AddConnector(int TargetId)
{
    if (HasConnectorTo(TargetId)) return nullptr;
    auto c = std::make_unique<TmmConnector>();
    c->LinkToId = TargetId;
    if (Zurezuvid) Zurezuvid->CopyDefConnectorStyle(*c);
    Connectors.push_back(std::move(c));
    // The list holds pointers, so this address stays good while the list grows, until the
    // connector is deleted.
    return Connectors.back().get();
}

void TmmObjectBase::DeleteConnector(const TmmConnector* Connector)
{
    for (auto i = Connectors.size(); i-- > 0;)
        if (Connectors[i].get() == Connector) {
            Connectors.erase(Connectors.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
}

bool TmmObjectBase::HasConnectorTo(int TargetId) const
{
    return std::any_of(Connectors.begin(), Connectors.end(),
                       [&](const auto& c) { return c->LinkToId == TargetId; });
}

namespace {
// Right and bottom are exclusive: a cell at 0 with width 100 covers 0 to 99.
bool InRect(int x, int y, int l, int t, int r, int b) { return l <= x && x < r && t <= y && y < b; }
}  // namespace

int TmmObjectBase::HitTest(int X, int Y) const
{
    const TMindscapeModel* m = Zurezuvid;
    if (!m) return hrOutside;
    const int L = Left, T = Top, R = Left + Width, B = Top + Height;
    // With the title hidden, this takes the whole cell and 10 pixels above it, ahead of handle,
    // footer and sizing edges.
    if (!TitleVisible && InRect(X, Y, L, T - 10, R, B)) return hrBody;
    if (!m->Connecting && InRect(X, Y, R - 16, T, R, T + 20)) return hrConnectHandle;
    if (InRect(X, Y, L, T, R, B))
        return FooterVisible && InRect(X, Y, L, B - 20, R, B) ? hrFooter : hrBody;
    // Points inside the cell are already answered, so only the outer half of each strip is left:
    // with the bottom at 60, rows 60 to 64 size the cell and 55 to 59 do not.
    if (m->CanSizeBottom && InRect(X, Y, L, B - 5, R, B + 5)) return hrSizeBottom;
    if (m->CanSizeTop && InRect(X, Y, L, T - 5, R, T + 5)) return hrSizeTop;
    if (m->CanSizeLeft && InRect(X, Y, L - 5, T, L + 5, B)) return hrSizeLeft;
    if (m->CanSizeRight && InRect(X, Y, R - 5, T, R + 5, B)) return hrSizeRight;
    if (ShadowVisible) {
        // With the default blur and offsets the shadow is shifted by 10 + 15 = 25, so a 100 by 60
        // cell at (0, 0) has (110, 70) in its shadow.
        const int dx = ShadowBlur + ShadowOffsetX, dy = ShadowBlur + ShadowOffsetY;
        if (InRect(X, Y, L + dx, T + dy, R + dx, B + dy)) return hrShadow;
    }
    return hrOutside;
}
