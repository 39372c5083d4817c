#pragma once
// SQL text with :name parameters, rewritten to positional placeholders with one bound value per
// occurrence (QMYSQL mishandles a name used twice), so no value ever becomes SQL text. Quoted
// texts, quoted names, comments, "::" and ":=" are left alone. A list value (QVariantList or
// QStringList) binds one placeholder per element, for IN lists; an empty list binds one NULL.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

namespace SqlText {

struct Placeholder {
    int start = 0;   // position of the ':'
    int length = 0;  // including the ':'
    QString name;
};

struct Parsed {
    QString text;
    std::vector<Placeholder> placeholders;  // in text order
    QStringList names;                      // each name once, in order of first use
};

// Throws Exception for a '?' placeholder outside quotes and comments.
Parsed parse(const QString &sql);

// The positional text of `parsed`; `bound` receives the values in order. `valueOf` gives the
// value of a parameter name.
QString positional(const Parsed &parsed, const std::function<QVariant(const QString &)> &valueOf,
                   QVariantList &bound);

// True when the statement only reads: SELECT, SHOW, DESCRIBE, EXPLAIN, or WITH without a write.
bool isRead(const QString &sql);

// `name` (or `schema`.`name`) quoted as a MySQL identifier.
QString quoteIdentifier(const QString &name);

} // namespace SqlText
