// The modal progress dialog of import, store upgrades and metadata batches:
// a title, a message line, the item being worked on, a determinate bar, a
// status line with the counts so far, and one button that cancels or closes.
//
// Qt has no application modal session that a loop can run once, so the
// dialog keeps it itself: beginModalSession() shows the window application
// modal, runModalSession() handles the pending events once, and the button
// (or Escape, or the window's close box) stops the session. While the button
// is hidden nothing can stop it: Escape and the close box are ignored, so a
// job that must not be interrupted cannot be. Only closeWindow() closes it.
#pragma once

#include <QDialog>
#include <QVariantMap>

#include "library/ProgressSession.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace vlm {

class TSRIndexerDialogController : public QDialog, public ProgressSession {
    Q_OBJECT
public:
    explicit TSRIndexerDialogController(QWidget* parent = nullptr);
    ~TSRIndexerDialogController() override;

    // The values the controls show, keyed without the "properties." prefix.
    QVariantMap properties() const { return properties_; }

    void beginModalSession() override;
    bool runModalSession() override;
    void runUntilStopped() override;
    void endModalSession() override;
    void closeWindow() override;

    void setValueForKeyPath(const QString& keyPath, const QVariant& value) override;
    QVariant valueForKeyPath(const QString& keyPath) const override;

    void enableDefaultButtonCell() override;
    void disableDefaultButtonCell() override;

    QPushButton* defaultButton() const { return defaultButton_; }

public slots:
    // The button's action: stops the modal session.
    void cancel();

protected:
    void reject() override;  // Escape
    void closeEvent(QCloseEvent* event) override;

private:
    void apply(const QString& key);
    bool cancelHidden() const;

    QVariantMap properties_;
    QLabel* message_ = nullptr;
    QLabel* filename_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* status_ = nullptr;
    QPushButton* defaultButton_ = nullptr;
    bool inSession_ = false;
    bool stopped_ = false;
};

}  // namespace vlm
