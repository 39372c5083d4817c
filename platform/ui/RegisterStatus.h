#pragma once
// The reading aids of the register windows (maintenance, user administration): the register
// colours with the darker look of a selected cell, and the status bar with its counters line,
// colour swatches and buttons.
#include <QColor>
#include <QFrame>
#include <QList>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
struct GridCell;
struct GridCellStyle;

namespace RegisterColors {
// Colours as 0x00BBGGRR.
constexpr int Green = 0xC0FFC0;  // up to date, valid
constexpr int Yellow = 0xC0FFFF; // about to fall due or expire
constexpr int Red = 0xC0C0FF;    // due, expired
constexpr int Grey = 0xD0D0D0;   // global or inactive

// 0 for a negative value, 255 above 255, else the value.
int clampByte(int value);
// Each of red, green and blue 60 lower, not below 0.
QColor selectedColor(const QColor &background);
// A selected or focused cell is drawn in selectedColor() of its background (`unchanged` when the
// style sets none) with bold black text; other cells are left as they are.
void paintSelection(const GridCell &cell, GridCellStyle &style, const QColor &unchanged);
} // namespace RegisterColors

// The status bar: the counters label on the left, then, on the right, one swatch and label per
// colour and the buttons added.
class RegisterStatusBar : public QFrame {
    Q_OBJECT
public:
    struct Swatch {
        int color = 0; // 0x00BBGGRR
        QString label;
    };

    explicit RegisterStatusBar(const QList<Swatch> &swatches, QWidget *parent = nullptr);

    QLabel *counters() const { return m_counters; }
    void setCounters(const QString &text);
    int swatchCount() const { return int(m_boxes.size()); }
    // A swatch is shown or hidden with its label.
    void setSwatchVisible(int index, bool visible);
    bool swatchShown(int index) const;
    QFrame *swatchBox(int index) const { return m_boxes.value(index); }
    QLabel *swatchLabel(int index) const { return m_labels.value(index); }
    QPushButton *addButton(const QString &text, const QString &hint = {});

private:
    QHBoxLayout *m_layout = nullptr;
    QLabel *m_counters = nullptr;
    QList<QFrame *> m_boxes;
    QList<QLabel *> m_labels;
};
