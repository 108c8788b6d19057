// One running instance per library: the second start of the program hands
// its files to the instance already running on the same library, over the
// session bus, and ends.
//
// The running instance owns the bus name busNameForStore(store) and serves
// org.freedesktop.Application (Activate and Open, whose arguments are file
// URIs) at objectPath(), beside a small interface of its own that answers
// the store it runs on. A second process looks for the name of its own
// store only and checks the store the answer names, so it never reaches an
// instance on another library (a test or benchmark with a private HOME runs
// on its own). The first instance also takes the application's own name
// when it is free, so that desktop tools can reach it.
//
// Requests that arrive before the instance is ready (its store still
// opening, an upgrade question on screen) are kept and handed over, in
// order, once handlers are set; each is delivered on a later turn of the
// event loop, after the caller has had its answer.
#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace vlm {

class ApplicationInstance : public QObject {
    Q_OBJECT
public:
    static QString applicationId() { return QStringLiteral("org.vellumine.Vellumine"); }
    static QString objectPath() { return QStringLiteral("/org/vellumine/Vellumine"); }
    static QString libraryInterface() { return QStringLiteral("org.vellumine.Vellumine.Library"); }
    // The bus name of the instance running on the store at `storePath`.
    static QString busNameForStore(const QString& storePath);
    // The file URIs of `paths`, made absolute against the working folder.
    static QStringList urisForPaths(const QStringList& paths);

    explicit ApplicationInstance(const QString& storePath,
                                 const QDBusConnection& connection = QDBusConnection::sessionBus(),
                                 QObject* parent = nullptr);
    ~ApplicationInstance() override;

    QString storePath() const { return storePath_; }
    bool isBusConnected() const { return connection_.isConnected(); }

    // Takes the library's name and serves the interfaces: false when there
    // is no bus or another process has the name already.
    bool registerPrimary();
    bool isPrimary() const { return primary_; }

    // Hands `paths` (none: just come forward) to the instance running on
    // this library: true once it has taken them. False when there is none,
    // it runs on another store, or it did not answer within `timeoutMs`.
    bool forward(const QStringList& paths, int timeoutMs = 10000);

    // What a request does: `open` gets the local paths of an Open (none
    // that are not files), `activate` runs for an Activate.
    void setHandlers(std::function<void(const QStringList& paths)> open, std::function<void()> activate);

    // Served on the bus.
    void activateRequested();
    void openRequested(const QStringList& uris);

private:
    struct Request {
        bool open = false;
        QStringList paths;
    };
    void deliverLater();

    QString storePath_;
    QDBusConnection connection_;
    bool primary_ = false;
    bool ownsApplicationName_ = false;
    QList<Request> pending_;
    std::function<void(const QStringList&)> open_;
    std::function<void()> activate_;
};

}  // namespace vlm
