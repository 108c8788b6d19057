// The simple "busy" window shown while a comic opens or a new library is
// filled with its first-run data: a message, the item's folder and file name
// and an indeterminate indicator. Callers that may run headless hold it
// through this interface and pass none when there is no screen to show it on.
#pragma once

#include <QString>

namespace vlm {

class ProgressWindow {
public:
    virtual ~ProgressWindow() = default;
    virtual void setMessage(const QString& message) = 0;
    // Centres and shows the window with the path's folder and last component;
    // an empty path leaves both lines empty.
    virtual void showWindowForPath(const QString& path) = 0;
    virtual void closeWindow() = 0;
};

}  // namespace vlm
