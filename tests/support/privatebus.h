#pragma once

// A private D-Bus session bus for tests: a dbus-daemon configuration that listens in a folder of the test's
// own and lets any name be owned, so no service of the desktop can answer.

#include <QByteArray>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTemporaryDir>

inline QByteArray PrivateSessionBusConfig(const QString &listenDir)
{
    return QStringLiteral("<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                          "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                          "<busconfig><type>session</type><listen>unix:dir=%1</listen><auth>EXTERNAL</auth>"
                          "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
                          "<allow eavesdrop=\"true\"/><allow own=\"*\"/>"
                          "</policy></busconfig>\n")
        .arg(listenDir)
        .toUtf8();
}

/// A dbus-daemon of the test's own on that configuration, ended by stop() or with the object.
class PrivateSessionBus
{
public:
    ~PrivateSessionBus() { stop(); }

    static QString daemonPath() { return QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")); }

    /// Starts the daemon and answers the bus's address; an empty text when it could not start.
    QString start()
    {
        const QString daemon = daemonPath();
        if (daemon.isEmpty() || !m_dir.isValid())
            return {};
        const QString config = m_dir.filePath(QStringLiteral("bus.conf"));
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly) || file.write(PrivateSessionBusConfig(m_dir.path())) < 0)
            return {};
        file.close();
        m_daemon.start(daemon,
            { QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                QStringLiteral("--print-address=1") });
        if (!m_daemon.waitForStarted() || !m_daemon.waitForReadyRead(10000))
            return {};
        return QString::fromUtf8(m_daemon.readLine()).trimmed();
    }

    void stop()
    {
        if (m_daemon.state() != QProcess::NotRunning) {
            m_daemon.terminate();
            m_daemon.waitForFinished(5000);
        }
    }

private:
    QTemporaryDir m_dir;
    QProcess m_daemon;
};
