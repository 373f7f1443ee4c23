#include "template_probe.h"
