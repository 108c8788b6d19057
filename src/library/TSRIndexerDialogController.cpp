/*
 * Shows a job's progress in a window that the job itself drives, keeping the displayed values
 * apart from the session state. Values arrive by key path, are stored in properties_ and are then
 * pushed to the matching widget by apply. The session is two flags: inSession_ is set and cleared
 * by the job's calls, while stopped_ is raised by cancel. User actions only raise that flag, so
 * the job has to keep calling runModalSession, or wait in runUntilStopped, to handle events and
 * notice it.
 */
#include "library/TSRIndexerDialogController.h"

#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>
#include <limits>

#include "platform/Localized.h"

namespace vlm {

namespace {

const QString kPrefix = QStringLiteral("properties.");

// Both "properties.message" and "message" lead to the entry "message", so callers can use either
// form.
QString keyOf(const QString& keyPath) {
    return keyPath.startsWith(kPrefix) ? keyPath.mid(kPrefix.size()) : keyPath;
}

// Counts can be wider than the bar's int: 12.9 becomes 12, negative and non-numeric values become
// 0, and 3000000000 is held at 2147483647.
int toBarValue(const QVariant& v) {
    const double d = v.toDouble();
    if (d <= 0) return 0;
    if (d >= std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    return static_cast<int>(d);
}

}  // namespace

TSRIndexerDialogController::TSRIndexerDialogController(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TSRIndexerDialog"));
    setMinimumWidth(440);
    message_ = new QLabel(this);
    message_->setObjectName(QStringLiteral("message"));
    QFont bold = message_->font();
    bold.setBold(true);
    message_->setFont(bold);
    filename_ = new QLabel(this);
    filename_->setObjectName(QStringLiteral("filename"));
    // Long paths must not widen the dialog.
    filename_->setTextFormat(Qt::PlainText);
    filename_->setMinimumWidth(1);
    filename_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    message_->setTextFormat(Qt::PlainText);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("progress"));
    progress_->setTextVisible(false);
    progress_->setRange(0, 1);
    progress_->setValue(0);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("statusString"));
    status_->setTextFormat(Qt::PlainText);
    defaultButton_ = new QPushButton(L("Cancel"), this);
    defaultButton_->setObjectName(QStringLiteral("defaultButton"));
    // Buttons in a QDialog are auto-default unless told otherwise, and Return could then press
    // Cancel; enableDefaultButtonCell turns this on when it is wanted.
    defaultButton_->setAutoDefault(false);
    connect(defaultButton_, &QPushButton::clicked, this, &TSRIndexerDialogController::cancel);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(status_, 1);
    buttons->addWidget(defaultButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addWidget(filename_);
    layout->addWidget(progress_);
    layout->addLayout(buttons);

    // Filled without going through apply, so these defaults have to agree with what the widgets
    // were given above: a bar from 0 to 1 standing at 0, and a visible button titled Cancel.
    properties_ = {{QStringLiteral("windowTitle"), QString()},
                   {QStringLiteral("message"), QString()},
                   {QStringLiteral("filename"), QString()},
                   {QStringLiteral("currentIndex"), 0},
                   {QStringLiteral("maxIndex"), 1},
                   {QStringLiteral("isCancelHidden"), false},
                   {QStringLiteral("defaultButtonTitle"), L("Cancel")},
                   {QStringLiteral("statusString"), QString()}};
}

TSRIndexerDialogController::~TSRIndexerDialogController() = default;

void TSRIndexerDialogController::beginModalSession() {
    inSession_ = true;
    stopped_ = false;
    // Has to come before show: Qt does not apply a change of modality to a window that is already
    // visible.
    setWindowModality(Qt::ApplicationModal);
    if (!isVisible()) {
        adjustSize();
        show();
    }
    raise();
    activateWindow();
}

bool TSRIndexerDialogController::runModalSession() {
    QApplication::processEvents(QEventLoop::AllEvents);
    // Read after the events are handled, because a click among them may just have set stopped_.
    return inSession_ && !stopped_;
}

// Sleeps between events instead of polling. The visibility test ends the wait if the window gets
// hidden without the flags changing.
void TSRIndexerDialogController::runUntilStopped() {
    while (inSession_ && !stopped_ && isVisible())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

// Leaves the window on screen; closeWindow ends the session and hides it as well.
void TSRIndexerDialogController::endModalSession() { inSession_ = false; }

void TSRIndexerDialogController::closeWindow() {
    inSession_ = false;
    // The base reject hides the window without the close event that the user's close box sends.
    QDialog::reject();
}

void TSRIndexerDialogController::setValueForKeyPath(const QString& keyPath, const QVariant& value) {
    const QString key = keyOf(keyPath);
    // Stored first, because apply reads the value back from the map. A key that has no widget is
    // still kept for valueForKeyPath.
    properties_.insert(key, value);
    apply(key);
}

QVariant TSRIndexerDialogController::valueForKeyPath(const QString& keyPath) const {
    return properties_.value(keyOf(keyPath));
}

void TSRIndexerDialogController::enableDefaultButtonCell() {
    defaultButton_->setAutoDefault(true);
    defaultButton_->setDefault(true);
    defaultButton_->setFocus();
}

void TSRIndexerDialogController::disableDefaultButtonCell() {
    defaultButton_->setDefault(false);
    defaultButton_->setAutoDefault(false);
}

// Only raises the flag and leaves the window open; runModalSession then returns false until
// beginModalSession clears it.
void TSRIndexerDialogController::cancel() {
    if (cancelHidden()) return;
    stopped_ = true;
}

void TSRIndexerDialogController::reject() {
    // Escape presses the button; the window itself stays until the job closes it.
    cancel();
}

void TSRIndexerDialogController::closeEvent(QCloseEvent* event) {
    cancel();
    // An accepted close event would hide the window while the job is still running.
    event->ignore();
}

bool TSRIndexerDialogController::cancelHidden() const {
    return properties_.value(QStringLiteral("isCancelHidden")).toBool();
}

void TSRIndexerDialogController::apply(const QString& key) {
    const QVariant v = properties_.value(key);
    if (key == QLatin1String("windowTitle")) {
        setWindowTitle(v.toString());
    } else if (key == QLatin1String("message")) {
        message_->setText(v.toString());
    } else if (key == QLatin1String("filename")) {
        filename_->setText(v.toString());
    } else if (key == QLatin1String("statusString")) {
        status_->setText(v.toString());
    } else if (key == QLatin1String("defaultButtonTitle")) {
        defaultButton_->setText(v.toString());
    } else if (key == QLatin1String("isCancelHidden")) {
        defaultButton_->setVisible(!v.toBool());
    } else if (key == QLatin1String("currentIndex") || key == QLatin1String("maxIndex")) {
        // Either key recomputes the whole bar, so they may be set in any order: index 7 shows as 1
        // while the maximum is 1, and as 7 once it becomes 10. The maximum is at least 1 because a
        // range of 0 to 0 is Qt's busy indicator, and the index is capped because QProgressBar
        // ignores a value outside its range.
        const int max = std::max(1, toBarValue(properties_.value(QStringLiteral("maxIndex"))));
        progress_->setRange(0, max);
        progress_->setValue(std::min(max, toBarValue(properties_.value(QStringLiteral("currentIndex")))));
    }
}

}  // namespace vlm
