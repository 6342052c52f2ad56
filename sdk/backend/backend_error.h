// The error of a back-end call: a code, a message and a full report for logs. The same type is
// thrown when the game misuses the client and handed to error handlers when a call fails.
#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

#include "service/protocol.h"

namespace sdk::backend {

using service::ErrorCode;

inline constexpr std::string_view kMustBeLoggedIn = "Must be logged in to call this method";

class BackendError : public std::runtime_error {
 public:
  BackendError(ErrorCode code, std::string message, std::string report);
  // The failed request is named in the report.
  BackendError(const service::Error& error, const service::Request& request);

  ErrorCode code() const { return code_; }
  std::string_view code_name() const { return service::error_code_name(code_); }
  const std::string& message() const { return message_; }
  // Code, message and the request's text form, one per line.
  const std::string& report() const { return report_; }

 private:
  ErrorCode code_;
  std::string message_;
  std::string report_;
};

}  // namespace sdk::backend
