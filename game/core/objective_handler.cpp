#include "game/core/objective_handler.h"

#include "engine/input/input.h"
#include "game/core/game_manager.h"

namespace game {

engine::Ref<ObjectiveHandler> ObjectiveHandler::Instance;

namespace {

// Bytes in the UTF-8 sequence that starts at `text[at]`, so a character is never split across
// frames (a lone continuation byte counts as one).
std::size_t character_length(const std::string& text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t length = 1;
  if (lead >= 0xF0)
    length = 4;
  else if (lead >= 0xE0)
    length = 3;
  else if (lead >= 0xC0)
    length = 2;
  std::size_t end = at + 1;
  while (end < text.size() && end < at + length &&
         (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
    ++end;
  return end - at;
}

}  // namespace

void ObjectiveHandler::awake() {
  if (!Instance) Instance = this;
}

void ObjectiveHandler::update() {
  if (engine::input().pointer_held() && !check) {
    check = true;
    stop_all_sequences();
    const auto index = static_cast<std::size_t>(GameManager::Instance->SelectedLevel - 1);
    _text->text = ObjectiveDescriptions.at(index);
  }
}

void ObjectiveHandler::WriteText(std::string msg) {
  message = std::move(msg);
  _text->text.clear();
  start_sequence(TypeText(message));
}

// Types its own copy of the text: a second WriteText while this one runs starts a second
// sequence that appends to the same label.
engine::Sequence ObjectiveHandler::TypeText(std::string text) {
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t length = character_length(text, at);
    _text->text.append(text, at, length);
    at += length;
    co_await engine::next_frame();
    // A zero pause adds no frame of its own: one character per frame.
    if (letterPause > 0) co_await engine::wait_seconds(letterPause);
  }
}

void ObjectiveHandler::describe(engine::TypeBuilder<ObjectiveHandler>& t) {
  t.field("ObjectiveDescriptions", &ObjectiveHandler::ObjectiveDescriptions)
      .field("ObjDesText", &ObjectiveHandler::ObjDesText)
      .field("_text", &ObjectiveHandler::_text)
      .required()
      .field("letterPause", &ObjectiveHandler::letterPause)
      .field("OkButton", &ObjectiveHandler::OkButton)
      .method("WriteText", &ObjectiveHandler::WriteText);
}

}  // namespace game
