// Probe commands for the reading window's toolbar and view commands:
// "toolbar" lists the toolbar's items, "view-commands" runs view commands on
// a reading state of its own (no comic, no window) and prints what each did.
#include <QLineEdit>

#include <optional>

#include "VlmCommand.h"
#include "library/DefaultSettings.h"
#include "platform/KeyValue.h"
#include "platform/UserDefaults.h"
#include "reader/window/ComicDocumentToolbar.h"
#include "reader/window/ComicViewCommands.h"

namespace vlm::tool {
namespace {

// Lists toolbar items and tries out view commands without a window. Both commands register the
// default settings before anything else. view-commands reads all its arguments first, putting
// option values into a ProbeHost and collecting the rest as steps, so an option written after a
// command still applies before the first one runs. The steps then go in order through one
// ComicViewCommands object working on that host, so each starts from the state the previous one
// left.
int toolbar(const QStringList& args) {
    if (args.size() > 1) return usage("toolbar");
    registerDefaultSettings(UserDefaultsController::shared());
    const QString which = args.value(0, QStringLiteral("--saved"));
    QStringList ids;
    if (which == QLatin1String("--saved"))
        ids = ComicDocumentToolbar::savedItemIdentifiers();
    else if (which == QLatin1String("--default"))
        ids = ComicDocumentToolbar::defaultItemIdentifiers();
    else if (which == QLatin1String("--allowed"))
        ids = ComicDocumentToolbar::allowedItemIdentifiers();
    else
        return usage("toolbar");
    for (const QString& id : ids) {
        const ComicDocumentToolbar::ItemInfo* info = ComicDocumentToolbar::itemInfo(id);
        // An identifier with no item info is still printed, with an empty label after the tab.
        out() << id << '\t' << (info ? QString::fromUtf8(info->label) : QString()) << '\n';
    }
    return 0;
}

// A reading state and a page list of its own.
struct ProbeHost : ComicViewCommandHost {
    // The host owns the record and viewingRecord hands out a plain pointer to it, so the host must
    // outlive the commands object that uses it.
    std::shared_ptr<KeyValueDictionary> record = std::make_shared<KeyValueDictionary>(
        QVariantMap{{"pageMode", 0}, {"scaleMode", 1}, {"scaleFactor", 1.0}, {"rotationAngle", 0.0}});
    int pages = 20;
    // Counted from 0, and empty when no page is selected; the "--page" option and the printed page
    // count from 1.
    std::optional<int> selection = 0;

    KeyValueCoding* viewingRecord() override { return record.get(); }
    // With 20 pages the last index is 19: from 18 there is a next page, from 19 there is none. An
    // empty selection has neither a next nor a previous page.
    bool canSelectNext() override { return selection && *selection + 1 < pages; }
    bool canSelectPrevious() override { return selection && *selection > 0; }
    int visiblePageCount() override { return pages; }
    std::optional<int> selectionIndex() override { return selection; }
    void selectPageIndex(int index) override { selection = index; }
    // Only the two page steps have an effect here; at either end of the list, and for other
    // commands, the selection stays as it is.
    void performCommand(ComicViewCommand command, QObject*) override {
        if (command == ComicViewCommand::GoToNextPage && canSelectNext()) selection = *selection + 1;
        if (command == ComicViewCommand::GoToPreviousPage && canSelectPrevious()) selection = *selection - 1;
    }
    bool performsCommand(ComicViewCommand command) override {
        // Names the same two commands that performCommand carries out, so a command added there
        // has to be added here too.
        return command == ComicViewCommand::GoToNextPage || command == ComicViewCommand::GoToPreviousPage;
    }
};

std::optional<double> number(const QStringList& args, qsizetype i) {
    bool ok = false;
    // value() returns an empty string past the end of the list, which is not a number, so an
    // option without its value is refused just like one with a bad value.
    const double v = args.value(i).toDouble(&ok);
    return ok ? std::optional<double>(v) : std::nullopt;
}

int viewCommands(const QStringList& args) {
    registerDefaultSettings(UserDefaultsController::shared());
    ProbeHost host;
    QStringList steps;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        static const QHash<QString, QString> keys = {{QStringLiteral("--page-mode"), QStringLiteral("pageMode")},
                                                     {QStringLiteral("--scale-mode"), QStringLiteral("scaleMode")},
                                                     {QStringLiteral("--factor"), QStringLiteral("scaleFactor")},
                                                     {QStringLiteral("--angle"), QStringLiteral("rotationAngle")}};
        if (keys.contains(a) || a == QLatin1String("--pages") || a == QLatin1String("--page")) {
            // Moving the index on consumes the value, so it is not taken as a step in the next
            // round, and a negative one as in "--angle -90" works.
            const auto v = number(args, ++i);
            if (!v) return usage("view-commands");
            if (a == QLatin1String("--pages")) {
                // The range is checked on the double, before the conversion to int drops any
                // fraction: 12.7 becomes 12 pages.
                if (*v < 0 || *v > 100000) return usage("view-commands");
                host.pages = int(*v);
            } else if (a == QLatin1String("--page")) {
                // Checked against the page count known so far, so "--pages" has to come first:
                // "--pages 50 --page 30" is accepted, while the reverse order fails against the
                // initial 20.
                if (*v < 1 || *v > host.pages) return usage("view-commands");
                host.selection = int(*v) - 1;
            } else {
                host.record->setValueForKey(keys.value(a), *v);
            }
        } else {
            steps.append(a);
        }
    }
    if (steps.isEmpty()) return usage("view-commands");
    ComicViewCommands commands(host);
    // Stands in for the toolbar's text field. The commands get it as their sender, and its text is
    // printed afterwards to show what they left in it.
    QLineEdit field;
    for (const QString& step : steps) {
        QString result;
        if (step.startsWith(QLatin1String("percent="))) {
            // 8 is the length of "percent=", so "percent=150" puts "150" into the field; the 5
            // below does the same for "goto=".
            field.setText(step.mid(8));
            commands.doTBSetScaleFactor(&field);
            result = QStringLiteral("field ") + field.text();
        } else if (step.startsWith(QLatin1String("goto="))) {
            field.setText(step.mid(5));
            commands.doTBGotoPage(&field);
            result = QStringLiteral("field ") + field.text();
        } else {
            QString name = step;
            // A trailing colon is accepted and removed, so "doZoomIn:" and "doZoomIn" name the
            // same command.
            if (name.endsWith(u':')) name.chop(1);
            // Tells an unknown name from a known command that cannot run now, which performNamed
            // answers with false and which is printed as "disabled". Steps before the unknown one
            // have already run and been printed.
            if (!comicViewCommandForIdentifier(name)) {
                err() << "vlm view-commands: unknown command " << step << '\n';
                return usage("view-commands");
            }
            result = commands.performNamed(name) ? QStringLiteral("done") : QStringLiteral("disabled");
        }
        // Taken anew after each step. The rotation angle is read from the host's record instead,
        // and page 0 means that none is selected.
        const ComicViewState s = commands.state();
        out() << step << '\t' << result << "\tpageMode " << s.pageMode << " scaleMode " << s.scaleMode
              << " scaleFactor " << QString::number(double(s.scaleFactor), 'g', 6) << " rotationAngle "
              << host.record->valueForKey(QStringLiteral("rotationAngle")).toDouble() << " page "
              << (host.selection ? *host.selection + 1 : 0) << '\n';
    }
    return 0;
}

VLM_COMMAND("toolbar", "[--saved|--default|--allowed]",
            "list the reading window's toolbar items (default: as saved, else the default set)", toolbar);
VLM_COMMAND("view-commands",
            "[--page-mode N] [--scale-mode N] [--factor F] [--angle A] [--pages N] [--page N] COMMAND...",
            "run view commands (doZoomIn, showMangaStyle, percent=150, goto=12, ...) on a reading state and "
            "print the state after each",
            viewCommands);

}  // namespace
}  // namespace vlm::tool
