// The simple progress window: a message line, the folder and file name of the
// item being worked on, and an indeterminate indicator. Its Cancel button does
// nothing; the caller closes the window when its work ends.
//
// Widgets paint on the main thread only, so the indicator moves whenever the
// main loop handles events; long callers hand control to the loop between steps.
#pragma once

#include <QDialog>

#include "library/ProgressWindow.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vlm {

class TSRProgressHandler : public QDialog, public ProgressWindow {
    Q_OBJECT
public:
    explicit TSRProgressHandler(QWidget* parent = nullptr);

    void setMessage(const QString& message) override;
    void showWindowForPath(const QString& path) override;
    void closeWindow() override;

    // The path without its last component, and that component, as the two
    // lines show them: "/Comics/Series/X.cbz" gives "/Comics/Series" and "X.cbz".
    static QString directoryOfPath(const QString& path);
    static QString lastComponentOfPath(const QString& path);

    QPushButton* oCancelButton() const { return cancel_; }
    QLabel* oMessage() const { return message_; }
    QProgressBar* oProgress() const { return progress_; }
    QLabel* oFileName() const { return fileName_; }
    QLabel* oDirectory() const { return directory_; }
    bool isIndicatorRunning() const;

public slots:
    void cancel() {}

protected:
    // Escape and the close box do nothing either: only the caller ends the window.
    void reject() override {}
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    void stopIndicator();

    QPushButton* cancel_ = nullptr;
    QLabel* message_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* fileName_ = nullptr;
    QLabel* directory_ = nullptr;
};

}  // namespace vlm
