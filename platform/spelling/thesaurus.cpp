/*
 * Looks words up in an installed mythes thesaurus and returns the meanings as Qt strings. The
 * constructor opens the files and settles the encoding; each lookup then encodes the word, asks
 * the library and decodes what it returns. If the files are missing the object stays closed and
 * lookups return nothing.
 */
#include "platform/spelling/thesaurus.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

#include <mythes.hxx>

namespace {

const char kThesaurusFolder[] = "/usr/share/mythes";

}  // namespace

struct Thesaurus::Impl {
    std::unique_ptr<MyThes> mythes;
    // Empty stands for UTF-8.
    QByteArray encoding;

    QByteArray encode(const QString& text) const
    {
        if (encoding.isEmpty())
            return text.toUtf8();
        QStringEncoder encoder(encoding.constData());
        return encoder.encode(text);
    }

    QString decode(const char* text) const
    {
        if (!text)
            return QString();
        if (encoding.isEmpty())
            return QString::fromUtf8(text);
        QStringDecoder decoder(encoding.constData());
        return decoder.decode(QByteArray(text));
    }

    std::vector<ThesaurusMeaning> find(const QString& word) const
    {
        std::vector<ThesaurusMeaning> meanings;
        const QByteArray bytes = encode(word);
        mentry* entries = nullptr;
        const int count = mythes->Lookup(bytes.constData(), static_cast<int>(bytes.size()), &entries);
        for (int i = 0; i < count; ++i) {
            ThesaurusMeaning meaning;
            meaning.definition = decode(entries[i].defn);
            for (int k = 0; k < entries[i].count; ++k)
                meaning.synonyms.append(decode(entries[i].psyns[k]));
            meanings.push_back(std::move(meaning));
        }
        // The library owns the entries, so they are released only after their text has been
        // decoded into Qt strings.
        if (entries)
            mythes->CleanUpAfterLookup(&entries, count);
        return meanings;
    }
};

Thesaurus::Thesaurus(const QString& dictionary) : impl_(std::make_unique<Impl>())
{
    const QString base = QLatin1String(kThesaurusFolder) + QStringLiteral("/th_") + dictionary + QStringLiteral("_v2");
    const QString idx = base + QStringLiteral(".idx");
    const QString dat = base + QStringLiteral(".dat");
    // On this return mythes stays null, which isOpen and lookup test.
    if (dictionary.isEmpty() || !QFileInfo::exists(idx) || !QFileInfo::exists(dat))
        return;
    const QByteArray idxPath = QFile::encodeName(idx);
    const QByteArray datPath = QFile::encodeName(dat);
    impl_->mythes = std::make_unique<MyThes>(idxPath.constData(), datPath.constData());
    const QByteArray set = QByteArray(impl_->mythes->get_th_encoding()).trimmed();
    // An encoding Qt doesn't know is treated as UTF-8.
    if (!set.isEmpty() && set.compare("UTF-8", Qt::CaseInsensitive) != 0 && QStringEncoder(set.constData()).isValid())
        impl_->encoding = set;
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Thesaurus::~Thesaurus() = default;

bool Thesaurus::isOpen() const
{
    return impl_->mythes != nullptr;
}

std::vector<ThesaurusMeaning> Thesaurus::lookup(const QString& word) const
{
    if (!impl_->mythes || word.isEmpty())
        return {};
    std::vector<ThesaurusMeaning> meanings = impl_->find(word);
    // "Happy" is tried as written, then as "happy"; a word already in lower case isn't searched
    // twice.
    if (meanings.empty() && word != word.toLower())
        meanings = impl_->find(word.toLower());
    return meanings;
}
