/*
 * Plays the information panel's opening and closing as tweens linked by completion callbacks. The
 * back button is the last thing to appear, so it cannot be used to close the panel halfway through
 * the opening.
 */
#include "game/menu/info_pannel_handler.h"

#include "engine/tween/tween.h"
#include "engine/tween/ui_tweens.h"
#include "game/menu/menu_support.h"

namespace game {

using engine::Ease;
namespace tween = engine::tween;

void InfoPannelHandler::InfoPannelOpening() {
  // The steps run strictly in turn: 0.25 seconds for the logo, then 0.2 for each of the Facebook,
  // YouTube and Twitter images, so the back button shows after about 0.85 seconds.
  tween::scale(CompanyLogo->transform(), 1.3f, 0.25f)
      .ease(Ease::OutBounce)
      .link(*this)
      .on_complete([this] {
        tween::fill(image_of(*FaceBookBtn), 1.0f, 0.2f).link(*this).on_complete([this] {
          tween::fill(image_of(*YoutubeBtn), 1.0f, 0.2f).link(*this).on_complete([this] {
            tween::fill(image_of(*TwitterBtn), 1.0f, 0.2f).link(*this).on_complete([this] {
              BackBtn->set_active(true);
            });
          });
        });
      });
}

void InfoPannelHandler::InfoPannelClose() {
  tween::scale(SharePanel->transform(), 0.0f, 0.5f)
      .ease(Ease::InOutBack)
      .link(*this)
      .on_complete([this] {
        // The root is switched off only after the card has shrunk; a card without a parent skips
        // this step.
        if (engine::GameObject* root = SharePanel->parent()) root->set_active(false);
        // The list holds pointers to the references, hence the double dereference to reach each
        // button.
        for (auto* button : {&FaceBookBtn, &YoutubeBtn, &TwitterBtn})
          tween::fill(image_of(**button), 0.0f, 0.1f);
        BackBtn->set_active(false);
      });
}

void InfoPannelHandler::describe(engine::TypeBuilder<InfoPannelHandler>& t) {
  using H = InfoPannelHandler;
  t.field("SharePanel", &H::SharePanel)
      .required()
      .field("FaceBookBtn", &H::FaceBookBtn)
      .required()
      .field("TwitterBtn", &H::TwitterBtn)
      .required()
      .field("YoutubeBtn", &H::YoutubeBtn)
      .required()
      .field("CompanyLogo", &H::CompanyLogo)
      .required()
      .field("BackBtn", &H::BackBtn)
      .required()
      .method("InfoPannelOpening", &H::InfoPannelOpening)
      .method("InfoPannelClose", &H::InfoPannelClose);
}

}  // namespace game
