#include "scene_probe.h"
