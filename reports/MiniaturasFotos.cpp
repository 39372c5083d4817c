/*
 * Presents a photo dataset as list rows, reading the date and picture from it on demand and
 * holding only thumbnails itself. The cache is keyed by row number, so a change in the dataset
 * passes through reiniciar, which drops it and resets the views.
 */
#include "MiniaturasFotos.h"

#include "dataset/DataSet.h"

#include <QBuffer>
#include <QImageReader>

MiniaturasFotos::MiniaturasFotos(DataSet *fotos, QSize tamano, QObject *parent)
    : QAbstractListModel(parent), m_ds(fotos), m_tamano(tamano)
{
    // Without a dataset the model stays valid and simply has no rows.
    if (!fotos)
        return;
    connect(fotos, &DataSet::dataReset, this, &MiniaturasFotos::reiniciar);
    connect(fotos, &DataSet::rowsInserted, this, &MiniaturasFotos::reiniciar);
    connect(fotos, &DataSet::rowsRemoved, this, &MiniaturasFotos::reiniciar);
    connect(fotos, &DataSet::rowsChanged, this, &MiniaturasFotos::reiniciar);
}

void MiniaturasFotos::reiniciar()
{
    beginResetModel();
    // Cleared between the begin and end calls, so views that ask again after the reset cannot
    // receive a thumbnail of the row's former photo.
    m_cache.clear();
    endResetModel();
}

int MiniaturasFotos::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid() || !m_ds || !m_ds->active())
        return 0;
    return m_ds->recordCount();
}

QVariant MiniaturasFotos::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || !m_ds || !m_ds->active() || index.row() >= m_ds->recordCount())
        return {};
    const int fila = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return m_ds->valueAt(fila, m_ds->field(QStringLiteral("fecha")))
            .toDateTime()
            .toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    case Qt::DecorationRole: {
        auto hit = m_cache.constFind(fila);
        if (hit != m_cache.constEnd())
            return *hit;
        const QImage img = miniatura(m_ds->valueAt(fila, m_ds->field(QStringLiteral("foto"))).toByteArray(), m_tamano);
        // A null image is kept as well, so an unreadable picture is not decoded again at each
        // paint.
        m_cache.insert(fila, img);
        return img;
    }
    case Qt::SizeHintRole:
        // Leaves room around the thumbnail for the date: 160x120 gives a 176x156 card.
        return QSize(m_tamano.width() + 16, m_tamano.height() + 36);
    default:
        return {};
    }
}

QImage MiniaturasFotos::miniatura(const QByteArray &bytes, const QSize &tamano)
{
    if (bytes.isEmpty())
        return {};
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lector(&buffer);
    const QSize original = lector.size();
    // Only larger pictures are reduced: 1600x900 in 160x120 becomes 160x90, while 100x80 keeps its
    // size.
    if (original.isValid() && (original.width() > tamano.width() || original.height() > tamano.height()))
        lector.setScaledSize(original.scaled(tamano, Qt::KeepAspectRatio)); // decoded at that size
    QImage img = lector.read();
    if (img.isNull())
        return {};
    // Covers formats whose size the reader cannot tell before decoding, which arrive here
    // unreduced.
    if (img.width() > tamano.width() || img.height() > tamano.height())
        img = img.scaled(tamano, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return img;
}

QImage MiniaturasFotos::imagen(const QByteArray &bytes) { return QImage::fromData(bytes); }
