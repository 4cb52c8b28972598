// The plain rules behind the bookmark editor and the bookmark commands: the
// status menu's list, the "holds an address" rule, the title tools, the
// thumbnail rule, the address a status check asks and the splitting of
// pasted text into addresses. No window and no database here; the editor
// (url_form.h) and the bookmarks window's commands call them.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <optional>

// The status menu's values in their order (42 entries); each item shows
// HttpStatusText of its value, a blank and the value in parentheses.
inline constexpr int kBookmarkStatusCount = 42;
extern const int kBookmarkStatusValues[kBookmarkStatusCount];
QString BookmarkStatusMenuText(int Status);

// What a new editor's empty address reads; it counts as no address.
inline constexpr char kEmptyBookmarkUrl[] = "http://www.";
// True when URL contains "://", is not empty and is not "http://www.".
bool UrlHoldsAddress(const QString& URL);
// True when URL is empty or "http://www." (nothing to save or check).
bool UrlIsBlank(const QString& URL);

// ---- The title tools. Each returns the new title.
// "Domain": the middle word of the host ("www.example.com" gives
// "Example"), else the first word of the address itself; Title unchanged
// when neither has a dot.
QString BookmarkDomainTitle(const QString& URL, const QString& Title);
// "Capitalize": lower case, then every word's first letter upper case.
QString BookmarkCapitalizeTitle(const QString& Title);
// "Proper": the first letter and each letter after . ; , ( ) { } " \ upper
// case, every other letter lower case.
QString BookmarkProperTitle(const QString& Title);
// "Tidy Up": line breaks as blanks, double blanks made single, trimmed.
QString BookmarkTidyTitle(const QString& Title);

// ---- Thumbnails.
inline constexpr int kThumbnailSide = 128;
inline constexpr int kThumbnailSourceLimit = 2000;
// The picture fitted into 128 x 128 with its proportions kept (the longer
// side 128, the other rounded; linear resampling); a picture within 128 x
// 128 stays as it is. Nothing for an empty picture or one wider or taller
// than 2,000 pixels.
std::optional<QImage> FitBookmarkThumbnail(const QImage& Picture);
// Picture as the bytes of a progressive JPEG file of Quality (1 .. 100).
QByteArray BookmarkThumbnailJpeg(const QImage& Picture, int Quality);
// True when Bytes begin with FF D8 (a JPEG file).
bool IsJpegBytes(const QByteArray& Bytes);

// ---- Status checks.
enum class TCheckAddress { Blank, NotWeb, Ready };
// The address the editor's check asks: "http://" in front of one without
// "://"; Blank for an empty address or "http://www.", NotWeb for a scheme
// other than http and https.
TCheckAddress BookmarkCheckAddress(const QString& URL, QString& Address);

// ---- Pasting plain addresses.
// The address lines of pasted text: runs of two blanks break lines, each
// line trimmed with its double blanks made single; only lines holding
// "://" are kept. *Usable is False when the text was empty after that
// first step.
QStringList SplitPastedUrls(const QString& Text, bool* Usable = nullptr);
