// The message channel of the fuzzing harnesses: the boxes are not wanted
// there, and what they would show is already on standard error.
#include "formspp.h"

void fl_show_Smessages(const std::string&) {}
void fl_show_Salert(const std::string&) {}
