#pragma once

// A private D-Bus session bus for tests: a dbus-daemon configuration that listens in a folder of the test's
// own and lets any name be owned, so no service of the desktop can answer.

#include <QByteArray>
#include <QString>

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
