/*
 * Turns text into a square matrix of modules through libqrencode, then paints each dark module as
 * a block of pixels. The text overload of image() chains the two steps, so a failed encoding
 * travels as an empty matrix and ends as a null image.
 */
#include "QrCode.h"

#include <qrencode.h>

QrCode::Matrix QrCode::encode(const QString &text, int quietZone, Level level)
{
    Matrix m;
    const QByteArray utf8 = text.toUtf8();
    const QRecLevel ec = level == Level::M ? QR_ECLEVEL_M : level == Level::Q ? QR_ECLEVEL_Q : level == Level::H ? QR_ECLEVEL_H : QR_ECLEVEL_L;
    // Version 0 lets the library pick the smallest symbol that fits, and the final 1 keeps upper
    // and lower case apart.
    QRcode *code = QRcode_encodeString(utf8.constData(), 0, ec, QR_MODE_8, 1);
    if (!code)
        return m;
    quietZone = std::max(0, quietZone);
    const int inner = code->width;
    m.size = inner + 2 * quietZone;
    m.dark.assign(size_t(m.size) * size_t(m.size), 0);
    // Only the lowest bit of a module's byte tells dark from light. With a quiet zone of 2, module
    // (0, 0) of a 21-wide code lands at index 2 * 25 + 2 = 52.
    for (int r = 0; r < inner; ++r)
        for (int c = 0; c < inner; ++c)
            if (code->data[r * inner + c] & 1)
                m.dark[size_t(r + quietZone) * size_t(m.size) + size_t(c + quietZone)] = 1;
    QRcode_free(code);
    return m;
}

QImage QrCode::image(const Matrix &matrix, int moduleSize)
{
    if (matrix.isEmpty() || moduleSize < 1)
        return {};
    QImage img(matrix.size * moduleSize, matrix.size * moduleSize, QImage::Format_RGB32);
    img.fill(Qt::white);
    const QRgb black = qRgb(0, 0, 0);
    for (int r = 0; r < matrix.size; ++r)
        for (int c = 0; c < matrix.size; ++c)
            if (matrix.isDark(r, c))
                for (int y = 0; y < moduleSize; ++y) {
                    auto *line = reinterpret_cast<QRgb *>(img.scanLine(r * moduleSize + y));
                    for (int x = 0; x < moduleSize; ++x)
                        line[c * moduleSize + x] = black;
                }
    return img;
}

QImage QrCode::image(const QString &text, int moduleSize, int quietZone, Level level)
{
    return image(encode(text, quietZone, level), moduleSize);
}
