/*
 * Finds named parameters in SQL text, turns them into question marks with a matching list of
 * values, and tells reading statements from writing ones. parse and isRead share scanCode, which
 * hands positions outside quotes and comments to a callback. positional does not scan again: it
 * cuts the text at the offsets that parse recorded, so a Parsed must reach it with text and
 * placeholders unchanged.
 */
#include "SqlText.h"

#include "base/Errors.h"

namespace {

bool isNameStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool isNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Visits the text outside quotes and comments: `code(i)` is called for each such position and
// returns how many characters it consumed (0 or more; at least one is then skipped).
template <typename F>
void scanCode(const QString &s, F code)
{
    const int n = int(s.size());
    int i = 0;
    while (i < n) {
        const QChar c = s[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const QChar q = c;
            ++i;
            while (i < n) {
                // A backslash hides the character after it, so \' does not end the text; in
                // backquoted names it is an ordinary character. The jump may pass the end of the
                // input, which the loop conditions tolerate.
                if (s[i] == QLatin1Char('\\') && q != QLatin1Char('`')) {
                    i += 2;
                    continue;
                }
                if (s[i] == q) {
                    // A doubled quote stands for one quote inside the text: 'it''s' is a single
                    // literal.
                    if (i + 1 < n && s[i + 1] == q) {
                        i += 2;
                        continue;
                    }
                    break;
                }
                ++i;
            }
            ++i;
            continue;
        }
        // Two dashes open a comment only before white space or the end of the text, so 5--3 stays
        // code.
        if (c == QLatin1Char('#') ||
            (c == QLatin1Char('-') && i + 1 < n && s[i + 1] == QLatin1Char('-') &&
             (i + 2 >= n || s[i + 2].isSpace()))) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && s[i + 1] == QLatin1Char('*')) {
            const int end = int(s.indexOf(QLatin1String("*/"), i + 2));
            // An unclosed block comment hides the rest of the text.
            i = end < 0 ? n : end + 2;
            continue;
        }
        const int used = code(i);
        i += used > 0 ? used : 1;
    }
}

} // namespace

SqlText::Parsed SqlText::parse(const QString &sql)
{
    Parsed p;
    p.text = sql;
    const int n = int(sql.size());
    scanCode(sql, [&](int i) -> int {
        const QChar c = sql[i];
        if (c == QLatin1Char('?'))
            throw Exception(QStringLiteral("Use parámetros :nombre en lugar de '?' en la sentencia"),
                            QStringLiteral("EDatabaseError"));
        if (c != QLatin1Char(':'))
            return 1;
        // Consuming both characters keeps the second colon of a cast-like :: from starting a
        // parameter.
        if (i + 1 < n && (sql[i + 1] == QLatin1Char(':') || sql[i + 1] == QLatin1Char('=')))
            return 2;
        // In :::name the first two colons were consumed as a pair; this stops the third one from
        // starting a parameter.
        if (i > 0 && sql[i - 1] == QLatin1Char(':'))
            return 1;
        if (i + 1 >= n || !isNameStart(sql[i + 1]))
            return 1;
        int j = i + 1;
        while (j < n && isNameChar(sql[j]))
            ++j;
        Placeholder ph;
        ph.start = i;
        ph.length = j - i;
        ph.name = sql.mid(i + 1, j - i - 1);
        bool seen = false;
        // Names that differ only in case count as one and keep the first spelling, while each
        // placeholder keeps its own.
        for (const QString &known : p.names)
            if (known.compare(ph.name, Qt::CaseInsensitive) == 0)
                seen = true;
        if (!seen)
            p.names << ph.name;
        p.placeholders.push_back(ph);
        return j - i;
    });
    return p;
}

QString SqlText::positional(const Parsed &parsed, const std::function<QVariant(const QString &)> &valueOf,
                            QVariantList &bound)
{
    bound.clear();
    QString out;
    out.reserve(parsed.text.size());
    int at = 0;
    // Example: a = :x AND b IN (:l) with x = 5 and l = (1, 2) becomes a = ? AND b IN (?, ?) with
    // 5, 1, 2 bound. valueOf is asked once per occurrence.
    for (const Placeholder &ph : parsed.placeholders) {
        out += QStringView(parsed.text).mid(at, ph.start - at);
        const QVariant v = valueOf(ph.name);
        const int id = v.typeId();
        if (id == QMetaType::QVariantList || id == QMetaType::QStringList) {
            const QVariantList list = v.toList();
            // IN () is a syntax error in MySQL, whereas IN (NULL) is valid and matches no row.
            if (list.isEmpty()) {
                out += QLatin1String("?");
                bound << QVariant();
            }
            for (int k = 0; k < list.size(); ++k) {
                out += k ? QLatin1String(", ?") : QLatin1String("?");
                bound << list[k];
            }
        } else {
            out += QLatin1Char('?');
            bound << v;
        }
        at = ph.start + ph.length;
    }
    out += QStringView(parsed.text).mid(at);
    return out;
}

bool SqlText::isRead(const QString &sql)
{
    QStringList words;
    const int n = int(sql.size());
    scanCode(sql, [&](int i) -> int {
        if (!sql[i].isLetter())
            return 1;
        // Drops the rest of names such as @update or t.delete, which would otherwise pass for
        // keywords.
        if (i > 0 && (isNameChar(sql[i - 1]) || sql[i - 1] == QLatin1Char('@') || sql[i - 1] == QLatin1Char('.')))
            return 1;
        int j = i;
        while (j < n && isNameChar(sql[j]))
            ++j;
        words << sql.mid(i, j - i).toUpper();
        return j - i;
    });
    if (words.isEmpty())
        return false;
    const QString first = words.first();
    // SELECT with both INTO and OUTFILE writes a file on the server, so it does not count as a
    // read.
    if (first == QLatin1String("SELECT") || first == QLatin1String("SHOW") || first == QLatin1String("DESCRIBE") ||
        first == QLatin1String("DESC") || first == QLatin1String("EXPLAIN"))
        return !words.contains(QLatin1String("INTO")) || !words.contains(QLatin1String("OUTFILE"));
    if (first == QLatin1String("WITH")) {
        // The main verb follows the common table expressions, so the first word is not enough and
        // the whole list is searched.
        for (const QString &w : words)
            if (w == QLatin1String("INSERT") || w == QLatin1String("UPDATE") || w == QLatin1String("DELETE") ||
                w == QLatin1String("REPLACE"))
                return false;
        return true;
    }
    return false;
}

QString SqlText::quoteIdentifier(const QString &name)
{
    QStringList parts;
    // Every dot separates two parts, so a name that itself contains a dot cannot be passed.
    // Doubling inner backquotes keeps them from closing the quoted name.
    for (QString part : name.split(QLatin1Char('.'))) {
        part.replace(QLatin1String("`"), QLatin1String("``"));
        parts << QLatin1Char('`') + part + QLatin1Char('`');
    }
    return parts.join(QLatin1Char('.'));
}
