#pragma once
// Marker pictures shared by every map: icon files read once (again when the file changes), the
// built-in set drawn in the marker's colour, and turned copies by whole degrees.
#include <QColor>
#include <QHash>
#include <QImage>
#include <QString>

namespace MapIcons {
// Anchor of a picture: the point of it that stands on the marker's position.
enum class Anchor { Center, Bottom };

struct Picture {
    QImage image;
    Anchor anchor = Anchor::Center;
};

// Number of built-in icons (indexes 0 .. count - 1).
int builtInCount();
// The picture of an icon file; a null image when the file is missing or not an image.
Picture fromFile(const QString &path);
// Built-in icon `index` in `color`; an unknown index gives icon 0.
Picture builtIn(int index, const QColor &color);
// `image` turned clockwise about its centre by `degrees` (whole degrees), cropped to what it
// covers, with the offset of its top-left corner from the centre; cached.
struct Turned {
    QImage image;
    QPointF offset;
};
Turned rotated(const QImage &image, int degrees);
// Forgets every cached picture (icon files are read again).
void clear();
} // namespace MapIcons
