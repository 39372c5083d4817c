/*
 * Shows a row of buttons that move through a dataset and edit it. build creates one button per
 * Button value, and that value indexes the text table, the button list and the enabled array
 * alike. A click goes to act, which makes the dataset call inside Guard::run. The dataset's
 * signals, tied in setDataSet, lead to updateButtons, which works out from the state, row count
 * and row number which buttons can be used.
 */
#include "Navigator.h"

#include "Dialogs.h"
#include "Guard.h"
#include "dataset/DataSet.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

namespace {

struct ButtonInfo {
    const char *name;
    const char *tip;
};

// A new Button value needs an entry here at its own index, another in updateButtons(), and a case
// in both iconOf() and act().
const ButtonInfo kButtons[] = {
    {"nav_first", "PRIMERO"},   {"nav_prior", "ANTERIOR"}, {"nav_next", "SIGUIENTE"},
    {"nav_last", "ÚLTIMO"},     {"nav_insert", "INSERTAR"}, {"nav_append", "AGREGAR"},
    {"nav_delete", "ELIMINAR"}, {"nav_edit", "EDITAR"},     {"nav_post", "GUARDAR"},
    {"nav_cancel", "CANCELAR"}, {"nav_refresh", "ACTUALIZAR"}, {"nav_prior_page", "PÁGINA ANTERIOR"},
    {"nav_next_page", "PÁGINA SIGUIENTE"},
};

// The button's picture, drawn so it needs no icon theme.
QIcon iconOf(Navigator::Button b, const QColor &ink)
{
    // Drawn at 32x32 but shown at 16x16, so the pen of 3 comes out about 1.5 wide.
    QPixmap pm(32, 32);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(ink, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(ink);
    // Filled triangles, 9 wide and 18 high, centred on y = 16: left(12) has its tip at x = 12 and
    // its base at 21, right(12) its base at 12 and its tip at 21.
    auto left = [&](qreal x) { p.drawPolygon(QPolygonF{{x + 9, 7}, {x + 9, 25}, {x, 16}}); };
    auto right = [&](qreal x) { p.drawPolygon(QPolygonF{{x, 7}, {x, 25}, {x + 9, 16}}); };
    switch (b) {
    case Navigator::First:
        p.drawLine(QPointF(8, 7), QPointF(8, 25));
        left(12);
        break;
    case Navigator::Prior:
        left(11);
        break;
    case Navigator::Next:
        right(12);
        break;
    case Navigator::Last:
        right(11);
        p.drawLine(QPointF(24, 7), QPointF(24, 25));
        break;
    case Navigator::Insert:
        p.drawLine(QPointF(16, 7), QPointF(16, 25));
        p.drawLine(QPointF(7, 16), QPointF(25, 16));
        // A thinner bar tells the two plus signs apart: above at y = 4 for Insert, below at y = 28
        // for Append.
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(5, 4), QPointF(27, 4));
        break;
    case Navigator::Append:
        p.drawLine(QPointF(16, 7), QPointF(16, 25));
        p.drawLine(QPointF(7, 16), QPointF(25, 16));
        p.setPen(QPen(ink, 2));
        p.drawLine(QPointF(5, 28), QPointF(27, 28));
        break;
    case Navigator::Delete:
        p.drawLine(QPointF(7, 16), QPointF(25, 16));
        break;
    case Navigator::Edit:
        p.drawPolygon(QPolygonF{{16, 8}, {25, 22}, {7, 22}});
        break;
    case Navigator::Post:
        p.setBrush(Qt::NoBrush);
        p.drawPolyline(QPolygonF{{7, 17}, {13, 23}, {25, 9}});
        break;
    case Navigator::Cancel:
        p.drawLine(QPointF(9, 9), QPointF(23, 23));
        p.drawLine(QPointF(23, 9), QPointF(9, 23));
        break;
    case Navigator::PriorPage:
        left(5);
        left(16);
        break;
    case Navigator::NextPage:
        right(6);
        right(17);
        break;
    case Navigator::Refresh: {
        p.setBrush(Qt::NoBrush);
        // Qt takes arc angles in sixteenths of a degree, anticlockwise from three o'clock. This
        // one starts at the top and runs 270 degrees by the left and the bottom to the right side,
        // leaving the upper right quarter open for the arrowhead.
        p.drawArc(QRectF(8, 8, 16, 16), 90 * 16, 270 * 16);
        p.setBrush(ink);
        p.setPen(QPen(ink, 1));
        p.drawPolygon(QPolygonF{{16, 3}, {22, 8}, {16, 13}});
        break;
    }
    }
    p.end();
    return QIcon(pm);
}

} // namespace

Navigator::Navigator(QWidget *parent) : QWidget(parent) { build(); }

Navigator::Navigator(DataSet *dataSet, QWidget *parent) : QWidget(parent)
{
    build();
    setDataSet(dataSet);
}

Navigator::~Navigator() = default;

void Navigator::build()
{
    m_deleteQuestion = QStringLiteral("¿DESEA ELIMINAR EL REGISTRO?");
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(1);
    // NextPage must stay the last Button value, or later ones get no button. Appending in this
    // order puts each button in m_buttons at its own value, whatever the layout order below.
    for (int i = 0; i <= NextPage; ++i) {
        auto *b = new QToolButton(this);
        b->setObjectName(QString::fromLatin1(kButtons[i].name));
        b->setToolTip(QString::fromUtf8(kButtons[i].tip));
        b->setAccessibleName(QString::fromUtf8(kButtons[i].tip));
        b->setIcon(iconOf(Button(i), palette().color(QPalette::ButtonText)));
        b->setIconSize(QSize(16, 16));
        b->setAutoRaise(false);
        // The focus stays where it is (a cell being edited keeps it until the post takes it).
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, [this, i] { act(Button(i)); });
        m_buttons << b;
    }
    // Shown in this order; the page buttons are hidden until a window asks for them.
    for (Button b : {First, PriorPage, Prior, Next, NextPage, Last, Insert, Append, Delete, Edit, Post, Cancel, Refresh})
        layout->addWidget(m_buttons[b]);
    m_buttons[PriorPage]->setVisible(false);
    m_buttons[NextPage]->setVisible(false);
    layout->addStretch(1);
    updateButtons();
}

// A null dataset is accepted: the old links are cut and updateButtons() disables the buttons.
void Navigator::setDataSet(DataSet *dataSet)
{
    // Cut before the new links are made, so the former dataset no longer triggers updates and
    // setting the same one twice does not double them.
    for (const auto &c : std::as_const(m_links))
        disconnect(c);
    m_links.clear();
    m_ds = dataSet;
    if (m_ds) {
        auto upd = [this] { updateButtons(); };
        m_links << connect(m_ds, &DataSet::stateChanged, this, upd);
        m_links << connect(m_ds, &DataSet::currentRowChanged, this, upd);
        m_links << connect(m_ds, &DataSet::dataReset, this, upd);
        m_links << connect(m_ds, &DataSet::rowsInserted, this, upd);
        m_links << connect(m_ds, &DataSet::rowsRemoved, this, upd);
        m_links << connect(m_ds, &QObject::destroyed, this, upd);
    }
    updateButtons();
}

void Navigator::setButtonVisible(Button b, bool visible)
{
    if (QToolButton *w = button(b))
        w->setVisible(visible);
}

bool Navigator::isButtonVisible(Button b) const
{
    const QToolButton *w = button(b);
    // isHidden() tells whether the button itself was hidden, so the answer is right even before
    // the navigator is on screen, when isVisible() would be false for every button.
    return w && !w->isHidden();
}

QToolButton *Navigator::button(Button b) const
{
    // A value outside the list gives null, which setButtonVisible() ignores and isButtonVisible()
    // reports as false.
    return b >= 0 && b < m_buttons.size() ? m_buttons[b] : nullptr;
}

// The icons are pixmaps with the text colour painted in, so a palette change means drawing them
// again.
void Navigator::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        for (int i = 0; i < m_buttons.size(); ++i)
            m_buttons[i]->setIcon(iconOf(Button(i), palette().color(QPalette::ButtonText)));
}

void Navigator::updateButtons()
{
    DataSet *ds = m_ds;
    const bool active = ds && ds->active();
    // Without an active dataset the state counts as Inactive and both numbers as 0, which turns
    // every entry below off.
    const DataSetState st = active ? ds->state() : DataSetState::Inactive;
    const bool editing = st == DataSetState::Edit || st == DataSetState::Insert;
    const int count = active ? ds->recordCount() : 0;
    const int rec = active ? ds->recNo() : 0;
    // While inserting, the new row is not yet among the rows: every move leaves it.
    const bool up = active && count > 0 && (st == DataSetState::Insert || rec > 1);
    // With 5 rows and the current one at 5, up is true and down false; while inserting among those
    // 5 both are true, and with no rows both are false.
    const bool down = active && count > 0 && (st == DataSetState::Insert || rec < count);
    using WK = DataSet::WriteKind;
    const bool canInsert = active && ds->canModify(WK::Insert);
    // Must follow the order of the Button values. Delete is on while inserting, even with no rows
    // or when canModify refuses deletes; Edit is off while Post and Cancel are on.
    const bool enabled[] = {
        up,
        up,
        down,
        down,
        canInsert,
        canInsert,
        active && (st == DataSetState::Insert || (count > 0 && ds->canModify(WK::Delete))),
        active && !editing && count > 0 && ds->canModify(WK::Update),
        editing,
        editing,
        active,
        up,
        down,
    };
    for (int i = 0; i < m_buttons.size(); ++i)
        m_buttons[i]->setEnabled(enabled[i]);
}

void Navigator::act(Button b)
{
    DataSet *ds = m_ds;
    if (!ds)
        return;
    // A return in here leaves only the lambda: a refusal by beforeAction, a No to the question or
    // a caught exception still reaches updateButtons() below.
    Guard::run([&] {
        if (beforeAction && !beforeAction(b))
            return;
        switch (b) {
        case First: ds->first(); break;
        case Prior: ds->prior(); break;
        case Next: ds->next(); break;
        case Last: ds->last(); break;
        case Insert: ds->insert(); break;
        case Append: ds->append(); break;
        case Delete:
            if (!Dialogs::question(QStringLiteral("ADVERTENCIA"), m_deleteQuestion, Dialogs::Answer::No))
                return;
            ds->remove();
            break;
        case Edit: ds->edit(); break;
        case Post: ds->post(); break;
        case Cancel: ds->cancel(); break;
        case Refresh: ds->refresh(); break;
        // With a page size of 10, row 25 leads to 15 here and to 35 in the next case.
        case PriorPage: ds->setRecNo(ds->recNo() - m_pageSize); break;
        case NextPage: ds->setRecNo(ds->recNo() + m_pageSize); break;
        }
    });
    updateButtons();
}
