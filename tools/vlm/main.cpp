// vlm: the command-line probe over Vellumine's libraries.
#include <QApplication>
#include <algorithm>
#include <cstdio>

#include "VlmCommand.h"
#include "librarywindow/logic/BuiltInGroups.h"

namespace vlm::tool {

// Keeps the command table and the shared output streams, and runs the command named by the first
// argument. The table is a function-local static, built on first call, so Registrar objects in
// other source files can add to it during static initialisation in whatever order they run. By the
// time main() searches it, those entries are in place.
std::vector<Command>& registry() {
    static std::vector<Command> commands;
    return commands;
}

QTextStream& out() {
    static QTextStream s(stdout);
    return s;
}

QTextStream& err() {
    static QTextStream s(stderr);
    return s;
}

int fail(const vlm::Error& error) {
    err() << error.domain << ' ' << error.code << ": " << error.message;
    if (!error.path.isEmpty()) err() << " (" << error.path << ')';
    err() << Qt::endl;
    return 1;
}

int usage(const char* name) {
    // An unregistered name prints nothing, yet the result is still 2.
    for (const auto& c : registry())
        if (qstrcmp(c.name, name) == 0) err() << "usage: vlm " << c.name << ' ' << c.usage << Qt::endl;
    return 2;
}

namespace {

int help(const QStringList&) {
    // Sorts a copy, because main() is iterating the registry and holds a reference into it while
    // this runs.
    auto commands = registry();
    std::sort(commands.begin(), commands.end(),
              [](const Command& a, const Command& b) { return qstrcmp(a.name, b.name) < 0; });
    out() << "usage: vlm COMMAND [ARGS...]\n\ncommands:\n";
    for (const auto& c : commands)
        out() << "  " << QString::fromUtf8(c.name).leftJustified(16) << ' ' << c.usage << "\n"
              << "  " << QString(17, ' ') << c.summary << "\n";
    out().flush();
    return 0;
}

VLM_COMMAND("help", "", "list the sub-commands", help);

}  // namespace
}  // namespace vlm::tool

int main(int argc, char** argv) {
    // The probe never shows a window; the offscreen platform lets it use the
    // GUI classes (images, fonts) without a display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform plugin is chosen during this construction, so the variable has to be set
    // beforehand.
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Vellumine"));
    QApplication::setOrganizationName(QStringLiteral("Vellumine"));
    // Every library a command opens gets the built-in lists it lacks.
    vlm::BuiltInGroups::install();

    QStringList args = QApplication::arguments().mid(1);
    if (args.isEmpty()) args << QStringLiteral("help");
    // `vlm spreads a.cbz` leaves "spreads" in name and only "a.cbz" in args.
    const QString name = args.takeFirst();
    for (const auto& c : vlm::tool::registry()) {
        if (name == QLatin1String(c.name)) {
            const int rc = c.run(args);
            // Commands such as spreads end lines with a plain '\n', which leaves text in the
            // stream's buffer until this flush.
            vlm::tool::out().flush();
            vlm::tool::err().flush();
            return rc;
        }
    }
    vlm::tool::err() << "vlm: unknown command '" << name << "' (see vlm help)" << Qt::endl;
    return 2;
}
