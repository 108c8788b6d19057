// Makes archive objects from paths: recognises the kind of a comic by its
// being a folder or by its first four bytes, never by its name.
//
// How the kinds plug in: the manager calls one maker function per file kind,
// declared in archives/ZEPHArchiveKinds.h. Each kind defines its maker in a
// file of its own (ZEPHArchiveZIP.cpp, ZEPHArchiveRARMaker.cpp,
// ZEPHArchivePDFMaker.cpp), so adding or finishing a kind never touches this
// file or another kind's. Self-registration by static constructors is not
// used on purpose: the archives are a static library, and the linker drops an
// object file that nothing references, registration and all.
//
// Each call makes a new object; nothing is cached. The manager exists once and
// holds no state, so it may be used from any thread.
#pragma once

#include <QString>

#include "archives/ZEPHArchive.h"
#include "platform/Error.h"

namespace vlm {

class ZEPHArchiveManager {
public:
    static ZEPHArchiveManager& defaultManager();

    // A new archive of the recognised kind; absent with an error of
    // ZEPHArchiveErrorDomain (1000 missing or unopenable, 1001 unreadable,
    // 1002 not a known kind or too short), or absent without an error when the
    // kind itself refuses the file (a PDF that does not open).
    ZEPHArchivePtr archiveFromPath(const QString& path, Error* error = nullptr) const;

private:
    ZEPHArchiveManager() = default;
};

}  // namespace vlm
