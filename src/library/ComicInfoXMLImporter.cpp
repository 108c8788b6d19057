/*
 * Replaces the metadata records of the selected comics with ones converted from the ComicInfo.xml
 * inside their archives, once the user has agreed. The work on one comic is a closure that
 * runComicMetadataBatch calls in its loop; it opens the archive, reads the XML, converts it and
 * writes the result back. The closure and the success callback share one counts object on the
 * stack, which holds because the batch ends before the function returns. Each comic processed adds
 * to exactly one count.
 */
#include "library/ComicInfoXMLImporter.h"

#include "archives/ZEPHArchiveManager.h"
#include "library/ComicInfoXMLConverter.h"
#include "library/ComicMetadataBatch.h"
#include "library/Prompter.h"
#include "platform/KeyValue.h"
#include "platform/Localized.h"
#include "platform/ManagedObject.h"

namespace vlm {

// One instance for the process, so a session factory set on it stays in force for later imports.
ComicInfoXMLImporter& ComicInfoXMLImporter::sharedInstance() {
    static ComicInfoXMLImporter instance;
    return instance;
}

ComicInfoXMLImportCounts ComicInfoXMLImporter::importComicInfoXMLFromComicBooks(
    const std::vector<ManagedObject*>& comics) {
    ComicInfoXMLImportCounts counts;
    const Alert confirm{L("Import ComicInfo.XML tags from comics"),
                        L("Are you sure you want to replace existing comic tags?"),
                        {L("Yes"), L("No")},
                        Alert::Style::Informational};
    // The answer is the index of the button, 0 being "Yes". Any other answer returns before a file
    // is opened.
    if (Prompter::shared().runAlert(confirm) != 0) return counts;

    const ComicMetadataBatchTexts texts{L("Import ComicInfo.XML Tags..."), L("Examining comics..."),
                                        L("Import Stopped"),
                                        L("Are you sure you want to stop importing ComicInfo.XML tags?"),
                                        L("Finished importing ComicInfo.XML data")};
    const auto process = [&counts](ManagedObject* comic) {
        // A null comic gets an empty path, skips the archive manager and is counted as a bad file.
        const QString path = comic ? valueForKeyPath(objectValue(comic), QStringLiteral("docInfo.url")).toString()
                                   : QString();
        Error error;
        const ZEPHArchivePtr archive =
            path.isEmpty() ? nullptr : ZEPHArchiveManager::defaultManager().archiveFromPath(path, &error);
        if (!archive || !error.isNull()) {
            ++counts.badFile;
        } else if (!archive->canWriteMetadata()) {
            // Tested before the XML is looked for, so an archive that cannot be written counts as
            // read only whether or not it holds a ComicInfo.xml.
            ++counts.readOnly;
        } else {
            archive->archivedFiles();  // the kinds read only entries of a listing
            const auto xml = archive->comicRackXMLMetadata();
            if (!xml) {
                ++counts.withoutXML;
            } else {
                // A document that does not parse would give a record with an
                // empty info block; it must not replace the file's own record.
                const ComicInfoConversion converted = ComicInfoXMLConverter::convert(*xml);
                // The order of the tests matters: writeMetadata is reached only with a parsed
                // document and a record that exists, so the dereference is valid.
                if (!converted.parsed || !converted.record)
                    ++counts.badXML;
                else if (archive->writeMetadata(*converted.record))
                    ++counts.ok;
                else
                    ++counts.notWritten;
            }
        }
        QString status = L("%1 OK, %2 without XML, %3 bad XML, %4 bad file, %5 read only")
                             .arg(counts.ok)
                             .arg(counts.withoutXML)
                             .arg(counts.badXML)
                             .arg(counts.badFile)
                             .arg(counts.readOnly);
        // Added only when needed: with three written and one refused, the line starts with 3 OK
        // and ends with 1 not written.
        if (counts.notWritten > 0) status += L(", %1 not written").arg(counts.notWritten);
        return status;
    };
    // The callback reads the count by reference, so the batch sees the total as it stands after
    // its loop.
    runComicMetadataBatch(comics, texts, sessionFactory_, process, [&counts] { return counts.ok; });
    return counts;
}

}  // namespace vlm
