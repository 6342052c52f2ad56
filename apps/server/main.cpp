// creak-server: the game's back end over HTTP. See server_usage() for the options.
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <iostream>
#include <thread>

#include "apps/server/server_options.h"
#include "game/online/online_services.h"
#include "service/http_server.h"
#include "service/service.h"
#include "service/storage.h"

int main(int argc, char** argv) {
  server_app::ServerOptions options;
  bool help = false;
  std::string error;
  if (!server_app::parse_server_options({argv + 1, argv + argc}, std::getenv, options, help,
                                        error)) {
    std::cerr << "creak-server: " << error << "\n(see creak-server --help)\n";
    return 2;
  }
  if (help) {
    std::cout << server_app::server_usage();
    return 0;
  }

  // SIGTERM and SIGINT are taken by one thread that waits for them, so no handler runs in the
  // middle of a request; every thread started below inherits the blocked mask.
  sigset_t stop_signals;
  sigemptyset(&stop_signals);
  sigaddset(&stop_signals, SIGTERM);
  sigaddset(&stop_signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);

  try {
    service::Title title = game::game_title(options.title_id);
    title.secret_key = service::SecretKey(options.secret_key);
    service::Config config{options.database,
                           {std::move(title)},
                           server_app::service_limits(options),
                           options.server_key};
    config.connections = options.connections ? options.connections : options.http.limits.threads;
    service::Service service(std::move(config));
    if (!options.quiet)
      options.http.log = [](std::string_view line) { std::cout << line << std::endl; };
    service::HttpServer server(service, options.http);
    if (options.server_key.empty())
      std::cout << "creak-server: no server key is configured; sessions end when this server"
                   " stops and other instances cannot check them"
                << std::endl;
    std::cout << "creak-server: serving " << options.title_id << " on "
              << (options.http.tls_cert.empty() ? "http://" : "https://") << options.http.host
              << ":" << server.port() << " from " << service::storage::redacted(options.database)
              << std::endl;

    std::thread waiter([&] {
      int signal = 0;
      sigwait(&stop_signals, &signal);
      std::cout << "creak-server: stopping" << std::endl;
      server.stop();
    });
    const bool served = server.run();
    // run() also returns when serving fails; the waiter is then woken by a signal of our own.
    pthread_kill(waiter.native_handle(), SIGTERM);
    waiter.join();
    std::cout << "creak-server: stopped" << std::endl;
    return served ? 0 : 1;
  } catch (const std::exception& e) {
    std::cerr << "creak-server: " << e.what() << "\n";
    return 1;
  }
}
