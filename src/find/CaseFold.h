// The case fold of finding is the program's one case rule.
#pragma once

#include "text/CaseFold.h"
