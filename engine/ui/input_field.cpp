/*
 * Keeps the edited string, its label, its placeholder and the listeners in step. Typing, Backspace
 * and cancel all change the text through set_text, which applies the limit, while activate and
 * deactivate bracket an edit and hand the keyboard focus over through the UiSystem. Text is UTF-8,
 * so limits and deletions work on whole code points.
 */
#include "engine/ui/input_field.h"

#include "engine/core/world.h"
#include "engine/ui/ui_system.h"

namespace engine {

namespace {

// UTF-8 continuation bytes have the form 10xxxxxx; every code point has exactly one byte that is
// not of that form.
bool is_continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

std::size_t code_points(std::string_view s) {
  std::size_t n = 0;
  for (char c : s)
    if (!is_continuation(c)) ++n;
  return n;
}

// The longest prefix of `s` with at most `limit` code points.
std::string_view first_code_points(std::string_view s, std::size_t limit) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (is_continuation(s[i])) continue;
    // The cut falls on the first byte of the code point that is too many, so the one before keeps
    // all its bytes: a limit of 2 on "aéb" returns the 3 bytes of "aé".
    if (n == limit) return s.substr(0, i);
    ++n;
  }
  return s;
}

}  // namespace

void InputField::set_text(std::string value) {
  if (character_limit > 0 && code_points(value) > static_cast<std::size_t>(character_limit))
    value = std::string(first_code_points(value, static_cast<std::size_t>(character_limit)));
  bool changed = value != text;
  text = std::move(value);
  sync_label();
  // Raised last, so listeners find the text and the label already updated.
  if (changed) onValueChanged.invoke(text);
}

void InputField::sync_label() {
  if (Text* label = text_component.get(); label && label->text != text) label->text = text;
  if (Graphic* hint = placeholder.get(); hint && hint->enabled() != text.empty())
    hint->set_enabled(text.empty());
}

void InputField::activate() {
  // A second call during an edit must not overwrite before_edit_ with half-typed text, or cancel
  // would restore that.
  if (editing_ || !is_interactable()) return;
  editing_ = true;
  before_edit_ = text;
  game_object().world().system<UiSystem>().set_focus(this);
}

void InputField::deactivate() {
  if (!editing_) return;
  // Cleared before the calls below, so a nested deactivate returns at once and onEndEdit is raised
  // once per edit.
  editing_ = false;
  // Focus that has already passed to another field is left alone.
  if (auto* ui = game_object().world().find_system<UiSystem>(); ui && ui->focused_field() == this)
    ui->set_focus(nullptr);
  onEndEdit.invoke(text);
}

void InputField::insert_text(std::string_view utf8) {
  if (!editing_) return;
  std::string add;
  for (char c : utf8) {
    // Unsigned, because a signed char would make bytes from 0x80 up negative and the
    // control-character test below would drop them.
    unsigned char u = static_cast<unsigned char>(c);
    if (u == '\n' || u == '\r') {
      if (multi_line) add += '\n';
      continue;
    }
    if (u < 0x20 || u == 0x7F) continue;
    add += c;
  }
  if (!add.empty()) set_text(text + add);
}

void InputField::backspace() {
  if (!editing_ || text.empty()) return;
  std::size_t end = text.size() - 1;
  while (end > 0 && is_continuation(text[end])) --end;
  set_text(text.substr(0, end));
}

void InputField::submit() {
  if (!editing_) return;
  if (multi_line)
    insert_text("\n");
  else
    deactivate();
}

void InputField::cancel() {
  if (!editing_) return;
  // Restores while still editing, so that the onEndEdit raised by deactivate carries the old text.
  set_text(before_edit_);
  deactivate();
}

void InputField::on_click(const PointerEvent&) { activate(); }

void InputField::engine_disabled() {
  Selectable::engine_disabled();
  deactivate();
}

void InputField::describe(TypeBuilder<InputField>& t) {
  t.base<Selectable>()
      .field("text", &InputField::text)
      .field("text_component", &InputField::text_component)
      .field("placeholder", &InputField::placeholder)
      .field("character_limit", &InputField::character_limit)
      .field("multi_line", &InputField::multi_line)
      .field("onValueChanged", &InputField::onValueChanged)
      .field("onEndEdit", &InputField::onEndEdit);
}

}  // namespace engine
