/*
 * Answers setting lookups from overrides in memory first, then from an INI file opened on first
 * use. text(), integer() and flag() go through value(), so overrides reach them too. One mutex
 * guards the path, the QSettings object and the overrides; setFilePath() and reload() drop the
 * object, and the next lookup that needs the file creates a new one.
 */
#include "Settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QHash>
#include <QSettings>
#include <memory>
#include <mutex>

namespace {
// Recursive because value() holds it while settings() calls filePath(), which locks it again.
std::recursive_mutex g_lock;
QString g_path;
std::unique_ptr<QSettings> g_settings;
QHash<QString, QVariant> g_overrides;

// Call with g_lock held.
QSettings &settings()
{
    if (!g_settings) {
        g_settings = std::make_unique<QSettings>(Settings::filePath(), QSettings::IniFormat);
    }
    return *g_settings;
}
} // namespace

QString Settings::filePath()
{
    std::lock_guard guard(g_lock);
    if (!g_path.isEmpty())
        return g_path;
    const QString dir = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QDir::currentPath();
    return QDir(dir).filePath(QStringLiteral("zaruruzeza.ini"));
}

void Settings::setFilePath(const QString &path)
{
    std::lock_guard guard(g_lock);
    g_path = path;
    g_settings.reset();
}

QVariant Settings::value(const QString &key, const QVariant &defaultValue)
{
    std::lock_guard guard(g_lock);
    auto it = g_overrides.constFind(key);
    if (it != g_overrides.constEnd())
        return *it;
    return settings().value(key, defaultValue);
}

QString Settings::text(const QString &key, const QString &defaultValue)
{
    return value(key, defaultValue).toString();
}

int Settings::integer(const QString &key, int defaultValue)
{
    bool ok = false;
    const int v = value(key, defaultValue).toInt(&ok);
    // Text such as 12a fails to convert and yields the default.
    return ok ? v : defaultValue;
}

bool Settings::flag(const QString &key, bool defaultValue)
{
    const QVariant v = value(key, defaultValue);
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed().toLower();
        if (s == QLatin1String("1") || s == QLatin1String("true") || s == QLatin1String("yes"))
            return true;
        if (s == QLatin1String("0") || s == QLatin1String("false") || s == QLatin1String("no"))
            return false;
        // An unknown word such as maybe yields the default, where toBool() would make it true.
        return defaultValue;
    }
    return v.toBool();
}

void Settings::setOverride(const QString &key, const QVariant &value)
{
    std::lock_guard guard(g_lock);
    g_overrides.insert(key, value);
}

void Settings::clearOverrides()
{
    std::lock_guard guard(g_lock);
    g_overrides.clear();
}

void Settings::reload()
{
    std::lock_guard guard(g_lock);
    // Overrides stay in force.
    g_settings.reset();
}
