/*
 * Reads KEY='value' lines into a map; a repeated key keeps its last value.
 */
#include "EnvFile.h"

#include <QFile>
#include <QTextStream>

QMap<QString, QString> EnvFile::read(const QString &path)
{
    QMap<QString, QString> m;
    QFile f(path);
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Text))
        return m;
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        const int eq = int(line.indexOf(QLatin1Char('=')));
        // Skips lines without '=' (eq is -1) and lines with an empty key (eq is 0).
        if (line.startsWith(QLatin1Char('#')) || eq <= 0)
            continue;
        QString v = line.mid(eq + 1);
        // The size check keeps a lone quote from counting as both ends.
        if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))
            v = v.mid(1, v.size() - 2);
        m.insert(line.left(eq), v);
    }
    return m;
}

QMap<QString, QString> EnvFile::sandbox() { return read(qEnvironmentVariable("ZRZ_SANDBOX_ENV")); }
