/*
 * Maps names to picture paths and reads the file again at each request, rendering SVG at the
 * wanted size and scaling bitmaps to it.
 */
#include "ImageList.h"

#include <QPainter>
#include <QSvgRenderer>

void ImageList::add(const QString &name, const QString &path)
{
    // Adding a known name replaces its path but keeps its first place in names().
    if (!m_paths.contains(name))
        m_order << name;
    m_paths.insert(name, path);
}

QImage ImageList::image(const QString &name, const QSize &size) const
{
    const QString path = m_paths.value(name);
    if (path.isEmpty() || size.isEmpty())
        return {};
    if (path.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgRenderer svg(path);
        if (!svg.isValid())
            return {};
        QImage img(size, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        svg.render(&p);
        p.end();
        return img;
    }
    QImage img(path);
    if (img.isNull())
        return {};
    // Proportions are not kept: a 100x50 file asked for at 32x32 is squeezed to fill it.
    return img.size() == size ? img : img.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}
