// The tool's command line: one table of options, which both reads the arguments and writes the
// options' part of --help, so that no option is read without being told or told without being
// read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/colour_schemes.h"
#include "pack/raw_form.h"

namespace textshow::pack {

enum class Mode : uint8_t { Pack, Check, Links, Preview, Extract, Help, Version };

struct Settings {
  Mode mode = Mode::Pack;
  std::string modeOption;  // the option that chose the mode, for a complaint about a second one
  std::string programName = "textshow";
  std::optional<bool> source;
  std::optional<ColourSet> colours;
  Encoding encoding = Encoding::Unnamed;
  bool keepTabs = false;
  bool strict = false;
  bool wrap = false;
  std::optional<std::string> title;
  std::optional<char> allow;  // the header flag
  std::vector<std::string> operands;
};

// Reads the arguments (argv[1] on) into settings. Returns an empty string, or what is wrong
// with them.
std::string ParseArguments(int argc, char** argv, Settings& settings);

// The list of options for --help, each with its text, given to fill (which puts in the figures
// it names), folded to the width of the help.
std::string OptionsHelp(std::string (*fill)(std::string_view text));

// The names an encoding is known by, for --encoding, in the order the help gives them.
std::optional<Encoding> EncodingNamed(std::string_view name);

}  // namespace textshow::pack
