/*
 * Converts query parameters to and from their stream form and finds them by name. Names are UTF-8
 * in memory and ANSI in the stream, so they are converted on each save and load. Saving a list
 * writes the count and then its parameters in order; a reader takes the count itself and calls
 * LoadFromStream once per parameter.
 */
#include "engine/sql/sql_params.h"

#include "base/errors/errors.h"
#include "engine/base/streams.h"
#include "base/codepage/codepage.h"

#include <vector>

namespace ruv {

bool SameNameAscii(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // Bytes outside a-z are compared as they are, so "é" and "É" differ.
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'a' && x <= 'z')
            x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<char>(y - 'a' + 'A');
        if (x != y)
            return false;
    }
    return true;
}

void TRUVSQLParam::LoadFromStream(TRUVStream& stream)
{
    const int32_t length = ReadInt32FromStream(stream, 11190);
    const int64_t position = stream.GetPosition();
    const int64_t available = stream.GetSize() - position;
    // A prefix of 3 with 2 bytes left raises 11191 with 0 bytes read.
    if (length < 0 || length > available)
        throw ERUVException::Fmt(length < 0 ? 11190 : 11191,
                                 "Cannot read from stream. Position = %d, Stream size = %d, Block size = %d, "
                                 "Bytes Read = %d",
                                 int32_t(position), int32_t(stream.GetSize()), length, 0);
    std::string ansi(static_cast<size_t>(length), '\0');
    if (length > 0)
        ReadBufferFromStream(ansi.data(), length, stream, 11191);
    Name = ansiToUtf8(ansi);
    TRUVVariant::LoadFromStream(stream);
}

void TRUVSQLParam::SaveToStream(TRUVStream& stream) const
{
    // The prefix counts converted bytes: "é" is two in UTF-8 but one here.
    const std::string ansi = utf8ToAnsi(Name);
    WriteInt32ToStream(stream, static_cast<int32_t>(ansi.size()), 11192);
    if (!ansi.empty())
        WriteBufferToStream(ansi.data(), static_cast<int32_t>(ansi.size()), stream, 11193);
    TRUVVariant::SaveToStream(stream);
}

void TRUVSQLParam::Assign(const TRUVVariant& source, bool copy)
{
    TRUVVariant::Assign(source, copy);
    // A plain variant carries no name, so the present one stays.
    if (const auto* param = dynamic_cast<const TRUVSQLParam*>(&source))
        Name = param->Name;
}

TRUVSQLParam* TRUVSQLParams::AddParam()
{
    // Each parameter has its own allocation, so returned pointers survive later growth of the
    // vector, until Clear.
    items_.push_back(std::make_unique<TRUVSQLParam>());
    return items_.back().get();
}

void TRUVSQLParams::Clear() { items_.clear(); }

TRUVSQLParam* TRUVSQLParams::FindParam(const std::string& name) const
{
    for (const auto& item : items_)
        if (SameNameAscii(item->Name, name))
            return item.get();
    return nullptr;
}

void TRUVSQLParams::SaveToStream(TRUVStream& stream) const
{
    WriteInt32ToStream(stream, Count(), 11189);
    for (const auto& item : items_)
        item->SaveToStream(stream);
}

}  // namespace ruv
