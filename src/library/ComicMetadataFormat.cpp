/*
 * Makes the appID text and carries metadata records between JSON text and nlohmann values.
 * Exceptions of the JSON library are turned into absent results in both directions, so callers
 * test the optional instead of catching.
 */
#include "library/ComicMetadataFormat.h"


namespace vlm {

QString comicMetadataAppID() {
    return QStringLiteral("Vellumine/%1").arg(QString::fromLatin1(kVellumineBundleVersion));
}

std::optional<nlohmann::json> parseComicMetadataJSON(const QByteArray& text) {
    if (text.size() > kMaxRecordBytes) return std::nullopt;
    // The parser's own callback sees every nesting level as it opens; a
    // record deeper than any real one stops the parse there.
    struct TooDeep {};
    // The outermost value opens at depth 0, so 32 nested levels, depths 0 to 31, pass and the 33rd
    // throws. Returning true keeps every parsed value.
    const auto bound = [](int depth, nlohmann::json::parse_event_t event, nlohmann::json&) {
        if ((event == nlohmann::json::parse_event_t::object_start ||
             event == nlohmann::json::parse_event_t::array_start) &&
            depth >= kMaxRecordDepth)
            throw TooDeep{};
        return true;
    };
    try {
        nlohmann::json value = nlohmann::json::parse(text.constBegin(), text.constEnd(), bound);
        return value;
    } catch (const TooDeep&) {
        // TooDeep is not derived from the library's exception type, so it needs a handler of its
        // own.
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<QString> writeComicMetadataJSON(const nlohmann::json& value) {
    try {
        // Strict handling makes dump throw on invalid UTF-8, which ends as an absent result
        // instead of silently altered text.
        const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        return QString::fromStdString(text);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace vlm
