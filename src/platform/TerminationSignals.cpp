/*
 * Passes signals from the handler to the Qt event loop through one pipe held in file-level
 * variables, since a handler receives no object pointer. The handlers are in place only while that
 * pipe is open.
 */
#include "platform/TerminationSignals.h"

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace vlm {

namespace {

int gPipe[2] = {-1, -1};
struct sigaction gPreviousTerm {};
struct sigaction gPreviousInt {};

void handler(int signal) {
    // write() may change errno, which the interrupted code may still have to read.
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(gPipe[1], &byte, 1);
    errno = saved;
}

}  // namespace

TerminationSignals::TerminationSignals(QObject* parent) : QObject(parent) {
    // A second object keeps a null notifier_, so its destructor leaves the first one's handlers
    // and pipe alone.
    if (gPipe[0] >= 0) return;  // one at a time
    // Non-blocking, so a full pipe cannot stall the handler and readPipe() ends its loop once the
    // pipe is empty.
    if (::pipe2(gPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        gPipe[0] = gPipe[1] = -1;
        return;
    }
    struct sigaction action {};
    action.sa_handler = handler;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    ::sigaction(SIGTERM, &action, &gPreviousTerm);
    ::sigaction(SIGINT, &action, &gPreviousInt);
    notifier_ = new QSocketNotifier(gPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignals::readPipe);
}

TerminationSignals::~TerminationSignals() {
    if (!notifier_) return;
    ::sigaction(SIGTERM, &gPreviousTerm, nullptr);
    ::sigaction(SIGINT, &gPreviousInt, nullptr);
    delete notifier_;
    ::close(gPipe[0]);
    ::close(gPipe[1]);
    gPipe[0] = gPipe[1] = -1;
}

void TerminationSignals::readPipe() {
    unsigned char bytes[16];
    ssize_t n;
    while ((n = ::read(gPipe[0], bytes, sizeof(bytes))) > 0)
        for (ssize_t i = 0; i < n; ++i) emit received(int(bytes[i]));
}

}  // namespace vlm
