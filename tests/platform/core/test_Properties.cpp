#include "DesignFixture.h"
