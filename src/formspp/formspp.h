// Message channel: the only code that shows texts to the user in message boxes.
//
// Both functions block until the user closes the box. When no display can be
// opened the text is written to standard error, followed by one line feed, and
// the call returns as if the box had been closed.
#ifndef VORLISK_FORMSPP_H
#define VORLISK_FORMSPP_H

#include <string>

// Shows `text` unchanged in a modal information box.
void fl_show_Smessages(const std::string& text);

// Shows `text` unchanged in a modal alert box.
void fl_show_Salert(const std::string& text);

#endif
