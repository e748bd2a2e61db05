#pragma once

#include <QByteArray>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

/// What a worker thread reports for a failure that is not an HttpError: running out of memory on a
/// huge reply, or any other exception (error is null for one that is no std::exception). A worker
/// lets nothing escape its thread, which would end the program.
QString WorkerFailureMessage(const std::exception *error);

/// How a worker's attempt ended.
struct WorkerAttempt
{
    bool cancelled = false; ///< it ended with an HttpError of kind Cancelled: nothing is to be shown
    std::optional<QString> failure; ///< what went wrong otherwise: an HttpError's message, or WorkerFailureMessage
    int httpStatus = 0; ///< the status of an HttpStatus failure, else 0
    QByteArray retryAfter; ///< its Retry-After header, if it had one
};

/// Runs attempt and catches everything it throws.
WorkerAttempt RunWorkerAttempt(const std::function<void()> &attempt);
