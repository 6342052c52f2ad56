// creak-server's command line and environment: each option has an environment variable
// (CREAK_SERVER_<NAME>) for deployment, and the command line wins over it. The title's secret key
// comes only from the environment, never from the command line, where any user could read it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "service/http_server.h"

namespace server_app {

struct ServerOptions {
  service::HttpOptions http;
  std::string database = "creak-server.db";
  std::string title_id = "CREAK";
  std::string secret_key;
  bool quiet = false;
};

std::string server_usage();

// Reads the environment through `getenv`, then the arguments. Returns false with `error` set on
// a bad option; `help` is set when --help was asked for.
bool parse_server_options(const std::vector<std::string>& args,
                          const std::function<const char*(const char*)>& getenv,
                          ServerOptions& out, bool& help, std::string& error);

}  // namespace server_app
