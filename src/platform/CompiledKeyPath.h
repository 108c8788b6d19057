// A key path split into its keys once, for reading the same path from many
// objects (filters and sorts over a whole library). valueFrom() gives what
// valueForKeyPath gives; it steps through records, dictionaries and lists
// itself and hands paths with "@" operators, and values of other kinds, to
// valueForKeyPath.
#pragma once

#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace vlm {

class CompiledKeyPath {
public:
    CompiledKeyPath() = default;
    explicit CompiledKeyPath(const QString& path);

    const QString& path() const { return path_; }
    QVariant valueFrom(const QVariant& object) const;
    // The same, read in place where the objects keep it (good until they
    // change), else made in `buffer`.
    const QVariant& valueFrom(const QVariant& object, QVariant& buffer) const;
    // Calls `test` with each value an ANY comparison looks at, in order (the
    // items of valueFrom() when it is a list, else that value, and nothing
    // for a missing value) until `test` answers true; answers whether it did.
    // It reads no further than that and builds no list on the way.
    bool anyValueFrom(const QVariant& object, const std::function<bool(const QVariant&)>& test) const;

private:
    QString path_;
    QStringList keys_;
    bool hasOperator_ = false;
};

}  // namespace vlm
