/*
 * Builds the texts for a bad or absent command argument; names and messages are appended as given,
 * without escaping.
 */
#include "kestova/store/argument_error.h"

namespace kestova {

std::string invalid_argument_error(std::string_view command, std::string_view argument, std::string_view message) {
  std::string text = "invalid args `";
  text.append(argument);
  text += "` for command `";
  text.append(command);
  text += "`: ";
  text.append(message);
  return text;
}

// Carries no "invalid args" prefix; passing it as `message` above adds one.
std::string missing_argument_message(std::string_view command, std::string_view argument) {
  std::string text = "command ";
  text.append(command);
  text += " missing required key ";
  text.append(argument);
  return text;
}

}  // namespace kestova
