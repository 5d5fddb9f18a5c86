// The pictures the windows show, as embedded in the program's resources.
#include <QColor>
#include <QImage>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

// The resources live in a static library, so they must be pulled in by name.
static void loadPictureResources() {
    Q_INIT_RESOURCE(pictures);
}

namespace {

QImage resourcePicture(const char* name) {
    loadPictureResources();
    return QImage(QString(":/pictures/") + name);
}

double luminance(QRgb c) {
    return 0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c);
}

double luminanceAt(const QImage& img, int x, int y) {
    return luminance(img.pixel(x, y));
}

struct PictureSize {
    const char* name;
    int width, height;
};

TEST(Pictures, EveryPictureHasItsSize) {
    const PictureSize sizes[] = {
        {"wood.png", 701, 505}, {"cable.png", 79, 29}, {"capo.png", 77, 42}, {"icon.png", 32, 32}};
    for (const PictureSize& s : sizes) {
        SCOPED_TRACE(s.name);
        const QImage img = resourcePicture(s.name);
        ASSERT_FALSE(img.isNull());
        EXPECT_EQ(img.size(), QSize(s.width, s.height));
    }
}

// Black, blue and red text sits directly on the wood, so it must be light
// everywhere, yet show a texture and not one flat colour.
TEST(Pictures, WoodIsLightOpaqueAndTextured) {
    const QImage wood = resourcePicture("wood.png");
    ASSERT_FALSE(wood.isNull());
    EXPECT_FALSE(wood.hasAlphaChannel());
    double sum = 0, sumSq = 0;
    int dark = 0;
    for (int y = 0; y < wood.height(); ++y)
        for (int x = 0; x < wood.width(); ++x) {
            const double l = luminanceAt(wood, x, y);
            sum += l;
            sumSq += l * l;
            if (l < 140) ++dark;
        }
    const double n = double(wood.width()) * wood.height();
    const double mean = sum / n;
    const double spread = std::sqrt(sumSq / n - mean * mean);
    EXPECT_GT(mean, 190.0);
    EXPECT_GT(spread, 4.0);
    EXPECT_LT(spread, 25.0);
    EXPECT_LT(dark / n, 0.02); // only seams and knots are darker
}

// Vertical boards: the grain changes little along a column and much across.
TEST(Pictures, WoodGrainRunsVertically) {
    const QImage wood = resourcePicture("wood.png");
    ASSERT_FALSE(wood.isNull());
    double across = 0, along = 0;
    for (int y = 0; y + 1 < wood.height(); ++y)
        for (int x = 0; x + 1 < wood.width(); ++x) {
            const double l = luminanceAt(wood, x, y);
            across += std::abs(luminanceAt(wood, x + 1, y) - l);
            along += std::abs(luminanceAt(wood, x, y + 1) - l);
        }
    EXPECT_LT(along * 2, across);
}

// Cable and capo stand on the wood: transparent around a solid subject.
TEST(Pictures, SmallPicturesHaveTransparentBackground) {
    for (const char* name : {"cable.png", "capo.png"}) {
        SCOPED_TRACE(name);
        const QImage img = resourcePicture(name).convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(img.isNull());
        const int right = img.width() - 1, bottom = img.height() - 1;
        for (QPoint corner :
             {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom), QPoint(right, bottom)})
            EXPECT_EQ(qAlpha(img.pixel(corner)), 0) << corner.x() << "," << corner.y();
        int solid = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (qAlpha(img.pixel(x, y)) == 255) ++solid;
        const double cover = double(solid) / (img.width() * img.height());
        EXPECT_GT(cover, 0.25);
        EXPECT_LT(cover, 0.85);
    }
}

// A 16-colour icon: hard-edged (each pixel fully opaque or fully clear), at
// most sixteen colours, and a solid subject in the middle.
TEST(Pictures, IconLooksSixteenColour) {
    const QImage icon = resourcePicture("icon.png").convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(icon.isNull());
    QSet<QRgb> colours;
    int solid = 0;
    for (int y = 0; y < icon.height(); ++y)
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb c = icon.pixel(x, y);
            ASSERT_TRUE(qAlpha(c) == 0 || qAlpha(c) == 255) << x << "," << y;
            if (qAlpha(c) == 0) continue;
            colours.insert(c);
            ++solid;
        }
    EXPECT_LE(colours.size(), 16);
    EXPECT_GE(colours.size(), 4);
    EXPECT_GT(solid, 32 * 32 / 2);
    EXPECT_EQ(qAlpha(icon.pixel(16, 16)), 255);
}

// Painting again gives the same pixels, so builds are reproducible and the
// embedded pictures are the ones the painter makes now.
TEST(Pictures, PainterIsDeterministic) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string command = "QT_QPA_PLATFORM=offscreen '" CORVALA_BINARY_DIR
                                "/tools/make_pictures' '" +
                                dir.path().toStdString() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    for (const char* name : {"wood.png", "cable.png", "capo.png", "icon.png"}) {
        SCOPED_TRACE(name);
        const QImage fresh(dir.filePath(name));
        ASSERT_FALSE(fresh.isNull());
        EXPECT_EQ(fresh.convertToFormat(QImage::Format_ARGB32),
                  resourcePicture(name).convertToFormat(QImage::Format_ARGB32));
    }
}

} // namespace
