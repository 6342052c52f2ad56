// The back end's request and answer forms as they cross the wire: a form that reads writes back
// to JSON that reads to the same value.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "fuzz/fuzz_support.h"
#include "service/protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  nlohmann::json json = nlohmann::json::parse(data, data + size, nullptr, false);
  if (json.is_discarded()) return 0;
  try {
    service::Call call = service::call_from_json(json);
    nlohmann::json written = service::to_json(call);
    service::Call back = service::call_from_json(written);
    FUZZ_CHECK(back == call, written.dump());
    (void)service::to_text(call.request);
  } catch (const service::ProtocolError&) {
  }
  try {
    service::Answer answer = service::answer_from_json(json);
    nlohmann::json written = service::to_json(answer);
    service::Answer back = service::answer_from_json(written);
    FUZZ_CHECK(back == answer, written.dump());
    (void)service::to_text(answer);
  } catch (const service::ProtocolError&) {
  }
  return 0;
}
