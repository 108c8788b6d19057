// The library's own store in a private home, with a document controller
// that gives each opened comic its reading window: the set-up the tests of
// the reading window's parts share. Closing happens on destruction (every
// document closed, their queues drained).
#pragma once

#include <functional>
#include <memory>

#include "library/ComicAppDelegate.h"
#include "reader/logic/ComicDocumentController.h"
#include "support/TestSupport.h"

namespace vlm {
class ComicDocument;
class ComicWindowController;
}

namespace vlm::test {

class ReadingWindowHarness {
public:
    ReadingWindowHarness();
    ~ReadingWindowHarness();

    TempHome& home() { return home_; }
    ComicDocumentController& documents() { return documents_; }
    // Opens the comic at `path` in a reading window; `prepare` may edit its
    // records before the window is made. Null (with a test failure) when it
    // cannot be opened.
    ComicWindowController* open(const QString& path, const std::function<void(ComicDocument&)>& prepare = {});
    // A ZIP comic of `pages` pages in the home, opened in a reading window.
    ComicWindowController* openZipComic(const QString& name, int pages);

private:
    TempHome home_;
    std::unique_ptr<ComicAppDelegate> delegate_;
    ComicDocumentController documents_;
};

}  // namespace vlm::test
