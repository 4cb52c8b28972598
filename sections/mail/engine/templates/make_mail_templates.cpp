// make_mail_templates FOLDER: writes the default copies of the mail
// templates into FOLDER (the program's System/ folder): for the new message,
// the reply header and the forward header, the plain text (UTF-8, CR LF) and
// the same text as a rich document in the native form.
#include "platform/richtext/document/document_text.h"
#include "platform/richtext/document/rich_document.h"
#include "platform/richtext/native/rich_native.h"
#include "sections/mail/engine/mail_templates.h"

#include <QCoreApplication>
#include <QDir>
#include <QSaveFile>

#include <iostream>

namespace {

bool Write(const QString& Path, const QByteArray& Bytes)
{
    QSaveFile file(Path);
    if (!file.open(QIODevice::WriteOnly) || file.write(Bytes) != Bytes.size() || !file.commit()) {
        std::cerr << "Cannot write " << Path.toStdString() << '\n';
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    if (argc != 2) {
        std::cerr << "usage: make_mail_templates FOLDER\n";
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(folder);
    for (mail::TTemplateKind kind :
         {mail::TTemplateKind::NewMail, mail::TTemplateKind::ReplyHeader, mail::TTemplateKind::ForwardHeader}) {
        const QString text = mail::BuiltInTemplateText(kind);
        RichDocument document;
        appendPlainText(document.items, text);
        if (!Write(folder + '/' + mail::PlainTemplateDefaultName(kind), text.toUtf8()) ||
            !Write(folder + '/' + mail::RichTemplateDefaultName(kind), saveRichNative(document)))
            return 1;
    }
    return 0;
}
