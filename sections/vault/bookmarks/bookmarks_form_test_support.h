// A data module with a database for the bookmarks window's tests: the
// program's pictures, a private settings folder, the administrator session,
// the test clock, the window wired to the data module as ShowSection wires
// it, and the sample: three folders of 40 bookmarks with ratings, statuses,
// colours, flags, JPEG thumbnails made by Python's PIL, comments as
// document text and as plain text, and expiry dates around the test day.
#pragma once

#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "sections/finance/frame/item_section_test_support.h"
#include "app/navigator/navigator_tree.h"
#include "data/front/velm_db.h"
#include "data/front/velm_db_table.h"
#include "data/schema/schema_engine.h"
#include "engine/components/session.h"
#include "base/datetime/datetime.h"
#include "foundation/dialogs/dyna_mess.h"
#include "program/startup/program/zentavo_artwork.h"
#include "testing/support/scoped_environment.h"
#include "foundation/folders/folders.h"
#include "sections/vault/bookmarks/bookmark_list_model.h"
#include "sections/vault/bookmarks/bookmark_records.h"
#include "sections/vault/bookmarks/bookmarks_form.h"

#include <QApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// A JPEG of Width x Height in one colour, written by Python's PIL.
inline QByteArray PilJpeg(int Width, int Height, const char* Colour)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import io,sys\nfrom PIL import Image\nb=io.BytesIO()\n"
                                 "Image.new('RGB',(int(sys.argv[1]),int(sys.argv[2])),sys.argv[3]).save(b,'JPEG')\n"
                                 "sys.stdout.buffer.write(b.getvalue())\n"),
                  QString::number(Width), QString::number(Height), QString::fromLatin1(Colour)});
    python.waitForFinished(30000);
    return python.readAllStandardOutput();
}

// The test day: 15 March 2026, noon.
inline TDateTime BookmarkTestDay() { return EncodeDate(2026, 3, 15) + 0.5; }

class BookmarksWindowTest : public TItemSectionTestBase {
protected:
    BookmarksWindowTest() : TItemSectionTestBase(BookmarkTestDay()) {}
    void SetUp() override
    {
        TItemSectionTestBase::SetUp();
        module_->Options.ConfirmDeleteItem = true;
    }
    // A window as the data module makes one, shown.
    TBookmarksForm* open()
    {
        window_ = new TBookmarksForm;
        ShowItemWindow(window_);
        return window_;
    }
    int topFolder() { return module_->GetFolderIdByType(kBookmarkTopFolderType); }
    int folder(const char* Name)
    {
        return module_->AddFolder(topFolder(), TFolderType(kBookmarkFolderType), QString(), 1, 0,
                                  kBookmarkFolderImage, QString::fromUtf8(Name));
    }
    // A bookmark written the way the table holds it (no password unless given).
    int bookmark(int Folder, const QString& Title, const std::function<void(TVelmDBTable&)>& More = {})
    {
        TVelmDBTable& table = *module_->Bookmarks;
        table.Append();
        table.SetAsInteger("FolderId", Folder);
        table.SetAsWideString("Title", Title);
        table.SetAsInteger("flag2", -1);
        if (More)
            More(table);
        table.Post();
        return int(table.GetLastAutoIncValue("id"));
    }
    void thumbnail(TVelmDBTable& Row, const QByteArray& Jpeg) { StoreItemThumbnail(Row, Jpeg); }
    // The sample: folders "Alpha", "Beta", "Gamma" of 40 bookmarks each
    // (made before the window opens, after the top folder exists).
    std::vector<int> sample()
    {
        if (topFolder() == 0)
            module_->AddFolder(0, TFolderType(kBookmarkTopFolderType), QString(), 0, 0, kBookmarkTopFolderImage,
                               QString::fromLatin1(kBookmarkTopFolderName));
        const std::vector<int> folders{folder("Alpha"), folder("Beta"), folder("Gamma")};
        const QByteArray jpeg = PilJpeg(64, 48, "#3070c0");
        const int ratings[] = {-1, 0, 9, 10, 55, 100, 101};
        const int statuses[] = {0, 200, 399, 400, -1};
        for (int f = 0; f < 3; ++f)
            for (int n = 0; n < 40; ++n) {
                const int k = f * 40 + n;
                const QString title = n == 0 ? QStringLiteral("123 Numbers %1").arg(f)
                                             : QStringLiteral("%1 Site %2").arg(QChar('A' + n % 26)).arg(k, 3, 10,
                                                                                                       QLatin1Char('0'));
                bookmark(folders[size_t(f)], title, [&, k](TVelmDBTable& Row) {
                    Row.SetAsWideString("URL", QStringLiteral("http://example.org/site%1").arg(k));
                    Row.SetAsWideString("Email", QStringLiteral("web%1@example.org").arg(k));
                    Row.SetAsInteger("flag2", ratings[k % 7]);
                    Row.SetAsInteger("Status", statuses[k % 5]);
                    Row.SetAsInteger("flag3", k);
                    Row.SetAsDateTime("SubmitDate", EncodeDate(2025, 1 + k % 12, 1 + k % 28));
                    if (k % 9 == 0)
                        Row.SetAsInteger("flag5", 0x80C0FF);
                    Row.SetAsDateTime("ExpiryDate", BookmarkTestDay() - 3 + k % 7);
                    if (k % 2)
                        Row.SetWideMemo("Comments", QStringLiteral("Plain comment %1").arg(k));
                    if (k % 4 == 0)
                        thumbnail(Row, jpeg);
                });
            }
        return folders;
    }
    void show(int FolderId) { ListFolder(FolderId); }
    TBookmarkListModel& model() { return *window_->Model(); }
    std::vector<QString> column(int Column)
    {
        std::vector<QString> texts;
        for (int row = 0; row < model().Count(); ++row)
            texts.push_back(model().index(row, Column).data().toString());
        return texts;
    }
    int rowOfTitle(const QString& Title)
    {
        for (int row = 0; row < model().Count(); ++row)
            if (model().EntryAt(row)->Title == Title)
                return row;
        return -1;
    }
    void selectRows(const std::vector<int>& Rows) { SelectListRows(Rows); }
    void restrictTo(std::initializer_list<int> Rights) { RestrictTo(Rights); }

    TBookmarksForm* window_ = nullptr;
};
