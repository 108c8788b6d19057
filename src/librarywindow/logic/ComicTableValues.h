// How the comics table shows and sorts some of its values: the title
// column's formatter, the date columns' formatters and the two sort orders
// kept for the bindings of other views.
#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>
#include <optional>

#include "platform/SortDescriptor.h"

namespace vlm {

// The formatter of the title column and the title field.
class MyTitleStringFormatter {
public:
    MyTitleStringFormatter() = delete;
    // The text for a value: the value itself when it is text, else none.
    static std::optional<QString> stringForObjectValue(const QVariant& value);
    // The value for an edited text: the text, or the localized "Unknown
    // Title" for an empty one; no text is ever refused.
    static QString objectValueForString(const QString& text);
};

// The formatters of the date columns. Missing or invalid dates give an empty text.
class ComicDateFormatters {
public:
    ComicDateFormatters() = delete;
    // "lastRead" and "dateAdded": the short date and the short time, in local time.
    static QString shortDateAndTime(const QVariant& value, const QLocale& locale = QLocale());
    // "publishDate": the month and the year ("MMM yyyy"), in UTC, so that the
    // day a date was stored at (the 2nd, midnight UTC) never moves it into
    // another month.
    static QString monthAndYear(const QVariant& value, const QLocale& locale = QLocale());
};

// The sort orders offered to other views, made once.
class ComicTableSorters {
public:
    ComicTableSorters() = delete;
    // The objects themselves, ascending (lists of texts such as word lists).
    static const SortDescriptor& selfSorter();
    // "name", ascending.
    static const SortDescriptor& nameSortDescriptor();
};

}  // namespace vlm
