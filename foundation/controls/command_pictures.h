// Pictures for toolbar commands that their window gives none: while a
// toolbar is shown, each of its buttons without a picture takes the program
// picture ("PNGICON" "CMD_nnnn") of its command, found by the command's
// object name or, for the few commands without one, by its caption. The role
// map of the program's pictures says what each picture stands for. A command
// the table does not know keeps its caption, so no button is ever blank.
// Buttons a window puts on a toolbar itself (choosers, menu buttons) go by
// their own name and caption; a picture given to one shows its caption as
// the tooltip, or beside the picture when the button's property
// "ShowsChoice" is set (its caption is the choice made).
#pragma once

class QIcon;
class QString;
class QToolBar;

// Watches every toolbar of the application from now on (main thread, once
// the application exists). Calling it again does nothing more.
void InstallCommandPictures();

// Gives Toolbar's buttons without a picture their command's picture now.
void GiveCommandPictures(QToolBar* Toolbar);

// The picture of a program resource as an icon that remembers its origin
// (PictureOriginOf); a null icon when the program has no such picture.
QIcon ProgramPictureIcon(const QString& Type, const QString& Name);
