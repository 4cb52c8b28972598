// A data module with a database for the resources window's tests: the
// program's pictures, a private settings folder, the administrator session,
// the test clock and the window wired to the data module as ShowSection
// wires it; and the sample of the tests: three folders of 40 resources of
// the three kinds and of kind 10, with statuses 0 to 3, expiry dates around
// the test day, ratings, colours, stock, prices and JPEG pictures made by
// Python's PIL.
#pragma once

#include "app/datamodule/dm.h"
#include "app/folders/folder_types.h"
#include "data/front/velm_db_table.h"
#include "base/datetime/datetime.h"
#include "testing/support/python_reference.h"
#include "sections/finance/frame/item_section_test_support.h"
#include "sections/finance/resources/resource_list_model.h"
#include "sections/finance/resources/resource_records.h"
#include "sections/finance/resources/resources_form.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

// The test day: 15 March 2026, noon.
inline TDateTime ResourceTestDay() { return EncodeDate(2026, 3, 15) + 0.5; }

// A JPEG of Width x Height in one colour, made by Python's PIL.
inline QByteArray ResourcePicture(int Width, int Height, const std::string& Colour)
{
    const ProgramResult made = RunProgram(
        {"/usr/bin/python3", "-c",
         "import io,sys\nfrom PIL import Image\nb=io.BytesIO()\n"
         "Image.new('RGB',(int(sys.argv[1]),int(sys.argv[2])),sys.argv[3]).save(b,'JPEG')\nsys.stdout.write(b.getvalue().hex())",
         std::to_string(Width), std::to_string(Height), Colour});
    return QByteArray::fromHex(QByteArray::fromStdString(made.output));
}

// Writes a resource row (Caption, FolderId and what More sets); its id.
inline int AddResourceRow(Tdm& Module, int Folder, const QString& Caption,
                          const std::function<void(TVelmDBTable&)>& More = {})
{
    TVelmDBTable& table = *Module.Resources;
    table.Append();
    table.SetAsInteger("FolderId", Folder);
    table.SetAsWideString("Caption", Caption);
    if (More)
        More(table);
    table.Post();
    return int(table.GetLastAutoIncValue("id"));
}

// The sample: folders "Alpha", "Beta" and "Gamma" of 40 resources each
// (made before the window opens; the top folder with them when missing). Resource k: kind 0, 20, 30
// or 10 by k % 4, status k % 4, rating k * 7 % 101, expiry the test day
// + {0, 1, 3, -1, -3}[k % 5], a colour on every ninth, a picture on every
// third, stock k and price 2.5.
inline std::vector<int> AddResourceSample(Tdm& Module)
{
    int top = Module.GetFolderIdByType(TFolderType(kResourceTopFolderType));
    if (top == 0)
        top = Module.AddFolder(0, TFolderType(kResourceTopFolderType), QString(), 0, 0, kResourceTopFolderImage,
                               QString::fromLatin1(kResourceTopFolderName));
    std::vector<int> folders;
    for (const char* name : {"Alpha", "Beta", "Gamma"})
        folders.push_back(Module.AddFolder(top, TFolderType(kResourceFolderType), QString(), 1, 0, kResourceFolderImage,
                                           QString::fromLatin1(name)));
    const QByteArray jpeg = ResourcePicture(64, 48, "#3070c0");
    const int kinds[] = {0, 20, 30, 10};
    const int expiries[] = {0, 1, 3, -1, -3};
    for (int f = 0; f < 3; ++f)
        for (int n = 0; n < 40; ++n) {
            const int k = f * 40 + n;
            const QString caption = n == 0 ? QStringLiteral("7 Digits %1").arg(f)
                                           : QStringLiteral("%1 Resource %2").arg(QChar('A' + n % 26)).arg(k, 3, 10,
                                                                                                        QLatin1Char('0'));
            AddResourceRow(Module, folders[size_t(f)], caption, [&, k](TVelmDBTable& Row) {
                Row.SetAsInteger("ItemType", kinds[k % 4]);
                Row.SetAsInteger("Status", k % 4);
                Row.SetAsInteger("flag2", k * 7 % 101);
                Row.SetAsDateTime("ExpiryDate", std::floor(ResourceTestDay()) + expiries[k % 5]);
                Row.SetAsDateTime("StartDate", EncodeDate(2025, 1 + k % 12, 1 + k % 28));
                Row.SetAsWideString("ShortDesc", QStringLiteral("Description %1").arg(k));
                Row.SetAsWideString("SerialNum", QStringLiteral("REF-%1").arg(k));
                Row.SetAsWideString("ContactName", QStringLiteral("Contact %1").arg(k));
                Row.SetAsWideString("Otherref1", QStringLiteral("Room %1").arg(k % 7));
                Row.SetAsWideString("Email", QStringLiteral("res%1@example.org").arg(k));
                Row.SetAsFloat("InStock", k);
                Row.SetAsFloat("Customvalue1", 2.5);
                if (k % 9 == 0)
                    Row.SetAsInteger("flag5", 0x80C0FF);
                if (k % 3 == 0)
                    StoreItemThumbnail(Row, jpeg);
            });
        }
    return folders;
}

class ResourcesWindowTest : public TItemSectionTestBase {
protected:
    ResourcesWindowTest() : TItemSectionTestBase(ResourceTestDay()) {}
    // A window as the data module makes one, with the templates the build
    // puts into the program folder, shown.
    TResourcesForm* open()
    {
        window_ = new TResourcesForm;
        const QString cards = QStringLiteral(ZT_BINARY_DIR "/bin/System/PreviewCards/Resources/");
        window_->DetailsTemplatePath = cards + QStringLiteral("Details.html");
        window_->ProductTemplatePath = cards + QStringLiteral("ProductDetails.html");
        window_->ServiceTemplatePath = cards + QStringLiteral("ServiceDetails.html");
        ShowItemWindow(window_);
        return window_;
    }
    void show(int FolderId) { ListFolder(FolderId); }
    TResourceListModel& model() { return *window_->Model(); }
    QStringList column(int Column)
    {
        QStringList texts;
        for (int row = 0; row < model().Count(); ++row)
            texts << model().index(row, Column).data().toString();
        return texts;
    }
    int rowOf(const QString& Caption)
    {
        for (int row = 0; row < model().Count(); ++row)
            if (model().EntryAt(row)->Caption == Caption)
                return row;
        return -1;
    }

    TResourcesForm* window_ = nullptr;
};
