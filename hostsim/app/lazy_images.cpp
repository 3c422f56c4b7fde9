#include "hostsim/app/lazy_images.h"

#include <dlfcn.h>

#include <mutex>
#include <string>

#include "hostsim/app/image_module.h"
#include "hostsim/cli/program_files.h"

namespace hostsim {

namespace {

constexpr char kModuleFile[] = "hostsim-images.so";

struct Loaded {
  const ImageStore* store = nullptr;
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
  const auto entry = handle ? reinterpret_cast<ImageModuleEntry>(dlsym(handle, HOSTSIM_IMAGE_MODULE_ENTRY)) : nullptr;
  if (entry == nullptr) return l.error = "the image module " + file + " cannot be loaded: " + dlerror(), l;
  const ImageModule* module = entry();
  if (module->version != kImageModuleVersion)
    return l.error = "the image module " + file + " belongs to another hostsim", l;
  l.store = &module->store();
  return l;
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
    return s != nullptr && s->can_write(extension);
  }
  std::string thumbnail(const Image& image, const ChannelOrder& order, int32_t max_width) const override {
    const ImageStore* s = store();
    return s ? s->thumbnail(image, order, max_width) : std::string();
  }

 private:
  const ImageStore* store() const {
    std::call_once(once_, [this] { loaded_ = load_module(); });
    return loaded_.store;
  }
  Problem unloaded(const std::string& what) const { return {"", what + ": " + loaded_.error}; }

  mutable std::once_flag once_;
  mutable Loaded loaded_;
};

}  // namespace

const ImageStore& lazy_image_library() {
  static const LazyStore store;
  return store;
}

}  // namespace hostsim
