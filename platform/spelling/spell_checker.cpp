/*
 * Checks words against a hunspell dictionary, suggests replacements, and holds the user's word
 * list and the auto-correct pairs. Both constructors end in load(), which reads the user's words
 * before it opens a dictionary, because open() feeds them into each new Hunspell object. Text
 * passes to and from hunspell through toDictionary and fromDictionary, which follow the character
 * set the open dictionary declares. addWord writes its list to disk at once, while setUserWords,
 * setAutoCorrections and setDictionary change memory only, until save() is called.
 */
#include "platform/spelling/spell_checker.h"

#include "foundation/filesaving/file_saving.h"
#include "foundation/folders/folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSettings>
#include <QStringDecoder>
#include <QStringEncoder>

#include <hunspell.hxx>

#include <algorithm>

namespace {

const char kConfigFile[] = "Spell.cfg";
const char kUserFile[] = "Spell.dic";
const char kAutoCorrectFile[] = "AutoCorrect.lst";

// Gives the path without a suffix, from the first folder that holds both files. A lone .aff in an
// earlier folder therefore does not hide a complete pair in a later one. Empty when no folder has
// both.
QString dictionaryBase(const QString& name)
{
    for (const QString& folder : DictionaryFolders()) {
        const QString base = folder + QLatin1Char('/') + name;
        if (QFileInfo::exists(base + QStringLiteral(".aff")) && QFileInfo::exists(base + QStringLiteral(".dic")))
            return base;
    }
    return QString();
}

// A file that cannot be opened gives an empty list, just like an empty file, so a first run needs
// no special case. Empty lines are dropped.
QStringList readLines(const QString& path)
{
    QFile file(path);
    QStringList lines;
    if (!file.open(QIODevice::ReadOnly))
        return lines;
    for (const QString& line : QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'))) {
        QString text = line;
        // Lists with CRLF line ends work too: "teh\r" becomes "teh". With the carriage return left
        // on, the entry would never equal a typed word.
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        if (!text.isEmpty())
            lines.append(text);
    }
    return lines;
}

bool writeLines(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    for (const QString& line : lines)
        bytes += line.toUtf8() + '\n';
    // On failure the old list stays.
    return writeFileAtomically(path, bytes).saved();
}

// A word of a list file: no line breaks, no tabs, no surrounding blanks.
QString cleanWord(const QString& word)
{
    // A tab left inside would split an auto-correct line in the wrong place, and a line break
    // would make two entries of one. Trimming first is enough: the ends are then non-blank
    // characters, which the removals leave alone. "bad\tpair" becomes "badpair".
    QString text = word.trimmed();
    text.remove(QLatin1Char('\t'));
    text.remove(QLatin1Char('\r'));
    text.remove(QLatin1Char('\n'));
    return text;
}

}  // namespace

QStringList DictionaryFolders()
{
    return {QStringLiteral("/usr/share/hunspell"), QStringLiteral("/usr/share/myspell/dicts")};
}

QStringList AvailableDictionaries()
{
    // A set, because the same name can be installed in more than one folder. Its order is
    // arbitrary, hence the sort below.
    QSet<QString> names;
    for (const QString& folder : DictionaryFolders()) {
        const QStringList affixes = QDir(folder).entryList({QStringLiteral("*.aff")}, QDir::Files | QDir::Readable);
        for (const QString& aff : affixes) {
            // Cuts the four characters of ".aff": "en_US.aff" gives "en_US".
            const QString name = aff.chopped(4);
            if (QFileInfo::exists(folder + QLatin1Char('/') + name + QStringLiteral(".dic")))
                names.insert(name);
        }
    }
    QStringList list(names.begin(), names.end());
    std::sort(list.begin(), list.end());
    return list;
}

QString DefaultDictionary()
{
    const QStringList names = AvailableDictionaries();
    if (names.contains(QStringLiteral("en_US")))
        return QStringLiteral("en_US");
    return names.isEmpty() ? QString() : names.first();
}

struct SpellChecker::Impl {
    // Null until open() first succeeds. The methods that use it test for that.
    std::unique_ptr<Hunspell> hunspell;
    QString dictionary;
    QByteArray encoding;  // the dictionary's character set, as Qt names it
    bool utf8 = true;
    // In order of entry and without duplicates: each place that appends tests contains() first.
    QStringList userWords;
    QSet<QString> ignored;
    // May hold the same wrong word twice. autoCorrection searches from the front, so the earlier
    // pair wins.
    std::vector<AutoCorrectPair> autoCorrections;

    // Hunspell compares bytes in the dictionary's own character set. With a Latin-1 dictionary "é"
    // has to arrive as one byte, not as the two of UTF-8, or the word would not be found.
    std::string toDictionary(const QString& word) const
    {
        if (utf8)
            return word.toStdString();
        QStringEncoder encoder(encoding.constData());
        const QByteArray bytes = encoder.encode(word);
        return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    }

    QString fromDictionary(const std::string& text) const
    {
        if (utf8)
            return QString::fromStdString(text);
        QStringDecoder decoder(encoding.constData());
        return decoder.decode(QByteArray::fromStdString(text));
    }

    // A name without a file pair returns before any member changes, so the previous dictionary
    // stays in use. setDictionary relies on this.
    bool open(const QString& name)
    {
        const QString base = dictionaryBase(name);
        if (base.isEmpty())
            return false;
        const QByteArray aff = QFile::encodeName(base + QStringLiteral(".aff"));
        const QByteArray dic = QFile::encodeName(base + QStringLiteral(".dic"));
        auto opened = std::make_unique<Hunspell>(aff.constData(), dic.constData());
        const QByteArray set = QByteArray::fromStdString(opened->get_dict_encoding()).trimmed();
        hunspell = std::move(opened);
        dictionary = name;
        utf8 = set.isEmpty() || set.compare("UTF-8", Qt::CaseInsensitive) == 0;
        encoding = set;
        if (!utf8 && !QStringEncoder(encoding.constData()).isValid())
            utf8 = true;  // a character set Qt lacks: words outside ASCII are then rejected
        // A new Hunspell object knows none of the user's words, so they would be lost on each
        // change of dictionary without this loop. It has to follow the assignments of utf8 and
        // encoding, which toDictionary reads.
        for (const QString& word : userWords)
            hunspell->add(toDictionary(word));
        return true;
    }
};

SpellChecker::SpellChecker() : impl_(std::make_unique<Impl>())
{
    QSettings config(SettingsFile(QLatin1String(kConfigFile)), QSettings::IniFormat);
    load(config.value(QStringLiteral("Spell/Dictionary")).toString());
}

SpellChecker::SpellChecker(const QString& dictionary) : impl_(std::make_unique<Impl>())
{
    load(dictionary);
}

// Defined here because unique_ptr needs the complete Impl to delete it, and the header only
// declares that type.
SpellChecker::~SpellChecker() = default;

void SpellChecker::load(const QString& dictionary)
{
    for (const QString& word : readLines(SettingsFile(QLatin1String(kUserFile))))
        if (!impl_->userWords.contains(word))
            impl_->userWords.append(word);
    for (const QString& line : readLines(SettingsFile(QLatin1String(kAutoCorrectFile)))) {
        const qsizetype tab = line.indexOf(QLatin1Char('\t'));
        // Both sides of the first tab must hold text. In "teh\tthe" the tab is at 3 and the right
        // word starts at 4. "\tthe" (tab at 0), "teh\t" (4 is not below the size 4) and a line
        // without a tab (-1) are skipped. autoCorrection reads the first character of the right
        // word and depends on this.
        if (tab > 0 && tab + 1 < line.size())
            impl_->autoCorrections.emplace_back(line.left(tab), line.mid(tab + 1));
    }
    // When the default cannot be opened either, hunspell stays null and the checker accepts every
    // word. After a fallback, dictionary holds the name really opened, and save() writes that one.
    if (dictionary.isEmpty() || !impl_->open(dictionary))
        impl_->open(DefaultDictionary());
}

bool SpellChecker::isOpen() const
{
    return impl_->hunspell != nullptr;
}

QString SpellChecker::dictionary() const
{
    return impl_->dictionary;
}

bool SpellChecker::setDictionary(const QString& name)
{
    // The hunspell test matters for a closed checker: its dictionary name is empty, so an empty
    // name would otherwise count as already open.
    if (name == impl_->dictionary && impl_->hunspell)
        return true;
    return impl_->open(name);
}

bool SpellChecker::check(const QString& word) const
{
    if (word.isEmpty() || !impl_->hunspell)
        return true;
    // Matches the exact spelling, case included: ignoring "qwzx" does not cover "Qwzx".
    if (impl_->ignored.contains(word))
        return true;
    // The user's own words are found here as well, since they were added to the Hunspell object.
    if (impl_->hunspell->spell(impl_->toDictionary(word)))
        return true;
    return ignoreWordHook && ignoreWordHook(word);
}

QStringList SpellChecker::suggest(const QString& word) const
{
    QStringList list;
    if (word.isEmpty() || !impl_->hunspell)
        return list;
    for (const std::string& text : impl_->hunspell->suggest(impl_->toDictionary(word)))
        list.append(impl_->fromDictionary(text));
    return list;
}

QStringList SpellChecker::userWords() const
{
    return impl_->userWords;
}

void SpellChecker::addWord(const QString& word)
{
    const QString text = cleanWord(word);
    if (text.isEmpty() || impl_->userWords.contains(text))
        return;
    impl_->userWords.append(text);
    if (impl_->hunspell)
        impl_->hunspell->add(impl_->toDictionary(text));
    writeLines(SettingsFile(QLatin1String(kUserFile)), impl_->userWords);
}

void SpellChecker::setUserWords(const QStringList& words)
{
    // Has to run before the list is cleared, as the list is the only record of which words were
    // added to the open dictionary.
    for (const QString& old : impl_->userWords)
        if (impl_->hunspell)
            impl_->hunspell->remove(impl_->toDictionary(old));
    impl_->userWords.clear();
    for (const QString& word : words) {
        const QString text = cleanWord(word);
        if (!text.isEmpty() && !impl_->userWords.contains(text))
            impl_->userWords.append(text);
    }
    for (const QString& word : impl_->userWords)
        if (impl_->hunspell)
            impl_->hunspell->add(impl_->toDictionary(word));
}

void SpellChecker::ignoreAll(const QString& word)
{
    if (!word.isEmpty())
        impl_->ignored.insert(word);
}

bool SpellChecker::isIgnored(const QString& word) const
{
    return impl_->ignored.contains(word);
}

void SpellChecker::clearIgnored()
{
    impl_->ignored.clear();
}

const std::vector<AutoCorrectPair>& SpellChecker::autoCorrections() const
{
    return impl_->autoCorrections;
}

void SpellChecker::setAutoCorrections(const std::vector<AutoCorrectPair>& pairs)
{
    impl_->autoCorrections.clear();
    for (const AutoCorrectPair& pair : pairs) {
        const QString wrong = cleanWord(pair.first);
        const QString right = cleanWord(pair.second);
        // Drops a pair with an empty side, which keeps the rule that autoCorrection can read the
        // first character of the right word.
        if (!wrong.isEmpty() && !right.isEmpty())
            impl_->autoCorrections.emplace_back(wrong, right);
    }
}

QString SpellChecker::autoCorrection(const QString& word) const
{
    if (word.isEmpty())
        return QString();
    // The exact spelling goes first, so a pair stored with a capital wins over one reached by
    // lowering the first letter.
    for (const AutoCorrectPair& pair : impl_->autoCorrections)
        if (pair.first == word)
            return pair.second;
    // "Teh" finds the pair ("teh", "the") and becomes "The".
    if (word[0].isUpper()) {
        // Only the first letter is lowered. "TEH" becomes "tEH" and does not find the pair for
        // "teh".
        const QString lowered = word[0].toLower() + word.mid(1);
        for (const AutoCorrectPair& pair : impl_->autoCorrections)
            if (pair.first == lowered)
                return pair.second[0].toUpper() + pair.second.mid(1);
    }
    return QString();
}

bool SpellChecker::save() const
{
    {
        QSettings config(SettingsFile(QLatin1String(kConfigFile)), QSettings::IniFormat);
        config.setValue(QStringLiteral("Spell/Dictionary"), impl_->dictionary);
        // Forces the write now, so that status() below reports how it went. Left to the
        // destructor, a failure would go unnoticed.
        config.sync();
        if (config.status() != QSettings::NoError)
            return false;
    }
    QStringList pairs;
    for (const AutoCorrectPair& pair : impl_->autoCorrections)
        pairs.append(pair.first + QLatin1Char('\t') + pair.second);
    // The result is kept aside rather than returned, so a failure here does not stop the
    // auto-correct list from being written.
    const bool users = writeLines(SettingsFile(QLatin1String(kUserFile)), impl_->userWords);
    return writeLines(SettingsFile(QLatin1String(kAutoCorrectFile)), pairs) && users;
}
