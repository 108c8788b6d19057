/*
 * Declares the schema of the current library store in code and hands it out as one shared model.
 * build describes every entity by chained calls. registerModel files that function under the
 * model's name, and model() registers it before looking the name up, so callers need no set-up of
 * their own. Relationships name their entities and inverses as plain strings, so both ends of a
 * pair have to be changed together.
 */
#include "library/LibraryModel.h"

#include <mutex>

#include "library/BinaryBlob.h"
#include "library/ComicBook.h"
#include "library/ComicDocInfo.h"
#include "library/ComicPage.h"
#include "library/Credit.h"
#include "library/ManualGroup.h"
#include "library/SmartGroup.h"
#include "library/TagToken.h"
#include "platform/ManagedObjectModel.h"

namespace vlm {

namespace {

using T = AttributeType;

// Runs only through the registry, not directly. Stores are checked against the model when they are
// opened, so a changed attribute or relationship here also matters to stores already written.
std::shared_ptr<ManagedObjectModel> build() {
    auto m = std::make_shared<ManagedObjectModel>(LibraryModel::name());

    // The rule on each relationship decides what goes with a comic. Tags and credits cascade but
    // name no inverse, so those records cannot lead back to their comic. Both primary
    // relationships point at Credit records without a cascade of their own. volume, volumeOf and
    // issueOf have no default, unlike rating, which starts at 0.
    m->addEntity("ComicBook")
        .setClass<ComicBook>()
        .addAttribute("title", T::String)
        .addAttribute("issueLabel", T::String)
        .addAttribute("volume", T::Integer32)
        .addAttribute("volumeOf", T::Integer32)
        .addAttribute("issueOf", T::Integer32)
        .addAttribute("rating", T::Integer32, 0)
        .addAttribute("comments", T::String)
        .addAttribute("datePublished", T::Date)
        .addAttribute("dateAdded", T::Date)
        .addAttribute("lastReadingDate", T::Date)
        .addAttribute("readingCount", T::Integer32, 0)
        .addAttribute("lastModifiedMetadata", T::Date)
        .addAttribute("archiveType", T::Integer32, 0)
        .addAttribute("archiveSize", T::Integer64, 0)
        .addAttribute("archiveUncompressedSize", T::Integer64, 0)
        .addAttribute("status", T::Integer32, 0)
        .addToOne("series", "Series")
        .addToOne("publisher", "Publisher")
        .addToOne("genre", "Genre")
        .addToOne("language", "Language")
        .addToOne("country", "Country")
        .addToMany("tags", "Tag", {}, DeleteRule::Cascade)
        .addToMany("credits", "Credit", {}, DeleteRule::Cascade)
        .addToOne("primaryWriter", "Credit")
        .addToOne("primaryArtist", "Credit")
        .addToMany("pages", "ComicPage", "book", DeleteRule::Cascade)
        .addToOne("docInfo", "ComicDocInfo", "owner", DeleteRule::Cascade)
        .addToOne("coverThumbnail", "BinaryBlob", "owner", DeleteRule::Cascade)
        .addToMany("manualGroupMembers", "ManualGroupMember", "comicBook", DeleteRule::Cascade);

    // The defaults are those of a comic shown unaltered: scale 1, no rotation, saturation and
    // contrast 1, brightness and sharpness 0. The owner side has no cascade, so the rule runs from
    // comic to reading state.
    m->addEntity("ComicDocInfo")
        .setClass<ComicDocInfo>()
        .addAttribute("fileAliasData", T::Binary)
        .addAttribute("fileAliasMountPoint", T::String)
        .addAttribute("pageMode", T::Integer32, 0)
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
        .addToOne("owner", "ComicBook", "docInfo")
        .addToMany("bookmarks", "Bookmark", "owner", DeleteRule::Cascade);

    // Sizes are 64-bit, so a page or archive of 2 GiB or more fits. Deleting a page takes its
    // bookmark along.
    m->addEntity("ComicPage")
        .setClass<ComicPage>()
        .addAttribute("name", T::String)
        .addAttribute("uncompressedSize", T::Integer64, 0)
        .addAttribute("displayOrder", T::Integer32, 0)
        .addAttribute("isHidden", T::Boolean, false)
        .addAttribute("isOversized", T::Boolean, false)
        .addAttribute("imagePropertiesData", T::Binary)
        .addAttribute("imageType", T::String)
        .addToOne("book", "ComicBook", "pages")
        .addToOne("bookmark", "Bookmark", "page", DeleteRule::Cascade);

    // Holds an identifier and its owner but no attribute for the image bytes themselves.
    m->addEntity("BinaryBlob")
        .setClass<BinaryBlob>()
        .addAttribute("uuid", T::String)
        .addToOne("owner", "ComicBook", "coverThumbnail");

    // Reached from two sides, the page and the reading state, and both cascade to it; deleting
    // either one removes the bookmark.
    m->addEntity("Bookmark")
        .addAttribute("name", T::String)
        .addToOne("page", "ComicPage", "bookmark")
        .addToOne("owner", "ComicDocInfo", "bookmarks");

    m->addEntity("Credit").setClass<Credit>().addAttribute("person", T::String).addToOne("role", "Role");

    m->addEntity("Tag")
        .setClass<TagToken>()
        .addAttribute("name", T::String)
        .addAttribute("isDefault", T::Boolean, false);

    // Six entities of one shape, with no record class and no relationship back to the comics or
    // credits that use them. Finding those users takes a fetch from the other side.
    for (const char* entity : {"Genre", "Publisher", "Series", "Language", "Country", "Role"})
        m->addEntity(entity).addAttribute("name", T::String).addAttribute("isDefault", T::Boolean, false);

    // Abstract: no record is a plain Group. Both kinds of list inherit these attributes, so they
    // can be named, ordered and shown alike.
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
        .setClass<ManualGroup>()
        .addToMany("members", "ManualGroupMember", "group", DeleteRule::Cascade);
    m->addEntity("SmartGroup").setParent("Group").setClass<SmartGroup>().addAttribute("predicateData", T::Binary);
    // Joins one comic to one list and keeps the order, so a comic can stand in several lists at a
    // different place in each. Comic and list both cascade to it, and it cascades to neither.
    m->addEntity("ManualGroupMember")
        .addAttribute("displayOrder", T::Integer32, 0)
        .addToOne("comicBook", "ComicBook", "manualGroupMembers")
        .addToOne("group", "ManualGroup", "members");
    return m;
}

}  // namespace

void LibraryModel::registerModel() {
    // Threads that arrive together wait until the first has finished registering, so none goes on
    // to look up a name that is not there yet.
    static std::once_flag once;
    std::call_once(once, [] { ManagedObjectModel::registerModel(name(), build); });
}

std::shared_ptr<const ManagedObjectModel> LibraryModel::model() {
    registerModel();
    return ManagedObjectModel::modelNamed(name());
}

}  // namespace vlm
