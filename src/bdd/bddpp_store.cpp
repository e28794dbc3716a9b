#include "bddpp.h"
