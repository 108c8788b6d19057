// Sub-command over the page canvas: composes a spread from image files the
// way a reading window shows it, writes the corrected canvas as PNG and
// prints where each page landed.
#include <QFile>
#include <QRegularExpression>
#include <QScrollArea>

#include "VlmCommand.h"
#include "platform/KeyValue.h"
#include "reader/views/ComicCanvasView.h"

namespace vlm::tool {
namespace {

// Reads options into a record of view settings, loads one or two page images, has a
// ComicCanvasView compose them and saves the picture it displays. The record becomes the canvas's
// key-value store, so it must be complete before the canvas is made. The picture, the scale and
// the page placements are read back after the canvas has been told to display. Bad arguments end
// in usage, while failures with files or images go through failText.
constexpr qint64 kMaxPageFileBytes = qint64(1) << 30;

// Returns what fail gives, so a caller can report an error and leave in one statement.
int failText(const QString& message, const QString& path = {}) {
    return fail(Error{QStringLiteral("vlm"), 1, message, path, {}, {}});
}

// "--name value" options onto record keys; the rest are positional.
const QHash<QString, QString>& optionKeys() {
    // Built on the first call and kept for the rest of the program, so the returned reference
    // stays valid.
    static const QHash<QString, QString> keys{
        {"--page-mode", "pageMode"},         {"--scale-mode", "scaleMode"},   {"--scale-factor", "scaleFactor"},
        {"--rotation", "rotationAngle"},     {"--saturation", "ciSaturation"}, {"--brightness", "ciBrightness"},
        {"--contrast", "ciContrast"},        {"--sharpness", "ciSharpness"},  {"--white-point", "ciWhitePointColor"},
        {"--black-point", "ciBlackPointColor"}};
    return keys;
}

int canvasRender(const QStringList& args) {
    // Values for the options not given. An insert replaces the earlier value, so of a repeated
    // option the last one counts.
    QVariantMap record{{"pageMode", 1}, {"scaleMode", 1}, {"scaleFactor", 1.0}, {"rotationAngle", 0.0}};
    QSize view(1920, 1080);
    QStringList positional;
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (!a.startsWith(QLatin1String("--"))) {
            positional << a;
            continue;
        }
        if (i + 1 >= args.size()) return usage("canvas-render");
        // The value is taken as it stands, so a negative number as in "--rotation -90" is
        // accepted.
        const QString v = args[++i];
        if (a == QLatin1String("--view")) {
            // Five digits at most keep toInt in range: 99999x99999 passes, while 0x50 matches the
            // pattern and is refused by the checks for less than 1.
            const auto m = QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$")).match(v);
            if (!m.hasMatch() || m.captured(1).toInt() < 1 || m.captured(2).toInt() < 1) return usage("canvas-render");
            view = QSize(m.captured(1).toInt(), m.captured(2).toInt());
        } else if (optionKeys().contains(a)) {
            const QString key = optionKeys().value(a);
            // The record key's ending decides how the value is read: as a colour, or else as a
            // number.
            if (key.endsWith(QLatin1String("Color"))) {
                const QColor colour = QColor::fromString(v);
                if (!colour.isValid()) return usage("canvas-render");
                record.insert(key, colour);
            } else {
                bool ok = false;
                const double number = v.toDouble(&ok);
                if (!ok) return usage("canvas-render");
                // Whole-number options are stored as doubles too: "--page-mode 2" puts 2.0 into
                // the record.
                record.insert(key, number);
            }
        } else {
            return usage("canvas-render");
        }
    }
    // The first positional is the output file, the second the page, the third the optional facing
    // page.
    if (positional.size() < 2 || positional.size() > 3) return usage("canvas-render");

    ComicCanvasPage pages[2];
    for (int i = 1; i < positional.size(); ++i) {
        QFile file(positional[i]);
        if (!file.open(QIODevice::ReadOnly)) return failText(QStringLiteral("cannot read the file"), positional[i]);
        // Checked before readAll, so an oversized file is not loaded into memory; exactly 2^30
        // bytes still pass.
        if (file.size() > kMaxPageFileBytes) return failText(QStringLiteral("the file is too large"), positional[i]);
        pages[i - 1] = ComicCanvasPage::fromData(file.readAll());
        if (pages[i - 1].isNull()) return failText(QStringLiteral("not a readable image"), positional[i]);
    }

    QScrollArea area;
    // Without a frame or scroll bars the viewport gets the full size given by --view.
    area.setFrameShape(QFrame::NoFrame);
    area.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    area.resize(view);
    // setWidget below hands the canvas to the scroll area, which deletes it; it must not be
    // deleted here.
    auto* canvas = new ComicCanvasView(QRect(QPoint(0, 0), view), std::make_shared<KeyValueDictionary>(record));
    area.setWidget(canvas);
    area.show();
    canvas->setSingleImage(pages[0]);
    canvas->setFacingImage(pages[1]);
    // No event loop runs here to repaint later, so the canvas is marked dirty and displayed at
    // once, before its results are read.
    canvas->setIsDirty(true);
    canvas->displayIfNeeded();

    const QImage shown = canvas->displayedImage();
    if (shown.isNull()) return failText(QStringLiteral("nothing to show"));
    // The format is named, so the output is PNG whatever the file's extension.
    if (!shown.save(positional[0], "PNG")) return failText(QStringLiteral("cannot write the image"), positional[0]);
    out() << "canvas\t" << shown.width() << 'x' << shown.height() << "\tscale\t"
          << canvas->renderedCanvasScaleFactor() << '\n';
    for (const ComicCanvasPlacement& p : canvas->renderedLayout().pages)
        out() << "page\t" << (p.slot + 1) << '\t' << p.rect.x() << ',' << p.rect.y() << '\t' << p.rect.width() << 'x'
              << p.rect.height() << '\n';
    return 0;
}

}  // namespace

VLM_COMMAND("canvas-render",
            "OUT.png PAGE [FACING] [--view WxH] [--page-mode N] [--scale-mode N] [--scale-factor F] [--rotation DEG] "
            "[--saturation S] [--brightness B] [--contrast C] [--sharpness K] [--white-point COLOUR] "
            "[--black-point COLOUR]",
            "compose a spread as the reading window shows it; print where each page lands", canvasRender);

}  // namespace vlm::tool
