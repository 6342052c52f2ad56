// Shared assets (clips, sprites, materials, data records): loaded once, owned by the world's
// asset store, and referenced from any number of scenes, which all see the same instance.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/object.h"

namespace engine {

class TypeInfo;

class Asset : public Object {
 public:
  const std::string& name() const { return name_; }
  void set_name(std::string name) { name_ = std::move(name); }
  std::string_view object_name() const override { return name_; }
  const TypeInfo* type() const { return type_; }
  void set_type(const TypeInfo* type) { type_ = type; }

 private:
  std::string name_;
  const TypeInfo* type_ = nullptr;
};

// Assets by key ("clip:Door", "sprite:Lock", "asset:GameData").
class AssetStore {
 public:
  Asset& add(std::string key, std::unique_ptr<Asset> asset);
  Asset* find(std::string_view key) const;
  template <class T>
  T* find(std::string_view key) const {
    return dynamic_cast<T*>(find(key));
  }
  std::vector<std::string> keys() const;
  void clear() { assets_.clear(); }

 private:
  std::map<std::string, std::unique_ptr<Asset>, std::less<>> assets_;
};

}  // namespace engine
