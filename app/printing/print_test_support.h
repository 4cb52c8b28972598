// What the printing tests share: a data module of their own with the
// printer on A4 PDF output, a sample document of a known number of pages,
// and poppler read-backs of PDF files (pdfinfo, pdftotext, pdftoppm).
#pragma once

#include "app/datamodule/dm_test_support.h"
#include "testing/support/python_reference.h"
#include "platform/richtext/document/rich_document.h"

#include <QPageSize>
#include <QPrinter>

#include <regex>
#include <string>

// A document of Pages pages: "Sample page N" with lines of text, each page
// after the first starting with a page break. The first word of page 1 is
// "Opening" so a header or footer can be told from the body.
inline RichDocument SamplePagesDocument(int Pages)
{
    RichDocument document;
    document.items.clear();
    for (int page = 1; page <= Pages; ++page) {
        const int first = document.items.addParagraph(QStringLiteral("Sample page %1").arg(page), 0);
        if (page > 1)
            document.items.setPageBreak(first, true);
        for (int line = 0; line < 5; ++line)
            document.items.addParagraph(QStringLiteral("Body line %1 of page %2").arg(line + 1).arg(page), 0);
    }
    return document;
}

class PrintModuleTest : public TdmTestBase {
protected:
    void SetUp() override
    {
        TdmTestBase::SetUp();
        QPrinter& printer = module->Printer();
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setPageSize(QPageSize(QPageSize::A4));
        printer.setPageOrientation(QPageLayout::Portrait);
    }
};

// The number of pages pdfinfo reads, -1 when it cannot.
inline int PdfPageCount(const std::string& pdf)
{
    const ProgramResult result = RunProgram({"pdfinfo", pdf});
    std::smatch match;
    static const std::regex pages("Pages:\\s+(\\d+)");
    if (result.exitCode != 0 || !std::regex_search(result.output, match, pages))
        return -1;
    return std::stoi(match[1]);
}

// pdftotext of one page (1-based), in reading order.
inline std::string PdfPageText(const std::string& pdf, int page)
{
    return RunProgram({"pdftotext", "-f", std::to_string(page), "-l", std::to_string(page), pdf, "-"}).output;
}
