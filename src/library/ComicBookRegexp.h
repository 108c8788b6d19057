// A compiled file-name pattern: PCRE2, 8-bit, caseless and UTF.
//
// A compiled pattern is never changed after it is made, and each match gets
// match data of its own, so one pattern serves every thread at once. Texts
// are matched as their UTF-8 bytes from offset 0.
#pragma once

#include <QString>
#include <memory>

namespace vlm {

class ComicBookRegexp {
public:
    enum class Match { Matched, NotMatched, Failed };

    // The compiled pattern, or null after logging
    // "pcre_compile failed at position %d with error: %s".
    static std::shared_ptr<const ComicBookRegexp> compile(const QString& pattern);
    ~ComicBookRegexp();
    ComicBookRegexp(const ComicBookRegexp&) = delete;
    ComicBookRegexp& operator=(const ComicBookRegexp&) = delete;

    // Failed is neither a match nor a non-match (a matching error such as a
    // resource limit); filters keep such a text on neither side.
    Match match(const QString& text) const;
    bool matches(const QString& text) const { return match(text) == Match::Matched; }
    const QString& pattern() const { return pattern_; }

private:
    ComicBookRegexp(void* code, QString pattern) : code_(code), pattern_(std::move(pattern)) {}
    void* code_;  // pcre2_code_8*
    QString pattern_;
};

using ComicBookRegexpPtr = std::shared_ptr<const ComicBookRegexp>;

}  // namespace vlm
