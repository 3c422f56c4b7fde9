/*
 * Turns float pictures into 8-bit host pixels through OpenColorIO, for a choice of input space,
 * display, view, exposure and gamma. One object, made on the first call to opencolorio_colour()
 * and kept from then on, holds the config, either read from the file $OCIO names or put together
 * here. displayed() and changes_levels() both get their transform from processor(), so they agree
 * on the defaults and on which choices are refused. OpenColorIO reports errors by throwing; these
 * two catch its exceptions and turn them into an answer.
 */
#include "hostsim/app/colour_display.h"

#include <OpenColorIO/OpenColorIO.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace OCIO = OCIO_NAMESPACE;

namespace hostsim {

namespace {

constexpr char kLinear[] = "Linear Rec.709 (sRGB)";
constexpr char kEncoded[] = "sRGB Encoded Rec.709";
constexpr char kRaw[] = "Raw";

OCIO::ConstConfigRcPtr make_built_in() {
  OCIO::ConfigRcPtr config = OCIO::Config::Create();
  OCIO::ColorSpaceRcPtr linear = OCIO::ColorSpace::Create();
  linear->setName(kLinear);
  linear->setEncoding("scene-linear");
  config->addColorSpace(linear);
  // The sRGB curve, decoding to the linear reference: ((v + 0.055) / 1.055) ^ 2.4 above its break.
  OCIO::ExponentWithLinearTransformRcPtr curve = OCIO::ExponentWithLinearTransform::Create();
  // The fourth values leave alpha as it is. An encoded 0.5 decodes to (0.555 / 1.055) ^ 2.4, about
  // 0.214.
  curve->setGamma({2.4, 2.4, 2.4, 1.0});
  curve->setOffset({0.055, 0.055, 0.055, 0.0});
  OCIO::ColorSpaceRcPtr encoded = OCIO::ColorSpace::Create();
  encoded->setName(kEncoded);
  encoded->setEncoding("sdr-video");
  encoded->setTransform(curve, OCIO::COLORSPACE_DIR_TO_REFERENCE);
  config->addColorSpace(encoded);
  OCIO::ColorSpaceRcPtr raw = OCIO::ColorSpace::Create();
  raw->setName(kRaw);
  raw->setIsData(true);
  config->addColorSpace(raw);
  // processor() depends on this role: the viewing pipeline applies the exposure in the
  // scene-linear space.
  config->setRole(OCIO::ROLE_SCENE_LINEAR, kLinear);
  config->setRole(OCIO::ROLE_DEFAULT, kEncoded);
  config->setRole(OCIO::ROLE_DATA, kRaw);
  config->setRole(OCIO::ROLE_COLOR_PICKING, kEncoded);
  // Order matters: a display's first view is its default unless active views are set, so Standard
  // goes in before Raw.
  config->addDisplayView("sRGB", "Standard", kEncoded, "");
  config->addDisplayView("sRGB", "Raw", kRaw, "");
  config->validate();
  return config;
}

// An 8-bit level of a displayed value: clamped to 0..1 and rounded, NaN as 0.
uint8_t level_of(float v) {
  // The negated test also catches NaN, for which each comparison is false; v <= 0 would let it
  // through to lround. 0.5 gives 127.5 and so level 128.
  if (!(v > 0.0f)) return 0;
  return static_cast<uint8_t>(std::lround(std::min(v, 1.0f) * 255.0f));
}

class OcioColour : public ColourSystem {
 public:
  OcioColour(OCIO::ConstConfigRcPtr config, std::string name, bool built_in, Problem problem)
      : config_(std::move(config)), name_(std::move(name)), built_in_(built_in), problem_(std::move(problem)) {}

  ColourDisplays displays() const override {
    ColourDisplays d;
    d.config = name_;
    d.problem = problem_;
    for (int i = 0; i < config_->getNumDisplays(); ++i) {
      const char* display = config_->getDisplay(i);
      std::vector<std::string> views;
      for (int v = 0; v < config_->getNumViews(display); ++v) views.emplace_back(config_->getView(display, v));
      d.displays.emplace_back(display, std::move(views));
    }
    for (int i = 0; i < config_->getNumColorSpaces(); ++i) d.spaces.emplace_back(config_->getColorSpaceNameByIndex(i));
    d.default_display = config_->getDefaultDisplay();
    // A default view belongs to a display, so the default display has to be known first.
    d.default_view = config_->getDefaultView(d.default_display.c_str());
    return d;
  }

  // With the built-in config the scene_linear flag decides; with a config from a file its own file
  // rules do, and the flag is ignored.
  std::string input_for(const std::string& file, bool scene_linear) const override {
    if (built_in_) return scene_linear ? kLinear : kEncoded;
    try {
      // A rule may name a role: the colour space it stands for.
      return config_->getCanonicalName(config_->getColorSpaceFromFilepath(file.c_str()));
    } catch (const OCIO::Exception&) {
      return config_->getCanonicalName(OCIO::ROLE_DEFAULT);
    }
  }

  std::optional<Image> displayed(const ColourPicture& picture, const ChannelOrder& order, const ColourChoice& choice,
                                 std::string& why) const override {
    try {
      OCIO::ConstCPUProcessorRcPtr cpu = processor(choice, why);
      if (!cpu) return std::nullopt;
      // apply() works in place, so it gets a copy and the caller's picture can be shown again with
      // another choice. rgba must hold width * height * 4 floats.
      std::vector<float> shown = picture.rgba;
      OCIO::PackedImageDesc desc(shown.data(), picture.width, picture.height, 4);
      cpu->apply(desc);
      Image out = make_image(picture.width, picture.height);
      for (size_t i = 0; i < out.pixels.size(); ++i) {
        const float* p = &shown[i * 4];
        out.pixels[i] = host_pixel(order, level_of(p[0]), level_of(p[1]), level_of(p[2]), level_of(p[3]));
      }
      return out;
    } catch (const OCIO::Exception& e) {
      why = std::string("the colour transform failed: ") + e.what();
      return std::nullopt;
    }
  }

  bool changes_levels(const ColourChoice& choice) const override {
    std::string why;
    try {
      const OCIO::ConstCPUProcessorRcPtr cpu = processor(choice, why);
      // False is answered just for a transform that OpenColorIO knows to be a no-op. A choice that
      // is refused here, or that throws, counts as changing the levels.
      return !cpu || !cpu->isNoOp();
    } catch (const OCIO::Exception&) {
      return true;
    }
  }

 private:
  // The display and view's transform with the exposure before it and the
  // gamma after it; null, with why, for a name the config has not.
  OCIO::ConstCPUProcessorRcPtr processor(const ColourChoice& choice, std::string& why) const {
    const std::string display = choice.display.empty() ? config_->getDefaultDisplay() : choice.display;
    // The default is looked up for the display settled above, which need not be the config's
    // default display.
    const std::string view = choice.view.empty() ? config_->getDefaultView(display.c_str()) : choice.view;
    // The assignment binds tighter than the comma: why is set first, then null is returned.
    if (!has_view(display, view)) return why = "the config has no display " + display + " with a view " + view, nullptr;
    if (!config_->getColorSpace(choice.input.c_str()))
      return why = "the config has no colour space " + choice.input, nullptr;
    OCIO::DisplayViewTransformRcPtr transform = OCIO::DisplayViewTransform::Create();
    transform->setSrc(choice.input.c_str());
    transform->setDisplay(display.c_str());
    transform->setView(view.c_str());
    OCIO::LegacyViewingPipelineRcPtr pipeline = OCIO::LegacyViewingPipeline::Create();
    pipeline->setDisplayViewTransform(transform);
    // Counted in stops on linear values: 1 doubles them, -1 halves them. At 0 the step is left
    // out.
    if (choice.exposure != 0) {
      OCIO::ExposureContrastTransformRcPtr exposure = OCIO::ExposureContrastTransform::Create();
      exposure->setStyle(OCIO::EXPOSURE_CONTRAST_LINEAR);
      exposure->setExposure(choice.exposure);
      pipeline->setLinearCC(exposure);
    }
    if (choice.gamma != 1) {
      OCIO::ExponentTransformRcPtr gamma = OCIO::ExponentTransform::Create();
      // The exponent is the inverse, so a gamma above 1 brightens: at 2, a displayed 0.25 becomes
      // 0.25 ^ 0.5 = 0.5. Alpha keeps the exponent 1.
      const double g = 1.0 / choice.gamma;
      gamma->setValue({g, g, g, 1.0});
      pipeline->setDisplayCC(gamma);
    }
    return pipeline->getProcessor(config_, config_->getCurrentContext())->getDefaultCPUProcessor();
  }

  bool has_view(const std::string& display, const std::string& view) const {
    for (int v = 0; v < config_->getNumViews(display.c_str()); ++v)
      if (view == config_->getView(display.c_str(), v)) return true;
    return false;
  }

  OCIO::ConstConfigRcPtr config_;
  std::string name_;
  bool built_in_;
  Problem problem_;
};

}  // namespace

const ColourSystem& opencolorio_colour() {
  // Initialised once, even when threads race for the first call. $OCIO is read then, so a later
  // change to it has no effect.
  static const OcioColour colour = [] {
    const char* file = std::getenv("OCIO");
    if (file == nullptr || *file == '\0') return OcioColour(make_built_in(), "built-in", true, {});
    try {
      return OcioColour(OCIO::Config::CreateFromFile(file), file, false, {});
    } catch (const OCIO::Exception& e) {
      // The failure is kept as a Problem beside a working config: colour goes on with the built-in
      // spaces, and displays() passes the reason on.
      return OcioColour(
          make_built_in(), "built-in", true,
          Problem{file, std::string("cannot be read as a colour config, the built-in one is used: ") + e.what()});
    }
  }();
  return colour;
}

}  // namespace hostsim
