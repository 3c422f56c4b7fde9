// The entry of the image module: the image library's store of
// image_files.cpp and the colour of colour_display.cpp behind the table the
// program looks up by name.
#include "hostsim/app/image_module.h"

#include "hostsim/app/colour_display.h"
#include "hostsim/app/image_files.h"

namespace {

const hostsim::ImageModule kModule{
    hostsim::kImageModuleVersion,
    []() -> const hostsim::ImageStore& { return hostsim::plain_image_formats(); },
    []() -> const hostsim::ColourSystem& { return hostsim::opencolorio_colour(); },
};

}  // namespace

extern "C" __attribute__((visibility("default"))) const hostsim::ImageModule* hostsim_image_module() {
  return &kModule;
}
