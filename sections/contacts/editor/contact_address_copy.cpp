// Address copy and paste texts (see contact_address_copy.h).
#include "sections/contacts/editor/contact_address_copy.h"

#include <QStringList>

#include <algorithm>
#include <iterator>

using namespace Qt::StringLiterals;

namespace {

// Turns an address into clipboard text and back, and tells whether that text is still the copied
// one, with every line end brought to CR LF first so that splitting and comparing agree.
QString withCrLf(QString Text)
{
    // CR LF is reduced first; otherwise its CR would become a second line break.
    Text.replace(u"\r\n"_s, u"\n"_s);
    Text.replace(u'\r', u'\n');
    return Text.replace(u"\n"_s, u"\r\n"_s);
}

} // namespace

QString AddressClipboardText(const TContactAddress& Address)
{
    return QStringList{withCrLf(Address.Street), Address.City, Address.State, Address.PostalCode, Address.Country}
        .join(u"\r\n"_s);
}

TContactAddress AddressFromLines(const QString& Text)
{
    QString text = withCrLf(Text);
    if (text.endsWith(u"\r\n"_s))
        text.chop(2);
    const QStringList lines = text.isEmpty() ? QStringList() : text.split(u"\r\n"_s);
    TContactAddress address;
    QString* fields[] = {&address.Country, &address.PostalCode, &address.State, &address.City};
    QStringList street;
    for (auto line = lines.crbegin(); line != lines.crend(); ++line) {
        // For the lines "Springfield", "", "12345", "USA", the empty line leaves the state empty,
        // so "Springfield" becomes the state, not the city.
        QString** empty = std::find_if(std::begin(fields), std::end(fields), [](QString* Field) { return Field->isEmpty(); });
        if (empty != std::end(fields))
            **empty = *line;
        else
            street.prepend(*line);
    }
    address.Street = street.join(u"\r\n"_s);
    return address;
}

bool IsCopiedAddressText(const QString& Text, const QString& Copied)
{
    return !Copied.isEmpty() && withCrLf(Text) == withCrLf(Copied);
}
