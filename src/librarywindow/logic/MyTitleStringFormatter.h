// The title field's formatter: a title is shown as it is, and an emptied
// field stores the localized "Unknown Title", so no comic is left without a
// title. It never refuses a text.
#pragma once

#include <QString>
#include <QVariant>

namespace vlm {

class MyTitleStringFormatter {
public:
    MyTitleStringFormatter() = delete;
    // The text shown for a value: the value when it is text, else empty.
    static QString stringForObjectValue(const QVariant& value);
    // The value stored for a text: the text itself, or "Unknown Title" when empty.
    static QString objectValueForString(const QString& text);
};

}  // namespace vlm
