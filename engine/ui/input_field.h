// Input fields: a line of text the player types into. A click starts editing; typed characters
// and Backspace change the text; Enter (on a single-line field), a press elsewhere or
// switching the field off end the edit, Escape ends it with the text it had before. The text
// shows through a Text label (what code reads as the field's text label) and a placeholder
// shows while it is empty.
#pragma once

#include <string>
#include <string_view>

#include "engine/ui/graphic.h"
#include "engine/ui/selectable.h"
#include "engine/ui/value_event.h"

namespace engine {

class InputField final : public Selectable {
 public:
  InputField() { add_role(kInputField); }

  // Read freely; write through set_text so that the label and the listeners follow.
  std::string text;
  Ref<Text> text_component;
  Ref<Graphic> placeholder;
  // Most characters (code points) the text may hold; 0 for no limit.
  int character_limit = 0;
  bool multi_line = false;
  ValueEvent<std::string> onValueChanged;
  ValueEvent<std::string> onEndEdit;

  // Applies the character limit, updates the label and raises onValueChanged on a change.
  void set_text(std::string value);
  bool is_focused() const { return editing_; }
  // Starts editing (the field takes the keyboard).
  void activate();
  // Ends editing and raises onEndEdit with the text.
  void deactivate();

  // Keyboard input while editing.
  void insert_text(std::string_view utf8);
  void backspace();
  void submit();
  void cancel();

  // Shows the text in the label and the placeholder when it is empty.
  void sync_label();

  void on_click(const PointerEvent&) override;
  void on_enable() override { sync_label(); }

  static void describe(TypeBuilder<InputField>& t);

 protected:
  void engine_disabled() override;

 private:
  bool editing_ = false;
  std::string before_edit_;
};

}  // namespace engine
