// The floating panel as the host opens it: the body picture's width, its
// height plus 32, and the title the host shows.
#pragma once

#include <cstdint>

constexpr int32_t kPanelWidth = 66;
constexpr int32_t kPanelHeight = 131;
constexpr int32_t kPanelFlags = 33;
constexpr char kPanelTitle[] = "Lens_M";
