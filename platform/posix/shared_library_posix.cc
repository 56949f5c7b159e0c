#include <dlfcn.h>  // dlopen(), dlsym(), dlclose(), dlerror()

#include "platform/shared_library.h"

namespace platform {
namespace {

class DlopenLibrary : public SharedLibrary {
 public:
  explicit DlopenLibrary(void* handle) : handle_(handle) {}
  ~DlopenLibrary() override { dlclose(handle_); }
  void* symbol(const char* name) const override { return dlsym(handle_, name); }

 private:
  void* handle_;
};

}  // namespace

std::unique_ptr<SharedLibrary> loadSharedLibrary(const std::string& name, std::string* error) {
  // Every symbol bound at once, so that a missing one fails here and not in the
  // middle of a call; kept to itself, so that it changes no other lookup.
  void* handle = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) {
    const char* reason = dlerror();
    *error = reason != nullptr ? reason : name + ": cannot be loaded";
    return nullptr;
  }
  return std::make_unique<DlopenLibrary>(handle);
}

}  // namespace platform
