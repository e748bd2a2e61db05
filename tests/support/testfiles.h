#pragma once

// Reading and writing whole files in tests.

#include <QByteArray>
#include <QFile>
#include <QtTest>

/// The file's bytes, or "<unreadable>" when it can't be opened (so a missing file never equals an empty one).
inline QByteArray ReadFileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

inline void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}
