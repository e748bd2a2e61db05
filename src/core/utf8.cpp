#include "utf8.h"

#include <QStringDecoder>

std::optional<QString> DecodeUtf8Strictly(QByteArrayView bytes)
{
    // Stateless: a sequence cut off at the end is an error too, not held back for more input.
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}
