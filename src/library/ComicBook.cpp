/*
 * Answers a comic's derived keys on top of its stored attributes. valueForKey() takes each derived
 * key to its own method and hands the rest to the base class, while
 * keyPathsForValuesAffectingValueForKey() names the stored keys whose change must announce a
 * derived one. A derived key added to one of these two methods therefore usually needs a line in
 * the other. The methods read storage through ManagedObject:: explicitly, which goes past the
 * override here. The size label and the reading-list place are not stored: they live in an Extras
 * block that is made when first needed.
 */
#include "library/ComicBook.h"

#include <QStringList>
#include <algorithm>
#include <array>
#include <limits>

#include "platform/ManagedObjectContext.h"

namespace vlm {

namespace {

// The position in both tables is the stored archiveType, so reordering them would relabel the
// comics of existing libraries: 1 gives "Comic Book Archive ZIP" here and "cbz" below.
const std::array<const char*, 4> kTypeLabels = {"Comic Book Archive RAR", "Comic Book Archive ZIP",
                                                 "Comic Book Folder", "Comic Book Archive PDF"};
const std::array<const char*, 4> kTypeShortLabels = {"cbr", "cbz", "Folder", "pdf"};

QString tableEntry(const std::array<const char*, 4>& table, int index) {
    // The test comes before the cast to size_t, where a negative index would turn into a huge one.
    // An index of 4 or -1 gives an empty label.
    if (index < 0 || index >= int(table.size())) return {};
    return QString::fromLatin1(table[size_t(index)]);
}

}  // namespace

QVariant ComicBook::valueForKey(const QString& key) const {
    if (key == QLatin1String("statusImage")) {
        const QString name = statusImage();
        // No image is answered as an invalid variant, not as an empty string, so that observers
        // and predicates see an absent value.
        return name.isEmpty() ? QVariant() : QVariant(name);
    }
    if (key == QLatin1String("archiveSizeMBLabel")) return archiveSizeMBLabel();
    if (key == QLatin1String("archiveTypeLabel")) return archiveTypeLabel();
    if (key == QLatin1String("archiveTypeShortLabel")) return archiveTypeShortLabel();
    if (key == QLatin1String("creditsDescription")) return creditsDescription();
    if (key == QLatin1String("issue")) return qint64(issue());
    if (key == QLatin1String("numPages")) return qint64(numPages());
    if (key == QLatin1String("displayOrder")) return displayOrder();
    return ManagedObject::valueForKey(key);
}

bool ComicBook::setValueForKey(const QString& key, const QVariant& value) {
    // Answering true makes a write to the derived key count as handled, and it never reaches the
    // base class.
    if (key == QLatin1String("statusImage")) return true;  // derived: nothing to store
    if (key == QLatin1String("displayOrder")) {
        setDisplayOrder(value);
        return true;
    }
    return ManagedObject::setValueForKey(key, value);
}

QStringList ComicBook::keyPathsForValuesAffectingValueForKey(const QString& key) const {
    if (key == QLatin1String("statusImage")) return {QStringLiteral("status")};
    if (key == QLatin1String("displayOrder")) return {QStringLiteral("status")};
    if (key == QLatin1String("archiveSizeMBLabel")) return {QStringLiteral("archiveSize")};
    if (key == QLatin1String("archiveTypeLabel") || key == QLatin1String("archiveTypeShortLabel"))
        return {QStringLiteral("archiveType")};
    if (key == QLatin1String("creditsDescription"))
        return {QStringLiteral("credits"), QStringLiteral("credits.person"), QStringLiteral("credits.role.name")};
    if (key == QLatin1String("issue")) return {QStringLiteral("issueLabel")};
    if (key == QLatin1String("numPages")) return {QStringLiteral("pages")};
    return ManagedObject::keyPathsForValuesAffectingValueForKey(key);
}

int ComicBook::status() const { return int(ManagedObject::valueForKey(QStringLiteral("status")).toLongLong()); }

void ComicBook::setStatus(int status) { ManagedObject::setValueForKey(QStringLiteral("status"), qint64(status)); }

QString ComicBook::statusImage() const {
    const int s = status();
    // The bits are tested, not the whole value, and the missing file wins: status 3 gives
    // "badurl", 1 gives "visible", 0 gives no image.
    if (s & 2) return QStringLiteral("badurl");
    if (s & 1) return QStringLiteral("visible");
    return {};
}

quint64 ComicBook::archiveSize() const {
    return quint64(ManagedObject::valueForKey(QStringLiteral("archiveSize")).toLongLong());
}

void ComicBook::setArchiveSize(quint64 size) {
    ManagedObject::setValueForKey(QStringLiteral("archiveSize"), qint64(size));
}

QString ComicBook::archiveSizeMBLabel() const {
    const qint64 stored = ManagedObject::valueForKey(QStringLiteral("archiveSize")).toLongLong();
    Extras& e = extras();
    // The label is made again only when the stored size differs from the one it was made from. A
    // stored -1 equals the initial labelSize, so the empty label is tested too. 1572864 bytes
    // divided by 1048576 give "1.5 MB".
    if (stored != e.labelSize || e.sizeLabel.isEmpty()) {
        const float megabytes = float(double(quint64(stored)) / 1048576.0);
        e.sizeLabel = QString::asprintf("%.1f MB", double(megabytes));
        e.labelSize = stored;
    }
    return e.sizeLabel;
}

QString ComicBook::archiveTypeLabel() const {
    return archiveTypeLabel(int(ManagedObject::valueForKey(QStringLiteral("archiveType")).toLongLong()));
}

QString ComicBook::archiveTypeShortLabel() const {
    return archiveTypeShortLabel(int(ManagedObject::valueForKey(QStringLiteral("archiveType")).toLongLong()));
}

QString ComicBook::archiveTypeLabel(int archiveType) { return tableEntry(kTypeLabels, archiveType); }

QString ComicBook::archiveTypeShortLabel(int archiveType) { return tableEntry(kTypeShortLabels, archiveType); }

QString ComicBook::creditsDescription() const {
    QStringList parts;
    for (ManagedObject* credit : objectsForKey(QStringLiteral("credits"))) {
        const QString person = credit->valueForKey(QStringLiteral("person")).toString();
        const QString role = credit->valueForKeyPath(QStringLiteral("role.name")).toString();
        if (person.isEmpty() || role.isEmpty()) continue;
        // The two-argument arg() replaces both places in one pass, so a person's name that itself
        // contains "%2" stays as it is.
        parts << QStringLiteral("%1 (%2)").arg(person, role);
    }
    return parts.isEmpty() ? QStringLiteral("-") : parts.join(QStringLiteral(", "));
}

int ComicBook::integerValue(const QString& text) {
    qsizetype i = 0;
    while (i < text.size() && text[i].isSpace()) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-'))) {
        negative = text[i] == QLatin1Char('-');
        ++i;
    }
    // The value is capped at 2147483648, one above the largest int, after each digit. That keeps
    // the next multiplication far inside 64 bits and still lets "-2147483648" come out exactly,
    // while the same digits without a sign end as 2147483647. "12a" stops at the letter and gives
    // 12.
    qint64 value = 0;
    for (; i < text.size() && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'); ++i) {
        value = value * 10 + (text[i].unicode() - '0');
        // A run too long for an int saturates instead of wrapping.
        if (value > qint64(std::numeric_limits<int>::max()) + 1) value = qint64(std::numeric_limits<int>::max()) + 1;
    }
    if (negative) return int(std::max(-value, qint64(std::numeric_limits<int>::min())));
    return int(std::min(value, qint64(std::numeric_limits<int>::max())));
}

int ComicBook::issue() const { return integerValue(ManagedObject::valueForKey(QStringLiteral("issueLabel")).toString()); }

int ComicBook::numPages() const {
    // Counted without reading a page record unless the pages are in memory
    // already: the table's column and its sort ask this of every comic.
    if (ManagedObjectContext* context = managedObjectContext())
        if (const auto count = context->countOfToMany(this, QStringLiteral("pages"))) return int(*count);
    // Reached without a context or when it gives no count; this way fetches the page objects
    // themselves.
    return int(objectsForKey(QStringLiteral("pages")).size());
}

void ComicBook::setDisplayOrder(const QVariant& order) {
    willChangeValueForKey(QStringLiteral("displayOrder"));
    // Clearing the place of a comic that has no Extras allocates nothing, though observers are
    // still told.
    if (extras_ || order.isValid()) extras().displayOrder = order;
    didChangeValueForKey(QStringLiteral("displayOrder"));
}

ComicBook::Extras& ComicBook::extras() const {
    if (!extras_) extras_ = std::make_unique<Extras>();
    return *extras_;
}

}  // namespace vlm
