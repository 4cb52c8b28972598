// What the mail-merge tests share: contacts with letters beyond ASCII and
// empty fields, templates written as note documents, the window printing
// to a PDF file, and poppler's reading of that file (pdfinfo, pdftotext
// with its word boxes), which knows nothing of our layout code.
#pragma once

#include "app/datamodule/dm.h"
#include "data/front/velm_db_table.h"
#include "foundation/dialogs/dyna_mess.h"
#include "testing/support/python_reference.h"
#include "foundation/winutils/print_dialogs.h"
#include "platform/richtext/native/rich_native.h"
#include "tools/importexport/list_window_stand_in.h"
#include "tools/merge/multi_merge_print.h"

#include <QComboBox>
#include <QLabel>
#include <QSpinBox>
#include <QFile>
#include <QPrinter>
#include <QRegularExpression>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct TMergeContact {
    QString FirstName, LastName, CompanyName, Street, Country;
};

// The three contacts of the label tests: a street of two lines and a name
// with letters outside Windows-1252, a contact without street, and one with
// nothing but a name.
inline std::vector<TMergeContact> MergeSampleContacts()
{
    return {
        {QString::fromUtf8("Zoë"), QString::fromUtf8("Ångström"), QString(),
         QString::fromUtf8("Flat 2\r\nRue de l'Église 5"), QStringLiteral("France")},
        {QString::fromUtf8("Łukasz"), QStringLiteral("Nowak"), QStringLiteral("Nowak & Syn"), QString(),
         QStringLiteral("Poland")},
        {QStringLiteral("Ann"), QStringLiteral("Smith"), QString(), QString(), QString()},
    };
}

// Adds Contacts to Module's Contacts table (folder Folder); their ids.
inline std::vector<int> AddMergeContacts(Tdm& Module, const std::vector<TMergeContact>& Contacts, int Folder = 1)
{
    std::vector<int> ids;
    TVelmDBTable& table = *Module.Contacts;
    for (const TMergeContact& contact : Contacts) {
        table.Append();
        table.SetAsInteger("Folder", Folder);
        table.SetAsWideString("FileAs", contact.LastName + QStringLiteral(", ") + contact.FirstName);
        table.SetAsWideString("FirstName", contact.FirstName);
        table.SetAsWideString("LastName", contact.LastName);
        table.SetAsWideString("CompanyName", contact.CompanyName);
        table.SetAsWideString("BusinessAddressStreet", contact.Street);
        table.SetAsWideString("BusinessAddressCountry", contact.Country);
        EXPECT_TRUE(table.Post());
        ids.push_back(int(table.GetLastAutoIncValue("id")));
    }
    return ids;
}

// A note document of one paragraph per line written to Path; False when it
// cannot be written.
inline bool WriteMergeTemplate(const QString& Path, const QStringList& Lines)
{
    RichDocument document;
    for (const QString& line : Lines)
        document.items.addParagraph(line, 0);
    QFile file(Path);
    const QByteArray bytes = saveRichNative(document);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

inline const QStringList& LabelTemplateLines()
{
    static const QStringList lines = {
        QStringLiteral("{FirstName} {LastName}"),
        QStringLiteral("{CompanyName}"),
        QStringLiteral("{BusinessAddressStreet}"),
        QStringLiteral("{if equal}{BusinessAddressCountry}{value:France}{begin}FRANCE{end}"
                       "{if not equal}{BusinessAddressCountry}{value:France}{begin}{BusinessAddressCountry}{end}"),
    };
    return lines;
}

// The message dialogs shown while it lives, answered OK.
class TMergeMessages {
public:
    TMergeMessages()
        : FPresenter([this](TteDynaMess& Dialog) {
              Shown << Dialog.MessageLabel->text();
              return mrYesSlot;
          })
    {
    }
    QStringList Shown;

private:
    TScopedDynaMessPresenter FPresenter;
};

// Prints Window's merged copies into Pdf through "Print..."; the number of
// copies built.
inline int PrintMergeToPdf(TMultiMergePrint& Window, const QString& Pdf)
{
    TScopedPrintPresenters presenters([&Pdf](TPrintDialog& Dialog, QPrinter& Printer) {
        Printer.setOutputFormat(QPrinter::PdfFormat);
        Printer.setOutputFileName(Pdf);
        Dialog.PrintRange = TPrintDialog::TPrintRange::AllPages;
        return true;
    });
    return Window.PrintMerged(true);
}

// Chooses Paper (its name as the list shows it) in the window.
inline void ChooseMergePaper(TMultiMergePrint& Window, const QString& Paper)
{
    const int index = Window.cmbSize->findText(Paper);
    EXPECT_GE(index, 0) << Paper.toStdString();
    Window.cmbSize->setCurrentIndex(index);
}

// What poppler reads of Pdf: "pages N", "size W x H pts" and per page its
// text lines ("page I: line|line"), then the left and top of each page's
// first word in points ("origin I: X Y", rounded).
inline QStringList ReadMergePdf(const QString& Pdf)
{
    QStringList lines;
    const std::string info = RunProgram({"pdfinfo", Pdf.toStdString()}).output;
    const QString infoText = QString::fromStdString(info);
    const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    const QRegularExpression size(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const int count = pages.match(infoText).captured(1).toInt();
    lines << QStringLiteral("pages %1").arg(count);
    const auto sizeMatch = size.match(infoText);
    lines << QStringLiteral("size %1 x %2 pts")
                 .arg(qRound(sizeMatch.captured(1).toDouble()))
                 .arg(qRound(sizeMatch.captured(2).toDouble()));
    for (int page = 1; page <= count; ++page) {
        const std::string text =
            RunProgram({"pdftotext", "-layout", "-f", std::to_string(page), "-l", std::to_string(page),
                        Pdf.toStdString(), "-"})
                .output;
        QStringList rows;
        for (const QString& row : QString::fromStdString(text).split(QLatin1Char('\n')))
            if (!row.trimmed().isEmpty())
                rows << row.trimmed().replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
        lines << QStringLiteral("page %1: %2").arg(page).arg(rows.join(QLatin1Char('|')));
        const std::string boxes = RunProgram({"pdftotext", "-bbox", "-f", std::to_string(page), "-l",
                                              std::to_string(page), Pdf.toStdString(), "-"})
                                      .output;
        const QRegularExpression word(QStringLiteral("<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\""));
        const auto first = word.match(QString::fromStdString(boxes));
        lines << QStringLiteral("origin %1: %2 %3")
                     .arg(page)
                     .arg(qRound(first.captured(1).toDouble()))
                     .arg(qRound(first.captured(2).toDouble()));
    }
    return lines;
}

// The label run both engines share: the three contacts in a contacts list
// in the order Smith, Ångström, Nowak; the label template on A6 paper with
// 8 mm margins; "All Contacts in Selected Folder" printed to a PDF file in
// Dir. Answers what poppler reads, the copies built and the messages.
inline QStringList RunLabelMerge(Tdm& Module, const QString& Dir)
{
    Module.CurrentUser.IsAdministrator = true;
    QPrinter& printer = Module.Printer();
    printer.setOutputFormat(QPrinter::PdfFormat);
    const std::vector<int> ids = AddMergeContacts(Module, MergeSampleContacts());
    auto list = std::make_unique<TListWindowStandIn>(2, std::vector<int>{ids[2], ids[0], ids[1]}, std::vector<int>{});
    Module.SectionWindows[2] = list.get();
    const QString templ = Dir + QStringLiteral("/Address label.ztn");
    EXPECT_TRUE(WriteMergeTemplate(templ, LabelTemplateLines()));
    TMergeMessages messages;
    QStringList result;
    {
        auto* window = new TMultiMergePrint(Module, Dir + QStringLiteral("/ZentavoSettings.ini"));
        window->show();
        EXPECT_TRUE(window->LoadTemplate(templ));
        ChooseMergePaper(*window, QStringLiteral("A6"));
        for (QSpinBox* edit : {window->seLeftMargin, window->seRightMargin, window->seTopMargin, window->seBottomMargin})
            edit->setValue(8);
        window->SetRange(TMergeRange::InFolder);
        const QString pdf = Dir + QStringLiteral("/labels.pdf");
        result << QStringLiteral("copies %1").arg(PrintMergeToPdf(*window, pdf));
        result << ReadMergePdf(pdf);
        window->close();
    }
    Module.SectionWindows[2] = nullptr;
    for (const QString& message : messages.Shown)
        result << QStringLiteral("message ") + message;
    return result;
}
