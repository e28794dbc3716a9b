// What the sources of this folder share: the writer sections
// (FSM_sections.h) and the decision trees of the states
// (FSM_tree_internal.h). Nothing outside this folder includes this header.
#ifndef VORLISK_FSM_INTERNAL_H
#define VORLISK_FSM_INTERNAL_H

#include "FSM_sections.h"
#include "FSM_tree_internal.h"

#endif
