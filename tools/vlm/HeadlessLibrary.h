// The default library opened for a probe command, as the application opens
// it at start-up but with no one to ask: every alert is printed on stderr and
// declined, so no older library is upgraded from here.
#pragma once

#include <QCoreApplication>

#include "VlmCommand.h"
#include "library/ComicAppDelegate.h"
#include "library/LibraryModel.h"
#include "library/StderrPrompter.h"
#include "platform/ManagedObjectContext.h"

namespace vlm::tool {

class HeadlessLibrary {
public:
    HeadlessLibrary() : scope_(&prompter_), delegate_(prepare()) {}

    // The main context; null (after saying so on stderr) when the library cannot be opened.
    ManagedObjectContext* context() {
        ManagedObjectContext* context = delegate_.managedObjectContext();
        if (!context) {
            QCoreApplication::processEvents();  // lets the open-failure report be printed
            err() << "vlm: the library was not opened" << Qt::endl;
        }
        return context;
    }
    ComicAppDelegate& delegate() { return delegate_; }

private:
    static ComicAppDelegate::Hooks prepare() {
        LibraryModel::registerModel();
        ComicAppDelegate::initialize();
        ComicAppDelegate::Hooks hooks;
        hooks.terminate = [] {};
        return hooks;
    }

    StderrPrompter prompter_;
    ScopedPrompter scope_;
    ComicAppDelegate delegate_;
};

}  // namespace vlm::tool
