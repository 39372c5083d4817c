#include "MapShapes.h"

#include "MapColor.h"
#include "MapGeometry.h"
#include "MapIcons.h"
#include "MapView.h"
#include "MapViewport.h"

#include "base/Numbers.h"

namespace {
constexpr size_t kMaxQueuedMoves = 32;

QRectF unitBounds(const QVector<QPointF> &units)
{
    if (units.isEmpty())
        return {};
    double x0 = units[0].x(), x1 = x0, y0 = units[0].y(), y1 = y0;
    for (const QPointF &u : units) {
        x0 = std::min(x0, u.x());
        x1 = std::max(x1, u.x());
        y0 = std::min(y0, u.y());
        y1 = std::max(y1, u.y());
    }
    return QRectF(QPointF(x0, y0), QPointF(x1, y1));
}
} // namespace

// MapShape ---------------------------------------------------------------------------------------

MapShape::MapShape(Kind kind, MapShapeGroup *group) : QObject(group), m_kind(kind), m_group(group)
{
}

MapView *MapShape::map() const
{
    return m_group ? m_group->map() : nullptr;
}

void MapShape::changed()
{
    if (m_group)
        m_group->changed();
}

void MapShape::setColor(quint32 bgr)
{
    if (m_color == bgr)
        return;
    m_color = bgr;
    if (m_kind == Kind::Marker)
        static_cast<MapMarker *>(this)->m_pictureDirty = true;
    changed();
}

void MapShape::setVisible(bool visible)
{
    if (m_visible == visible)
        return;
    m_visible = visible;
    changed();
}

bool MapShape::isShown() const
{
    if (!m_visible || !m_group || !m_group->isVisible())
        return false;
    switch (m_kind) {
    case Kind::Marker:
        return m_group->markersVisible();
    case Kind::Polyline:
        return m_group->polylinesVisible();
    case Kind::Polygon:
        return m_group->polygonsVisible();
    default:
        return true;
    }
}

void MapShape::setPropertyText(const QString &key, const QString &value)
{
    m_properties.insert(key, value);
    labelPropertyChanged();
    changed();
}

void MapShape::bringToFront()
{
    if (MapView *m = map()) {
        m_z = m->nextFrontZ();
        m->orderChanged();
        changed();
    }
}

void MapShape::sendToBack()
{
    if (MapView *m = map()) {
        m_z = m->nextBackZ();
        m->orderChanged();
        changed();
    }
}

// MapMarker --------------------------------------------------------------------------------------

MapMarker::MapMarker(MapShapeGroup *group, const GeoPoint &p)
    : MapShape(Kind::Marker, group), m_position(p), m_unit(MapViewport::project(p))
{
}

GeoPoint MapMarker::displayPosition() const
{
    return m_moving ? MapViewport::unproject(m_unit) : m_position;
}

void MapMarker::setPosition(const GeoPoint &p)
{
    m_queue.clear();
    m_moving = false;
    m_position = p;
    m_unit = MapViewport::project(p);
    changed();
}

void MapMarker::moveTo(const GeoPoint &p)
{
    MapView *m = map();
    if (!m) {
        setPosition(p);
        return;
    }
    m_position = p;
    if (m_moving && m_waitAnimation) {
        if (m_queue.size() >= kMaxQueuedMoves)
            m_queue.pop_front();
        m_queue.push_back(p);
        return;
    }
    startMove(p, m->animationClock());
}

void MapMarker::moveWithHeading(const GeoPoint &p)
{
    const GeoPoint from = m_position;
    if (!(from == p))
        setAngle(MapGeometry::bearing(from, p));
    moveTo(p);
}

void MapMarker::startMove(const GeoPoint &to, qint64 now)
{
    m_from = MapViewport::unproject(m_unit);
    m_to = to;
    m_moveStart = now;
    m_moving = true;
    map()->startAnimating(this);
    changed();
}

bool MapMarker::advance(qint64 now)
{
    if (!m_moving)
        return false;
    MapView *m = map();
    const double duration = m ? m->moveDuration() : 1;
    const double t = double(now - m_moveStart) / duration;
    if (t >= 1.0) {
        m_unit = MapViewport::project(m_to);
        if (!m_queue.empty()) {
            const GeoPoint next = m_queue.front();
            m_queue.pop_front();
            m_from = m_to;
            m_to = next;
            m_moveStart = now;
            return true;
        }
        m_moving = false;
        return false;
    }
    const QPointF a = MapViewport::project(m_from);
    const QPointF b = MapViewport::project(m_to);
    m_unit = a + (b - a) * t;
    return true;
}

void MapMarker::setIconFile(const QString &path)
{
    m_iconFile = path;
    m_pictureDirty = true;
    changed();
}

void MapMarker::setIconIndex(int index)
{
    if (m_iconIndex == index)
        return;
    m_iconIndex = index;
    m_pictureDirty = true;
    changed();
}

void MapMarker::setAngle(double degrees)
{
    if (m_angle == degrees)
        return;
    m_angle = degrees;
    m_pictureDirty = true;
    changed();
}

QString MapMarker::labelText() const
{
    return group() ? propertyText(group()->labels().property) : QString();
}

void MapMarker::refreshPicture()
{
    if (!m_pictureDirty)
        return;
    m_pictureDirty = false;
    MapIcons::Picture pic;
    if (!m_iconFile.isEmpty())
        pic = MapIcons::fromFile(m_iconFile);
    if (pic.image.isNull())
        pic = MapIcons::builtIn(m_iconIndex, MapColor::fromBgr(color()));
    if (pic.anchor == MapIcons::Anchor::Bottom) {
        m_picture = pic.image;
        m_anchor = QPointF(-m_picture.width() / 2.0, -m_picture.height());
    } else {
        const MapIcons::Turned turned = MapIcons::rotated(pic.image, int(Numbers::roundInt(m_angle)));
        m_picture = turned.image;
        m_anchor = turned.offset;
    }
}

// MapPath ----------------------------------------------------------------------------------------

MapPath::MapPath(Kind kind, MapShapeGroup *group) : MapShape(kind, group)
{
}

void MapPath::reproject()
{
    m_units.resize(m_points.size());
    for (qsizetype i = 0; i < m_points.size(); ++i)
        m_units[i] = MapViewport::project(m_points[i]);
    m_unitBounds = unitBounds(m_units);
}

void MapPath::setPoints(const QList<GeoPoint> &points)
{
    m_points = points;
    reproject();
    changed();
}

void MapPath::appendPoint(const GeoPoint &p)
{
    m_points.append(p);
    const QPointF u = MapViewport::project(p);
    m_units.append(u);
    if (m_units.size() == 1) {
        m_unitBounds = QRectF(u, u);
    } else {
        m_unitBounds.setLeft(std::min(m_unitBounds.left(), u.x()));
        m_unitBounds.setRight(std::max(m_unitBounds.right(), u.x()));
        m_unitBounds.setTop(std::min(m_unitBounds.top(), u.y()));
        m_unitBounds.setBottom(std::max(m_unitBounds.bottom(), u.y()));
    }
    changed();
}

void MapPath::insertPoint(int index, const GeoPoint &p)
{
    m_points.insert(std::clamp<qsizetype>(index, 0, m_points.size()), p);
    reproject();
    changed();
}

void MapPath::movePoint(int index, const GeoPoint &p)
{
    if (index < 0 || index >= m_points.size())
        return;
    m_points[index] = p;
    reproject();
    changed();
}

void MapPath::removePoint(int index)
{
    if (index < 0 || index >= m_points.size())
        return;
    m_points.removeAt(index);
    reproject();
    changed();
}

QString MapPath::encoded() const
{
    return MapGeometry::encodePolyline(m_points);
}

void MapPath::setEncoded(const QString &text)
{
    setPoints(MapGeometry::decodePolyline(text));
}

void MapPath::setWidth(int pixels)
{
    m_width = std::max(0, pixels);
    changed();
}

void MapPath::setOpacity(int percent)
{
    m_opacity = std::clamp(percent, 0, 100);
    changed();
}

void MapPath::setBorderColor(quint32 bgr)
{
    m_borderColor = bgr;
    changed();
}

void MapPath::setBorderWidth(int pixels)
{
    m_borderWidth = std::max(0, pixels);
    changed();
}

void MapPath::setHoverColor(quint32 bgr)
{
    m_hoverColor = bgr;
    m_hasHover = true;
    changed();
}

void MapPath::setHoverBorderColor(quint32 bgr)
{
    m_hoverBorderColor = bgr;
    m_hasHoverBorder = true;
    changed();
}

void MapPath::setEditable(bool editable)
{
    if (m_editable == editable)
        return;
    m_editable = editable;
    changed();
}

GeoBounds MapPath::bounds() const
{
    return GeoBounds::of(m_points);
}

double MapPath::lengthKm() const
{
    return MapGeometry::lengthKm(m_points, kind() == Kind::Polygon);
}

// MapPolygon -------------------------------------------------------------------------------------

MapPolygon::MapPolygon(MapShapeGroup *group) : MapPath(Kind::Polygon, group)
{
    setWidth(2);
}

void MapPolygon::setFillColor(quint32 bgr)
{
    m_fillColor = bgr;
    changed();
}

void MapPolygon::setFillOpacity(int percent)
{
    m_fillOpacity = std::clamp(percent, 0, 100);
    changed();
}

double MapPolygon::areaKm2() const
{
    return MapGeometry::areaKm2(points());
}

bool MapPolygon::contains(const GeoPoint &p) const
{
    return MapGeometry::contains(points(), p);
}

// MapStar, MapEllipse ----------------------------------------------------------------------------

MapStar::MapStar(MapShapeGroup *group, const GeoPoint &p, const QSize &size)
    : MapShape(Kind::Star, group), m_position(p), m_unit(MapViewport::project(p)), m_size(size)
{
}

void MapStar::setPosition(const GeoPoint &p)
{
    m_position = p;
    m_unit = MapViewport::project(p);
    changed();
}

void MapStar::setSize(const QSize &pixels)
{
    m_size = pixels;
    changed();
}

MapEllipse::MapEllipse(MapShapeGroup *group, const GeoPoint &c, double w, double h)
    : MapShape(Kind::Ellipse, group), m_center(c), m_unit(MapViewport::project(c)), m_width(w), m_height(h)
{
}

void MapEllipse::setCenter(const GeoPoint &p)
{
    m_center = p;
    m_unit = MapViewport::project(p);
    changed();
}

void MapEllipse::setSizeMetres(double width, double height)
{
    m_width = width;
    m_height = height;
    changed();
}

void MapEllipse::setFillOpacity(int percent)
{
    m_fillOpacity = std::clamp(percent, 0, 100);
    changed();
}

// MapShapeGroup ----------------------------------------------------------------------------------

MapShapeGroup::MapShapeGroup(MapView *map, const QString &name) : QObject(map), m_map(map)
{
    setObjectName(name);
}

MapShapeGroup::~MapShapeGroup()
{
    auto drop = [](auto &list) {
        for (auto *s : list) {
            s->m_group = nullptr;
            delete s;
        }
        list.clear();
    };
    drop(m_markers);
    drop(m_polylines);
    drop(m_polygons);
    drop(m_stars);
    drop(m_ellipses);
}

void MapShapeGroup::changed()
{
    if (m_map)
        m_map->requestRepaint();
}

template <class T> T *MapShapeGroup::adopt(T *shape)
{
    shape->m_seq = m_map->m_nextSeq++;
    m_map->shapeAdded(shape);
    return shape;
}

MapMarker *MapShapeGroup::addMarker(double lat, double lon)
{
    auto *m = new MapMarker(this, {lat, lon});
    m_markers.append(m);
    return adopt(m);
}

MapPolyline *MapShapeGroup::addPolyline(const QList<GeoPoint> &points)
{
    auto *l = new MapPolyline(this);
    l->m_points = points;
    l->reproject();
    m_polylines.append(l);
    return adopt(l);
}

MapPolyline *MapShapeGroup::addPolyline(const QString &encoded)
{
    return addPolyline(MapGeometry::decodePolyline(encoded));
}

MapPolygon *MapShapeGroup::addPolygon(const QList<GeoPoint> &points)
{
    auto *p = new MapPolygon(this);
    p->m_points = points;
    p->reproject();
    m_polygons.append(p);
    return adopt(p);
}

MapPolygon *MapShapeGroup::addPolygon(const QString &encoded)
{
    return addPolygon(MapGeometry::decodePolyline(encoded));
}

MapStar *MapShapeGroup::addStar(double lat, double lon, int width, int height)
{
    auto *s = new MapStar(this, {lat, lon}, QSize(width, height));
    m_stars.append(s);
    return adopt(s);
}

MapEllipse *MapShapeGroup::addEllipse(double lat, double lon, double widthMetres, double heightMetres)
{
    auto *e = new MapEllipse(this, {lat, lon}, widthMetres, heightMetres);
    m_ellipses.append(e);
    return adopt(e);
}

MapMarker *MapShapeGroup::marker(int index) const
{
    return index >= 0 && index < m_markers.size() ? m_markers[index] : nullptr;
}

int MapShapeGroup::shapeCount() const
{
    return int(m_markers.size() + m_polylines.size() + m_polygons.size() + m_stars.size() + m_ellipses.size());
}

template <class T> void MapShapeGroup::clearList(QList<T *> &list)
{
    if (list.isEmpty())
        return;
    const QList<T *> doomed = std::exchange(list, {});
    for (T *s : doomed) {
        s->m_group = nullptr;
        m_map->shapeRemoved(s);
        delete s;
    }
    changed();
}

void MapShapeGroup::clear()
{
    clearMarkers();
    clearPolylines();
    clearPolygons();
    clearStars();
    clearEllipses();
}

void MapShapeGroup::clearMarkers() { clearList(m_markers); }
void MapShapeGroup::clearPolylines() { clearList(m_polylines); }
void MapShapeGroup::clearPolygons() { clearList(m_polygons); }
void MapShapeGroup::clearStars() { clearList(m_stars); }
void MapShapeGroup::clearEllipses() { clearList(m_ellipses); }

bool MapShapeGroup::detach(MapShape *shape)
{
    auto same = [shape](auto *s) { return static_cast<MapShape *>(s) == shape; };
    qsizetype n = 0;
    switch (shape->kind()) {
    case MapShape::Kind::Marker: n = m_markers.removeIf(same); break;
    case MapShape::Kind::Polyline: n = m_polylines.removeIf(same); break;
    case MapShape::Kind::Polygon: n = m_polygons.removeIf(same); break;
    case MapShape::Kind::Star: n = m_stars.removeIf(same); break;
    case MapShape::Kind::Ellipse: n = m_ellipses.removeIf(same); break;
    }
    if (n == 0)
        return false;
    shape->m_group = nullptr;
    m_map->shapeRemoved(shape);
    changed();
    return true;
}

void MapShapeGroup::remove(MapShape *shape)
{
    if (shape && shape->group() == this && detach(shape))
        delete shape;
}

void MapShapeGroup::setVisible(bool visible)
{
    m_visible = visible;
    changed();
}

void MapShapeGroup::setMarkersVisible(bool visible)
{
    m_markersVisible = visible;
    changed();
}

void MapShapeGroup::setPolylinesVisible(bool visible)
{
    m_polylinesVisible = visible;
    changed();
}

void MapShapeGroup::setPolygonsVisible(bool visible)
{
    m_polygonsVisible = visible;
    changed();
}

void MapShapeGroup::setLabels(const MarkerLabels &labels)
{
    m_labels = labels;
    for (MapMarker *m : std::as_const(m_markers))
        m->m_labelDirty = true;
    changed();
}

void MapShapeGroup::setLabelsVisible(bool visible)
{
    m_labels.visible = visible;
    changed();
}

void MapShapeGroup::beginUpdate()
{
    m_map->beginUpdate();
}

void MapShapeGroup::endUpdate()
{
    m_map->endUpdate();
}

MapShape::~MapShape()
{
    if (m_group)
        m_group->detach(this);
}
