/*
 * Builds a ServerOptions from the environment and then from the command line. One table pairs each
 * option's name and variable with a function that checks the text and stores it, so both sources
 * obey the same rules. parse_server_options applies the environment first and the arguments
 * second, which is how the command line wins, and it stops at the first error. service_limits then
 * derives the ticket and account limits from the parsed result.
 */
#include "apps/server/server_options.h"

#include <algorithm>
#include <charconv>
#include <fstream>
#include <optional>
#include <sstream>

namespace server_app {
namespace {

// Reads the whole text as a decimal number from min to max, both included. from_chars sets ec for
// empty, non-numeric or overflowing text, and the pointer test refuses trailing characters: "80"
// gives 80, while "80a" stops at the a and gives nullopt, as does "70000" with a max of 65535.
std::optional<long> whole(const std::string& text, long min, long max) {
  long v = 0;
  auto r = std::from_chars(text.data(), text.data() + text.size(), v);
  if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < min || v > max)
    return std::nullopt;
  return v;
}

// One option: its name on the command line (without "--"), and how its text is applied.
struct Option {
  const char* name;
  const char* env;
  // May store the value and still return an error, as the host and database entries do, so a
  // failed parse leaves the options partly changed.
  std::function<std::string(ServerOptions&, const std::string&)> apply;  // "" or an error
};

// The table is a static built on the first call, so pointers to its entries stay valid. Its order
// is also the order in which the environment is applied.
const std::vector<Option>& options() {
  static const std::vector<Option> kOptions = {
      {"host", "CREAK_SERVER_HOST",
       [](ServerOptions& o, const std::string& v) {
         o.http.host = v;
         return v.empty() ? std::string("--host needs an address") : std::string();
       }},
      {"port", "CREAK_SERVER_PORT",
       [](ServerOptions& o, const std::string& v) {
         auto n = whole(v, 0, 65535);
         if (!n) return std::string("--port needs a number from 0 to 65535");
         o.http.port = static_cast<int>(*n);
         return std::string();
       }},
      {"database", "CREAK_SERVER_DATABASE",
       [](ServerOptions& o, const std::string& v) {
         o.database = v;
         return v.empty() ? std::string("--database needs a file or a postgresql:// URL")
                          : std::string();
       }},
      {"connections", "CREAK_SERVER_CONNECTIONS",
       [](ServerOptions& o, const std::string& v) {
         // 0 is refused because the server reads a connections value of 0 as not set and uses the
         // thread count instead.
         auto n = whole(v, 1, 1024);
         if (!n) return std::string("--connections needs a number from 1 to 1024");
         o.connections = static_cast<std::size_t>(*n);
         return std::string();
       }},
      {"web", "CREAK_SERVER_WEB",
       [](ServerOptions& o, const std::string& v) {
         o.http.web_root = v;
         return std::string();
       }},
      {"tls-cert", "CREAK_SERVER_TLS_CERT",
       [](ServerOptions& o, const std::string& v) {
         // Stored without looking at the key, since either may be given first;
         // parse_server_options checks the pair once everything is applied.
         o.http.tls_cert = v;
         return std::string();
       }},
      {"tls-key", "CREAK_SERVER_TLS_KEY",
       [](ServerOptions& o, const std::string& v) {
         o.http.tls_key = v;
         return std::string();
       }},
      {"title", "CREAK_SERVER_TITLE",
       [](ServerOptions& o, const std::string& v) {
         o.title_id = v;
         return v.empty() ? std::string("--title needs a title id") : std::string();
       }},
      {"key-file", "CREAK_SERVER_KEY_FILE",
       [](ServerOptions& o, const std::string& v) {
         std::ifstream in(v);
         std::ostringstream text;
         text << in.rdbuf();
         // The stream tests false when the file could not be opened, so an unreadable path and a
         // malformed key end in the same message.
         auto key = in ? service::ServerKey::from_hex(text.str()) : std::nullopt;
         if (!key) return "--key-file " + v + " must hold a key of 64 hexadecimal digits";
         o.server_key = *key;
         return std::string();
       }},
      {"ticket-hours", "CREAK_SERVER_TICKET_HOURS",
       [](ServerOptions& o, const std::string& v) {
         // 24 * 365 is the 8760 named in the message, so the two must change together.
         auto n = whole(v, 1, 24 * 365);
         if (!n) return std::string("--ticket-hours needs a number from 1 to 8760");
         o.ticket_lifetime = std::chrono::hours(*n);
         return std::string();
       }},
      {"accounts-per-hour", "CREAK_SERVER_ACCOUNTS_PER_HOUR",
       [](ServerOptions& o, const std::string& v) {
         auto n = whole(v, 1, 1000000);
         if (!n) return std::string("--accounts-per-hour needs a whole number above 0");
         o.accounts_per_hour = static_cast<std::size_t>(*n);
         return std::string();
       }},
      {"trusted-proxies", "CREAK_SERVER_TRUSTED_PROXIES",
       [](ServerOptions& o, const std::string& v) {
         // Cleared first, so a list on the command line replaces the one from the environment
         // instead of adding to it.
         o.http.trusted_proxies.clear();
         std::size_t start = 0;
         // Splits on commas and drops empty parts. For "a,,b", start 0 takes a, start 2 finds a
         // comma at once and takes nothing, and start 3 takes b. After the last comma find returns
         // npos, which min turns into the length 4; start becomes 5 and the loop ends. Spaces stay
         // part of an entry.
         while (start <= v.size()) {
           const auto end = std::min(v.find(',', start), v.size());
           if (end > start) o.http.trusted_proxies.push_back(v.substr(start, end - start));
           start = end + 1;
         }
         return std::string();
       }},
      {"threads", "CREAK_SERVER_THREADS",
       [](ServerOptions& o, const std::string& v) {
         auto n = whole(v, 1, 1024);
         if (!n) return std::string("--threads needs a number from 1 to 1024");
         o.http.limits.threads = static_cast<std::size_t>(*n);
         return std::string();
       }},
      {"max-body", "CREAK_SERVER_MAX_BODY",
       [](ServerOptions& o, const std::string& v) {
         // 64 * 1024 * 1024 is the 67108864 in the message.
         auto n = whole(v, 1024, 64L * 1024 * 1024);
         if (!n) return std::string("--max-body needs a number of bytes from 1024 to 67108864");
         o.http.limits.max_body_bytes = static_cast<std::size_t>(*n);
         return std::string();
       }},
      {"logins-per-second", "CREAK_SERVER_LOGINS_PER_SECOND",
       [](ServerOptions& o, const std::string& v) {
         auto n = whole(v, 1, 1000000);
         if (!n) return std::string("--logins-per-second needs a whole number above 0");
         o.http.limits.logins_per_second = static_cast<double>(*n);
         // The burst has no option of its own and follows the rate: 5 logins per second allow a
         // burst of 20. The three rate options below do the same with factors of their own, which
         // the usage text repeats.
         o.http.limits.login_burst = static_cast<double>(*n) * 4;
         return std::string();
       }},
      {"writes-per-second", "CREAK_SERVER_WRITES_PER_SECOND",
       [](ServerOptions& o, const std::string& v) {
         auto n = whole(v, 1, 1000000);
         if (!n) return std::string("--writes-per-second needs a whole number above 0");
         o.http.limits.writes_per_second = static_cast<double>(*n);
         o.http.limits.write_burst = static_cast<double>(*n) * 3;
         return std::string();
       }},
      {"account-logins-per-second", "CREAK_SERVER_ACCOUNT_LOGINS_PER_SECOND",
       [](ServerOptions& o, const std::string& v) {
         auto n = whole(v, 1, 1000000);
         if (!n) return std::string("--account-logins-per-second needs a whole number above 0");
         o.http.limits.account_logins_per_second = static_cast<double>(*n);
         o.http.limits.account_login_burst = static_cast<double>(*n) * 10;
         return std::string();
       }},
      {"account-writes-per-second", "CREAK_SERVER_ACCOUNT_WRITES_PER_SECOND",
       [](ServerOptions& o, const std::string& v) {
         auto n = whole(v, 1, 1000000);
         if (!n) return std::string("--account-writes-per-second needs a whole number above 0");
         o.http.limits.account_writes_per_second = static_cast<double>(*n);
         o.http.limits.account_write_burst = static_cast<double>(*n) * 3;
         return std::string();
       }},
  };
  return kOptions;
}

}  // namespace

service::Limits service_limits(const ServerOptions& options) {
  service::Limits limits;
  limits.ticket_lifetime = options.ticket_lifetime;
  // A quarter of the ticket's lifetime, but at most an hour: 24 hours would give 6 and is cut to
  // 1, while 2 hours give 30 minutes. Converting to seconds before dividing keeps the fraction,
  // since a 1-hour ticket gives 900 seconds where whole hours would give 0.
  limits.ticket_renewal_age = std::min<std::chrono::seconds>(
      std::chrono::hours(1),
      std::chrono::duration_cast<std::chrono::seconds>(options.ticket_lifetime) / 4);
  limits.max_accounts_per_address_per_hour = options.accounts_per_hour;
  return limits;
}

// Kept by hand beside the table, so a new option, a changed default or a changed burst factor has
// to be entered here too.
std::string server_usage() {
  return R"(Usage: creak-server [OPTION...]
The game's back end over HTTP: accounts, saved progress, statistics and leaderboards, stored in
SQLite on one machine or in PostgreSQL for several instances behind a load balancer.

  --host ADDRESS           address to listen on (default 127.0.0.1; 0.0.0.0 for every one)
  --port N                 port to listen on (default 8080; 0 picks a free one)
  --database FILE|URL      the SQLite database, created if missing (default creak-server.db),
                           or a PostgreSQL database: postgresql://USER@HOST:PORT/NAME (any
                           libpq URL; its tables are created on first use)
  --connections N          database connections (default: --threads); on SQLite one writes
                           and the others only read
  --web DIR                also serve the web build's files from DIR
  --tls-cert FILE          serve HTTPS with this certificate (PEM) ...
  --tls-key FILE           ... and this private key (PEM)
  --title ID               the title the server answers for (default CREAK)
  --key-file FILE          the server key: 64 hexadecimal digits (also CREAK_SERVER_KEY)
  --ticket-hours N         how long a session ticket is good for (default 24)
  --accounts-per-hour N    accounts one client address may create in an hour (default 30)
  --trusted-proxies A,B    load balancers whose X-Forwarded-For names the client
  --threads N              requests served at once (default 8)
  --max-body BYTES         largest request body (default 262144)
  --logins-per-second N    logins per client address, in bursts of 4 N (default 5)
  --writes-per-second N    saves per client address, in bursts of 3 N (default 20)
  --account-logins-per-second N  logins per login id, in bursts of 10 N (default 1)
  --account-writes-per-second N  saves per player, in bursts of 3 N (default 10)
  --quiet                  no line per request
  --help                   this text

Every option can also be set in the environment as CREAK_SERVER_<OPTION>, upper case with
underscores (CREAK_SERVER_PORT=8080); the command line wins. The title's secret key for
server-to-server calls is read from CREAK_SERVER_SECRET_KEY only.

The server key signs session tickets and keys the hashes under which login identifiers are
stored. Give every instance that shares a database the same key (CREAK_SERVER_KEY or
--key-file; make one with: head -c 32 /dev/urandom | od -An -tx1 | tr -d ' \n'). Without one,
tickets end with the process and the hash key is kept in the database. A database refuses to
open with a key other than the one it was first used with. SIGTERM or SIGINT stops the
server: it stops accepting, finishes the requests in flight and closes the database.

Instances that share one PostgreSQL database need the same server key and title. Keep the
database password out of the URL: libpq reads it from PGPASSWORD or ~/.pgpass (PGPASSFILE).
A password left in the URL is shown as **** in the server's output.
)";
}

// args leaves out the program name, and getenv is a parameter so that a caller can supply its own
// environment. out is not reset: what it holds on entry stays unless a source sets it. error is
// written only on failure.
bool parse_server_options(const std::vector<std::string>& args,
                          const std::function<const char*(const char*)>& getenv, ServerOptions& out,
                          bool& help, std::string& error) {
  help = false;
  // A variable that is set but empty still counts as set, so an empty port is an error. A bad
  // value here ends the parse even if an argument would have replaced it, and even with --help.
  for (const Option& option : options())
    if (const char* value = getenv(option.env)) {
      if (std::string e = option.apply(out, value); !e.empty()) {
        error = std::string(option.env) + ": " + e;
        return false;
      }
    }
  // Has no entry in the table, so there is no matching command-line option.
  if (const char* key = getenv("CREAK_SERVER_SECRET_KEY")) out.secret_key = key;
  // Read after the table's variables and before the arguments, so this key replaces one from
  // CREAK_SERVER_KEY_FILE, and --key-file replaces this one.
  if (const char* key = getenv("CREAK_SERVER_KEY")) {
    auto parsed = service::ServerKey::from_hex(key);
    if (!parsed) {
      error = "CREAK_SERVER_KEY must be 64 hexadecimal digits";
      return false;
    }
    out.server_key = *parsed;
  }

  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help" || arg == "-h") {
      // Returns at once: later arguments are not looked at and the certificate check at the end is
      // skipped.
      help = true;
      return true;
    }
    if (arg == "--quiet") {
      out.quiet = true;
      continue;
    }
    if (!arg.starts_with("--")) {
      error = "unexpected argument " + arg;
      return false;
    }
    std::string name = arg.substr(2), value;
    // Tells "--title=", whose value is empty, from "--title", whose value is the next argument.
    bool has_value = false;
    // Splits at the first equals sign, so "--web=a=b" gives the name web and the value a=b.
    if (auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      has_value = true;
    }
    const Option* found = nullptr;
    for (const Option& option : options())
      if (name == option.name) found = &option;
    if (!found) {
      error = "unknown option --" + name;
      return false;
    }
    if (!has_value) {
      if (i + 1 >= args.size()) {
        error = "--" + name + " needs a value";
        return false;
      }
      // Taken as the value even if it begins with dashes. Advancing i keeps the loop from reading
      // it again as an option.
      value = args[++i];
    }
    if (std::string e = found->apply(out, value); !e.empty()) {
      error = e;
      return false;
    }
  }
  // The two differ in emptiness exactly when one is set without the other. Checked last because
  // the certificate may come from the environment and the key from the command line.
  if (out.http.tls_cert.empty() != out.http.tls_key.empty()) {
    error = "--tls-cert and --tls-key go together";
    return false;
  }
  return true;
}

}  // namespace server_app
