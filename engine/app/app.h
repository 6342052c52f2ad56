// Application services the game reaches from anywhere: opening links, quitting, the platform's
// name, the per-user data directory (stored settings, the embedded back end's database, the
// device id) and the run's random seed. An app installs the real pieces at start; tests install
// their own.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "engine/app/url_opener.h"

namespace engine::app {

// ---- links ----
// Hands `url` to the installed opener. With none installed the link is refused and logged.
bool open_url(std::string_view url);
void set_url_opener(std::shared_ptr<UrlOpener> opener);
UrlOpener* url_opener();

// ---- quitting ----
// Asks the application to end. By default the current world stops after its frame; an app may
// install its own handler (a window app closes its window).
void quit();
void set_quit_handler(std::function<void()> handler);
bool quit_requested();
void reset_quit_requested();

// ---- platform ----
enum class Platform { Linux, Windows, MacOS, Android, IOS, Web };
Platform platform();
// "Linux", "Windows", "macOS", "Android", "iOS" or "Web".
std::string_view platform_name();
std::string_view platform_name(Platform platform);
// Stands in for another platform (tests, and runs that play a phone build's paths).
void set_platform(Platform platform);

// ---- data ----
// Where the game keeps what it writes. Until set, the per-user default below.
const std::filesystem::path& data_dir();
void set_data_dir(std::filesystem::path dir);
// $CREAK_DATA_DIR when set; else $XDG_DATA_HOME/creak, else ~/.local/share/creak.
std::filesystem::path default_data_dir();

// ---- randomness ----
// One generator for the whole run, so that a run is repeatable from its seed.
void set_random_seed(std::uint64_t seed);
std::uint64_t random_seed();
std::mt19937_64& random_engine();

}  // namespace engine::app
