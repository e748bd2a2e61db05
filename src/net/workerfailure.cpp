/*
 * Runs an attempt and turns whatever it throws into fields of a returned WorkerAttempt, so that
 * the caller checks a result instead of catching.
 */
#include "workerfailure.h"

#include "httpclient.h"

#include <new>

QString WorkerFailureMessage(const std::exception *error)
{
    // Tested before what() is read: bad_alloc is a std::exception too, and the next branch would
    // return the library's own text for it.
    if (dynamic_cast<const std::bad_alloc *>(error))
        return QStringLiteral("Not enough memory for the reply");
    if (error && *error->what())
        return QString::fromLocal8Bit(error->what());
    return QStringLiteral("Unexpected failure");
}

WorkerAttempt RunWorkerAttempt(const std::function<void()> &attempt)
{
    WorkerAttempt result;
    try {
        attempt();
    } catch (const HttpError &error) {
        if (error.kind() == HttpError::Kind::Cancelled)
            result.cancelled = true;
        else
            result.failure = error.message();
        result.httpStatus = error.httpStatus();
        result.retryAfter = error.retryAfter();
    } catch (const std::exception &error) {
        result.failure = WorkerFailureMessage(&error);
    } catch (...) {
        result.failure = WorkerFailureMessage(nullptr);
    }
    return result;
}
