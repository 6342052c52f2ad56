/*
 * Chooses between a network's own app and its web page, then opens the resulting link. The
 * Facebook and Twitter handlers build an app link from their page id and share open_page, which
 * looks for the package among those the device service lists.
 */
#include "game/menu/company_info.h"

#include "engine/app/app.h"
#include "engine/core/log.h"
#include "game/online/online_services.h"

namespace game {

// With neither link nor id set the press does nothing. The warning is reached only when an id is
// set, the app is absent and the web link is empty.
void CompanyInfo::open_page(const char* network, const std::string& web_link, const std::string& id,
                            const char* package, const std::string& app_link) {
  if (web_link.empty() && id.empty()) return;
  if (!id.empty() && checkPackageAppIsPresent(package)) {
    engine::app::open_url(app_link);
  } else if (!web_link.empty()) {
    engine::app::open_url(web_link);
  } else {
    engine::log::warning(std::string(network) + " page not opened: the " + network +
                         " app is not installed and no web link is set");
  }
}

void CompanyInfo::LikeUsFaceBook() {
  open_page("Facebook", FacebookLink, FacebookPageNumber, kFacebookPackage,
            "fb://page/" + FacebookPageNumber);
}

void CompanyInfo::LikeUsTwitter() {
  open_page("Twitter", TwitterLink, TwitterPageId, kTwitterPackage,
            "twitter://user?user_id=" + TwitterPageId);
}

void CompanyInfo::LikeUsYoutube() {
  if (YoutubeLink.empty()) return;
  engine::app::open_url(YoutubeLink);
}

bool CompanyInfo::checkPackageAppIsPresent(std::string package) {
  OnlineServices* services = online_services();
  // Without online services the app counts as absent, so open_page falls back to the web link.
  if (!services) return false;
  for (const std::string& installed : services->device().installed_packages())
    if (installed == package) return true;
  return false;
}

void CompanyInfo::describe(engine::TypeBuilder<CompanyInfo>& t) {
  t.field("FacebookLink", &CompanyInfo::FacebookLink)
      .field("TwitterLink", &CompanyInfo::TwitterLink)
      .field("YoutubeLink", &CompanyInfo::YoutubeLink)
      .field("FacebookPageNumber", &CompanyInfo::FacebookPageNumber)
      .field("TwitterPageId", &CompanyInfo::TwitterPageId)
      .method("LikeUsFaceBook", &CompanyInfo::LikeUsFaceBook)
      .method("LikeUsTwitter", &CompanyInfo::LikeUsTwitter)
      .method("LikeUsYoutube", &CompanyInfo::LikeUsYoutube)
      .method("checkPackageAppIsPresent", &CompanyInfo::checkPackageAppIsPresent);
}

}  // namespace game
