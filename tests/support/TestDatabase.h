#pragma once
// Databases of a test's own in the sandbox MariaDB: db/schema.sql (and db/demo.sql) loaded as
// root through the server's socket into `<prefix>_derozezed`, `<prefix>_dazeziziza` and
// `<prefix>_denuncias`. The prefix must start with "zrz_test_" (the client account's grant).
#include "dataset/Connection.h"

#include <QByteArray>
#include <QString>

namespace TestDatabase {

// A prefix unique to this process: "zrz_test_<name>_<pid>".
QString prefix(const QString &name);
// Creates the databases; the error text, empty when it worked.
QString create(const QString &prefix, bool demo);
void drop(const QString &prefix);
// The client account on `<prefix>_derozezed`.
Connection::Settings settings(const QString &prefix);
// The client account on a database by its full name.
Connection::Settings sandboxSettings(const QString &database);
// Runs SQL as root; the client's error text, empty when it worked.
QString runAsRoot(const QByteArray &sql);
// A file of the repository by its relative path.
QString repoFile(const QString &relative);
// Loads db/demo.sql once into the sandbox's shared database (`admin` is connected to it), under a
// lock in the sandbox folder so that test processes running at the same time do not load it over
// each other; the error text, empty when it worked.
QString ensureDemo(Connection &admin);

} // namespace TestDatabase
