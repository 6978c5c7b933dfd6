/*
 * Opens a shared library at run time and looks up functions in it, either failure becoming an
 * Error that names the task.
 */
#include "base/SharedLibrary.h"

#include <dlfcn.h>

#include <string>

#include "base/Errors.h"

namespace tolvane {

SharedLibrary::SharedLibrary(const char* soname, const char* task)
    : handle_(::dlopen(soname, RTLD_NOW | RTLD_LOCAL)), soname_(soname), task_(task) {
  if (!handle_) throw Error(std::string(task) + " needs " + soname + ", which could not be loaded: " + ::dlerror());
}

void* SharedLibrary::address(const char* name) const {
  ::dlerror();
  // Null can be a symbol's genuine value, so failure is read from dlerror, cleared just before.
  void* found = ::dlsym(handle_, name);
  if (const char* why = ::dlerror())
    throw Error(std::string(task_) + " needs " + soname_ + " with the function " + name + ": " + why);
  return found;
}

}  // namespace tolvane
