#pragma once

#include <QString>
#include <exception>

/// What a worker thread reports for a failure that is not an HttpError: running out of memory on a
/// huge reply, or any other exception (error is null for one that is no std::exception). A worker
/// lets nothing escape its thread, which would end the program.
QString WorkerFailureMessage(const std::exception *error);
