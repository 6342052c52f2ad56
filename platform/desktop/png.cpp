/*
 * Moves pixel buffers between memory and PNG files through stb, and resolves the texture names
 * that content supplies. Both readers let stb convert to a fixed channel count, copy its buffer
 * into a vector and then free it. The functions return false and fill error on failure.
 */
#include "platform/desktop/png.h"

#include <stb/stb_image.h>
#include <stb/stb_image_write.h>

#include <cstring>

namespace platform {

bool write_png(const std::filesystem::path& file, const RgbImage& image, std::string& error) {
  // The pixel buffer must match the size exactly: a 2 x 2 image needs 12 bytes. stb is given no
  // buffer length, so a shorter one would be read past its end.
  if (image.width <= 0 || image.height <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height * 3) {
    error = "the image has no pixels";
    return false;
  }
  if (!stbi_write_png(file.c_str(), image.width, image.height, 3, image.pixels.data(),
                      image.width * 3)) {
    error = "cannot write " + file.string();
    return false;
  }
  return true;
}

bool read_png(const std::filesystem::path& file, RgbImage& image, std::string& error) {
  int w = 0, h = 0, channels = 0;
  // The last argument asks for 3 channels whatever the file holds; channels receives the file's
  // own count, so it must not be used to size the copy.
  unsigned char* data = stbi_load(file.c_str(), &w, &h, &channels, 3);
  if (!data) {
    error = "cannot read " + file.string() + ": " + stbi_failure_reason();
    return false;
  }
  image.width = w;
  image.height = h;
  image.pixels.assign(data, data + static_cast<std::size_t>(w) * h * 3);
  stbi_image_free(data);
  return true;
}

bool path_inside(const std::filesystem::path& root, const std::string& file,
                 std::filesystem::path& out, std::string& error) {
  std::filesystem::path p(file);
  if (root.empty()) {
    error = "no asset folder to read " + file + " from";
    return false;
  }
  if (file.empty() || p.is_absolute() || p.has_root_name() || p.has_root_directory()) {
    error = "\"" + file + "\" is not a path relative to the assets";
    return false;
  }
  // Whole components are compared, so a..b.png passes while textures/../x.png is refused even
  // though it would end inside root.
  for (const auto& part : p)
    if (part == "..") {
      error = "\"" + file + "\" leaves the assets";
      return false;
    }
  out = root / p;
  return true;
}

bool read_png_rgba(const std::filesystem::path& file, int& width, int& height,
                   std::vector<std::uint8_t>& rgba, std::string& error) {
  int channels = 0;
  unsigned char* data = stbi_load(file.c_str(), &width, &height, &channels, 4);
  if (!data) {
    error = "cannot read " + file.string() + ": " + stbi_failure_reason();
    return false;
  }
  rgba.assign(data, data + static_cast<std::size_t>(width) * height * 4);
  stbi_image_free(data);
  return true;
}

}  // namespace platform
