// The home page's rules without a window: the documents of the side panel
// and of the welcome page, built item by item into rich-text documents (names
// and quotations are always plain text items, and the only links are the
// ones built here), the hints of their items, the choice of the side picture,
// the refresh decision, the header's database caption and the side panel's
// width steps. THomeForm (home_form.h) applies them; the tests need no screen.
#pragma once

#include "base/datetime/datetime.h"
#include "platform/richtext/document/rich_document.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace home {

// The extra text property of an item that holds its own hint (a picture's
// alternative text).
inline constexpr int kItemHintProperty = 1;

// The colours the documents are built in (the palette's when shown).
struct THomeColors {
    TColor Text = clWindowText;
    TColor Link = RGBColor(0, 0, 255);
    TColor Headers = clBtnFace;  // the style colour "GenHeaders"
    TColor Window = clWindow;
};

// What the side panel shows.
struct TSidePanel {
    bool Connected = false;
    // With a database.
    bool ShowImage = true;
    int ImageAlign = 0;  // 0 the picture above the quote, 1 below
    bool ShowQuote = false;
    QString Quote;       // plain text; the quote table is left out while empty
    Picture SidePicture;
    // Without a database: the entries of the recent databases, in list order.
    QStringList RecentDatabases;
    Picture IntroPicture;  // "HMART_intro_left1"
    // The quote's two icon links.
    Picture NextQuoteIcon;  // "HMART_NEXTFRAZE"
    Picture PhrasesIcon;    // "HMART_FRAZES"
};

// The welcome page's two addresses (settings of the program; empty: the
// words are shown without a link).
struct TWelcomeLinks {
    QString FeedbackAddress;
    QString ForumPage;
};

// The side panel's document (empty with a database, no picture and no quote).
RichDocument BuildIntroDocument(const TSidePanel& Panel, const THomeColors& Colors);
// The welcome page's document.
RichDocument BuildWelcomeDocument(const TWelcomeLinks& Links, const THomeColors& Colors);

// The link target of the n-th (from 1) recent database of a file name.
QString OpenDatabaseLink(const QString& FileName);
// The recent databases the page lists: (position from 1, entry), empty entries
// skipped but counted, ended after the first one listed at position 7 or more.
QList<QPair<int, QString>> ListedRecentDatabases(const QStringList& Entries);

// Every link target of a document, tables included, in document order.
QStringList DocumentLinks(const RichDocument& Document);
// Each link with its text (empty for a picture), in the same order.
QList<QPair<QString, QString>> DocumentLinkTexts(const RichDocument& Document);
// Every text of a document's text items, joined with line breaks between
// paragraphs (for tests and for the window's checks).
QString DocumentText(const RichDocument& Document);

// The hint of an item of either view: for a link (Target not empty) "Left
// Click" and the words of its target after ExistingHint; a picture's own hint
// (PictureHint, when the item is a picture) replaces the result.
QString ItemHint(const QString& Target, const QString& ExistingHint, bool IsPicture = false,
                 const QString& PictureHint = {});

// The side picture's file for the setting CustomHomePageImage: the file it
// names, or a file of the folder it names chosen by RandomBelow(count) among
// its ".png", ".bmp", ".jpg" and ".jpeg" files (exact lower case); empty when
// neither gives a file (the built-in picture then).
QString ChooseSidePictureFile(const QString& Custom, const std::function<int(int)>& RandomBelow);

// What the content area shows.
enum class THomeContent { Welcome, SignIn, Dashboard };
THomeContent DecideHomeContent(bool Connected, bool SignedIn);

// Label9: "Signed in since " + the time formatted "t, dddddd", or empty.
QString SignedInSinceText(bool SignedIn, TDateTime SignInTime);

// LabelDBName: a local file's name without folder and extension; on a
// server the database name + " on " + host + ":" + port (the name alone when
// Host is empty, there being no client connection).
QString DatabaseCaption(const QString& FileName, bool OnServer, const QString& DatabaseName,
                        const QString& Host, int Port);

// "Increase" and "Reduce Vertical Splitter Width": the side panel's new width.
int IncreasedSideWidth(int Width, int BackWidth);
int ReducedSideWidth(int Width);

}  // namespace home
