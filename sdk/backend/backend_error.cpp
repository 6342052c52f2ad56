/*
 * Fills in the error from ready texts, or composes the report from a service error and its
 * request.
 */
#include "sdk/backend/backend_error.h"

namespace sdk::backend {

// The base is initialised first, so it copies the message before the member takes it.
BackendError::BackendError(ErrorCode code, std::string message, std::string report)
    : std::runtime_error(message),
      code_(code),
      message_(std::move(message)),
      report_(std::move(report)) {}

BackendError::BackendError(const service::Error& error, const service::Request& request)
    : BackendError(error.code, error.message,
                   std::string(service::error_code_name(error.code)) + ": " + error.message +
                       "\nRequest: " + service::to_text(request)) {}

}  // namespace sdk::backend
