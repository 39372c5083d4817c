#include "TestEnv.h"

#include <QFile>
#include <QTextStream>

namespace {
const QMap<QString, QString> &values()
{
    static const QMap<QString, QString> map = [] {
        QMap<QString, QString> m;
        const QString path = qEnvironmentVariable("ZRZ_SANDBOX_ENV");
        QFile f(path);
        if (path.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Text))
            return m;
        QTextStream in(&f);
        while (!in.atEnd()) {
            const QString line = in.readLine().trimmed();
            const int eq = line.indexOf(QLatin1Char('='));
            if (line.startsWith(QLatin1Char('#')) || eq <= 0)
                continue;
            QString v = line.mid(eq + 1);
            if (v.size() >= 2 && v.startsWith(QLatin1Char('\'')) && v.endsWith(QLatin1Char('\'')))
                v = v.mid(1, v.size() - 2);
            m.insert(line.left(eq), v);
        }
        return m;
    }();
    return map;
}
} // namespace

bool TestEnv::available() { return values().contains(QStringLiteral("DB_PORT")); }
QString TestEnv::value(const QString &key) { return values().value(key); }
int TestEnv::port(const QString &key) { return values().value(key).toInt(); }
