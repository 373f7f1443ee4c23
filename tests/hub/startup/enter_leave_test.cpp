#include "hub_fixture.h"
