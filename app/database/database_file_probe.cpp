// The header check of database_file_probe.h, read field by field through
// the engine's own header reader.
#include "app/database/database_file_probe.h"

#include "engine/storage/disk_page_manager.h"

#include <QFile>
#include <QFileInfo>

#include <cstdint>
#include <vector>

// Decides from the first bytes of a file whether it is a database, with the cheap tests first: a
// regular file, then one that opens, then one long enough for a header, then the header's own
// fields. Any failure on the way gives false, without a reason.
bool IsDatabaseFileOnDisk(const QString& FileName)
{
    if (!QFileInfo(FileName).isFile())
        return false;
    QFile file(FileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.read(ruv::DatabaseHeaderSize);
    // A file shorter than a header gives fewer bytes than asked for; Read must not be handed such
    // a short buffer.
    if (bytes.size() < ruv::DatabaseHeaderSize)
        return false;
    const ruv::TRUVDatabaseHeader header =
        ruv::TRUVDatabaseHeader::Read(reinterpret_cast<const uint8_t*>(bytes.constData()));
    // The version range is half open: the minimum is accepted, the maximum itself is refused.
    return header.HasSignature() && header.Version >= ruv::MinimumFormatVersion &&
           header.Version < ruv::MaximumFormatVersion && header.PageSize >= ruv::MinimumDatabasePageSize &&
           header.HeaderSize >= ruv::DatabaseHeaderSize && header.PageCount >= 3;
}
