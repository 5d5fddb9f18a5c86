// Paints the program's pictures into PNG files in the folder given as argument.
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

static bool save(const QImage& img, const QString& dir, const char* name) {
    return img.save(dir + "/" + name);
}

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    if (argc < 2) return 2;
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir);
    QImage wood(701, 505, QImage::Format_RGB32);
    wood.fill(QColor(222, 184, 135));
    QImage cable(79, 29, QImage::Format_ARGB32);
    cable.fill(Qt::transparent);
    QImage capo(77, 42, QImage::Format_ARGB32);
    capo.fill(Qt::transparent);
    QImage icon(32, 32, QImage::Format_ARGB32);
    icon.fill(QColor(64, 0, 64));
    bool ok = save(wood, dir, "wood.png") && save(cable, dir, "cable.png") &&
              save(capo, dir, "capo.png") && save(icon, dir, "icon.png");
    return ok ? 0 : 1;
}
