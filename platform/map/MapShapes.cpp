/*
 * Holds the shapes of a map and the groups that own them. Setters store a value, mark derived data
 * such as pictures or projected points as stale or recompute it, and report through the group to
 * the map, which is asked to repaint. Markers added by value live as light records and become
 * objects when one is asked for; from then on the object's values count, not the record's. Groups
 * delete their shapes, and a shape deleted on its own takes itself out of its group first.
 */
#include "MapShapes.h"

#include "MapColor.h"
#include "MapGeometry.h"
#include "MapIcons.h"
#include "MapView.h"
#include "MapViewport.h"

#include "base/Numbers.h"

namespace {
// Upper bound for the moves a waiting marker keeps in its queue; see moveTo.
constexpr size_t kMaxQueuedMoves = 32;

// No points give a null rectangle, and a single point gives one of zero size at its place.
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

// Null when the shape has no group, as after detach; callers have to check.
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
    // The colour is painted into the built-in icons, so a marker's picture has to be made again.
    // The cast relies on MapMarker being the class constructed with this kind.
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

// The shape's own switch, the group's and the group's switch for the kind must all be on; stars
// and ellipses have no switch for their kind.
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

// A property set on the shape wins, even when its text is empty; a marker without one asks the
// group's source, using its tag.
QString MapShape::propertyText(const QString &key) const
{
    const auto it = m_properties.constFind(key);
    if (it != m_properties.constEnd())
        return *it;
    if (m_kind == Kind::Marker && m_group)
        return m_group->sourced(static_cast<const MapMarker *>(this)->m_tag, key);
    return {};
}

void MapShape::setPropertyText(const QString &key, const QString &value)
{
    m_properties.insert(key, value);
    labelPropertyChanged();
    changed();
}

void MapShape::bringToFront()
{
    // The z values come from the map, so a shape without one keeps its place in the order.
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

// During a move m_position already holds the target, so the place on screen has to come from
// m_unit.
GeoPoint MapMarker::displayPosition() const
{
    return m_moving ? MapViewport::unproject(m_unit) : m_position;
}

// Jumps at once: queued moves are dropped and a running one is cancelled, so a later advance has
// nothing to do.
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
    // Set before the animation starts, so position queries and the next heading already work from
    // the new target.
    m_position = p;
    // A marker that waits finishes its current leg first and queues the new one; any other marker
    // turns to the new target from where it is drawn.
    if (m_moving && m_waitAnimation) {
        // With 32 moves waiting the oldest is given up, so the newest target is still reached.
        if (m_queue.size() >= kMaxQueuedMoves)
            m_queue.pop_front();
        m_queue.push_back(p);
        return;
    }
    startMove(p, m->animationClock());
}

void MapMarker::moveWithHeading(const GeoPoint &p)
{
    // The heading runs from the last requested target, which may lie ahead of the drawn position.
    // A move to the same point keeps the angle, as a point has no bearing to itself.
    const GeoPoint from = m_position;
    if (!(from == p))
        setAngle(MapGeometry::bearing(from, p));
    moveTo(p);
}

// Needs a map, which moveTo has checked. Starting from m_unit rather than the old target keeps the
// marker from jumping when a move is interrupted.
void MapMarker::startMove(const GeoPoint &to, qint64 now)
{
    m_from = MapViewport::unproject(m_unit);
    m_to = to;
    m_moveStart = now;
    m_moving = true;
    map()->startAnimating(this);
    changed();
}

// Returns true while the marker still has a way to go. t is the elapsed share of the duration: a
// quarter of the time gives 0.25.
bool MapMarker::advance(qint64 now)
{
    if (!m_moving)
        return false;
    MapView *m = map();
    const double duration = m ? m->moveDuration() : 1;
    const double t = double(now - m_moveStart) / duration;
    if (t >= 1.0) {
        m_unit = MapViewport::project(m_to);
        // The next leg starts at the point just reached and at the current time; time past the end
        // of the last leg is not carried over.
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
    // The step is linear between projected points, not in degrees, so the path is straight on the
    // drawn map.
    const QPointF a = MapViewport::project(m_from);
    const QPointF b = MapViewport::project(m_to);
    m_unit = a + (b - a) * t;
    return true;
}

// There is no test for an equal path: setting the same file again marks the picture stale, so a
// rewritten icon can be picked up.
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

// Tries the icon file first and falls back to the built-in icon when it gives no image. The anchor
// is the offset from the marker's position to the picture's top-left corner.
void MapMarker::makePicture(const QString &iconFile, int iconIndex, quint32 color, double angle, QImage &picture,
                            QPointF &anchor)
{
    MapIcons::Picture pic;
    if (!iconFile.isEmpty())
        pic = MapIcons::fromFile(iconFile);
    if (pic.image.isNull())
        pic = MapIcons::builtIn(iconIndex, MapColor::fromBgr(color));
    // A bottom-anchored picture stands on its tip and is not turned: the 22 by 32 pin gets the
    // anchor (-11, -32).
    if (pic.anchor == MapIcons::Anchor::Bottom) {
        picture = pic.image;
        anchor = QPointF(-picture.width() / 2.0, -picture.height());
    } else {
        const MapIcons::Turned turned = MapIcons::rotated(pic.image, int(Numbers::roundInt(angle)));
        picture = turned.image;
        anchor = turned.offset;
    }
}

void MapMarker::refreshPicture()
{
    if (!m_pictureDirty)
        return;
    // Cleared before the work, so the picture is made once per change, however often it is asked
    // for.
    m_pictureDirty = false;
    makePicture(m_iconFile, m_iconIndex, color(), m_angle, m_picture, m_anchor);
}

// MapPath ----------------------------------------------------------------------------------------

MapPath::MapPath(Kind kind, MapShapeGroup *group) : MapShape(kind, group)
{
}

// Keeps m_units parallel to m_points, one projected point for each, with m_unitBounds around them.
// Any change to m_points has to be followed by this, or by an equal update as in appendPoint.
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
    // The first point replaces the bounds; widening the old ones would keep the former rectangle
    // inside.
    if (m_units.size() == 1) {
        m_unitBounds = QRectF(u, u);
    } else {
        // Each setter moves one side and leaves the opposite one in place, so the bounds grow
        // without going over the earlier points.
        m_unitBounds.setLeft(std::min(m_unitBounds.left(), u.x()));
        m_unitBounds.setRight(std::max(m_unitBounds.right(), u.x()));
        m_unitBounds.setTop(std::min(m_unitBounds.top(), u.y()));
        m_unitBounds.setBottom(std::max(m_unitBounds.bottom(), u.y()));
    }
    changed();
}

void MapPath::insertPoint(int index, const GeoPoint &p)
{
    // An index out of range is brought to the nearer end: 99 in a path of three points appends.
    // movePoint and removePoint ignore such an index instead.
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
    // A flag is needed because every colour value is usable; 0 is black, not unset.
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
    // These bounds are in degrees and built on each call, unlike m_unitBounds, which is in
    // projected units.
    return GeoBounds::of(m_points);
}

double MapPath::lengthKm() const
{
    // A polygon's length is its perimeter, so the edge back to the first point is included.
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
    // The projected point is kept beside the geographic one, so both must change together.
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

// The centre is stored in degrees and projected form, while the size stays in metres and needs no
// update here.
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
            // Without this, the MapShape destructor would call detach and change the list while
            // this loop walks it. Deleting here also happens while the group's members still
            // exist, before QObject deletes its children.
            s->m_group = nullptr;
            delete s;
        }
        list.clear();
    };
    for (MarkerRecord &r : m_records)
        if (MapMarker *m = std::exchange(r.object, nullptr)) {
            m->m_group = nullptr;
            delete m;
        }
    m_records.clear();
    drop(m_polylines);
    drop(m_polygons);
    drop(m_stars);
    drop(m_ellipses);
}

void MapShapeGroup::changed()
{
    // The single way from a changed shape to the screen; shapes reach it through
    // MapShape::changed.
    if (m_map)
        m_map->requestRepaint();
}

template <class T> T *MapShapeGroup::adopt(T *shape)
{
    // One counter on the map serves all its groups, and marker records draw from it too, so the
    // numbers follow the order in which shapes were added.
    shape->m_seq = m_map->m_nextSeq++;
    m_map->shapeAdded(shape);
    return shape;
}

MapMarker *MapShapeGroup::addMarker(double lat, double lon)
{
    auto *m = new MapMarker(this, {lat, lon});
    adopt(m);
    MarkerRecord r;
    r.object = m;
    // The record repeats the object's number, so both forms of a marker carry the same one.
    r.seq = m->m_seq;
    m_records.push_back(r);
    m_markerListValid = false;
    return m;
}

// Stores the values without creating a QObject, which keeps large sets of markers light. The
// returned index is the place in m_records; removing an earlier marker shifts it down by one.
int MapShapeGroup::addMarker(const MarkerValues &v)
{
    MarkerRecord r;
    r.position = v.position;
    r.unit = MapViewport::project(v.position);
    r.seq = m_map->m_nextSeq++;
    r.tag = v.tag;
    r.angle = v.angle;
    r.color = v.color;
    r.iconIndex = qint16(v.iconIndex);
    r.waitAnimation = v.waitAnimation;
    if (!v.iconFile.isEmpty()) {
        // Markers come in runs of one icon: the last one is tried before the table.
        if (!m_iconFiles.isEmpty() && m_iconFiles.constLast() == v.iconFile) {
            r.icon = int(m_iconFiles.size() - 1);
        } else {
            auto it = m_iconIds.constFind(v.iconFile);
            if (it == m_iconIds.constEnd()) {
                // The id is the path's position in m_iconFiles, so the insert has to read the size
                // before the append. The same path gets the same id.
                it = m_iconIds.insert(v.iconFile, int(m_iconFiles.size()));
                m_iconFiles.append(v.iconFile);
            }
            r.icon = *it;
        }
    }
    // Hints and properties go to a side table, so markers without them do not pay for the space.
    if (!v.hint.isEmpty() || !v.properties.isEmpty()) {
        r.extra = int(m_extras.size());
        m_extras.push_back({v.hint, v.properties});
    }
    m_records.push_back(r);
    m_markerListValid = false;
    // Null tells the map that something was added for which there is no object.
    m_map->shapeAdded(nullptr);
    return int(m_records.size() - 1);
}

void MapShapeGroup::setPropertySource(PropertySource source)
{
    m_source = std::move(source);
    // Label texts may come from the source, so they are stale now. Records without an object have
    // no label flag to reset.
    for (const MarkerRecord &r : m_records)
        if (r.object)
            r.object->m_labelDirty = true;
    changed();
}

// A negative tag means the marker has no key in the source, and the answer is empty, as it is when
// no source is set.
QString MapShapeGroup::sourced(qint64 tag, const QString &key) const
{
    return tag >= 0 && m_source ? m_source(tag, key) : QString();
}

// Creates the marker object of a record on first request and returns the same one afterwards. The
// index must be in range. The group's const state is cast away because the new marker needs it as
// a parent.
MapMarker *MapShapeGroup::materialize(int index) const
{
    MarkerRecord &r = m_records[size_t(index)];
    if (r.object)
        return r.object;
    auto *self = const_cast<MapShapeGroup *>(this);
    auto *m = new MapMarker(self, r.position);
    m->m_seq = r.seq;
    m->m_color = r.color;
    if (r.icon >= 0)
        m->m_iconFile = m_iconFiles[r.icon];
    m->m_iconIndex = r.iconIndex;
    m->m_angle = r.angle;
    m->m_waitAnimation = r.waitAnimation;
    m->m_tag = r.tag;
    if (r.extra >= 0) {
        m->m_hint = m_extras[size_t(r.extra)].hint;
        m->m_properties = m_extras[size_t(r.extra)].properties;
    }
    // A picture already made for the record is handed over, which saves refreshPicture from making
    // it again.
    if (r.picture >= 0) {
        m->m_picture = m_pictures[size_t(r.picture)].image;
        m->m_anchor = m_pictures[size_t(r.picture)].anchor;
        m->m_pictureDirty = false;
    }
    r.object = m;
    // The cached list lacks the new object; markers() sets the flag back after it has gone through
    // all records.
    m_markerListValid = false;
    return m;
}

int MapShapeGroup::recordOf(const MapMarker *marker) const
{
    // Searches from the end, so recently added markers are found soonest; the test before the
    // decrement stops the unsigned index at 0.
    for (size_t i = m_records.size(); i-- > 0;)
        if (m_records[i].object == marker)
            return int(i);
    return -1;
}

// Records with the same icon, colour and whole-degree angle share one picture. The first call
// makes it, with the spans of its rows, and the record then remembers its index.
const MapShapeGroup::MarkerPicture &MapShapeGroup::pictureOf(const MarkerRecord &r) const
{
    if (r.picture >= 0)
        return m_pictures[size_t(r.picture)];
    int degrees = int(Numbers::roundInt(r.angle)) % 360;
    if (degrees < 0)
        degrees += 360;
    const quint64 key = (quint64(quint32(r.icon + 1)) << 40) | (quint64(quint16(r.iconIndex) & 0xFF) << 32)
                        | (quint64(r.color & 0xFFFFFF) << 9) | quint64(degrees);
    auto it = m_pictureIds.constFind(key);
    if (it == m_pictureIds.constEnd()) {
        MarkerPicture pic;
        MapMarker::makePicture(r.icon >= 0 ? m_iconFiles[r.icon] : QString(), r.iconIndex, r.color, r.angle, pic.image,
                               pic.anchor);
        const bool argb =
            pic.image.format() == QImage::Format_ARGB32_Premultiplied || pic.image.format() == QImage::Format_ARGB32;
        // The default treats a row as covered over its full width with no opaque part; it stands
        // for images that are not 32-bit ARGB, whose pixels are not read here.
        pic.rows.resize(size_t(pic.image.height()), {0, short(pic.image.width()), 0, 0});
        for (int y = 0; argb && y < pic.image.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(pic.image.constScanLine(y));
            const int w = pic.image.width();
            // Finds the covered span a to b and the first fully opaque run o0 to o1 inside it,
            // ends excluded. Alphas 0, 128, 255, 255, 90, 0 give 1, 5, 2, 4. A fully transparent
            // row ends with all four at w, so both spans are empty.
            int a = 0;
            while (a < w && qAlpha(line[a]) == 0)
                ++a;
            int b = w;
            while (b > a && qAlpha(line[b - 1]) == 0)
                --b;
            int o0 = a;
            while (o0 < b && qAlpha(line[o0]) != 255)
                ++o0;
            int o1 = o0;
            while (o1 < b && qAlpha(line[o1]) == 255)
                ++o1;
            pic.rows[size_t(y)] = {short(a), short(b), short(o0), short(o1)};
        }
        m_pictures.push_back(pic);
        it = m_pictureIds.insert(key, int(m_pictures.size() - 1));
    }
    const_cast<MarkerRecord &>(r).picture = *it;
    return m_pictures[size_t(*it)];
}

MapPolyline *MapShapeGroup::addPolyline(const QList<GeoPoint> &points)
{
    auto *l = new MapPolyline(this);
    // The points are filled in directly and projected by hand, since setPoints would also ask for
    // a repaint before the shape is in the list.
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
    // Asking for a marker creates its object; markerPosition and markerProperty answer without
    // doing so.
    return index >= 0 && index < int(m_records.size()) ? materialize(index) : nullptr;
}

// Turns every record into an object, which is costly for large groups; the list is then reused
// until markers are added or removed.
const QList<MapMarker *> &MapShapeGroup::markers() const
{
    if (!m_markerListValid) {
        m_markerList.clear();
        m_markerList.reserve(qsizetype(m_records.size()));
        for (int i = 0; i < int(m_records.size()); ++i)
            m_markerList.append(materialize(i));
        m_markerListValid = true;
    }
    return m_markerList;
}

GeoPoint MapShapeGroup::markerPosition(int index) const
{
    if (index < 0 || index >= int(m_records.size()))
        return {};
    const MarkerRecord &r = m_records[size_t(index)];
    // Once an object exists it may have moved, and the record still holds the old place.
    return r.object ? r.object->position() : r.position;
}

QString MapShapeGroup::markerProperty(int index, const QString &key) const
{
    if (index < 0 || index >= int(m_records.size()))
        return {};
    const MarkerRecord &r = m_records[size_t(index)];
    if (r.object)
        return r.object->propertyText(key);
    // Same order as MapShape::propertyText, the marker's own properties before the source, so the
    // answer does not change when the record becomes an object.
    if (r.extra >= 0) {
        const auto &props = m_extras[size_t(r.extra)].properties;
        const auto it = props.constFind(key);
        if (it != props.constEnd())
            return *it;
    }
    return sourced(r.tag, key);
}

int MapShapeGroup::shapeCount() const
{
    return int(m_records.size() + m_polylines.size() + m_polygons.size() + m_stars.size() + m_ellipses.size());
}

template <class T> void MapShapeGroup::clearList(QList<T *> &list)
{
    if (list.isEmpty())
        return;
    // The member is emptied before the first delete, so code reached from there finds no dying
    // shapes in it.
    const QList<T *> doomed = std::exchange(list, {});
    for (T *s : doomed) {
        s->m_group = nullptr;
        // Reported before the delete, while the pointer is still good for the map to compare or
        // look up.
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

void MapShapeGroup::clearMarkers()
{
    if (m_records.empty())
        return;
    const std::vector<MarkerRecord> doomed = std::exchange(m_records, {});
    m_markerList.clear();
    // An empty list is the right answer for no records, so it counts as up to date.
    m_markerListValid = true;
    // These tables are addressed by indexes in the records, so they are emptied together with
    // them.
    m_extras.clear();
    m_iconFiles.clear();
    m_iconIds.clear();
    m_pictures.clear();
    m_pictureIds.clear();
    for (const MarkerRecord &r : doomed) {
        if (MapMarker *m = r.object) {
            m->m_group = nullptr;
            m_map->shapeRemoved(m);
            delete m;
        }
    }
    // One call with null covers the records that had no object.
    m_map->shapeRemoved(nullptr);
    changed();
}
void MapShapeGroup::clearPolylines() { clearList(m_polylines); }
void MapShapeGroup::clearPolygons() { clearList(m_polygons); }
void MapShapeGroup::clearStars() { clearList(m_stars); }
void MapShapeGroup::clearEllipses() { clearList(m_ellipses); }

// Takes the shape out of its list without deleting it; false means it was not found and nothing
// changed. Both remove and the MapShape destructor come through here.
bool MapShapeGroup::detach(MapShape *shape)
{
    auto same = [shape](auto *s) { return static_cast<MapShape *>(s) == shape; };
    qsizetype n = 0;
    switch (shape->kind()) {
    case MapShape::Kind::Marker:
        if (const int i = recordOf(static_cast<MapMarker *>(shape)); i >= 0) {
            // The record's entry in m_extras stays, because other records address that table by
            // position and would point at the wrong one.
            m_records.erase(m_records.begin() + i);
            m_markerListValid = false;
            n = 1;
        }
        break;
    case MapShape::Kind::Polyline: n = m_polylines.removeIf(same); break;
    case MapShape::Kind::Polygon: n = m_polygons.removeIf(same); break;
    case MapShape::Kind::Star: n = m_stars.removeIf(same); break;
    case MapShape::Kind::Ellipse: n = m_ellipses.removeIf(same); break;
    }
    if (n == 0)
        return false;
    // Ends the tie, so the destructor does not detach the shape a second time.
    shape->m_group = nullptr;
    m_map->shapeRemoved(shape);
    changed();
    return true;
}

void MapShapeGroup::remove(MapShape *shape)
{
    // Null and shapes of other groups are ignored, so a caller cannot delete a shape through the
    // wrong group.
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
    // The new settings may name another property, so existing label texts are stale;
    // setLabelsVisible leaves the text alone and needs no such step.
    for (const MarkerRecord &r : m_records)
        if (r.object)
            r.object->m_labelDirty = true;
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
    // Lets a caller delete a shape directly. The group's own clearing and removal reset m_group
    // first and so skip this.
    if (m_group)
        m_group->detach(this);
}
