// The body of a stored message laid into a formatted document: the mail
// window's preview and the message window (a draft opened again) show it
// alike. HTML parts are laid out formatted through the HTML importer, their
// pictures only from the message's own parts; nothing an HTML part names is
// loaded.
#pragma once

#include "sections/mail/window/mail_preview.h"

#include <functional>

class RichDocument;

namespace mail {

// The picture of an HTML source the message's own parts do not hold (the
// source, the picture to give, the requested width and height).
using TMissingPictureRequest = std::function<void(const QString& Source, Picture& Graphic, int& Width, int& Height)>;

// Appends the preview's shown parts to Document, in the document's text
// style 0 (its font the HTML import's default). Missing, when set, answers
// the pictures the message's parts do not hold; without it they are left out.
void AppendMessageBody(RichDocument& Document, const TMailPreview& Preview,
                       const TMissingPictureRequest& Missing = {});

// The document's styles reset, text style 0 in the settings' preview font
// (DefMailerPreviewFontName, ...Size, ...Color; Verdana 8 without them),
// Unicode: the mail window's preview and the templates preview alike.
void ResetPreviewStyles(RichDocument& Document);

}  // namespace mail
