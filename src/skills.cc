#include "skills.h"
