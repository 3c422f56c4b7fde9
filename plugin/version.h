// The plug-in's name and version, signed into every HostRecord it serves.
#pragma once

#include <cstdint>

constexpr int32_t kPluginVersionMajor = 1;
constexpr int32_t kPluginVersionMinor = 83;
constexpr char kPluginName[] = "mattelens";
