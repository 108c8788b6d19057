#include "library/StderrPrompter.h"

#include <cstdio>

namespace vlm {

int StderrPrompter::runAlert(const Alert& alert) {
    QString line = alert.message;
    if (!alert.informativeText.isEmpty()) line += QStringLiteral(": ") + alert.informativeText;
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
    return Dismissed;
}

}  // namespace vlm
