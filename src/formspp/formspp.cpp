// Message channel: shows texts in the boxes of the message-box module
// (formspp_boxes.cpp), loaded the first time a text is to be shown and only
// when a display may be opened; otherwise the text goes to standard error.
//
// The module is looked for in the folder of the executable. When it cannot be
// loaded, or when it cannot open a display, the text is written to standard
// error as it is without a display.
#include "formspp.h"

#include "diagnostics.h"
#include "formspp_internal.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <iostream>
#include <string>

namespace {

// The folder of the running executable, with its final '/'; empty when it
// cannot be read.
std::string executable_folder() {
  std::string path(4096, '\0');
  const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return "";
  path.resize(static_cast<std::size_t>(length));
  return path.substr(0, path.rfind('/') + 1);
}

// The entry point of the module, loaded once; null when no box can be shown.
// Without a DISPLAY in the environment no display can be opened, so the
// module is not even loaded.
formspp_internal::show_box_function box_entry() {
  static const formspp_internal::show_box_function entry = []() -> formspp_internal::show_box_function {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') return nullptr;
    const std::string folder = executable_folder();
    if (folder.empty()) return nullptr;
    void* module = dlopen((folder + formspp_internal::boxes_module_name).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) return nullptr;
    return reinterpret_cast<formspp_internal::show_box_function>(dlsym(module, formspp_internal::show_box_symbol));
  }();
  return entry;
}

void write_without_display(const std::string& text) {
  std::cerr << text << '\n';
  std::cerr.flush();
}

// Shows `text` in a box, once the kept trace is out.
void show(const std::string& text, int alert) {
  vorlisk::flush_trace();
  const formspp_internal::show_box_function show_box = box_entry();
  if (show_box == nullptr || show_box(alert, text.c_str()) == 0) write_without_display(text);
}

}  // namespace

void fl_show_Smessages(const std::string& text) { show(text, 0); }

void fl_show_Salert(const std::string& text) { show(text, 1); }
