#pragma once
// QR codes (ISO/IEC 18004, libqrencode): the module matrix of a text, and its picture.
#include <QImage>
#include <QString>
#include <vector>

namespace QrCode {

enum class Level { L, M, Q, H }; // error correction

struct Matrix {
    int size = 0;            // modules per side, quiet zone included
    std::vector<char> dark;  // row by row
    bool isDark(int row, int column) const { return dark[size_t(row) * size_t(size) + size_t(column)] != 0; }
    bool isEmpty() const { return size == 0; }
};

// The modules of `text` (UTF-8, the encoder's automatic choice of modes and version) with a
// quiet zone of `quietZone` white modules around; empty when the text does not fit a QR code.
Matrix encode(const QString &text, int quietZone = 2, Level level = Level::L);
// Black modules of `moduleSize` pixels on white; null when the text cannot be encoded.
QImage image(const QString &text, int moduleSize = 5, int quietZone = 2, Level level = Level::L);
QImage image(const Matrix &matrix, int moduleSize = 5);

} // namespace QrCode
