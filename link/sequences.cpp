#include "link/sequences.h"
