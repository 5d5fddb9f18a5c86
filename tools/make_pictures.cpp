// Paints the program's pictures into PNG files in the folder given as argument:
// the wood panel behind both windows, the cable and capo pictures of the main
// window and the application icon, also at the desktop's sizes. Everything is
// computed from fixed seeds, so every build writes the same pixels.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979323846;

// Own generator instead of <random> distributions, whose output differs
// between standard libraries.
class Rng {
  public:
    explicit Rng(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform(double lo, double hi) {
        return lo + (hi - lo) * static_cast<double>(next() >> 11) / 9007199254740992.0;
    }

  private:
    std::uint64_t state_;
};

struct Rgb {
    double r, g, b;
};

Rgb mix(Rgb a, Rgb b, double t) {
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

Rgb scale(Rgb c, double f) {
    return {c.r * f, c.g * f, c.b * f};
}

QRgb toQRgb(Rgb c) {
    auto ch = [](double v) { return static_cast<int>(std::lround(std::clamp(v, 0.0, 255.0))); };
    return qRgb(ch(c.r), ch(c.g), ch(c.b));
}

double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// Lattice value in [0, 1) for integer coordinates.
double hash2(int x, int y, std::uint32_t seed) {
    std::uint32_t h = static_cast<std::uint32_t>(x) * 0x8DA6B343u ^
                      static_cast<std::uint32_t>(y) * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return static_cast<double>(h & 0xFFFFFFu) / 16777216.0;
}

// Smooth value noise in [0, 1).
double noise(double x, double y, std::uint32_t seed) {
    const double fx = std::floor(x), fy = std::floor(y);
    const int ix = static_cast<int>(fx), iy = static_cast<int>(fy);
    const double tx = smoothstep(0.0, 1.0, x - fx), ty = smoothstep(0.0, 1.0, y - fy);
    const double top = hash2(ix, iy, seed) + (hash2(ix + 1, iy, seed) - hash2(ix, iy, seed)) * tx;
    const double bottom =
        hash2(ix, iy + 1, seed) + (hash2(ix + 1, iy + 1, seed) - hash2(ix, iy + 1, seed)) * tx;
    return top + (bottom - top) * ty;
}

// ---- Wood panel ----------------------------------------------------------

struct Knot {
    double x, y;   // centre, relative to the board's left edge
    double rx, ry; // half axes of the knot's core
};

struct Board {
    int left, width;
    Rgb tone;
    double spacing; // mean distance between grain lines
    double waveAmp, waveLen, wavePhase;
    double cathedral; // arch slope along the board, 0 for straight grain
    std::uint32_t seed;
    std::vector<Knot> knots;
};

std::vector<Board> layBoards(int width, int height) {
    static const std::array<Rgb, 6> tones = {{{241, 213, 163},
                                              {236, 204, 150},
                                              {244, 220, 174},
                                              {233, 199, 144},
                                              {239, 210, 158},
                                              {245, 216, 166}}};
    Rng rng(0xC0A7A1Au);
    std::vector<Board> boards;
    int left = 0;
    while (left < width) {
        Board b;
        b.left = left;
        b.width = static_cast<int>(rng.uniform(86, 112));
        if (width - (left + b.width) < 60) b.width = width - left; // no sliver at the edge
        b.tone = tones[boards.size() % tones.size()];
        b.tone = scale(b.tone, rng.uniform(0.985, 1.015));
        b.spacing = rng.uniform(7.0, 11.0);
        b.waveAmp = rng.uniform(1.5, 4.0);
        b.waveLen = rng.uniform(140, 260);
        b.wavePhase = rng.uniform(0, 2 * kPi);
        b.seed = static_cast<std::uint32_t>(rng.next());
        b.cathedral = rng.uniform(0, 1) < 0.5 ? rng.uniform(0.035, 0.06) : 0.0;
        const int knotCount = rng.uniform(0, 1) < 0.55 ? 1 : (rng.uniform(0, 1) < 0.3 ? 2 : 0);
        for (int k = 0; k < knotCount; ++k) {
            const double rx = rng.uniform(3.5, 8.0);
            b.knots.push_back({rng.uniform(18, b.width - 18.0), rng.uniform(30, height - 30.0), rx,
                               rx * rng.uniform(1.2, 1.6)});
        }
        boards.push_back(b);
        left += b.width;
    }
    return boards;
}

// Horizontal shift that bends the grain lines around the knots, so they part
// above a knot and close again below it.
double knotBend(const Board& b, double u, double y) {
    double shift = 0;
    for (const Knot& k : b.knots) {
        const double dx = u - k.x, dy = y - k.y;
        const double reach =
            std::exp(-(dx * dx) / (9 * k.rx * k.rx) - (dy * dy) / (25 * k.ry * k.ry));
        shift += 3.0 * k.rx * reach * dx / (std::abs(dx) + k.rx);
    }
    return shift;
}

// Darkness of the grain in [0, 1] at board position (u, y). Boards with a
// cathedral centre show nested arches; the others show straight grain.
double grain(const Board& b, double u, double y) {
    const double wave = b.waveAmp * std::sin(2 * kPi * y / b.waveLen + b.wavePhase) +
                        3.0 * (noise(u * 0.01, y * 0.012, b.seed + 11) - 0.5);
    double d = u - knotBend(b, u, y) + wave;
    if (b.cathedral > 0) {
        const double off = d - b.width * 0.5;
        d = std::sqrt(off * off + 9.0) + b.cathedral * y;
    }
    // Irregular spacing: the ring coordinate drifts slowly along the board.
    const double ring = d / b.spacing + 1.8 * noise(d * 0.04, y * 0.004, b.seed);
    const double frac = ring - std::floor(ring);
    const double weight = 0.55 + 0.7 * noise(std::floor(ring) * 0.7, y * 0.01, b.seed + 5);
    const double line = smoothstep(0.70, 0.96, frac) * (1 - smoothstep(0.96, 1.0, frac));
    const double band = 0.5 + 0.5 * std::sin(2 * kPi * ring);
    const double fibre = noise(u * 1.3, y * 0.05, b.seed + 7);
    return std::clamp(0.6 * weight * line + 0.16 * band + 0.2 * fibre, 0.0, 1.0);
}

// Knot colour over the board colour; returns the board colour away from knots.
Rgb paintKnots(const Board& b, double u, double y, Rgb c) {
    static const Rgb knotRim{104, 60, 28};
    static const Rgb knotRing{150, 94, 46};
    static const Rgb knotHeart{190, 132, 74};
    for (const Knot& k : b.knots) {
        const double dx = (u - k.x) / k.rx, dy = (y - k.y) / k.ry;
        const double r = std::sqrt(dx * dx + dy * dy);
        // The grain darkens in a drawn-out halo above and below the knot.
        const double halo = std::sqrt(dx * dx + dy * dy / 6.0);
        if (halo > 2.4) continue;
        c = mix(c, mix(c, knotRing, 0.16), 1 - smoothstep(0.9, 2.4, halo));
        if (r > 1.1) continue;
        const double inside = 1 - smoothstep(0.88, 1.06, r);
        const double rh = std::sqrt((dx + 0.15) * (dx + 0.15) + (dy - 0.1) * (dy - 0.1));
        const double rings = 0.5 + 0.5 * std::cos(rh * 11.0);
        const double rim = smoothstep(0.62, 0.92, r);
        const Rgb core = mix(mix(knotHeart, knotRing, 0.6 * rings), knotRim, rim);
        c = mix(c, core, inside);
    }
    return c;
}

Rgb woodPixel(const Board& b, int x, int y) {
    static const Rgb grainTone{196, 148, 92};
    const double u = x - b.left + 0.5;
    const double g = grain(b, u, y + 0.5);
    const double shade = 0.97 + 0.05 * noise(u * 0.02, y * 0.006, b.seed + 3);
    Rgb c = mix(scale(b.tone, shade), grainTone, 0.42 * g);
    c = paintKnots(b, u, y + 0.5, c);
    // Bevelled edges and a dark seam where two boards meet.
    const int fromLeft = x - b.left, fromRight = b.left + b.width - 1 - x;
    if (b.left > 0 && fromLeft == 0) return {112, 78, 46};
    if (b.left > 0 && fromLeft == 1) return scale(c, 0.82);
    if (fromLeft == 2 || fromLeft == 3) c = scale(c, 1.03);
    if (fromRight == 0) c = scale(c, 0.88);
    if (fromRight == 1) c = scale(c, 0.95);
    return c;
}

QImage paintWood() {
    const int w = 701, h = 505;
    QImage img(w, h, QImage::Format_RGB32);
    for (const Board& b : layBoards(w, h)) {
        for (int y = 0; y < h; ++y) {
            auto* line = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = b.left; x < b.left + b.width; ++x)
                line[x] = toQRgb(woodPixel(b, x, y));
        }
    }
    return img;
}

// ---- Small pictures ------------------------------------------------------

QImage transparentCanvas(int w, int h) {
    QImage img(w, h, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    return img;
}

QLinearGradient metal(QPointF from, QPointF to) {
    QLinearGradient g(from, to);
    g.setColorAt(0.0, QColor(236, 238, 242));
    g.setColorAt(0.45, QColor(170, 174, 182));
    g.setColorAt(1.0, QColor(96, 100, 108));
    return g;
}

// The round face of a 5-pin DIN plug: metal rim, black insulator, five pins on
// a half circle and the key notch opposite them.
void paintDinFace(QPainter& p, QPointF c, double radius) {
    p.setPen(QPen(QColor(40, 40, 44), 1.0));
    p.setBrush(metal(c + QPointF(-radius, -radius), c + QPointF(radius, radius)));
    p.drawEllipse(c, radius, radius);
    QRadialGradient inner(c + QPointF(-2, -2), radius);
    inner.setColorAt(0, QColor(70, 70, 76));
    inner.setColorAt(1, QColor(16, 16, 18));
    p.setPen(Qt::NoPen);
    p.setBrush(inner);
    p.drawEllipse(c, radius - 2.6, radius - 2.6);
    p.setBrush(QColor(214, 218, 224));
    p.drawRect(QRectF(c.x() - 1.6, c.y() - radius + 1.5, 3.2, 3.6));
    const double pinRadius = radius * 0.52;
    for (int i = 0; i < 5; ++i) {
        const double a = kPi * i / 4.0;
        const QPointF pin = c + QPointF(-std::cos(a) * pinRadius, std::sin(a) * pinRadius);
        p.setBrush(QColor(250, 226, 140));
        p.setPen(QPen(QColor(120, 96, 40), 0.6));
        p.drawEllipse(pin, 1.35, 1.35);
    }
}

QImage paintCable() {
    QImage img = transparentCanvas(79, 29);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Cable coming in from the left with a gentle sag.
    QPainterPath cable(QPointF(-3, 6));
    cable.cubicTo(QPointF(12, 6), QPointF(18, 22), QPointF(44, 13.5));
    p.setPen(QPen(QColor(24, 24, 28), 6.0, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cable);
    p.setPen(QPen(QColor(110, 112, 124), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(cable.translated(0, -1.6));
    // Tapered strain relief with grip rings.
    QPainterPath boot(QPointF(40, 9.5));
    boot.lineTo(53, 5.5);
    boot.lineTo(53, 19.5);
    boot.lineTo(40, 16.5);
    boot.closeSubpath();
    QLinearGradient bootShade(0, 5, 0, 20);
    bootShade.setColorAt(0, QColor(92, 94, 104));
    bootShade.setColorAt(0.4, QColor(44, 44, 50));
    bootShade.setColorAt(1, QColor(14, 14, 16));
    p.setPen(QPen(QColor(10, 10, 12), 0.8));
    p.setBrush(bootShade);
    p.drawPath(boot);
    p.setPen(QPen(QColor(120, 122, 132), 0.8));
    for (double x : {44.0, 47.0, 50.0})
        p.drawLine(QPointF(x, 9.0 - (x - 40) * 0.3), QPointF(x, 16.0 + (x - 40) * 0.22));
    paintDinFace(p, QPointF(64.5, 12.5), 12.0);
    return img;
}

// A stretch of guitar neck running left to right, widening slightly towards
// the body. The panel that shows the picture is 49 x 33 pixels, so the capo
// and the first frets sit in that top-left part; the rest continues the neck.
struct Neck {
    double top(double x) const { return 8.0 - 0.022 * x; }
    double bottom(double x) const { return 26.0 + 0.022 * x; }
    double stringY(int s, double x) const {
        return top(x) + (bottom(x) - top(x)) * (s + 0.6) / 6.2;
    }
};

void paintFretboard(QPainter& p, const Neck& n, double width) {
    const QPolygonF board({QPointF(0, n.top(0)), QPointF(width, n.top(width)),
                           QPointF(width, n.bottom(width)), QPointF(0, n.bottom(0))});
    QLinearGradient wood(0, n.top(0), 0, n.bottom(0));
    wood.setColorAt(0, QColor(112, 64, 36));
    wood.setColorAt(0.5, QColor(86, 47, 26));
    wood.setColorAt(1, QColor(58, 31, 17));
    p.setPen(QPen(QColor(238, 228, 198), 1.1)); // binding
    p.setBrush(wood);
    p.drawPolygon(board);
}

void paintFrets(QPainter& p, const Neck& n) {
    static const std::array<double, 7> frets = {2.5, 16.0, 29.0, 41.2, 52.6, 63.4, 73.6};
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 234, 224)); // pearl dots
    for (std::size_t i : {2u, 4u})
        p.drawEllipse(QPointF((frets[i] + frets[i + 1]) / 2, (n.top(0) + n.bottom(0)) / 2), 1.9,
                      1.9);
    for (double x : frets) {
        p.setPen(QPen(QColor(146, 148, 156), 1.7));
        p.drawLine(QPointF(x, n.top(x) + 0.6), QPointF(x, n.bottom(x) - 0.6));
        p.setPen(QPen(QColor(240, 242, 246), 0.6));
        p.drawLine(QPointF(x - 0.4, n.top(x) + 0.6), QPointF(x - 0.4, n.bottom(x) - 0.6));
    }
}

void paintStrings(QPainter& p, const Neck& n, double width) {
    for (int s = 0; s < 6; ++s) {
        const bool wound = s >= 3;
        p.setPen(QPen(wound ? QColor(212, 182, 116) : QColor(230, 232, 236), 0.5 + 0.2 * s));
        p.drawLine(QPointF(0, n.stringY(s, 0)), QPointF(width, n.stringY(s, width)));
    }
}

// A trigger capo seen from above: a padded bar across the strings just behind
// a fret, with its pivot and handle out over the bass side of the neck.
void paintCapoClamp(QPainter& p) {
    const QRectF bar(20.5, 2.5, 7, 29.5);
    p.setPen(QPen(QColor(8, 8, 10), 0.9));
    QLinearGradient barShade(bar.left(), 0, bar.right(), 0);
    barShade.setColorAt(0, QColor(80, 82, 92));
    barShade.setColorAt(0.35, QColor(156, 160, 172));
    barShade.setColorAt(1, QColor(28, 28, 34));
    p.setBrush(barShade);
    p.drawRoundedRect(bar, 3, 3);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(196, 30, 36)); // rubber pad seen along the edge
    p.drawRect(QRectF(bar.right() - 2.2, 7.5, 1.4, 21));
    QPainterPath handle(QPointF(24, 5));
    handle.cubicTo(QPointF(30, 1.5), QPointF(38, 1.2), QPointF(45.5, 3.2));
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(10, 10, 12), 5.6, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(handle);
    p.setPen(QPen(QColor(96, 98, 110), 3.8, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(handle);
    p.setPen(QPen(QColor(176, 180, 192), 0.9, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(handle.translated(0, -1.1));
    p.setPen(QPen(QColor(20, 20, 24), 0.8));
    p.setBrush(metal(QPointF(21, 2), QPointF(27, 8)));
    p.drawEllipse(QPointF(24, 5), 2.8, 2.8); // pivot
}

QImage paintCapo() {
    QImage img = transparentCanvas(77, 42);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    const Neck neck;
    paintFretboard(p, neck, img.width());
    paintFrets(p, neck);
    paintStrings(p, neck, img.width());
    paintCapoClamp(p);
    return img;
}

// ---- Icon ----------------------------------------------------------------

// The classic sixteen colours; the icon uses nothing else.
enum Vga : QRgb {
    Black = 0xFF000000,
    DarkRed = 0xFFAA0000,
    LightGray = 0xFFAAAAAA,
    DarkGray = 0xFF555555,
    Red = 0xFFFF5555,
    Yellow = 0xFFFFFF55,
    White = 0xFFFFFFFF,
};

QPainterPath pickOutline() {
    QPainterPath pick(QPointF(16, 30.5));
    pick.cubicTo(QPointF(9, 24), QPointF(1.5, 16), QPointF(1.5, 9));
    pick.cubicTo(QPointF(1.5, 0.5), QPointF(30.5, 0.5), QPointF(30.5, 9));
    pick.cubicTo(QPointF(30.5, 16), QPointF(23, 24), QPointF(16, 30.5));
    pick.closeSubpath();
    return pick;
}

// A guitar pick that carries the face of a MIDI socket (assets/corvala.svg
// draws the same), drawn on a 32-unit grid. Without smoothing up to 48 pixels
// so it stays crisp; larger sizes for the desktop are smoothed.
QImage paintIcon(int size = 32) {
    QImage img(size, size, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.scale(size / 32.0, size / 32.0);
    p.setRenderHint(QPainter::Antialiasing, size > 48);
    const QPainterPath pick = pickOutline();
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(DarkRed));
    p.drawPath(pick);
    p.setBrush(QColor(Red));
    p.drawPath(pick.translated(-1.5, -1.5).intersected(pick));
    p.setPen(QPen(QColor(Yellow), 1));
    p.drawPolyline(QPolygon({QPoint(4, 10), QPoint(4, 8), QPoint(6, 6), QPoint(8, 5)})); // shine
    p.setPen(QPen(QColor(Black), 1));
    p.setBrush(Qt::NoBrush);
    p.drawPath(pick);
    // Socket: grey rim, black face, notch on top, five pins on the lower half.
    p.setPen(QPen(QColor(LightGray), 1));
    p.setBrush(QColor(Black));
    p.drawEllipse(QRectF(7.5, 4.5, 17, 17));
    p.setPen(QPen(QColor(DarkGray), 1));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(8.5, 5.5, 15, 15));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(LightGray));
    p.drawRect(15, 5, 2, 3);
    const std::array<QPoint, 5> pins = {
        {QPoint(9, 12), QPoint(11, 16), QPoint(15, 18), QPoint(19, 16), QPoint(21, 12)}};
    for (QPoint pin : pins) {
        p.fillRect(pin.x(), pin.y(), 2, 2, QColor(White));
    }
    return img;
}

bool save(const QImage& img, const QString& dir, const char* name) {
    return img.save(dir + "/" + name);
}

} // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    bool ok = save(paintWood(), dir, "wood.png") && save(paintCable(), dir, "cable.png") &&
              save(paintCapo(), dir, "capo.png") && save(paintIcon(), dir, "icon.png");
    // The desktop's sizes (icon.png is the 32-pixel one).
    for (int size : {16, 48, 64, 128, 256})
        ok = ok && save(paintIcon(size), dir, ("icon-" + std::to_string(size) + ".png").c_str());
    return ok ? 0 : 1;
}
