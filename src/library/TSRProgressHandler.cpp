/*
 * Shows a busy window for one path at a time and lets only its owner take it down. The progress
 * bar's range doubles as the running state: 0 to 0 is busy, 0 to 1 is idle, and no separate flag
 * exists. showWindowForPath starts the indicator, and hiding the window stops it through
 * hideEvent.
 */
#include "library/TSRProgressHandler.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include "platform/Localized.h"

namespace vlm {

namespace {

// The path with trailing separators removed, keeping a lone "/".
QString trimmed(const QString& path) {
    // The loop stops at one character, so "///" ends as "/" and an empty path stays empty.
    QString p = path;
    while (p.size() > 1 && p.endsWith(QLatin1Char('/'))) p.chop(1);
    return p;
}

// Plain text keeps markup characters in a file name literal, and the ignored width hint stops a
// long path from widening the window. The parent owns the label.
QLabel* plainLabel(QWidget* parent, const char* name) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    return label;
}

}  // namespace

TSRProgressHandler::TSRProgressHandler(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("TSRProgressDialog"));
    setMinimumWidth(400);
    message_ = plainLabel(this, "oMessage");
    directory_ = plainLabel(this, "oDirectory");
    fileName_ = plainLabel(this, "oFileName");
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("oProgress"));
    progress_->setTextVisible(false);
    progress_->setRange(0, 1);
    cancel_ = new QPushButton(L("Cancel"), this);
    cancel_->setObjectName(QStringLiteral("oCancelButton"));
    cancel_->setAutoDefault(false);
    connect(cancel_, &QPushButton::clicked, this, &TSRProgressHandler::cancel);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(cancel_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(message_);
    layout->addWidget(progress_);
    layout->addWidget(directory_);
    layout->addWidget(fileName_);
    layout->addLayout(buttons);
}

void TSRProgressHandler::setMessage(const QString& message) { message_->setText(message); }

void TSRProgressHandler::showWindowForPath(const QString& path) {
    adjustSize();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        // Measured after adjustSize, so the centring uses the final size.
        QRect frame = frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        move(frame.topLeft());
    }
    progress_->setRange(0, 0);  // indeterminate: the style animates it
    directory_->setText(directoryOfPath(path));
    fileName_->setText(lastComponentOfPath(path));
    show();
    raise();
    // Lets the window paint before the caller goes on with its work. Clicks and keys stay queued,
    // so no user action runs in the middle of this call.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TSRProgressHandler::closeWindow() {
    // The base reject hides the window without the close event that the user's close box sends.
    QDialog::reject();
}

bool TSRProgressHandler::isIndicatorRunning() const {
    return progress_->minimum() == 0 && progress_->maximum() == 0;
}

// "/X.cbz" gives "/", "X.cbz" gives an empty string, and "/Comics/Series/" gives "/Comics" because
// the trailing separator is dropped first.
QString TSRProgressHandler::directoryOfPath(const QString& path) {
    const QString p = trimmed(path);
    const qsizetype slash = p.lastIndexOf(QLatin1Char('/'));
    if (slash < 0 || p == QLatin1String("/")) return p == QLatin1String("/") ? p : QString();
    if (slash == 0) return QStringLiteral("/");
    return p.left(slash);
}

QString TSRProgressHandler::lastComponentOfPath(const QString& path) {
    const QString p = trimmed(path);
    if (p == QLatin1String("/")) return p;
    // Without a separator lastIndexOf gives -1, so the text is taken from 0 and the whole name is
    // returned.
    return p.mid(p.lastIndexOf(QLatin1Char('/')) + 1);
}

void TSRProgressHandler::closeEvent(QCloseEvent* event) {
    event->ignore();
}

// Reached from closeWindow through the base reject, so closing needs no stop call of its own.
void TSRProgressHandler::hideEvent(QHideEvent* event) {
    stopIndicator();
    QDialog::hideEvent(event);
}

void TSRProgressHandler::stopIndicator() {
    progress_->setRange(0, 1);
    progress_->setValue(0);
}

}  // namespace vlm
