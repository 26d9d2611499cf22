#include "placeholders.h"
