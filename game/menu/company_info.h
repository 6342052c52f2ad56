// The publisher's social pages. The Facebook and Twitter buttons open the page in the network's
// own app when its Android package is installed and its page id is set, otherwise the web link;
// the YouTube button opens its web link.
#pragma once

#include <string>

#include "engine/core/behaviour.h"

namespace game {

class CompanyInfo : public engine::Behaviour {
 public:
  static constexpr const char* kFacebookPackage = "com.facebook.katana";
  static constexpr const char* kTwitterPackage = "com.twitter.android";

  std::string FacebookLink;
  std::string TwitterLink;
  std::string YoutubeLink;
  // Numeric page id for the Facebook app's own link ("fb://page/<id>").
  std::string FacebookPageNumber;
  // User id for the Twitter app's own link ("twitter://user?user_id=<id>").
  std::string TwitterPageId;

  void LikeUsFaceBook();
  void LikeUsTwitter();
  void LikeUsYoutube();
  // Whether an installed application has exactly this package name. Only Android lists its
  // packages; elsewhere nothing is installed.
  bool checkPackageAppIsPresent(std::string package);

  static void describe(engine::TypeBuilder<CompanyInfo>& t);

 private:
  void open_page(const char* network, const std::string& web_link, const std::string& id,
                 const char* package, const std::string& app_link);
};

}  // namespace game
