// The older models, as the releases that wrote them had them.
//
// "Vellumine_4" is the current model less what version 5 added, in its
// older forms:
//
//   entity        differs from version 5
//   ------------  ----------------------------------------------------------
//   ComicBook     no archiveUncompressedSize, no lastModifiedMetadata;
//                 archiveSize was filled through a 32-bit integer by some
//                 import paths, so a big file's size may read negative
//   ComicPage     uncompressedSize is a 32-bit integer; no isOversized; in a
//                 PDF comic (archiveType 3) name is "<document>_<page file>"
//   Bookmark      no owner: a bookmark hangs off its page only
//   ComicDocInfo  bookmarks is a plain to-many without an inverse
//   (the rest)    Credit, Tag, Genre, Publisher, Series, Role, Language,
//                 Country, Group / ManualGroup / SmartGroup,
//                 ManualGroupMember and BinaryBlob as in version 5
//
// The earlier generation's models ("Vellumine_beta_0", "Vellumine_beta_1")
// differ from each other only in ComicPage.isHidden, which beta_1 has:
//
//   entity        keys
//   ------------  ----------------------------------------------------------
//   ComicBook     title, url (the file's path), issue (a number), volume,
//                 volumeOf, issueOf, rating, comments, datePublished,
//                 dateAdded, status, coverThumbnailData (JPEG bytes);
//                 series, publisher, genre, language, country, tags,
//                 credits, pages, docInfo
//   ComicDocInfo  archiveType, archiveSize, lastReadingDate, readingCount
//                 (all four moved to the comic in version 4), and the view
//                 settings of version 4 without the file alias; owner
//   ComicPage     name, uncompressedSize, displayOrder, imagePropertiesData,
//                 imageType, [isHidden]; book
//   Credit, Tag and the reference entities as in version 4; no lists, no
//   bookmarks, no cover records
//
// Only the records the upgrades write need their record classes: the
// version-4 reading state sets its location through a file alias and the
// cover record writes its file.
#include "library/LegacyModels.h"

#include <mutex>

#include "library/BinaryBlob.h"
#include "library/ComicDocInfo.h"
#include "platform/ManagedObjectModel.h"

namespace vlm {

namespace {

using T = AttributeType;

// The reference entities and the credit, alike in every older model.
void addReferenceEntities(ManagedObjectModel& m) {
    m.addEntity("Credit").addAttribute("person", T::String).addToOne("role", "Role");
    for (const char* entity : {"Tag", "Genre", "Publisher", "Series", "Language", "Country", "Role"})
        m.addEntity(entity).addAttribute("name", T::String).addAttribute("isDefault", T::Boolean, false);
}

// The comic's own descriptive keys shared by every older model.
EntityDescription& addComicDescription(EntityDescription& comic) {
    return comic.addAttribute("title", T::String)
        .addAttribute("volume", T::Integer32)
        .addAttribute("volumeOf", T::Integer32)
        .addAttribute("issueOf", T::Integer32)
        .addAttribute("rating", T::Integer32, 0)
        .addAttribute("comments", T::String)
        .addAttribute("datePublished", T::Date)
        .addAttribute("dateAdded", T::Date)
        .addAttribute("status", T::Integer32, 0)
        .addToOne("series", "Series")
        .addToOne("publisher", "Publisher")
        .addToOne("genre", "Genre")
        .addToOne("language", "Language")
        .addToOne("country", "Country")
        .addToMany("tags", "Tag", {}, DeleteRule::Cascade)
        .addToMany("credits", "Credit", {}, DeleteRule::Cascade)
        .addToMany("pages", "ComicPage", "book", DeleteRule::Cascade)
        .addToOne("docInfo", "ComicDocInfo", "owner", DeleteRule::Cascade);
}

// The reader's view settings kept with the reading state.
EntityDescription& addViewSettings(EntityDescription& docInfo) {
    return docInfo.addAttribute("pageMode", T::Integer32, 0)
        .addAttribute("scaleMode", T::Integer32, 0)
        .addAttribute("scaleFactor", T::Float, 1.0)
        .addAttribute("rotationAngle", T::Float, 0.0)
        .addAttribute("openThumbnailsDrawer", T::Boolean, false)
        .addAttribute("backgroundColor", T::Binary)
        .addAttribute("lastPagePosition", T::Integer32, 0)
        .addAttribute("windowFrame", T::String)
        .addAttribute("ciSaturation", T::Float, 1.0)
        .addAttribute("ciBrightness", T::Float, 0.0)
        .addAttribute("ciContrast", T::Float, 1.0)
        .addAttribute("ciSharpness", T::Float, 0.0)
        .addAttribute("ciWhitePointColor", T::Binary)
        .addAttribute("ciBlackPointColor", T::Binary)
        .addToOne("owner", "ComicBook", "docInfo");
}

std::shared_ptr<ManagedObjectModel> buildVersion4() {
    auto m = std::make_shared<ManagedObjectModel>(LegacyModels::version4Name());
    addComicDescription(m->addEntity("ComicBook"))
        .addAttribute("issueLabel", T::String)
        .addAttribute("lastReadingDate", T::Date)
        .addAttribute("readingCount", T::Integer32, 0)
        .addAttribute("archiveType", T::Integer32, 0)
        .addAttribute("archiveSize", T::Integer64, 0)
        .addToOne("primaryWriter", "Credit")
        .addToOne("primaryArtist", "Credit")
        .addToOne("coverThumbnail", "BinaryBlob", "owner", DeleteRule::Cascade)
        .addToMany("manualGroupMembers", "ManualGroupMember", "comicBook", DeleteRule::Cascade);

    addViewSettings(m->addEntity("ComicDocInfo").setClass<ComicDocInfo>())
        .addAttribute("fileAliasData", T::Binary)
        .addAttribute("fileAliasMountPoint", T::String)
        .addToMany("bookmarks", "Bookmark", {}, DeleteRule::Cascade);

    m->addEntity("ComicPage")
        .addAttribute("name", T::String)
        .addAttribute("uncompressedSize", T::Integer32, 0)
        .addAttribute("displayOrder", T::Integer32, 0)
        .addAttribute("isHidden", T::Boolean, false)
        .addAttribute("imagePropertiesData", T::Binary)
        .addAttribute("imageType", T::String)
        .addToOne("book", "ComicBook", "pages")
        .addToOne("bookmark", "Bookmark", "page", DeleteRule::Cascade);

    m->addEntity("Bookmark").addAttribute("name", T::String).addToOne("page", "ComicPage", "bookmark");

    m->addEntity("BinaryBlob")
        .setClass<BinaryBlob>()
        .addAttribute("uuid", T::String)
        .addToOne("owner", "ComicBook", "coverThumbnail");

    addReferenceEntities(*m);

    m->addEntity("Group")
        .setAbstract(true)
        .addAttribute("name", T::String)
        .addAttribute("priority", T::Integer32, 0)
        .addAttribute("isDefault", T::Boolean, false)
        .addAttribute("isEditable", T::Boolean, false)
        .addAttribute("selectorName", T::String)
        .addAttribute("sortDescriptorsData", T::Binary)
        .addAttribute("tableColumnsData", T::Binary);
    m->addEntity("ManualGroup")
        .setParent("Group")
        .addToMany("members", "ManualGroupMember", "group", DeleteRule::Cascade);
    m->addEntity("SmartGroup").setParent("Group").addAttribute("predicateData", T::Binary);
    m->addEntity("ManualGroupMember")
        .addAttribute("displayOrder", T::Integer32, 0)
        .addToOne("comicBook", "ComicBook", "manualGroupMembers")
        .addToOne("group", "ManualGroup", "members");
    return m;
}

std::shared_ptr<ManagedObjectModel> buildBeta(const QString& name, bool pagesHaveHiddenFlag) {
    auto m = std::make_shared<ManagedObjectModel>(name);
    addComicDescription(m->addEntity("ComicBook"))
        .addAttribute("url", T::String)
        .addAttribute("issue", T::Integer32)
        .addAttribute("coverThumbnailData", T::Binary);

    addViewSettings(m->addEntity("ComicDocInfo"))
        .addAttribute("archiveType", T::Integer32, 0)
        .addAttribute("archiveSize", T::Integer32, 0)
        .addAttribute("lastReadingDate", T::Date)
        .addAttribute("readingCount", T::Integer32, 0);

    EntityDescription& page = m->addEntity("ComicPage")
                                  .addAttribute("name", T::String)
                                  .addAttribute("uncompressedSize", T::Integer32, 0)
                                  .addAttribute("displayOrder", T::Integer32, 0)
                                  .addAttribute("imagePropertiesData", T::Binary)
                                  .addAttribute("imageType", T::String)
                                  .addToOne("book", "ComicBook", "pages");
    if (pagesHaveHiddenFlag) page.addAttribute("isHidden", T::Boolean, false);

    addReferenceEntities(*m);
    return m;
}

}  // namespace

void LegacyModels::registerModels() {
    static std::once_flag once;
    std::call_once(once, [] {
        ManagedObjectModel::registerModel(version4Name(), buildVersion4);
        ManagedObjectModel::registerModel(beta0Name(), [] { return buildBeta(beta0Name(), false); });
        ManagedObjectModel::registerModel(beta1Name(), [] { return buildBeta(beta1Name(), true); });
    });
}

std::shared_ptr<const ManagedObjectModel> LegacyModels::version4() {
    registerModels();
    return ManagedObjectModel::modelNamed(version4Name());
}

std::shared_ptr<const ManagedObjectModel> LegacyModels::beta0() {
    registerModels();
    return ManagedObjectModel::modelNamed(beta0Name());
}

std::shared_ptr<const ManagedObjectModel> LegacyModels::beta1() {
    registerModels();
    return ManagedObjectModel::modelNamed(beta1Name());
}

}  // namespace vlm
