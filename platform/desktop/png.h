// PNG files for screenshots (stb_image_write) and for the tests that look at them (stb_image).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace platform {

struct RgbImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // RGB, rows top first

  struct Pixel {
    int r = 0, g = 0, b = 0;
  };
  Pixel at(int x, int y) const {
    const std::uint8_t* p = pixels.data() + (static_cast<std::size_t>(y) * width + x) * 3;
    return {p[0], p[1], p[2]};
  }
};

// Writes RGB pixels, rows top first. False (with the reason) when the file cannot be written.
bool write_png(const std::filesystem::path& file, const RgbImage& image, std::string& error);
// Reads a PNG as RGBA (width × height × 4 bytes, rows top first); false (with the reason) when
// it cannot.
bool read_png_rgba(const std::filesystem::path& file, int& width, int& height,
                   std::vector<std::uint8_t>& rgba, std::string& error);
// Reads a PNG as RGB; false (with the reason) when it cannot.
bool read_png(const std::filesystem::path& file, RgbImage& image, std::string& error);

// `file` under `root` when it names a place inside it: relative, without ".." steps; false
// (with the reason) otherwise, so content cannot reach files outside its assets.
bool path_inside(const std::filesystem::path& root, const std::string& file,
                 std::filesystem::path& out, std::string& error);

}  // namespace platform
