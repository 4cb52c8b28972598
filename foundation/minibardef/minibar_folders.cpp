// Folders of the MiniBar definitions.
#include "foundation/minibardef/minibar_folders.h"

#include "foundation/folders/folders.h"

#include <QDir>
#include <QFileInfo>

namespace minibar {

QString ShippedDefinitionFolder() { return ProgramFile(QStringLiteral("System/MiniBar")); }

QString DefinitionSaveFolder() { return DataFolder() + QStringLiteral("/System/MiniBar"); }

QStringList DefinitionFolders() {
  QStringList folders = {ShippedDefinitionFolder()};
  const QString save = DefinitionSaveFolder();
  // Cleaned paths are compared, so a doubled slash or a ".." does not make one folder count twice.
  if (QDir::cleanPath(save) != QDir::cleanPath(folders.front())) folders.append(save);
  return folders;
}

QString FindDefinitionFile(const QString& fileName) {
  // A slash or a dot name could lead out of the folders searched.
  if (fileName.isEmpty() || fileName.contains(u'/') || fileName == u"." || fileName == u"..") return QString();
  for (const QString& folder : DefinitionFolders()) {
    const QString exact = folder + u'/' + fileName;
    if (QFileInfo(exact).isFile()) return exact;
    const QDir dir(folder);
    // A missing folder lists nothing, and the search moves on. A match in another letter case here
    // still comes before an exact one in the next folder.
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden)) {
      if (entry.compare(fileName, Qt::CaseInsensitive) == 0) return dir.filePath(entry);
    }
  }
  return QString();
}

}  // namespace minibar
