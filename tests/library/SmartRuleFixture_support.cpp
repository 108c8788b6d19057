#include "SmartRuleFixture.h"

#include <QVariantMap>
#include <ctime>

#include "platform/ManagedObjectModel.h"

#if __has_include("library/LibraryModel.h")
#include "library/LibraryModel.h"
#define VLM_HAVE_LIBRARY_MODEL 1
#endif

namespace vlm::test {

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    hadValue_ = qEnvironmentVariableIsSet("TZ");
    saved_ = qgetenv("TZ");
    qputenv("TZ", zone);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (hadValue_) qputenv("TZ", saved_);
    else qunsetenv("TZ");
    tzset();
}

QStringList comicsMatching(const Predicate& predicate, const QVariantList& comics) {
    QStringList ids;
    for (const QVariant& comic : comics)
        if (predicate.evaluate(comic)) ids.push_back(comic.toMap().value(QStringLiteral("id")).toString());
    return ids;
}

void registerComicModel() {
#ifdef VLM_HAVE_LIBRARY_MODEL
    LibraryModel::registerModel();
#else
    const QString name = QStringLiteral("Vellumine_5");
    if (ManagedObjectModel::modelNamed(name)) return;
    ManagedObjectModel::registerModel(name, [name] {
        using T = AttributeType;
        auto m = std::make_shared<ManagedObjectModel>(name);
        m->addEntity("ComicBook")
            .addAttribute("title", T::String)
            .addToMany("tags", "Tag")
            .addToMany("credits", "Credit")
            .addToMany("pages", "ComicPage")
            .addToMany("manualGroupMembers", "ManualGroupMember")
            .addToOne("series", "Series");
        m->addEntity("Tag").addAttribute("name", T::String);
        m->addEntity("Series").addAttribute("name", T::String);
        m->addEntity("Credit").addAttribute("person", T::String);
        m->addEntity("ComicPage").addToOne("bookmark", "Bookmark");
        m->addEntity("Bookmark").addAttribute("name", T::String);
        m->addEntity("ManualGroupMember").addToOne("group", "ManualGroup");
        m->addEntity("ManualGroup").addAttribute("name", T::String);
        m->finalize();
        return m;
    });
#endif
}

}  // namespace vlm::test
