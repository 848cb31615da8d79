// Draws the application icon and the mascot pictures into assets/ (committed; run by hand
// when the artwork changes):
//   g++ -std=c++20 -fPIC draw_pictures.cpp $(pkg-config --cflags --libs Qt6Gui Qt6Svg) -o /tmp/draw_pictures
//   QT_QPA_PLATFORM=offscreen /tmp/draw_pictures <repository root>
// The AI provider logos are written as plain SVG monograms.

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

#include <cstdio>

namespace {

// Set once in main before any drawing starts; the paths read and written below are all built on
// it.
QString root;

// The format is passed to the writer explicitly, so the encoder does not depend on the file
// extension. A failed write is reported on stderr and the run carries on with the next picture.
void save(const QImage& image, const QString& relative, const char* format) {
    QImageWriter writer(root + "/" + relative, format);
    // Wrapping the pointer in QByteArray compares the text; comparing the raw pointers would not.
    if (QByteArray(format) == "webp") writer.setQuality(90);
    if (!writer.write(image)) std::fprintf(stderr, "%s: %s\n", qPrintable(relative), qPrintable(writer.errorString()));
}

void app_icon() {
    QImage image(512, 512, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, 512, 512);
    fill.setColorAt(0, QColor("#6d5cf6"));
    fill.setColorAt(1, QColor("#3b82f6"));
    p.setBrush(fill);
    p.setPen(Qt::NoPen);
    // A 464 square placed at 24 ends at 488, leaving the same 24 pixel transparent margin on every
    // side of the 512 canvas.
    p.drawRoundedRect(QRectF(24, 24, 464, 464), 104, 104);
    QFile file(root + "/assets/icons/square-kanban.svg");
    file.open(QIODevice::ReadOnly);
    // The replacement has to happen before the renderer parses the data, so that parts drawn in
    // currentColor come out white on the gradient.
    QByteArray svg = file.readAll().replace("currentColor", "#ffffff");
    QSvgRenderer renderer(svg);
    renderer.render(&p, QRectF(96, 96, 320, 320));
    // Painting must be finished before the image is handed to the encoder.
    p.end();
    save(image, "assets/app/vuro.png", "png");
}

// A round-bodied creature; `asleep` closes its eyes, `parcel` gives it a box to hold.
QImage mascot(QSize size, bool dark, bool asleep, bool parcel, QColor accent) {
    QImage image(size, QImage::Format_RGBA8888);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Positions and sizes below are fractions of these two, so one drawing fits every canvas;
    // anything that must keep its proportions, such as eyes and pen widths, scales with w alone.
    const qreal w = size.width(), h = size.height();
    const QColor body = dark ? QColor("#c7c2ff") : QColor("#6d5cf6");
    const QColor ink = dark ? QColor("#1c1b22") : QColor("#ffffff");
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, dark ? 90 : 40));
    p.drawEllipse(QRectF(w * 0.18, h * 0.9, w * 0.64, h * 0.06));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(w * 0.15, h * 0.3, w * 0.7, h * 0.58), w * 0.3, w * 0.3);
    // The ears reach down to 0.34 h while the body starts at 0.3 h, so the shapes overlap and
    // merge in the same colour.
    p.drawEllipse(QRectF(w * 0.3, h * 0.18, w * 0.12, h * 0.16));
    p.drawEllipse(QRectF(w * 0.58, h * 0.18, w * 0.12, h * 0.16));
    p.setBrush(ink);
    p.setPen(QPen(ink, w * 0.025, Qt::SolidLine, Qt::RoundCap));
    const qreal eye_y = h * 0.5;
    if (asleep) {
        // Each closed eye is centred where the open one would be: 0.33 to 0.43 has its middle at
        // 0.38.
        p.drawLine(QPointF(w * 0.33, eye_y), QPointF(w * 0.43, eye_y));
        p.drawLine(QPointF(w * 0.57, eye_y), QPointF(w * 0.67, eye_y));
    } else {
        // Without this the ink pen would outline the eyes and enlarge their 0.04 w radius by half
        // the pen width.
        p.setPen(Qt::NoPen);
        p.drawEllipse(QPointF(w * 0.38, eye_y), w * 0.04, w * 0.04);
        p.drawEllipse(QPointF(w * 0.62, eye_y), w * 0.04, w * 0.04);
    }
    if (parcel) {
        p.setPen(QPen(QColor("#7c5a2a"), w * 0.015));
        p.setBrush(QColor("#d9a45b"));
        p.drawRect(QRectF(w * 0.28, h * 0.62, w * 0.44, h * 0.2));
        p.drawLine(QPointF(w * 0.5, h * 0.62), QPointF(w * 0.5, h * 0.82));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(accent);
    // Both dimensions use w, which keeps this a true circle on a canvas that is not square.
    p.drawEllipse(QRectF(w * 0.78, h * 0.08, w * 0.12, w * 0.12));
    return image;
}

void mascots() {
    // The image writer does not create directories, so the subfolder must exist before the first
    // webp is saved.
    QDir(root).mkpath("assets/images/mascot");
    for (bool dark : {false, true}) {
        // The light variant keeps the plain name, giving for example empty_done.webp and
        // empty_done_dark.webp.
        const QString suffix = dark ? "_dark" : "";
        save(mascot({297, 495}, dark, false, true, QColor("#22c55e")), "assets/images/mascot_parcel" + suffix + ".png", "png");
        // The dark sleeping picture is one pixel wider than the light one, 507 against 506.
        save(mascot({dark ? 507 : 506, 600}, dark, true, false, QColor("#94a3b8")),
             "assets/images/mascot_sleeping" + suffix + ".png", "png");
        struct Kind { const char* name; QSize size; QColor accent; bool asleep; };
        for (const Kind& kind : {Kind{"empty_done", {508, 670}, QColor("#22c55e"), false},
                                 Kind{"error_forbidden", {640, 690}, QColor("#f97316"), false},
                                 Kind{"error_lost", {584, 646}, QColor("#eab308"), false},
                                 Kind{"error_offline", {500, 664}, QColor("#64748b"), true},
                                 Kind{"error_server", {514, 656}, QColor("#ef4444"), true}}) {
            save(mascot(kind.size, dark, kind.asleep, false, kind.accent),
                 QString("assets/images/mascot/%1%2.webp").arg(kind.name, suffix), "webp");
        }
    }
}

void provider_logos() {
    QDir(root).mkpath("assets/icons/ai");
    // A colour of currentColor is written into the SVG unchanged, leaving the tile to take its
    // colour from wherever the logo is shown.
    struct Logo { const char* name; const char* letter; const char* colour; };
    for (const Logo& logo : {Logo{"anthropic", "A", "currentColor"}, Logo{"deepseek", "D", "#4d6bfe"},
                             Logo{"glm", "Z", "#3859ff"}, Logo{"google", "G", "#4285f4"},
                             Logo{"grok", "X", "currentColor"}, Logo{"kimi", "K", "currentColor"},
                             Logo{"mimo", "M", "#ff6900"}, Logo{"ollama", "O", "currentColor"},
                             Logo{"openai", "O", "currentColor"}, Logo{"qwen", "Q", "#615ced"},
                             Logo{"sourcecraft", "S", "#f7b500"}}) {
        const bool own = QByteArray(logo.colour) != "currentColor";
        // The text y is a baseline, not a centre: capitals about 0.7 of the 12 unit font size are
        // some 8.4 tall, so a baseline of 16.2 centres them near 12.
        const QString svg = QString(
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" viewBox=\"0 0 24 24\">\n"
            "  <rect x=\"2\" y=\"2\" width=\"20\" height=\"20\" rx=\"6\" fill=\"%1\"/>\n"
            "  <text x=\"12\" y=\"16.2\" text-anchor=\"middle\" font-family=\"sans-serif\" font-size=\"12\" "
            "font-weight=\"700\" fill=\"%2\">%3</text>\n"
            "</svg>\n").arg(logo.colour, own ? "#ffffff" : "#ffffff", logo.letter);
        QFile file(root + "/assets/icons/ai/" + logo.name + ".svg");
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(svg.toUtf8());
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Constructed before the argument check because Qt removes the options it recognises, such as
    // -platform, from argc and argv; only the root should then remain.
    QGuiApplication app(argc, argv);
    if (argc != 2) return 2;
    root = QString::fromLocal8Bit(argv[1]);
    // These folders must exist before app_icon and mascots save into them.
    QDir(root).mkpath("assets/app");
    QDir(root).mkpath("assets/images");
    app_icon();
    mascots();
    provider_logos();
    return 0;
}
