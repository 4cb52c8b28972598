// The navigator commands the section windows with a folder tree share: the
// root set up, a
// numbered folder or document node added beside or below a node, a node's
// caption opened for renaming, a node moved among its siblings. The data
// module does the rows (Tdm::AddFolderNode, Tdm::AddSubFolderNode,
// Tdm::RenumberSiblings); these put the windows' common steps around it.
#pragma once

#include <QStringList>

#include <QString>

class TBaseSubForm;
class TNavigatorTree;
class TNavNode;

// The section's tree as the data module sets it up (Tdm::SetUpSectionTree:
// the folder pictures, the top folder made once, the root, the expanded
// nodes), then the root given Name, FolderType, Image and the tree's font,
// completed from its Folders row, and expanded.
void SetUpNavigatorRoot(TBaseSubForm& Window, TNavigatorTree& Tree, int Section, const QString& Name, int FolderType,
                        int Image);

// A node of FolderType: with Beside, through Tdm::AddFolderNode under
// Receiver (the section's top folder for a null Receiver or one without a
// record); else as the last child of Receiver (the tree's first root when
// it has no record). An empty Name takes the data module's default name,
// numbered with the first number no child of the receiving level has, and
// opens the caption for editing. A failure is shown; the new node, or null.
// The names of Parent's children as read so far (none for null).
QStringList ChildNodeNames(const TNavNode* Parent);
TNavNode* AddNumberedFolderNode(TNavigatorTree& Tree, TNavNode* Receiver, bool Beside, int FolderType,
                                const QString& Name);
// Opens Node's caption editor (the shared handlers store the name), or
// tells the user "You may not rename this <kind>." when it cannot open.
void RenameNavigatorNode(TNavigatorTree& Tree, TNavNode* Node, const QString& Kind);
// Node one place up or down among its siblings, scrolled to and its level
// renumbered; False when it cannot move.
bool MoveNavigatorNode(TNavigatorTree& Tree, TNavNode* Node, bool Up);
