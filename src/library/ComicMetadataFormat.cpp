#include "library/ComicMetadataFormat.h"

#include <QRegularExpression>
#include <QTimeZone>

namespace vlm {

QString comicMetadataAppID() {
    return QStringLiteral("Vellumine/%1").arg(QString::fromLatin1(kVellumineBundleVersion));
}

QString formatComicMetadataDate(const QDateTime& date) {
    QDateTime utc = date.toUTC();
    utc.setTime(QTime(utc.time().hour(), utc.time().minute(), utc.time().second()));
    return utc.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" +0000");
}

std::optional<QDateTime> parseComicMetadataDate(const QString& text) {
    static const QRegularExpression form(QStringLiteral(
        "^(\\d{4})-(\\d{2})-(\\d{2}) (\\d{2}):(\\d{2}):(\\d{2}) ([+-])(\\d{2})(\\d{2})$"));
    const auto m = form.match(text);
    if (!m.hasMatch()) return std::nullopt;
    const QDate day(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    const int offsetHours = m.captured(8).toInt();
    const int offsetMinutes = m.captured(9).toInt();
    if (!day.isValid() || !time.isValid() || offsetMinutes > 59 || offsetHours > 23) return std::nullopt;
    int offset = offsetHours * 3600 + offsetMinutes * 60;
    if (m.captured(7) == QLatin1String("-")) offset = -offset;
    // The wall-clock time at that offset, turned into the instant it names.
    const QDateTime local(day, time, QTimeZone::utc());
    return local.addSecs(-offset);
}

std::optional<nlohmann::json> parseComicMetadataJSON(const QByteArray& text) {
    if (text.size() > kMaxRecordBytes) return std::nullopt;
    // The parser's own callback sees every nesting level as it opens; a
    // record deeper than any real one stops the parse there.
    struct TooDeep {};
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
        return std::nullopt;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

std::optional<QString> writeComicMetadataJSON(const nlohmann::json& value) {
    try {
        const std::string text = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict);
        return QString::fromStdString(text);
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

}  // namespace vlm
