// Text as a POSIX shell reads it back as one word, for the command lines
// hostsim prints and the job scripts it writes.
#pragma once

#include <string>

namespace hostsim {

// The text itself when it holds only plain characters, else single-quoted
// (a quote inside written '\'').
std::string shell_word(const std::string& text);

// Whether text holds a control character (a line break among them): it
// cannot go into a script's comment or #SBATCH line as it is.
bool has_control_character(const std::string& text);

}  // namespace hostsim
