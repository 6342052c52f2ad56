// creak-server's command line and environment: each option has an environment variable
// (CREAK_SERVER_<NAME>) for deployment, and the command line wins over it. The title's secret key
// and the server key come only from the environment or a file, never from the command line,
// where any user could read them.
#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "service/http_server.h"

namespace server_app {

struct ServerOptions {
  service::HttpOptions http;
  // An SQLite file, or a PostgreSQL URL (postgresql://...) that several instances share.
  std::string database = "creak-server.db";
  std::size_t connections = 0;  // database connections; 0: as many as request threads
  std::string title_id = "CREAK";
  std::string secret_key;
  // Signs tickets and keys identifier hashes; from CREAK_SERVER_KEY or a file, never the
  // command line.
  service::ServerKey server_key;
  std::chrono::hours ticket_lifetime{24};
  std::size_t accounts_per_hour = service::Limits{}.max_accounts_per_address_per_hour;
  bool quiet = false;
};

// The service's limits for these options.
service::Limits service_limits(const ServerOptions& options);

std::string server_usage();

// Reads the environment through `getenv`, then the arguments. Returns false with `error` set on
// a bad option; `help` is set when --help was asked for.
bool parse_server_options(const std::vector<std::string>& args,
                          const std::function<const char*(const char*)>& getenv, ServerOptions& out,
                          bool& help, std::string& error);

}  // namespace server_app
