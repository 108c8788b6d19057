#include "library/Group.h"

#include <QDebug>
#include <QMutex>
#include <QPainter>
#include <QPainterPath>
#include <stdexcept>

#include "platform/Archiver.h"

namespace vlm {

namespace {

QString s(const char* text) { return QString::fromLatin1(text); }

QMutex actionsLock;
QSet<QString>& knownActions() {
    static QSet<QString> actions;
    return actions;
}

// The icons are drawn rather than loaded so the library needs no image files.
// Three book spines on a shelf, for the library list.
QImage drawLibraryIcon() {
    QImage image(14, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QColor colours[] = {QColor(200, 90, 60), QColor(70, 130, 210), QColor(90, 160, 90)};
    for (int i = 0; i < 3; ++i) {
        painter.setBrush(colours[i]);
        painter.drawRoundedRect(QRectF(1.5 + i * 4, 2 + (i == 1 ? 1 : 0), 3.2, 9 - (i == 1 ? 1 : 0)), 0.8, 0.8);
    }
    painter.setBrush(QColor(110, 110, 110));
    painter.drawRect(QRectF(0.5, 11.5, 13, 1.5));
    return image;
}

QImage drawIcon(bool smart) {
    QImage image(14, 14, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    if (smart) {
        // A gear-like rosette in purple.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(128, 80, 200));
        painter.drawEllipse(QRectF(1, 1, 12, 12));
        painter.setBrush(Qt::white);
        painter.drawEllipse(QRectF(4.5, 4.5, 5, 5));
    } else {
        // Three lines of a list on a blue page.
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(70, 130, 210));
        painter.drawRoundedRect(QRectF(1, 1, 12, 12), 2, 2);
        painter.setPen(QPen(Qt::white, 1.5));
        for (int y : {4, 7, 10}) painter.drawLine(QPointF(3.5, y), QPointF(10.5, y));
    }
    return image;
}

}  // namespace

void Group::mustOverride(const char* selector) {
    const QString reason = QStringLiteral("You must override %1 in a subclass").arg(QString::fromLatin1(selector));
    qCritical().noquote() << reason;
    throw std::logic_error(reason.toStdString());
}

QVariant Group::valueForKey(const QString& key) const {
    if (key == QLatin1String("nameWithImage")) {
        const QString n = name();
        return QString(u' ' + n);
    }
    if (key == QLatin1String("summaryString")) {
        const QString summary = summaryString();
        return summary.isNull() ? QVariant() : QVariant(summary);
    }
    if (key == QLatin1String("isSmartGroup")) return isSmartGroup();
    if (key == QLatin1String("allowsMembers")) return allowsMembers();
    if (key == QLatin1String("canEditPredicate")) return canEditPredicate();
    if (key == QLatin1String("groupImageName")) {
        const QString image = groupImageName();
        return image.isNull() ? QVariant() : QVariant(image);
    }
    return CRManagedObject::valueForKey(key);
}

bool Group::setValueForKey(const QString& key, const QVariant& value) {
    if (key == QLatin1String("nameWithImage")) {
        setNameWithImage(value.toString());
        return true;
    }
    if (key == QLatin1String("name")) {
        // A renamed list redraws its attributed name.
        cachedNameWithImage_.reset();
    }
    return CRManagedObject::setValueForKey(key, value);
}

QStringList Group::keyPathsForValuesAffectingValueForKey(const QString& key) const {
    if (key == QLatin1String("nameWithImage")) return {s("name")};
    return CRManagedObject::keyPathsForValuesAffectingValueForKey(key);
}

QString Group::name() const { return CRManagedObject::valueForKey(s("name")).toString(); }
void Group::setName(const QString& name) { setValueForKey(s("name"), name.isNull() ? QVariant() : QVariant(name)); }
int Group::priority() const { return int(CRManagedObject::valueForKey(s("priority")).toLongLong()); }
void Group::setPriority(int priority) { setValueForKey(s("priority"), qint64(priority)); }
bool Group::isDefault() const { return CRManagedObject::valueForKey(s("isDefault")).toBool(); }
void Group::setIsDefault(bool flag) { setValueForKey(s("isDefault"), flag); }
bool Group::isEditable() const { return CRManagedObject::valueForKey(s("isEditable")).toBool(); }
void Group::setIsEditable(bool flag) { setValueForKey(s("isEditable"), flag); }

std::optional<QVector<SortDescriptor>> Group::sortDescriptors() const {
    const QByteArray data = CRManagedObject::valueForKey(s("sortDescriptorsData")).toByteArray();
    if (data.isEmpty()) return std::nullopt;
    const auto value = Archiver::unarchiveObject(data, nullptr, {s("SortDescriptor")});
    if (!value || value->typeId() != QMetaType::QVariantList) return std::nullopt;
    QVector<SortDescriptor> descriptors;
    for (const QVariant& d : value->toList()) {
        if (d.metaType() != QMetaType::fromType<SortDescriptor>()) return std::nullopt;
        descriptors.push_back(d.value<SortDescriptor>());
    }
    return descriptors;
}

void Group::setSortDescriptors(const std::optional<QVector<SortDescriptor>>& descriptors) {
    if (!descriptors) {
        setValueForKey(s("sortDescriptorsData"), QVariant());
        return;
    }
    QVariantList list;
    for (const SortDescriptor& d : *descriptors) list.push_back(QVariant::fromValue(d));
    const auto data = Archiver::archivedData(list);
    setValueForKey(s("sortDescriptorsData"), data ? QVariant(*data) : QVariant());
}

std::optional<QVariantList> Group::tableColumns() const {
    const QByteArray data = CRManagedObject::valueForKey(s("tableColumnsData")).toByteArray();
    if (data.isEmpty()) return std::nullopt;
    // Columns are plain values; the one class name allowed is that of a table
    // column, should the window register one.
    const auto value = Archiver::unarchiveObject(data, nullptr, {s("TableColumn")});
    if (!value || value->typeId() != QMetaType::QVariantList) return std::nullopt;
    return value->toList();
}

void Group::setTableColumns(const std::optional<QVariantList>& columns) {
    const auto data = columns ? Archiver::archivedData(*columns) : std::nullopt;
    setValueForKey(s("tableColumnsData"), data ? QVariant(*data) : QVariant());
}

std::optional<QString> Group::actionSelector() const {
    const QString selector = CRManagedObject::valueForKey(s("selectorName")).toString();
    if (selector.isEmpty()) return std::nullopt;
    if (!isKnownAction(selector)) {
        qWarning().noquote() << "List" << name() << "names an unknown action:" << selector;
        return std::nullopt;
    }
    return selector;
}

void Group::setActionSelector(const std::optional<QString>& selector) {
    const bool store = selector && !selector->isEmpty() && isKnownAction(*selector);
    setValueForKey(s("selectorName"), store ? QVariant(*selector) : QVariant());
}

void Group::registerKnownAction(const QString& selector) {
    QMutexLocker locker(&actionsLock);
    knownActions().insert(selector);
}

bool Group::isKnownAction(const QString& selector) {
    QMutexLocker locker(&actionsLock);
    return knownActions().contains(selector);
}

AttributedName Group::nameWithImage() {
    if (!cachedNameWithImage_) {
        const QImage image = imageNamed(groupImageName());
        cachedNameWithImage_ = AttributedName{image.isNull() ? QImage() : image, u' ' + name()};
    }
    return *cachedNameWithImage_;
}

void Group::setNameWithImage(const QString& name) {
    setName(name);
    willChangeValueForKey(s("nameWithImage"));
    cachedNameWithImage_.reset();
    didChangeValueForKey(s("nameWithImage"));
}

QVariant Group::predicate() { mustOverride("predicate"); }
void Group::setPredicate(const QVariant&) { mustOverride("setPredicate:"); }
void Group::setGroupImageName(const QString&) { mustOverride("setGroupImageName:"); }
void Group::addMembersObject(ManagedObject*) { mustOverride("addMembersObject:"); }
void Group::removeMembersObject(ManagedObject*) { mustOverride("removeMembersObject:"); }
std::vector<ManagedObject*> Group::members() const { mustOverride("members"); }

QImage Group::imageNamed(const QString& name) {
    if (name == QLatin1String("group_normal_list")) {
        static const QImage image = drawIcon(false);
        return image;
    }
    if (name == QLatin1String("group_smart_list")) {
        static const QImage image = drawIcon(true);
        return image;
    }
    if (name == QLatin1String("group_library")) {
        static const QImage image = drawLibraryIcon();
        return image;
    }
    return {};
}

}  // namespace vlm
