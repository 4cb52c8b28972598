/*
 * Shows a string, or the rest of a stream, in one shared window. The stream path reads and decodes
 * the bytes and hands the text to the string path, which fetches the window and fills it before
 * showing it. SetText rebuilds the document each time, so a second call replaces the text in the
 * window already open.
 */
#include "tools/plaintext/plain_text_form.h"

#include "foundation/codepage/codepage.h"
#include "foundation/controls/richwrappers/rich_view_wrapper.h"
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/rich_document.h"

#include <QIODevice>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QPointer<TPlainTextForm>& sharedForm()
{
    static QPointer<TPlainTextForm> form;
    return form;
}

}  // namespace

TPlainTextForm::TPlainTextForm(QWidget* Owner) : QWidget(Owner, Qt::Window)
{
    setObjectName(QStringLiteral("TPlainTextForm"));
    setWindowTitle(QStringLiteral("Plain Text Viewer"));
    // Closing deletes the form and the QPointer in sharedForm turns null, so the next request
    // builds a new one.
    setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rv = new TvelmRichView(this);
    rv->setObjectName(QStringLiteral("rv"));
    layout->addWidget(rv);
    resize(640, 480);
}

void TPlainTextForm::SetText(const QString& Text)
{
    FText = Text;
    TextSize = Text.size();
    RichDocument& document = rv->document();
    document.items.clear();
    TextStyle& normal = document.style.textStyles[0];
    normal.fontName = QStringLiteral("Courier New");
    normal.size = 10;
    appendPlainText(document.items, Text, 0, 0);
    // The document was changed directly, so the view has to lay it out again.
    rv->format();
}

TPlainTextForm* PlainTextForm(bool Create)
{
    QPointer<TPlainTextForm>& form = sharedForm();
    if (!form && Create)
        form = new TPlainTextForm();
    return form.data();
}

bool ShowPlainText(const QString& Text)
{
    TPlainTextForm* form = PlainTextForm(true);
    if (!form)
        return false;
    form->SetText(Text);
    form->show();
    form->raise();
    return true;
}

bool ShowPlainTextStream(QIODevice* Stream)
{
    if (!Stream)
        return false;
    const QByteArray bytes = Stream->readAll();
    if (bytes.isEmpty())
        return true;
    return ShowPlainText(QString::fromStdU16String(decodeUtf8OrAnsi(std::string_view(bytes.constData(), size_t(bytes.size())))));
}
