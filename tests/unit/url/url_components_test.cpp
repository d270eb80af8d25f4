#include <gtest/gtest.h>

#include "url.h"
