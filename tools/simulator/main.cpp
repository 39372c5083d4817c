// Live-frame simulator for the local sandbox: publishes frames of demo devices to the broker, as
// the service does: vehicles driving loops around their last position, parking with the ignition
// off, now and then a "BOTON SOS" alert, and geofence events at their base.
//   simulator [--env FILE] [--rate N] [--count N] [--duration S] [--seed N] [--topic-host HOST]
//             [--ids ID,ID,... --user CODE [--lat L --lon L]] [--quiet]
// Connection values come from the sandbox environment file (--env, else $ZRZ_SANDBOX_ENV).
// Devices are read from the sandbox database (dispositivos) unless --ids is given; each frame
// goes to "<topic host>/usr/<user code>" of every user the device belongs to.
#include "base/EnvFile.h"
#include "base/Numbers.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QTextStream>

#include <mosquitto.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <random>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Written by the signal handler and polled by the sending loop, which then leaves in the normal
// way and disconnects.
std::atomic<bool> g_stop{false};

void onSignal(int) { g_stop = true; }

QMap<QString, QString> readEnv(const QString &path) { return EnvFile::read(path); }

// Length of a degree of latitude; a degree of longitude is this times the cosine of the latitude.
constexpr double kMetresPerDegree = 111320.0;
constexpr double kPi = 3.14159265358979323846;

struct Point {
    double lat = 0;
    double lon = 0;
};

// Treats the ground as flat, which is close enough over the few kilometres of a loop. A difference
// of 0.01 degrees is 1113.2 m northwards, but 556.6 m eastwards at latitude 60.
double metresBetween(const Point &a, const Point &b)
{
    const double dy = (b.lat - a.lat) * kMetresPerDegree;
    const double dx = (b.lon - a.lon) * kMetresPerDegree * std::cos(a.lat * kPi / 180);
    return std::hypot(dx, dy);
}

// East goes first into atan2, so the angle counts clockwise from north. Due west gives -90,
// returned as 270.
double bearing(const Point &a, const Point &b)
{
    const double dy = b.lat - a.lat;
    const double dx = (b.lon - a.lon) * std::cos(a.lat * kPi / 180);
    double deg = std::atan2(dx, dy) * 180 / kPi;
    return deg < 0 ? deg + 360 : deg;
}

// Something to report in one frame: name, code and flag fill the first, third and ninth values,
// and `geofence` puts one more value in front of them all.
struct Event {
    QString name;
    QString code;
    QString flag;
    bool geofence = false;
};

// One simulated vehicle: it drives from waypoint to waypoint of a closed loop that starts at its
// base, parks at some of them with the ignition off, and falls asleep when parked long.
class Vehicle {
public:
    // The generator is shared by the whole fleet, so a vehicle's route depends on the seed and on
    // the vehicles built before it.
    Vehicle(QString id, Point base, QStringList users, std::mt19937 &rng)
        : m_id(std::move(id)), m_users(std::move(users)), m_base(base), m_pos(base)
    {
        std::uniform_real_distribution<double> radius(600, 3500);
        std::uniform_real_distribution<double> turn(0, 2 * kPi);
        // With the base added, the loop has 5 to 9 stops.
        const int n = std::uniform_int_distribution<int>(4, 8)(rng);
        const double start = turn(rng);
        m_route.push_back(base);
        for (int i = 0; i < n; ++i) {
            // Stops are spread evenly by angle from a random first heading, 90 degrees apart when
            // n is 4; the radius drawn for each makes the loop irregular.
            const double a = start + 2 * kPi * i / n;
            const double r = radius(rng);
            m_route.push_back({base.lat + r * std::cos(a) / kMetresPerDegree,
                               base.lon + r * std::sin(a) / (kMetresPerDegree * std::cos(base.lat * kPi / 180))});
        }
        m_cruise = std::uniform_real_distribution<double>(25, 60)(rng);
        // Some start parked, so the fleet does not move in step.
        if (rng() % 3 == 0) {
            // Starts parked without queueing an engine-off event, since nothing was switched off
            // during the run.
            m_parkedFor = std::uniform_real_distribution<double>(5, 40)(rng);
            m_ignition = false;
        }
    }

    const QString &id() const { return m_id; }
    const QStringList &users() const { return m_users; }

    // Moves the vehicle on by `dt` seconds and returns the values of its next frame.
    QStringList step(double dt, std::mt19937 &rng)
    {
        // Keeps a vehicle from leaping after a long gap between its frames: at the top speed of 95
        // km/h, 30 s is about 792 m.
        dt = std::min(dt, 30.0);
        double speed = 0;
        // A positive m_parkedFor is what marks a vehicle as parked. The step in which it runs out
        // still reports speed 0, and driving begins with the next one.
        if (m_parkedFor > 0) {
            m_parkedFor -= dt;
            m_parkedTime += dt;
            // With 5 s steps, the 19th step (95 s) is the first past the limit. The flag keeps the
            // event to one per parking.
            if (!m_sleeping && m_parkedTime > 90) {
                m_sleeping = true;
                m_events.push_back({QStringLiteral("ENTRA A MODO DORMIDO"), QStringLiteral("91"), QStringLiteral("2")});
            }
            if (m_parkedFor <= 0) {
                // Queued before the engine start, so the frames tell of waking first.
                if (m_sleeping) {
                    m_sleeping = false;
                    m_events.push_back({QStringLiteral("SALE DE MODO DORMIDO"), QStringLiteral("92"), QStringLiteral("2")});
                }
                m_ignition = true;
                m_parkedTime = 0;
                m_events.push_back({QStringLiteral("SE ENCENDIO MOTOR"), QStringLiteral("4"), QStringLiteral("2")});
            }
        } else {
            // Varies around the vehicle's own cruising speed; the lower bound keeps a driving
            // vehicle moving.
            speed = std::clamp(m_cruise + std::normal_distribution<double>(0, 6)(rng), 5.0, 95.0);
            // From km/h to metres in this step: 54 km/h over 5 s is 75 m.
            double left = speed / 3.6 * dt;
            // One step may pass several stops. With 75 m to go and a stop 30 m ahead, the vehicle
            // moves to the stop and spends the other 45 m towards the next.
            while (left > 0) {
                const Point &target = m_route[m_next];
                const double d = metresBetween(m_pos, target);
                m_course = bearing(m_pos, target);
                if (d > left) {
                    // Here d is greater than `left`, which is positive, so the division is sound
                    // and the fraction stays below 1.
                    const double f = left / d;
                    m_pos.lat += (target.lat - m_pos.lat) * f;
                    m_pos.lon += (target.lon - m_pos.lon) * f;
                    break;
                }
                m_pos = target;
                left -= d;
                arrived(rng);
                // Arriving may have started a parking; the rest of the distance is then dropped
                // and the frame shows speed 0.
                if (m_parkedFor > 0) {
                    speed = 0;
                    break;
                }
            }
            // Looks only at where the step ended, so a circle entered and left within one step
            // gives no event.
            updateGeofence();
        }
        // About one frame in a thousand queues an alert, behind the events already waiting.
        if (rng() % 1000 == 0)
            m_events.push_back({QStringLiteral("BOTON SOS"), QStringLiteral("2"), QStringLiteral("1")});

        // A frame carries one event, or a plain position when none waits. The others stay queued
        // for later frames, so waking and engine start take two; position and time are those of
        // the sending frame, not of the event.
        Event e{QStringLiteral("POSICION"), QStringLiteral("1"), QStringLiteral("0")};
        if (!m_events.empty()) {
            e = m_events.front();
            m_events.pop_front();
        }
        // Twelve flags, of which the fifth is the ignition: "000010000000" when it is on.
        QString status(12, QLatin1Char('0'));
        if (m_ignition)
            status[4] = QLatin1Char('1');
        // The order of the values is the frame format, and main joins them with commas, so a value
        // must not contain one.
        QStringList v = {e.name,
                         m_id,
                         e.code,
                         Numbers::fixed(m_pos.lat, 6),
                         Numbers::fixed(m_pos.lon, 6),
                         Numbers::fixed(speed, 1),
                         QString::number(int(m_course)),
                         QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")),
                         e.flag,
                         Numbers::fixed(m_ignition ? 13.6 : 12.3, 1),
                         QStringLiteral("4.1"),
                         QStringLiteral("0"),
                         status,
                         QStringLiteral("0"),
                         QStringLiteral("0"),
                         QStringLiteral("0")};
        // Shifts the other values by one place, so a reader has to look at the first value before
        // using positions.
        if (e.geofence)
            v.prepend(QStringLiteral("EVENTO GEOCERCA"));
        return v;
    }

private:
    // Called with the vehicle standing on the stop m_next; picks the following one and may begin a
    // parking.
    void arrived(std::mt19937 &rng)
    {
        // Wraps to index 0, the base, which closes the loop: with 6 points, 0 follows 5.
        m_next = (m_next + 1) % int(m_route.size());
        // One arrival in three parks, for 20 to 150 s, so only the longer parkings reach sleep.
        if (rng() % 3 == 0) {
            m_parkedFor = std::uniform_real_distribution<double>(20, 150)(rng);
            m_parkedTime = 0;
            m_ignition = false;
            m_events.push_back({QStringLiteral("SE APAGO MOTOR"), QStringLiteral("5"), QStringLiteral("2")});
        }
    }

    // A circle of 300 m around the base.
    void updateGeofence()
    {
        // Compares with the last known side, so only a crossing queues an event, not each frame
        // inside or outside.
        const bool inside = metresBetween(m_pos, m_base) < 300;
        if (inside == m_insideBase)
            return;
        m_insideBase = inside;
        m_events.push_back({inside ? QStringLiteral("ENTRADA A GEOCERCA BASE") : QStringLiteral("SALIDA DE GEOCERCA BASE"),
                            QStringLiteral("20"), QStringLiteral("2"), true});
    }

    QString m_id;
    QStringList m_users;
    Point m_base;
    Point m_pos;
    // The base is element 0; the route stays fixed after construction.
    std::vector<Point> m_route;
    // The vehicle starts on element 0, so its first target is 1.
    int m_next = 1;
    double m_cruise = 40;
    double m_course = 0;
    double m_parkedFor = 0;
    double m_parkedTime = 0;
    bool m_ignition = true;
    bool m_sleeping = false;
    // True because the vehicle starts at its base, which makes a departure the first possible
    // geofence event.
    bool m_insideBase = true;
    // Oldest first; step adds as things happen and takes at most one for each frame.
    std::deque<Event> m_events;
};

struct Options {
    QString envFile;
    double rate = 0;          // frames per second over all devices; 0: one per device every 5 s
    // A negative value means no limit, for the duration too; 0 ends the run without a frame.
    long long count = -1;     // stop after this many frames
    double duration = -1;     // stop after this many seconds
    unsigned seed = 0;
    QString topicHost;
    QStringList ids;
    QString user;
    // Used for the devices given with --ids, and for database devices whose position is 0,0.
    Point start{-12.046374, -77.042793};
    bool quiet = false;
};

// Being noreturn, it lets callers go on as if the checked condition held.
[[noreturn]] void usage(const char *why)
{
    std::fprintf(stderr,
                 "simulator: %s\n"
                 "usage: simulator [--env FILE] [--rate N] [--count N] [--duration S] [--seed N]\n"
                 "                 [--topic-host HOST] [--ids ID,ID,... --user CODE [--lat L --lon L]] [--quiet]\n",
                 why);
    std::exit(2);
}

Options parseArgs(const QStringList &args)
{
    Options o;
    o.envFile = qEnvironmentVariable("ZRZ_SANDBOX_ENV");
    // A random seed unless --seed replaces it below, so runs differ by default.
    o.seed = unsigned(std::random_device{}());
    for (int i = 1; i < args.size(); ++i) {
        const QString &a = args.at(i);
        // Moves the loop's own index on, so the value is not then read as an option.
        auto next = [&]() -> QString {
            if (i + 1 >= args.size())
                usage(qPrintable(QStringLiteral("%1 needs a value").arg(a)));
            return args.at(++i);
        };
        // Stays true for options without a number, so one check after the chain serves them all.
        bool ok = true;
        if (a == QLatin1String("--env"))
            o.envFile = next();
        else if (a == QLatin1String("--rate"))
            o.rate = next().toDouble(&ok);
        else if (a == QLatin1String("--count"))
            o.count = next().toLongLong(&ok);
        else if (a == QLatin1String("--duration"))
            o.duration = next().toDouble(&ok);
        else if (a == QLatin1String("--seed"))
            o.seed = next().toUInt(&ok);
        else if (a == QLatin1String("--topic-host"))
            o.topicHost = next();
        else if (a == QLatin1String("--ids"))
            o.ids = next().split(QLatin1Char(','), Qt::SkipEmptyParts);
        else if (a == QLatin1String("--user"))
            o.user = next();
        else if (a == QLatin1String("--lat"))
            o.start.lat = next().toDouble(&ok);
        else if (a == QLatin1String("--lon"))
            o.start.lon = next().toDouble(&ok);
        else if (a == QLatin1String("--quiet"))
            o.quiet = true;
        else if (a == QLatin1String("--help") || a == QLatin1String("-h"))
            usage("live frames for the sandbox broker");
        else
            usage(qPrintable(QStringLiteral("unknown option %1").arg(a)));
        if (!ok)
            usage(qPrintable(QStringLiteral("bad value for %1").arg(a)));
    }
    if (o.rate < 0)
        usage("--rate must not be negative");
    if (!o.ids.isEmpty() && o.user.isEmpty())
        usage("--ids needs --user");
    return o;
}

struct DeviceRow {
    QString id;
    Point pos;
    QStringList users;
};

// Gives one entry for each device ID, with its users merged. An empty list with an empty `error`
// means the query worked but found no active device.
std::vector<DeviceRow> devicesFromDatabase(const QMap<QString, QString> &env, QString &error)
{
    std::vector<DeviceRow> rows;
    {
        // The inner block destroys the query and the connection object before removeDatabase,
        // which needs the connection to be out of use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), QStringLiteral("simulator"));
        db.setHostName(env.value(QStringLiteral("DB_HOST")));
        db.setPort(env.value(QStringLiteral("DB_PORT")).toInt());
        db.setDatabaseName(env.value(QStringLiteral("DB_NAME"), QStringLiteral("derozezed")));
        db.setUserName(env.value(QStringLiteral("DB_USER")));
        db.setPassword(env.value(QStringLiteral("DB_PASSWORD")));
        db.setConnectOptions(
            QStringLiteral("SSL_CA=%1;MYSQL_OPT_CONNECT_TIMEOUT=5").arg(env.value(QStringLiteral("DB_CA"))));
        if (!db.open()) {
            error = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("SELECT ID, ULAT, ULON, USUARIO FROM dispositivos WHERE ACTIVO = 1 "
                                       "ORDER BY ID, COPIA, USUARIO"))) {
                error = q.lastError().text();
            } else {
                // Holds positions in `rows`, not pointers, because push_back may move the
                // elements. Rows A/u1, A/u2 and B/u1 become two devices, A with both users and the
                // place of its first row.
                QMap<QString, size_t> index;
                while (q.next()) {
                    const QString id = q.value(0).toString();
                    const QString user = q.value(3).toString();
                    auto it = index.find(id);
                    if (it == index.end()) {
                        index.insert(id, rows.size());
                        rows.push_back({id, {q.value(1).toDouble(), q.value(2).toDouble()}, {user}});
                    } else if (!rows[*it].users.contains(user)) {
                        rows[*it].users << user;
                    }
                }
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("simulator"));
    return rows;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const Options opt = parseArgs(app.arguments());
    if (opt.envFile.isEmpty())
        usage("no sandbox environment file (--env or ZRZ_SANDBOX_ENV; scripts/sandbox/start prints it)");
    const QMap<QString, QString> env = readEnv(opt.envFile);
    if (!env.contains(QStringLiteral("MQTT_PORT")))
        usage(qPrintable(QStringLiteral("cannot read %1").arg(opt.envFile)));
    // Topics begin with the database host unless overridden, not with the broker's address.
    const QString topicHost = opt.topicHost.isEmpty() ? env.value(QStringLiteral("DB_HOST")) : opt.topicHost;

    std::vector<DeviceRow> rows;
    if (!opt.ids.isEmpty()) {
        for (const QString &id : opt.ids)
            rows.push_back({id, opt.start, {opt.user}});
    } else {
        QString error;
        rows = devicesFromDatabase(env, error);
        if (rows.empty()) {
            std::fprintf(stderr, "simulator: no demo devices in the database%s%s\n"
                                 "  (start the sandbox with --demo to load db/demo.sql, or pass --ids and --user)\n",
                         error.isEmpty() ? "" : ": ", qPrintable(error));
            return 1;
        }
    }

    // The same seed and devices give the same routes, but not the same frames, because each step
    // follows the real clock.
    std::mt19937 rng(opt.seed);
    std::vector<Vehicle> fleet;
    for (DeviceRow &r : rows) {
        // A position of 0,0 is taken as no position reported yet.
        if (r.pos.lat == 0 && r.pos.lon == 0)
            r.pos = opt.start;
        fleet.emplace_back(r.id, r.pos, r.users, rng);
    }
    // Twenty devices give 4 frames a second, one each 5 s. Three would give 0.6, so the minimum of
    // 1 applies and each reports every 3 s.
    const double rate = opt.rate > 0 ? opt.rate : std::max(1.0, double(fleet.size()) / 5.0);

    mosquitto_lib_init();
    // The process number lets simulators run side by side; a broker drops the earlier client when
    // another connects with its id.
    const QByteArray clientId = QStringLiteral("zrz_simulator_%1").arg(::getpid()).toUtf8();
    mosquitto *m = mosquitto_new(clientId.constData(), true, nullptr);
    // The protocol version has to be chosen before connecting.
    mosquitto_int_option(m, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
    mosquitto_username_pw_set(m, env.value(QStringLiteral("MQTT_USER")).toUtf8().constData(),
                              env.value(QStringLiteral("MQTT_PASSWORD")).toUtf8().constData());
    mosquitto_reconnect_delay_set(m, 1, 1, false);
    const QByteArray host = env.value(QStringLiteral("MQTT_HOST")).toUtf8();
    int rc = mosquitto_connect(m, host.constData(), env.value(QStringLiteral("MQTT_PORT")).toInt(), 30);
    if (rc != MOSQ_ERR_SUCCESS) {
        // For MOSQ_ERR_ERRNO the cause is in errno, not in the library's own code.
        std::fprintf(stderr, "simulator: cannot connect to the broker at %s:%s: %s\n", host.constData(),
                     qPrintable(env.value(QStringLiteral("MQTT_PORT"))),
                     rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc));
        return 1;
    }
    // Starts the library's network thread, which handles traffic and reconnects while this thread
    // paces the frames.
    mosquitto_loop_start(m);
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);

    // One topic for each user, built once; users shared by several devices fall on the same key.
    QMap<QString, QByteArray> topics;
    for (const Vehicle &v : fleet)
        for (const QString &u : v.users())
            topics.insert(u, (topicHost + QStringLiteral("/usr/") + u).toUtf8());
    if (!opt.quiet)
        std::fprintf(stderr, "simulator: %zu devices, %lld topics (%s), %.1f frames/s\n", fleet.size(),
                     static_cast<long long>(topics.size()), qPrintable(QStringList(topics.keys()).join(QLatin1Char(' '))),
                     rate);

    using SteadyClock = std::chrono::steady_clock;
    const auto t0 = SteadyClock::now();
    // One time for each vehicle, in fleet order; a vehicle's first step counts from the start of
    // the run.
    std::vector<SteadyClock::time_point> last(fleet.size(), t0);
    long long sent = 0;
    long long failed = 0;
    long long reportedAt = 0;
    auto lastReport = t0;
    size_t next = 0;
    while (!g_stop) {
        const auto now = SteadyClock::now();
        const double elapsed = std::chrono::duration<double>(now - t0).count();
        if (opt.duration >= 0 && elapsed >= opt.duration)
            break;
        // Frames that should have gone out by now, counted from the start so that a late wake-up
        // is made good. At 4 frames a second, 1.6 s gives 6 + 1 = 7; the extra one sends the first
        // frame at once.
        const long long due = std::max<long long>(1, (long long)(elapsed * rate) + 1);
        while (sent < due && !g_stop && (opt.count < 0 || sent < opt.count)) {
            Vehicle &v = fleet[next];
            const auto t = SteadyClock::now();
            // Time since this vehicle's own last frame, as the vehicles take turns.
            const double dt = std::chrono::duration<double>(t - last[next]).count();
            last[next] = t;
            // Steps once for each frame, however many users get it, so they all receive the same
            // text.
            const QByteArray payload = v.step(dt, rng).join(QLatin1Char(',')).toUtf8();
            for (const QString &u : v.users()) {
                const QByteArray &topic = topics[u];
                // Sent at QoS 0 and not retained: `failed` counts messages the library refused,
                // not those lost on the way.
                if (mosquitto_publish(m, nullptr, topic.constData(), int(payload.size()), payload.constData(), 0,
                                      false) != MOSQ_ERR_SUCCESS)
                    ++failed;
            }
            ++sent;
            next = (next + 1) % fleet.size();
        }
        if (opt.count >= 0 && sent >= opt.count)
            break;
        // The rate shown covers the time since the last report, not the whole run.
        if (!opt.quiet && now - lastReport >= std::chrono::seconds(5)) {
            std::fprintf(stderr, "simulator: %lld frames sent (%.0f/s)%s\n", sent,
                         double(sent - reportedAt) / std::chrono::duration<double>(now - lastReport).count(),
                         failed ? qPrintable(QStringLiteral(", %1 not published").arg(failed)) : "");
            reportedAt = sent;
            lastReport = now;
        }
        // Sleep until the next frame is due, at most 50 ms, so a stop is seen soon.
        const double wait = std::min(0.05, std::max(0.0, double(sent) / rate - elapsed));
        if (wait > 0.0005)
            std::this_thread::sleep_for(std::chrono::duration<double>(wait));
    }
    // Queued frames go out before the DISCONNECT.
    mosquitto_disconnect(m);
    // Without force this waits for the network thread to end, which it does because of the
    // disconnect before it; the client may be destroyed only after that.
    mosquitto_loop_stop(m, false);
    mosquitto_destroy(m);
    mosquitto_lib_cleanup();
    if (!opt.quiet)
        std::fprintf(stderr, "simulator: %lld frames sent%s\n", sent,
                     failed ? qPrintable(QStringLiteral(", %1 not published").arg(failed)) : "");
    // One refused message is enough for a failing exit status, which scripts can test.
    return failed ? 1 : 0;
}
