// vlm smart-rule: translate one smart-list rule into its predicate and print
// the predicate's text. vlm query: print the titles of the default library's
// comics that a predicate matches, evaluated in memory as lists are applied
// (so derived keys such as "issue" work); the store is only read.
//
// Values are taken by the kind of the attribute's operators: one text; one or
// two numbers (megabytes for "archiveSize"); one or two dates
// ("yyyy-MM-dd" in the local time zone, or an ISO date and time); for
// "isInTheLast" and "isNotInTheLast" a count and a unit (days, weeks, months
// or 0, 1, 2).
//
// vlm lists: the source list's three sections as the library window shows
// them, each list with the number of comics it shows; with --layout, also
// the sort order and the table columns each list keeps. Opening the library
// adds the built-in lists it lacks, as the application does at start-up;
// nothing else is written.
#include <QDateTime>
#include <QFileInfo>
#include <QSet>

#include "HeadlessLibrary.h"
#include "VlmCommand.h"
#include "library/Group.h"
#include "library/SmartGroup.h"
#include "library/SmartGroupRules.h"
#include "library/LibraryModel.h"
#include "library/SmartRule.h"
#include "librarywindow/logic/SmartGroupPredicate.h"
#include "librarywindow/logic/SourceListSections.h"
#include "platform/FetchRequest.h"
#include "platform/ManagedObject.h"
#include "platform/ManagedObjectContext.h"
#include "platform/PersistentStoreCoordinator.h"
#include "platform/SortDescriptor.h"
#include "platform/StandardFolders.h"

namespace vlm::tool {
namespace {

// Turns command arguments into predicates and runs predicates over the default library. smart-rule
// finds the operator set of an attribute, converts the value texts into parameters keyed for that
// set and lets SmartRule build the predicate. query parses a predicate itself and tests it on each
// fetched comic object, while lists opens the library through HeadlessLibrary, arranges its groups
// into rows and counts the comics of each. The converters return an empty optional for text they
// cannot read, which smartRule turns into a message and exit code 1.
std::optional<QVariant> parseDate(const QString& text) {
    const QDate day = QDate::fromString(text, Qt::ISODate);
    // QDate also accepts an ISO text that goes on after the date, so the length test keeps
    // "2024-05-01T18:30:00" out of this branch; without it the time would be lost. startOfDay
    // gives the first moment of the day in local time, which is not 00:00 where a clock change
    // skips midnight.
    if (day.isValid() && text.size() == 10) return QVariant(day.startOfDay());
    // This format reads seconds with or without a fraction. A text with no offset counts as local
    // time, one ending in "Z" as UTC.
    const QDateTime moment = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (moment.isValid()) return QVariant(moment);
    return std::nullopt;
}

// The whole text must be a number in C notation whatever the user's locale: "1.5" is read, "1,5"
// and an empty text are refused. The flag is needed because a failed conversion returns 0, which
// is also a valid value.
std::optional<QVariant> parseNumber(const QString& text) {
    bool ok = false;
    const double d = text.toDouble(&ok);
    if (!ok) return std::nullopt;
    return QVariant(d);
}

std::optional<QVariant> parseUnit(const QString& text) {
    // The position in this list is the unit's stored value, so the order must stay as it is:
    // "Weeks" is lowered, found at 1 and returned as 1.
    static const QStringList names{QStringLiteral("days"), QStringLiteral("weeks"), QStringLiteral("months")};
    const qsizetype named = names.indexOf(text.toLower());
    if (named >= 0) return QVariant(int(named));
    bool ok = false;
    const int unit = text.toInt(&ok);
    if (!ok) return std::nullopt;
    return QVariant(unit);
}

// Scans the attribute entries of the rules and takes the first whose name matches exactly. An
// unknown attribute gives an empty string, which smartRule reports before it looks at the values.
QString operatorSetOf(const QString& attribute) {
    for (const QVariant& entry : SmartGroupRules::rules().value(QStringLiteral("attributes")).toList())
        if (entry.toMap().value(QStringLiteral("name")).toString() == attribute)
            return entry.toMap().value(QStringLiteral("operator")).toString();
    return {};
}

int smartRule(const QStringList& args) {
    // Three arguments at least means that values holds one or more texts, so values[0] can be read
    // below without a further test.
    if (args.size() < 3) return usage("smart-rule");
    const QString attribute = args[0], op = args[1];
    const QStringList values = args.mid(2);
    const QString set = operatorSetOf(attribute);
    if (set.isEmpty()) {
        err() << "vlm: no such attribute: " << attribute << Qt::endl;
        return 1;
    }

    QVariantMap params;
    // Stores a converted value under its key, or prints the original text as invalid and returns
    // false. The loops below test ok before each value, so only the first bad one is reported.
    auto put = [&](const QString& key, const std::optional<QVariant>& value, const QString& text) {
        if (!value) {
            err() << "vlm: not a valid value: " << text << Qt::endl;
            return false;
        }
        params.insert(key, *value);
        return true;
    };
    bool ok = true;
    if (set == QLatin1String("numberOperators")) {
        // Keys are the base name and a position counted from 1: for "rating" the values 3 and 5
        // become rating1 = 3 and rating2 = 5, for another number attribute number1 and number2.
        const QString base = attribute == QLatin1String("rating") ? QStringLiteral("rating") : QStringLiteral("number");
        if (values.size() > 2) return usage("smart-rule");
        for (int i = 0; i < values.size() && ok; ++i)
            ok = put(base + QString::number(i + 1), parseNumber(values[i]), values[i]);
    } else if (set == QLatin1String("dateOperators")) {
        if (values.size() > 2) return usage("smart-rule");
        // These two operators take a span instead of dates, so the operator has to be known before
        // the values are parsed. "2 weeks" gives last1 = 2 and last2 = 1; with no unit given,
        // last2 is left out of the parameters.
        if (op == QLatin1String("isInTheLast") || op == QLatin1String("isNotInTheLast")) {
            ok = put(QStringLiteral("last1"), parseNumber(values[0]), values[0]);
            if (ok && values.size() > 1) ok = put(QStringLiteral("last2"), parseUnit(values[1]), values[1]);
        } else {
            for (int i = 0; i < values.size() && ok; ++i)
                ok = put(QStringLiteral("date") + QString::number(i + 1), parseDate(values[i]), values[i]);
        }
    } else {
        // Every set other than numbers and dates is handled as text and takes exactly one value,
        // so a text with spaces must reach the program as a single argument.
        if (values.size() != 1) return usage("smart-rule");
        params.insert(QStringLiteral("string1"), values[0]);
    }
    if (!ok) return 1;

    // The operator's name has not been checked against the set up to here, so an unknown one first
    // shows as a null predicate.
    const PredicatePtr predicate = SmartRule(attribute, op, params).predicate();
    if (!predicate) {
        err() << "vlm: the rule gives no predicate (unknown operator or missing values)" << Qt::endl;
        return 1;
    }
    out() << predicate->format() << Qt::endl;
    return 0;
}

int query(const QStringList& args) {
    if (args.size() != 1) return usage("query");
    Error error;
    // Parsed before the library is looked for, so a syntax error is reported even where no library
    // exists.
    const PredicatePtr predicate = Predicate::parse(args[0], {}, &error);
    if (!predicate) return fail(error);

    const QString path = applicationSupportFolder() + QStringLiteral("/Vellumine.sqlstore");
    if (!QFileInfo(path).isFile()) {
        err() << "vlm: there is no library at " << path << Qt::endl;
        return 1;
    }
    auto coordinator = std::make_shared<PersistentStoreCoordinator>(LibraryModel::model());
    if (!coordinator->addPersistentStore(PersistentStoreCoordinator::SQLiteStoreType(), path, &error))
        return fail(error);
    ManagedObjectContext context(coordinator);
    // The fetch has no predicate of its own and loads every comic sorted by title. The filter then
    // runs over the loaded objects, so the matches are printed in that same order.
    const auto comics = context.executeFetchRequest(
        FetchRequest(QStringLiteral("ComicBook"), {},
                     {SortDescriptor(QStringLiteral("title"), true, QStringLiteral("compareNumerically:"))}),
        &error);
    if (!comics) return fail(error);
    for (ManagedObject* comic : *comics)
        if (predicate->evaluate(comic->selfValue())) out() << comic->valueForKey(QStringLiteral("title")).toString() << '\n';
    out().flush();
    return 0;
}

// The number of comics applying `group` shows.
qint64 comicsShown(Group& group, const std::vector<ManagedObject*>& comics) {
    // The library list shows everything, so its number is the size of the fetched vector and no
    // predicate is evaluated.
    if (group.priority() == Group::kLibraryPriority) return qint64(comics.size());
    if (auto* smart = dynamic_cast<SmartGroup*>(&group)) {
        // The group's predicate is first taken in the form to be applied, then prepared for
        // filtering with the group's own context, and only that result is evaluated on the comics.
        const PredicatePtr predicate = SmartGroupPredicate::predicateForFiltering(
            SmartGroupPredicate::predicateToApply(*smart), *group.managedObjectContext());
        qint64 n = 0;
        for (ManagedObject* comic : comics)
            if (predicate->evaluate(comic->selfValue())) ++n;
        return n;
    }
    // Members are records that point to a comic, not comics themselves. The set counts a comic
    // once however many members point to it, and members without a comic are passed over: three
    // members, two of them for the same comic, give 2.
    QSet<ManagedObject*> members;
    for (ManagedObject* member : group.members())
        if (ManagedObject* comic = member->objectForKey(QStringLiteral("comicBook"))) members.insert(comic);
    return members.size();
}

// "title, series.name desc"; "-" when none is stored.
QString sortText(const Group& group) {
    const auto descriptors = group.sortDescriptors();
    if (!descriptors || descriptors->isEmpty()) return QStringLiteral("-");
    QStringList parts;
    for (const SortDescriptor& d : *descriptors)
        parts << (d.ascending() ? d.keyPath() : d.keyPath() + QStringLiteral(" desc"));
    return parts.join(QStringLiteral(", "));
}

// "status 16, title 220"; "-" when none are stored.
QString columnsText(const Group& group) {
    const auto columns = group.tableColumns();
    if (!columns || columns->isEmpty()) return QStringLiteral("-");
    QStringList parts;
    for (const QVariant& column : *columns) {
        const QVariantMap map = column.toMap();
        parts << QStringLiteral("%1 %2").arg(map.value(QStringLiteral("identifier")).toString(),
                                             map.value(QStringLiteral("width")).toString());
    }
    return parts.join(QStringLiteral(", "));
}

int lists(const QStringList& args) {
    // Compares the whole argument list, so "--layout" followed by anything else fails the next
    // test and prints the usage.
    const bool layout = args == QStringList{QStringLiteral("--layout")};
    if (!args.isEmpty() && !layout) return usage("lists");
    const QString path = applicationSupportFolder() + QStringLiteral("/Vellumine.sqlstore");
    if (!QFileInfo(path).isFile()) {
        err() << "vlm: there is no library at " << path << Qt::endl;
        return 1;
    }
    HeadlessLibrary library;
    ManagedObjectContext* context = library.context();
    if (!context) return 1;
    Error error;
    const auto groups = context->executeFetchRequest(FetchRequest(QStringLiteral("Group")), &error);
    if (!groups) return fail(error);
    const auto comics = context->executeFetchRequest(FetchRequest(QStringLiteral("ComicBook")), &error);
    if (!comics) return fail(error);

    // The cast drops objects that are not of class Group, so no null pointer gets into the
    // arrangement.
    QVector<Group*> all;
    for (ManagedObject* object : *groups)
        if (auto* group = dynamic_cast<Group*>(object)) all.push_back(group);
    for (const SourceListRow& row : SourceListSections::rows(SourceListSections::arranged(all))) {
        // A heading is printed by its title alone. The row's group is dereferenced only for rows
        // that are not headings, here and in the layout lines below.
        if (row.isHeading()) out() << row.title << '\n';
        else out() << "  " << row.title << " (" << comicsShown(*row.group, *comics) << ")\n";
        if (layout && !row.isHeading())
            out() << "    sort: " << sortText(*row.group) << "\n    columns: " << columnsText(*row.group) << '\n';
    }
    out().flush();
    return 0;
}

}  // namespace

VLM_COMMAND("lists", "[--layout]",
            "print the library's lists as the source list shows them, with their numbers of comics "
            "(--layout: and the sort order and columns each keeps)",
            lists);
VLM_COMMAND("query", "PREDICATE", "print the titles of the library's comics that match a predicate", query);
VLM_COMMAND("smart-rule", "ATTRIBUTE OPERATOR VALUE...",
            "print the predicate of a smart-list rule", smartRule);

}  // namespace vlm::tool
