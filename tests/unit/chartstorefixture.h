#pragma once

// The local store's tests share these: small replies that tell which query they belong to, and ways to
// look at the store's file as another program would.

#include "store/chartstore.h"
#include "store/storedreply.h"

#include <QDir>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStringList>
#include <QtTest>
#include <vector>

inline const QDateTime FetchedAt = QDateTime(QDate(2024, 3, 9), QTime(14, 5, 7, 250), Qt::UTC);

inline QByteArray bits(const std::vector<double> &values)
{
    return QByteArray(reinterpret_cast<const char *>(values.data()), qsizetype(values.size() * sizeof(double)));
}

/// A small reply whose values tell which query it belongs to.
inline ChartReply replyFor(int n)
{
    return ReadChartReply(QStringLiteral(R"({"prices":[[1700000000000,%1.25],[1700000300000,%1.5]],)"
                                         R"("market_caps":[[1700000000000,%1e9],[1700000300000,%1e9]]})")
                              .arg(n));
}

inline ChartQueryKey keyFor(int n)
{
    return { QStringLiteral("coin-%1").arg(n), QStringLiteral("usd"), QString::number(n) };
}

/// The query's stored reply is the one written for it.
inline bool holdsReplyFor(const std::optional<StoredChart> &stored, int n)
{
    return stored && stored->reply.lastPriceText == QStringLiteral("%1.5").arg(n);
}

/// The set-aside stores, without their journals.
inline QStringList setAsideFiles(const QString &folder)
{
    QStringList names
        = QDir(folder).entryList({ QStringLiteral("cache.sqlite.damaged-*") }, QDir::Files | QDir::Dirs, QDir::Name);
    names.removeIf([](const QString &name) { return name.endsWith(u"-wal") || name.endsWith(u"-journal"); });
    return names;
}

/// Runs one statement on the file through a connection of its own, as another program would.
inline bool execOnFile(const QString &path, const QString &sql)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("other"));
        db.setDatabaseName(path);
        ok = db.open() && QSqlQuery(db).exec(sql);
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other"));
    return ok;
}

/// A store with one query in it, as the tests' starting point.
inline void storeOne(ChartStore &store, int n = 1)
{
    QVERIFY(store.putChart(keyFor(n), replyFor(n), FetchedAt));
    QVERIFY(holdsReplyFor(store.chart(keyFor(n)), n));
}

