// A key path split into its keys once, for reading the same path from many
// objects (filters and sorts over a whole library). valueFrom() gives what
// valueForKeyPath gives; it steps through records, dictionaries and lists
// itself and hands paths with "@" operators, and values of other kinds, to
// valueForKeyPath.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>

namespace vlm {

class CompiledKeyPath {
public:
    CompiledKeyPath() = default;
    explicit CompiledKeyPath(const QString& path);

    const QString& path() const { return path_; }
    QVariant valueFrom(const QVariant& object) const;

private:
    QString path_;
    QStringList keys_;
    bool hasOperator_ = false;
};

}  // namespace vlm
