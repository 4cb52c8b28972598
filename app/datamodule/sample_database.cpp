// The user's copy of the shipped sample database (see sample_database.h).
// The copy goes through a temporary file beside its target and a rename, and
// the index goes first, so an existing database file always means a whole copy.
#include "app/datamodule/sample_database.h"

#include "app/database/full_text_index.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

QString copyFailure(const QString& Target, const QString& Reason)
{
    return QStringLiteral("The sample database could not be copied to your data folder:\n\n%1\n\n%2")
        .arg(QDir::toNativeSeparators(Target), Reason);
}

// Source copied over Target, owner-only; Reason says why not.
bool copyOwnerOnly(const QString& Source, const QString& Target, QString& Reason)
{
    const QString temporary = Target + QStringLiteral(".copying");
    QFile::remove(temporary);
    QFile source(Source);
    if (!source.copy(temporary)) {
        Reason = source.errorString();
        QFile::remove(temporary);
        return false;
    }
    QFile copy(temporary);
    if (!copy.setPermissions(kOwnerOnly)) {
        Reason = copy.errorString();
        copy.remove();
        return false;
    }
    QFile::remove(Target);
    if (!copy.rename(Target)) {
        Reason = copy.errorString();
        copy.remove();
        return false;
    }
    return true;
}

} // namespace

QString SampleDatabaseFileName() { return QStringLiteral("Zentavo Sample Database.zt3"); }

bool CopySampleDatabase(const QString& Shipped, const QString& Target, QString& Error)
{
    if (QFileInfo::exists(Target))
        return true;
    if (!QFileInfo(Shipped).isFile()) {
        Error = QStringLiteral("The sample database is not installed with this copy of Zentavo:\n\n%1")
                    .arg(QDir::toNativeSeparators(Shipped));
        return false;
    }
    const QString folder = QFileInfo(Target).absolutePath();
    if (!QDir().mkpath(folder)) {
        Error = copyFailure(Target, QStringLiteral("The folder %1 cannot be made.").arg(QDir::toNativeSeparators(folder)));
        return false;
    }
    QString reason;
    // An index left without its database belongs to no copy of ours: the
    // shipped one replaces it.
    const QString shippedIndex = FullTextIndexFileName(Shipped);
    const QString targetIndex = FullTextIndexFileName(Target);
    if (QFileInfo::exists(shippedIndex) && !copyOwnerOnly(shippedIndex, targetIndex, reason)) {
        Error = copyFailure(targetIndex, reason);
        return false;
    }
    if (!copyOwnerOnly(Shipped, Target, reason)) {
        QFile::remove(targetIndex);
        Error = copyFailure(Target, reason);
        return false;
    }
    return true;
}
