/*
 * Converts cell values to text for the title and date columns, and holds two shared sort
 * descriptors created on first use. Both date formatters go through dateOf, so they treat unusable
 * values alike.
 */
#include "librarywindow/logic/ComicTableValues.h"

#include <QDateTime>
#include <QTimeZone>

#include "platform/Localized.h"

namespace vlm {

std::optional<QString> MyTitleStringFormatter::stringForObjectValue(const QVariant& value) {
    // The type must match exactly: a number gives none, although QVariant could convert it to
    // text.
    if (value.typeId() != QMetaType::QString) return std::nullopt;
    return value.toString();
}

QString MyTitleStringFormatter::objectValueForString(const QString& text) {
    return text.isEmpty() ? L("Unknown Title") : text;
}

namespace {
// Accepts only a valid QDateTime; a plain QDate or a date written as text gives none.
std::optional<QDateTime> dateOf(const QVariant& value) {
    if (value.typeId() != QMetaType::QDateTime) return std::nullopt;
    const QDateTime date = value.toDateTime();
    if (!date.isValid()) return std::nullopt;
    return date;
}
}  // namespace

QString ComicDateFormatters::shortDateAndTime(const QVariant& value, const QLocale& locale) {
    const std::optional<QDateTime> date = dateOf(value);
    if (!date) return {};
    // Converted once, before splitting, so date and time agree: 23:30 UTC seen two hours ahead
    // shows the next day at 01:30.
    const QDateTime local = date->toLocalTime();
    return locale.toString(local.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
           locale.toString(local.time(), QLocale::ShortFormat);
}

QString ComicDateFormatters::monthAndYear(const QVariant& value, const QLocale& locale) {
    const std::optional<QDateTime> date = dateOf(value);
    if (!date) return {};
    return locale.toString(date->toUTC().date(), QStringLiteral("MMM yyyy"));
}

const SortDescriptor& ComicTableSorters::selfSorter() {
    static const SortDescriptor sorter{QString()};
    return sorter;
}

const SortDescriptor& ComicTableSorters::nameSortDescriptor() {
    static const SortDescriptor sorter{QStringLiteral("name")};
    return sorter;
}

}  // namespace vlm
