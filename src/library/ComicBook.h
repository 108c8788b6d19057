// The record of one comic file or folder in the library.
//
// Besides its stored keys a comic answers derived keys through key-value
// access, so they work in key paths, predicates and bindings: "statusImage",
// "archiveSizeMBLabel", "archiveTypeLabel", "archiveTypeShortLabel",
// "creditsDescription", "issue" and "numPages", each announced when what it
// is made from changes. "displayOrder" is an in-memory value (the comic's
// place in the reading list the library window shows); its observers are
// told whenever the status image changes, since one column shows both.
// Cached values are keyed by what they were made from, so a change that
// bypasses the setters (undo, rollback, a refresh) never leaves them stale.
#pragma once

#include <QString>
#include <QVariant>
#include <memory>

#include "platform/ManagedObject.h"

namespace vlm {

class ComicBook : public ManagedObject {
public:
    // Status values.
    enum Status { Closed = 0, Open = 1, Missing = 2 };

    QVariant valueForKey(const QString& key) const override;
    bool setValueForKey(const QString& key, const QVariant& value) override;
    QStringList keyPathsForValuesAffectingValueForKey(const QString& key) const override;

    int status() const;
    void setStatus(int status);
    // "badurl" when the bit of value 2 is set, else "visible" for the bit of
    // value 1, else empty: the name of the image the status column shows.
    QString statusImage() const;

    quint64 archiveSize() const;
    void setArchiveSize(quint64 size);
    // "%.1f MB" of the size over 2^20, in single precision.
    QString archiveSizeMBLabel() const;
    // The kind's long and short label; empty for a value outside 0 to 3.
    QString archiveTypeLabel() const;
    QString archiveTypeShortLabel() const;
    static QString archiveTypeLabel(int archiveType);
    static QString archiveTypeShortLabel(int archiveType);

    // "person (role)" of every credit with both, joined by ", "; "-" when none.
    QString creditsDescription() const;
    // The integer value of the issue label: its leading digits after
    // optional blanks and a sign; 0 when there are none.
    int issue() const;
    static int integerValue(const QString& text);
    // Every page, hidden ones too, counted from the store (one grouped count
    // for all comics) unless the pages are loaded already.
    int numPages() const;

    QVariant displayOrder() const { return extras_ ? extras_->displayOrder : QVariant(); }
    void setDisplayOrder(const QVariant& order);

private:
    // What few comics of a library ever hold (a place in a reading list, a
    // painted size label): a pointer for the others.
    struct Extras {
        QVariant displayOrder;
        qint64 labelSize = -1;
        QString sizeLabel;
    };
    Extras& extras() const;
    mutable std::unique_ptr<Extras> extras_;
};

}  // namespace vlm
