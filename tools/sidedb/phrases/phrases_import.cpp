// The import of the older quotations program's files; see phrases_import.h.
#include "tools/sidedb/phrases/phrases_import.h"

#include "app/datamodule/dm.h"
#include "data/front/velm_db_table.h"
#include "base/codepage/codepage.h"
#include "base/datetime/datetime.h"
#include "tools/sidedb/phrases/phrases_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cstring>

namespace {

const QByteArray kCategoriesHeader("Velm - Tarnelle v2.0 - Categories ");
const QByteArray kQuotesHeader21("Velm - Tarnelle v2.1 - Quotes ");
const QByteArray kQuotesHeader20("Velm - Tarnelle v2.0 - Quotes ");
constexpr int kCategoryRecord = 132;

int32_t readInt(const QByteArray& Bytes, qsizetype At)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | uint8_t(Bytes[At + i]);
    return int32_t(value);
}

QString ansiText(const QByteArray& Bytes)
{
    const std::u16string wide = ansiToUtf16(std::string_view(Bytes.constData(), size_t(Bytes.size())));
    return QString::fromUtf16(wide.data(), qsizetype(wide.size()));
}

// Finds the folder whose flag1 is Category; 0 when none.
int folderOfCategory(Tdm& Module, int32_t Category)
{
    if (!Module.PhraseFolders->Locate("flag1", TVariant::FromInteger(Category)))
        return 0;
    return Module.PhraseFolders->GetAsInteger("id");
}

}  // namespace

bool ImportPhraseCategories(Tdm& Module, const QByteArray& Bytes)
{
    const qsizetype header = kCategoriesHeader.size();
    if (!Module.PhraseFolders->GetActive() || Bytes.size() < header + kCategoryRecord
        || !Bytes.startsWith(kCategoriesHeader))
        return false;
    const int top = Module.GetPhraseFolderIdByType(kTopPhrasesFolderType);
    if (top <= 0)
        return false;
    int current = top;
    for (qsizetype at = header; at < Bytes.size(); at += kCategoryRecord) {
        if (at + kCategoryRecord > Bytes.size())
            return false;  // a record cut short
        const int32_t category = readInt(Bytes, at + 4);
        const int length = std::min<int>(uint8_t(Bytes[at + 12]), 83);
        const QString name = ansiText(Bytes.mid(at + 13, length));
        const int level = readInt(Bytes, at + 96) + 1;
        const int depth = Module.GetPhraseFolderDepth(current);
        int parent = -1;
        if (current == top)
            parent = top;
        else if (level == depth)
            parent = Module.GetPhraseFolderParent(current);
        else if (level == depth + 1)
            parent = current;
        else if (level < depth) {
            int reached = Module.GetPhraseFolderParent(current);
            while (reached > 0 && Module.GetPhraseFolderDepth(reached) > level)
                reached = Module.GetPhraseFolderParent(reached);
            parent = reached > 0 ? Module.GetPhraseFolderParent(reached) : top;
        }
        if (parent > 0) {
            const int made = Module.CreatePhraseFolder(parent, kPhrasesFolderType, name, 0, -1);
            if (made > 0)
                current = made;
        }
        if (!Module.PhraseFolders->Locate("id", TVariant::FromInteger(current)))
            continue;
        Module.PhraseFolders->Edit();
        Module.PhraseFolders->SetAsInteger("flag1", category);
        Module.PhraseFolders->SetAsBoolean("fldrUseCustomColor", false);
        Module.PhraseFolders->SetAsBoolean("fldrusecustomfont", false);
        Module.PhraseFolders->SetAsInteger("ImageIndex", 18);
        Module.PhraseFolders->Post();
    }
    return true;
}

bool ImportPhraseQuotes(Tdm& Module, const QByteArray& Bytes)
{
    qsizetype fixed = 0;
    QByteArray header;
    if (Bytes.startsWith(kQuotesHeader21)) {
        header = kQuotesHeader21;
        fixed = 520;
    } else if (Bytes.startsWith(kQuotesHeader20)) {
        header = kQuotesHeader20;
        fixed = 272;
    }
    if (!Module.PhraseProperties->GetActive() || fixed == 0 || Bytes.size() < header.size() + 520)
        return false;
    TPhrasesStore store(Module);
    for (qsizetype at = header.size(); at < Bytes.size();) {
        if (at + fixed + 4 > Bytes.size())
            return false;  // a record cut short
        const int32_t category = readInt(Bytes, at + 8);
        const int32_t number = readInt(Bytes, at + 48);
        const int32_t length = readInt(Bytes, at + fixed);
        at += fixed + 4;
        QByteArray body;
        if (length > 0 && length < 8000) {
            if (at + length > Bytes.size())
                return false;
            body = Bytes.mid(at, length);
            at += length;
        } else if (length >= 8000) {
            // Too long to read: its bytes are passed over, so the next record
            // is read from where it starts.
            if (at + length > Bytes.size())
                return false;
            at += length;
            continue;
        }
        const int folder = folderOfCategory(Module, category);
        if (folder <= 0)
            continue;
        const qsizetype zero = body.indexOf('\0');
        if (zero >= 0)
            body.truncate(zero);
        store.AddImportedPhrase(folder, number, length, ansiText(body));
    }
    return true;
}

bool ImportTarnelleFolder(Tdm& Module, const QString& Folder, QString& Error)
{
    Error.clear();
    const QDir dir(Folder);
    auto find = [&dir](const QString& Name) {
        for (const QString& entry : dir.entryList(QDir::Files))
            if (entry.compare(Name, Qt::CaseInsensitive) == 0)
                return dir.filePath(entry);
        return QString();
    };
    const QString quotes = find(QStringLiteral("Quotes.qtd"));
    const QString categories = find(QStringLiteral("Categories.qtd"));
    const QString authors = find(QStringLiteral("Authors.qtd"));
    if (quotes.isEmpty() || categories.isEmpty() || authors.isEmpty()) {
        Error = QStringLiteral("Unable to import the Tarnelle data because some files are missing. The import requires "
                               "Quotes.qtd, Categories.qtd and Authors.qtd to be in the same accessible folder.");
        return false;
    }
    auto read = [&Error](const QString& Path, QByteArray& Bytes) {
        QFile file(Path);
        if (!file.open(QIODevice::ReadOnly)) {
            Error = QStringLiteral("The file \"%1\" could not be read.").arg(QDir::toNativeSeparators(Path));
            return false;
        }
        Bytes = file.readAll();
        return true;
    };
    QByteArray categoryBytes, quoteBytes;
    if (!read(categories, categoryBytes) || !read(quotes, quoteBytes))
        return false;
    try {
        const auto damaged = [](const QString& Path) {
            return QStringLiteral("The Tarnelle data could not be imported: \"%1\" is damaged or is not a Tarnelle file.")
                .arg(QDir::toNativeSeparators(Path));
        };
        if (!ImportPhraseCategories(Module, categoryBytes)) {
            Error = damaged(categories);
            return false;
        }
        if (!ImportPhraseQuotes(Module, quoteBytes)) {
            Error = damaged(quotes);
            return false;
        }
        return true;
    } catch (const std::exception& error) {
        Error = QString::fromStdString(error.what());
        return false;
    }
}
