#include "editdata/stgmanager.h"
#include <gtest/gtest.h>
TEST(X, Y) {}
