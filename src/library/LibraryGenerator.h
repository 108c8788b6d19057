// Writes a library of the current model filled with made-up comics, at the
// size of a large real library, for the benchmarks and the probe
// ("vlm make-library"). By default: 100,000 comics with 3 credits, 2 tags
// and 20 pages each (2 million pages), 5,000 series, 200 publishers, 40
// genres, one bookmarked page in every 100th comic and 50 reading lists of
// 200 comics. The records go straight to the store coordinator in large
// transactions, with no context in between, so that this takes seconds.
//
// The content depends only on the options; the names below say what comic,
// series, person, tag and list i are called, so that a benchmark can pick a
// search text or a rule with a known share of matches. The store is written
// to a temporary file beside the path and renamed into place when complete,
// so a failure leaves nothing at the path.
#pragma once

#include <QString>

#include "platform/Error.h"

namespace vlm {

class LibraryGenerator {
public:
    LibraryGenerator() = delete;

    struct Options {
        int comics = 100000;
        int pagesPerComic = 20;
        int creditsPerComic = 3;  // at most 3: a writer, a penciller and a colourist
        int tagsPerComic = 2;     // at most 3, each of another tag name
        int series = 5000;
        int publishers = 200;
        int genres = 40;
        int lists = 50;
        int membersPerList = 200;  // at most the number of comics
        int bookmarkEvery = 100;   // comics 0, n, 2n, ... have page 5 (or their last) bookmarked; 0: none
        int hiddenEvery = 50;      // comics n-1, 2n-1, ... have their last page hidden; 0: none
    };

    // Comic i: "<adjective> <noun> <n>", in series i % series, publisher
    // i % publishers and genre i % genres.
    static QString titleOf(int comic);
    static QString seriesNameOf(int series);
    static QString publisherNameOf(int publisher);
    static QString genreNameOf(int genre);
    // The person of credit c (0 to 2) of comic i, and the number of persons.
    static QString personOf(int comic, int credit);
    static int personCount();
    // Tag t (0 to 2) of comic i, and the names in use.
    static QString tagOf(int comic, int tag);
    static int tagNameCount();
    static QString tagName(int index);
    static QString listNameOf(int list);
    // The comic that is member m (0-based) of list l.
    static int listMember(const Options& options, int list, int member);

    // False with an error when the store cannot be written, the options are
    // out of range, or something already exists at `path`.
    static bool write(const QString& path, const Options& options, Error* error = nullptr);
};

}  // namespace vlm
