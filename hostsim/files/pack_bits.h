// Bytes packed as PackBits, the run-length form TIFF and others use: a step's
// grey view is mostly long runs of black and white, and every byte the
// browser takes in costs the page time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace hostsim {

// Appends bytes[0, count) to out as PackBits: a header byte h, then h + 1
// bytes as they are when h is 0 to 127, or one byte repeated 257 - h times
// when h is 129 to 255. 128 is never written. Incompressible bytes grow by
// one in 128.
void append_pack_bits(const uint8_t* bytes, size_t count, std::string& out);

}  // namespace hostsim
