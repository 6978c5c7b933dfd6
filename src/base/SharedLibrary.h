#pragma once

namespace tolvane {

// A C library opened the first time a command needs it rather than when the program starts:
// pictures and translations need libraries that the other commands never touch, and loading
// them at start costs every command about a millisecond.
class SharedLibrary {
public:
  // `soname` as the dynamic linker finds it; `task` says what needs it ("Reading PNG
  // pictures"), for the message when it cannot be loaded.
  SharedLibrary(const char* soname, const char* task);
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  // The library's function `name`, of the type `Function` its header declares.
  template <class Function>
  Function* function(const char* name) const {
    return reinterpret_cast<Function*>(address(name));
  }

private:
  void* address(const char* name) const;

  // Never closed: the functions taken from it are kept until the program ends.
  void* handle_;
  const char* soname_;
  const char* task_;
};

}  // namespace tolvane

// A member `name` that holds `library`'s function of that name, of the type the library's
// header declares for it. The name is expanded before it is looked up, so that a header's
// versioned alias (po_file_read for po_file_read_v3) takes the version the header means.
#define TOLVANE_LIBRARY_FUNCTION(library, name) \
  decltype(&::name) name = (library).function<decltype(::name)>(TOLVANE_LIBRARY_SYMBOL(name))
#define TOLVANE_LIBRARY_SYMBOL(name) TOLVANE_LIBRARY_QUOTED(name)
#define TOLVANE_LIBRARY_QUOTED(name) #name
