#pragma once

#include <QByteArrayView>
#include <QString>
#include <optional>

/// Bytes as UTF-8 text, a leading byte-order mark dropped; nullopt when they are not strictly UTF-8
/// (overlong forms, surrogates, code points above U+10FFFF and a sequence cut off at the end all count).
std::optional<QString> DecodeUtf8Strictly(QByteArrayView bytes);
