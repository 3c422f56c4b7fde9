/*
 * Puts a store and a colour system in front of a shared library that is opened on the first call
 * needing it. Both forward to the objects that library hands out, and both go through one load
 * result kept for the life of the process, so whichever is called first pays for the load. When
 * the load fails, a call that would have been forwarded answers with a failure or a neutral value,
 * and passes on the load's message where it has room for one.
 */
#include "hostsim/app/lazy_images.h"

#include <dlfcn.h>

#include <string>

#include "hostsim/app/image_module.h"
#include "hostsim/app/thumbnail_uri.h"
#include "hostsim/cli/program_files.h"

namespace hostsim {

namespace {

constexpr char kModuleFile[] = "hostsim-images.so";

// Either both pointers are set and error is empty, or both are null and error says why, so callers
// need test only the pointer. The pointers are borrowed from the module, which stays loaded.
struct Loaded {
  const ImageStore* store = nullptr;
  const ColourSystem* colour = nullptr;
  std::string error;  // why the module could not be loaded
};

// Beside the program in the build tree, in PREFIX/lib/mattelens/ once installed.
Loaded load_module() {
  Loaded l;
  const std::string file = library_beside_program(kModuleFile);
  if (file.empty()) return l.error = std::string("the image module ") + kModuleFile + " is not beside hostsim", l;
  // Functions bound as they are first called; its libraries' symbols stay
  // its own. Never closed: a reading thread may outlive every call.
  void* handle = dlopen(file.c_str(), RTLD_LAZY | RTLD_LOCAL);
  // Looked up only with a handle: glibc takes a null one as RTLD_DEFAULT and would search the
  // symbols already loaded instead of failing.
  const auto entry = handle ? reinterpret_cast<ImageModuleEntry>(dlsym(handle, HOSTSIM_IMAGE_MODULE_ENTRY)) : nullptr;
  if (entry == nullptr) return l.error = "the image module " + file + " cannot be loaded: " + dlerror(), l;
  const ImageModule* module = entry();
  // Compared before store() or colour() is called, so a module of another version leaves both
  // pointers null.
  if (module->version != kImageModuleVersion)
    return l.error = "the image module " + file + " belongs to another hostsim", l;
  l.store = &module->store();
  l.colour = &module->colour();
  return l;
}

// One load for the store and the colour alike.
const Loaded& loaded_module() {
  // A function's static is initialised once even when several threads arrive together; the others
  // wait for it. A failed load is kept as well, so it is not tried again until the program
  // restarts.
  static const Loaded loaded = load_module();
  return loaded;
}

class LazyStore : public ImageStore {
 public:
  std::optional<Image> read(const std::string& path, const ChannelOrder& order, const ReadChoice& choice,
                            ImageFacts* facts, Problem& problem) const override {
    if (const ImageStore* s = store()) return s->read(path, order, choice, facts, problem);
    return problem = unloaded("cannot read image " + path), std::nullopt;
  }
  std::optional<Image> read_reusing(const std::string& path, const ChannelOrder& order, const ReadChoice& choice,
                                    ImageFacts* facts, Problem& problem, ReadBuffers& buffers) const override {
    if (const ImageStore* s = store()) return s->read_reusing(path, order, choice, facts, problem, buffers);
    return problem = unloaded("cannot read image " + path), std::nullopt;
  }
  std::optional<ImageFacts> facts(const std::string& path, const ReadChoice& choice, Problem& problem) const override {
    if (const ImageStore* s = store()) return s->facts(path, choice, problem);
    return problem = unloaded("cannot read image " + path), std::nullopt;
  }
  std::optional<ColourPicture> read_colour(const std::string& path, const ReadChoice& choice,
                                           Problem& problem) const override {
    if (const ImageStore* s = store()) return s->read_colour(path, choice, problem);
    return problem = unloaded("cannot read the colour of " + path), std::nullopt;
  }
  Problem write_rgba(const std::string& path, const Image& image, const ChannelOrder& order) const override {
    const ImageStore* s = store();
    return s ? s->write_rgba(path, image, order) : unloaded("cannot write image " + path);
  }
  Problem write_grey(const std::string& path, const Image& image) const override {
    const ImageStore* s = store();
    return s ? s->write_grey(path, image) : unloaded("cannot write image " + path);
  }
  Problem write_like(const std::string& path, const Image& image, const ChannelOrder& order,
                     const std::string& like) const override {
    const ImageStore* s = store();
    return s ? s->write_like(path, image, order, like) : unloaded("cannot write image " + path);
  }
  bool can_write(const std::string& extension) const override {
    const ImageStore* s = store();
    // False without the module too, and with no message: a bool has no room for one.
    return s != nullptr && s->can_write(extension);
  }
  // Made here: a thumbnail needs no file format of the module's.
  std::string thumbnail(const Image& image, const ChannelOrder& order, int32_t max_width) const override {
    return thumbnail_uri(image, order, max_width);
  }

 private:
  const ImageStore* store() const { return loaded_module().store; }
  // Reached only when store() is null, so error is filled. With the module's file absent, reading
  // a.png gives "cannot read image a.png: the image module hostsim-images.so is not beside
  // hostsim".
  Problem unloaded(const std::string& what) const { return {"", what + ": " + loaded_module().error}; }
};

// Without the module, the source is shown as the host holds it, and the
// config says why.
class LazyColour : public ColourSystem {
 public:
  ColourDisplays displays() const override {
    if (const ColourSystem* c = loaded_module().colour) return c->displays();
    ColourDisplays none;
    none.problem = {"", "no colour config: " + loaded_module().error};
    return none;
  }
  std::string input_for(const std::string& file, bool scene_linear) const override {
    const ColourSystem* c = loaded_module().colour;
    return c ? c->input_for(file, scene_linear) : std::string();
  }
  bool changes_levels(const ColourChoice& choice) const override {
    const ColourSystem* c = loaded_module().colour;
    // Without the module displayed() has no image to give, so no choice counts as changing levels.
    return c != nullptr && c->changes_levels(choice);
  }
  std::optional<Image> displayed(const ColourPicture& picture, const ChannelOrder& order, const ColourChoice& choice,
                                 std::string& why) const override {
    if (const ColourSystem* c = loaded_module().colour) return c->displayed(picture, order, choice, why);
    return why = loaded_module().error, std::nullopt;
  }
};

}  // namespace

const ImageStore& lazy_image_library() {
  // Constructing it loads nothing; the module is opened by the first forwarded call.
  static const LazyStore store;
  return store;
}

const ColourSystem& lazy_colour() {
  static const LazyColour colour;
  return colour;
}

}  // namespace hostsim
