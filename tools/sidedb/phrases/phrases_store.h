// The rows the Quotes and Phrases window works on, read and written through
// the data module's quotes-and-phrases database (Tdm::OpenPhrasesDatabase):
// phrase folders below a parent, the phrases of a folder, their edits,
// moves and positions, and the quick search's match rule. Plain logic, no
// window; every call answers empty, 0 or False while the tables are closed.
#pragma once

#include <QString>

#include <vector>

class Tdm;

inline constexpr int kTopPhrasesFolderType = 900;
inline constexpr int kPhrasesFolderType = 901;

struct TPhraseFolder {
    int id = 0;
    int order = 0;
    int parentId = 0;
    int type = 0;
    QString name;
    QString author;
    QString notes;
    int numOfItems = 0;
    int imageIndex = 18;
    bool useCustomColor = false;
    bool useCustomFont = false;
    QString fontName;
    int fontColor = 0;
    int fontSize = 0;
    bool bold = false, italic = false, underline = false, strikeOut = false;
    double created = 0;  // CreationDate
};

struct TPhraseRow {
    int id = 0;
    int folderId = 0;
    int position = 0;
    QString author;
    QString text;
};

// The quick search's choices, in the order of their boxes.
enum class TPhraseSearchField { Phrase = 0, Author = 1 };
enum class TPhraseSearchOperator { StartsWith = 0, Contains = 1, EndsWith = 2 };

// Whether Text matches Term, case ignored: at the start, anywhere, or with
// its first occurrence of Term ending the text. An empty term never matches.
bool PhraseMatches(const QString& Text, const QString& Term, TPhraseSearchOperator Operator);

// Sort column -1 (none) orders by Position, 0 by the text, 1 by the author,
// case ignored; ties keep the read order.
void SortPhraseRows(std::vector<TPhraseRow>& Rows, int Column, bool Descending);

class TPhrasesStore {
public:
    explicit TPhrasesStore(Tdm& Module) : dm_(Module) {}

    bool IsOpen() const;
    // The folder row, or one with id 0 when missing.
    TPhraseFolder Folder(int Id) const;
    // The folders whose parent is ParentId, by their order (ties by id).
    std::vector<TPhraseFolder> ChildFolders(int ParentId) const;
    // A new folder of type 901 under ParentId, after its children; its id or
    // -1.
    int AddFolder(int ParentId, const QString& Name);
    // Writes a non-empty name (an empty one changes nothing).
    bool RenameFolder(int Id, const QString& Name);
    // Gives the folders order 1, 2, ... in the order of Ids.
    void RenumberFolders(const std::vector<int>& Ids);
    // Deletes the folder's row only (its phrases stay).
    bool DeleteFolder(int Id);
    // Writes the folder's properties (name, author, notes, font, image).
    bool WriteFolder(const TPhraseFolder& Folder);

    // The phrases of a folder in the table's FolderId order.
    std::vector<TPhraseRow> FolderPhrases(int FolderId) const;
    TPhraseRow Phrase(int Id) const;
    // A new phrase (PhraseId 0, DocumentType 2, now); its id or 0.
    int AddPhrase(int FolderId, const QString& Text, const QString& Author);
    // A phrase of the older quotations program: its quotation number and
    // body length kept, no author or position.
    int AddImportedPhrase(int FolderId, int PhraseId, int Size, const QString& Text);
    bool EditPhrase(int Id, const QString& Text, const QString& Author);
    int DeletePhrases(const std::vector<int>& Ids);
    bool MovePhrase(int Id, int FolderId);
    void RenumberPhrases(const std::vector<int>& Ids);

private:
    void writeBody(const QString& Text);
    Tdm& dm_;
};
