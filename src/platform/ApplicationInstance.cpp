/*
 * Lets one process per store own a D-Bus name and take requests from later starts.
 * registerPrimary() claims the name and exports two adaptors; forward() is the other side, which
 * asks the owner for its store and then sends Activate or Open. Incoming calls pass from the
 * adaptor to activateRequested() or openRequested(), wait in pending_ and reach the handlers
 * through deliverLater(). Both sides depend on the same cleaned store path, which gives the name
 * and is compared again in the answer.
 */
#include "platform/ApplicationInstance.h"

#include <QCryptographicHash>
#include <QDBusAbstractAdaptor>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QUrl>

namespace vlm {

namespace {

// Started in /home/u, "a/../store" and "/home/u/store" both become "/home/u/store". The cleaning
// works on the text alone, so symbolic links are not resolved.
QString cleanStorePath(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

// org.freedesktop.Application, served by the running instance.
class FreedesktopApplicationAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Application")

public:
    explicit FreedesktopApplicationAdaptor(ApplicationInstance* instance)
        : QDBusAbstractAdaptor(instance), instance_(instance) {}

public slots:
    void Activate(const QVariantMap& platformData) {
        Q_UNUSED(platformData);
        instance_->activateRequested();
    }
    void Open(const QStringList& uris, const QVariantMap& platformData) {
        Q_UNUSED(platformData);
        instance_->openRequested(uris);
    }
    // The program offers no application actions.
    void ActivateAction(const QString& name, const QVariantList& parameter, const QVariantMap& platformData) {
        Q_UNUSED(name);
        Q_UNUSED(parameter);
        Q_UNUSED(platformData);
    }

private:
    ApplicationInstance* instance_;
};

// The store the running instance works on, so a second start can tell.
class LibraryAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.vellumine.Vellumine.Library")
    Q_PROPERTY(QString StorePath READ storePath)

public:
    explicit LibraryAdaptor(ApplicationInstance* instance) : QDBusAbstractAdaptor(instance), instance_(instance) {}
    QString storePath() const { return instance_->storePath(); }

private:
    ApplicationInstance* instance_;
};

}  // namespace

QString ApplicationInstance::busNameForStore(const QString& storePath) {
    // A path has characters a bus name may not contain, so its SHA-1 stands in as 40 hex digits.
    // The prefix also keeps that part of the name from starting with a digit, which D-Bus forbids.
    const QByteArray digest =
        QCryptographicHash::hash(cleanStorePath(storePath).toUtf8(), QCryptographicHash::Sha1).toHex();
    return applicationId() + QStringLiteral(".Library_") + QString::fromLatin1(digest);
}

QStringList ApplicationInstance::urisForPaths(const QStringList& paths) {
    QStringList uris;
    for (const QString& path : paths)
        uris << QUrl::fromLocalFile(QDir::cleanPath(QFileInfo(path).absoluteFilePath())).toString(QUrl::FullyEncoded);
    return uris;
}

ApplicationInstance::ApplicationInstance(const QString& storePath, const QDBusConnection& connection,
                                         QObject* parent)
    : QObject(parent), storePath_(cleanStorePath(storePath)), connection_(connection) {}

ApplicationInstance::~ApplicationInstance() {
    // An instance that never became primary owns no names and has nothing to give back.
    if (!primary_) return;
    connection_.unregisterObject(objectPath());
    connection_.unregisterService(busNameForStore(storePath_));
    if (ownsApplicationName_) connection_.unregisterService(applicationId());
}

bool ApplicationInstance::registerPrimary() {
    // A repeated call must not create the adaptors a second time.
    if (primary_) return true;
    if (!connection_.isConnected() || !connection_.interface()) return false;
    // Without queueing, a name already taken is refused at once instead of being handed over when
    // its owner ends.
    const auto reply = connection_.interface()->registerService(busNameForStore(storePath_),
                                                                QDBusConnectionInterface::DontQueueService,
                                                                QDBusConnectionInterface::DontAllowReplacement);
    if (!reply.isValid() || reply.value() != QDBusConnectionInterface::ServiceRegistered) return false;
    // The adaptors are children of this object, which deletes them, and they exist before
    // registerObject(), which exports an object's adaptors.
    new FreedesktopApplicationAdaptor(this);
    new LibraryAdaptor(this);
    if (!connection_.registerObject(objectPath(), this)) {
        // The name is given back, so that no process holds it without serving the object.
        connection_.unregisterService(busNameForStore(storePath_));
        return false;
    }
    primary_ = true;
    const auto own = connection_.interface()->registerService(applicationId(),
                                                              QDBusConnectionInterface::DontQueueService,
                                                              QDBusConnectionInterface::DontAllowReplacement);
    // Failing to get this name does not undo the rest: with two libraries open, the second
    // instance is still primary for its own store. The flag keeps the destructor from releasing a
    // name it does not hold.
    ownsApplicationName_ = own.isValid() && own.value() == QDBusConnectionInterface::ServiceRegistered;
    return true;
}

bool ApplicationInstance::forward(const QStringList& paths, int timeoutMs) {
    if (!connection_.isConnected()) return false;
    const QString name = busNameForStore(storePath_);
    // Another library's instance could only have this name by a digest
    // collision; its answer settles it.
    QDBusMessage ask = QDBusMessage::createMethodCall(name, objectPath(), QStringLiteral("org.freedesktop.DBus.Properties"),
                                                      QStringLiteral("Get"));
    ask << libraryInterface() << QStringLiteral("StorePath");
    // The local loop lets a caller that also serves the name (tests) answer itself.
    const QDBusMessage answer = connection_.call(ask, QDBus::BlockWithGui, timeoutMs);
    // A name without an owner, an error and a timeout all end here, since none of them yields a
    // reply message.
    if (answer.type() != QDBusMessage::ReplyMessage || answer.arguments().isEmpty()) return false;
    // Properties.Get wraps its result in a D-Bus variant, which has to be opened before the string
    // can be read.
    const QString theirs = answer.arguments().constFirst().value<QDBusVariant>().variant().toString();
    if (theirs != storePath_) return false;

    QDBusMessage call;
    if (paths.isEmpty()) {
        call = QDBusMessage::createMethodCall(name, objectPath(), QStringLiteral("org.freedesktop.Application"),
                                              QStringLiteral("Activate"));
        call << QVariantMap();
    } else {
        call = QDBusMessage::createMethodCall(name, objectPath(), QStringLiteral("org.freedesktop.Application"),
                                              QStringLiteral("Open"));
        call << urisForPaths(paths) << QVariantMap();
    }
    // The timeout applies to each of the two calls, so with the default of 10000 ms forward() can
    // take up to about 20 s. A reply means the request was queued, not that the files are open.
    const QDBusMessage reply = connection_.call(call, QDBus::BlockWithGui, timeoutMs);
    return reply.type() == QDBusMessage::ReplyMessage;
}

void ApplicationInstance::setHandlers(std::function<void(const QStringList&)> open, std::function<void()> activate) {
    open_ = std::move(open);
    activate_ = std::move(activate);
    // Requests that came before any handler was set have no timer yet, so one is started here.
    if (!pending_.isEmpty()) deliverLater();
}

void ApplicationInstance::activateRequested() {
    pending_.append(Request{false, {}});
    deliverLater();
}

void ApplicationInstance::openRequested(const QStringList& uris) {
    Request request{true, {}};
    for (const QString& uri : uris) {
        const QUrl url(uri);
        // Other URIs are skipped one by one: a file and a web address together give a request with
        // the file alone.
        if (url.isLocalFile()) request.paths << url.toLocalFile();
    }
    // An Open left without files is dropped and does not turn into an Activate; its sender still
    // gets a normal reply.
    if (request.paths.isEmpty()) return;
    pending_.append(request);
    deliverLater();
}

void ApplicationInstance::deliverLater() {
    if (!open_ && !activate_) return;  // kept until handlers are set
    // Each request starts its own timer, but the first to fire takes the whole list: after three
    // requests in one turn, it delivers all three and the other two find nothing. With `this` as
    // context, Qt drops the timers when the instance is destroyed.
    QTimer::singleShot(0, this, [this] {
        // The list is emptied before any handler runs, so a request that arrives while a handler
        // spins the event loop joins a new list and is neither lost nor delivered twice.
        const QList<Request> requests = std::exchange(pending_, {});
        for (const Request& r : requests) {
            // Once either handler is set, a request whose own handler is absent is discarded here.
            if (r.open && open_)
                open_(r.paths);
            else if (!r.open && activate_)
                activate_();
        }
    });
}

}  // namespace vlm

#include "ApplicationInstance.moc"
