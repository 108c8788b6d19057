// "Import ComicInfo.XML Tags": for each selected comic that carries a
// ComicInfo.xml, converts it into a metadata record and writes that record
// into the comic file in place of the file's own. The library's records are
// not touched; the next sync reads the converted fields in.
#pragma once

#include <vector>

#include "library/ProgressSession.h"

namespace vlm {

class ManagedObject;

struct ComicInfoXMLImportCounts {
    int ok = 0;
    int withoutXML = 0;
    int badXML = 0;    // the document did not parse, or gave no record
    int badFile = 0;   // no archive could be opened at the comic's path
    int readOnly = 0;  // the archive cannot hold a record
    int notWritten = 0;  // the file refused the converted record
};

class ComicInfoXMLImporter {
public:
    static ComicInfoXMLImporter& sharedInstance();

    // Asks first; runs the batch only on "Yes". The counts are what the
    // status line showed last (all zero when the user declined).
    ComicInfoXMLImportCounts importComicInfoXMLFromComicBooks(const std::vector<ManagedObject*>& comics);

    void setProgressSessionFactory(ProgressSessionFactory factory) { sessionFactory_ = std::move(factory); }

private:
    ComicInfoXMLImporter() = default;
    ProgressSessionFactory sessionFactory_;
};

}  // namespace vlm
