/*
 * Filters typed characters, judges whether a picture file's size is acceptable and turns stored
 * rich text into plain text. A TextFilter is a set of rules that accepts() tests against one
 * character and apply() runs over a whole text before it changes case and cuts the length. For
 * stored values, plainText looks at the content itself to choose between the RTF reader, Qt's HTML
 * parser and the text as it stands. The RTF reader is a single forward pass with a stack of
 * brace-group states. Apart from constant tables, nothing is kept between calls.
 */
#include "EditorRules.h"

#include "base/Numbers.h"

#include <QTextDocument>
#include <vector>

TextFilter TextFilter::digits(int maxLength)
{
    TextFilter f;
    f.classes = Digits;
    f.maxLength = maxLength;
    return f;
}

TextFilter TextFilter::names(int maxLength)
{
    TextFilter f;
    f.classes = Letters | Digits | Blanks;
    f.extra = QStringLiteral("'");
    f.upperCase = true;
    f.maxLength = maxLength;
    return f;
}

bool TextFilter::accepts(QChar c) const
{
    if (acceptsAll())
        return true;
    // The script is tested as well as isLetter(), so Greek or Cyrillic letters are refused.
    if ((classes & Letters) && c.isLetter() && c.script() == QChar::Script_Latin)
        return true;
    // Compared with the ASCII limits because QChar::isDigit() would also take the digits of other
    // scripts.
    if ((classes & Digits) && c >= QLatin1Char('0') && c <= QLatin1Char('9'))
        return true;
    if ((classes & Blanks) && c == QLatin1Char(' '))
        return true;
    if (extra.contains(c))
        return true;
    // The pattern sees one character without its neighbours and must match exactly that character:
    // "x*" finds a match of length 0 in "a", which is refused. An invalid pattern takes nothing,
    // yet its text still makes acceptsAll() false.
    if (!pattern.pattern().isEmpty() && pattern.isValid()) {
        const QString one(c);
        const QRegularExpressionMatch m = pattern.match(one);
        if (m.hasMatch() && m.capturedLength() == 1)
            return true;
    }
    return false;
}

QString TextFilter::apply(const QString &text) const
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (accepts(c))
            out += c;
    }
    // Case changes after the filter, so the rules see the characters as typed, and before the cut,
    // because upper-casing can lengthen a text: "muß" with a limit of 3 becomes "MUSS" and then
    // "MUS".
    if (upperCase)
        out = out.toUpper();
    if (maxLength > 0 && out.size() > maxLength)
        out.truncate(maxLength);
    return out;
}

const QList<qint64> &EditorRules::standardColors()
{
    // Black, maroon, green, olive, navy, purple, teal, grey, silver, red, lime, yellow, blue,
    // fuchsia, aqua, white.
    static const QList<qint64> colors{0x000000, 0x000080, 0x008000, 0x008080, 0x800000, 0x800080,
                                      0x808000, 0x808080, 0xC0C0C0, 0x0000FF, 0x00FF00, 0x00FFFF,
                                      0xFF0000, 0xFF00FF, 0xFFFF00, 0xFFFFFF};
    return colors;
}

QString EditorRules::moreColorsText()
{
    return QStringLiteral("Más colores…");
}

QString EditorRules::imageSizeMessage(qint64 limit)
{
    // Divided as double so that a fraction survives: 2 500 000 bytes gives 2.5.
    return QStringLiteral("LA IMAGEN NO DEBE SUPERAR LOS %1 MB.").arg(Numbers::general(double(limit) / 1e6));
}

QString EditorRules::notAnImageMessage()
{
    return QStringLiteral("EL ARCHIVO SELECCIONADO NO ES UNA IMAGEN VÁLIDA.");
}

QString EditorRules::imageSizeProblem(qint64 size, qint64 limit)
{
    // The limit itself still passes: with 5 000 000, a file of exactly that size is accepted and
    // one of 5 000 001 is refused. Without a limit there is no number to print, so a refusal uses
    // the other message.
    if (size > 0 && (limit <= 0 || size <= limit))
        return {};
    return limit > 0 ? imageSizeMessage(limit) : notAnImageMessage();
}

QString EditorRules::maskedPassword(const QVariant &value)
{
    // The mask has a fixed length, so it does not show how long the password is.
    return value.isNull() || value.toString().isEmpty() ? QString() : QStringLiteral("*****");
}

namespace {

// Windows-1252 in 0x80..0x9F; the other bytes are Latin-1.
QChar cp1252(int byte)
{
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    if (byte >= 0x80 && byte <= 0x9F)
        return QChar(high[byte - 0x80]);
    return QChar(byte);
}

int hexValue(char c)
{
    // Returns 0 to 15, or -1 for a character that is no hex digit, which the caller must test
    // before combining two of them.
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

QString EditorRules::rtfToText(const QByteArray &rtf)
{
    // Destinations whose text is not part of the document.
    static const QList<QByteArray> skipped{"fonttbl", "colortbl", "stylesheet", "info", "pict", "object",
                                           "header", "footer", "headerl", "headerr", "footerl", "footerr",
                                           "listtable", "listoverridetable", "rsidtbl", "generator",
                                           "themedata", "datastore", "latentstyles", "xmlnstbl", "fldinst"};
    struct Group {
        // True while the text of this group is dropped.
        bool skip = false;
        int uc = 1;
    };
    std::vector<Group> stack{Group{}};
    QString out;
    int pendingSkip = 0; // fallback characters after \uN still to drop
    const int n = int(rtf.size());
    int i = 0;
    // Text goes out through here. A pending fallback character is used up first, before the
    // group's skip state is looked at.
    auto put = [&](QChar c) {
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (!stack.back().skip)
            out += c;
    };
    while (i < n) {
        const char c = rtf[i];
        if (c == '{') {
            // A group starts as a copy of its parent, so skip and uc are inherited, and the
            // matching brace undoes whatever the group changed.
            stack.push_back(stack.back());
            pendingSkip = 0;
            ++i;
        } else if (c == '}') {
            // The base entry stays even with surplus closing braces, because stack.back() is read
            // throughout the loop.
            if (stack.size() > 1)
                stack.pop_back();
            pendingSkip = 0;
            ++i;
        } else if (c == '\r' || c == '\n') {
            // Raw line breaks only lay out the RTF source; the text's own breaks come as control
            // words.
            ++i;
        } else if (c != '\\') {
            // The uchar cast keeps bytes above 0x7F from being sign-extended where char is signed.
            put(QChar(uchar(c)));
            ++i;
        } else if (i + 1 >= n) {
            ++i;
        } else {
            const char d = rtf[i + 1];
            if (d == '\\' || d == '{' || d == '}') {
                put(QChar(uchar(d)));
                i += 2;
            } else if (d == '\'') {
                const int hi = i + 2 < n ? hexValue(rtf[i + 2]) : -1;
                const int lo = i + 3 < n ? hexValue(rtf[i + 3]) : -1;
                if (hi >= 0 && lo >= 0) {
                    // For example \'e9 gives 14 * 16 + 9 = 233, which is é.
                    put(cp1252(hi * 16 + lo));
                    i += 4;
                } else {
                    i += 2;
                }
            } else if (d == '*') {
                // Marks a destination that readers may ignore; the whole group is dropped up to
                // its closing brace.
                stack.back().skip = true;
                i += 2;
            } else if (d == '~') {
                put(QLatin1Char(' '));
                i += 2;
            } else if (d == '_') {
                put(QLatin1Char('-'));
                i += 2;
            } else if (d == '\r' || d == '\n') {
                // A backslash before a line break means a paragraph end. With CR LF, the LF left
                // over is then skipped as a raw break, so one newline results.
                put(QLatin1Char('\n'));
                i += 2;
            } else if (!isAsciiLetter(d)) {
                i += 2; // other control symbols (\-, \|, \:) carry no text
            } else {
                int j = i + 1;
                while (j < n && isAsciiLetter(rtf[j]))
                    ++j;
                const QByteArray word = rtf.mid(i + 1, j - i - 1);
                bool hasParam = false;
                int param = 0;
                const int start = j;
                if (j < n && (rtf[j] == '-' || (rtf[j] >= '0' && rtf[j] <= '9'))) {
                    ++j;
                    while (j < n && rtf[j] >= '0' && rtf[j] <= '9')
                        ++j;
                    // A lone "-" or a number too large for int leaves hasParam false, and the word
                    // counts as having no parameter.
                    param = rtf.mid(start, j - start).toInt(&hasParam);
                }
                // One space belongs to the control word as its delimiter; further spaces are text.
                if (j < n && rtf[j] == ' ')
                    ++j;
                // Set before the word is handled, since \bin moves i on past its binary bytes so
                // that they are not read as RTF.
                i = j;
                if (word == "par" || word == "line" || word == "sect" || word == "row")
                    put(QLatin1Char('\n'));
                else if (word == "tab" || word == "cell")
                    put(QLatin1Char('\t'));
                else if (word == "u" && hasParam) {
                    // The parameter is a signed 16-bit number: -3913 stands for 65536 - 3913 =
                    // 61623.
                    const int code = param < 0 ? param + 65536 : param;
                    if (!stack.back().skip && pendingSkip == 0)
                        out += QChar(char16_t(code));
                    pendingSkip = stack.back().uc;
                    continue;
                } else if (word == "uc" && hasParam)
                    stack.back().uc = qMax(0, param);
                else if (skipped.contains(word))
                    stack.back().skip = true;
                else if (word == "emdash")
                    put(QChar(0x2014));
                else if (word == "endash")
                    put(QChar(0x2013));
                else if (word == "bullet")
                    put(QChar(0x2022));
                else if (word == "lquote")
                    put(QChar(0x2018));
                else if (word == "rquote")
                    put(QChar(0x2019));
                else if (word == "ldblquote")
                    put(QChar(0x201C));
                else if (word == "rdblquote")
                    put(QChar(0x201D));
                else if (word == "bin" && hasParam)
                    i = qMin(n, i + qMax(0, param));
                pendingSkip = 0;
            }
        }
    }
    while (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out;
}

QString EditorRules::plainText(const QVariant &value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.typeId() == QMetaType::QByteArray) {
        const QByteArray bytes = value.toByteArray();
        if (bytes.trimmed().startsWith("{\\rtf"))
            return rtfToText(bytes);
        // The second call gets a string, so the recursion stops after one level.
        return plainText(QVariant(QString::fromUtf8(bytes)));
    }
    const QString text = value.toString();
    // The RTF reader works on bytes, one per character, hence Latin-1 here and not UTF-8.
    if (text.trimmed().startsWith(QLatin1String("{\\rtf")))
        return rtfToText(text.toLatin1());
    if (Qt::mightBeRichText(text)) {
        QTextDocument doc;
        doc.setHtml(text);
        return doc.toPlainText();
    }
    return text;
}
