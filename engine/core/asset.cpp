/*
 * Owns assets in a map sorted by key. Adding under an existing key destroys the previous asset, so
 * raw pointers to it from find then dangle.
 */
#include "engine/core/asset.h"

namespace engine {

Asset& AssetStore::add(std::string key, std::unique_ptr<Asset> asset) {
  Asset& ref = *asset;
  assets_[std::move(key)] = std::move(asset);
  return ref;
}

Asset* AssetStore::find(std::string_view key) const {
  auto it = assets_.find(key);
  return it == assets_.end() ? nullptr : it->second.get();
}

std::vector<std::string> AssetStore::keys() const {
  std::vector<std::string> out;
  for (auto& [k, v] : assets_) out.push_back(k);
  return out;
}

}  // namespace engine
