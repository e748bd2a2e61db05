#pragma once

#include <QByteArrayView>
#include <QString>

/// Bytes read as Windows-1252, the ANSI code page of a Western desktop: one character per byte. The five
/// bytes of 0x80-0x9F that the code page leaves undefined keep their own code points, as Windows maps them.
QString DecodeWindows1252(QByteArrayView bytes);
