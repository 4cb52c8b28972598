// The body of a stored message laid into a formatted document: the mail
// window's preview and the message window (a draft opened again) show it
// alike. HTML parts are laid out formatted through the HTML importer, their
// pictures only from the message's own parts; nothing an HTML part names is
// loaded.
#pragma once

#include "sections/mail/window/mail_preview.h"

class RichDocument;

namespace mail {

// Appends the preview's shown parts to Document, in the document's text
// style 0 (its font the HTML import's default).
void AppendMessageBody(RichDocument& Document, const TMailPreview& Preview);

// The document's styles reset, text style 0 in the settings' preview font
// (DefMailerPreviewFontName, ...Size, ...Color; Verdana 8 without them),
// Unicode: the mail window's preview and the templates preview alike.
void ResetPreviewStyles(RichDocument& Document);

}  // namespace mail
