/*
 * The new cursor gets its rows by sharing the source's store.
 */
#include "CloneCursor.h"

CloneCursor::CloneCursor(DataSet &source, const QString &name, QObject *parent) : DataSet(name, parent)
{
    shareStore(source);
}
