#pragma once
// The tile map widget every map of the program uses: a Web-Mercator slippy map with groups of
// shapes, tile servers switchable at run time, and pluggable interaction tools.
#include "MapShapes.h"
#include "MapTool.h"
#include "MapViewport.h"
#include "TileSource.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QWidget>
#include <vector>

class QPagedPaintDevice;

class MapView : public QWidget {
    Q_OBJECT
public:
    explicit MapView(QWidget *parent = nullptr);
    ~MapView() override;

    // View.
    const MapViewport &viewport() const { return view(); }
    GeoPoint center() const { return m_view.center(); }
    void setCenter(const GeoPoint &p);
    void setCenter(double lat, double lon) { setCenter({lat, lon}); }
    void setCenter(double lat, double lon, int zoom);
    // Moves the view so that the point is at the centre.
    void panTo(double lat, double lon) { setCenter(lat, lon); }
    int zoom() const { return m_view.zoom(); }
    void setZoom(int zoom);
    // Zoom limits of the program; the tile server's own range narrows them further.
    void setZoomLimits(int minZoom, int maxZoom);
    int minZoom() const { return m_view.minZoom(); }
    int maxZoom() const { return m_view.maxZoom(); }
    void fitBounds(const GeoBounds &bounds, int padding = 16);
    void fitBounds(const QList<GeoPoint> &points, int padding = 16);
    GeoPoint toGeo(const QPointF &pixel) const { return view().toGeo(pixel); }
    QPointF toPixel(const GeoPoint &p) const { return view().toPixel(p); }

    // Takes another map's settings: tile server, zoom and its limits, interaction switches,
    // reticle and move duration (the shapes and the centre stay).
    void copySettingsFrom(const MapView &other);

    // Interaction switches.
    void setDraggable(bool on) { m_draggable = on; }
    void setWheelZoom(bool on) { m_wheelZoom = on; }
    void setDoubleClickZoom(bool on) { m_doubleClickZoom = on; }
    void setReticleVisible(bool on);
    void setReticleColor(quint32 bgr);
    // Duration of an animated marker move.
    void setMoveDuration(int ms) { m_moveDuration = std::max(1, ms); }
    int moveDuration() const { return m_moveDuration; }

    // Tiles.
    void setTileSource(const TileSource &source);
    const TileSource &tileSource() const { return m_source; }
    // Traffic layer of the servers that have one; off elsewhere.
    void setTrafficLayer(bool on);
    bool trafficLayer() const { return m_source.traffic; }
    // The shared disk cache of every map (the program's `Cache` folder).
    static void setTileCacheFolder(const QString &path);

    // Shapes. The default group holds the map's own marker, line and polygon lists.
    MapShapeGroup *shapes() const { return m_groups.first(); }
    // A named group, created on first use.
    MapShapeGroup *group(const QString &name);
    MapShapeGroup *findGroup(const QString &name) const;
    const QList<MapShapeGroup *> &groups() const { return m_groups; }
    // Removes every shape of every group.
    void clearShapes();
    // Batch: repaint requests are held until the outermost end, then merged into one.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_updateDepth > 0; }
    // The topmost shown shape under a widget pixel.
    MapShape *shapeAt(const QPointF &pixel) const;
    // Asks for a repaint (merged; held during a batch).
    void requestRepaint();

    // Tools: nullptr restores the plain behaviour (drag pans, click reports).
    void setTool(MapTool *tool);
    MapTool *tool() const { return m_tool; }

    // Output.
    QImage renderImage() const;
    void render(QPainter &painter, const MapViewport &view) const;
    // The map on a printer or a PDF writer, under a title, scaled to the page.
    void printTo(QPagedPaintDevice *device, const QString &title);
    // Frames painted since creation.
    int renderedFrames() const { return m_frames; }

Q_SIGNALS:
    // A click on the map that was neither a pan nor a handle drag (also over a shape, after
    // shapeClicked).
    void mapClicked(double lat, double lon);
    void shapeClicked(MapShape *shape);
    // The shape under the mouse changed (nullptr: none).
    void shapeHovered(MapShape *shape);
    // A vertex of an editable shape was dragged or added by a handle.
    void shapeEdited(MapShape *shape);
    void zoomChanged(int zoom);
    void viewChanged();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void leaveEvent(QEvent *event) override;
    bool event(QEvent *event) override;

private:
    friend class MapShape;
    friend class MapShapeGroup;
    friend class MapMarker;
    friend class MapRenderer;

    // A shape in drawing order; a marker is its group's record (its object made only when asked
    // for).
    struct DrawItem {
        MapShape *shape;        // null for a marker
        MapShapeGroup *group;
        int record;             // the marker's index in its group
    };
    struct Handle {
        QPointer<MapPath> path;
        int index = -1;
        bool insert = false;
    };

    // The viewport at the widget's current size (a hidden widget gets no resize events).
    const MapViewport &view() const;
    void applyZoomLimits();
    void setViewport(const MapViewport &view);
    void shapeAdded(MapShape *shape);
    void shapeRemoved(MapShape *shape);
    void orderChanged() { m_orderDirty = true; }
    double nextFrontZ() { return ++m_topZ; }
    double nextBackZ() { return --m_bottomZ; }
    const std::vector<DrawItem> &drawOrder() const;
    void startAnimating(MapMarker *marker);
    qint64 animationClock() const { return m_clock.elapsed(); }
    void animate();
    Handle handleAt(const QPointF &pixel) const;
    void setHovered(MapShape *shape);
    void onTileReady(const QString &key);

    mutable MapViewport m_view;
    int m_userMinZoom = MapViewport::LowestZoom;
    int m_userMaxZoom = MapViewport::HighestZoom;
    TileSource m_source;
    QList<MapShapeGroup *> m_groups;
    mutable std::vector<DrawItem> m_order;
    mutable bool m_orderDirty = true;
    double m_topZ = 0;
    double m_bottomZ = 0;
    quint64 m_nextSeq = 0;
    int m_updateDepth = 0;
    bool m_heldRepaint = false;
    QTimer m_animTimer;
    QElapsedTimer m_clock;
    QList<QPointer<MapMarker>> m_moving;
    int m_moveDuration = 180;
    QPointer<MapTool> m_tool;
    QPointer<MapShape> m_hovered;
    Handle m_dragHandle;
    QPointF m_pressPos;
    QPointF m_lastPos;
    bool m_pressed = false;
    bool m_dragging = false;
    bool m_swallowRelease = false;
    bool m_draggable = true;
    bool m_wheelZoom = true;
    bool m_doubleClickZoom = true;
    bool m_reticle = false;
    quint32 m_reticleColor = 0;
    int m_wheelRest = 0;
    QSet<QString> m_frameTiles;
    int m_frames = 0;
    // The last frame painted on screen, at one pixel a device pixel: renderImage() gives it back
    // while nothing was asked to repaint since (no tool draws on it, same size and font).
    mutable QImage m_frame;
    mutable bool m_frameValid = false;
    QFont m_frameFont;
};
