/*
 * Draws a fuel level as a coloured bar above a five-mark scale. inicializar first turns a raw
 * reading into a percentage with the calibration held in Dat_base, while inicializar_nivel takes
 * the percentage directly; both end in mostrar, which remembers level and colour and repaints the
 * bar.
 */
#include "Fo_gasolina.h"

#include "Da_base.h"
#include "ReglasRecorrido.h"
#include "grid/GridTypes.h"

#include <QGridLayout>
#include <QLabel>
#include <QProgressBar>
#include <cmath>

TFor_gasolina *For_gasolina = nullptr;

namespace {

// The bar holds hundredths of a percent, so the level is drawn unrounded.
constexpr int kEscala = 100;

// The radius of 6 is half the 12-pixel side, which makes the square label a round dot.
QLabel *punto(const QString &color, QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setFixedSize(12, 12);
    l->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(color));
    return l;
}

} // namespace

TFor_gasolina::TFor_gasolina(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("For_gasolina"));
    setWindowTitle(QStringLiteral("Medidor de combustible"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowCloseButtonHint | Qt::WindowTitleHint);
    setFixedSize(360, 114);

    auto *lay = new QGridLayout(this);
    lay->setContentsMargins(10, 6, 10, 6);
    lb_titulo = new QLabel(QStringLiteral("ESTADO DE TANQUE DE COMBUSTIBLE"), this);
    lb_titulo->setObjectName(QStringLiteral("lb_titulo"));
    lb_titulo->setAlignment(Qt::AlignCenter);
    QFont f = lb_titulo->font();
    f.setBold(true);
    lb_titulo->setFont(f);
    lay->addWidget(lb_titulo, 0, 0, 1, 7);

    lay->addWidget(punto(QStringLiteral("#ff0000"), this), 1, 0, Qt::AlignCenter);
    PB_combustible = new QProgressBar(this);
    PB_combustible->setObjectName(QStringLiteral("PB_combustible"));
    PB_combustible->setRange(0, 100 * kEscala);
    PB_combustible->setValue(0);
    PB_combustible->setTextVisible(false);
    lay->addWidget(PB_combustible, 1, 1, 1, 5);
    lay->addWidget(punto(QStringLiteral("#00ff00"), this), 1, 6, Qt::AlignCenter);

    const char *escala[] = {"VACIO", "1/4", "1/2", "3/4", "LLENO"};
    for (int i = 0; i < 5; ++i) {
        auto *l = new QLabel(QString::fromLatin1(escala[i]), this);
        // The five labels share columns 1 to 5 with the bar; the outer two are aligned outwards so
        // that VACIO and LLENO sit at its ends.
        l->setAlignment(Qt::AlignTop | (i == 0 ? Qt::AlignLeft : i == 4 ? Qt::AlignRight : Qt::AlignHCenter));
        lay->addWidget(l, 2, i + 1);
    }
    // Gives the bar its style and a defined level before the first reading arrives.
    mostrar(0);
}

void TFor_gasolina::inicializar(double progreso)
{
    // Without Dat_base both calibration values are passed as 0.
    const double v1 = Dat_base ? Dat_base->v_sensor1 : 0;
    const double v0 = Dat_base ? Dat_base->v_sensor1_min : 0;
    mostrar(ReglasRecorrido::nivel_tanque(progreso, v1, v0));
}

void TFor_gasolina::inicializar_nivel(double nivel) { mostrar(nivel); }

void TFor_gasolina::mostrar(double nivel)
{
    m_nivel = nivel;
    // When the rules give no colour for the level, the last one stays; at the start that is
    // 0x0000FF, red in this BGR order.
    if (const std::optional<quint32> c = ReglasRecorrido::color_tanque(nivel))
        m_color = *c;
    const QColor color = colorFromBgr(m_color);
    // The gradient runs from the colour itself to one 40 percent brighter.
    PB_combustible->setStyleSheet(QStringLiteral("QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:1, "
                                                 "y2:0, stop:0 %1, stop:1 %2); }")
                                      .arg(color.name(), color.lighter(140).name()));
    // Only the drawing is limited to 0..100. A level of 37.456 becomes 3745.6 and is set as 3746;
    // a level of 120 fills the bar at 10 000, while nivel() still returns 120.
    const double v = std::clamp(nivel, 0.0, 100.0) * kEscala;
    PB_combustible->setValue(int(std::lround(v)));
}
