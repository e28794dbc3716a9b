// The seam between the message channel, linked into the executable, and the
// module that shows its boxes with FLTK, loaded by the channel the first time
// a text is to be shown. Nothing outside src/formspp/ includes this header.
//
// The module has one entry point with C linkage and C types only, so that the
// executable and the module share no C++ object: each may carry its own
// copy of the C++ run-time library.
#ifndef VORLISK_FORMSPP_INTERNAL_H
#define VORLISK_FORMSPP_INTERNAL_H

namespace formspp_internal {

// File name of the module, looked for in the folder of the executable.
inline constexpr const char* boxes_module_name = "vorlisk_boxes.so";

// Name of the entry point in the module.
inline constexpr const char* show_box_symbol = "vorlisk_show_box";

// Type of the entry point: shows `text` in a modal box (an alert box when
// `alert` is not 0) and returns 1 once the user has closed it; returns 0 at
// once, showing nothing, when no display can be opened.
using show_box_function = int (*)(int alert, const char* text);

}  // namespace formspp_internal

#endif
