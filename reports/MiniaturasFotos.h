#pragma once
// The cards of the photo list: one row per photo of a dataset (fields `fecha` and `foto`), its
// date as text and a thumbnail. A thumbnail is decoded at its small size the first time its
// card is painted and kept; the full-size pictures are never kept decoded.
#include <QAbstractListModel>
#include <QHash>
#include <QImage>
#include <QPointer>
#include <QSize>

class DataSet;

class MiniaturasFotos : public QAbstractListModel {
    Q_OBJECT
public:
    explicit MiniaturasFotos(DataSet *fotos, QSize tamano = QSize(160, 120), QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

    QSize tamano() const { return m_tamano; }
    // Thumbnails decoded and kept so far.
    int guardadas() const { return int(m_cache.size()); }

    // A picture's bytes decoded to fit `tamano` (aspect kept, never enlarged); null when the
    // bytes are no picture.
    static QImage miniatura(const QByteArray &bytes, const QSize &tamano);
    // The whole picture (the single-photo view).
    static QImage imagen(const QByteArray &bytes);

private:
    void reiniciar();

    QPointer<DataSet> m_ds;
    QSize m_tamano;
    mutable QHash<int, QImage> m_cache;
};
