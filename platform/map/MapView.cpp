/*
 * Shows a map in a widget and lets the mouse pan, zoom, hover, click and edit shapes on it.
 * Changes of centre or zoom pass through setViewport(); these and shape changes reach
 * requestRepaint(), which marks the kept frame stale and schedules a paint. The paint runs a
 * short-lived renderer over the cached drawing order into a picture, copies that to the widget,
 * and hands the tiles it lacked to the shared tile service, whose answer triggers another paint.
 * Hit tests walk the same drawing order backwards with the renderer's own geometry helpers. Inside
 * the renderer the order of passes matters: labels and plain markers are prepared before anything
 * they may hide is drawn.
 */
#include "MapView.h"

#include "MapColor.h"
#include "MapPrint.h"
#include "MapShapes.h"
#include "MapTool.h"
#include "TileService.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QHash>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

namespace {
const QColor kBackground(0xE9, 0xE6, 0xE0);
const QColor kGraticule(0xCF, 0xCA, 0xC0);
constexpr int kVertexHandle = 8;
constexpr double kHandleReach = 7;
constexpr int kParentLevels = 4;
// The most points strokeWith() gives the painter in one polyline; neighbouring runs share a point,
// so a run advances by kRun - 1.
constexpr qsizetype kRun = 16;

// Picks the smallest round step that puts meridians at least 96 pixels apart. At 0.01 degrees a
// pixel, 0.5 would give 50 pixels and 1 gives 100, so the step is 1 degree.
double graticuleStep(double degreesPerPixel)
{
    static const double steps[] = {0.0001, 0.0002, 0.0005, 0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1,
                                   0.2,    0.5,    1,      2,     5,     10,    15,   30,   45,   90};
    for (double s : steps)
        if (s / degreesPerPixel >= 96)
            return s;
    // Reached when even 90 degrees take fewer than 96 pixels, as on a very small world.
    return 90;
}

// Distance from p to the nearest point of the segment, not of the endless line through it. For a =
// (0,0), b = (10,0) and p = (13,4), t is 1.3, clamped to 1, so the distance is that to b: 5.
double segmentDistance(const QPointF &p, const QPointF &a, const QPointF &b)
{
    const QPointF ab = b - a;
    const double len2 = QPointF::dotProduct(ab, ab);
    // A segment of no length has no direction to project on; t = 0 then measures the distance to a
    // and avoids dividing by zero.
    double t = len2 > 0 ? QPointF::dotProduct(p - a, ab) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const QPointF d = p - (a + ab * t);
    return std::hypot(d.x(), d.y());
}

// Ten corners, 36 degrees apart, alternate between the full radius and 0.42 of it. The first angle
// is -90 degrees, which points up because pixel y grows downwards: a 20 by 20 star at (0,0) starts
// at (0,-10). Width and height scale apart, so the star may be stretched.
QPolygonF starPolygon(const QPointF &c, const QSize &size)
{
    QPolygonF poly;
    const double rx = size.width() / 2.0;
    const double ry = size.height() / 2.0;
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double f = (i % 2 == 0) ? 1.0 : 0.42;
        poly << QPointF(c.x() + std::cos(a) * rx * f, c.y() + std::sin(a) * ry * f);
    }
    return poly;
}
} // namespace

// Draws one frame of a map: background and graticule, tiles, shapes, labels, handles, reticle.
class MapRenderer {
public:
    // Keeps references to the map, painter and viewport, so all three must outlive the renderer.
    // World size and origin are read once here and stay fixed for the frame.
    MapRenderer(const MapView &map, QPainter &p, const MapViewport &view)
        : m_map(map), m_p(p), m_view(view), m_ws(view.worldSize()), m_origin(view.origin()),
          m_rect(0, 0, view.size().width(), view.size().height())
    {
        // The per-frame tables of plain markers keep their memory from one frame to the next.
        Scratch &s = scratch();
        // The tables arrive with the leftovers of the last frame, which is why
        // preparePlainMarkers() assigns or clears them before filling. A second renderer alive on
        // the same thread would find empty tables here and merely lose the reuse.
        m_mask.swap(s.mask);
        m_plainRows.swap(s.plainRows);
        m_plainVis.swap(s.plainVis);
        m_visRows.swap(s.visRows);
    }

    ~MapRenderer()
    {
        Scratch &s = scratch();
        m_mask.swap(s.mask);
        m_plainRows.swap(s.plainRows);
        m_plainVis.swap(s.plainVis);
        m_visRows.swap(s.visRows);
    }

    // Draws from the bottom layer to the top and returns the tiles that were not at hand, those
    // nearest the middle of the view first.
    QList<TileService::Request> run()
    {
        drawBackground();
        drawTiles();
        // Must come before the next two passes: it fills m_cover, which both read, and it can give
        // markers an object of their own, which moves them from the plain path to the ordinary
        // one.
        prepareLabels();
        preparePlainMarkers();
        drawShapes();
        drawLabels();
        drawHandles();
        if (MapTool *tool = m_map.m_tool)
            tool->paint(m_p, m_view);
        drawReticle();
        return m_wanted;
    }

    // Shapes store positions as fractions of the whole world. With a world of 1024 pixels and an
    // origin of (400,300), the unit (0.5,0.5) lands on pixel (112,212).
    QPointF pixel(const QPointF &unit) const { return unit * m_ws - m_origin; }

    // With thin false there is one pixel point for each path point, so an index into the result is
    // also an index into the path; handleAt() depends on this. Thinned output is for drawing
    // alone.
    static QPolygonF pathPixels(const MapPath *path, const MapViewport &view, bool thin)
    {
        const double ws = view.worldSize();
        const QPointF origin = view.origin();
        QPolygonF poly;
        poly.reserve(path->m_units.size());
        const qsizetype n = path->m_units.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QPointF px = path->m_units[i] * ws - origin;
            // Drawing skips points less than a pixel from the last one kept (never the last).
            if (thin && !poly.isEmpty() && i + 1 < n) {
                // The step is measured from the last point kept, not the last one seen, so small
                // steps add up: with points at x = 0, 0.6 and 1.2, the second is dropped and the
                // third is kept.
                const QPointF d = px - poly.last();
                if (d.x() * d.x() + d.y() * d.y() < 1.0)
                    continue;
            }
            poly << px;
        }
        return poly;
    }

    // The rectangle used for hit tests. The picture is refreshed first because its size and anchor
    // decide the result. The position is not rounded here, so it can differ by up to half a pixel
    // from where the picture is drawn.
    static QRectF markerRect(MapMarker *m, const MapViewport &view)
    {
        m->refreshPicture();
        const QPointF px = m->m_unit * view.worldSize() - view.origin();
        return QRectF(px + m->m_anchor, m->m_picture.size());
    }

    // A marker without an object has no visibility of its own; its group's two flags decide.
    // Drawing and shapeAt() both ask here, so that what is hidden cannot be hit.
    static bool markersShown(const MapShapeGroup *g) { return g->isVisible() && g->markersVisible(); }

private:
    void drawBackground()
    {
        // The whole frame is filled first: its picture is created without initial contents, and
        // the widget is flagged as painting all its pixels itself.
        m_p.fillRect(m_rect, kBackground);
        m_p.setPen(QPen(kGraticule, 1));
        const double step = graticuleStep(360.0 / m_ws);
        const GeoPoint nw = m_view.toGeo(QPointF(0, 0));
        const GeoPoint se = m_view.toGeo(QPointF(m_rect.width(), m_rect.height()));
        // Starts on a multiple of the step at or before the west edge, so lines stay fixed to the
        // ground while the map is panned. With the edge at 12.3 and a step of 5 the lines are 10,
        // 15, 20 and so on.
        for (double lon = std::floor(nw.lon / step) * step; lon <= se.lon; lon += step) {
            const double x = m_view.toPixel({0, lon}).x();
            m_p.drawLine(QPointF(x, 0), QPointF(x, m_rect.height()));
        }
        // Latitude grows upwards while pixels grow downwards, so the loop runs from the south-east
        // corner's latitude up to the north-west one's.
        for (double lat = std::floor(se.lat / step) * step; lat <= nw.lat; lat += step) {
            const double y = m_view.toPixel({lat, 0}).y();
            m_p.drawLine(QPointF(0, y), QPointF(m_rect.width(), y));
        }
    }

    void drawTiles()
    {
        const TileSource &src = m_map.m_source;
        if (src.isNull())
            return;
        TileService &service = TileService::shared();
        const int z = m_view.zoom();
        // At zoom z the world is 2^z tiles on a side: 8 by 8 at zoom 3.
        const int n = 1 << z;
        const int ts = MapViewport::TileSize;
        // Columns are left unbounded because the world repeats sideways; rows are clamped below,
        // as there are no tiles above the first or under the last.
        const int x0 = int(std::floor(m_origin.x() / ts));
        // The - 1 takes the last pixel inside the view rather than the first one past it. With an
        // origin of 0, a width of 512 and tiles of 256, the last column is 1, not 2.
        const int x1 = int(std::floor((m_origin.x() + m_rect.width() - 1) / ts));
        const int y0 = std::max(0, int(std::floor(m_origin.y() / ts)));
        const int y1 = std::min(n - 1, int(std::floor((m_origin.y() + m_rect.height() - 1) / ts)));
        struct Missing { int tx, ty, wx; double d; };
        QList<Missing> missing;
        const QPointF mid(m_rect.width() / 2.0, m_rect.height() / 2.0);
        m_p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        for (int ty = y0; ty <= y1; ++ty) {
            for (int tx = x0; tx <= x1; ++tx) {
                // Brings a column of a repeated world back into 0 .. n - 1. The extra + n is
                // needed because % keeps the sign of its left side: with n = 8, column -1 becomes
                // 7 and column 9 becomes 1.
                const int wx = ((tx % n) + n) % n;
                const QRectF target(tx * double(ts) - m_origin.x(), ty * double(ts) - m_origin.y(), ts, ts);
                const QImage img = service.cached(TileService::tileKey(src, z, wx, ty));
                if (!img.isNull()) {
                    m_p.drawImage(target, img);
                    continue;
                }
                drawParent(service, src, z, wx, ty, target);
                const QPointF d = target.center() - mid;
                // Remembers the squared distance from the tile's centre to the middle of the view;
                // for sorting, the root is not needed.
                missing.append({tx, ty, wx, d.x() * d.x() + d.y() * d.y()});
            }
        }
        // Puts the middle of the view at the head of the request list. When the view is wider than
        // the world, the same tile can be listed more than once, under different columns.
        std::sort(missing.begin(), missing.end(), [](const Missing &a, const Missing &b) { return a.d < b.d; });
        for (const Missing &m : missing)
            m_wanted.append({src, z, m.wx, m.ty});
    }

    // A coarser tile already in memory stands in while the right one loads.
    void drawParent(TileService &service, const TileSource &src, int z, int x, int y, const QRectF &target)
    {
        // Tries the nearest coarser level first, since it has the most detail, and stops at the
        // first hit. Levels below the source's minimum or below 0 are not tried; with no hit the
        // background stays visible.
        for (int k = 1; k <= kParentLevels && z - k >= std::max(0, src.minZoom); ++k) {
            const QImage img = service.cached(TileService::tileKey(src, z - k, x >> k, y >> k));
            if (img.isNull())
                continue;
            const double part = double(img.width()) / (1 << k);
            // Cuts out the piece of the coarse tile that covers the wanted one. For x = 13, y = 6
            // and k = 2 the parent is (3,1), the piece within it is (1,2), and in a 256 pixel
            // image it is the 64 pixel square at (64,128).
            const QRectF source((x - ((x >> k) << k)) * part, (y - ((y >> k) << k)) * part, part, part);
            m_p.drawImage(target, img, source);
            return;
        }
    }

    // Tests the path's bounding box against the view, widened by slack for the thickness of the
    // stroke. An empty path counts as not visible, so drawPath() goes on with at least one point.
    bool pathVisible(const MapPath *path, double slack) const
    {
        if (path->m_units.isEmpty())
            return false;
        const QRectF &b = path->m_unitBounds;
        const QPointF tl = pixel(b.topLeft());
        const QPointF br = pixel(b.bottomRight());
        return br.x() >= -slack && tl.x() <= m_rect.width() + slack && br.y() >= -slack
               && tl.y() <= m_rect.height() + slack;
    }

    bool hovered(const MapShape *s) const { return m_map.m_hovered == s; }

    void drawShapes()
    {
        // Markers and stars are judged by their point alone; the 64 pixels leave room for what
        // reaches out around it. prepareLabels() and preparePlainMarkers() use the same margin, so
        // larger pictures would need a change in all three.
        const QRectF cull = m_rect.adjusted(-64, -64, 64, 64);
        const std::vector<MapView::DrawItem> &order = m_map.drawOrder();
        // The position k in the drawing order is also the index into m_plainRows and m_plainVis,
        // so this must be the same list that preparePlainMarkers() walked.
        for (size_t k = 0; k < order.size(); ++k) {
            const MapView::DrawItem &item = order[k];
            MapShape *s = item.shape;
            if (!s) {
                // Marker items name a record of their group, not a shape. The object is looked up
                // now because it may have been made after the order was built, for instance by
                // prepareLabels().
                const MapShapeGroup::MarkerRecord &r = item.group->m_records[size_t(item.record)];
                if (!r.object) {
                    drawPlainMarker(k, item.group, r, cull);
                    continue;
                }
                s = r.object;
            }
            if (!s->isShown())
                continue;
            switch (s->kind()) {
            case MapShape::Kind::Marker: {
                auto *m = static_cast<MapMarker *>(s);
                const QPointF px = pixel(m->m_unit);
                if (!cull.contains(px))
                    break;
                // Has to precede the use of the anchor and the picture below, which it may
                // replace.
                m->refreshPicture();
                // Whole pixels keep the picture on the raster engine's plain copy path.
                const QPointF tl = px + m->m_anchor;
                const QPoint at(int(std::lround(tl.x())), int(std::lround(tl.y())));
                // Rows of the picture wholly under the labels drawn over it would not be seen.
                if (m_cover.empty() || m->m_picture.devicePixelRatio() != 1.0) {
                    m_p.drawImage(at, m->m_picture);
                } else {
                    // The part is in frame coordinates; moving it by -at turns it into rows of the
                    // picture. With the picture at y = 50 and a part starting at y = 58, copying
                    // begins at row 8.
                    const QRect part = uncoveredRows(QRect(at, m->m_picture.size()));
                    if (!part.isEmpty())
                        m_p.drawImage(part.topLeft(), m->m_picture, part.translated(-at));
                }
                break;
            }
            case MapShape::Kind::Polyline:
            case MapShape::Kind::Polygon:
                drawPath(static_cast<MapPath *>(s));
                break;
            case MapShape::Kind::Star: {
                auto *st = static_cast<MapStar *>(s);
                const QPointF px = pixel(st->m_unit);
                if (!cull.contains(px))
                    break;
                const QColor c = MapColor::fromBgr(st->color());
                m_p.setRenderHint(QPainter::Antialiasing, true);
                m_p.setPen(QPen(c.darker(150), 1));
                m_p.setBrush(c);
                m_p.drawPolygon(starPolygon(px, st->m_size));
                break;
            }
            case MapShape::Kind::Ellipse: {
                auto *e = static_cast<MapEllipse *>(s);
                const QPointF px = pixel(e->m_unit);
                // The ellipse is sized in metres, so its pixel size depends on the latitude of its
                // centre as well as on the zoom.
                const double mpp = m_view.metresPerPixel(e->m_center.lat);
                const double rx = e->m_width / 2.0 / mpp;
                const double ry = e->m_height / 2.0 / mpp;
                // An ellipse can be far larger than the margin used for markers, so its full
                // extent is compared with the view.
                if (px.x() + rx < 0 || px.x() - rx > m_rect.width() || px.y() + ry < 0 || px.y() - ry > m_rect.height())
                    break;
                const QColor c = MapColor::fromBgr(e->color());
                m_p.setRenderHint(QPainter::Antialiasing, true);
                m_p.setPen(QPen(c, 1));
                m_p.setBrush(MapColor::fromBgr(e->color(), MapColor::alphaFromPercent(e->m_fillOpacity)));
                m_p.drawEllipse(px, rx, ry);
                break;
            }
            }
        }
    }

    void drawPath(MapPath *path)
    {
        // The stroke with its border reaches half the width plus the border from the line; this
        // allows twice that and 4 pixels more. For a width of 4 and a border of 1 the reach is 3
        // and the slack is 10.
        const double slack = path->m_width + 2 * path->m_borderWidth + 4;
        if (!pathVisible(path, slack))
            return;
        const QPolygonF poly = pathPixels(path, m_view, true);
        const bool hot = hovered(path);
        const int alpha = MapColor::alphaFromPercent(path->m_opacity);
        // A hover colour replaces the normal one if it has been set for this path; line and border
        // are decided separately.
        const QColor stroke = MapColor::fromBgr(hot && path->m_hasHover ? path->m_hoverColor : path->color(), alpha);
        const QColor border = MapColor::fromBgr(hot && path->m_hasHoverBorder ? path->m_hoverBorderColor : path->m_borderColor, alpha);
        m_p.setRenderHint(QPainter::Antialiasing, true);
        const bool polygon = path->kind() == MapShape::Kind::Polygon;
        // The fill goes down before the strokes, so the inner half of the outline stays on top of
        // it.
        if (polygon) {
            auto *pg = static_cast<MapPolygon *>(path);
            m_p.setPen(Qt::NoPen);
            m_p.setBrush(MapColor::fromBgr(pg->m_fillColor, MapColor::alphaFromPercent(pg->m_fillOpacity)));
            m_p.drawPolygon(poly);
        }
        m_p.setBrush(Qt::NoBrush);
        const QRectF area = m_rect.adjusted(-slack, -slack, slack, slack);
        // Called once for the border and once for the line. A width of zero or less draws nothing,
        // which matters because a pen of width 0 would still draw a thin line.
        auto strokeWith = [&](const QColor &c, int w) {
            if (w <= 0)
                return;
            m_p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, polygon ? Qt::RoundJoin : Qt::BevelJoin));
            if (polygon) {
                m_p.drawPolygon(poly);
                return;
            }
            // One point makes no segment, so it is drawn as a dot, round because of the pen's cap.
            if (poly.size() == 1) {
                m_p.drawPoint(poly.first());
                return;
            }
            // Only the stretches that cross the view, in short runs: one long stroked path is
            // slow to fill.
            qsizetype start = -1;
            // Draws points start .. end, both included, in runs of up to 16 that share their end
            // points so that no gap appears. For start 0 and end 40 the runs are 0..15, 15..30 and
            // 30..40.
            auto flush = [&](qsizetype end) {
                for (qsizetype i = start; i < end; i += kRun - 1)
                    m_p.drawPolyline(poly.constData() + i, int(std::min<qsizetype>(kRun, end - i + 1)));
                start = -1;
            };
            for (qsizetype i = 0; i + 1 < poly.size(); ++i) {
                const QPointF &a = poly[i];
                const QPointF &b = poly[i + 1];
                // Compares the segment's bounding box with the widened view. This may keep a
                // diagonal segment that just misses a corner, but does not drop one that crosses
                // the view.
                const bool inside = !(std::max(a.x(), b.x()) < area.left() || std::min(a.x(), b.x()) > area.right()
                                      || std::max(a.y(), b.y()) < area.top() || std::min(a.y(), b.y()) > area.bottom());
                // When segment i is outside, the stretch ends at point i, the far end of the last
                // segment that was inside.
                if (inside && start < 0)
                    start = i;
                else if (!inside && start >= 0)
                    flush(i);
            }
            // A stretch that is still open when the points run out ends at the last point.
            if (start >= 0)
                flush(poly.size() - 1);
        };
        // The border is a wider stroke under the line, not an outline of its own: a line of 4 with
        // a border of 2 is stroked 8 wide, then covered 4 wide, leaving 2 on each side.
        if (path->m_borderWidth > 0)
            strokeWith(border, path->m_width + 2 * path->m_borderWidth);
        strokeWith(stroke, path->m_width);
    }

    static QFont labelFont(const QFont &base)
    {
        QFont font = base;
        font.setPointSizeF(8);
        font.setBold(true);
        return font;
    }

    // Used for the cached label pictures and for direct drawing, so both look alike. The offsets
    // of 4 and 2 match the 8 and 4 that prepareLabels() adds to the text size. drawText() takes
    // the baseline, hence the ascent. The plain style gets no box, just the text.
    static void paintLabel(QPainter &p, const QRectF &box, const QString &text, const QColor &border,
                           MarkerLabels::Style style, const QFontMetricsF &fm)
    {
        if (style != MarkerLabels::Style::Plain) {
            p.setPen(QPen(border, 1));
            p.setBrush(Qt::white);
            if (style == MarkerLabels::Style::RoundRect)
                p.drawRoundedRect(box, 4, 4);
            else
                p.drawRect(box);
        }
        p.setPen(Qt::black);
        p.drawText(QPointF(box.left() + 4, box.top() + 2 + fm.ascent()), text);
    }

    // The labels of the markers in view, in drawing order, with their pictures made or remade
    // when their text, colour or style changed. On screen, labels wholly hidden under the ones
    // drawn after them are left out, and the coverage they leave tells which marker pictures
    // are hidden under them: the frame shows the same pixels with less drawing.
    void prepareLabels()
    {
        const QRectF cull = m_rect.adjusted(-64, -64, 64, 64);
        for (const MapView::DrawItem &item : m_map.drawOrder()) {
            // Items with a shape are not markers and carry no label. The tests that need no object
            // come first.
            if (item.shape || !item.group->labels().visible || !markersShown(item.group))
                continue;
            const MapShapeGroup::MarkerRecord &r = item.group->m_records[size_t(item.record)];
            // Checked before materialize() below, so markers far out of view are not given an
            // object merely to find that their label is not needed.
            if (!r.object && !cull.contains(pixel(r.unit)))
                continue;
            // A label needs the marker's own object (its picture of the text is kept there).
            MapMarker *m = item.group->materialize(item.record);
            // The object can be hidden by itself, so it is asked again even though the group is
            // shown.
            if (!m->isShown() || !cull.contains(pixel(m->m_unit)))
                continue;
            m_labels.append({m, {}, {}, false});
        }
        if (m_labels.isEmpty())
            return;
        m_labelFont = labelFont(m_map.font());
        const QFontMetricsF fm(m_labelFont);
        // Cached pictures fit a painter that neither scales nor moves; otherwise drawLabels()
        // paints the text and box directly.
        m_sprites = m_p.transform().isIdentity();
        const QPaintDevice *device = m_p.device();
        // Leaving out covered labels is right only if one picture pixel is one frame pixel and an
        // opaque pixel fully replaces what lies under it. A scaled device, partial opacity or
        // another composition mode would let the lower label show.
        const bool cull_hidden = m_sprites && device && device->devicePixelRatio() == 1.0 && m_p.opacity() == 1.0
                                 && m_p.compositionMode() == QPainter::CompositionMode_SourceOver;
        for (Label &l : m_labels) {
            MapMarker *m = l.marker;
            const MarkerLabels &opt = m->group()->labels();
            if (m_view.zoom() < opt.minZoom) {
                l.hidden = true;
                continue;
            }
            // The dirty mark means that the text may have changed. The picture is dropped only
            // when the new text really differs, so a needless mark costs one comparison.
            if (m->m_labelDirty) {
                m->m_labelDirty = false;
                const QString text = m->labelText();
                if (text != m->m_labelSource) {
                    m->m_labelSource = text;
                    m->m_labelSprite = QImage();
                }
            }
            if (m->m_labelSource.isEmpty()) {
                l.hidden = true;
                continue;
            }
            // The picture is remade when it is missing or was made for another colour or style;
            // changed text has already cleared it above.
            if (m->m_labelSprite.isNull() || m->m_labelColor != m->color() || m->m_labelStyle != int(opt.style)) {
                const QSizeF ts(fm.horizontalAdvance(m->m_labelSource), fm.height());
                const QSizeF boxSize(ts.width() + 8, ts.height() + 4);
                // Rounded up, with one pixel more for the half pixel offset and the outline. A box
                // of 40.3 by 17 gets a picture of 42 by 18.
                QImage sprite(QSize(int(std::ceil(boxSize.width())) + 1, int(std::ceil(boxSize.height())) + 1),
                              QImage::Format_ARGB32_Premultiplied);
                sprite.fill(Qt::transparent);
                QPainter sp(&sprite);
                sp.setRenderHint(QPainter::Antialiasing, true);
                sp.setFont(m_labelFont);
                // Starting at 0.5 centres the one pixel outline on the first row and column, so
                // the left and top edges stay sharp under antialiasing. spriteAt() takes the same
                // 0.5 off again.
                paintLabel(sp, QRectF(QPointF(0.5, 0.5), boxSize), m->m_labelSource, MapColor::fromBgr(m->color()),
                           opt.style, fm);
                sp.end();
                m->m_labelSprite = sprite;
                m->m_labelBox = boxSize;
                m->m_labelColor = m->color();
                m->m_labelStyle = int(opt.style);
            }
            // The line after next may read the anchor and picture height, so they must be current.
            m->refreshPicture();
            const QPointF px = pixel(m->m_unit);
            // A positive margin is counted from the marker's point; otherwise the label sits 2
            // pixels below the picture. For a point at y = 100, an anchor of -32 and a height of
            // 32 the top is 102; with a margin of 10 it is 110.
            const double top = px.y() + (opt.margin > 0 ? opt.margin : m->m_anchor.y() + m->m_picture.height() + 2);
            l.box = QRectF(px.x() - m->m_labelBox.width() / 2, top, m->m_labelBox.width(), m->m_labelBox.height());
            if (!m_rect.intersects(l.box.adjusted(-1, -1, 1, 1)))
                l.hidden = true;
        }
        if (!cull_hidden)
            return;
        const int w = int(m_rect.width());
        const int h = int(m_rect.height());
        if (w <= 0 || h <= 0)
            return;
        // From here on m_cover is not empty, which is what tells the marker passes that label
        // coverage exists.
        m_cover.assign(size_t(w) * size_t(h), 0);
        m_coverWidth = w;
        m_coverHeight = h;
        // Walks from the label drawn last to the first, so each is tested against those that will
        // lie over it, and only then adds its own pixels.
        for (qsizetype i = m_labels.size() - 1; i >= 0; --i) {
            Label &l = m_labels[i];
            if (l.hidden)
                continue;
            const QImage &sprite = l.marker->m_labelSprite;
            const QPoint at = spriteAt(l.box);
            l.part = uncoveredRows(QRect(at, sprite.size()));
            if (l.part.isEmpty()) {
                l.hidden = true;
                continue;
            }
            // One opaque run a row is recorded, which can be less than the label really covers.
            // The error is on the side of drawing something hidden, not of leaving out something
            // seen.
            const std::vector<std::pair<int, int>> &spans = opaqueSpans(sprite);
            for (int y = 0; y < int(spans.size()); ++y)
                cover(at.y() + y, at.x() + spans[size_t(y)].first, at.x() + spans[size_t(y)].second);
        }
    }

    // Turns the label's box into the corner of its picture, undoing the half pixel inside it: a
    // left edge of 100.5 gives 100. Coverage and drawing both use this, so the pixels marked are
    // the pixels drawn.
    static QPoint spriteAt(const QRectF &box)
    {
        return QPoint(int(std::lround(box.left() - 0.5)), int(std::lround(box.top() - 0.5)));
    }

    // The run of fully opaque pixels of each row of a label picture ([first, last) from its
    // left; empty when none), found once for each picture.
    static const std::vector<std::pair<int, int>> &opaqueSpans(const QImage &sprite)
    {
        // Keyed by cacheKey(), which changes when an image's contents change, so an altered
        // picture is measured anew. The reference returned holds until the next call, which may
        // insert into the table or clear it.
        thread_local QHash<qint64, std::vector<std::pair<int, int>>> known;
        const auto it = known.constFind(sprite.cacheKey());
        if (it != known.constEnd())
            return *it;
        // Pictures that are no longer used leave their entries behind; emptying the table now and
        // then keeps it from growing without end.
        if (known.size() > 100000)
            known.clear();
        std::vector<std::pair<int, int>> spans(size_t(sprite.height()), {0, 0});
        for (int y = 0; y < sprite.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(sprite.constScanLine(y));
            int x = 0;
            while (x < sprite.width() && qAlpha(line[x]) != 255)
                ++x;
            // Stops at the first pixel that is not opaque: alphas of 0, 255, 255, 120, 255 give
            // {1, 3}, and the last pixel is not counted.
            int end = x;
            while (end < sprite.width() && qAlpha(line[end]) == 255)
                ++end;
            spans[size_t(y)] = {x, end};
        }
        return *known.insert(sprite.cacheKey(), std::move(spans));
    }

    // The rows of `r` from the first to the last one with a pixel inside the frame that is not
    // under the labels' opaque pixels (empty when there is none); rows outside the frame are
    // left to the painter.
    QRect uncoveredRows(const QRect &r) const
    {
        const int x0 = std::max(0, r.left());
        const int x1 = std::min(m_coverWidth, r.left() + r.width());
        const int y0 = std::max(0, r.top());
        const int y1 = std::min(m_coverHeight, r.top() + r.height());
        // Nothing of the rectangle lies inside the frame, so there is no coverage to judge by and
        // it is returned whole.
        if (x0 >= x1 || y0 >= y1)
            return r;
        // A row is open if memchr() finds a zero byte, an uncovered pixel, among its columns
        // inside the frame.
        auto open = [&](int y) {
            return std::memchr(m_cover.data() + size_t(y) * size_t(m_coverWidth) + size_t(x0), 0, size_t(x1 - x0))
                   != nullptr;
        };
        int first = y0;
        while (first < y1 && !open(first))
            ++first;
        if (first == y1)
            return {};
        // Row `first` is known to be open, so this search ends there at the latest and the result
        // has at least one row.
        int last = y1 - 1;
        while (last > first && !open(last))
            --last;
        // If the first row inside the frame is open, the rows above the frame are kept too; the
        // same holds at the bottom. For rows 10 to 29 with 10 to 14 covered, the result is 15 to
        // 29.
        const int top = first == y0 ? r.top() : first;
        const int bottom = last == y1 - 1 ? r.top() + r.height() - 1 : last;
        return QRect(QPoint(r.left(), top), QPoint(r.left() + r.width() - 1, bottom));
    }

    // Marks the columns [x0, x1) of a row. Labels may stick out of the frame, so the row is
    // checked and the columns are clamped before memset() writes.
    void cover(int y, int x0, int x1)
    {
        if (y < 0 || y >= m_coverHeight)
            return;
        x0 = std::max(0, x0);
        x1 = std::min(m_coverWidth, x1);
        if (x0 < x1)
            std::memset(m_cover.data() + size_t(y) * size_t(m_coverWidth) + size_t(x0), 1, size_t(x1 - x0));
    }

    void drawLabels()
    {
        if (m_labels.isEmpty())
            return;
        const QFontMetricsF fm(m_labelFont);
        m_p.setFont(m_labelFont);
        m_p.setRenderHint(QPainter::Antialiasing, true);
        // On screen each label is a picture drawn once; scaled output (printing) draws them anew.
        for (const Label &l : std::as_const(m_labels)) {
            if (l.hidden)
                continue;
            MapMarker *m = l.marker;
            if (!m_sprites) {
                paintLabel(m_p, l.box, m->m_labelSource, MapColor::fromBgr(m->color()), m->group()->labels().style, fm);
                continue;
            }
            const QPoint at = spriteAt(l.box);
            // Without culling, or for a label out of reach of the frame's edges, the part may be
            // unset or the whole picture; an unset part is invalid and leads to the plain call
            // below.
            if (l.part.isValid())
                m_p.drawImage(l.part.topLeft(), m->m_labelSprite, l.part.translated(-at));
            else
                m_p.drawImage(at, m->m_labelSprite);
        }
    }

    // Markers without an object of their own, in view. On screen, walking them from the last
    // drawn to the first over a mask of the fully opaque pixels drawn after them leaves out
    // those wholly under later ones, and draws of the others only the rows from the first to
    // the last that still show: the frame has the same pixels.
    void preparePlainMarkers()
    {
        const std::vector<MapView::DrawItem> &order = m_map.drawOrder();
        const QPaintDevice *device = m_p.device();
        // The same conditions as for hiding labels. When they fail, drawPlainMarker() ignores the
        // tables and draws each marker in view whole.
        m_plainCull = m_p.transform().isIdentity() && device && device->devicePixelRatio() == 1.0
                      && m_p.opacity() == 1.0 && m_p.compositionMode() == QPainter::CompositionMode_SourceOver;
        if (!m_plainCull)
            return;
        // On a picture of the frame without clipping, markers' pixels are blended straight into
        // it, only those that show (the same arithmetic as the painter's).
        m_target = nullptr;
        // Writing around the painter needs frame and picture coordinates to be equal and no clip
        // to respect. The image must also share its pixels with no other QImage, since
        // drawPlainMarker() writes without detaching and would change the other copy too.
        if (device->devType() == QInternal::Image && m_p.deviceTransform().isIdentity() && !m_p.hasClipping()) {
            auto *image = static_cast<QImage *>(const_cast<QPaintDevice *>(device));
            if (image->format() == QImage::Format_ARGB32_Premultiplied && image->isDetached()
                && image->width() >= int(m_rect.width()) && image->height() >= int(m_rect.height()))
                m_target = image;
        }
        const int w = int(m_rect.width());
        const int h = int(m_rect.height());
        if (w <= 0 || h <= 0)
            return;
        const QRectF cull = m_rect.adjusted(-64, -64, 64, 64);
        // Words for each row, rounded up: 800 pixels need 13 words of 64 bits.
        m_maskWords = (w + 63) / 64;
        m_maskWidth = w;
        m_maskHeight = h;
        // A last row before the first means nothing to draw. Items that the loop below skips keep
        // this value.
        m_plainRows.assign(order.size(), {0, -1});
        m_visRows.clear();
        if (m_target)
            m_plainVis.assign(order.size(), {0, 0});
        bool any = false;
        // Goes from the topmost marker down, testing k before lowering it because size_t cannot
        // fall below zero.
        for (size_t k = order.size(); k-- > 0;) {
            const MapView::DrawItem &item = order[k];
            if (item.shape || !markersShown(item.group))
                continue;
            const MapShapeGroup::MarkerRecord &r = item.group->m_records[size_t(item.record)];
            // Markers with an object are drawn by drawShapes() and are not entered in the mask, so
            // a plain marker under one of them is still drawn.
            if (r.object)
                continue;
            const QPointF px = pixel(r.unit);
            if (!cull.contains(px))
                continue;
            // The mask is built when the first plain marker in view turns up; frames without any
            // skip the cost.
            if (!any) {
                any = true;
                m_mask.assign(size_t(m_maskWords) * size_t(h), 0);
                // Labels are drawn after every shape: their opaque pixels hide markers too.
                if (!m_cover.empty())
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x)
                            if (m_cover[size_t(y) * size_t(w) + size_t(x)])
                                m_mask[size_t(y) * size_t(m_maskWords) + size_t(x >> 6)] |= quint64(1) << (x & 63);
            }
            const MapShapeGroup::MarkerPicture &pic = item.group->pictureOf(r);
            // These pictures take no part in the masking. The whole height is kept; for a null
            // image the height is 0, which gives {0, -1} and so nothing to draw.
            if (pic.image.isNull() || pic.image.devicePixelRatio() != 1.0) {
                m_plainRows[k] = {0, short(pic.image.height() - 1)};
                continue;
            }
            const QPointF tl = px + pic.anchor;
            // Rounded exactly as in drawPlainMarker(). If the two differed, the visible rows and
            // bits would be applied to shifted pixels.
            const int ax = int(std::lround(tl.x()));
            const int ay = int(std::lround(tl.y()));
            if (m_target) {
                if (const PictureBits &bits = bitsOf(pic.image); bits.ok) {
                    const size_t start = m_visRows.size();
                    const int rows = int(bits.seen.size());
                    // Skips picture rows above and below the frame: at ay = -5 the loop starts
                    // with row 5.
                    for (int y = std::max(0, -ay); y < rows && ay + y < h; ++y) {
                        // Keeps the pixels that are not transparent and not yet under the mask:
                        // seen 1110 with a window of 0010 leaves 1100.
                        const quint64 shows = bits.seen[size_t(y)] & ~window(maskRow(ay + y), ax);
                        if (shows)
                            m_visRows.push_back({y, shows});
                    }
                    // Nothing shows, and as the opaque pixels are among the seen ones, the mask
                    // would gain nothing either.
                    if (m_visRows.size() == start)
                        continue;
                    m_plainVis[k] = {int(start), int(m_visRows.size() - start)};
                    // Merely marks the item as drawable for the test in drawPlainMarker(); the
                    // actual rows are in the run recorded in m_plainVis.
                    m_plainRows[k] = {0, 0};
                    // The marker's own opaque pixels enter the mask after its visibility was
                    // worked out; earlier, they would have hidden the marker from itself.
                    for (int y = std::max(0, -ay); y < rows && ay + y < h; ++y)
                        if (const quint64 o = bits.opaque[size_t(y)])
                            maskBits(maskRow(ay + y), ax, o);
                    continue;
                }
            }
            // The path for pictures without usable bits and for frames that go through the
            // painter. It works with one span a row and keeps a single range of rows; covered rows
            // in between are drawn as well and then painted over.
            int first = -1;
            int last = -1;
            for (int y = 0; y < int(pic.rows.size()); ++y) {
                const auto &row = pic.rows[size_t(y)];
                if (row.seen0 < row.seen1 && !masked(ay + y, ax + row.seen0, ax + row.seen1)) {
                    if (first < 0)
                        first = y;
                    last = y;
                }
            }
            if (first < 0)
                continue;
            m_plainRows[k] = {short(first), short(last)};
            for (int y = 0; y < int(pic.rows.size()); ++y) {
                const auto &row = pic.rows[size_t(y)];
                if (row.opaque0 < row.opaque1)
                    mask(ay + y, ax + row.opaque0, ax + row.opaque1);
            }
        }
    }

    struct Scratch {
        std::vector<quint64> mask;
        std::vector<std::pair<short, short>> plainRows;
        std::vector<std::pair<int, int>> plainVis;
        std::vector<std::pair<int, quint64>> visRows;
    };
    static Scratch &scratch()
    {
        // One set for each thread, so renderers on different threads do not share tables and need
        // no lock.
        thread_local Scratch s;
        return s;
    }

    // Of pictures up to 64 pixels wide, one bit a pixel for each row: not transparent, fully opaque.
    struct PictureBits {
        // False for pictures that are too wide for one word a row, or of another format or pixel
        // ratio. The caller then falls back on the spans in the picture's rows.
        bool ok = false;
        std::vector<quint64> seen;
        std::vector<quint64> opaque;
    };
    static const PictureBits &bitsOf(const QImage &picture)
    {
        // Remembered by the image's cache key. As in opaqueSpans(), a returned reference must not
        // be kept past the next call.
        thread_local QHash<qint64, PictureBits> known;
        const auto it = known.constFind(picture.cacheKey());
        if (it != known.constEnd())
            return *it;
        if (known.size() > 10000)
            known.clear();
        PictureBits bits;
        bits.ok = picture.width() <= 64 && picture.format() == QImage::Format_ARGB32_Premultiplied
                  && picture.devicePixelRatio() == 1.0;
        for (int y = 0; bits.ok && y < picture.height(); ++y) {
            const auto *line = reinterpret_cast<const QRgb *>(picture.constScanLine(y));
            quint64 seen = 0;
            quint64 opaque = 0;
            // Bit x stands for column x, so the lowest bit is the leftmost pixel.
            for (int x = 0; x < picture.width(); ++x) {
                if (qAlpha(line[x]) != 0)
                    seen |= quint64(1) << x;
                if (qAlpha(line[x]) == 255)
                    opaque |= quint64(1) << x;
            }
            bits.seen.push_back(seen);
            bits.opaque.push_back(opaque);
        }
        return *known.insert(picture.cacheKey(), std::move(bits));
    }

    // Does not check y; callers pass rows from 0 to m_maskHeight - 1.
    quint64 *maskRow(int y) { return m_mask.data() + size_t(y) * size_t(m_maskWords); }

    // The mask's bits of the pixels ax .. ax + 63 of a row; those outside the frame read as set.
    quint64 window(const quint64 *row, int ax) const
    {
        if (ax >= m_maskWidth || ax <= -64)
            return ~quint64(0);
        quint64 out;
        if (ax >= 0) {
            const int w0 = ax >> 6;
            const int off = ax & 63;
            // The window can straddle two words. For ax = 70 the low 58 bits are the top of word
            // 1, and the upper 6 come from word 2. An offset of 0 must skip the second part, since
            // shifting 64 bits by 64 is undefined.
            out = row[w0] >> off;
            if (off)
                out |= (w0 + 1 < m_maskWords ? row[w0 + 1] : ~quint64(0)) << (64 - off);
        } else {
            // Pixels left of the frame fill the low bits as covered: for ax = -3 bits 0 to 2 are
            // set and frame column 0 becomes bit 3.
            const int shift = -ax;
            out = (row[0] << shift) | ((quint64(1) << shift) - 1);
        }
        // The last word may have bits beyond the frame's width, so they are set here. With a width
        // of 100 and ax = 90, bits 10 and up read as covered.
        const int inside = m_maskWidth - ax;
        if (inside < 64)
            out |= ~quint64(0) << inside;
        return out;
    }

    // The reverse of window(): ORs a picture row into the mask at column ax. Bits left of the
    // frame are shifted out. Bits past its width may stay in the last word without effect, as the
    // readers treat those columns as outside anyway.
    void maskBits(quint64 *row, int ax, quint64 bits)
    {
        if (ax >= m_maskWidth || ax <= -64)
            return;
        if (ax >= 0) {
            const int w0 = ax >> 6;
            const int off = ax & 63;
            row[w0] |= bits << off;
            if (off && w0 + 1 < m_maskWords)
                row[w0 + 1] |= bits >> (64 - off);
        } else {
            row[0] |= bits >> (-ax);
        }
    }

    // Source over of premultiplied pixels, rounded as the raster painter rounds.
    static quint32 byteMul(quint32 x, quint32 a)
    {
        // Handles two of the four channels at a time, each with 16 bits of room. Adding t >> 8 and
        // one half before the shift divides by 255 with rounding: 200 times 128 is 25600, plus 100
        // and 128 is 25828, and shifted by 8 gives 100.
        quint32 t = (x & 0xff00ff) * a;
        t = (t + ((t >> 8) & 0xff00ff) + 0x800080) >> 8;
        t &= 0xff00ff;
        x = ((x >> 8) & 0xff00ff) * a;
        x = x + ((x >> 8) & 0xff00ff) + 0x800080;
        x &= 0xff00ff00;
        return x | t;
    }

    // True when the pixels [x0, x1) of row y are all under the mask (those outside the frame
    // count as hidden).
    bool masked(int y, int x0, int x1) const
    {
        if (y < 0 || y >= m_maskHeight)
            return true;
        x0 = std::max(0, x0);
        x1 = std::min(m_maskWidth, x1);
        if (x0 >= x1)
            return true;
        const quint64 *row = m_mask.data() + size_t(y) * size_t(m_maskWords);
        const int w0 = x0 >> 6;
        const int w1 = (x1 - 1) >> 6;
        // head keeps the bits from x0 up and tail those up to x1 - 1. For x0 = 3 and x1 = 10
        // within one word, the two together select bits 3 to 9.
        const quint64 head = ~quint64(0) << (x0 & 63);
        const quint64 tail = ~quint64(0) >> (63 - ((x1 - 1) & 63));
        if (w0 == w1)
            return (row[w0] & head & tail) == (head & tail);
        // For a range over several words, the partly used end words are tested first, then those
        // between must be entirely set.
        if ((row[w0] & head) != head || (row[w1] & tail) != tail)
            return false;
        for (int i = w0 + 1; i < w1; ++i)
            if (row[i] != ~quint64(0))
                return false;
        return true;
    }

    // Sets what masked() tests, with the same clamping and the same split into end words and full
    // words, so the two must be changed together.
    void mask(int y, int x0, int x1)
    {
        if (y < 0 || y >= m_maskHeight)
            return;
        x0 = std::max(0, x0);
        x1 = std::min(m_maskWidth, x1);
        if (x0 >= x1)
            return;
        quint64 *row = m_mask.data() + size_t(y) * size_t(m_maskWords);
        const int w0 = x0 >> 6;
        const int w1 = (x1 - 1) >> 6;
        const quint64 head = ~quint64(0) << (x0 & 63);
        const quint64 tail = ~quint64(0) >> (63 - ((x1 - 1) & 63));
        if (w0 == w1) {
            row[w0] |= head & tail;
            return;
        }
        row[w0] |= head;
        row[w1] |= tail;
        for (int i = w0 + 1; i < w1; ++i)
            row[i] = ~quint64(0);
    }

    // Draws the marker at position k of the drawing order, using what preparePlainMarkers()
    // recorded under the same index.
    void drawPlainMarker(size_t k, const MapShapeGroup *g, const MapShapeGroup::MarkerRecord &r, const QRectF &cull)
    {
        if (!markersShown(g))
            return;
        if (m_plainCull) {
            // An empty range of rows means that the marker is out of view or wholly covered.
            if (k >= m_plainRows.size() || m_plainRows[k].second < m_plainRows[k].first)
                return;
        }
        const QPointF px = pixel(r.unit);
        if (!cull.contains(px))
            return;
        const MapShapeGroup::MarkerPicture &pic = g->pictureOf(r);
        const QPointF tl = px + pic.anchor;
        const QPoint at(int(std::lround(tl.x())), int(std::lround(tl.y())));
        if (m_target && m_plainVis[k].second > 0) {
            // The const pointer avoids a detach, which would move the pixels away from under the
            // painter. It relies on the check in preparePlainMarkers() that the image is not
            // shared.
            uchar *bits = const_cast<uchar *>(m_target->constBits());
            const qsizetype stride = m_target->bytesPerLine();
            for (int i = 0; i < m_plainVis[k].second; ++i) {
                const auto &[y, shows] = m_visRows[size_t(m_plainVis[k].first + i)];
                const auto *src = reinterpret_cast<const quint32 *>(pic.image.constScanLine(y));
                // dst may start left of the frame when at.x() is negative. window() reports
                // outside pixels as covered, so `shows` has bits only for columns inside the
                // frame.
                auto *dst = reinterpret_cast<quint32 *>(bits + (at.y() + y) * stride) + at.x();
                // Visits the set bits alone; left & (left - 1) clears the lowest one. For 10100
                // the columns are 2 and then 4.
                for (quint64 left = shows; left; left &= left - 1) {
                    const int x = std::countr_zero(left);
                    const quint32 p = src[x];
                    // An opaque pixel replaces the old one and a zero pixel changes nothing. For
                    // the rest, the source is already multiplied by its alpha, so it is added to
                    // what the old pixel keeps.
                    if (p >= 0xff000000u)
                        dst[x] = p;
                    else if (p)
                        dst[x] = p + byteMul(dst[x], 255 - (p >> 24));
                }
            }
            return;
        }
        QRect part(at, pic.image.size());
        if (m_plainCull && k < m_plainRows.size())
            part = QRect(at.x(), at.y() + m_plainRows[k].first, pic.image.width(),
                         m_plainRows[k].second - m_plainRows[k].first + 1);
        // Label coverage is applied here as well, since without the plain marker tables it would
        // not have been taken into account.
        if (!m_cover.empty() && pic.image.devicePixelRatio() == 1.0)
            part = uncoveredRows(part);
        if (part.isEmpty())
            return;
        if (part == QRect(at, pic.image.size()))
            m_p.drawImage(at, pic.image);
        else
            m_p.drawImage(part.topLeft(), pic.image, part.translated(-at));
    }

    void drawHandles()
    {
        for (const MapView::DrawItem &item : m_map.drawOrder()) {
            MapShape *s = item.shape;
            if (!s || (s->kind() != MapShape::Kind::Polyline && s->kind() != MapShape::Kind::Polygon) || !s->isShown())
                continue;
            auto *path = static_cast<MapPath *>(s);
            if (!path->m_editable)
                continue;
            const QPolygonF poly = pathPixels(path, m_view, false);
            m_p.setRenderHint(QPainter::Antialiasing, true);
            // A polygon of three or more points has a closing edge; one of two points does not, or
            // its single edge would get two middle handles. handleAt() counts the same way.
            const qsizetype edges = path->kind() == MapShape::Kind::Polygon && poly.size() > 2 ? poly.size() : poly.size() - 1;
            m_p.setPen(QPen(QColor(60, 60, 60, 160), 1));
            m_p.setBrush(QColor(255, 255, 255, 160));
            // Circles at the middle of the edges are for inserting a point, the squares below for
            // moving one. Squares are drawn later and so lie on top, just as handleAt() tries them
            // first.
            for (qsizetype i = 0; i < edges; ++i)
                m_p.drawEllipse((poly[i] + poly[(i + 1) % poly.size()]) / 2.0, 3.5, 3.5);
            m_p.setPen(QPen(QColor(40, 40, 40), 1));
            m_p.setBrush(Qt::white);
            for (const QPointF &v : poly)
                m_p.drawRect(QRectF(v.x() - kVertexHandle / 2.0, v.y() - kVertexHandle / 2.0, kVertexHandle, kVertexHandle));
        }
    }

    void drawReticle()
    {
        if (!m_map.m_reticle)
            return;
        const QPointF c(m_rect.width() / 2.0, m_rect.height() / 2.0);
        // Without antialiasing the thin cross stays crisp also when the middle falls on half a
        // pixel.
        m_p.setRenderHint(QPainter::Antialiasing, false);
        m_p.setPen(QPen(MapColor::fromBgr(m_map.m_reticleColor), 1));
        m_p.drawLine(c - QPointF(10, 0), c + QPointF(10, 0));
        m_p.drawLine(c - QPointF(0, 10), c + QPointF(0, 10));
    }

    const MapView &m_map;
    QPainter &m_p;
    const MapViewport &m_view;
    double m_ws;
    QPointF m_origin;
    QRectF m_rect;
    struct Label {
        MapMarker *marker;
        QRectF box;
        // In frame coordinates, not in those of the label's picture.
        QRect part;  // the rows of its picture to draw (invalid: all of it)
        bool hidden;
    };
    QList<Label> m_labels;
    QFont m_labelFont;
    bool m_sprites = true;
    // One byte a pixel of the frame: set under a label's opaque pixels (empty: no culling).
    std::vector<unsigned char> m_cover;
    int m_coverWidth = 0;
    int m_coverHeight = 0;
    // Markers without objects: one bit a pixel under the opaque pixels drawn after them, and
    // for each item of the drawing order the rows of its picture to draw.
    bool m_plainCull = false;
    std::vector<quint64> m_mask;
    int m_maskWords = 0;
    int m_maskWidth = 0;
    int m_maskHeight = 0;
    std::vector<std::pair<short, short>> m_plainRows;
    // Drawn straight into this picture of the frame (null: through the painter): for each item,
    // its run in m_visRows of picture rows and the bits of their pixels that show.
    QImage *m_target = nullptr;
    std::vector<std::pair<int, int>> m_plainVis;
    std::vector<std::pair<int, quint64>> m_visRows;
    QList<TileService::Request> m_wanted;
};

// MapView ----------------------------------------------------------------------------------------

MapView::MapView(QWidget *parent) : QWidget(parent)
{
    // Without this, move events would come only while a button is held and nothing could be
    // hovered.
    setMouseTracking(true);
    // Qt will not erase the widget before painting, so paintEvent() has to fill all of it.
    setAttribute(Qt::WA_OpaquePaintEvent);
    m_groups.append(new MapShapeGroup(this, QString()));
    m_view.setSize(size());
    m_source = TileSources::openStreetMap();
    applyZoomLimits();
    m_clock.start();
    // About 60 ticks a second. The timer is not started here but by startAnimating().
    m_animTimer.setInterval(16);
    connect(&m_animTimer, &QTimer::timeout, this, &MapView::animate);
    connect(&TileService::shared(), &TileService::tileReady, this, &MapView::onTileReady);
}

// The tool is taken off first, while the map's lists are still whole. existing() is used so that
// closing a map does not create the tile service just to release requests.
MapView::~MapView()
{
    if (m_tool)
        m_tool->deactivate();
    if (TileService *s = TileService::existing())
        s->release(this);
    // The group list is emptied before the groups are deleted, and the drawing order with it, so
    // anything they call back on the map meets empty lists rather than pointers to half destroyed
    // shapes.
    const QList<MapShapeGroup *> groups = std::exchange(m_groups, {});
    m_order.clear();
    qDeleteAll(groups);
}

// Brings the stored size up to date on reading, since a hidden widget can have a new size before
// its resize event arrives. Code that needs pixels should therefore ask view() and not m_view.
const MapViewport &MapView::view() const
{
    if (m_view.size() != size())
        m_view.setSize(size());
    return m_view;
}

// The common path for changes of centre and zoom. The new view is stored before any signal, so
// slots read the new state. A zoom change also counts as a move and sends zoomChanged, then
// viewChanged; a view that differs only in its limits or size sends neither.
void MapView::setViewport(const MapViewport &view)
{
    const bool zoomed = view.zoom() != m_view.zoom();
    const bool moved = zoomed || !(view.center() == m_view.center());
    m_view = view;
    if (moved)
        requestRepaint();
    if (zoomed)
        Q_EMIT zoomChanged(m_view.zoom());
    if (moved)
        Q_EMIT viewChanged();
}

void MapView::setCenter(const GeoPoint &p)
{
    MapViewport v = view();
    v.setCenter(p);
    setViewport(v);
}

// Centre and zoom are set on one copy, so listeners get one viewChanged and do not see a state in
// between.
void MapView::setCenter(double lat, double lon, int zoom)
{
    MapViewport v = view();
    v.setCenter({lat, lon});
    v.setZoom(zoom);
    setViewport(v);
}

void MapView::setZoom(int zoom)
{
    MapViewport v = view();
    v.setZoom(zoom);
    setViewport(v);
}

// The caller's limits are stored apart from the source's, so they still apply after the source
// changes.
void MapView::setZoomLimits(int minZoom, int maxZoom)
{
    m_userMinZoom = minZoom;
    m_userMaxZoom = maxZoom;
    applyZoomLimits();
}

// Uses the overlap of both ranges: 3..18 from the user and 0..16 from the source give 3..16. If
// they do not overlap the lower limit wins: a user minimum of 12 with a source maximum of 10 gives
// 12..12.
void MapView::applyZoomLimits()
{
    int lo = m_userMinZoom;
    int hi = m_userMaxZoom;
    if (!m_source.isNull()) {
        lo = std::max(lo, m_source.minZoom);
        hi = std::min(hi, m_source.maxZoom);
    }
    MapViewport v = view();
    v.setZoomLimits(lo, std::max(lo, hi));
    setViewport(v);
}

void MapView::fitBounds(const GeoBounds &bounds, int padding)
{
    MapViewport v = view();
    v.fitBounds(bounds, padding);
    setViewport(v);
}

void MapView::fitBounds(const QList<GeoPoint> &points, int padding)
{
    fitBounds(GeoBounds::of(points), padding);
}

// Takes over source, limits, behaviour and zoom, but not the shapes, the tool or the centre. The
// limits are applied before the zoom so that the zoom is set under the new ones.
void MapView::copySettingsFrom(const MapView &other)
{
    m_source = other.m_source;
    m_userMinZoom = other.m_userMinZoom;
    m_userMaxZoom = other.m_userMaxZoom;
    m_draggable = other.m_draggable;
    m_wheelZoom = other.m_wheelZoom;
    m_doubleClickZoom = other.m_doubleClickZoom;
    m_reticle = other.m_reticle;
    m_reticleColor = other.m_reticleColor;
    m_moveDuration = other.m_moveDuration;
    m_frameTiles.clear();
    applyZoomLimits();
    setZoom(other.zoom());
    requestRepaint();
}

void MapView::setReticleVisible(bool on)
{
    m_reticle = on;
    requestRepaint();
}

void MapView::setReticleColor(quint32 bgr)
{
    m_reticleColor = bgr;
    requestRepaint();
}

void MapView::setTileSource(const TileSource &source)
{
    m_source = source;
    // The keys noted for the last frame belong to the former source; a late tile of it need not
    // cause a repaint.
    m_frameTiles.clear();
    applyZoomLimits();
    requestRepaint();
}

void MapView::setTrafficLayer(bool on)
{
    m_source = m_source.withTraffic(on);
    requestRepaint();
}

void MapView::setTileCacheFolder(const QString &path)
{
    TileService::shared().setCacheFolder(path);
}

// Creates the group on first use. The map owns it and deletes it in its destructor.
MapShapeGroup *MapView::group(const QString &name)
{
    if (MapShapeGroup *g = findGroup(name))
        return g;
    auto *g = new MapShapeGroup(this, name);
    m_groups.append(g);
    return g;
}

MapShapeGroup *MapView::findGroup(const QString &name) const
{
    for (MapShapeGroup *g : m_groups)
        if (g->name() == name)
            return g;
    return nullptr;
}

// The groups themselves stay, just emptied. Holding updates turns the repaints of all removals
// into one.
void MapView::clearShapes()
{
    beginUpdate();
    for (MapShapeGroup *g : std::as_const(m_groups))
        g->clear();
    endUpdate();
}

// Calls may be nested; the repaint waits for the endUpdate() that matches the outermost one.
void MapView::beginUpdate()
{
    ++m_updateDepth;
}

void MapView::endUpdate()
{
    // A surplus endUpdate() is ignored instead of driving the depth below zero, which would upset
    // later pairs.
    if (m_updateDepth == 0)
        return;
    if (--m_updateDepth == 0 && m_heldRepaint) {
        m_heldRepaint = false;
        update();
    }
}

void MapView::requestRepaint()
{
    // The kept frame is marked stale at once, even while the repaint is held back, so
    // renderImage() does not hand out an old picture in the middle of an update.
    m_frameValid = false;
    if (m_updateDepth > 0)
        m_heldRepaint = true;
    else
        update();
}

void MapView::shapeAdded(MapShape *)
{
    m_orderDirty = true;
    requestRepaint();
}

// Drops the map's own pointers to the shape: the cached order is marked for rebuilding, and hover
// and drag state are cleared if they refer to it. No shapeHovered signal is sent here.
void MapView::shapeRemoved(MapShape *shape)
{
    m_orderDirty = true;
    if (m_hovered == shape)
        m_hovered = nullptr;
    if (m_dragHandle.path == shape)
        m_dragHandle = {};
    requestRepaint();
}

// Builds the list on demand and keeps it until a shape is added or removed. The reference is to
// the cached list itself, whose contents may be replaced by a later call after such a change.
const std::vector<MapView::DrawItem> &MapView::drawOrder() const
{
    if (!m_orderDirty)
        return m_order;
    m_orderDirty = false;
    m_order.clear();
    // By z, kind and then sequence. Each group's lists are already in sequence order, and
    // shapes brought to the front or sent to the back are few: they are sorted apart.
    struct Moved {
        double z;
        int rank;
        quint64 seq;
        DrawItem item;
    };
    std::vector<Moved> moved;
    auto seqOf = [](const DrawItem &d) {
        return d.shape ? d.shape->sequence() : d.group->m_records[size_t(d.record)].seq;
    };
    // The rank sets the layers, from ellipses at the bottom over polygons, polylines and stars to
    // markers at the top.
    for (int rank = 0; rank < 5; ++rank) {
        const size_t begin = m_order.size();
        // Counts the groups that added something to this layer. With just one the entries are
        // already in sequence order and the sort below is skipped.
        int groupsWith = 0;
        for (MapShapeGroup *g : m_groups) {
            const size_t before = m_order.size();
            auto add = [&](MapShape *s) {
                if (s->zOrder() != 0)
                    moved.push_back({s->zOrder(), rank, s->sequence(), {s, g, -1}});
                else
                    m_order.push_back({s, g, -1});
            };
            switch (rank) {
            case 0: for (MapShape *s : g->m_ellipses) add(s); break;
            case 1: for (MapShape *s : g->m_polygons) add(s); break;
            case 2: for (MapShape *s : g->m_polylines) add(s); break;
            case 3: for (MapShape *s : g->m_stars) add(s); break;
            default:
                for (int i = 0; i < int(g->m_records.size()); ++i) {
                    const MapShapeGroup::MarkerRecord &r = g->m_records[size_t(i)];
                    // A record without an object has no z of its own and counts as 0.
                    const double z = r.object ? r.object->zOrder() : 0;
                    if (z != 0)
                        moved.push_back({z, rank, r.seq, {nullptr, g, i}});
                    else
                        m_order.push_back({nullptr, g, i});
                }
                break;
            }
            if (m_order.size() > before)
                ++groupsWith;
        }
        if (groupsWith > 1)
            std::stable_sort(m_order.begin() + qsizetype(begin), m_order.end(),
                             [&](const DrawItem &a, const DrawItem &b) { return seqOf(a) < seqOf(b); });
    }
    if (!moved.empty()) {
        std::sort(moved.begin(), moved.end(), [](const Moved &a, const Moved &b) {
            if (a.z != b.z)
                return a.z < b.z;
            if (a.rank != b.rank)
                return a.rank < b.rank;
            return a.seq < b.seq;
        });
        std::vector<DrawItem> all;
        all.reserve(m_order.size() + moved.size());
        size_t i = 0;
        // Negative z goes under all unmoved shapes and positive z over them, whatever the kind: a
        // polygon with z = 1 is drawn over a marker with z = 0. Since `moved` is sorted by z, one
        // index serves both loops.
        for (; i < moved.size() && moved[i].z < 0; ++i)
            all.push_back(moved[i].item);
        all.insert(all.end(), m_order.begin(), m_order.end());
        for (; i < moved.size(); ++i)
            all.push_back(moved[i].item);
        m_order = std::move(all);
    }
    return m_order;
}

void MapView::startAnimating(MapMarker *marker)
{
    // The marker knows whether it is listed: a search of the list costs as much as its length.
    if (marker->m_listedIn != this) {
        marker->m_listedIn = this;
        m_moving.append(marker);
    }
    if (!m_animTimer.isActive())
        m_animTimer.start();
}

// All markers are advanced to the same moment, read once for the tick. Deleted ones and those that
// have arrived leave the list, and the timer stops when it is empty. The repaint still follows, so
// the final positions are shown.
void MapView::animate()
{
    const qint64 now = animationClock();
    m_moving.removeIf([this, now](const QPointer<MapMarker> &m) {
        if (!m)
            return true;
        if (m->advance(now))
            return false;
        // Clearing the mark lets startAnimating() list the marker again. It is left alone if the
        // marker has meanwhile been listed in another map.
        if (m->m_listedIn == this)
            m->m_listedIn = nullptr;
        return true;
    });
    if (m_moving.isEmpty())
        m_animTimer.stop();
    requestRepaint();
}

// Returns the topmost shape at a widget position, or null. Although const, it can make an object
// for a plain marker, because the caller needs a MapShape to refer to.
MapShape *MapView::shapeAt(const QPointF &pos) const
{
    const auto &order = drawOrder();
    const double ws = view().worldSize();
    const QPointF origin = view().origin();
    // Backwards through the drawing order, so what was drawn last is found first.
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        MapShape *s = it->shape;
        if (!s) {
            const MapShapeGroup::MarkerRecord &r = it->group->m_records[size_t(it->record)];
            if (!r.object) {
                if (!MapRenderer::markersShown(it->group))
                    continue;
                const MapShapeGroup::MarkerPicture &pic = it->group->pictureOf(r);
                // The picture's whole rectangle counts, transparent corners included, as it does
                // for markers with an object.
                if (QRectF(r.unit * ws - origin + pic.anchor, pic.image.size()).contains(pos))
                    return it->group->materialize(it->record);
                continue;
            }
            s = r.object;
        }
        if (!s->isShown())
            continue;
        switch (s->kind()) {
        case MapShape::Kind::Marker:
            if (MapRenderer::markerRect(static_cast<MapMarker *>(s), view()).contains(pos))
                return s;
            break;
        case MapShape::Kind::Star: {
            auto *st = static_cast<MapStar *>(s);
            const QPointF px = view().toPixel(st->position());
            // Small stars get a target of at least 8 by 8 pixels. The test uses the enclosing
            // rectangle, not the outline of the star.
            const QSizeF half(std::max(st->size().width(), 8) / 2.0, std::max(st->size().height(), 8) / 2.0);
            if (std::fabs(pos.x() - px.x()) <= half.width() && std::fabs(pos.y() - px.y()) <= half.height())
                return s;
            break;
        }
        case MapShape::Kind::Ellipse: {
            auto *e = static_cast<MapEllipse *>(s);
            const QPointF px = view().toPixel(e->center());
            const double mpp = view().metresPerPixel(e->center().lat);
            // At least 2 pixels of radius, which also keeps the divisions below from dividing by
            // zero.
            const double rx = std::max(2.0, e->widthMetres() / 2.0 / mpp);
            const double ry = std::max(2.0, e->heightMetres() / 2.0 / mpp);
            // Scaled by the radii, the ellipse becomes a unit circle. With radii of 20 and 10, an
            // offset of (12,6) gives 0.36 + 0.36 = 0.72, which is inside.
            const double dx = (pos.x() - px.x()) / rx;
            const double dy = (pos.y() - px.y()) / ry;
            if (dx * dx + dy * dy <= 1.0)
                return s;
            break;
        }
        case MapShape::Kind::Polyline:
        case MapShape::Kind::Polygon: {
            auto *path = static_cast<MapPath *>(s);
            const QPolygonF poly = MapRenderer::pathPixels(path, view(), false);
            if (poly.isEmpty())
                break;
            const bool polygon = s->kind() == MapShape::Kind::Polygon;
            // Odd-even is also the default fill rule of drawPolygon(), so where a polygon crosses
            // itself, the parts left unfilled do not count as hit.
            if (polygon && poly.size() > 2 && poly.containsPoint(pos, Qt::OddEvenFill))
                return s;
            // Half the line, its border and 3 pixels of tolerance: 6 pixels for a width of 4 with
            // a border of 1.
            const double reach = path->width() / 2.0 + path->borderWidth() + 3;
            const qsizetype n = poly.size();
            if (n == 1 && std::hypot(pos.x() - poly[0].x(), pos.y() - poly[0].y()) <= reach)
                return s;
            const qsizetype edges = polygon && n > 2 ? n : n - 1;
            for (qsizetype i = 0; i < edges; ++i)
                if (segmentDistance(pos, poly[i], poly[(i + 1) % n]) <= reach)
                    return s;
            break;
        }
        }
    }
    return nullptr;
}

// Finds the handle under a position, topmost path first. Within one path the corners are tried
// before the edge middles, so where both are in reach an existing point is moved rather than a new
// one inserted.
MapView::Handle MapView::handleAt(const QPointF &pos) const
{
    const auto &order = drawOrder();
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        MapShape *s = it->shape;
        if (!s || (s->kind() != MapShape::Kind::Polyline && s->kind() != MapShape::Kind::Polygon) || !s->isShown())
            continue;
        auto *path = static_cast<MapPath *>(s);
        if (!path->isEditable())
            continue;
        const QPolygonF poly = MapRenderer::pathPixels(path, view(), false);
        for (qsizetype i = 0; i < poly.size(); ++i)
            if (std::fabs(poly[i].x() - pos.x()) <= kHandleReach && std::fabs(poly[i].y() - pos.y()) <= kHandleReach)
                return {path, int(i), false};
        const qsizetype n = poly.size();
        const qsizetype edges = s->kind() == MapShape::Kind::Polygon && n > 2 ? n : n - 1;
        for (qsizetype i = 0; i < edges; ++i) {
            const QPointF mid = (poly[i] + poly[(i + 1) % n]) / 2.0;
            // The new point goes between i and i + 1, so its index is i + 1. On the closing edge
            // of a polygon with four points this is 4, right after the last one.
            if (std::hypot(mid.x() - pos.x(), mid.y() - pos.y()) <= kHandleReach - 1)
                return {path, int(i + 1), true};
        }
    }
    return {};
}

// The old tool is deactivated before the new one is activated. A tool still attached to another
// map is taken off there first, so it serves one map at a time. Null just removes the current
// tool; the map does not delete it.
void MapView::setTool(MapTool *tool)
{
    if (m_tool == tool)
        return;
    if (m_tool)
        m_tool->deactivate();
    if (tool && tool->map() && tool->map() != this)
        tool->map()->setTool(nullptr);
    m_tool = tool;
    if (tool)
        tool->activate(this);
    requestRepaint();
}

// Reuses the last painted frame if it is current and of ratio 1, in which case no pixel is drawn.
// With a tool set the picture is always made anew, tool drawing included.
QImage MapView::renderImage() const
{
    if (m_frameValid && !m_tool && m_frame.size() == view().size() && m_frame.devicePixelRatio() == 1.0
        && m_frameFont == font())
        return m_frame;
    QImage img(view().size(), QImage::Format_ARGB32_Premultiplied);
    QPainter p(&img);
    render(p, view());
    return img;
}

// Draws with any viewport, not just the widget's own, and restores the painter's state. The list
// of missing tiles is dropped, so such output uses tiles already at hand and requests none.
void MapView::render(QPainter &painter, const MapViewport &view) const
{
    painter.save();
    MapRenderer(*this, painter, view).run();
    painter.restore();
}

void MapView::printTo(QPagedPaintDevice *device, const QString &title)
{
    MapPrint::printWidget(this, device, title);
}

// The tile service is shared between maps; only a tile that was missing from this map's last frame
// is worth a repaint.
void MapView::onTileReady(const QString &key)
{
    if (m_frameTiles.contains(key))
        requestRepaint();
}

void MapView::paintEvent(QPaintEvent *)
{
    // Drawn on a picture of the frame first, kept for renderImage().
    const qreal ratio = devicePixelRatioF();
    // The picture has device pixels: 800 by 600 at a ratio of 1.5 makes 1200 by 900. Setting the
    // ratio on it lets the drawing code go on using widget coordinates.
    const QSize pixels = (QSizeF(view().size()) * ratio).toSize();
    if (m_frame.size() != pixels || m_frame.devicePixelRatio() != ratio) {
        m_frame = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
        m_frame.setDevicePixelRatio(ratio);
    }
    m_frameValid = false;
    QList<TileService::Request> wanted;
    {
        // The inner block ends this painter before the picture is drawn to the widget.
        QPainter f(&m_frame);
        wanted = MapRenderer(*this, f, view()).run();
    }
    m_frameValid = true;
    m_frameFont = font();
    QPainter p(this);
    p.drawImage(QPointF(0, 0), m_frame);
    ++m_frames;
    // The keys are replaced before want() is called, so a tile reported during that call would
    // already be recognised by onTileReady().
    m_frameTiles.clear();
    for (const auto &r : wanted)
        m_frameTiles.insert(TileService::tileKey(r.source, r.z, r.x, r.y));
    if (!m_source.isNull())
        TileService::shared().want(this, wanted);
}

void MapView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_view.setSize(size());
    requestRepaint();
    // Sent directly because setViewport(), which looks at centre and zoom alone, is not involved
    // in a change of size.
    Q_EMIT viewChanged();
}

void MapView::mousePressEvent(QMouseEvent *event)
{
    // The tool is asked first; if it takes the press, no drag or click of the map itself begins.
    if (m_tool && m_tool->mousePress(event))
        return;
    if (event->button() != Qt::LeftButton)
        return;
    m_pressed = true;
    m_dragging = false;
    m_swallowRelease = false;
    m_pressPos = m_lastPos = event->position();
    // Looked up once at the press, so a drag keeps hold of the same handle however fast the
    // pointer moves away.
    m_dragHandle = handleAt(m_pressPos);
}

void MapView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_tool && m_tool->mouseMove(event))
        return;
    const QPointF pos = event->position();
    if (m_pressed && (event->buttons() & Qt::LeftButton)) {
        // Small movements during a click stay below the system's drag distance, so the release
        // still counts as a click.
        if (!m_dragging && (pos - m_pressPos).manhattanLength() >= QApplication::startDragDistance()) {
            m_dragging = true;
            if (m_dragHandle.path && m_dragHandle.insert) {
                // The point is inserted once, when the drag starts. Clearing the flag makes the
                // rest of the drag move that new point.
                m_dragHandle.path->insertPoint(m_dragHandle.index, toGeo(pos));
                m_dragHandle.insert = false;
            }
        }
        if (m_dragging) {
            if (m_dragHandle.path) {
                m_dragHandle.path->movePoint(m_dragHandle.index, toGeo(pos));
            } else if (m_draggable) {
                MapViewport v = view();
                v.panBy(pos - m_lastPos);
                setViewport(v);
            }
        }
        // Follows the pointer before the drag begins too, so panning starts with the latest small
        // step and not with a jump over the whole drag distance.
        m_lastPos = pos;
        return;
    }
    setHovered(shapeAt(pos));
}

void MapView::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_tool && m_tool->mouseRelease(event)) {
        m_pressed = false;
        return;
    }
    if (event->button() != Qt::LeftButton || !m_pressed)
        return;
    m_pressed = false;
    const bool dragged = m_dragging;
    m_dragging = false;
    // The drag state is cleared before any signal goes out, so a slot that opens a dialog or
    // changes the map does not run in the middle of a drag.
    const Handle handle = std::exchange(m_dragHandle, {});
    if (std::exchange(m_swallowRelease, false))
        return;
    // A handle takes the release for itself: an edit is reported if the pointer was dragged, and a
    // mere click on a handle reports nothing.
    if (handle.path) {
        if (dragged)
            Q_EMIT shapeEdited(handle.path);
        return;
    }
    if (dragged)
        return;
    const QPointF pos = event->position();
    const GeoPoint g = toGeo(pos);
    // Guarded because the tool or a slot may delete the shape; the pointer then reads as null and
    // the shape's signal is not sent.
    QPointer<MapShape> shape = shapeAt(pos);
    if (m_tool && m_tool->click(g, shape))
        return;
    // A slot of shapeClicked may delete the map itself, so this is checked before the second
    // signal. A click on a shape is reported both as a shape click and as a map click.
    QPointer<MapView> self(this);
    if (shape)
        Q_EMIT shapeClicked(shape);
    if (self)
        Q_EMIT mapClicked(g.lat, g.lon);
}

void MapView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton || !m_doubleClickZoom) {
        // With zooming off, the second press of a double click is an ordinary press, so fast
        // clicking loses none.
        mousePressEvent(event);
        return;
    }
    if (m_tool && m_tool->mousePress(event))
        return;
    MapViewport v = view();
    v.zoomAround(event->position(), v.zoom() + 1);
    setViewport(v);
    m_pressed = true;
    // The release that ends the double click would otherwise be reported as another click. The
    // first click of the pair has already been reported by then.
    m_swallowRelease = true;
}

void MapView::wheelEvent(QWheelEvent *event)
{
    if (!m_wheelZoom) {
        // An ignored wheel event goes on to the parent, so a surrounding scroll area can still
        // scroll.
        event->ignore();
        return;
    }
    event->accept();
    // Fine-grained wheels and touchpads send less than the 120 units of a full notch, so the rest
    // is carried over: three events of 40 make one step at the third, and 250 at once makes two
    // steps and leaves 10.
    m_wheelRest += event->angleDelta().y();
    const int steps = m_wheelRest / 120;
    m_wheelRest %= 120;
    if (steps == 0)
        return;
    MapViewport v = view();
    v.zoomAround(event->position(), v.zoom() + steps);
    setViewport(v);
}

void MapView::leaveEvent(QEvent *event)
{
    QWidget::leaveEvent(event);
    setHovered(nullptr);
}

bool MapView::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        auto *help = static_cast<QHelpEvent *>(event);
        // The hint belongs to the shape under the pointer. Where there is none, or its hint is
        // empty, a tip left from another shape is taken away.
        MapShape *s = shapeAt(help->pos());
        if (s && !s->hint().isEmpty())
            QToolTip::showText(help->globalPos(), s->hint(), this);
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

// Reports changes only, with null when the pointer leaves a shape for empty ground. The repaint is
// needed because paths may have hover colours.
void MapView::setHovered(MapShape *shape)
{
    if (m_hovered == shape)
        return;
    m_hovered = shape;
    requestRepaint();
    Q_EMIT shapeHovered(shape);
}
