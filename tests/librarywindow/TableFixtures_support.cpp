#include "TableFixtures.h"

namespace vlm::test {

QList<TableColumn> comicLikeColumns() {
    return {
        {"status", "Status", 16, 16, 16},
        {"title", "Title", 200},
        {"series", "Series", 120},
        {"volume", "Volume", 60},
        {"rating", "My Rating", 80, 32, 80},
        {"readCount", "Read", 50},
        {"numPages", "Pages", 50},
    };
}

}  // namespace vlm::test
