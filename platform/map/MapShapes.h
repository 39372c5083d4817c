#pragma once
// The shapes a map shows, kept in named groups: markers, polylines, polygons, stars sized in
// pixels and ellipses sized in metres. Shapes are owned by their group; hold them in QPointer.
#include "GeoTypes.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QMap>
#include <QObject>
#include <QPointF>
#include <QRectF>
#include <QStringList>
#include <QVector>
#include <deque>
#include <functional>
#include <vector>

class MapView;
class MapShapeGroup;

class MapShape : public QObject {
    Q_OBJECT
public:
    enum class Kind { Marker, Polyline, Polygon, Star, Ellipse };

    Kind kind() const { return m_kind; }
    MapShapeGroup *group() const { return m_group; }
    MapView *map() const;

    QString name() const { return m_name; }
    void setName(const QString &name) { m_name = name; }
    // Text shown when the mouse rests on the shape.
    QString hint() const { return m_hint; }
    void setHint(const QString &hint) { m_hint = hint; }
    // Colour as 0x00BBGGRR.
    quint32 color() const { return m_color; }
    void setColor(quint32 bgr);
    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    // Shown: visible itself, in a visible group and with its kind switched on there.
    bool isShown() const;

    // Key-value texts the program attaches ("titulo", "etiqueta", "id", ...). A marker with a
    // tag asks its group's property source for the keys it was not given.
    QString propertyText(const QString &key) const;
    void setPropertyText(const QString &key, const QString &value);
    // The texts given to the shape (not those of a property source).
    const QMap<QString, QString> &properties() const { return m_properties; }

    ~MapShape() override;

    void bringToFront();
    void sendToBack();
    double zOrder() const { return m_z; }
    quint64 sequence() const { return m_seq; }

protected:
    MapShape(Kind kind, MapShapeGroup *group);
    // Asks the map for a repaint (merged, and held while an update batch runs).
    void changed();
    virtual void labelPropertyChanged() {}

private:
    friend class MapShapeGroup;
    Kind m_kind;
    MapShapeGroup *m_group;
    QString m_name;
    QString m_hint;
    quint32 m_color = 0xFF0000;
    bool m_visible = true;
    double m_z = 0;
    quint64 m_seq = 0;
    QMap<QString, QString> m_properties;
};

class MapMarker : public MapShape {
    Q_OBJECT
public:
    // Where the marker stands (the end of a running move).
    GeoPoint position() const { return m_position; }
    // Where it is drawn now (moves in between while animated).
    GeoPoint displayPosition() const;
    // Places the marker at once; a running move stops.
    void setPosition(const GeoPoint &p);
    void setPosition(double lat, double lon) { setPosition({lat, lon}); }
    // Moves with animation; with waitAnimation on, a move that arrives while another runs waits
    // for it, otherwise it starts from where the marker is drawn.
    void moveTo(const GeoPoint &p);
    // The same, first turning the marker towards the movement.
    void moveWithHeading(const GeoPoint &p);
    bool waitAnimation() const { return m_waitAnimation; }
    void setWaitAnimation(bool on) { m_waitAnimation = on; }
    bool isMoving() const { return m_moving; }

    // Picture from a file (PNG and other image formats); empty uses the built-in icon.
    QString iconFile() const { return m_iconFile; }
    void setIconFile(const QString &path);
    // Built-in icon drawn in the marker's colour (used when there is no icon file).
    int iconIndex() const { return m_iconIndex; }
    void setIconIndex(int index);
    // Clockwise degrees.
    double angle() const { return m_angle; }
    void setAngle(double degrees);

    // Label text: the group's label property of this marker.
    QString labelText() const;
    // The program's key for the group's property source (-1: none).
    qint64 tag() const { return m_tag; }

private:
    friend class MapShape;
    friend class MapShapeGroup;
    friend class MapView;
    friend class MapRenderer;
    MapMarker(MapShapeGroup *group, const GeoPoint &p);
    void labelPropertyChanged() override { m_labelDirty = true; }
    // The picture of an icon file (or of the built-in icon) turned by `angle`, and the offset of
    // its top-left corner from the marker's position.
    static void makePicture(const QString &iconFile, int iconIndex, quint32 color, double angle, QImage &picture,
                            QPointF &anchor);
    void startMove(const GeoPoint &to, qint64 now);
    // Advances the animation; false when it has ended.
    bool advance(qint64 now);
    void refreshPicture();

    GeoPoint m_position;
    QPointF m_unit;        // projected position drawn now
    QString m_iconFile;
    int m_iconIndex = 0;
    double m_angle = 0;
    bool m_waitAnimation = false;
    bool m_moving = false;
    MapView *m_listedIn = nullptr;  // the map whose list of moving markers holds it
    GeoPoint m_from;
    GeoPoint m_to;
    qint64 m_moveStart = 0;
    std::deque<GeoPoint> m_queue;
    QImage m_picture;      // turned picture, anchored at its centre or bottom
    QPointF m_anchor;      // offset of the picture's top-left from the position
    bool m_pictureDirty = true;
    QString m_labelSource;   // label text the sprite shows
    QImage m_labelSprite;    // box and text drawn once, redrawn when text or colour change
    QSizeF m_labelBox;
    quint32 m_labelColor = 0;
    int m_labelStyle = -1;
    bool m_labelDirty = true;
    qint64 m_tag = -1;
};

// Common part of polylines and polygons: vertices, stroke, hover colours, editing handles.
class MapPath : public MapShape {
    Q_OBJECT
public:
    const QList<GeoPoint> &points() const { return m_points; }
    void setPoints(const QList<GeoPoint> &points);
    void appendPoint(const GeoPoint &p);
    void appendPoint(double lat, double lon) { appendPoint({lat, lon}); }
    void insertPoint(int index, const GeoPoint &p);
    void movePoint(int index, const GeoPoint &p);
    void removePoint(int index);
    int pointCount() const { return int(m_points.size()); }
    void clearPoints() { setPoints({}); }

    // The vertices as an encoded polyline (precision 1e5), and back.
    QString encoded() const;
    void setEncoded(const QString &text);

    // Stroke width in pixels and its opacity in percent.
    int width() const { return m_width; }
    void setWidth(int pixels);
    int opacity() const { return m_opacity; }
    void setOpacity(int percent);
    // Contour around the stroke (width 0 = none).
    quint32 borderColor() const { return m_borderColor; }
    void setBorderColor(quint32 bgr);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int pixels);
    // Stroke and contour colours while the mouse is over the shape (unset: the normal ones).
    quint32 hoverColor() const { return m_hoverColor; }
    void setHoverColor(quint32 bgr);
    quint32 hoverBorderColor() const { return m_hoverBorderColor; }
    void setHoverBorderColor(quint32 bgr);
    bool hasHoverColor() const { return m_hasHover; }
    bool hasHoverBorderColor() const { return m_hasHoverBorder; }

    // Editable: handles on the vertices can be dragged, handles between them add a vertex.
    bool isEditable() const { return m_editable; }
    void setEditable(bool editable);

    GeoBounds bounds() const;
    // Length in km along the vertices (polygons include the closing edge).
    double lengthKm() const;

protected:
    MapPath(Kind kind, MapShapeGroup *group);

private:
    friend class MapShapeGroup;
    friend class MapView;
    friend class MapRenderer;
    void reproject();

    QList<GeoPoint> m_points;
    QVector<QPointF> m_units;
    QRectF m_unitBounds;
    int m_width = 3;
    int m_opacity = 100;
    quint32 m_borderColor = 0;
    int m_borderWidth = 0;
    quint32 m_hoverColor = 0;
    quint32 m_hoverBorderColor = 0;
    bool m_hasHover = false;
    bool m_hasHoverBorder = false;
    bool m_editable = false;
};

class MapPolyline : public MapPath {
    Q_OBJECT
private:
    friend class MapShapeGroup;
    explicit MapPolyline(MapShapeGroup *group) : MapPath(Kind::Polyline, group) {}
};

class MapPolygon : public MapPath {
    Q_OBJECT
public:
    quint32 fillColor() const { return m_fillColor; }
    void setFillColor(quint32 bgr);
    // Fill opacity in percent.
    int fillOpacity() const { return m_fillOpacity; }
    void setFillOpacity(int percent);
    double areaKm2() const;
    bool contains(const GeoPoint &p) const;

private:
    friend class MapShapeGroup;
    friend class MapRenderer;
    explicit MapPolygon(MapShapeGroup *group);
    quint32 m_fillColor = 0xFF0000;
    int m_fillOpacity = 50;
};

// A five-pointed star of a size in pixels.
class MapStar : public MapShape {
    Q_OBJECT
public:
    GeoPoint position() const { return m_position; }
    void setPosition(const GeoPoint &p);
    QSize size() const { return m_size; }
    void setSize(const QSize &pixels);

private:
    friend class MapShapeGroup;
    friend class MapRenderer;
    MapStar(MapShapeGroup *group, const GeoPoint &p, const QSize &size);
    GeoPoint m_position;
    QPointF m_unit;
    QSize m_size;
};

// An ellipse whose width and height are ground metres.
class MapEllipse : public MapShape {
    Q_OBJECT
public:
    GeoPoint center() const { return m_center; }
    void setCenter(const GeoPoint &p);
    double widthMetres() const { return m_width; }
    double heightMetres() const { return m_height; }
    void setSizeMetres(double width, double height);
    int fillOpacity() const { return m_fillOpacity; }
    void setFillOpacity(int percent);

private:
    friend class MapShapeGroup;
    friend class MapRenderer;
    MapEllipse(MapShapeGroup *group, const GeoPoint &c, double w, double h);
    GeoPoint m_center;
    QPointF m_unit;
    double m_width;
    double m_height;
    int m_fillOpacity = 50;
};

// How the markers of a group show their label.
struct MarkerLabels {
    enum class Style { RoundRect, Rect, Plain };
    QString property = QStringLiteral("titulo");  // the marker property shown
    bool visible = false;
    Style style = Style::RoundRect;
    int margin = 0;   // pixels between the marker's position and the label
    int minZoom = 0;  // shown from this zoom on
};

// A marker given by value, for adding many at once (MapShapeGroup::addMarker(const MarkerValues &)).
struct MarkerValues {
    GeoPoint position;
    QString iconFile;
    int iconIndex = 0;
    double angle = 0;             // clockwise degrees
    quint32 color = 0xFF0000;     // 0x00BBGGRR
    bool waitAnimation = false;
    QString hint;
    QMap<QString, QString> properties;
    qint64 tag = -1;              // key for the group's property source (-1: none)
};

class MapShapeGroup : public QObject {
    Q_OBJECT
public:
    ~MapShapeGroup() override;
    QString name() const { return objectName(); }
    MapView *map() const { return m_map; }

    MapMarker *addMarker(double lat, double lon);
    // A marker kept as plain values: its object is made only when one is asked for (marker(),
    // markers(), the shape under the mouse, its label drawn), so tens of thousands cost little.
    // Returns its index.
    int addMarker(const MarkerValues &v);
    // Texts of markers worked out when they are read: `source(tag, key)` gives the property
    // `key` of a marker with a tag that was not given it.
    using PropertySource = std::function<QString(qint64 tag, const QString &key)>;
    void setPropertySource(PropertySource source);
    // Room for this many markers in all.
    void reserveMarkers(int count) { m_records.reserve(size_t(std::max(0, count))); }
    MapPolyline *addPolyline(const QList<GeoPoint> &points = {});
    MapPolyline *addPolyline(const QString &encoded);
    MapPolygon *addPolygon(const QList<GeoPoint> &points = {});
    MapPolygon *addPolygon(const QString &encoded);
    MapStar *addStar(double lat, double lon, int width = 12, int height = 12);
    MapEllipse *addEllipse(double lat, double lon, double widthMetres, double heightMetres);

    // Markers by index, in the order they were added (their objects are made when asked for).
    int markerCount() const { return int(m_records.size()); }
    MapMarker *marker(int index) const;
    const QList<MapMarker *> &markers() const;
    // Without making the marker's object.
    GeoPoint markerPosition(int index) const;
    QString markerProperty(int index, const QString &key) const;
    const QList<MapPolyline *> &polylines() const { return m_polylines; }
    const QList<MapPolygon *> &polygons() const { return m_polygons; }
    const QList<MapStar *> &stars() const { return m_stars; }
    const QList<MapEllipse *> &ellipses() const { return m_ellipses; }
    int shapeCount() const;

    void clear();
    void clearMarkers();
    void clearPolylines();
    void clearPolygons();
    void clearStars();
    void clearEllipses();
    // Removes and deletes one shape of this group.
    void remove(MapShape *shape);

    bool isVisible() const { return m_visible; }
    void setVisible(bool visible);
    // Switches for one kind of shape in this group.
    bool markersVisible() const { return m_markersVisible; }
    void setMarkersVisible(bool visible);
    bool polylinesVisible() const { return m_polylinesVisible; }
    void setPolylinesVisible(bool visible);
    bool polygonsVisible() const { return m_polygonsVisible; }
    void setPolygonsVisible(bool visible);

    const MarkerLabels &labels() const { return m_labels; }
    void setLabels(const MarkerLabels &labels);
    void setLabelsVisible(bool visible);

    // Update batch of the whole map: one repaint at the end.
    void beginUpdate();
    void endUpdate();

private:
    friend class MapView;
    friend class MapShape;
    friend class MapMarker;
    friend class MapRenderer;
    // A marker of the group: plain values until its object is made; from then on the object
    // holds its state.
    struct MarkerRecord {
        MapMarker *object = nullptr;
        GeoPoint position;
        QPointF unit;
        quint64 seq = 0;
        qint64 tag = -1;
        double angle = 0;
        quint32 color = 0xFF0000;
        qint32 icon = -1;      // index in m_iconFiles (-1: none)
        qint32 extra = -1;     // index in m_extras (-1: no hint nor properties)
        qint32 picture = -1;   // index in m_pictures (-1: not looked up yet)
        qint16 iconIndex = 0;
        bool waitAnimation = false;
    };
    struct MarkerExtra {
        QString hint;
        QMap<QString, QString> properties;
    };
    struct MarkerPicture {
        QImage image;
        QPointF anchor;
        // For each row: the pixels that are not transparent and the run of fully opaque ones,
        // as [first, last) from the left (empty when there are none).
        struct Row {
            short seen0, seen1, opaque0, opaque1;
        };
        std::vector<Row> rows;
    };
    MapShapeGroup(MapView *map, const QString &name);
    MapMarker *materialize(int index) const;
    int recordOf(const MapMarker *marker) const;
    // The picture of a plain record, made once for each icon, colour and angle.
    const MarkerPicture &pictureOf(const MarkerRecord &r) const;
    QString sourced(qint64 tag, const QString &key) const;
    template <class T> T *adopt(T *shape);
    // Takes a shape out of its list without deleting it.
    bool detach(MapShape *shape);
    template <class T> void clearList(QList<T *> &list);
    void changed();

    MapView *m_map;
    mutable std::vector<MarkerRecord> m_records;
    mutable QList<MapMarker *> m_markerList;
    mutable bool m_markerListValid = true;
    QStringList m_iconFiles;
    QHash<QString, int> m_iconIds;
    std::vector<MarkerExtra> m_extras;
    mutable std::vector<MarkerPicture> m_pictures;
    mutable QHash<quint64, int> m_pictureIds;
    PropertySource m_source;
    QList<MapPolyline *> m_polylines;
    QList<MapPolygon *> m_polygons;
    QList<MapStar *> m_stars;
    QList<MapEllipse *> m_ellipses;
    MarkerLabels m_labels;
    bool m_visible = true;
    bool m_markersVisible = true;
    bool m_polylinesVisible = true;
    bool m_polygonsVisible = true;
};
