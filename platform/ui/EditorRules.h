#pragma once
// Rules of the editors that need no widget: character filters of text editors, the standard
// colour list, the image size limit and the plain text of a rich-text value.
#include <QColor>
#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QVariant>

// Which characters a text editor takes and how it turns them. With no class, no extra
// character and no pattern every character is taken.
struct TextFilter {
    enum Class : unsigned {
        Letters = 1, // Latin letters, accented ones and Ñ included
        Digits = 2,
        Blanks = 4,
    };
    unsigned classes = 0;
    QString extra;              // further characters taken
    QRegularExpression pattern; // a character matching it is taken too
    bool upperCase = false;
    int maxLength = 0;          // 0: no limit

    static TextFilter digits(int maxLength = 0);
    // Letters, digits, blanks and apostrophes (names of fences and points), upper case.
    static TextFilter names(int maxLength = 0);

    bool acceptsAll() const { return classes == 0 && extra.isEmpty() && pattern.pattern().isEmpty(); }
    bool accepts(QChar c) const;
    // The text with every refused character dropped, upper-cased when asked, cut to maxLength.
    QString apply(const QString &text) const;
};

namespace EditorRules {

// The 16 standard colours of the colour lists, as stored (0x00BBGGRR), in list order.
const QList<qint64> &standardColors();
// Text of the last entry of a colour list that opens the colour dialog.
QString moreColorsText();

// The message that refuses an image file of `size` bytes (0, unreadable as -1, or above
// `limit`), empty when the size is acceptable. `limit` 0 accepts every non-empty file.
QString imageSizeProblem(qint64 size, qint64 limit);
// "LA IMAGEN NO DEBE SUPERAR LOS 5 MB." for a limit of 5 000 000 bytes.
QString imageSizeMessage(qint64 limit);
QString notAnImageMessage();

// The plain text of a stored rich-text value: RTF ("{\rtf1 ..."), HTML or plain text.
QString plainText(const QVariant &value);
QString rtfToText(const QByteArray &rtf);

// The text shown for a stored password: "*****" unless it is empty.
QString maskedPassword(const QVariant &value);

} // namespace EditorRules
