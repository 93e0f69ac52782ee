#include "git.h"

#include <gtest/gtest.h>
