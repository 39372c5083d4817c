/*
 * Gives selected grid cells their darker look and builds the status strip of the register windows.
 * The strip's constructor puts the counters and swatches in one horizontal layout, and addButton
 * later appends to that same layout, so buttons follow the swatches in the order they are added.
 */
#include "RegisterStatus.h"

#include "grid/GridTypes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace RegisterColors {

int clampByte(int value)
{
    if (value < 0)
        return 0;
    if (value > 255)
        return 255;
    return value;
}

QColor selectedColor(const QColor &background)
{
    // QColor becomes invalid when a channel is out of range, hence the clamping. Green (192, 255,
    // 192) turns into 132, 195, 132, while a channel of 40 would give -20 and becomes 0.
    return QColor(clampByte(background.red() - 60), clampByte(background.green() - 60),
                  clampByte(background.blue() - 60));
}

void paintSelection(const GridCell &cell, GridCellStyle &style, const QColor &unchanged)
{
    if (!cell.selected && !cell.focused)
        return;
    // Starting from the cell's own colour keeps a selected red cell recognisably red.
    style.background = selectedColor(style.background.isValid() ? style.background : unchanged);
    style.foreground = Qt::black;
    style.bold = true;
}

} // namespace RegisterColors

RegisterStatusBar::RegisterStatusBar(const QList<Swatch> &swatches, QWidget *parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Panel | QFrame::Sunken);
    setFixedHeight(28);
    // Without this a child widget does not paint its palette's Window colour.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorFromBgr(0xFFEFE3));
    setPalette(pal);
    m_layout = new QHBoxLayout(this);
    m_layout->setContentsMargins(6, 2, 6, 2);
    m_layout->setSpacing(6);
    m_counters = new QLabel(this);
    m_counters->setFixedWidth(440);
    QPalette lp = m_counters->palette();
    lp.setColor(QPalette::WindowText, Qt::black);
    m_counters->setPalette(lp);
    m_layout->addWidget(m_counters);
    m_layout->addStretch(1);
    for (const Swatch &s : swatches) {
        auto *box = new QFrame(this);
        box->setFixedSize(13, 13);
        box->setStyleSheet(QStringLiteral("QFrame { background-color: %1; border: 1px solid #808080; }")
                               .arg(colorFromBgr(s.color).name()));
        auto *label = new QLabel(s.label, this);
        m_layout->addWidget(box);
        m_layout->addWidget(label);
        m_layout->addSpacing(6);
        // A swatch's box and label share one index, which setSwatchVisible and swatchShown rely
        // on.
        m_boxes << box;
        m_labels << label;
    }
}

void RegisterStatusBar::setCounters(const QString &text) { m_counters->setText(text); }

void RegisterStatusBar::setSwatchVisible(int index, bool visible)
{
    if (index < 0 || index >= m_boxes.size())
        return;
    m_boxes[index]->setVisible(visible);
    m_labels[index]->setVisible(visible);
}

bool RegisterStatusBar::swatchShown(int index) const
{
    if (index < 0 || index >= m_boxes.size())
        return false;
    // isVisible would also be false while the bar itself is not on screen.
    return !m_boxes[index]->isHidden() && !m_labels[index]->isHidden();
}

QPushButton *RegisterStatusBar::addButton(const QString &text, const QString &hint)
{
    auto *b = new QPushButton(text, this);
    b->setToolTip(hint);
    m_layout->addWidget(b);
    return b;
}
