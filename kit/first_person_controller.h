// The player rig: a character controller body that walks, runs and crouches, and a head camera
// that looks around within pitch limits. On touch screens it reads the on-screen stick and look
// pad; on the desktop W/A/S/D or the arrows, mouse look with the cursor locked, and Shift to
// run. While the canvas that carries the touch controls is switched off the rig takes no input
// at all (cut-scenes, panels). It also plays footsteps and tells NPCs how far it can be heard.
//
// Object layout: the rig's object carries this component and a CharacterController (origin at
// the feet); `head` is a child that holds the camera. Yaw turns the rig, pitch turns the head.
#pragma once

#include <vector>

#include "engine/audio/audio_clip.h"
#include "engine/audio/audio_source.h"
#include "engine/core/behaviour.h"
#include "engine/physics/character_controller.h"
#include "engine/render/light.h"
#include "engine/ui/canvas.h"
#include "engine/ui/touch_controls.h"

namespace kit {

// Stored settings the rig reads when it is enabled and whenever reload_look_settings() runs.
inline constexpr const char* kLookSensitivityKey = "look.sensitivity";  // float, default 1
inline constexpr const char* kLookInvertKey = "look.invert";            // int 0 or 1

class FirstPersonController : public engine::Behaviour {
 public:
  // ---- movement (units per second; heights in units above the feet) ----
  float walk_speed = 2.2f;
  float run_speed = 4.5f;
  float crouch_speed = 1.1f;
  float standing_height = 1.8f;   // controller capsule
  float crouching_height = 1.0f;  // controller capsule while crouched
  float eye_height = 1.6f;        // head above the feet, standing
  float crouch_eye_height = 0.9f;
  float crouch_time = 0.2f;  // seconds to go down or up

  // ---- look ----
  engine::Ref<engine::Transform> head;  // pitch pivot; holds the camera
  float min_pitch = -80;                // degrees, negative looks up
  float max_pitch = 80;
  // Degrees per pixel of mouse or look-pad movement at sensitivity 1.
  float mouse_degrees_per_pixel = 0.12f;
  float pad_degrees_per_pixel = 0.2f;
  // Whether mouse look holds the cursor to the window while the controls are live.
  bool lock_cursor = true;

  // ---- touch controls (optional: without them the keyboard and mouse alone drive it) ----
  engine::Ref<engine::Joystick> stick;
  engine::Ref<engine::LookPad> look_pad;
  // The canvas whose switch gates all input; empty: the root canvas of the stick or look pad.
  engine::Ref<engine::Canvas> controls_canvas;

  // ---- sound ----
  engine::Ref<engine::AudioSource> footstep_source;  // empty: the first AudioSource on the rig
  std::vector<engine::Ref<engine::AudioClip>> footstep_clips;  // empty: the kit's own clips
  float step_length = 0.8f;                                    // units walked per footstep
  float run_step_length = 1.2f;
  // How far NPCs hear the rig move: walking, running, crouching (0: silent).
  float walk_noise = 4;
  float run_noise = 14;
  float crouch_noise = 0;

  // Optional torch, toggled by ToggleTorch (a HUD button or the F key).
  engine::Ref<engine::Light> torch;

  // ---- state (runtime; shown in dumps) ----
  bool crouching = false;
  bool running = false;
  float yaw = 0;    // degrees about Y
  float pitch = 0;  // degrees, negative up
  float look_sensitivity = 1;
  bool invert_look = false;

  static void describe(engine::TypeBuilder<FirstPersonController>& t);

  void awake() override;
  void on_enable() override;
  void on_disable() override;
  void update() override;

  // HUD bindings.
  void Crouch();
  void StandUp();  // stays down while there is no room above
  void ToggleCrouch();
  void ToggleTorch();

  // Whether input reaches the rig this frame (the controls canvas is on, the rig enabled).
  bool controls_live() const;
  // The movement input of this frame: x right, y forward, length at most 1.
  engine::Vec2 move_input() const;
  bool wants_run() const;
  // How far NPCs hear the rig this frame (0 while it stands still).
  float noise_radius() const { return noise_radius_; }
  // Degrees of turn per pixel of mouse movement, with the stored sensitivity; y is negated
  // when the look is inverted (a bot uses this to turn through the mouse).
  engine::Vec2 mouse_degrees_per_pixel_xy() const;
  // The head's world position and view direction.
  engine::Vec3 eye_position() const;
  engine::Vec3 view_direction() const;
  engine::CharacterController* body() const { return body_.get(); }
  bool is_moving() const { return moving_; }

  // Re-reads look.sensitivity and look.invert from the stored settings.
  void reload_look_settings();

  // The enabled rigs of a world, first enabled first (NPCs and bots look for the player here).
  static std::vector<FirstPersonController*> enabled_rigs(const engine::World& world);
  static FirstPersonController* main(const engine::World& world);

 private:
  engine::Canvas* gate_canvas() const;
  void look(engine::Vec2 degrees);
  // Turns the body to `yaw` and the head to `pitch`, touching the transforms only on a change.
  void apply_view();
  void apply_crouch(float dt);
  void footsteps(float moved);
  bool room_to_stand() const;

  engine::Ref<engine::CharacterController> body_;
  float crouch_blend_ = 0;  // 0 standing, 1 crouched
  float step_travel_ = 0;
  int next_clip_ = 0;
  float noise_radius_ = 0;
  bool moving_ = false;
  bool locked_cursor_ = false;
  bool view_applied_ = false;
  float applied_yaw_ = 0, applied_pitch_ = 0;
  engine::Quat applied_body_;
  const engine::Transform* applied_head_ = nullptr;
};

}  // namespace kit
