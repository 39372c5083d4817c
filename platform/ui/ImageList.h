#pragma once
// Named pictures (SVG or PNG files, usually resources) handed out at any size.
#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

class ImageList {
public:
    void add(const QString &name, const QString &path);
    bool contains(const QString &name) const { return m_paths.contains(name); }
    QStringList names() const { return m_order; }
    // The picture at the size (transparent background); a null image when the name is unknown
    // or the file cannot be read. Safe off the user-interface thread.
    QImage image(const QString &name, const QSize &size) const;

private:
    QHash<QString, QString> m_paths;
    QStringList m_order;
};
