/*
 * Finds a compiled-in resource by comparing the names under :/rcdata without case, since Qt's
 * resource paths are case-sensitive.
 */
#include "cmdpanel/rcdata.h"

#include <QDir>
#include <QFile>

namespace cmdpanel {

std::optional<std::string> load_rcdata(const std::string& name) {
  QDir dir(":/rcdata");
  for (const QString& entry : dir.entryList(QDir::Files)) {
    if (entry.compare(QString::fromStdString(name), Qt::CaseInsensitive) != 0) continue;
    QFile file(dir.filePath(entry));
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    QByteArray bytes = file.readAll();
    // The explicit length keeps NUL bytes inside the data.
    return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
  }
  return std::nullopt;
}

}  // namespace cmdpanel
