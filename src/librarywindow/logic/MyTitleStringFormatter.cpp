/*
 * Converts a title to field text and back, though not as exact inverses: a non-string value shows
 * as empty text, which would then be stored as the placeholder.
 */
#include "librarywindow/logic/MyTitleStringFormatter.h"

#include "platform/Localized.h"

namespace vlm {

QString MyTitleStringFormatter::stringForObjectValue(const QVariant& value) {
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

QString MyTitleStringFormatter::objectValueForString(const QString& text) {
    return text.isEmpty() ? L("Unknown Title") : text;
}

}  // namespace vlm
