// The application's resource files: the first-run reference lists, the
// auto-completion word lists and the language table.
//
// Resources are found in $VLM_RESOURCES_DIR when it is set (tests), else in
// an installed copy's share/vellumine folder beside its bin folder, else in
// the source tree's resources folder. A resource
// that cannot be read is simply absent; callers decide what that means.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace vlm {

// The folder the resources are read from.
QString resourcesFolder();
// The path of the resource with this file name ("db_default_genres.txt").
QString resourcePath(const QString& fileName);
// The resource read as UTF-8 text; absent when it cannot be read.
std::optional<QString> readResourceText(const QString& fileName);
// The non-empty lines, in file order, of "db_default_<list>.txt"; absent when
// the file cannot be read. Lines are split at line feeds only.
std::optional<QStringList> defaultTokens(const QString& list);

}  // namespace vlm
