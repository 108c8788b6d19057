// User-visible texts: one lookup with the English text as the key.
#pragma once

#include <QString>

namespace vlm {

// The text to show for the English text `english` in the user's language.
QString L(const char* english);
QString L(const QString& english);

}  // namespace vlm
