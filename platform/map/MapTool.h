#pragma once
// Pluggable interaction of a map (drawing, measuring, selecting): one tool is active at a time;
// what it does not consume falls to the map's own panning and clicking.
#include "GeoTypes.h"

#include <QObject>
#include <QPointer>

class MapView;
class MapShape;
class MapShapeGroup;
class MapPath;
class MapViewport;
class QMouseEvent;
class QPainter;

class MapTool : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    MapView *map() const { return m_map; }
    bool isActive() const { return m_map != nullptr; }

    // Called by MapView::setTool.
    virtual void activate(MapView *map);
    virtual void deactivate();

    // Raw mouse events; true consumes the event.
    virtual bool mousePress(QMouseEvent *) { return false; }
    virtual bool mouseMove(QMouseEvent *) { return false; }
    virtual bool mouseRelease(QMouseEvent *) { return false; }
    // A click that was neither a pan nor a handle drag; true consumes it (no map click).
    virtual bool click(const GeoPoint &, MapShape *) { return false; }
    // Drawn over the shapes.
    virtual void paint(QPainter &, const MapViewport &) {}

Q_SIGNALS:
    void activated();
    void deactivated();

private:
    QPointer<MapView> m_map;
};

// Each click adds a vertex to a polyline or polygon, created editable on the first click.
class DrawShapeTool : public MapTool {
    Q_OBJECT
public:
    enum class Kind { Polyline, Polygon };
    explicit DrawShapeTool(Kind kind, QObject *parent = nullptr);

    Kind kind() const { return m_kind; }
    // Group for the new shape (the map's default group when empty).
    void setGroupName(const QString &name) { m_groupName = name; }
    MapPath *shape() const { return m_shape; }
    // Continues an existing shape.
    void setShape(MapPath *shape) { m_shape = shape; }
    // The next click starts a new shape; the old one stays on the map.
    void reset() { m_shape = nullptr; }

    bool click(const GeoPoint &point, MapShape *under) override;

Q_SIGNALS:
    void shapeStarted(MapPath *shape);
    void pointAdded(const GeoPoint &point);

private:
    Kind m_kind;
    QString m_groupName;
    QPointer<MapPath> m_shape;
};
