/*
 * Supplies marker pictures from three file-level caches: icon files, built-in drawings and turned
 * copies. A caller gets a picture with its anchor from a file or from the built-in set, and may
 * then pass its image on to be turned. The turned copies are keyed by the image's cache key, so
 * they depend on the first two caches handing out the same image again. Clearing empties all three
 * together.
 */
#include "MapIcons.h"

#include <QDateTime>
#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QTransform>

namespace {
// The time and size are those seen when the file was read; a difference in either makes fromFile
// read it again.
struct FileEntry {
    QDateTime modified;
    qint64 size = -1;
    QImage image;
};
QHash<QString, FileEntry> g_files;
QHash<quint64, QImage> g_builtIn;
QHash<QPair<qint64, int>, MapIcons::Turned> g_rotated;
constexpr int kMaxRotated = 4096;

QImage drawBuiltIn(int index, const QColor &color)
{
    QImage img(index == 0 ? QSize(22, 32) : QSize(20, 20), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color.darker(160), 1.5));
    p.setBrush(color);
    switch (index) {
    case 1: // dot
        p.drawEllipse(QRectF(3, 3, 14, 14));
        break;
    case 2: { // arrow pointing north, turned with the marker's angle
        QPainterPath path;
        path.moveTo(10, 1);
        path.lineTo(18, 19);
        path.lineTo(10, 14);
        path.lineTo(2, 19);
        path.closeSubpath();
        p.drawPath(path);
        break;
    }
    default: { // pin with its tip on the position
        QPainterPath path;
        path.moveTo(11, 31);
        path.cubicTo(7, 22, 1, 18, 1, 11);
        // The negative sweep runs clockwise, from the left side at (1, 11) over the top to (21,
        // 11), where the second curve starts down to the tip.
        path.arcTo(QRectF(1, 1, 20, 20), 180, -180);
        path.cubicTo(21, 18, 15, 22, 11, 31);
        p.drawPath(path);
        p.setBrush(Qt::white);
        p.setPen(Qt::NoPen);
        p.drawEllipse(QRectF(7, 7, 8, 8));
        break;
    }
    }
    return img;
}
} // namespace

int MapIcons::builtInCount()
{
    return 3;
}

MapIcons::Picture MapIcons::fromFile(const QString &path)
{
    const QFileInfo info(path);
    if (!info.isFile())
        return {};
    auto it = g_files.find(path);
    if (it == g_files.end() || it->modified != info.lastModified() || it->size != info.size()) {
        FileEntry e;
        e.modified = info.lastModified();
        e.size = info.size();
        QImage img(path);
        // A file that is no image is stored with a null image, so it is not read again until its
        // time or size changes.
        if (!img.isNull())
            e.image = img.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        it = g_files.insert(path, e);
    }
    return {it->image, Anchor::Center};
}

MapIcons::Picture MapIcons::builtIn(int index, const QColor &color)
{
    if (index < 0 || index >= builtInCount())
        index = 0;
    // The index sits above the 32 bits of the colour, so different pairs give different keys.
    const quint64 key = (quint64(index) << 32) | color.rgba();
    auto it = g_builtIn.find(key);
    if (it == g_builtIn.end())
        it = g_builtIn.insert(key, drawBuiltIn(index, color));
    return {*it, index == 0 ? Anchor::Bottom : Anchor::Center};
}

MapIcons::Turned MapIcons::rotated(const QImage &image, int degrees)
{
    // The remainder keeps the sign in C++: -90 stays -90 and becomes 270 below.
    degrees %= 360;
    if (degrees < 0)
        degrees += 360;
    // An unturned picture is returned uncropped and uncached; a 20 by 20 image gets the offset
    // (-10, -10).
    if (degrees == 0 || image.isNull())
        return {image, QPointF(-image.width() / 2.0, -image.height() / 2.0)};
    const auto key = qMakePair(image.cacheKey(), degrees);
    auto it = g_rotated.find(key);
    if (it != g_rotated.end())
        return *it;
    // A full cache is emptied as a whole, which bounds its memory; pictures still needed are
    // turned again on request.
    if (g_rotated.size() >= kMaxRotated)
        g_rotated.clear();
    const QRectF turned = QTransform().rotate(degrees).mapRect(
        QRectF(QPointF(-image.width() / 2.0, -image.height() / 2.0), image.size()));
    // The small margin absorbs floating-point noise: a width of 20.0000000001 stays 20 instead of
    // growing to 21.
    const int w = int(std::ceil(turned.width() - 1e-9));
    const int h = int(std::ceil(turned.height() - 1e-9));
    QImage canvas(w, h, QImage::Format_ARGB32_Premultiplied);
    canvas.fill(Qt::transparent);
    QPainter p(&canvas);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(w / 2.0, h / 2.0);
    p.rotate(degrees);
    p.drawImage(QPointF(-image.width() / 2.0, -image.height() / 2.0), image);
    p.end();
    // Transparent margins cost as much to draw as the picture itself: crop them.
    int x0 = w, y0 = h, x1 = -1, y1 = -1;
    for (int y = 0; y < h; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(canvas.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (qAlpha(line[x]) == 0)
                continue;
            x0 = std::min(x0, x);
            x1 = std::max(x1, x);
            y0 = std::min(y0, y);
            y1 = std::max(y1, y);
        }
    }
    Turned out;
    // x1 is still -1 when no pixel is covered; the whole canvas is kept, as there is nothing to
    // crop to.
    if (x1 < 0) {
        out = {canvas, QPointF(-w / 2.0, -h / 2.0)};
    } else {
        out.image = canvas.copy(x0, y0, x1 - x0 + 1, y1 - y0 + 1);
        // Cropping moves the corner, so the offset is measured from the canvas centre: with w = 28
        // and x0 = 4 it is -10 across.
        out.offset = QPointF(x0 - w / 2.0, y0 - h / 2.0);
    }
    return g_rotated.insert(key, out).value();
}

void MapIcons::clear()
{
    g_files.clear();
    g_builtIn.clear();
    g_rotated.clear();
}
