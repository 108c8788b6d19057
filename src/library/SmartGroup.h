// A smart list: a stored query over all comics, kept in `predicateData` as a
// keyed archive of a predicate or, in lists of older stores, of a rule
// collection. Reading the archive decodes only those classes.
//
// predicate() caches what it read together with the bytes it was read from,
// so a change of `predicateData` by any road (key-value access, undo, a
// refresh) is never answered with the old rules.
#pragma once

#include <QByteArray>
#include <optional>

#include "library/Group.h"
#include "platform/Predicate.h"

namespace vlm {

class SmartGroup : public Group {
public:
    bool isSmartGroup() const override { return true; }
    bool canEditPredicate() const override { return true; }
    QString summaryString() const override { return QStringLiteral("Boring summary for smart group"); }
    QString groupImageName() const override;
    void setGroupImageName(const QString& name) override;

    // The unarchived predicate data: a PredicatePtr or a SmartRuleCollection
    // in a QVariant; null when there is no data or it cannot be read.
    QVariant predicate() override;
    // A PredicatePtr, a SmartRuleCollection or null (removes the data).
    void setPredicate(const QVariant& predicate) override;
    // The predicate to filter with: the stored one, or the translation of a
    // stored rule collection; null when there is none.
    PredicatePtr filterPredicate();

    // Decodes keyed-archive data as a list predicate (the two classes only).
    static QVariant unarchivePredicateData(const QByteArray& data, Error* error = nullptr);

    void awakeFromInsert() override { commonAwake(); }
    void awakeFromFetch() override { commonAwake(); }
    void didTurnIntoFault() override;

private:
    void commonAwake() {}
    bool isCachedObject(const QVariant& predicate) const;

    std::optional<QVariant> cachedPredicate_;
    QByteArray cachedFrom_;
    QString groupImageName_;
};

}  // namespace vlm
