/*
 * Tracks which map a tool is attached to, and turns clicks into vertices of one growing shape.
 */
#include "MapTool.h"

#include "MapShapes.h"
#include "MapView.h"

void MapTool::activate(MapView *map)
{
    m_map = map;
    Q_EMIT activated();
}

void MapTool::deactivate()
{
    m_map = nullptr;
    Q_EMIT deactivated();
}

DrawShapeTool::DrawShapeTool(Kind kind, QObject *parent) : MapTool(parent), m_kind(kind)
{
}

bool DrawShapeTool::click(const GeoPoint &point, MapShape *)
{
    if (!map())
        return false;
    // Null before the first click, after reset(), or once the shape was deleted elsewhere.
    if (!m_shape) {
        MapShapeGroup *group = map()->group(m_groupName);
        if (m_kind == Kind::Polygon)
            m_shape = group->addPolygon();
        else
            m_shape = group->addPolyline();
        m_shape->setEditable(true);
        // Emitted while the shape is still empty; its first vertex follows below.
        Q_EMIT shapeStarted(m_shape);
    }
    m_shape->appendPoint(point);
    Q_EMIT pointAdded(point);
    return true;
}
