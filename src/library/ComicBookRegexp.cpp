// PCRE2 behind ComicBookRegexp. The header keeps pcre2.h out of its users.
#include "library/ComicBookRegexp.h"

// Must stand before pcre2.h is included: it maps the unsuffixed names used below, such as
// pcre2_compile, to the 8-bit library, which takes UTF-8 bytes.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <QByteArray>
#include <QtGlobal>
#include <pcre2.h>

namespace vlm {
namespace {

// Room for ten capture pairs, as the callers have always matched with.
constexpr uint32_t kMatchPairs = 10;

pcre2_code* codeOf(void* p) { return static_cast<pcre2_code*>(p); }

}  // namespace

std::shared_ptr<const ComicBookRegexp> ComicBookRegexp::compile(const QString& pattern) {
    const QByteArray utf8 = pattern.toUtf8();
    int errorCode = 0;
    PCRE2_SIZE errorOffset = 0;
    // The length is passed, so a NUL inside the pattern does not end it. On failure errorOffset
    // counts UTF-8 bytes, not QString characters: just after a leading "é" it is already 2.
    pcre2_code* code = pcre2_compile(reinterpret_cast<PCRE2_SPTR>(utf8.constData()), PCRE2_SIZE(utf8.size()),
                                     PCRE2_CASELESS | PCRE2_UTF, &errorCode, &errorOffset, nullptr);
    if (!code) {
        PCRE2_UCHAR message[256];
        if (pcre2_get_error_message(errorCode, message, sizeof message) < 0) message[0] = 0;
        qWarning("pcre_compile failed at position %d with error: %s", int(errorOffset),
                 reinterpret_cast<const char*>(message));
        return nullptr;
    }
    // The constructor is private, which rules out make_shared. The object takes over the code and
    // its destructor frees it.
    return std::shared_ptr<const ComicBookRegexp>(new ComicBookRegexp(code, pattern));
}

ComicBookRegexp::~ComicBookRegexp() { pcre2_code_free(codeOf(code_)); }

ComicBookRegexp::Match ComicBookRegexp::match(const QString& text) const {
    const QByteArray utf8 = text.toUtf8();
    pcre2_match_data* data = pcre2_match_data_create(kMatchPairs, nullptr);
    // Running out of memory says nothing about the text, so it must not read as NotMatched, which
    // an inverse filter would keep.
    if (!data) return Match::Failed;
    const int rc = pcre2_match(codeOf(code_), reinterpret_cast<PCRE2_SPTR>(utf8.constData()),
                               PCRE2_SIZE(utf8.size()), 0, 0, data, nullptr);
    pcre2_match_data_free(data);
    if (rc >= 0) return Match::Matched;  // 0 only means the pairs ran out
    if (rc == PCRE2_ERROR_NOMATCH) return Match::NotMatched;
    return Match::Failed;
}

}  // namespace vlm
