/*
 * Chooses a message by the exception's type first, then its what() text, with a fixed fallback
 * that also covers null.
 */
#include "workerfailure.h"

#include <new>

QString WorkerFailureMessage(const std::exception *error)
{
    if (dynamic_cast<const std::bad_alloc *>(error))
        return QStringLiteral("Not enough memory for the reply");
    if (error && *error->what())
        return QString::fromLocal8Bit(error->what());
    return QStringLiteral("Unexpected failure");
}
