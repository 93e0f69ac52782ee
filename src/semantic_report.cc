#include "semantic.h"
