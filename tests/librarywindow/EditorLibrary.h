// A library for the editors' tests: the application's model over a store in
// a temporary folder (with a private HOME for the settings and caches), the
// default language and country records a new library has, and comics made
// as the library makes them from small folder and ZIP comics written here.
// Also the file side of a comic: its metadata record, read and written.
#pragma once

#include <QDateTime>
#include <QString>
#include <QTemporaryDir>
#include <memory>
#include <optional>

class QLineEdit;

#include "platform/ManagedObjectContext.h"
#include "support/TestSupport.h"

namespace vlm::test {

class EditorLibrary {
public:
    EditorLibrary();
    ~EditorLibrary();

    ManagedObjectContext& context() { return *context_; }
    QString file(const QString& name) const { return home_.file(name); }

    // A comic of one page, as a folder or a ZIP file at file(name), and its
    // library record (null when either could not be made).
    ManagedObject* folderComic(const QString& name);
    ManagedObject* zipComic(const QString& name);

    // The reference record of `entity` named `name`, made when missing.
    ManagedObject* reference(const QString& entity, const QString& name);

    // The metadata record in the comic's file, and one written into it with
    // this title and stamp (a minimal record another program might write).
    static std::optional<QString> fileRecord(const ManagedObject* comic);
    static bool writeFileRecord(const ManagedObject* comic, const QString& title, const QDateTime& stamp);
    // The title in the file's record ("" when there is none).
    static QString fileTitle(const ManagedObject* comic);
    static QString pathOf(const ManagedObject* comic);

private:
    ManagedObject* comicAt(const QString& path);

    TempHome home_;
    std::shared_ptr<PersistentStoreCoordinator> coordinator_;
    std::unique_ptr<ManagedObjectContext> context_;
};

// Types `text` over what a field holds and ends the edit, as leaving it would.
void typeInto(QLineEdit* field, const QString& text);

// A UTC moment.
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);

}  // namespace vlm::test
